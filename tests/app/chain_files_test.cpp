// Chain files in the window: saved and opened again bit for bit as one step that can be undone, files
// that do not open (each with its message, nothing changed), the caption (also after a restart), the
// recent chains kept across starts, a file dropped onto the window, the file of the command line at start,
// and a file handed over while a dialog is open.
#include "app/Main.h"
#include "controls/controls.h"
#include "settings/chain_file.h"
#include "tests/support/row_names.h"
#include "tests/support/scoped_separator.h"
#include "tests/support/started_window.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QUndoStack>
#include <QUrl>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <string>

#include <sys/stat.h>

namespace dp::test {
namespace {

using dp::test::PrintTo;

void WriteText(const QString& path, const std::string& text) {
    std::ofstream(QFile::encodeName(path).toStdString(), std::ios::binary | std::ios::trunc) << text;
}

// A chain unlike the one a start gives: three regenerators, reals that fifteen digits do not hold.
TChainInputs ThreeRegenerators() {
    TChainInputs c;
    c.U_RP = 512;
    c.Is75W = true;
    c.Choke = TChoke::R24;
    c.Regs = {{.RR = 100, .RR_ENT = true, .RR_LEN = 10, .RR_DIA = 1.2, .RL_P = 1.0 / 3.0},
              {.RR = 17, .RR_ENT = false, .RR_LEN = 0.1 + 0.2, .RR_DIA = 0.9, .RL_P = 7.25},
              {.RR = -5, .RR_ENT = true, .RR_LEN = -0.0, .RR_DIA = 1e-9, .RL_P = 5.5}};
    return c;
}

const QString kCaption = QStringLiteral("Расчет токов ДП");
// Controls as a screen reader names them.
const QString kAdd = QStringLiteral("Добавить регенератор");
const QString kSupply = QStringLiteral("Напряжение ДП, В");

class ChainFiles : public StartedWindow<> {
protected:
    void SetUp() override { Start(); }

