// The plan's CSV table and PDF report: the table's first four columns (the chain, its first and last
// regenerator along the line, its lowest feeding voltage) for one way and both ways, the decimal
// separator of the program, and the report's text as a PDF reader extracts it, page n of N on every page.
#include "calc/plan.h"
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
#include <gtest/gtest.h>

namespace dp::test {
namespace {

using dp::test::PrintTo;

// The 200-section survey's plans, found once for every test here.
const TFeedingPlan& SurveyPlan(bool bothWays) {
    static const TFeedingPlan oneWay = PlanFeeding(SurveyedLine200(), {});
    static const TFeedingPlan both = PlanFeeding(SurveyedLine200(), {.BothWays = true});
    return bothWays ? both : oneWay;
}

struct CsvCase {
    const char* name;
    bool bothWays;
    char decimal;
};

class PlanCsv : public ::testing::TestWithParam<CsvCase> {};

TEST_P(PlanCsv, StartsWithTheChainItsEndsAlongTheLineAndItsVoltage) {
    const ScopedDecimalSeparator separator(GetParam().decimal);
    const TFeedingPlan& plan = SurveyPlan(GetParam().bothWays);
    ASSERT_EQ(plan.Outcome, TFeedingPlan::TOutcome::Planned);
    const std::string csv = dp::PlanCsv(plan);
    ASSERT_TRUE(csv.starts_with("\xEF\xBB\xBF")) << "a byte-order mark first";
    const TRows rows = ReadCsv(std::string_view(csv).substr(3), GetParam().decimal == ',' ? ';' : ',');
    ASSERT_EQ(rows.size(), plan.Chains.size() + 1);
    EXPECT_EQ(std::vector<std::string>(rows[0].begin(), rows[0].begin() + 4),
              (std::vector<std::string>{"№ цепочки", "Первый регенератор", "Последний регенератор",
                                        "Наименьшее напряжение ДП, В"}));
    bool backward = false;
    for (size_t i = 0; i < plan.Chains.size(); ++i) {
        const TPlannedChain& c = plan.Chains[i];
        const std::vector<std::string>& fields = rows[i + 1];
        ASSERT_EQ(fields.size(), rows[0].size()) << "row " << i + 1;
        EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.begin() + 4),
                  (std::vector<std::string>{std::to_string(i + 1), std::to_string(c.First),
                                            std::to_string(c.Last), std::to_string(c.U_RP)}))
            << "row " << i + 1;
        EXPECT_LE(c.First, c.Last) << "the lower number first, whichever way it is fed";
        // The length in km with the program's separator.
        EXPECT_EQ(fields[8].find(GetParam().decimal == ',' ? '.' : ','), std::string::npos) << fields[8];
        backward |= c.Direction == TFeedDirection::Backward;
    }
    EXPECT_EQ(backward, GetParam().bothWays) << "both ways has chains fed backwards, one way none";
}

INSTANTIATE_TEST_SUITE_P(Plans, PlanCsv,
                         ::testing::Values(CsvCase{"OneWayComma", false, ','},
                                           CsvCase{"BothWaysComma", true, ','},
                                           CsvCase{"OneWayPoint", false, '.'}),
                         RowNames());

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

struct ReportCase {
    const char* name;
    int regenerators; // 200: the survey of tests/support/lines.h
    bool bothWays;
};

class PlanReportText : public ::testing::TestWithParam<ReportCase> {};

TEST_P(PlanReportText, HoldsTheSettingsTotalsEveryChainAndPageNumbers) {
    const ScopedDecimalSeparator separator(',');
    const TempFolder folder;
    const TLine line =
        GetParam().regenerators == 200 ? SurveyedLine200() : RealisticLine(GetParam().regenerators, 5);
    TPlanSettings settings;
    settings.BothWays = GetParam().bothWays;
    const TPlanReport report{.Line = line,
                             .Plan = PlanFeeding(line, settings),
                             .LineName = QStringLiteral("Съемка.csv"),
                             .Made = QDateTime(QDate(2024, 5, 6), QTime(7, 8))};
    ASSERT_EQ(report.Plan.Outcome, TFeedingPlan::TOutcome::Planned);
    const std::string path = folder.File("plan.pdf");
    int error = 0;
    ASSERT_TRUE(SavePlanReportPdf(path, report, &error)) << error;
    const QString pdf = QString::fromStdString(path);
    const int pages = PdfInfo(pdf, QStringLiteral("Pages")).toInt();
    ASSERT_GE(pages, 1);
    const QString text =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    const QStringList pageTexts = text.split(u'\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pageTexts.size(), pages);
    for (int p = 1; p <= pages; ++p)
        EXPECT_TRUE(pageTexts[p - 1].contains(QStringLiteral("страница %1 из %2").arg(p).arg(pages))) << p;
    EXPECT_TRUE(text.contains(QStringLiteral("2000 В")));
    EXPECT_TRUE(text.contains(QStringLiteral("Источников: %1").arg(report.Plan.Sources)) ||
                text.contains(QStringLiteral("источников: %1").arg(report.Plan.Sources)));
    // Each chain's row: its regenerators and, further on the same line, its voltage.
    const QStringList lines = text.split(u'\n');
    for (const TPlannedChain& c : report.Plan.Chains) {
        const QString range = QStringLiteral("R%1–R%2 ").arg(c.First).arg(c.Last);
        const auto row =
            std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(range); });
        ASSERT_NE(row, lines.end()) << range.toStdString();
        EXPECT_TRUE(row->mid(row->indexOf(range)).contains(QStringLiteral(" %1 ").arg(c.U_RP)))
            << row->toStdString();
    }
    EXPECT_FALSE(PdfInfo(pdf, QStringLiteral("Title")).isEmpty());
    const QString fonts = RunTool(QStringLiteral("pdffonts"), {pdf});
    EXPECT_FALSE(fonts.isEmpty());
    for (const QString& row : fonts.split(u'\n').mid(2, -1))
        if (!row.trimmed().isEmpty()) {
            EXPECT_TRUE(row.contains(QStringLiteral(" yes "))) << row.toStdString();
        }
}

INSTANTIATE_TEST_SUITE_P(Lines, PlanReportText,
                         ::testing::Values(ReportCase{"Survey200OneWay", 200, false},
                                           ReportCase{"Survey200BothWays", 200, true},
                                           ReportCase{"Realistic600", 600, false}),
                         RowNames());

} // namespace
} // namespace dp::test
