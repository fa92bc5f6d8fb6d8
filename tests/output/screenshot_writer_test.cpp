// The screenshot writer on a window of its own, without the main window: the strip it takes from the
// schematic widget it is given, the default name from the count, the save dialog it is given, what it
// does with the name (used as chosen, an old file replaced, nothing written when cancelled) and the
// message of the outcome.
#include "output/screenshot.h"

#include "controls/dialog_components.h"
#include "tests/output/jpeg_reading.h"
#include "tests/support/row_names.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_folder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace dp::test {
namespace {

using dp::test::PrintTo;

// Scripted dialogs whose save dialog can change the window while it is open.
class HookedDialogs : public ScriptedDialogs {
public:
    std::function<void()> whileSaveDialogOpen;
    std::optional<QString> SaveFileName(QWidget* parent, const QString& initialDir,
                                        const QString& proposedName) override {
        if (whileSaveDialogOpen) whileSaveDialogOpen();
        return ScriptedDialogs::SaveFileName(parent, initialDir, proposedName);
    }
};

// A window with a red "schematic" on white: the strip of the screenshot lies inside the red part.
class ScreenshotWriter : public ::testing::Test {
protected:
    void SetUp() override {
        Fill(window_, Qt::white);
        schematic_ = new QWidget(&window_);
        Fill(*schematic_, Qt::red);
        window_.resize(400, 300);
        schematic_->setGeometry(20, 30, 216, 196);
        window_.show();
        QApplication::processEvents();
        saveDialog_.InitialDir = folderPath_;
    }
    static void Fill(QWidget& w, QColor colour) {
        QPalette p = w.palette();
        p.setColor(QPalette::Window, colour);
        w.setPalette(p);
        w.setAutoFillBackground(true);
    }

    TScreenshotSource Source(int numRegs) { return {&window_, schematic_, numRegs, &saveDialog_}; }
    QString Path(const QString& name) const { return folderPath_ + u'/' + name; }

    TempFolder folder_{TempFolder::Use::AsCurrent};
    const QString folderPath_ = QString::fromStdString(folder_.Path());
    ScopedDialogs<HookedDialogs> dialogs_;
    QWidget window_;
    QWidget* schematic_ = nullptr;
    TSaveDialog saveDialog_;
};

TEST_F(ScreenshotWriter, WritesTheStripOfTheGivenSchematicUnderTheDefaultName) {
    EXPECT_EQ(ScreenshotRect(window_, *schematic_), QRect(28, 39, 200, 100));
    MakeScreenshot(Source(7), false);

    const std::optional<TJpegFile> file = ReadJpeg(Path(QStringLiteral("SCR_7R.jpg")));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->width, 200);
    EXPECT_EQ(file->height, 100);
    for (const QPoint p : {QPoint(0, 0), QPoint(199, 99), QPoint(100, 50)}) {
        const uint8_t* rgb = file->Pixel(p.x(), p.y());
        EXPECT_GT(rgb[0], 230) << p.x() << "," << p.y();
        EXPECT_LT(rgb[1], 25) << p.x() << "," << p.y();
        EXPECT_LT(rgb[2], 25) << p.x() << "," << p.y();
    }
    ASSERT_EQ(dialogs_->Messages().size(), 1u);
    EXPECT_EQ(dialogs_->Messages()[0].text,
              QStringLiteral("Файл сохранен: ") + Path(QStringLiteral("SCR_7R.jpg")));
    EXPECT_EQ(dialogs_->Messages()[0].caption, QStringLiteral("Расчет ДП"));
    EXPECT_EQ(dialogs_->Messages()[0].icon, TMsgIcon::Information);
    EXPECT_TRUE(dialogs_->SaveRequests().empty());
    EXPECT_TRUE(dialogs_->Sleeps().empty()) << "no pause without a dialog";
}

TEST(ScreenshotName, JoinsFolderCountAndSuffix) {
    EXPECT_EQ(DefaultScreenshotName(QStringLiteral("/home/user/work"), 12),
              QStringLiteral("/home/user/work/SCR_12R.jpg"));
    EXPECT_EQ(DefaultScreenshotName(QStringLiteral("/"), 200), QStringLiteral("//SCR_200R.jpg"));
}

