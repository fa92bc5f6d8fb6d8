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
#include <QUndoStack>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <signal.h>
#include <sys/socket.h>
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

// The window of such a second start writes neither the settings nor a recovery file, restores none
// (the first's is the first's), and says so in its log and its status line.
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

    form_.reset(CreateMainWindow(std::string(), true));
    TForm1& f = *form_;
    EXPECT_EQ(f.State.U_RP, 400) << "the first program's recovery file was restored";
    EXPECT_TRUE(
        f.MemoLog->toPlainText().contains(QStringLiteral("Программа уже запущена с этим файлом настроек")))
        << f.MemoLog->toPlainText().toStdString();
    EXPECT_TRUE(f.StatBar->currentMessage().contains(QStringLiteral("это окно не сохраняет настройки")))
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
        // The program keeps its settings beside itself (a copy in a folder of its own): the window of
        // this test plays the program already running for that file.
        const QString programSettings =
            QFileInfo(QStringLiteral(DP_PROGRAM_PATH)).absolutePath() + QStringLiteral("/raschet-dp.ini");
        ASSERT_EQ(first_.Claim(programSettings, std::string()), TOutcome::First)
            << first_.Problem().toStdString();
        first_.SetHandler([this](const std::string& file) {
            requests_.append(QFile::decodeName(QByteArray::fromStdString(file)));
            return form_->TakeOtherStart(file);
        });
    }

    // Runs the program (or another that runs it) with args to its end (the events of this window go on
    // meanwhile); its status.
    int RunProgram(const QStringList& args, const QString& program = QStringLiteral(DP_PROGRAM_PATH)) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(program, args);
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
                          QStringLiteral(DP_PROGRAM_PATH)},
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
    p.start(QStringLiteral(DP_PROGRAM_PATH), {});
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

TEST(KilledProgram, LeavesNoSocketThatBlocksTheNextStartWhichOpensItsChainFile) {
    TempFolder folder;
    TempFolder runtime;
    ScopedEnvironment runtimeVariable("XDG_RUNTIME_DIR",
                                      QFile::encodeName(QString::fromStdString(runtime.Path())));
    const QString dir = QString::fromStdString(folder.Path());
    // A copy in a folder of its own keeps its settings beside itself.
    const QString program = dir + QStringLiteral("/raschet-dp");
    ASSERT_TRUE(QFile::copy(QStringLiteral(DP_PROGRAM_PATH), program));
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

} // namespace
} // namespace dp::test