    // Processes events until done() holds or a few seconds have passed.
    template <class Done> bool Until(Done done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    int Steps() const { return form_->UndoStack()->count(); }
};

TEST_F(ChainFiles, SavedAndOpenedAgainEveryInputComesBackBitForBitAsOneStep) {
    TForm1& f = *form_;
    EXPECT_EQ(f.windowTitle(), kCaption);
    const TChainInputs saved = ThreeRegenerators();
    f.ChangeInputs(saved, QStringLiteral("test"));
    const QString file = InFolder(QStringLiteral("линия 1.dpchain"));
    dialogs_->AnswerFileToSave(file);
    f.SaveChainAsClick(&f);
    ASSERT_EQ(dialogs_->SaveAsRequests().size(), 1u);
    EXPECT_EQ(dialogs_->SaveAsRequests()[0].DefaultSuffix, QStringLiteral("dpchain"));
    EXPECT_THAT(dialogs_->SaveAsRequests()[0].Filter.toStdString(), ::testing::HasSubstr("*.dpchain"));
    EXPECT_TRUE(dialogs_->Messages().empty());
    EXPECT_EQ(f.windowTitle(), kCaption + QStringLiteral(" — линия 1.dpchain[*]"));
    EXPECT_FALSE(f.isWindowModified());

    // Other inputs, then the file again.
    User().Click(kAdd);
    User().Click(QStringLiteral("150 Вт"));
    EXPECT_TRUE(f.isWindowModified()) << "the inputs are no longer the file's";
    const TChainInputs edited = f.Inputs();
    const int steps = Steps();
    dialogs_->AnswerFileToOpen(file);
    f.OpenChainClick(&f);
    EXPECT_EQ(f.Inputs(), saved);
    EXPECT_EQ(f.CurrentChoke(), TChoke::R24);
    EXPECT_TRUE(f.ch75W->Checked());
    EXPECT_EQ(f.ShownResults()->Regs.size(), 3u) << "the opened chain is calculated";
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(f.UndoStack()->undoText(), QStringLiteral("Открытие цепочки «линия 1.dpchain»"));
    EXPECT_FALSE(f.isWindowModified());
    EXPECT_TRUE(dialogs_->Messages().empty());

    // Undone, the chain before it comes back; the caption still names the file, marked as changed.
    f.EditUndo(&f);
    EXPECT_EQ(f.Inputs(), edited);
    EXPECT_TRUE(f.isWindowModified());
    EXPECT_EQ(f.ChainFile(), file);
}

TEST_F(ChainFiles, ACancelledDialogDoesNothing) {
    TForm1& f = *form_;
    const TChainInputs before = f.Inputs();
    dialogs_->CancelFileToOpen();
    f.OpenChainClick(&f);
    dialogs_->CancelFileToSave();
    f.SaveChainAsClick(&f);
    EXPECT_EQ(f.Inputs(), before);
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(f.windowTitle(), kCaption);
    EXPECT_TRUE(f.RecentChains().isEmpty());
    EXPECT_TRUE(dialogs_->Messages().empty());
}

// ---- Files that do not open ----

struct TBadFileRow {
    const char* name;
    const char* file;             // in the test's folder
    bool (*make)(const QString&); // makes it there
    const char* reason;           // a piece of the message
};

bool Nothing(const QString&) {
    return true;
}
bool Folder(const QString& path) {
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0;
}
bool Pipe(const QString& path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

const TBadFileRow kBadFiles[] = {
    {"Missing", "nowhere.dpchain", &Nothing, "файл не найден"},
    {"AFolder", "folder.dpchain", &Folder, "это папка, а не файл"},
    {"Unreadable", "pipe.dpchain", &Pipe, "это не обычный файл"},
    {"NotIni", "picture.dpchain",
     [](const QString& p) {
         WriteText(p, std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
         return true;
     },
     "это не файл цепочки"},
    {"NoRegenerator", "empty.dpchain",
     [](const QString& p) {
         WriteText(p, "[COMMON]\nU_RP=400\nNumRegs=0\n");
         return true;
     },
     "нет ни одного регенератора"},
    {"ThreeHundredRegenerators", "long.dpchain",
     [](const QString& p) {
         WriteText(p, "[COMMON]\nU_RP=400\nNumRegs=300\n[REG1]\nRR=1\n");
         return true;
     },
     "в цепочке 300 регенераторов"},
};

class BadChainFileInTheWindow : public ChainFiles, public ::testing::WithParamInterface<TBadFileRow> {};

TEST_P(BadChainFileInTheWindow, GivesItsMessageAndChangesNothing) {
    TForm1& f = *form_;
    User().Click(kAdd); // a step to undo afterwards
    const TChainInputs before = f.Inputs();
    const TResults shown = *f.ShownResults();
    const QString path = InFolder(QString::fromUtf8(GetParam().file));
    ASSERT_TRUE(GetParam().make(path));
    const int steps = Steps();

    dialogs_->AnswerFileToOpen(path);
    f.OpenChainClick(&f);

    ASSERT_EQ(dialogs_->Messages().size(), 1u);
    const TRecordedMessage& m = dialogs_->Messages()[0];
    EXPECT_EQ(m.icon, TMsgIcon::Warning);
    EXPECT_TRUE(m.text.contains(QStringLiteral("\"") + path + QStringLiteral("\""))) << m.text.toStdString();
    EXPECT_TRUE(m.text.contains(QString::fromUtf8(GetParam().reason))) << m.text.toStdString();
    EXPECT_EQ(f.Inputs(), before);
    EXPECT_EQ(f.ShownResults()->Log, shown.Log) << "not even recalculated";
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(f.UndoStack()->undoText(), QStringLiteral("Добавление регенератора"));
    EXPECT_EQ(f.windowTitle(), kCaption);
    EXPECT_TRUE(f.RecentChains().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Files, BadChainFileInTheWindow, ::testing::ValuesIn(kBadFiles), RowNames());

// A chain that a program under the point as decimal separator saved opens as it was saved.
TEST_F(ChainFiles, AChainWrittenUnderTheOtherDecimalSeparatorOpens) {
    const QString file = InFolder(QStringLiteral("point.dpchain"));
    const TChainInputs chain = ThreeRegenerators();
    {
        ScopedDecimalSeparator point('.');
        ASSERT_EQ(WriteChainFile(QFile::encodeName(file).toStdString(), chain), std::nullopt);
    }
    EXPECT_EQ(form_->OpenChainFile(file), std::nullopt);
    EXPECT_EQ(form_->Inputs(), chain);
    EXPECT_TRUE(dialogs_->Messages().empty());
}

// ---- Recent chains ----

TEST_F(ChainFiles, RecentChainsSurviveARestartOpenFromTheMenuAndLoseAFileThatIsGone) {
    TForm1& f = *form_;
    const QString one = InFolder(QStringLiteral("one.dpchain"));
    const QString two = InFolder(QStringLiteral("two & more.dpchain"));
    TChainInputs chain = ThreeRegenerators();
    ASSERT_TRUE(f.SaveChainFile(one));
    f.ChangeInputs(chain, QStringLiteral("test"));
    ASSERT_TRUE(f.SaveChainFile(two));
    EXPECT_EQ(f.RecentChains(), (QStringList{two, one}));
    f.close();

    TForm1& g = Start();
    EXPECT_EQ(g.RecentChains(), (QStringList{two, one}));
    EXPECT_EQ(g.windowTitle(), kCaption + QStringLiteral(" — two & more.dpchain[*]"))
        << "the inputs came from the file saved last and still equal it";
    // The menu lists them, the latest first; choosing one opens it.
    QMenu* recent = g.ActionNamed(QStringLiteral("Недавние цепочки"))->menu();
    ASSERT_NE(recent, nullptr);
    emit recent->aboutToShow();
    const QList<QAction*> entries = recent->actions();
    ASSERT_GE(entries.size(), 2);
    EXPECT_EQ(entries[0]->text(), QStringLiteral("&1 two && more.dpchain (") + Folder() + u')');
    EXPECT_EQ(entries[1]->toolTip(), one);
    entries[1]->trigger();
    EXPECT_EQ(g.ChainFile(), one);
    EXPECT_EQ(g.RecentChains(), (QStringList{one, two}));

    // A file that is gone says so and leaves the list.
    ASSERT_TRUE(QFile::remove(two));
    emit recent->aboutToShow();
    recent->actions()[1]->trigger();
    ASSERT_EQ(dialogs_->Messages().size(), 1u);
    EXPECT_TRUE(dialogs_->Messages()[0].text.contains(QStringLiteral("файл не найден")));
    EXPECT_EQ(g.RecentChains(), QStringList{one});

    // "Очистить список" empties it, also in the settings file.
    emit recent->aboutToShow();
    recent->actions().last()->trigger();
    EXPECT_TRUE(g.RecentChains().isEmpty());
    g.close();
    EXPECT_TRUE(Start().RecentChains().isEmpty());
}

// After a restart the caption names the chain file the inputs came from while they still equal it:
// not after the inputs or the file changed, nor when the file is gone or a new chain was begun.
struct RestartRow {
    const char* name;
    void (*between)(TForm1& f, const QString& file); // after the save, before the window closes
    bool named;
};

const RestartRow kRestartRows[] = {
    {"Unchanged", [](TForm1&, const QString&) {}, true},
    {"InputsChangedAfterTheSave",
     [](TForm1& f, const QString&) {
         TChainInputs other = f.Inputs();
         other.U_RP += 1;
         f.ChangeInputs(other, QStringLiteral("test"));
     },
     false},
    {"FileChangedOnDisk",
     [](TForm1&, const QString& file) {
         TChainInputs other = ThreeRegenerators();
         other.Regs.pop_back();
         ASSERT_FALSE(WriteChainFile(QFile::encodeName(file).toStdString(), other));
     },
     false},
    {"FileGone", [](TForm1&, const QString& file) { ASSERT_TRUE(QFile::remove(file)); }, false},
    {"NewChainBegun", [](TForm1& f, const QString&) { f.NewChainClick(&f); }, false},
};

class CaptionAfterRestart : public ChainFiles, public ::testing::WithParamInterface<RestartRow> {};

TEST_P(CaptionAfterRestart, NamesTheFileWhileTheInputsStillEqualIt) {
    const QString file = InFolder(QStringLiteral("линия 7.dpchain"));
    form_->ChangeInputs(ThreeRegenerators(), QStringLiteral("test"));
    ASSERT_TRUE(form_->SaveChainFile(file));
    GetParam().between(*form_, file);
    form_->close();
    TForm1& g = Start();
    if (!GetParam().named) {
        EXPECT_EQ(g.windowTitle(), kCaption);
        EXPECT_TRUE(g.ChainFile().isEmpty());
        return;
    }
    EXPECT_EQ(g.windowTitle(), kCaption + QStringLiteral(" — линия 7.dpchain[*]"));
    EXPECT_EQ(g.ChainFile(), file);
    EXPECT_FALSE(g.isWindowModified());
    // An edit marks it changed, as before the restart.
    TChainInputs other = g.Inputs();
    other.U_RP += 1;
    g.ChangeInputs(other, QStringLiteral("test"));
    EXPECT_TRUE(g.isWindowModified());
}
INSTANTIATE_TEST_SUITE_P(Restarts, CaptionAfterRestart, ::testing::ValuesIn(kRestartRows), RowNames());

// A recent chain that is there but does not open now (a folder or a pipe put in its place, a file
// that is no chain any more) may come back: it says why and stays in the list.
struct UnopenedRecentRow {
    const char* name;
    void (*spoil)(const std::string& path);
    const char* reason;
};

void PrintTo(const UnopenedRecentRow& r, std::ostream* os) {
    *os << r.name;
}

const UnopenedRecentRow kUnopenedRecent[] = {
    {"AFolderInItsPlace",
     [](const std::string& p) {
         ::unlink(p.c_str());
         ::mkdir(p.c_str(), 0700);
     },
     "это папка, а не файл"},
    {"APipeInItsPlace",
     [](const std::string& p) {
         ::unlink(p.c_str());
         ::mkfifo(p.c_str(), 0600);
     },
     "это не обычный файл"},
    {"NoChainAnyMore", [](const std::string& p) { std::ofstream(p, std::ios::trunc) << "[REG1]\nRR=5\n"; },
     "это не файл цепочки"},
};

class UnopenedRecentChain : public ChainFiles, public ::testing::WithParamInterface<UnopenedRecentRow> {};

TEST_P(UnopenedRecentChain, StaysInTheList) {
    TForm1& f = *form_;
    const QString one = InFolder(QStringLiteral("one.dpchain"));
    const QString two = InFolder(QStringLiteral("two.dpchain"));
    ASSERT_TRUE(f.SaveChainFile(one));
    ASSERT_TRUE(f.SaveChainFile(two));
    GetParam().spoil(QFile::encodeName(one).toStdString());
    QMenu* recent = f.ActionNamed(QStringLiteral("Недавние цепочки"))->menu();
    ASSERT_NE(recent, nullptr);
    emit recent->aboutToShow();
    recent->actions()[1]->trigger();
    ASSERT_EQ(dialogs_->Messages().size(), 1u);
    EXPECT_TRUE(dialogs_->Messages()[0].text.contains(QString::fromUtf8(GetParam().reason)))
        << dialogs_->Messages()[0].text.toStdString();
    EXPECT_EQ(f.RecentChains(), (QStringList{two, one}));
    f.close();
    EXPECT_EQ(Start().RecentChains(), (QStringList{two, one})) << "also in the settings file";
}

INSTANTIATE_TEST_SUITE_P(Files, UnopenedRecentChain, ::testing::ValuesIn(kUnopenedRecent), RowNames());

// The data of a drop as the window system hands it over: the list of URLs as it came (QMimeData's own
// setData would read it into QUrls).
class TDroppedList : public QMimeData {
public:
    explicit TDroppedList(QByteArray list) : list_(std::move(list)) {}
    QStringList formats() const override { return {QStringLiteral("text/uri-list")}; }

protected:
    QVariant retrieveData(const QString& format, QMetaType) const override {
        return format == QLatin1String("text/uri-list") ? QVariant(list_) : QVariant();
    }

private:
    QByteArray list_;
};

// A file name that is not UTF-8 (written under another locale) is kept as the system's bytes: given
// on the command line, kept in the recent list across a restart, dropped onto the window, it opens
// the very file. The caption shows what can be shown of the name.
TEST_F(ChainFiles, ANameThatIsNotUtf8OpensTheVeryFile) {
    const std::string latin1 = folder_.File("caf\xE9.dpchain");
    const TChainInputs chain = ThreeRegenerators();
    ASSERT_EQ(WriteChainFile(latin1, chain), std::nullopt);
    // A file of the name the lossy reading would give, which must not be the one opened.
    const std::string lookalike = folder_.File("caf\xEF\xBF\xBD.dpchain");
    WriteText(QString::fromStdString(lookalike), "[COMMON]\nU_RP=777\nNumRegs=1\n");

    form_->close();
    form_.reset(CreateMainWindow(latin1));
    TForm1& f = *form_;
    EXPECT_EQ(f.Inputs(), chain);
    EXPECT_TRUE(dialogs_->Messages().empty());
    EXPECT_EQ(f.windowTitle(), kCaption + QStringLiteral(" — caf\uFFFD.dpchain[*]"));

    // The recent list after a restart.
    User().Click(kAdd);
    f.close();
    TForm1& g = Start();
    QMenu* recent = g.ActionNamed(QStringLiteral("Недавние цепочки"))->menu();
    ASSERT_NE(recent, nullptr);
    emit recent->aboutToShow();
    recent->actions()[0]->trigger();
    EXPECT_TRUE(dialogs_->Messages().empty());
    EXPECT_EQ(g.Inputs(), chain);

    // A drop: file managers put the name's bytes into the list of URLs, percent-encoded, and the
    // window system hands the list over as it came.
    User().Click(kAdd);
    TDroppedList data("file://" + QByteArray::fromStdString(latin1).toPercentEncoding("/") + "\r\n");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&User().Control(kSupply), &enter);
    QDropEvent drop(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&User().Control(kSupply), &drop);
    EXPECT_TRUE(Until([&] { return g.Inputs() == chain; }));
    EXPECT_TRUE(dialogs_->Messages().empty())
        << (dialogs_->Messages().empty() ? std::string() : dialogs_->Messages()[0].text.toStdString());
}

// ---- A dropped file ----

TEST_F(ChainFiles, AFileDroppedOntoTheWindowOrTheLogOpens) {
    TForm1& f = *form_;
    f.show();
    const QString file = InFolder(QStringLiteral("dropped.dpchain"));
    const TChainInputs chain = ThreeRegenerators();
    ASSERT_EQ(WriteChainFile(QFile::encodeName(file).toStdString(), chain), std::nullopt);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    data.setText(file); // as file managers offer it too

    for (QWidget* target : {&User().Control(kSupply), f.MemoLog->viewport()}) {
        User().Click(kAdd);
        const QString log = f.MemoLog->toPlainText();
        const QPoint at(5, 5);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        EXPECT_TRUE(drop.isAccepted());
        ASSERT_TRUE(Until([&] { return f.Inputs() == chain; })) << target->objectName().toStdString();
        EXPECT_FALSE(f.MemoLog->toPlainText().contains(file)) << "the name is not typed into the log";
        EXPECT_NE(f.MemoLog->toPlainText(), log) << "the log is the opened chain's";
    }
    // Two files at once, or something that is no local file, are not taken.
    QMimeData two;
    two.setUrls({QUrl::fromLocalFile(file), QUrl::fromLocalFile(file)});
    QDragEnterEvent enterTwo(QPoint(5, 5), Qt::CopyAction, &two, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&User().Control(kSupply), &enterTwo);
    EXPECT_FALSE(enterTwo.isAccepted());
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/a.dpchain"))});
    QDragEnterEvent enterWeb(QPoint(5, 5), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&User().Control(kSupply), &enterWeb);
    EXPECT_FALSE(enterWeb.isAccepted());
}

// ---- The chain file of the command line ----

TEST_F(ChainFiles, TheCommandLinesFileOpensAfterTheStoredChainAsOneStep) {
    TForm1& stored = *form_;
    User().Click(kAdd);
    User().Click(kAdd);
    const TChainInputs storedChain = stored.Inputs();
    stored.close();
    const QString file = InFolder(QStringLiteral("start.dpchain"));
    const TChainInputs chain = ThreeRegenerators();
    ASSERT_EQ(WriteChainFile(QFile::encodeName(file).toStdString(), chain), std::nullopt);

    form_.reset(CreateMainWindow(QFile::encodeName(file).toStdString()));
    TForm1& f = *form_;
    EXPECT_EQ(f.Inputs(), chain);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(f.ChainFile(), file);
    f.EditUndo(&f);
    EXPECT_EQ(f.Inputs(), storedChain);

    // A file that does not open is told once the window runs; the stored chain stays.
    f.close();
    const QString bad = InFolder(QStringLiteral("bad.dpchain"));
    WriteText(bad, "[COMMON]\nNumRegs=0\n");
    form_.reset(CreateMainWindow(QFile::encodeName(bad).toStdString()));
    EXPECT_EQ(form_->Inputs(), storedChain);
    EXPECT_EQ(Steps(), 0);
    EXPECT_TRUE(dialogs_->Messages().empty()) << "not before the window shows";
    ASSERT_TRUE(Until([&] { return !dialogs_->Messages().empty(); }));
    EXPECT_TRUE(dialogs_->Messages()[0].text.contains(bad));
}

// ---- A file handed over by another start ----

TEST_F(ChainFiles, AFileHandedOverWaitsUntilNoDialogIsOpen) {
    TForm1& f = *form_;
    f.show();
    const QString file = InFolder(QStringLiteral("handed.dpchain"));
    const TChainInputs chain = ThreeRegenerators();
    ASSERT_EQ(WriteChainFile(QFile::encodeName(file).toStdString(), chain), std::nullopt);
    const TChainInputs before = f.Inputs();

    auto* dialog = new QDialog(&f); // a dialog the user has open, such as an input query
    dialog->setModal(true);
    dialog->show();
    ASSERT_EQ(QApplication::activeModalWidget(), dialog);
    EXPECT_TRUE(f.TakeOtherStart(QFile::encodeName(file).toStdString()));
    QTest::qWait(500);
    EXPECT_EQ(f.Inputs(), before) << "a chain changed under an open dialog";
    dialog->close();
    delete dialog;
    EXPECT_TRUE(Until([&] { return f.Inputs() == chain; }));
    EXPECT_EQ(Steps(), 1);

    // Once the window has closed, it takes nothing.
    f.close();
    EXPECT_FALSE(f.TakeOtherStart(QFile::encodeName(file).toStdString()));
}

} // namespace
} // namespace dp::test
