// One program per settings file: a second start of the real program hands its chain file to the
// running window and ends; programs with different settings files run side by side; a socket left by
// a killed program blocks no start, and the start after it opens its chain file.
#include "app/Main.h"
#include "app/single_instance.h"
#include "controls/controls.h"
#include "settings/chain_file.h"
#include "settings/recovery.h"
#include "tests/support/row_names.h"
#include "tests/support/started_window.h"
#include "tests/support/unprivileged.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QUndoStack>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <latch>
#include <mutex>
#include <string>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dp::test {
namespace {

using TOutcome = TSingleInstance::TOutcome;

// An environment variable for one scope, for this process and the programs it starts.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnvironment() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Processes events until done() holds or the time is up; returns done().
template <class Done> bool Until(Done done, int ms = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Whether a program listens on the socket.
bool Listens(const QString& endpoint) {
    QLocalSocket socket;
    socket.connectToServer(endpoint);
    const bool connected = socket.waitForConnected(1000);
    socket.abort();
    return connected;
}

// The processes that hold a lock on the file at path, as the system's table of locks tells (read
// only: looking takes no lock).
std::vector<qint64> LockHolders(const QString& path) {
    std::vector<qint64> holders;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return holders;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return holders;
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"
    const QByteArray file = QByteArray::number(static_cast<qulonglong>(st.st_ino));
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields[1] != "FLOCK") continue;
        const QList<QByteArray> id = fields[5].split(':');
        if (id.size() == 3 && id[2] == file &&
            makedev(id[0].toUInt(nullptr, 16), id[1].toUInt(nullptr, 16)) == st.st_dev)
            holders.push_back(fields[4].toLongLong());
    }
    return holders;
}

bool HeldBy(const QString& path, qint64 pid) {
    const std::vector<qint64> holders = LockHolders(path);
    return std::find(holders.begin(), holders.end(), pid) != holders.end();
}

// A socket file that nobody listens on, as a killed program leaves it.
bool MakeStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::copy(name.begin(), name.end(), address.sun_path);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound && QFileInfo::exists(path);
}

class SingleInstance : public StartedWindow<> {
protected:
    // The sockets in a runtime folder of the test's own (mode 0700, as the session makes it).
    TempFolder runtime_;
    ScopedEnvironment runtimeVariable_{"XDG_RUNTIME_DIR",
                                       QFile::encodeName(QString::fromStdString(runtime_.Path()))};
};

TEST_F(SingleInstance, ProgramsWithDifferentSettingsFilesRunSideBySide) {
    TSingleInstance one;
    TSingleInstance two;
    EXPECT_EQ(one.Claim(InFolder(QStringLiteral("one.ini")), std::string()), TOutcome::First);
    EXPECT_EQ(two.Claim(InFolder(QStringLiteral("two.ini")), std::string()), TOutcome::First);
    EXPECT_NE(one.Endpoint(), two.Endpoint());
    EXPECT_TRUE(one.Endpoint().startsWith(QString::fromStdString(runtime_.Path()) + u'/'));
    EXPECT_TRUE(Listens(one.Endpoint()));
    EXPECT_TRUE(Listens(two.Endpoint()));
    // Any spelling of the same file is the same program: a link to its folder, a file not made yet.
    ASSERT_TRUE(QFile::link(Folder(), InFolder(QStringLiteral("link"))));
    EXPECT_EQ(InstanceEndpoint(InFolder(QStringLiteral("link/one.ini"))), one.Endpoint());
    EXPECT_EQ(InstanceEndpoint(Folder() + QStringLiteral("/./one.ini")), one.Endpoint());
    one.Stop();
    EXPECT_FALSE(QFileInfo::exists(one.Endpoint())) << "an ended program leaves no socket";
}

TEST_F(SingleInstance, ASocketAndALockLeftByAKilledProgramBlockNoStart) {
    const QString settings = InFolder(QStringLiteral("raschet-dp.ini"));
    const QString endpoint = InstanceEndpoint(settings);
    ASSERT_TRUE(MakeStaleSocket(endpoint));
    ASSERT_FALSE(Listens(endpoint));
    // The lock of a start that was killed while it claimed: a process that no longer runs.
    const pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    std::ofstream(QFile::encodeName(endpoint + QStringLiteral(".lock")).toStdString())
        << dead << "\nraschet-dp\n"
        << QSysInfo::machineHostName().toStdString() << "\n";

    QElapsedTimer timer;
    timer.start();
    TSingleInstance start;
    EXPECT_EQ(start.Claim(settings, std::string()), TOutcome::First) << start.Problem().toStdString();
    EXPECT_LT(timer.elapsed(), 1500) << "the start waited for a lock nobody holds";
    EXPECT_TRUE(Listens(endpoint));
}

