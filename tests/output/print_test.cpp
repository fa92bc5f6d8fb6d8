// Printing the window: one page per job, the client area at its on-screen size at the top-left of the
// printable area, text kept as text; checked on PDF files with the poppler tools.
#include "output/print_window.h"

#include "controls/controls.h"
#include "tests/output/output_fixture.h"
#include "tests/output/poppler.h"
#include "tests/support/row_names.h"

#include <QAbstractButton>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPageLayout>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <vector>

namespace dp::test {
namespace {

using dp::test::PrintTo;

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The first page rendered at 96 dots per inch.
QImage RenderPage(const QString& pdf, const QString& outStem) {
    if (RunTool(QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"),
                 QStringLiteral("-singlefile"), QStringLiteral("-f"), QStringLiteral("1"), pdf, outStem})
            .isNull() &&
        !QFile::exists(outStem + QStringLiteral(".png")))
        return {};
    return QImage(outStem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB888);
}

double MeanAbsoluteError(const QImage& a, const QImage& b, const QRect& area) {
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * area.width() * area.height());
}

// ---- what the page shows -------------------------------------------------------------------------

// The page layouts the user chooses in the setup dialog, as the test's own numbers: nothing below reads
// the printable area back from the printer that the code under test has printed on.
constexpr double kPixelsPerMm = 96 / 25.4; // on the page rendered at 96 dots per inch
// Landscape A4, 20 mm from the left and 15 mm from the top: the whole window fits.
const QPageLayout kLandscape(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(20, 15, 10, 10),
                             QPageLayout::Millimeter);
const QPointF kLandscapeCorner(20 * kPixelsPerMm, 15 * kPixelsPerMm);
// Portrait A4, 12 mm margins: the 210 mm of the paper (794 pixels) hold less than the window's width
// from the margin on.
const QPageLayout kPortrait(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(12, 12, 12, 12),
                            QPageLayout::Millimeter);
const QPointF kPortraitCorner(12 * kPixelsPerMm, 12 * kPixelsPerMm);
const double kPortraitPaperWidth = 210 * kPixelsPerMm;

// A word of the page's text and where it lies, in pixels of the page at 96 dots per inch.
struct TPageWord {
    QString text;
    QRectF box;
};

std::vector<TPageWord> PageWords(const QString& pdf) {
    const QString html =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<TPageWord> words;
    constexpr double kPixelsPerPoint = 96.0 / 72.0;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString text = m.captured(5);
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
        words.push_back({text, QRectF(topLeft * kPixelsPerPoint, bottomRight * kPixelsPerPoint)});
    }
    return words;
}

// A text the window shows, split into words, and the part of the window it is shown in.
struct TShownText {
    QString owner;
    QStringList words;
    QRect area;     // in the window's pixels
    bool wholeText; // every word of it is in view (not a scrolled log)
};

QString ShownTextOf(const QWidget& w) {
    if (auto* label = dynamic_cast<const TLabel*>(&w))
        return label->Caption(); // its carriage return breaks the line
    if (auto* label = qobject_cast<const QLabel*>(&w)) return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(&w)) return button->text();
    if (auto* box = qobject_cast<const QGroupBox*>(&w)) return box->title();
    if (auto* edit = qobject_cast<const QPlainTextEdit*>(&w)) return edit->toPlainText();
    return {};
}

// Every widget on view in window, with the part of it that its ancestors let show.
void CollectShownTexts(const QWidget& window, const QWidget& w, const QRect& clip,
                       std::vector<TShownText>& out) {
    const QRect area = clip & QRect(w.mapTo(&window, QPoint(0, 0)), w.size());
    if (area.isEmpty()) return;
    const QString text = ShownTextOf(w);
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (!words.isEmpty())
        out.push_back(
            {w.objectName().isEmpty() ? QString::fromUtf8(w.metaObject()->className()) : w.objectName(),
             words, area, qobject_cast<const QPlainTextEdit*>(&w) == nullptr});
    for (QObject* o : w.children()) {
        auto* child = qobject_cast<QWidget*>(o);
        if (child != nullptr && !child->isWindow() && child->isVisible())
            CollectShownTexts(window, *child, area, out);
    }
}

std::vector<TShownText> ShownTexts(const QWidget& window) {
    std::vector<TShownText> texts;
    CollectShownTexts(window, window, window.rect(), texts);
    return texts;
}

