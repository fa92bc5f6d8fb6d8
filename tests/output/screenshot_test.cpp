// The schematic screenshot from the window: the name from the window's count and the folder of the
// moment, the Shift key that asks for a name, the save dialog's defaults, and the JPEG file decoded back
// and compared with what the window shows. What the writer does with a name (messages, failures,
// replacing) is tested on the writer alone (screenshot_writer_test.cpp).
#include "output/screenshot.h"

#include "controls/controls.h"
#include "tests/output/jpeg_reading.h"
#include "tests/output/output_fixture.h"
#include "tests/support/row_names.h"

#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>

namespace dp::test {
namespace {

using dp::test::PrintTo;

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The success message is this prefix followed by the full path of the written file; tests compare
// the whole text, so the path must match exactly.
const QString kSaved = QStringLiteral("Файл сохранен: ");

// Mean absolute difference per colour channel between a decoded file and a picture of its size.
double MeanAbsoluteError(const TJpegFile& file, const QImage& picture) {
    // RGB888 lays each scanline out as three bytes per pixel in R, G, B order, the same channel
    // order the decoded file's Pixel gives, so channel c of both can be compared directly.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int y = 0; y < file.height; ++y) {
        const uchar* line = rgb.constScanLine(y);
        for (int x = 0; x < file.width; ++x)
            for (int c = 0; c < 3; ++c) sum += std::abs(int(line[x * 3 + c]) - int(file.Pixel(x, y)[c]));
    }
    // The sum runs over three channels per pixel. For an 802×177 strip it is divided by 425862. A
    // result under 4.0 means a channel differs on average by less than 4 of 255 levels, which
    // leaves room for JPEG loss.
    return sum / (3.0 * file.width * file.height);
}

class ScreenshotTest : public OutputWindowTest {};

// ---- default names ------------------------------------------------------------------------------

struct TNameCase {
    const char* name;
    int regenerators;
    const char* file;
};
class DefaultNameTest : public ScreenshotTest, public ::testing::WithParamInterface<TNameCase> {};

// The window is shown before the temporary folder is made current. The screenshot must follow the
// folder current at the click, not the one in force when the window was built.
TEST_P(DefaultNameTest, GoesIntoTheCurrentDirectoryOfTheMoment) {
    ShowWithRegenerators(GetParam().regenerators);
    // The current directory at the moment of the screenshot counts, not the one at start-up.
    const TempFolder later(TempFolder::Use::AsCurrent);
    const QString expected = QString::fromStdString(later.File(GetParam().file));

    // A plain click with no modifier takes the default name and opens no dialog.
    Click(form_->ButScr, kOnButton);

    EXPECT_TRUE(QFile::exists(expected)) << expected.toStdString();
    EXPECT_THAT(Files(), IsEmpty()) << "nothing lands in the start-up folder";
    ASSERT_EQ(dialogs_->Messages().size(), 1u);
    EXPECT_EQ(dialogs_->Messages()[0].text, kSaved + expected);
    // Without a dialog there is no save request and no pause; the pauses come only after a dialog
    // that was answered.
    EXPECT_THAT(dialogs_->SaveRequests(), IsEmpty());
    EXPECT_THAT(dialogs_->Sleeps(), IsEmpty());
    EXPECT_THAT(errors_, IsEmpty());
}

// The default name carries the regenerator count, so 1 gives SCR_1R.jpg and 12 gives SCR_12R.jpg.
INSTANTIATE_TEST_SUITE_P(Regenerators, DefaultNameTest,
                         ::testing::Values(TNameCase{"One", 1, "SCR_1R.jpg"},
                                           TNameCase{"Twelve", 12, "SCR_12R.jpg"}),
                         dp::test::RowNames());

// ---- the Shift key at the mouse-down --------------------------------------------------------------

struct TShiftCase {
    const char* name;
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
    // The value AskFileName must hold after the press alone, before any release.
    bool asks;
};
class MouseDownTest : public ScreenshotTest, public ::testing::WithParamInterface<TShiftCase> {};

TEST_P(MouseDownTest, ShiftDecidesWhetherTheNextScreenshotAsks) {
    ShowWithRegenerators(1);
    // The flag starts at the opposite of the expected value, so the assertion can only pass if the
    // press itself wrote it.
    form_->AskFileName = !GetParam().asks; // every mouse-down rewrites it
    SendMouse(form_->ButScr, QEvent::MouseButtonPress, GetParam().button, kOnButton, GetParam().modifiers);
    EXPECT_EQ(form_->AskFileName, GetParam().asks);
    // A press with another button is no click: nothing is saved.
    if (GetParam().button != Qt::LeftButton) {
        SendMouse(form_->ButScr, QEvent::MouseButtonRelease, GetParam().button, kOnButton,
                  GetParam().modifiers);
        EXPECT_THAT(Files(), IsEmpty());
    }
}

// Only Shift counts. Control changes nothing, and a press with the right button still records
// Shift, even though it never leads to a save.
INSTANTIATE_TEST_SUITE_P(
    Buttons, MouseDownTest,
    ::testing::Values(TShiftCase{"LeftWithShift", Qt::LeftButton, Qt::ShiftModifier, true},
                      TShiftCase{"LeftAlone", Qt::LeftButton, Qt::NoModifier, false},
                      TShiftCase{"LeftWithControl", Qt::LeftButton, Qt::ControlModifier, false},
                      TShiftCase{"LeftWithShiftAndControl", Qt::LeftButton,
                                 Qt::ShiftModifier | Qt::ControlModifier, true},
                      TShiftCase{"RightWithShift", Qt::RightButton, Qt::ShiftModifier, true},
                      TShiftCase{"MiddleAlone", Qt::MiddleButton, Qt::NoModifier, false}),
    dp::test::RowNames());

TEST_F(ScreenshotTest, ShiftReleasedBeforeTheButtonStillAsks) {
    ShowWithRegenerators(1);
    dialogs_->AnswerSaveFileName(Path("chosen.jpg"));
    // Shift is held at the press and released before the button comes up. The choice is fixed at
    // the mouse-down.
    Click(form_->ButScr, kOnButton, Qt::ShiftModifier, Qt::NoModifier);
    EXPECT_EQ(dialogs_->SaveRequests().size(), 1u);
    EXPECT_TRUE(QFile::exists(Path("chosen.jpg")));
}

TEST_F(ScreenshotTest, ShiftPressedOnlyAfterTheMouseDownDoesNotAsk) {
    ShowWithRegenerators(1);
    // Shift appears only at the release, so the default name SCR_1R.jpg is used without a dialog.
    Click(form_->ButScr, kOnButton, Qt::NoModifier, Qt::ShiftModifier);
    EXPECT_THAT(dialogs_->SaveRequests(), IsEmpty());
    EXPECT_TRUE(QFile::exists(Path("SCR_1R.jpg")));
}

// ---- the save dialog ----------------------------------------------------------------------------

TEST_F(ScreenshotTest, DialogProposesTheStartUpNameFirstThenTheLastChosen) {
    ShowWithRegenerators(1);
    // The answers are queued in order: the first dialog gets first.jpg, the second is cancelled
    // and the third gets third.jpg.
    dialogs_->AnswerSaveFileName(Path("first.jpg"));
    dialogs_->CancelSaveFileName();
    dialogs_->AnswerSaveFileName(Path("third.jpg"));
    for (int i = 0; i < 3; ++i) Click(form_->ButScr, kOnButton, Qt::ShiftModifier, Qt::NoModifier);

    ASSERT_EQ(dialogs_->SaveRequests().size(), 3u);
    // The first dialog proposes Schema1.jpg in the fixture's folder; later dialogs propose the
    // last name chosen.
    EXPECT_EQ(dialogs_->SaveRequests()[0], std::make_pair(Folder(), Path("Schema1.jpg")));
    EXPECT_EQ(dialogs_->SaveRequests()[1].second, Path("first.jpg"));
    EXPECT_EQ(dialogs_->SaveRequests()[2].second, Path("first.jpg")) << "a cancel keeps the last choice";
    EXPECT_EQ(form_->SaveDlg.FileName, Path("third.jpg"));
    // Only the two answered dialogs are followed by a 500 ms pause; the cancelled one takes no
    // picture and makes no pause.
    EXPECT_THAT(dialogs_->Sleeps(), ElementsAre(500, 500));
}

// ---- the picture --------------------------------------------------------------------------------

struct TSizeCase {
    const char* name;
    int clientWidth; // 818 is the design width
};
class PictureTest : public ScreenshotTest, public ::testing::WithParamInterface<TSizeCase> {};

TEST_P(PictureTest, IsAColourBaselineJfifOfTheStripAtQuality80) {
    ShowWithRegenerators(3);
    // The resize is processed before the click so that the schematic panel's width is settled when
    // the strip is measured.
    form_->resize(GetParam().clientWidth, form_->height());
    QApplication::processEvents();
    Click(form_->ButScr, kOnButton);

    const std::optional<TJpegFile> file = ReadJpeg(Path("SCR_3R.jpg"));
    ASSERT_TRUE(file.has_value());
    // The strip is 16 pixels narrower than both the panel and the window's client area: 818 gives
    // 802, 1100 gives 1084 and 500 gives 484. Its height stays 177 whatever the width.
    EXPECT_EQ(file->width, form_->PanelSch->width() - 16);
    EXPECT_EQ(file->width, GetParam().clientWidth - 16);
    EXPECT_EQ(file->height, 177);
    EXPECT_EQ(file->components, 3);
    // 0xC0 is the JPEG start-of-frame marker for baseline coding and 0xC2 the one for progressive
    // coding.
    EXPECT_TRUE(file->HasMarker(0xC0)) << "baseline frame";
    EXPECT_FALSE(file->HasMarker(0xC2)) << "progressive frame";
    EXPECT_FALSE(file->progressive);
    EXPECT_TRUE(file->sawJfif);
    ASSERT_GE(file->markers.size(), 2u);
    // markers[0] is the start-of-image marker, so the APP0 segment holding JFIF must come next.
    EXPECT_EQ(file->markers[1], 0xE0) << "JFIF APP0 right after SOI";
    EXPECT_EQ(file->quant[0], Quality80Table(false));
    EXPECT_EQ(file->quant[1], Quality80Table(true));
}

INSTANTIATE_TEST_SUITE_P(Widths, PictureTest,
                         ::testing::Values(TSizeCase{"Design", 818}, TSizeCase{"Wider", 1100},
                                           TSizeCase{"Narrower", 500}),
                         dp::test::RowNames());

TEST_F(ScreenshotTest, StripLiesBetweenTheTopOfTheScrollBoxAndTheGroupBoxes) {
    ShowWithRegenerators(1);
    form_->resize(818, 439); // the design client size
    QApplication::processEvents();
    const QRect strip = ScreenshotRect(*form_, *form_->PanelSch);
    // At the design size the strip starts at (8, 9) and is 802 by 177. Its bottom row is therefore
    // 9 + 177 − 1 = 185, which must lie above both group boxes.
    EXPECT_EQ(strip, QRect(8, 9, 802, 177));
    const int groupBoxesTop = form_->PanelP->mapTo(form_.get(), QPoint(0, 0)).y();
    EXPECT_LT(strip.bottom(), groupBoxesTop);
    EXPECT_LT(strip.bottom(), form_->GroupBox1->mapTo(form_.get(), QPoint(0, 0)).y());
}

TEST_F(ScreenshotTest, PictureShowsTheSchematicAsTheWindowDoes) {
    ShowWithRegenerators(4);
    Click(form_->ButScr, kOnButton);
    const std::optional<TJpegFile> file = ReadJpeg(Path("SCR_4R.jpg"));
    ASSERT_TRUE(file.has_value());

    const QRect strip = ScreenshotRect(*form_, *form_->PanelSch);
    // The expected picture is grabbed from the window over the same rectangle the screenshot used,
    // so the two images line up pixel for pixel.
    const QImage shown = form_->grab(strip).toImage();
    ASSERT_EQ(shown.size(), QSize(file->width, file->height));
    EXPECT_LT(MeanAbsoluteError(*file, shown), 4.0);

    // The upper wire (3 pixels of black pen along y 48..50 of the schematic) crosses the picture,
    // and the white inside of the source box is white.
    const QPoint wire =
        form_->LineA->mapTo(form_.get(), QPoint(form_->LineA->width() / 2, 1)) - strip.topLeft();
    const uint8_t* onWire = file->Pixel(wire.x(), wire.y());
    // A channel sum below 240 marks the pixel as dark, i.e. on the black pen.
    EXPECT_LT(onWire[0] + onWire[1] + onWire[2], 3 * 80);
    const QPoint box = form_->ShURP->mapTo(form_.get(), QPoint(70, 55)) - strip.topLeft();
    const uint8_t* inBox = file->Pixel(box.x(), box.y());
    // A channel sum above 690 marks the pixel as near white.
    EXPECT_GT(inBox[0] + inBox[1] + inBox[2], 3 * 230);
}

TEST_F(ScreenshotTest, PictureShowsTheScrolledView) {
    ShowWithRegenerators(12);
    QScrollBar* bar = form_->PanelSch->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "twelve regenerators are wider than the window";
    // With the view scrolled to its far end, the file must match the scrolled view and not the
    // unscrolled schematic.
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    Click(form_->ButScr, kOnButton);
    const std::optional<TJpegFile> file = ReadJpeg(Path("SCR_12R.jpg"));
    ASSERT_TRUE(file.has_value());
    const QImage shown = form_->grab(ScreenshotRect(*form_, *form_->PanelSch)).toImage();
    EXPECT_LT(MeanAbsoluteError(*file, shown), 4.0);
    // The source box has scrolled out of view: no white box at its place any more.
    bar->setValue(0);
    QApplication::processEvents();
    const QImage unscrolled = form_->grab(ScreenshotRect(*form_, *form_->PanelSch)).toImage();
    // Scrolling back to the start changes what the strip shows enough that the same file no longer
    // matches. This proves the first match came from the scrolled content.
    EXPECT_GT(MeanAbsoluteError(*file, unscrolled), 4.0);
}

TEST_F(ScreenshotTest, OffscreenPlatformPaintsTheStripItself) {
    ShowWithRegenerators(1);
    // The source starts as Screen, so reading Window afterwards proves the call wrote it. On the
    // offscreen platform the strip is painted from the window itself.
    TGrabSource source = TGrabSource::Screen;
    const QImage strip = GrabScreenshotStrip(*form_, ScreenshotRect(*form_, *form_->PanelSch), &source);
    EXPECT_EQ(source, TGrabSource::Window);
    EXPECT_EQ(strip.size(), QSize(form_->PanelSch->width() - 16, 177));
}

} // namespace
} // namespace dp::test