// A program that ends through exit() without leaving its window (the X server died under it) takes
// its socket away all the same.
TEST_F(SingleInstance, AProgramEndingThroughExitLeavesNoSocket) {
    const QString settings = InFolder(QStringLiteral("raschet-dp.ini"));
    const QString endpoint = InstanceEndpoint(settings);
    const pid_t child = ::fork();
    if (child == 0) {
        TSingleInstance start;
        const bool first =
            start.Claim(settings, std::string()) == TOutcome::First && QFileInfo::exists(endpoint);
        std::exit(first ? 0 : 1); // the object is never destroyed, Stop never runs
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child did not listen";
    EXPECT_FALSE(QFileInfo::exists(endpoint));
}

// Starts that race each other, released at one moment: one is the first, and every other hands its
// chain file over to it; none is a second first, nor a start that finds the settings held by a program
// that does not listen yet.
TEST_F(SingleInstance, StartsThatRaceMakeOneFirstAndTheOthersHandOverToIt) {
    const QString settings = InFolder(QStringLiteral("raschet-dp.ini"));
    constexpr int kStarts = 6;
    // A race is won or lost in a moment: several rounds, so that one lost shows.
    for (int round = 0; round < 10 && !HasFailure(); ++round) {
        std::latch release(kStarts);
        std::atomic<int> claimed{0};
        std::vector<TOutcome> outcomes(kStarts, TOutcome::NoAnswer);
        std::mutex mutex;
        std::vector<std::string> received;
        std::vector<std::unique_ptr<QThread>> threads;
        for (int i = 0; i < kStarts; ++i) {
            threads.emplace_back(QThread::create([&, i] {
                TSingleInstance start;
                release.arrive_and_wait();
                outcomes[static_cast<size_t>(i)] = start.Claim(settings, "line" + std::to_string(i), 60000);
                ++claimed;
                if (start.Outcome() != TOutcome::First) return;
                start.SetHandler([&](const std::string& file) {
                    const std::lock_guard<std::mutex> hold(mutex);
                    received.push_back(file);
                    return true;
                });
                // Answers the others until every start has had its answer.
                QElapsedTimer timer;
                timer.start();
                while (claimed.load() < kStarts && timer.elapsed() < 120000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            }));
            threads.back()->start();
        }
        for (const auto& thread : threads) EXPECT_TRUE(thread->wait(QDeadlineTimer(180000)));
        EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), TOutcome::First), 1) << "round " << round;
        EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), TOutcome::HandedOver), kStarts - 1)
            << "round " << round;
        EXPECT_EQ(received.size(), static_cast<size_t>(kStarts - 1)) << "round " << round;
    }
}

// ---- Where the socket lies ----

// The places a socket may not take, each made as another user (or the session) leaves it: the
// socket goes to a folder no one else can take, where its path fits, and a second start finds it.
struct SocketPlaceCase {
    const char* name;
    // Spoils the places in the test's folder: "runtime" is XDG_RUNTIME_DIR ("" to unset it), the
    // temporary folder is TMPDIR; returns the value for XDG_RUNTIME_DIR.
    std::string (*spoil)(const std::string& folder, const std::string& tmpOwn, const std::string& runtime);
    bool stateUsable;  // the folder of the recovery files may take the socket
    TOutcome outcome;  // of the first start
    const char* under; // where the socket lies then: "state", "tmp", or "" for none
};

void PrintTo(const SocketPlaceCase& c, std::ostream* os) {
    *os << c.name;
}

const SocketPlaceCase kSocketPlaces[] = {
    // Another user made the folder in the temporary folder first, open to all.
    {"AnotherUsersFolderInTmp",
     [](const std::string&, const std::string& tmpOwn, const std::string&) {
         ::mkdir(tmpOwn.c_str(), 0700);
         ::chown(tmpOwn.c_str(), 65534, 65534);
         ::chmod(tmpOwn.c_str(), 0777);
         return std::string();
     },
     true, TOutcome::First, "state"},
    // A runtime folder whose sockets' paths would be longer than a socket's name may be.
    {"RuntimeFolderTooLong",
     [](const std::string& folder, const std::string&, const std::string&) {
         const std::string deep = folder + "/" + std::string(60, 'r') + "/" + std::string(60, 'u');
         std::filesystem::create_directories(deep);
         std::filesystem::permissions(folder + "/" + std::string(60, 'r'), std::filesystem::perms::owner_all);
         std::filesystem::permissions(deep, std::filesystem::perms::owner_all);
         return deep;
     },
     true, TOutcome::First, "state"},
    // A link to a private folder is no private folder: whoever owns the link may point it elsewhere.
    {"RuntimeFolderIsALink",
     [](const std::string& folder, const std::string&, const std::string& runtime) {
         const std::string link = folder + "/runtime-link";
         ::symlink(runtime.c_str(), link.c_str());
         return link;
     },
     true, TOutcome::First, "state"},
    // A folder the members of its group may enter is no private folder: the session's runtime folder
    // made so, the state folder, and the user's own folder in the temporary folder.
    {"RuntimeFolderItsGroupMayEnter",
     [](const std::string&, const std::string&, const std::string& runtime) {
         ::chmod(runtime.c_str(), 0710);
         return runtime;
     },
     true, TOutcome::First, "state"},
    {"StateFolderItsGroupMayEnter",
     [](const std::string&, const std::string&, const std::string& runtime) {
         ::chmod(runtime.c_str(), 0750);
         ::mkdir(RecoveryFolder().c_str(), 0700);
         ::chmod(RecoveryFolder().c_str(), 0710);
         return runtime;
     },
     true, TOutcome::First, "tmp"},
    {"OwnFolderInTmpItsGroupMayEnter",
     [](const std::string&, const std::string& tmpOwn, const std::string&) {
         ::mkdir(tmpOwn.c_str(), 0700);
         ::chmod(tmpOwn.c_str(), 0710);
         return std::string();
     },
     false, TOutcome::Alone, ""},
    {"OnlyTheTemporaryFolderIsLeft",
     [](const std::string&, const std::string&, const std::string&) { return std::string(); }, false,
     TOutcome::First, "tmp"},
    {"TheTemporaryFolderIsALinkAndNothingElseIsLeft",
     [](const std::string&, const std::string& tmpOwn, const std::string& runtime) {
         ::symlink(runtime.c_str(), tmpOwn.c_str());
         return std::string();
     },
     false, TOutcome::Alone, ""},
};