// Every word on the page lies where the window shows that word, and every text the window shows within
// the printed part is on the page at its place: nothing hidden is printed and nothing shown is lost.
// corner: where the window's top-left lies on the page; printed: the part of the window on the page.
::testing::AssertionResult PageShowsWhatTheWindowShows(const std::vector<TPageWord>& page,
                                                       const std::vector<TShownText>& shown, QPointF corner,
                                                       const QRectF& printed) {
    constexpr double kSlack = 3; // pixels of a word's box beyond its widget (glyph extents)
    const auto placed = [&](const TPageWord& w) { return w.box.center() - corner; };
    const auto holds = [&](const TShownText& t, const TPageWord& w) {
        return t.words.contains(w.text) &&
               QRectF(t.area).adjusted(-kSlack, -kSlack, kSlack, kSlack).contains(placed(w));
    };
    for (const TPageWord& w : page) {
        if (std::none_of(shown.begin(), shown.end(), [&](const TShownText& t) { return holds(t, w); }))
            return ::testing::AssertionFailure()
                   << "the page shows \"" << w.text.toStdString() << "\" at (" << placed(w).x() << ", "
                   << placed(w).y() << ") of the window, where the window shows no such word";
    }
    for (const TShownText& t : shown) {
        if (!t.wholeText || !printed.contains(QRectF(t.area))) continue;
        for (const QString& word : t.words) {
            const bool found = std::any_of(page.begin(), page.end(),
                                           [&](const TPageWord& w) { return w.text == word && holds(t, w); });
            if (!found)
                return ::testing::AssertionFailure()
                       << t.owner.toStdString() << " shows \"" << word.toStdString()
                       << "\", which the page lacks at its place";
        }
    }
    return ::testing::AssertionSuccess();
}

// The rectangle of the page's pixels that are not blank paper.
QRect InkedRect(const QImage& page) {
    QRect inked;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 250) inked |= QRect(x, y, 1, 1);
    return inked;
}

class PrintTest : public OutputWindowTest {};

// A chain that can be fed: the notice that it cannot stays hidden, as do the templates over regenerator 1
// and the choke buttons that only the settings select.
TEST_F(PrintTest, PrintsOnePageWithWhatTheWindowShowsAtTheCornerOfThePrintableArea) {
    form_->State.U_RP = 370;
    ShowWithRegenerators(3);
    ASSERT_FALSE(form_->LabImposs->isVisible());
    const QString pdf = Path("page.pdf");
    dialogs_->AnswerPrinterSetupToPdf(pdf, kLandscape);
    Click(form_->Button1, kOnButton);
    ASSERT_THAT(errors_, IsEmpty());
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(PdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
    EXPECT_EQ(PdfInfo(pdf, QStringLiteral("Title")), QString()) << "the document has no name";
    EXPECT_THAT(PdfInfo(pdf, QStringLiteral("Page size")).toStdString(), HasSubstr("842 x 595 pts (A4)"));

    // Text stays text, and it is the text the window shows, where it shows it.
    const std::vector<TPageWord> words = PageWords(pdf);
    ASSERT_FALSE(words.empty());
    const QSizeF windowSize = form_->size();
    EXPECT_TRUE(PageShowsWhatTheWindowShows(words, ShownTexts(*form_), kLandscapeCorner,
                                            QRectF(QPointF(0, 0), windowSize)));

    // At 96 dots per inch the page shows the window pixel for pixel from the printable area's corner:
    // not moved, not shrunk or stretched, nothing printed beside it.
    const QImage page = RenderPage(pdf, Path("page"));
    ASSERT_FALSE(page.isNull());
    const QRectF expected(kLandscapeCorner, windowSize);
    const QRect inked = InkedRect(page);
    EXPECT_NEAR(inked.left(), expected.left(), 1.0);
    EXPECT_NEAR(inked.top(), expected.top(), 1.0);
    EXPECT_NEAR(inked.right() + 1, expected.right(), 2.0);
    EXPECT_NEAR(inked.bottom() + 1, expected.bottom(), 2.0);
    const QImage shown = form_->grab().toImage().convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(shown.size(), form_->size());
    const QImage onPage = page.copy(QRect(expected.topLeft().toPoint(), shown.size()));
    EXPECT_LT(MeanAbsoluteError(onPage, shown, shown.rect()), 6.0);
}

// The window is wider than a portrait A4 page has room for from its margin on: it is cut off at the
// paper's right edge, not shrunk.
TEST_F(PrintTest, WindowWiderThanThePageIsCutOffAtThePapersEdgeNotShrunk) {
    ShowWithRegenerators(3);
    const QString pdf = Path("page.pdf");
    dialogs_->AnswerPrinterSetupToPdf(pdf, kPortrait);
    Click(form_->Button1, kOnButton);
    ASSERT_THAT(errors_, IsEmpty());
    const QImage page = RenderPage(pdf, Path("page"));
    ASSERT_FALSE(page.isNull());
    const QRect inked = InkedRect(page);
    EXPECT_NEAR(inked.left(), kPortraitCorner.x(), 1.0);
    EXPECT_NEAR(inked.top(), kPortraitCorner.y(), 1.0);
    EXPECT_NEAR(inked.right() + 1, kPortraitPaperWidth, 1.0);
    EXPECT_NEAR(inked.bottom() + 1, kPortraitCorner.y() + form_->height(), 2.0);
    const QRectF printed(0, 0, kPortraitPaperWidth - kPortraitCorner.x(), form_->height());
    EXPECT_TRUE(PageShowsWhatTheWindowShows(PageWords(pdf), ShownTexts(*form_), kPortraitCorner, printed));
}

TEST_F(PrintTest, CancelledSetupPrintsNothing) {
    ShowWithRegenerators(1);
    QPrinter& printer = form_->PrinterSetupDialog1.Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Path("never.pdf"));
    dialogs_->AnswerPrinterSetup(false);
    Click(form_->Button1, kOnButton);
    EXPECT_EQ(dialogs_->PrinterSetups(), 1);
    EXPECT_THAT(Files(), IsEmpty());
    EXPECT_THAT(dialogs_->Messages(), IsEmpty());
    EXPECT_THAT(errors_, IsEmpty());
}

