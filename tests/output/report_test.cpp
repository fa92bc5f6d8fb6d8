// The report of a chain, read back from the PDF with the poppler tools: every regenerator's values, the
// table's header on each of its pages, "страница n из N" with the true N on every page, the verdict,
// the broken limits and the design answers in words, fonts embedded; on any page the device gives. And
// from what the drawing keeps of its pages: the schematic's texts clear of its wires, chokes and each
// other however long the values, its pages sharing the regenerators evenly, no text below 7 pt.
#include "output/exported_chain.h"
#include "output/report.h"
#include "output/report_canvas.h"
#include "output/report_plot.h"
#include "output/report_schematic.h"
#include "output/report_text.h"
#include "tests/output/export_chains.h"
#include "tests/output/poppler.h"
#include "tests/support/row_names.h"
#include "tests/support/scoped_separator.h"
#include "tests/support/temp_folder.h"

#include <QBuffer>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <vector>

namespace dp::test {
namespace {

using dp::test::PrintTo;
using ::testing::HasSubstr;

const QDateTime kMade(QDate(2024, 3, 5), QTime(14, 7));

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Text as pdftotext lays it out, with every run of blanks and line breaks made one space: a sentence
// wrapped on the page reads as one line.
QString Flat(const QString& text) {
    return text.simplified();
}

// The pages' texts, in their layout.
QStringList PageTexts(const QString& pdf) {
    QStringList pages =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
            .split(u'\f');
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

// The table's row of regenerator n: its cells in order, with nothing else on the line.
QRegularExpression RowPattern(const TChainInputs& in, const TResults& r, int n) {
    const TRegInputs& reg = in.Regs[static_cast<size_t>(n - 1)];
    const TRegResult& out = r.Regs[static_cast<size_t>(n - 1)];
    const QStringList cells = {QString::number(n),
                               QString::number(reg.RR),
                               reg.RR_ENT ? QStringLiteral("—") : Q(FormatGeneral(reg.RR_LEN)),
                               reg.RR_ENT ? QStringLiteral("—") : Q(FormatGeneral(reg.RR_DIA)),
                               Q(FormatGeneral(reg.RL_P)),
                               Q(RoundToStr(1, out.RL_U)),
                               Q(RoundToStr(1, out.RL_I * 1000)),
                               Q(RoundToStr(1, out.RR_U)),
                               Q(RoundToStr(1, out.RR_I * 1000))};
    QStringList escaped;
    for (const QString& c : cells) escaped << QRegularExpression::escape(c);
    return QRegularExpression(QStringLiteral("^ *") + escaped.join(QStringLiteral(" +")) +
                                  QStringLiteral(" *$"),
                              QRegularExpression::MultilineOption);
}

struct PageCase {
    const char* name;
    QPageSize::PageSizeId size;
    QPageLayout::Orientation orientation;
    double marginMm;
};

class ReportPages : public ::testing::TestWithParam<PageCase> {
protected:
    ScopedDecimalSeparator separator_{','};
    TempFolder folder_;
};

TEST_P(ReportPages, HoldEveryRegeneratorAndNumberEveryPage) {
    TChainInputs in = Typed(LongChain(200, false));
    // A length typed with every digit a double holds still reads whole in the table.
    in.Regs[6].RR_ENT = false;
    in.Regs[6].RR_LEN = 6.64023492377306;
    const TResults results = CalculateChain(in);
    ASSERT_EQ(WhyNotExportable(in, results), "");
    ASSERT_TRUE(results.Verdict->PowerBroken);
    const TReport report = MakeReport(in, results, QStringLiteral("Линия Север-Юг"), kMade);
    const QString pdf = QString::fromStdString(folder_.File("report.pdf"));
    int painted = 0;
    {
        QPdfWriter writer(pdf);
        writer.setResolution(600);
        writer.setPageLayout(QPageLayout(
            QPageSize(GetParam().size), GetParam().orientation,
            QMarginsF(GetParam().marginMm, GetParam().marginMm, GetParam().marginMm, GetParam().marginMm),
            QPageLayout::Millimeter));
        painted = PaintReport(writer, report);
    }
    const QStringList pages = PageTexts(pdf);
    ASSERT_GT(painted, 4);
    ASSERT_EQ(PdfInfo(pdf, QStringLiteral("Pages")), QString::number(painted));
    ASSERT_EQ(pages.size(), painted);

    for (int k = 1; k <= painted; ++k) {
        SCOPED_TRACE(k);
        const QString& page = pages[k - 1];
        EXPECT_EQ(page.count(QStringLiteral("страница %1 из %2").arg(k).arg(painted)), 1);
        EXPECT_TRUE(page.contains(QStringLiteral("Линия Север-Юг")));
        EXPECT_TRUE(page.contains(QStringLiteral("05.03.2024 14:07")));
    }
    const QString all = pages.join(u'\f');
    for (int n = 1; n <= 200; ++n) {
        SCOPED_TRACE(n);
        const QRegularExpression row = RowPattern(in, results, n);
        int found = 0;
        for (const QString& page : pages) {
            if (!row.match(page).hasMatch()) continue;
            ++found;
            EXPECT_TRUE(page.contains(QStringLiteral("Падение на")))
                << "the table's header on the row's page";
        }
        EXPECT_EQ(found, 1) << row.pattern().toStdString();
        // The schematic's texts of the regenerator (the voltage drop and current may stand on two lines).
        for (const TRegLabel l : {TRegLabel::LabR_UI, TRegLabel::LabRL_U, TRegLabel::LabRL_I})
            for (const QString& part : Q(*results.Reg(n, l)).split(QStringLiteral(", ")))
                EXPECT_TRUE(all.contains(part)) << *results.Reg(n, l);
        EXPECT_TRUE(all.contains(QRegularExpression(QStringLiteral("\\bR%1\\b").arg(n))));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paper, ReportPages,
    ::testing::Values(PageCase{"A4Portrait", QPageSize::A4, QPageLayout::Portrait, 15.0},
                      PageCase{"A4Landscape", QPageSize::A4, QPageLayout::Landscape, 10.0},
                      PageCase{"LetterWideMargins", QPageSize::Letter, QPageLayout::Portrait, 25.0}),
    RowNames());

// The file: A4, fonts embedded, written whole; a target that cannot be written is refused.
TEST(ReportFile, IsAnA4PdfWithEmbeddedFonts) {
    ScopedDecimalSeparator separator(',');
    TempFolder folder;
    const TChainInputs in = EqualChain(12, 700);
    const TReport report = MakeReport(in, CalculateChain(in), QStringLiteral("Линия"), kMade);
    const std::string path = folder.File("line.pdf");
    int error = 0;
    ASSERT_TRUE(SaveReportPdf(path, report, &error)) << error;
    const QString pdf = QString::fromStdString(path);
    EXPECT_THAT(PdfInfo(pdf, QStringLiteral("Page size")).toStdString(), HasSubstr("(A4)"));
    const QStringList fonts = RunTool(QStringLiteral("pdffonts"), {pdf})
                                  .split(u'\n', Qt::SkipEmptyParts)
                                  .mid(2); // after the header
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString& font : fonts) {
        const QStringList columns = font.split(u' ', Qt::SkipEmptyParts);
        ASSERT_GE(columns.size(), 5);
        EXPECT_EQ(columns[columns.size() - 5], QStringLiteral("yes")) << font.toStdString() << ": embedded";
    }
    EXPECT_FALSE(SaveReportPdf(folder.File("nowhere/line.pdf"), report, &error));
    EXPECT_EQ(error, ENOENT);
}

// What the report says of a chain, read from its text.
struct SaysCase {
    const char* name;
    TChainInputs (*chain)();
    std::vector<const char*> says;
};

class ReportSays : public ::testing::TestWithParam<SaysCase> {};

TEST_P(ReportSays, TheVerdictLimitsAndDesignAnswersInWords) {
    ScopedDecimalSeparator separator(',');
    TempFolder folder;
    const TChainInputs in = GetParam().chain();
    const TReport report = MakeReport(in, CalculateChain(in), QStringLiteral("Цепочка"), kMade);
    const std::string path = folder.File("r.pdf");
    ASSERT_TRUE(SaveReportPdf(path, report));
    const QString text = Flat(PageTexts(QString::fromStdString(path)).join(u' '));
    for (const char* piece : GetParam().says)
        EXPECT_TRUE(text.contains(QString::fromUtf8(piece))) << piece << "\nin: " << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Chains, ReportSays,
    ::testing::Values(
        SaysCase{
            "TenRegeneratorsOfTheWorkedExamples",
            [] { return EqualChain(10, 370); },
            {"Питание регенераторов при данных условиях невозможно",
             "Напряжение: уже на первом шаге расчета цепочке нужно 554,6 В, на 184,6 В больше напряжения ДП "
             "370 В.",
             "при котором расчет не находит нарушенных ограничений: 552 В. Питание остается возможным при "
             "любом большем напряжении",
             "целое 547 В", "Правило расчета требует на 5 В больше.",
             "При напряжении ДП 370 В не питается уже сама цепочка", "Номер регенератора (0 — источник)",
             "Наименьшее питающее напряжение ДП 552 В", "Требуемое напряжение ДП 554,6 В"}},
        SaysCase{"CurrentAboveTheLimit",
                 [] { return EqualChain(3, 100); },
                 {"Ток: ток источника 218,5 мА больше ограничения 210 мА на 8,5 мА.",
                  "Ток источника 218,5 мА, ограничение 210 мА — превышено"}},
        SaysCase{"PowerBeyondAnyVoltage",
                 [] { return EqualChain(200, 370); },
                 {"Ни одно напряжение ДП, которое можно ввести, не питает цепочку: регенераторы потребляют "
                  "1100 Вт, "
                  "а источник дает 150 Вт."}},
        SaysCase{"PowerOnTheSmallSource",
                 [] { return EqualChain(11, 700, true); },
                 {"Мощность: источник отдает 76 Вт при номинале 75 Вт, на 1 Вт больше.",
                  "Мощность источника 76 Вт, номинал 75 Вт — превышена"}},
        SaysCase{"NoRoomForOneMore",
                 [] { return EqualChain(10, 700, true); },
                 {"При напряжении ДП 700 В еще один регенератор, такой же, как последний, уже не питается: "
                  "источник отдает 76 Вт при номинале 75 Вт, на 1 Вт больше."}},
        SaysCase{"FedAlongKnownLengths",
                 [] { return LongChain(3, true); },
                 {"Питание регенераторов при данных условиях возможно", "Расстояние от источника, км",
                  "При напряжении ДП 2000 В источник питает еще"}},
        // The line is as long as its sections, whatever their diameters.
        SaysCase{"LineLengthOfItsSections",
                 [] {
                     TChainInputs in = LongChain(3, true);
                     const double lengths[] = {1.5, 2.25, 3.0}, diameters[] = {0.9, 1.2, 1.4};
                     for (size_t i = 0; i < 3; ++i) {
                         in.Regs[i].RR_LEN = lengths[i];
                         in.Regs[i].RR_DIA = diameters[i];
                     }
                     return in;
                 },
                 {"Длина линии: 6,75 км"}},
        // Regenerator n stands at n along the numbers, the source at 0: the axis ends at the last one.
        SaysCase{"PlottedByNumber",
                 [] { return EqualChain(7, 700); },
                 {"0 1 2 3 4 5 6 7 Номер регенератора (0 — источник)"}},
        // Marks that lie on each other on the plot say so in the legend.
        SaysCase{"SupplyOnTheLowestVoltage",
                 [] { return EqualChain(10, 552); },
                 {"Напряжение ДП 552 В", "Наименьшее питающее напряжение ДП 552 В (на графике совпадает с "
                                         "линией «Напряжение ДП 552 В»)"}},
        SaysCase{"NeededOnTheSupplyVoltage",
                 [] { return EqualChain(10, 551); },
                 {"Требуемое напряжение ДП 551,1 В (на графике совпадает с линией «Напряжение ДП 551 В»)"}}),
    RowNames());

// The schematic writes on every group the resistance of its own section: read in order, the
// resistances of a schematic page are those of the regenerators named on it.
TEST(ReportSchematic, WritesEachRegeneratorsOwnResistance) {
    ScopedDecimalSeparator separator(',');
    TempFolder folder;
    TChainInputs in = EqualChain(40, 3000);
    for (size_t i = 0; i < in.Regs.size(); ++i) {
        in.Regs[i].RR = static_cast<int32_t>(901 + i);
        in.Regs[i].RL_P = 0.5;
    }
    const TReport report = MakeReport(in, CalculateChain(in), QStringLiteral("Цепочка"), kMade);
    const std::string path = folder.File("r.pdf");
    ASSERT_TRUE(SaveReportPdf(path, report));
    const QRegularExpression name(QStringLiteral("\\bR(\\d+)\\b"));
    const QRegularExpression ohms(QStringLiteral("(?<![\\d,])9\\d\\d(?![\\d,])"));
    int named = 0;
    for (const QString& page : PageTexts(QString::fromStdString(path))) {
        if (!page.contains(QStringLiteral("Схема"))) continue;
        QStringList expected, written;
        for (const auto& m : name.globalMatch(page))
            expected << QString::number(in.Regs.at(m.captured(1).toUInt() - 1).RR);
        for (const auto& m : ohms.globalMatch(page)) written << m.captured();
        EXPECT_EQ(written, expected);
        named += static_cast<int>(expected.size());
    }
    EXPECT_EQ(named, 40);
}

// Pages shared evenly: as few as hold the chain, each with as many regenerators as the next or one
// more, and on a page each strip as many as the next or one more.
struct ShareCase {
    const char* name;
    int count, perStrip, stripsPerPage;
    std::vector<std::vector<int>> strips; // the regenerators of each strip, page by page
};

class StripsOnPages : public ::testing::TestWithParam<ShareCase> {};

TEST_P(StripsOnPages, ShareTheRegeneratorsEvenly) {
    const auto pages = report::ShareStrips(GetParam().count, GetParam().perStrip, GetParam().stripsPerPage);
    std::vector<std::vector<int>> sizes;
    int next = 1;
    for (const auto& page : pages) {
        std::vector<int>& strips = sizes.emplace_back();
        for (const auto& [first, last] : page) {
            EXPECT_EQ(first, next);
            strips.push_back(last - first + 1);
            next = last + 1;
        }
    }
    EXPECT_EQ(next, GetParam().count + 1);
    EXPECT_EQ(sizes, GetParam().strips);
}

INSTANTIATE_TEST_SUITE_P(
    Chains, StripsOnPages,
    ::testing::Values(ShareCase{"FewerThanAStrip", 3, 5, 6, {{3}}},
                      ShareCase{"OnePageFull", 30, 5, 6, {{5, 5, 5, 5, 5, 5}}},
                      ShareCase{"NoStubOfALastPage", 30, 4, 6, {{4, 4, 4, 3}, {4, 4, 4, 3}}},
                      ShareCase{"ManyPages", 23, 3, 2, {{3, 3}, {3, 3}, {3, 3}, {3, 2}}}),
    RowNames());

// ---- What the drawing keeps of its pages ---------------------------------------------------------------

using report::TDrawn;
using report::TDrawnKind;

// Two boxes share some area (touching edges do not).
bool Overlap(const QRectF& a, const QRectF& b) {
    constexpr double kTolerance = 0.01; // points
    const QRectF both = a & b;
    return both.width() > kTolerance && both.height() > kTolerance;
}

std::string Describe(const TDrawn& d) {
    static const char* const kinds[] = {"text", "wire", "choke", "box"};
    return std::string(kinds[static_cast<int>(d.Kind)]) + " \"" + d.Text.toStdString() + "\" at " +
           std::to_string(d.Box.x()) + "," + std::to_string(d.Box.y()) + " " + std::to_string(d.Box.width()) +
           "x" + std::to_string(d.Box.height()) + " on page " + std::to_string(d.Page);
}

struct DrawnCase {
    const char* name;
    TChainInputs (*chain)();
    QPageLayout::Orientation orientation;
};

class ReportDrawing : public ::testing::TestWithParam<DrawnCase> {
protected:
    ScopedDecimalSeparator separator_{','};
};

TEST_P(ReportDrawing, KeepsTheSchematicsTextsClearAndEveryTextLegible) {
    const TChainInputs in = GetParam().chain();
    const TResults results = CalculateChain(in);
    ASSERT_EQ(WhyNotExportable(in, results), "");
    const TReport report = MakeReport(in, results, QStringLiteral("Линия"), kMade);
    std::vector<TDrawn> drawn;
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setResolution(600);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), GetParam().orientation,
                                      QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        PaintReport(pdf, report, &drawn);
    }