class SocketPlace : public SingleInstance, public ::testing::WithParamInterface<SocketPlaceCase> {};

TEST_P(SocketPlace, IsOneNoOneElseCanTake) {
    const SocketPlaceCase& c = GetParam();
    const QString temp = Folder() + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(temp));
    ScopedEnvironment tmp("TMPDIR", QFile::encodeName(temp));
    const std::string tmpOwn =
        QFile::encodeName(temp).toStdString() + "/raschet-dp-" + std::to_string(::geteuid());
    ScopedEnvironment runtime("XDG_RUNTIME_DIR",
                              QByteArray::fromStdString(c.spoil(folder_.Path(), tmpOwn, runtime_.Path())));
    if (!c.stateUsable) {
        // Files in the places of the recovery folder and of the one beside it.
        std::ofstream(recoveryFolder_) << "not a folder";
        std::ofstream(recoveryFolder_ + "-" + std::to_string(::geteuid())) << "not a folder";
    }
    const QString settings = InFolder(QStringLiteral("raschet-dp.ini"));
    TSingleInstance first;
    EXPECT_EQ(first.Claim(settings, std::string()), c.outcome) << first.Problem().toStdString();
    const std::string under = *c.under == '\0'                  ? std::string()
                              : c.under == std::string("state") ? RecoveryFolder()
                                                                : tmpOwn;
    if (under.empty()) {
        EXPECT_TRUE(first.Endpoint().isEmpty()) << first.Endpoint().toStdString();
        return;
    }
    EXPECT_TRUE(first.Endpoint().startsWith(QFile::decodeName(QByteArray::fromStdString(under)) + u'/'))
        << first.Endpoint().toStdString();
    EXPECT_TRUE(Listens(first.Endpoint()));
    // A later start for the same file looks there.
    EXPECT_EQ(InstanceEndpoint(settings), first.Endpoint());
}

INSTANTIATE_TEST_SUITE_P(Places, SocketPlace, ::testing::ValuesIn(kSocketPlaces), RowNames());

// Where no folder will do, the first start holds the settings file and a later one, which cannot hand
// its request over, is told to leave the settings to the first; once the first has ended, a start is
// the first again.
TEST_F(SingleInstance, WithoutASocketTheSecondStartLeavesTheSettingsToTheFirst) {
    ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", QByteArray());
    const QString temp = Folder() + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(temp));
    ScopedEnvironment tmp("TMPDIR", QFile::encodeName(temp));
    for (const std::string& taken :
         {recoveryFolder_, recoveryFolder_ + "-" + std::to_string(::geteuid()),
          QFile::encodeName(temp).toStdString() + "/raschet-dp-" + std::to_string(::geteuid())})
        std::ofstream(taken) << "not a folder";
    const QString settings = InFolder(QStringLiteral("raschet-dp.ini"));

    TSingleInstance first;
    EXPECT_EQ(first.Claim(settings, std::string()), TOutcome::Alone);
    TSingleInstance second;
    EXPECT_EQ(second.Claim(settings, std::string()), TOutcome::InUse);
    EXPECT_TRUE(second.Problem().contains(QStringLiteral("не будет записывать настройки")))
        << second.Problem().toStdString();
    first.Stop();
    TSingleInstance third;
    EXPECT_EQ(third.Claim(settings, std::string()), TOutcome::Alone);
}

// What another program or user may have left where the lock file goes: none of it locks the settings
// or is followed, and the first start puts it aside (or, for a folder, says that it cannot lock them).
struct LockLeftoverCase {
    const char* name;
    // Makes the leftover at lock; mine is a file of the user's that a link may lead to.
    void (*make)(const std::string& lock, const std::string& mine);
    bool locks; // the start holds the lock afterwards (else it says why not)
};

void PrintTo(const LockLeftoverCase& c, std::ostream* os) {
    *os << c.name;
}