TEST_F(PrintTest, PrintingTwiceGivesTwoOnePageJobsOnTheKeptPrinter) {
    ShowWithRegenerators(2);
    dialogs_->AnswerPrinterSetupToPdf(Path("first.pdf"));
    dialogs_->AnswerPrinterSetupToPdf(Path("second.pdf"));
    Click(form_->Button1, kOnButton);
    Click(form_->Button1, kOnButton);
    ASSERT_THAT(errors_, IsEmpty());
    for (const char* name : {"first.pdf", "second.pdf"})
        EXPECT_EQ(PdfInfo(Path(name), QStringLiteral("Pages")), QStringLiteral("1")) << name;
    ASSERT_EQ(dialogs_->Printers().size(), 2u);
    EXPECT_EQ(dialogs_->Printers()[0], dialogs_->Printers()[1]) << "the chosen printer stays current";
}

TEST_F(PrintTest, PrinterThatCannotStartTheJobReportsAnError) {
    ShowWithRegenerators(1);
    dialogs_->AnswerPrinterSetupToPdf(Path("missing/page.pdf"));
    Click(form_->Button1, kOnButton);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_THAT(errors_[0], HasSubstr("missing/page.pdf"));
    EXPECT_THAT(Files(), IsEmpty());
}

struct TScaleCase {
    const char* name;
    QSize picture;
    int printerDpiX;
    int printerDpiY;
    int windowDpi;
    QSize printed;
};
class PrintedSizeTest : public ::testing::TestWithParam<TScaleCase> {};

TEST_P(PrintedSizeTest, ScalesByTheResolutionsAndRoundsToWholeDots) {
    const TScaleCase& c = GetParam();
    EXPECT_EQ(PrintedSize(c.picture, c.printerDpiX, c.printerDpiY, c.windowDpi), c.printed);
}

INSTANTIATE_TEST_SUITE_P(
    Resolutions, PrintedSizeTest,
    ::testing::Values(TScaleCase{"DesignOnHighResolution", {818, 439}, 1200, 1200, 96, {10225, 5488}},
                      TScaleCase{"SameResolution", {818, 439}, 96, 96, 96, {818, 439}},
                      TScaleCase{"UnequalPrinterAxes", {818, 439}, 600, 300, 96, {5112, 1372}},
                      TScaleCase{"ScaledWindow", {1022, 549}, 600, 600, 120, {5110, 2745}}),
    dp::test::RowNames());

} // namespace
} // namespace dp::test
