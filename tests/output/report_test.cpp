// The report of a chain, read back from the PDF with the poppler tools: every regenerator's values, the
// table's header on each of its pages, "страница n из N" with the true N on every page, the verdict,
// the broken limits and the design answers in words, fonts embedded; on any page the device gives.
#include "output/exported_chain.h"
#include "output/report.h"
#include "output/report_plot.h"
#include "output/report_text.h"
#include "tests/output/export_chains.h"
#include "tests/output/poppler.h"
#include "tests/support/row_names.h"
#include "tests/support/scoped_separator.h"
#include "tests/support/temp_folder.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
        // The schematic's texts of the regenerator.
        for (const TRegLabel l : {TRegLabel::LabR_UI, TRegLabel::LabRL_U, TRegLabel::LabRL_I})
            EXPECT_TRUE(all.contains(Q(*results.Reg(n, l)))) << *results.Reg(n, l);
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
                  "При напряжении ДП 2000 В источник питает еще"}}),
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