const LockLeftoverCase kLockLeftovers[] = {
    // What a program of an older version leaves when it is killed: its number in a file.
    {"AFileOfAKilledProgram",
     [](const std::string& lock, const std::string&) { std::ofstream(lock) << "12345\nraschet-dp\nhost\n"; },
     true},
    {"ALinkToAFileOfTheUsers",
     [](const std::string& lock, const std::string& mine) { ::symlink(mine.c_str(), lock.c_str()); }, true},
    {"ADanglingLink",
     [](const std::string& lock, const std::string& mine) {
         ::symlink((mine + ".new").c_str(), lock.c_str());
     },
     true},
    {"ANamedPipe", [](const std::string& lock, const std::string&) { ::mkfifo(lock.c_str(), 0666); }, true},
    {"AFolder", [](const std::string& lock, const std::string&) { ::mkdir(lock.c_str(), 0700); }, false},
};

class LockLeftover : public SingleInstance, public ::testing::WithParamInterface<LockLeftoverCase> {};

TEST_P(LockLeftover, LocksNothingAndIsNotFollowed) {
    const LockLeftoverCase& c = GetParam();
    const QString settings = InFolder(QStringLiteral("raschet-dp.ini"));
    const QString lock = InFolder(QStringLiteral(".raschet-dp.ini.lock"));
    const std::string mine = folder_.File("mine.txt");
    std::ofstream(mine) << "mine";
    c.make(QFile::encodeName(lock).toStdString(), mine);

    TSingleInstance first;
    EXPECT_EQ(first.Claim(settings, std::string()), TOutcome::First) << first.Problem().toStdString();
    EXPECT_EQ(HeldBy(lock, QCoreApplication::applicationPid()), c.locks) << first.Problem().toStdString();
    EXPECT_EQ(first.Problem().contains(QStringLiteral("файл блокировки")), !c.locks)
        << first.Problem().toStdString();
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(mine + ".new"))) << "a link was followed";
    std::ifstream in(mine);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "mine") << "a link was followed";
    if (c.locks) {
        // A start that cannot reach the first (a socket of its own elsewhere, as another user's start
        // has) finds the settings held, the lock file being one now.
        TempFolder otherRuntime;
        ScopedEnvironment otherRuntimeVariable("XDG_RUNTIME_DIR",
                                               QByteArray::fromStdString(otherRuntime.Path()));
        TSingleInstance second;
        EXPECT_EQ(second.Claim(settings, std::string()), TOutcome::InUse) << second.Problem().toStdString();
    }
    first.Stop();
    EXPECT_EQ(QFileInfo(lock).exists(), !c.locks) << "the lock file stays after the program";
}

INSTANTIATE_TEST_SUITE_P(Leftovers, LockLeftover, ::testing::ValuesIn(kLockLeftovers), RowNames());

// The window of such a second start writes neither the settings nor a recovery file, restores none
// (the first's is the first's), and says so in its log and its status line, naming who holds them.
TEST_F(SingleInstance, AWindowThatLeavesTheSettingsToAnotherSaysSoAndWritesNothing) {
    std::ofstream(settingsFile_) << "[COMMON]\nU_RP=400\nNumRegs=2\n";
    {
        // The first program's state, as its recovery file holds it.
        TForm1& first = Start();
        User().Enter(QStringLiteral("Напряжение ДП, В"), {QStringLiteral("444")});
        ASSERT_TRUE(first.RecoveryWriter().WriteNow());
        form_.reset();
    }
    const std::string recovery = RecoveryPath();
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string settingsBefore = read(settingsFile_);
    const std::string recoveryBefore = read(recovery);
    ASSERT_NE(recoveryBefore.find("U_RP=444"), std::string::npos);

    // The first program holds the settings; this start, with a socket of its own elsewhere (as another
    // user's start has), cannot reach it.
    TSingleInstance holder;
    ASSERT_EQ(holder.Claim(QString::fromStdString(settingsFile_), std::string()), TOutcome::First);
    TempFolder otherRuntime;
    ScopedEnvironment otherRuntimeVariable("XDG_RUNTIME_DIR", QByteArray::fromStdString(otherRuntime.Path()));
    TSingleInstance start;
    ASSERT_EQ(start.Claim(QString::fromStdString(settingsFile_), std::string()), TOutcome::InUse);
    const passwd* user = ::getpwuid(::geteuid());
    const QString who =
        QStringLiteral("(пользователь %1, процесс %2)")
            .arg(user != nullptr ? QString::fromLocal8Bit(user->pw_name) : QString::number(::geteuid()))
            .arg(QCoreApplication::applicationPid());

    form_.reset(CreateMainWindow(std::string(), true, start.Holder()));
    TForm1& f = *form_;
    EXPECT_EQ(f.State.U_RP, 400) << "the first program's recovery file was restored";
    EXPECT_TRUE(
        f.MemoLog->toPlainText().contains(QStringLiteral("Программа уже запущена с этим файлом настроек ") +
                                          who + QStringLiteral(": это окно не сохраняет настройки")))
        << f.MemoLog->toPlainText().toStdString();
    EXPECT_TRUE(
        f.StatBar->currentMessage().contains(who + QStringLiteral(": это окно не сохраняет настройки")))
        << f.StatBar->currentMessage().toStdString();
    User().Enter(QStringLiteral("Напряжение ДП, В"), {QStringLiteral("466")});
    EXPECT_TRUE(f.RecoveryWriter().WriteNow());
    f.close();
    EXPECT_TRUE(dialogs_->Messages().empty());
    EXPECT_EQ(read(settingsFile_), settingsBefore);
    EXPECT_EQ(read(recovery), recoveryBefore);
}

