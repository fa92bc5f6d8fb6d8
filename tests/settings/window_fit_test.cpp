// The window on a screen it may not fit: 1600 x 1000 pixels at 200 %, 800 x 500 for the window. A
// window larger than the screen's free area (designed, stored, or grown by the scale) shrinks into it
// with its title bar on the screen; one that fits keeps its place. The maximised state survives a
// restart, with the normal geometry under it.
#include "tests/settings/settings_fixture.h"
#include "tests/support/row_names.h"

#include <QGuiApplication>
#include <QScreen>
#include <gmock/gmock.h>

namespace dp::test {
namespace {

using dp::test::PrintTo;

// The [FSize] keys of a settings file, in the order they are written.
std::string StoredWindow(const std::string& text) {
    const std::size_t at = text.find("[FSize]\n");
    if (at == std::string::npos) return std::string();
    const std::size_t end = text.find('[', at + 1);
    return text.substr(at + 8, end == std::string::npos ? std::string::npos : end - at - 8);
}

struct FitCase {
    const char* name;
    std::string fsize; // the lines of [FSize]
    QRect outer;       // where the window's outer frame goes, in the window's pixels
};

class WindowFit : public SettingsTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(WindowFit, ShrinksIntoTheScreenOnlyWhenLarger) {
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 500))
        << "the test's screen: 1600 x 1000 at 200 %";
    WriteIni("[FSize]\n" + GetParam().fsize);
    TForm1& f = Start();
    EXPECT_EQ(QRect(f.Left(), f.Top(), f.Width(), f.Height()), GetParam().outer);
    ShowAndSettle();
    EXPECT_EQ(f.frameGeometry(), GetParam().outer);
}

INSTANTIATE_TEST_SUITE_P(
    Stored, WindowFit,
    ::testing::Values(
        FitCase{"Designed", "", QRect(0, 0, 800, 478)},
        FitCase{"Larger", "Width=1000\nHeight=700\nLeft=100\nTop=50\n", QRect(0, 0, 800, 500)},
        FitCase{"WiderOnly", "Width=900\nHeight=300\nLeft=50\nTop=100\n", QRect(0, 100, 800, 300)},
        FitCase{"TallerAndLow", "Width=500\nHeight=600\nLeft=10\nTop=300\n", QRect(10, 0, 500, 500)},
        FitCase{"WiderWithTheTitleBarAbove", "Width=900\nHeight=400\nLeft=20\nTop=-100\n",
                QRect(0, 0, 800, 400)},
        FitCase{"FitsPartlyOffTheScreen", "Width=600\nHeight=400\nLeft=300\nTop=200\n",
                QRect(300, 200, 600, 400)}),
    dp::test::RowNames());

// ---- The maximised state ----

TEST_F(SettingsTest, MaximisedIsKeptAcrossStartsWithTheNormalGeometryUnderIt) {
    WriteIni("[FSize]\nWidth=600\nHeight=400\nLeft=30\nTop=20\nMaximized=1\n");
    for (int start = 0; start < 2; ++start) {
        TForm1& f = Start();
        f.show();
        ASSERT_TRUE(ProcessEventsUntil([&] { return f.isMaximized() && f.frameGeometry().width() == 800; }))
            << start;
        EXPECT_TRUE(f.close());
        EXPECT_EQ(StoredWindow(ReadIni()), "Width=600\nHeight=400\nLeft=30\nTop=20\nMaximized=1\n") << start;
    }
    // Back to normal: the stored frame, and the next start is not maximised.
    TForm1& f = Start();
    f.show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return f.isMaximized() && f.frameGeometry().width() == 800; }));
    f.showNormal();
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return !f.isMaximized() && f.frameGeometry() == QRect(30, 20, 600, 400);
    })) << f.frameGeometry().x()
        << "," << f.frameGeometry().y() << " " << f.frameGeometry().width() << "x"
        << f.frameGeometry().height();
    EXPECT_TRUE(f.close());
    EXPECT_EQ(StoredWindow(ReadIni()), "Width=600\nHeight=400\nLeft=30\nTop=20\nMaximized=0\n");
}

TEST_F(SettingsTest, AWindowMaximisedByTheUserStoresTheFrameItReturnsTo) {
    WriteIni("[FSize]\nWidth=600\nHeight=400\nLeft=30\nTop=20\n");
    TForm1& f = Start();
    ShowAndSettle();
    f.showMaximized();
    ASSERT_TRUE(ProcessEventsUntil([&] { return f.isMaximized() && f.frameGeometry().width() == 800; }));
    EXPECT_TRUE(f.close());
    EXPECT_EQ(StoredWindow(ReadIni()), "Width=600\nHeight=400\nLeft=30\nTop=20\nMaximized=1\n");
}

} // namespace
} // namespace dp::test