    std::vector<std::string> faults;
    for (const TDrawn& d : drawn)
        if (d.Kind == TDrawnKind::Text && d.Pt < report::kMinTextPt)
            faults.push_back("below 7 pt: " + Describe(d));

    // The schematic's pages: those with wires.
    std::map<int, std::vector<const TDrawn*>> pages;
    for (const TDrawn& d : drawn)
        if (d.Kind == TDrawnKind::Wire) pages[d.Page];
    for (const TDrawn& d : drawn)
        if (pages.contains(d.Page)) pages[d.Page].push_back(&d);
    ASSERT_FALSE(pages.empty());

    std::vector<int> named; // regenerators named on each page
    const QRegularExpression name(QStringLiteral("^R\\d+$"));
    for (const auto& [page, items] : pages) {
        named.push_back(0);
        for (const TDrawn* t : items) {
            if (t->Kind != TDrawnKind::Text) continue;
            named.back() += name.match(t->Text).hasMatch() ? 1 : 0;
            for (const TDrawn* other : items) {
                if (other == t || !Overlap(t->Box, other->Box)) continue;
                // A text may stand in a box, wholly; never on a wire, a choke or another text.
                if (other->Kind == TDrawnKind::Box && other->Box.contains(t->Box)) continue;
                if (other->Kind == TDrawnKind::Text && other < t) continue; // each pair once
                faults.push_back(Describe(*t) + " overlaps " + Describe(*other));
            }
        }
    }
    EXPECT_EQ(std::accumulate(named.begin(), named.end(), 0), static_cast<int>(in.Regs.size()));
    EXPECT_LE(*std::max_element(named.begin(), named.end()) - *std::min_element(named.begin(), named.end()),
              1)
        << "regenerators on the schematic's pages: " << ::testing::PrintToString(named);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front();
}

INSTANTIATE_TEST_SUITE_P(
    Chains, ReportDrawing,
    ::testing::Values(DrawnCase{"LongTexts", [] { return LongTextChain(200); }, QPageLayout::Portrait},
                      DrawnCase{"LongTextsAcross", [] { return LongTextChain(200); }, QPageLayout::Landscape},
                      DrawnCase{"Typed", [] { return Typed(LongChain(200, false)); }, QPageLayout::Portrait},
                      DrawnCase{"Thirty", [] { return Typed(LongChain(30, true)); }, QPageLayout::Portrait},
                      DrawnCase{"Three", [] { return EqualChain(3, 100); }, QPageLayout::Portrait}),
    RowNames());

struct TicksCase {
    const char* name;
    double low, high;
    int most;
    std::vector<double> ticks;
};

class PlotTicks : public ::testing::TestWithParam<TicksCase> {};

TEST_P(PlotTicks, AreRoundStepsCoveringTheRange) {
    EXPECT_EQ(report::AxisTicks(GetParam().low, GetParam().high, GetParam().most), GetParam().ticks);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, PlotTicks,
    ::testing::Values(TicksCase{"Volts", 0, 2640.3, 7, {0, 500, 1000, 1500, 2000, 2500, 3000}},
                      TicksCase{"Regenerators", 0, 10, 11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                      TicksCase{"BelowZero", -3, 7, 6, {-4, -2, 0, 2, 4, 6, 8}},
                      TicksCase{"OneValue", 0, 0, 5, {-1, -0.5, 0, 0.5, 1}}),
    RowNames());

} // namespace
} // namespace dp::test