// ---- The real program as the second start ----

class SecondStart : public SingleInstance {
protected:
    void SetUp() override {
        Start();
        // A copy of the program in the test's folder keeps its settings beside itself, the settings of
        // this test's window, which plays the program already running for that file. (Never the
        // program where it was built: a start of it elsewhere would find these settings held.)
        ASSERT_TRUE(QFile::copy(QStringLiteral(DP_PROGRAM_PATH), program_));
        const QString programSettings = InFolder(QStringLiteral("raschet-dp.ini"));
        ASSERT_EQ(first_.Claim(programSettings, std::string()), TOutcome::First)
            << first_.Problem().toStdString();
        first_.SetHandler([this](const std::string& file) {
            requests_.append(QFile::decodeName(QByteArray::fromStdString(file)));
            return form_->TakeOtherStart(file);
        });
    }

    // Runs the program (or another that runs it) with args to its end (the events of this window go on
    // meanwhile); its status.
    int RunProgram(const QStringList& args, const QString& program = QString()) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(program.isEmpty() ? program_ : program, args);
        EXPECT_TRUE(p.waitForStarted(10000));
        EXPECT_TRUE(Until([&] { return p.state() == QProcess::NotRunning; }))
            << "the second start did not end";
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    const QString program_ = InFolder(QStringLiteral("raschet-dp"));
    TSingleInstance first_;
    QStringList requests_;
};

TEST_F(SecondStart, HandsItsChainFileToTheRunningWindowAndEnds) {
    TForm1& f = *form_;
    const QString file = InFolder(QStringLiteral("вторая линия.dpchain"));
    TChainInputs chain;
    chain.U_RP = 444;
    chain.Regs.resize(7);
    chain.Regs[6].RL_P = 1.0 / 7.0;
    ASSERT_EQ(WriteChainFile(QFile::encodeName(file).toStdString(), chain), std::nullopt);

    EXPECT_EQ(RunProgram({file}), 0);
    EXPECT_EQ(requests_, QStringList{file});
    ASSERT_TRUE(Until([&] { return f.Inputs() == chain; }, 5000));
    EXPECT_EQ(f.UndoStack()->count(), 1);
    EXPECT_EQ(f.ChainFile(), file);
    EXPECT_TRUE(f.isVisible()) << "brought to the front";

    // Without a file the window only comes to the front.
    EXPECT_EQ(RunProgram({}), 0);
    EXPECT_EQ(requests_, (QStringList{file, QString()}));
    QTest::qWait(100);
    EXPECT_EQ(f.UndoStack()->count(), 1);
    EXPECT_TRUE(dialogs_->Messages().empty());
}

// A name that is not UTF-8 is handed over as its bytes, and the very file opens.
TEST_F(SecondStart, HandsOverANameThatIsNotUtf8AsItIs) {
    TForm1& f = *form_;
    const std::string latin1 = folder_.File("caf\xE9.dpchain");
    TChainInputs chain;
    chain.U_RP = 444;
    chain.Regs.resize(5);
    ASSERT_EQ(WriteChainFile(latin1, chain), std::nullopt);
    // The name the lossy reading would give, a chain of its own.
    ASSERT_EQ(WriteChainFile(folder_.File("caf\xEF\xBF\xBD.dpchain"), TChainInputs{}), std::nullopt);
    // The shell gives the program the name's bytes, which a QProcess argument cannot carry.
    EXPECT_EQ(RunProgram({QStringLiteral("-c"),
                          QStringLiteral("exec \"$0\" \"$(printf '%1/caf\\351.dpchain')\"").arg(Folder()),
                          program_},
                         QStringLiteral("/bin/sh")),
              0);
    ASSERT_TRUE(Until([&] { return f.Inputs() == chain; }, 5000));
    EXPECT_TRUE(dialogs_->Messages().empty());
}

// A program that has closed its window (it is ending) takes nothing: the start waits a while for it
// to go and then runs as the first. Here it never goes: the start says so (and would show it in a
// message box, which the test does not wait for).
TEST_F(SecondStart, AProgramThatTakesNothingMoreIsNotHandedTheFile) {
    form_->close();
    QProcess p;
    QByteArray errors;
    QObject::connect(&p, &QProcess::readyReadStandardError, [&] { errors += p.readAllStandardError(); });
    QElapsedTimer timer;
    timer.start();
    p.start(program_, {});
    ASSERT_TRUE(p.waitForStarted(10000));
    const bool said =
        Until([&] { return QString::fromLocal8Bit(errors).contains(QStringLiteral("не отвечает")); });
    const qint64 waited = timer.elapsed();
    p.kill();
    p.waitForFinished();
    EXPECT_TRUE(said) << errors.toStdString();
    EXPECT_GE(waited, 4000) << "gave up before an ending program could go";
    EXPECT_GE(requests_.size(), 2) << "asked again while it waited";
    EXPECT_EQ(form_->UndoStack()->count(), 0);
}

