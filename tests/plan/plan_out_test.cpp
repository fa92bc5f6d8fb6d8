// The plan's tables, CSV table and PDF report as a user reads them: each column by its heading, each
// figure against the plan's own, one way, both ways and at stations, with the program's decimal
// separator; the report's text as a PDF reader extracts it, page n of N on every page.
#include "calc/plan.h"
#include "calc/plan_words.h"
#include "calc/verdict_words.h"
#include "plan/plan_columns.h"
#include "plan/plan_csv.h"
#include "plan/plan_report.h"
#include "tests/output/csv_reading.h"
#include "tests/output/poppler.h"
#include "tests/support/lines.h"
#include "tests/support/row_names.h"
#include "tests/support/scoped_separator.h"
#include "tests/support/temp_folder.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace dp::test {
namespace {

using dp::test::PrintTo;

// The plans of the tests here, found once.
const TFeedingPlan& Plan(const std::string& which) {
    // Each plan is computed once and kept for the whole test program. References handed out stay
    // valid, because std::map never moves its nodes when later plans are inserted.
    static std::map<std::string, TFeedingPlan> plans;
    const auto it = plans.find(which);
    if (it != plans.end()) return it->second;
    TFeedingPlan plan;
    // The four ifs are checked one after another. A name matching none of them leaves a
    // default-constructed plan, and that plan is still cached under the name.
    if (which == "Survey200") plan = PlanFeeding(SurveyedLine200(), {});
    if (which == "Survey200BothWays") plan = PlanFeeding(SurveyedLine200(), {.BothWays = true});
    if (which == "Stations") plan = PlanFeeding(StationLine(150, 3), {.HighestVoltage = 1500});
    if (which == "StationsBothWays75W")
        plan = PlanFeeding(StationLine(150, 3), {.Is75W = true,
                                                 .HighestVoltage = 1500,
                                                 .BothWays = true,
                                                 .PowerMargin = 5.0,
                                                 .CurrentMargin = 2.5});
    // This is reached only when find missed, so the key is new and emplace always inserts; .first
    // then points at the stored plan.
    return plans.emplace(which, std::move(plan)).first->second;
}

// A CSV's rows as (heading, field) maps.
std::vector<std::map<std::string, std::string>> ByHeading(const TRows& rows) {
    std::vector<std::map<std::string, std::string>> out;
    // Row 0 holds the headings, so the data rows start at index 1.
    for (size_t r = 1; r < rows.size(); ++r) {
        // Skipping this single empty field keeps the table's size equal to the plan's chain count,
        // which the callers assert.
        if (rows[r].size() == 1 && rows[r][0].empty()) continue; // after the last CR LF
        std::map<std::string, std::string> fields;
        // A row shorter than the headings just lacks the missing keys. Extra fields beyond the
        // last heading are dropped. If two headings are the same, the later column's field wins.
        for (size_t c = 0; c < rows[0].size() && c < rows[r].size(); ++c) fields[rows[0][c]] = rows[r][c];
        out.push_back(std::move(fields));
    }
    return out;
}

// The decimal member is the program's decimal separator for the case. A comma also selects ';' as
// the field separator when the file is read back.
struct CsvCase {
    const char* name;
    const char* plan;
    char decimal;
};

class PlanCsvFile : public ::testing::TestWithParam<CsvCase> {};

TEST_P(PlanCsvFile, HoldsEveryChainUnderItsHeadings) {
    // The separator is held for the whole test body, so PlanCsv and the expected figures both see
    // it.
    const ScopedDecimalSeparator separator(GetParam().decimal);
    const TFeedingPlan& plan = Plan(GetParam().plan);
    // Only a planned outcome has chains to compare row by row.
    ASSERT_EQ(plan.Outcome, TFeedingPlan::TOutcome::Planned);
    const std::string csv = dp::PlanCsv(plan);
    ASSERT_TRUE(csv.starts_with("\xEF\xBB\xBF")) << "a byte-order mark first";
    // The three bytes checked above are dropped first. With a decimal comma the fields are split
    // on ';', so a figure like 62,4 stays one field; a decimal point uses ','.
    const TRows rows = ReadCsv(std::string_view(csv).substr(3), GetParam().decimal == ',' ? ';' : ',');
    // These four headings must come first and in this order. The headings checked next only need
    // to appear somewhere in row 0.
    EXPECT_EQ(std::vector<std::string>(rows[0].begin(), rows[0].begin() + 4),
              (std::vector<std::string>{"№ цепочки", "Первый регенератор", "Последний регенератор",
                                        "Наименьшее напряжение ДП, В"}));
    for (const char* heading :
         {"Пункт питания", "Направление питания", "Ограничивает", "Наименьшее напряжение на регенераторе, В",
          "Регенератор с наименьшим напряжением"})
        EXPECT_NE(std::find(rows[0].begin(), rows[0].end(), heading), rows[0].end()) << heading;
    const auto table = ByHeading(rows);
    // There is one data row per chain, in the plan's chain order, so table[i] pairs with
    // Chains[i].
    ASSERT_EQ(table.size(), plan.Chains.size());
    bool backward = false;
    for (size_t i = 0; i < plan.Chains.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        const TPlannedChain& c = plan.Chains[i];
        // The chain's Point field indexes plan.Points.
        const TFeedingPlace& place = plan.Points[static_cast<size_t>(c.Point)];
        // The row is copied so that operator[] can be used freely. A heading that is missing reads
        // as an empty string, and the comparison then fails on that field.
        auto row = table[i];
        EXPECT_EQ(row["№ цепочки"], std::to_string(i + 1));
        EXPECT_EQ(row["Первый регенератор"], std::to_string(c.First));
        EXPECT_EQ(row["Последний регенератор"], std::to_string(c.Last));
        EXPECT_EQ(row["Наименьшее напряжение ДП, В"], std::to_string(c.U_RP));
        EXPECT_EQ(row["Пункт питания"], PlaceName(place));
        // The distance to the point, not to the chain's far end: a backward chain's point stands after
        // its last regenerator, a forward one's before its first.
        EXPECT_EQ(row["Пункт питания после регенератора"],
                  std::to_string(c.Direction == TFeedDirection::Backward ? c.Last : c.First - 1));
        // The distance figure below dereferences place.Distance, so a point without one stops the
        // test here. For example, a backward chain R176–R200 expects 200 in the column above, and
        // a forward chain starting at R26 expects 25.
        ASSERT_TRUE(place.Distance.has_value());
        EXPECT_EQ(row["Направление питания"],
                  c.Direction == TFeedDirection::Forward ? "к концу линии" : "к началу линии");
        EXPECT_EQ(row["Ограничивает"], LimitText(c.Limit));
        EXPECT_EQ(row["Регенератор с наименьшим напряжением"], "R" + std::to_string(c.LowestRegenerator));
        // Figures with the program's separator: the current in milliamperes.
        for (const char* heading : {"Расстояние до пункта питания, км", "Ток источника, мА",
                                    "Наименьшее напряжение на регенераторе, В", "Длина цепочки, км"})
            EXPECT_EQ(row[heading].find(GetParam().decimal == ',' ? '.' : ','), std::string::npos) << heading;
        // Commas are turned into points before std::stod, which reads a point in the default C
        // locale. A missing heading gives an empty string, and std::stod throws on it.
        const auto real = [&](const char* heading) {
            std::string text = row[heading];
            std::replace(text.begin(), text.end(), ',', '.');
            return std::stod(text);
        };
        EXPECT_NEAR(real("Расстояние до пункта питания, км"), *place.Distance, 1e-9);
        // SupplyCurrent is in amperes and the column in milliamperes. For example, 0.0821 A must
        // read as 82.1 (or 82,1).
        EXPECT_NEAR(real("Ток источника, мА"), c.Verdict.SupplyCurrent * 1000.0, 1e-9);
        EXPECT_NEAR(real("Наименьшее напряжение на регенераторе, В"), c.LowestVoltage, 1e-9);
        EXPECT_EQ(row["Номинальная мощность источника, Вт"], plan.Settings.Is75W ? "75" : "150");
        EXPECT_EQ(row["Только на пунктах питания"], plan.AtStations ? "да" : "нет");
        // The margins are settings copied straight through, hence the tighter tolerance. The 75 W
        // case sets 5.0 and 2.5.
        EXPECT_NEAR(real("Запас по мощности, %"), plan.Settings.PowerMargin, 1e-12);
        EXPECT_NEAR(real("Запас по току, %"), plan.Settings.CurrentMargin, 1e-12);
        // The flag becomes true if any chain of the plan is fed backwards.
        backward |= c.Direction == TFeedDirection::Backward;
    }
    EXPECT_EQ(backward, plan.Settings.BothWays) << "both ways has chains fed backwards, one way none";
}

// Five cases. Only OneWayPoint uses the decimal point, and only the last case sets the 75 W rating
// and nonzero margins.
INSTANTIATE_TEST_SUITE_P(Plans, PlanCsvFile,
                         ::testing::Values(CsvCase{"OneWayComma", "Survey200", ','},
                                           CsvCase{"BothWaysComma", "Survey200BothWays", ','},
                                           CsvCase{"OneWayPoint", "Survey200", '.'},
                                           CsvCase{"Stations", "Stations", ','},
                                           CsvCase{"StationsBothWays75WMargins", "StationsBothWays75W", ','}),
                         RowNames());

// PlanVariants gives several plans for one line that differ in their settings. The CSV must hold
// one row per variant, in the same order.
TEST(VariantsCsvFile, OneRowPerVariantUnderItsHeadings) {
    const ScopedDecimalSeparator separator(',');
    const std::vector<TFeedingPlan> variants = PlanVariants(StationLine(80, 4), {.HighestVoltage = 1500});
    // The separator is fixed to a comma here, hence ';'. The leading three bytes are skipped
    // without being checked.
    const auto table = ByHeading(ReadCsv(std::string_view(VariantsCsv(variants)).substr(3), ';'));
    ASSERT_EQ(table.size(), variants.size());
    for (size_t i = 0; i < variants.size(); ++i) {
        auto row = table[i];
        const TFeedingPlan& v = variants[i];
        EXPECT_EQ(row["Номинальная мощность источника, Вт"], v.Settings.Is75W ? "75" : "150");
        // Any choke other than R24 is expected to read 16.
        EXPECT_EQ(row["Дроссель ДП, Ом"], v.Settings.Choke == TChoke::R24 ? "24" : "16");
        EXPECT_EQ(row["Пункт питает в обе стороны"], v.Settings.BothWays ? "да" : "нет");
        EXPECT_EQ(row["Источников"], std::to_string(v.Sources));
        EXPECT_EQ(row["Пунктов питания"], std::to_string(v.FeedingPoints));
        EXPECT_EQ(row["Новых пунктов"], std::to_string(v.NewPoints));
        EXPECT_EQ(row["Наибольшее напряжение ДП, В"], std::to_string(v.HighestU));
        EXPECT_EQ(row["Мощность источников всего, Вт"], std::to_string(v.SourcePower));
    }
}

// ---- the tables' cells -----------------------------------------------------------------------------------

struct CellCase {
    const char* name;
    std::function<void(TFeedingPlan&)> Make;
    TPlanColumn column;
    const char* text;
};

// A hand-built plan with one backward chain, R176–R200, and one point: the line end after R200 at
// 501 km. ChainBefore 0 ties the point to that chain, so each cell can be compared with a fixed
// string.
TFeedingPlan OneChain() {
    TFeedingPlan plan;
    plan.Outcome = TFeedingPlan::TOutcome::Planned;
    plan.Points = {{.Kind = TPlaceKind::LineEnd, .After = 200, .Distance = 501.0, .ChainBefore = 0}};
    // ChainOfFigures supplies the figures that the expected strings rely on: 62,4 km, 82,1 mA, 143
    // W and 612,3 V at R176.
    const TPlannedChain c = ChainOfFigures(TFeedDirection::Backward, 176, 200);
    plan.Chains = {c};
    return plan;
}

class PlanCell : public ::testing::TestWithParam<CellCase> {};

TEST_P(PlanCell, ShowsTheFigureWithItsUnit) {
    const ScopedDecimalSeparator comma(',');
    TFeedingPlan plan = OneChain();
    // A null Make leaves the one-chain plan exactly as built.
    if (GetParam().Make) GetParam().Make(plan);
    // Rows are addressed from 1, as in PointCellText below, so 1 names the only chain.
    EXPECT_EQ(PlanCellText(plan, 1, GetParam().column), QString::fromUtf8(GetParam().text));
}

// With the distance reset, the point is named without its km. Switching to 75 W keeps the figure
// 143 and changes only the rating after it. A length that is unknown reads as a dash.
INSTANTIATE_TEST_SUITE_P(
    Cells, PlanCell,
    ::testing::Values(CellCase{"PointAtTheEndWithItsKm", nullptr, TPlanColumn::Point, "конец линии, 501 км"},
                      CellCase{"PointAfterATypedSection",
                               [](TFeedingPlan& p) { p.Points[0].Distance.reset(); }, TPlanColumn::Point,
                               "конец линии"},
                      CellCase{"Backward", nullptr, TPlanColumn::Direction, "к началу линии"},
                      CellCase{"Forward",
                               [](TFeedingPlan& p) { p.Chains[0].Direction = TFeedDirection::Forward; },
                               TPlanColumn::Direction, "к концу линии"},
                      CellCase{"Regenerators", nullptr, TPlanColumn::Regenerators, "R176–R200"},
                      CellCase{"Length", nullptr, TPlanColumn::Length, "62,4 км"},
                      CellCase{"LengthUnknown", [](TFeedingPlan& p) { p.Chains[0].Length.reset(); },
                               TPlanColumn::Length, "—"},
                      CellCase{"Current", nullptr, TPlanColumn::Current, "82,1 мА из 210"},
                      CellCase{"SourcePower", nullptr, TPlanColumn::SourcePower, "143 Вт из 150"},
                      CellCase{"SourcePower75W", [](TFeedingPlan& p) { p.Settings.Is75W = true; },
                               TPlanColumn::SourcePower, "143 Вт из 75"},
                      CellCase{"Limit", nullptr, TPlanColumn::Limit, "мощность источника"},
                      CellCase{"Lowest", nullptr, TPlanColumn::Lowest, "612,3 В у R176"}),
    RowNames());

// Every point of the both-ways station plan is checked on both of its sides against the chain
// indexes it holds.
TEST(PointCells, ThePointsChainsOnEitherSide) {
    const ScopedDecimalSeparator comma(',');
    const TFeedingPlan& plan = Plan("StationsBothWays75W");
    // The cell functions take n from 1, while Points is indexed from 0.
    for (int n = 1; n <= static_cast<int>(plan.Points.size()); ++n) {
        const TFeedingPlace& p = plan.Points[static_cast<size_t>(n - 1)];
        EXPECT_EQ(PointCellText(plan, n, TPointColumn::Place), QString::fromStdString(PlaceText(p)));
        // Each tuple pairs one side's chain index with that side's range column and voltage
        // column.
        for (const auto& [index, chain, voltage] :
             {std::tuple{p.ChainBefore, TPointColumn::Before, TPointColumn::BeforeVoltage},
              std::tuple{p.ChainAfter, TPointColumn::After, TPointColumn::AfterVoltage}}) {
            // A negative index means no chain on that side. Only the range column is checked to
            // show the dash; the voltage column is not checked then.
            if (index < 0) {
                EXPECT_EQ(PointCellText(plan, n, chain), QStringLiteral("—"));
                continue;
            }
            const TPlannedChain& c = plan.Chains[static_cast<size_t>(index)];
            // The range is written first–last with an en dash, for example R176–R200.
            EXPECT_EQ(PointCellText(plan, n, chain), QStringLiteral("R%1–R%2").arg(c.First).arg(c.Last));
            EXPECT_EQ(PointCellText(plan, n, voltage), QStringLiteral("%1 В").arg(c.U_RP));
        }
    }
}

// Each strip is a pair of first and last chain indexes, inclusive. With a limit of 150
// regenerators, 1–100 and 101–150 add up to exactly 150, giving {0,1}. Chain 151–400 has 250, more
// than the limit, so it stands alone as {2,2}. The two chains of 10 give {3,4}. With 1000, all 420
// regenerators fit in {0,4}. An empty plan gives no strips.
TEST(PlanStrips, WholeChainsOfAtMostTheRegeneratorsGivenALongerChainAlone) {
    TFeedingPlan plan;
    for (const auto& [first, last] : {std::pair{1, 100}, {101, 150}, {151, 400}, {401, 410}, {411, 420}}) {
        TPlannedChain c;
        c.First = first;
        c.Last = last;
        plan.Chains.push_back(c);
    }
    EXPECT_EQ(PlanStrips(plan, 150), (std::vector<std::pair<int, int>>{{0, 1}, {2, 2}, {3, 4}}));
    EXPECT_EQ(PlanStrips(plan, 1000), (std::vector<std::pair<int, int>>{{0, 4}}));
    EXPECT_TRUE(PlanStrips(TFeedingPlan{}, 150).empty());
}

// ---- the report -------------------------------------------------------------------------------------

struct ReportCase {
    const char* name;
    std::function<TLine()> line;
    TPlanSettings settings;
};

class PlanReportText : public ::testing::TestWithParam<ReportCase> {};

TEST_P(PlanReportText, HoldsTheSettingsTotalsEveryPointEveryChainAndPageNumbers) {
    const ScopedDecimalSeparator separator(',');
    // The folder holds the written PDF for the length of the test.
    const TempFolder folder;
    const TLine line = GetParam().line();
    // The time of making is fixed rather than read from the clock, so every run makes the same
    // report.
    const TPlanReport report{.Line = line,
                             .Plan = PlanFeeding(line, GetParam().settings),
                             .LineName = QStringLiteral("Съемка.csv"),
                             .Made = QDateTime(QDate(2024, 5, 6), QTime(7, 8))};
    const TFeedingPlan& plan = report.Plan;
    ASSERT_EQ(plan.Outcome, TFeedingPlan::TOutcome::Planned);
    const std::string path = folder.File("plan.pdf");
    int error = 0;
    // On failure the error code is printed with the assertion.
    ASSERT_TRUE(SavePlanReportPdf(path, report, &error)) << error;
    const QString pdf = QString::fromStdString(path);
    const int pages = PdfInfo(pdf, QStringLiteral("Pages")).toInt();
    ASSERT_GE(pages, 1);
    // The -layout option keeps each table row on one text line, which rowWith below relies on. The
    // "-" argument sends the text to standard output.
    const QString text =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // pdftotext ends each page with a form feed. SkipEmptyParts drops the empty piece after the
    // last one, so the piece count equals the page count.
    const QStringList pageTexts = text.split(u'\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pageTexts.size(), pages);
    // Every page must carry its own number and the total, for example "страница 2 из 3".
    for (int p = 1; p <= pages; ++p)
        EXPECT_TRUE(pageTexts[p - 1].contains(QStringLiteral("страница %1 из %2").arg(p).arg(pages))) << p;
    // simplified() collapses every run of spaces and line breaks into one space, so the settings
    // phrases match however the layout spaces them.
    const QString flat = text.simplified();
    // The settings as they were: the sources' rating, the highest voltage, the margins, where they stand.
    const TPlanSettings& s = plan.Settings;
    // A setting is expected as its name, a colon and a space, then its value.
    const auto said = [&](const QString& name, const QString& value) {
        return flat.contains(name + QStringLiteral(": ") + value);
    };
    EXPECT_TRUE(said(QStringLiteral("Мощность источников"), QStringLiteral("%1 Вт").arg(s.Is75W ? 75 : 150)))
        << flat.left(600).toStdString();
    // The other rating must not appear, so a wrong rating cannot pass alongside the right one.
    EXPECT_FALSE(
        said(QStringLiteral("Мощность источников"), QStringLiteral("%1 Вт").arg(s.Is75W ? 150 : 75)));
    EXPECT_TRUE(said(QStringLiteral("Наибольшее напряжение источников"),
                     QStringLiteral("%1 В").arg(s.HighestVoltage)));
    // (A PDF reader may set the unit close to its figure.)
    for (const auto& [name, percent] : {std::pair{QStringLiteral("Запас по мощности"), s.PowerMargin},
                                        std::pair{QStringLiteral("Запас по току"), s.CurrentMargin}}) {
        // The margin is rounded to one decimal with the program's separator, so 2.5 is expected as
        // "2,5".
        const QString figure = QString::fromStdString(RoundedNumber(percent, 1));
        EXPECT_TRUE(said(name, figure + QStringLiteral(" %")) || said(name, figure + QStringLiteral("%")))
            << name.toStdString();
    }
    EXPECT_TRUE(flat.contains(plan.AtStations ? QStringLiteral("только на пунктах питания")
                                              : QStringLiteral("в любом месте линии")));
    // The count may start a sentence or follow a count of points in lower case, as in "Пунктов
    // питания: 4, источников: 8".
    EXPECT_TRUE(flat.contains(QStringLiteral("Источников: %1").arg(plan.Sources)) ||
                flat.contains(QStringLiteral("источников: %1").arg(plan.Sources)));
    // Each point's row: its place, then its chains' regenerators.
    const QStringList lines = text.split(u'\n');
    // Finds the first text line that holds first and, somewhere after it, then. It returns
    // lines.end() when no line does.
    const auto rowWith = [&](const QString& first, const QString& then) {
        return std::find_if(lines.begin(), lines.end(), [&](const QString& l) {
            const qsizetype at = l.indexOf(first);
            return at >= 0 && l.indexOf(then, at + first.size()) >= 0;
        });
    };
    for (const TFeedingPlace& p : plan.Points) {
        // The chain after the point is preferred; the chain before it is used only when there is
        // none after.
        const int chain = p.ChainAfter >= 0 ? p.ChainAfter : p.ChainBefore;
        const TPlannedChain& c = plan.Chains[static_cast<size_t>(chain)];
        EXPECT_NE(
            rowWith(QString::fromStdString(PlaceName(p)), QStringLiteral("R%1–R%2").arg(c.First).arg(c.Last)),
            lines.end())
            << PlaceName(p);
    }
    // Each chain's row: its regenerators and, further on, its voltage and its source's power of the rating.
    for (const TPlannedChain& c : plan.Chains) {
        // The trailing space keeps "R1–R2 " from matching the start of "R1–R25".
        const QString range = QStringLiteral("R%1–R%2 ").arg(c.First).arg(c.Last);
        // The row must also show the source's power over the rating, for example " 143 из 150".
        const auto row =
            rowWith(range, QStringLiteral(" %1 из %2").arg(c.Verdict.SupplyPower).arg(s.Is75W ? 75 : 150));
        ASSERT_NE(row, lines.end()) << range.toStdString();
        // The text is taken from the range onward, so the voltage and current are looked for only
        // to the right of it.
        const QString after = row->mid(row->indexOf(range));
        // The surrounding spaces stop a voltage like 612 from matching inside 1612.
        EXPECT_TRUE(after.contains(QStringLiteral(" %1 ").arg(c.U_RP))) << row->toStdString();
        // The source's current in milliamperes.
        const QString current = QString::fromStdString(RoundedNumber(c.Verdict.SupplyCurrent * 1000.0, 1));
        EXPECT_TRUE(after.contains(QStringLiteral(" %1 ").arg(current))) << row->toStdString();
    }
    // What limits the chains, in words.
    EXPECT_TRUE(
        flat.contains(QString::fromStdString(LimitText(plan.Chains.front().Limit)).split(u' ').front()));
    // The document's Title field must be filled in.
    EXPECT_FALSE(PdfInfo(pdf, QStringLiteral("Title")).isEmpty());
    const QString fonts = RunTool(QStringLiteral("pdffonts"), {pdf});
    EXPECT_FALSE(fonts.isEmpty());
    // pdffonts prints two heading lines before one line per font, and mid(2, -1) skips them. Every
    // font line must read " yes " in at least one of its yes/no columns.
    for (const QString& row : fonts.split(u'\n').mid(2, -1))
        if (!row.trimmed().isEmpty()) {
            EXPECT_TRUE(row.contains(QStringLiteral(" yes "))) << row.toStdString();
        }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PlanReportText,
    ::testing::Values(ReportCase{"Survey200OneWay", SurveyedLine200, {}},
                      ReportCase{"Survey200BothWays", SurveyedLine200, {.BothWays = true}},
                      ReportCase{"Realistic600", [] { return RealisticLine(600, 5); }, {}},
                      ReportCase{"StationsBothWays75WMargins",
                                 [] { return StationLine(150, 3); },
                                 {.Is75W = true,
                                  .HighestVoltage = 1500,
                                  .BothWays = true,
                                  .PowerMargin = 5.0,
                                  .CurrentMargin = 2.5}}),
    RowNames());

} // namespace
} // namespace dp::test
