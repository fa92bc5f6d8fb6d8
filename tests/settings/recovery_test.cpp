// The recovery file: written shortly after every change of the state, removed when the settings hold
// the state, restored from by a start after an end that wrote no settings (one undo step back to the
// settings as stored), kept apart per settings file, and never restored from when broken.
#include "app/shutdown.h"
#include "controls/controls.h"
#include "settings/recovery.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/row_names.h"
#include "tests/support/unprivileged.h"
#include "util/atomic_file.h"

#include <QPlainTextEdit>
#include <QStatusBar>
#include <QUndoStack>
#include <gmock/gmock.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <regex>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace dp::test {
namespace {

using dp::test::PrintTo;
namespace fs = std::filesystem;

// ---- Where the files live ----

struct StateFolderCase {
    const char* name;
    const char* xdgStateHome;
    const char* home;
    std::string folder;
};

class UserStateFolderFrom : public ::testing::TestWithParam<StateFolderCase> {};

TEST_P(UserStateFolderFrom, TheEnvironment) {
    EXPECT_EQ(UserStateFolder(GetParam().xdgStateHome, GetParam().home), GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserStateFolderFrom,
    ::testing::Values(StateFolderCase{"XdgStateHome", "/x/state//", "/home/u", "/x/state"},
                      StateFolderCase{"RelativeXdgStateHomeIsIgnored", "state", "/home/u",
                                      "/home/u/.local/state"},
                      StateFolderCase{"Home", nullptr, "/home/u/", "/home/u/.local/state"},
                      StateFolderCase{"RootAsHome", "", "/", "/.local/state"},
                      StateFolderCase{"Neither", nullptr, "home", ""}),
    dp::test::RowNames());

TEST(RecoveryPathFor, NamesTheSettingsFileAndAHashOfItsPath) {
    const std::string a = RecoveryPathFor("/a/raschet-dp.ini", "/state/raschet-dp/");
    const std::string b = RecoveryPathFor("/b/raschet-dp.ini", "/state/raschet-dp");
    EXPECT_TRUE(std::regex_match(a, std::regex("/state/raschet-dp/raschet-dp-[0-9a-f]{16}\\.ini"))) << a;
    EXPECT_TRUE(std::regex_match(b, std::regex("/state/raschet-dp/raschet-dp-[0-9a-f]{16}\\.ini"))) << b;
    EXPECT_NE(a, b);
    // One file, however its path is spelled.
    EXPECT_EQ(RecoveryPathFor("/a/x/../raschet-dp.ini", "/state/raschet-dp"), a);
    const TempFolder current(TempFolder::Use::AsCurrent);
    EXPECT_EQ(RecoveryPathFor("raschet-dp.ini", "/state/raschet-dp"),
              RecoveryPathFor(current.File("raschet-dp.ini"), "/state/raschet-dp"));
    EXPECT_EQ(RecoveryPathFor("/a/raschet-dp.ini", ""), "");
}

// ---- Through the window ----

class Recovery : public SettingsTest {
protected:
    // The stored chain of every test: 400 V, two regenerators, 75 W.
    void SetUp() override { WriteIni("[COMMON]\nU_RP=400\nNumRegs=2\nP_RP=75\n"); }

    static bool Exists(const std::string& path) {
        struct stat st;
        return ::lstat(path.c_str(), &st) == 0;
    }
    static std::string RecoveryFile() { return RecoveryPath(); }

    // The supply voltage clicked and typed, as the user edits it.
    void EnterSupply(int voltage) {
        User().Enter(QStringLiteral("Напряжение ДП, В"), {QString::number(voltage)});
    }

    // Edits as the user makes them: the supply voltage typed, and a regenerator added.
    void Edit(int voltage) {
        EnterSupply(voltage);
        User().Click(QStringLiteral("Добавить регенератор"));
    }

    // The program ends without writing its settings (a kill, a crash): the window is gone, nothing ran.
    void Kill() { form_.reset(); }

    // Starts as the program starts, counting the calculations the start-up paints.
    TForm1& StartCounting() {
        form_.reset();
        form_ = std::make_unique<TForm1>();
        paintings_ = 0;
        QObject::connect(form_.get(), &TForm1::ResultsPainted, [this] { ++paintings_; });
        form_->FormCreate(form_.get());
        return *form_;
    }

    QString LastLogLine() const {
        const QStringList lines = form_->MemoLog->toPlainText().split(u'\n');
        return lines.isEmpty() ? QString() : lines.back();
    }

    TChainInputs Stored() {
        TChainInputs stored;
        stored.U_RP = 400;
        stored.Regs.resize(2);
        stored.Is75W = true;
        return stored;
    }

    int paintings_ = 0;
};

TEST_F(Recovery, AnEditIsWrittenWithinASecondAndAStartAfterAKillRestoresItAsOneStep) {
    TForm1& f = Start();
    Edit(444);
    const TChainInputs edited = f.Inputs();
    ASSERT_NE(edited, Stored());
    // The write waits for the timer: the burst of two edits is written once.
    EXPECT_FALSE(Exists(RecoveryFile()));
    ASSERT_TRUE(ProcessEventsUntil([] { return Exists(RecoveryFile()); }));
    struct stat st;
    ASSERT_EQ(::stat(recoveryFolder_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    Kill();

    TForm1& g = StartCounting();
    EXPECT_EQ(paintings_, 1) << "the start-up calculates once";
    EXPECT_EQ(g.Inputs(), edited);
    EXPECT_TRUE(g.ShownResults()->Finished());
    EXPECT_EQ(g.ShownResults()->U_RP, 444);
    EXPECT_TRUE(LastLogLine().endsWith(
        QString::fromUtf8("  Восстановлено после сбоя; Ctrl+Z вернет сохраненные настройки")))
        << LastLogLine().toStdString();
    EXPECT_TRUE(dialogs_->Messages().empty());
    ASSERT_EQ(g.UndoStack()->count(), 1);
    EXPECT_EQ(g.UndoStack()->text(0), QString::fromUtf8("Восстановление после сбоя"));

    // One undo returns to the settings as stored, calculated.
    g.EditUndo(&g);
    EXPECT_EQ(g.Inputs(), Stored());
    EXPECT_EQ(g.ShownResults()->U_RP, 400);
    EXPECT_EQ(paintings_, 2);
    g.close();
    EXPECT_NE(ReadIni().find("U_RP=400"), std::string::npos);
    EXPECT_FALSE(Exists(RecoveryFile())) << "a clean end leaves no recovery file";
}

TEST_F(Recovery, IsRemovedWhenTheSettingsHoldTheState) {
    TForm1& f = Start();
    Edit(444);
    ASSERT_TRUE(f.RecoveryWriter().WriteNow());
    ASSERT_TRUE(Exists(RecoveryFile()));
    // Every edit undone: the stored state needs no recovery.
    f.EditUndo(&f);
    f.EditUndo(&f);
    ASSERT_EQ(f.Inputs(), Stored());
    ASSERT_TRUE(f.RecoveryWriter().WriteNow());
    EXPECT_FALSE(Exists(RecoveryFile()));

    f.EditRedo(&f);
    ASSERT_TRUE(ProcessEventsUntil([] { return Exists(RecoveryFile()); }));
    EXPECT_TRUE(f.close());
    EXPECT_FALSE(Exists(RecoveryFile()));
    EXPECT_NE(ReadIni().find("U_RP=444"), std::string::npos);

    // Nothing to restore at the next start.
    TForm1& g = Start();
    EXPECT_EQ(g.State.U_RP, 444);
    EXPECT_EQ(g.UndoStack()->count(), 0);
    EXPECT_FALSE(g.MemoLog->toPlainText().contains(QString::fromUtf8("Восстановлено")));
}

// The window's place and size are part of the state: moved, it is written; the next start puts it
// back there, which is no step and no line of the log since the chain is the stored one.
TEST_F(Recovery, AWindowMovedIsWrittenAndPutBackSilently) {
    TForm1& f = Start();
    ShowAndSettle();
    f.move(120, 90);
    ASSERT_TRUE(ProcessEventsUntil([] { return Exists(RecoveryFile()); }));
    Kill();
    TForm1& g = Start();
    EXPECT_EQ(QPoint(g.Left(), g.Top()), QPoint(120, 90));
    EXPECT_EQ(g.UndoStack()->count(), 0);
    EXPECT_FALSE(g.MemoLog->toPlainText().contains(QString::fromUtf8("сбоя")));
}

// A termination signal closes the window the normal way: the settings are written, the recovery
// file goes.
TEST_F(Recovery, ASignalEndsCleanly) {
    InstallShutdownHandlers(MainWindowShutdownActions());
    TForm1& f = Start();
    Edit(444);
    ASSERT_TRUE(f.RecoveryWriter().WriteNow());
    ASSERT_TRUE(Exists(RecoveryFile()));
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(ProcessEventsUntil([&] { return f.Closed(); }));
    EXPECT_FALSE(Exists(RecoveryFile()));
    EXPECT_NE(ReadIni().find("U_RP=444"), std::string::npos);
}

// A close whose settings write fails leaves the last edits in the recovery file, even those made
// after its last timed write, and the next start restores them.
TEST_F(Recovery, AFailedCloseSaveLeavesTheEditsForTheNextStart) {
    ASSERT_EQ(::chmod(settingsFile_.c_str(), 0444), 0);
    TForm1& f = Start();
    Edit(444);
    ASSERT_TRUE(f.RecoveryWriter().WriteNow());
    EnterSupply(455);
    const TChainInputs edited = f.Inputs();
    f.close();
    ASSERT_EQ(dialogs_->Messages().size(), 1u) << "the failed save is reported";
    ASSERT_TRUE(Exists(RecoveryFile()));

    TForm1& g = Start();
    EXPECT_EQ(g.Inputs(), edited);
    g.EditUndo(&g);
    EXPECT_EQ(g.Inputs(), Stored());
}

// Two programs on two settings files: two recovery files, each start restores its own.
TEST_F(Recovery, TwoSettingsFilesKeepTwoRecoveryFiles) {
    const std::string other = folder_.File("other.ini");
    WriteFile(other, "[COMMON]\nU_RP=400\nNumRegs=2\nP_RP=75\n");
    for (const auto& [path, voltage] : {std::pair{settingsFile_, 444}, std::pair{other, 555}}) {
        SetSettingsPath(path);
        TForm1& f = Start();
        Edit(voltage);
        ASSERT_TRUE(f.RecoveryWriter().WriteNow());
        Kill();
    }
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(recoveryFolder_))
        files.push_back(entry.path().filename().string());
    EXPECT_THAT(files, ::testing::UnorderedElementsAre(::testing::StartsWith("raschet-dp-"),
                                                       ::testing::StartsWith("other-")));

    for (const auto& [path, voltage] : {std::pair{settingsFile_, 444}, std::pair{other, 555}}) {
        SetSettingsPath(path);
        EXPECT_EQ(Start().State.U_RP, voltage) << path;
    }
    SetSettingsPath(settingsFile_);
}

// The settings file written after the recovery file (a run that ended cleanly but could not remove
// it, or a hand-edited file): the settings are newer, also within the same tick of the file clock.
TEST_F(Recovery, OneTheSettingsWereWrittenOverIsNotRestored) {
    TForm1& f = Start();
    Edit(444);
    ASSERT_TRUE(f.RecoveryWriter().WriteNow());
    Kill();
    // Replaced as the program saves it, with the very same text.
    ASSERT_TRUE(ReplaceFileAtomically(settingsFile_, ReadIni()));

    TForm1& g = Start();
    EXPECT_EQ(g.Inputs(), Stored());
    EXPECT_EQ(g.UndoStack()->count(), 0);
    EXPECT_FALSE(g.MemoLog->toPlainText().contains(QString::fromUtf8("сбоя")));
    // The first timed write after a change replaces it with this run's state.
    EnterSupply(466);
    ASSERT_TRUE(
        ProcessEventsUntil([] { return ReadFile(RecoveryFile()).find("U_RP=466") != std::string::npos; }));
}

// A portable copy whose settings file was made read-only: its close could not save there, and left
// the state in the recovery file of that file. The next start saves in the user's configuration
// folder (it cannot save beside the program) and still restores the state, which from then on is kept
// for the file it saves; its close writes it there.
TEST_F(Recovery, APortableCopysFailedCloseIsRestoredByTheStartThatSavesElsewhere) {
    ASSERT_EQ(::chmod(settingsFile_.c_str(), 0444), 0);
    TForm1& f = Start();
    Edit(444);
    const TChainInputs edited = f.Inputs();
    f.close();
    ASSERT_EQ(dialogs_->Messages().size(), 1u) << "the failed save is reported";
    const std::string besideRecovery = RecoveryFile();
    ASSERT_TRUE(Exists(besideRecovery));

    const TempFolder config;
    const TSettingsLocation location = ChooseSettingsLocation(settingsFile_, config.Path());
    ASSERT_EQ(location.readPath, settingsFile_);
    ASSERT_NE(location.writePath, settingsFile_);
    SetSettingsLocation(location);
    TForm1& g = Start();
    EXPECT_EQ(g.Inputs(), edited);
    EXPECT_TRUE(Exists(RecoveryFile())) << "the state is kept for the file this run saves";
    EXPECT_FALSE(Exists(besideRecovery)) << "and only there";
    g.EditUndo(&g);
    EXPECT_EQ(g.Inputs(), Stored());
    g.EditRedo(&g);
    g.close();
    EXPECT_NE(ReadFile(location.writePath).find("U_RP=444"), std::string::npos);
    EXPECT_FALSE(Exists(RecoveryFile()));
    SetSettingsPath(settingsFile_);
}

// ---- A folder that is not the user's alone ----

// A folder that others may write in, another user's (root ran the program with the user's HOME), or a
// file in its place is neither read nor written: what lies there may not be the user's chain, and the
// user's chain is nobody else's business. The recovery goes on in a folder of the user's own beside
// it, and the log says so once.
struct UnsafeFolderCase {
    const char* name;
    void (*spoil)(const std::string& folder);
    const char* why;
};

void PrintTo(const UnsafeFolderCase& c, std::ostream* os) {
    *os << c.name;
}

const UnsafeFolderCase kUnsafeFolders[] = {
    {"WritableByTheGroup", [](const std::string& f) { ASSERT_EQ(::chmod(f.c_str(), 0770), 0); },
     "в папку могут писать другие пользователи"},
    {"WritableByAll", [](const std::string& f) { ASSERT_EQ(::chmod(f.c_str(), 0777), 0); },
     "в папку могут писать другие пользователи"},
    {"AnotherUsers", [](const std::string& f) { ASSERT_EQ(::chown(f.c_str(), 65534, 65534), 0); },
     "папка принадлежит другому пользователю"},
    {"AFileInItsPlace",
     [](const std::string& f) {
         fs::remove_all(f);
         WriteFile(f, "not a folder");
     },
     "на месте папки находится файл"},
};

class UnsafeRecoveryFolder : public Recovery, public ::testing::WithParamInterface<UnsafeFolderCase> {};

TEST_P(UnsafeRecoveryFolder, IsPassedOverForOneOfTheUsersOwnBesideIt) {
    if (std::string(GetParam().name) == "AnotherUsers" && ::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    {
        // A state the folder held before it was spoiled: not to be restored from there any more.
        TForm1& f = Start();
        Edit(444);
        ASSERT_TRUE(f.RecoveryWriter().WriteNow());
        Kill();
    }
    GetParam().spoil(recoveryFolder_);
    const std::string beside = recoveryFolder_ + "-" + std::to_string(::geteuid());

    TForm1& g = Start();
    EXPECT_EQ(g.Inputs(), Stored());
    const QString note =
        QStringLiteral("  Папка восстановления \"") + QString::fromStdString(recoveryFolder_) +
        QStringLiteral("\" не используется: ") + QString::fromUtf8(GetParam().why) +
        QStringLiteral("; файлы восстановления хранятся в папке \"") + QString::fromStdString(beside) + u'"';
    EXPECT_EQ(g.MemoLog->toPlainText().count(note), 1) << g.MemoLog->toPlainText().toStdString();
    EXPECT_TRUE(g.StatBar->currentMessage().isEmpty()) << "recovery is on";
    EnterSupply(466);
    ASSERT_TRUE(g.RecoveryWriter().WriteNow());
    EXPECT_TRUE(Exists(beside + "/" + fs::path(RecoveryFile()).filename().string()));
    Kill();

    TForm1& h = Start();
    EXPECT_EQ(h.State.U_RP, 466) << "restored from the folder beside it";
}

INSTANTIATE_TEST_SUITE_P(Folders, UnsafeRecoveryFolder, ::testing::ValuesIn(kUnsafeFolders), RowNames());

// What an ordinary user meets when root made the user's folder: the user's own beside it is used.
TEST(RecoveryPlaceOfAUser, WhoseFolderRootMadeIsTheOneBesideIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "a folder of root's and an ordinary user need root";
    const TempFolder state;
    ASSERT_EQ(::chmod(state.Path().c_str(), 0777), 0);
    const std::string usual = state.File("raschet-dp");
    ASSERT_EQ(::mkdir(usual.c_str(), 0700), 0);
    const int code = RunUnprivileged([&] {
        SetRecoveryFolder(usual);
        const TRecoveryPlace place = RecoveryPlace();
        if (place.Refused != usual || place.Folder != usual + "-" + std::to_string(::geteuid())) return 1;
        return PrepareRecoveryFolder() == 0 ? 0 : 2;
    });
    EXPECT_EQ(code, 0);
}

// With no folder of the user's own to be had, the log and the status line say once that no recovery
// is kept; a write that fails later says nothing more (the next calculation's log has no such line).
TEST_F(Recovery, NoFolderToBeHadIsSaidOnce) {
    WriteFile(recoveryFolder_, "not a folder");
    WriteFile(recoveryFolder_ + "-" + std::to_string(::geteuid()), "not a folder");
    TForm1& f = Start();
    const QString off = QStringLiteral("Защита от сбоев отключена");
    EXPECT_EQ(f.MemoLog->toPlainText().count(off), 1) << f.MemoLog->toPlainText().toStdString();
    EXPECT_TRUE(f.StatBar->currentMessage().startsWith(off)) << f.StatBar->currentMessage().toStdString();
    Edit(444);
    EXPECT_FALSE(f.RecoveryWriter().WriteNow());
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.MemoLog->toPlainText().contains(off));
    EXPECT_TRUE(f.StatBar->currentMessage().startsWith(off));
}

// A write that fails while the program runs (the folder taken away, a full disk) is said as it
// happens, once, whichever write met it.
TEST_F(Recovery, AWriteThatFailsLaterIsSaidOnce) {
    TForm1& f = Start();
    const QString off = QStringLiteral("Защита от сбоев отключена");
    EXPECT_FALSE(f.MemoLog->toPlainText().contains(off));
    fs::remove_all(recoveryFolder_);
    WriteFile(recoveryFolder_, "not a folder");
    WriteFile(recoveryFolder_ + "-" + std::to_string(::geteuid()), "not a folder");
    Edit(444);
    ASSERT_TRUE(ProcessEventsUntil([&] { return f.MemoLog->toPlainText().contains(off); }));
    EXPECT_TRUE(f.StatBar->currentMessage().startsWith(off));
    EXPECT_EQ(f.MemoLog->toPlainText().count(off), 1);
    EnterSupply(455);
    EXPECT_FALSE(f.RecoveryWriter().WriteNow());
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.MemoLog->toPlainText().contains(off));
}

// ---- Broken files ----

struct BrokenCase {
    const char* name;
    std::function<void(const std::string& path)> spoil; // spoils a valid recovery file at path
};

void Replace(const std::string& path, const std::string& from, const std::string& to) {
    std::string text = ReadFile(path);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    WriteFile(path, text);
}

class BrokenRecovery : public Recovery, public ::testing::WithParamInterface<BrokenCase> {};

// A broken file is never restored from and never blocks the start: the stored chain comes, the log
// says the edits were not restored, and the file is kept apart for the user to look at.
TEST_P(BrokenRecovery, IsSetAsideAndTheStoredChainStarts) {
    {
        TForm1& f = Start();
        Edit(444);
        ASSERT_TRUE(f.RecoveryWriter().WriteNow());
        Kill();
    }
    const std::string path = RecoveryFile();
    GetParam().spoil(path);

    TForm1& g = StartCounting();
    EXPECT_EQ(paintings_, 1);
    EXPECT_EQ(g.Inputs(), Stored());
    EXPECT_EQ(g.UndoStack()->count(), 0);
    EXPECT_TRUE(dialogs_->Messages().empty());
    EXPECT_TRUE(LastLogLine().endsWith(QString::fromStdString(
        "  Изменения после сбоя не восстановлены: файл восстановления поврежден (сохранен как " + path +
        ".broken)")))
        << LastLogLine().toStdString();
    EXPECT_TRUE(Exists(path + ".broken"));
    EXPECT_FALSE(Exists(path));
    // This run keeps its own state as usual.
    EnterSupply(466);
    ASSERT_TRUE(g.RecoveryWriter().WriteNow());
    Kill();
    EXPECT_EQ(Start().State.U_RP, 466);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenRecovery,
    ::testing::Values(
        BrokenCase{"ValueChanged", [](const std::string& p) { Replace(p, "U_RP=444", "U_RP=445"); }},
        BrokenCase{"CutShort", [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 120), 0); }},
        BrokenCase{"ChecksumRemoved", [](const std::string& p) { Replace(p, "Sum=", "Summe="); }},
        BrokenCase{"Empty", [](const std::string& p) { WriteFile(p, ""); }},
        BrokenCase{"TooLarge", [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 2 << 20), 0); }},
        BrokenCase{"Folder",
                   [](const std::string& p) {
                       fs::remove(p);
                       fs::create_directory(p);
                   }},
        // Opening a pipe for reading would wait for a writer.
        BrokenCase{"Pipe",
                   [](const std::string& p) {
                       fs::remove(p);
                       ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
                   }}),
    dp::test::RowNames());

} // namespace
} // namespace dp::test