// A copy of the program in a folder of its own, which keeps its settings beside itself, with a runtime
// folder of the test's own for its sockets.
class ProgramCopy : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QFile::copy(QStringLiteral(DP_PROGRAM_PATH), program)); }

    TempFolder folder_;
    TempFolder runtime_;
    ScopedEnvironment runtimeVariable_{"XDG_RUNTIME_DIR",
                                       QFile::encodeName(QString::fromStdString(runtime_.Path()))};
    const QString dir = QString::fromStdString(folder_.Path());
    const QString program = dir + QStringLiteral("/raschet-dp");
};

class KilledProgram : public ProgramCopy {};

TEST_F(KilledProgram, LeavesNoSocketThatBlocksTheNextStartWhichOpensItsChainFile) {
    const QString settings = dir + QStringLiteral("/raschet-dp.ini");
    const QString endpoint = InstanceEndpoint(settings);

    QProcess killed;
    killed.start(program, {});
    ASSERT_TRUE(killed.waitForStarted(10000));
    ASSERT_TRUE(Until([&] { return Listens(endpoint); })) << "the first program never listened";
    ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
    killed.waitForFinished();
    ASSERT_TRUE(QFileInfo::exists(endpoint)) << "a killed program leaves its socket";
    ASSERT_FALSE(Listens(endpoint));

    const QString file = dir + QStringLiteral("/line.dpchain");
    TChainInputs chain;
    chain.U_RP = 777;
    chain.Regs.resize(12);
    ASSERT_EQ(WriteChainFile(QFile::encodeName(file).toStdString(), chain), std::nullopt);
    QProcess next;
    next.start(program, {file});
    ASSERT_TRUE(next.waitForStarted(10000));
    EXPECT_TRUE(Until([&] { return Listens(endpoint); })) << "the next start did not run as the first";
    EXPECT_EQ(next.state(), QProcess::Running);
    // Closed by a termination signal, it writes the chain it opened into its settings.
    ::kill(static_cast<pid_t>(next.processId()), SIGTERM);
    ASSERT_TRUE(next.waitForFinished(20000));
    EXPECT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
    std::ifstream in(QFile::encodeName(settings).toStdString());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("U_RP=777"), std::string::npos) << text;
    EXPECT_NE(text.find("NumRegs=12"), std::string::npos) << text;
    EXPECT_NE(text.find("[RecentChains]\nFile1=" + QFile::encodeName(file).toStdString()), std::string::npos)
        << text;
    EXPECT_FALSE(QFileInfo::exists(endpoint)) << "an ended program leaves no socket";
}

// ---- Two users on one settings file ----

// An ordinary user of the machine, as the test makes one of an account that exists.
struct TUser {
    uid_t uid;
    const char* name;
};
constexpr TUser kFirstUser{65534, "nobody"};
constexpr TUser kSecondUser{1, "daemon"};
// The group both belong to, which owns the project folder.
constexpr gid_t kProjectGroup = 100;

// Where a user's program may put its socket.
struct UsersPlaceCase {
    const char* name;
    bool sockets; // each user has a runtime folder of their own (the default session); else none at all
};

void PrintTo(const UsersPlaceCase& c, std::ostream* os) {
    *os << c.name;
}

// Two users of one group who work in a project folder of the group's, where a copy of the program
// keeps its settings beside itself. Each user has a home of their own; each start runs as that user,
// with the user's umask.
class TwoUsers : public ::testing::TestWithParam<UsersPlaceCase> {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "two users on one settings file need root to become them";
        ASSERT_EQ(::chmod(root_.Path().c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(project_.c_str(), 0775), 0);
        ASSERT_EQ(::chown(project_.c_str(), 0, kProjectGroup), 0);
        ASSERT_EQ(::chmod(project_.c_str(), 02775), 0); // a group folder: new files get its group
        ASSERT_TRUE(QFile::copy(QStringLiteral(DP_PROGRAM_PATH), Program()));
        ASSERT_EQ(::chmod(QFile::encodeName(Program()).constData(), 0755), 0);
        // The settings as the group shares them: every member may write them.
        std::ofstream(settings_) << "[COMMON]\nU_RP=400\nNumRegs=1\n";
        ASSERT_EQ(::chown(settings_.c_str(), 0, kProjectGroup), 0);
        ASSERT_EQ(::chmod(settings_.c_str(), 0664), 0);
        for (const TUser& user : {kFirstUser, kSecondUser}) {
            const std::string home = Home(user);
            for (const char* folder : {"", "/runtime", "/tmp", "/cache", "/config"})
                ASSERT_EQ(::mkdir((home + folder).c_str(), 0700), 0) << home + folder;
            if (GetParam().sockets) {
                ASSERT_EQ(::mkdir((home + "/state").c_str(), 0700), 0);
            } else {
                // No place for a socket: no runtime folder, a file where the state folder would be and
                // where the user's folder in the temporary folder would be.
                std::ofstream(home + "/state") << "not a folder";
                std::ofstream(home + "/tmp/raschet-dp-" + std::to_string(user.uid)) << "not a folder";
            }
            ASSERT_EQ(std::system(("chown -R " + std::to_string(user.uid) + ":" +
                                   std::to_string(kProjectGroup) + " '" + home + "'")
                                      .c_str()),
                      0);
        }
    }