TEST_F(ScreenshotWriter, SecondScreenshotReplacesTheFirstWithoutAsking) {
    MakeScreenshot(Source(1), false);
    // Something else under that name meanwhile: the second screenshot replaces it whole.
    {
        QFile f(Path(QStringLiteral("SCR_1R.jpg")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("not a picture");
    }
    MakeScreenshot(Source(1), false);
    ASSERT_EQ(dialogs_->Messages().size(), 2u);
    for (const TRecordedMessage& m : dialogs_->Messages())
        EXPECT_EQ(m.text, QStringLiteral("Файл сохранен: ") + Path(QStringLiteral("SCR_1R.jpg")));
    EXPECT_EQ(QDir(folderPath_).entryList(QDir::Files), QStringList{QStringLiteral("SCR_1R.jpg")});
    EXPECT_TRUE(ReadJpeg(Path(QStringLiteral("SCR_1R.jpg"))).has_value());
    EXPECT_TRUE(dialogs_->SaveRequests().empty());
}

TEST_F(ScreenshotWriter, AsksTheGivenDialogAndMeasuresTheStripAfterIt) {
    saveDialog_.FileName = QStringLiteral("first.jpg");
    dialogs_->AnswerSaveFileName(Path(QStringLiteral("chosen")));
    // The schematic grows while the dialog is open: the picture shows it as it is afterwards.
    dialogs_->whileSaveDialogOpen = [this] { schematic_->resize(316, 196); };
    MakeScreenshot(Source(3), true);

    ASSERT_EQ(dialogs_->SaveRequests().size(), 1u);
    EXPECT_EQ(dialogs_->SaveRequests()[0], std::make_pair(folderPath_, QStringLiteral("first.jpg")));
    EXPECT_EQ(saveDialog_.FileName, Path(QStringLiteral("chosen")));
    // The chosen name is used as it is: no extension is added.
    EXPECT_EQ(QDir(folderPath_).entryList(QDir::Files), QStringList{QStringLiteral("chosen")});
    const std::optional<TJpegFile> file = ReadJpeg(Path(QStringLiteral("chosen")));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->width, 300);
    EXPECT_EQ(dialogs_->Sleeps(), std::vector<int>{500});
    ASSERT_EQ(dialogs_->Messages().size(), 1u);
    EXPECT_EQ(dialogs_->Messages()[0].text,
              QStringLiteral("Файл сохранен: ") + Path(QStringLiteral("chosen")));
}

TEST_F(ScreenshotWriter, CancelledDialogWritesNothingAndSaysNothing) {
    dialogs_->CancelSaveFileName();
    MakeScreenshot(Source(3), true);
    EXPECT_TRUE(QDir(folderPath_).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(dialogs_->Messages().empty());
    EXPECT_TRUE(dialogs_->Sleeps().empty()) << "no pause when nothing is taken";
}

// A name that cannot be written: the warning names it in quotes after a line break, whatever the
// user's rights.
struct TUnwritableCase {
    const char* name;
    bool askFirst;
    const char* file;     // in the test's folder
    const char* inTheWay; // a folder made under that name beforehand, or nullptr
};

class UnwritableName : public ScreenshotWriter, public ::testing::WithParamInterface<TUnwritableCase> {};

TEST_P(UnwritableName, GivesTheWarningWithTheNameInQuotes) {
    const TUnwritableCase& c = GetParam();
    const QString name = Path(QString::fromUtf8(c.file));
    if (c.inTheWay != nullptr) {
        ASSERT_TRUE(QDir(folderPath_).mkdir(QString::fromUtf8(c.inTheWay)));
    }
    if (c.askFirst) dialogs_->AnswerSaveFileName(name);
    MakeScreenshot(Source(1), c.askFirst);
    ASSERT_EQ(dialogs_->Messages().size(), 1u);
    EXPECT_EQ(dialogs_->Messages()[0].text,
              QStringLiteral("Файл не сохранен, т.к. не найден путь:") + QChar(13) + u'"' + name + u'"');
    EXPECT_EQ(dialogs_->Messages()[0].caption, QStringLiteral("Расчет ДП"));
    EXPECT_EQ(dialogs_->Messages()[0].icon, TMsgIcon::Warning);
    EXPECT_TRUE(QDir(folderPath_).entryList(QDir::Files).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Names, UnwritableName,
    ::testing::Values(TUnwritableCase{"MissingFolder", true, "missing/shot.jpg", nullptr},
                      TUnwritableCase{"FolderInTheWay", false, "SCR_1R.jpg", "SCR_1R.jpg"}),
    RowNames());

TEST_F(ScreenshotWriter, TooSmallASchematicIsAnError) {
    schematic_->resize(16, 96);
    EXPECT_THROW(MakeScreenshot(Source(1), false), std::runtime_error);
    EXPECT_TRUE(QDir(folderPath_).entryList(QDir::Files).isEmpty());
}

} // namespace
} // namespace dp::test