    QString Program() const { return QFile::decodeName(QByteArray::fromStdString(project_)) + "/raschet-dp"; }
    QString LockFile() const {
        return QFile::decodeName(QByteArray::fromStdString(project_ + "/.raschet-dp.ini.lock"));
    }
    std::string Home(const TUser& user) const { return root_.File(user.name); }

    // A chain file in the project folder, readable by both.
    QString Chain(const char* name, int uRp, int regenerators) const {
        const std::string path = project_ + '/' + name;
        TChainInputs chain;
        chain.U_RP = uRp;
        chain.Regs.resize(static_cast<size_t>(regenerators));
        EXPECT_EQ(WriteChainFile(path, chain), std::nullopt);
        ::chmod(path.c_str(), 0644);
        return QFile::decodeName(QByteArray::fromStdString(path));
    }

    // The program started by user with the umask, in the user's environment, on args.
    struct TRun {
        QProcess process;
        QByteArray errors;
        QString Errors() const { return QString::fromLocal8Bit(errors); }
        qint64 Pid() const { return process.processId(); }
        bool Ended() const { return process.state() == QProcess::NotRunning; }
    };
    std::unique_ptr<TRun> Start(const TUser& user, mode_t umask, const QStringList& args) {
        auto run = std::make_unique<TRun>();
        const QString home = QFile::decodeName(QByteArray::fromStdString(Home(user)));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // In a sanitizer build the status must tell how the program ended, not what the toolkit leaks
        // (and the user may not read the leak checker's suppressions where the tests were built).
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), asan.isEmpty() ? QStringLiteral("detect_leaks=0")
                                                                  : asan + QStringLiteral(":detect_leaks=0"));
        env.remove(QStringLiteral("LSAN_OPTIONS"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("USER"), QString::fromLatin1(user.name));
        env.insert(QStringLiteral("LOGNAME"), QString::fromLatin1(user.name));
        env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/state"));
        if (GetParam().sockets)
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        else
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        run->process.setProcessEnvironment(env);
        run->process.setWorkingDirectory(home);
        const uid_t uid = user.uid;
        run->process.setChildProcessModifier([uid, umask] {
            const gid_t group = kProjectGroup;
            if (::setgroups(1, &group) != 0 || ::setgid(group) != 0 || ::setuid(uid) != 0)
                ::_exit(kCouldNotDropRoot);
            ::umask(umask);
        });
        TRun* r = run.get();
        QObject::connect(&run->process, &QProcess::readyReadStandardError,
                         [r] { r->errors += r->process.readAllStandardError(); });
        run->process.start(Program(), args);
        EXPECT_TRUE(run->process.waitForStarted(10000)) << user.name;
        return run;
    }

    // Ends a program as a closed session does (it writes its settings, if it may); its status.
    static int End(TRun& run) {
        ::kill(static_cast<pid_t>(run.Pid()), SIGTERM);
        EXPECT_TRUE(Until([&] { return run.Ended(); }, 60000)) << "the program did not end";
        return run.process.exitStatus() == QProcess::NormalExit ? run.process.exitCode() : -1;
    }

    // Whether the user's program runs on the settings: it holds them, or listens on a socket of the
    // user's for later starts.
    bool Up(const TRun& run, const TUser& user) const {
        if (HeldBy(LockFile(), run.Pid())) return true;
        const QDir runtime(QFile::decodeName(QByteArray::fromStdString(Home(user) + "/runtime")));
        for (const QString& socket : runtime.entryList({QStringLiteral("*.socket")}, QDir::System))
            if (Listens(runtime.filePath(socket))) return true;
        return false;
    }

    std::string Settings() const {
        std::ifstream in(settings_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TempFolder root_;
    const std::string project_ = root_.File("project");
    const std::string settings_ = project_ + "/raschet-dp.ini";
};

// One user's program holds the settings; the other user's start, which cannot reach it, runs a window
// that leaves the settings to it and says so, whichever closes last: the first user's chain is kept.
TEST_P(TwoUsers, TheSecondUsersStartLeavesTheSettingsToTheFirstUsers) {
    const QString first = Chain("first.dpchain", 777, 12);
    const QString second = Chain("second.dpchain", 555, 5);
    const std::unique_ptr<TRun> a = Start(kFirstUser, 002, {first});
    ASSERT_TRUE(Until([&] { return Up(*a, kFirstUser) || a->Ended(); }, 60000))
        << "the first user's program never ran on the settings";
    ASSERT_FALSE(a->Ended()) << a->Errors().toStdString();

    const std::unique_ptr<TRun> b = Start(kSecondUser, 002, {second});
    EXPECT_TRUE(
        Until([&] { return b->Errors().contains(QStringLiteral("уже запущена")) || b->Ended(); }, 60000))
        << "the second user's start was not told: " << b->Errors().toStdString();
    EXPECT_FALSE(b->Ended()) << "the second user's start ran no window: " << b->Errors().toStdString();
    EXPECT_TRUE(b->Errors().contains(QStringLiteral("не будет записывать настройки")))
        << b->Errors().toStdString();
    EXPECT_TRUE(b->Errors().contains(QStringLiteral("пользователь nobody, процесс %1").arg(a->Pid())))
        << b->Errors().toStdString();

    EXPECT_EQ(End(*a), 0) << a->Errors().toStdString();
    EXPECT_EQ(End(*b), 0) << b->Errors().toStdString();
    const std::string text = Settings();
    EXPECT_NE(text.find("U_RP=777"), std::string::npos) << text;
    EXPECT_NE(text.find("NumRegs=12"), std::string::npos) << text;
    EXPECT_FALSE(QFileInfo::exists(LockFile())) << "the last program left its lock file";
}

// A program killed with kill -9, started with umask 022 (its lock file is no one else's to write),
// locks nothing: the other user's next start is the first and keeps its chain.
TEST_P(TwoUsers, AKilledProgramOfAnotherUserLocksNothing) {
    const std::unique_ptr<TRun> a = Start(kFirstUser, 022, {Chain("first.dpchain", 777, 12)});
    ASSERT_TRUE(Until([&] { return Up(*a, kFirstUser) || a->Ended(); }, 60000))
        << "the first user's program never ran on the settings";
    ::kill(static_cast<pid_t>(a->Pid()), SIGKILL);
    ASSERT_TRUE(Until([&] { return a->Ended(); }, 60000));
    struct stat lock;
    ASSERT_EQ(::stat(QFile::encodeName(LockFile()).constData(), &lock), 0)
        << "a killed program leaves its file";
    EXPECT_EQ(lock.st_uid, kFirstUser.uid);
    EXPECT_EQ(lock.st_mode & 0777, 0644u);
    EXPECT_TRUE(LockHolders(LockFile()).empty());

    const std::unique_ptr<TRun> b = Start(kSecondUser, 002, {Chain("second.dpchain", 555, 5)});
    EXPECT_TRUE(Until(
        [&] {
            return Up(*b, kSecondUser) || b->Ended() || b->Errors().contains(QStringLiteral("уже запущена"));
        },
        60000));
    EXPECT_TRUE(HeldBy(LockFile(), b->Pid())) << b->Errors().toStdString();
    EXPECT_FALSE(b->Errors().contains(QStringLiteral("уже запущена"))) << b->Errors().toStdString();
    EXPECT_EQ(End(*b), 0) << b->Errors().toStdString();
    const std::string text = Settings();
    EXPECT_NE(text.find("U_RP=555"), std::string::npos) << text;
    EXPECT_NE(text.find("NumRegs=5"), std::string::npos) << text;
    EXPECT_FALSE(QFileInfo::exists(LockFile())) << "the last program left its lock file";
}

INSTANTIATE_TEST_SUITE_P(Places, TwoUsers,
                         ::testing::Values(UsersPlaceCase{"OwnRuntimeFolders", true},
                                           UsersPlaceCase{"NoSocketFolder", false}),
                         RowNames());

// Starts of one user that race each other: one becomes the window, every other hands its chain file
// to it and ends; none becomes a second window.
class RacingStarts : public ProgramCopy {};

TEST_F(RacingStarts, OneBecomesTheWindowAndTheOthersHandOverToIt) {
    const QString lockFile = dir + QStringLiteral("/.raschet-dp.ini.lock");
    constexpr int kStarts = 4;
    std::vector<std::unique_ptr<QProcess>> starts;
    for (int i = 0; i < kStarts; ++i) {
        const QString file = dir + QStringLiteral("/line%1.dpchain").arg(i);
        TChainInputs chain;
        chain.Regs.resize(static_cast<size_t>(i + 2));
        ASSERT_EQ(WriteChainFile(QFile::encodeName(file).toStdString(), chain), std::nullopt);
        starts.push_back(std::make_unique<QProcess>());
        starts.back()->setProcessChannelMode(QProcess::ForwardedChannels);
        starts.back()->setProgram(program);
        starts.back()->setArguments({file});
    }
    for (const auto& start : starts) start->start();
    const auto ended = [&] {
        return std::count_if(starts.begin(), starts.end(),
                             [](const auto& p) { return p->state() == QProcess::NotRunning; });
    };
    EXPECT_TRUE(Until([&] { return ended() >= kStarts - 1; }, 120000)) << ended() << " of the starts ended";
    QProcess* window = nullptr;
    for (const auto& start : starts) {
        if (start->state() != QProcess::NotRunning)
            window = start.get();
        else
            EXPECT_EQ(start->exitCode(), 0);
    }
    ASSERT_NE(window, nullptr) << "no start became the window";
    EXPECT_TRUE(HeldBy(lockFile, window->processId()));
    for (const auto& start : starts)
        if (start->state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(start->processId()), SIGTERM);
            EXPECT_TRUE(start->waitForFinished(60000));
        }
}

} // namespace
} // namespace dp::test
