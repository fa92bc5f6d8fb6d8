// The program without a window, run as a real process without any display: --report and --csv of a
// chain file or of the working chain in the settings beside the program; nothing printed on success, a
// message and the status a script can tell apart otherwise, and no file written when any cannot be.
#include "app/command_line.h"
#include "app/headless.h"
#include "tests/support/row_names.h"
#include "tests/support/temp_folder.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace dp::test {
namespace {

using dp::test::PrintTo;

// Files the rows write: "CHAIN" is the row's chain file, "SETTINGS" the settings beside the program.
constexpr const char* kTenRegenerators = "[COMMON]\r\nU_RP=370\r\nNumRegs=10\r\nP_RP=150\r\nR_LRP=16\r\n";
constexpr const char* kThreeAt500 = "[COMMON]\nU_RP=500\nNumRegs=3\n[REG2]\nRL_P=7,25\n";
constexpr const char* kUtf16 = "\xFF\xFE[\0C\0O\0M\0M\0O\0N\0]\0";

struct HeadlessCase {
    const char* name;
    const char* chain;    // the chain file's content; nullptr: none
    const char* settings; // the settings file beside the program; nullptr: none
    std::vector<const char*> args;
    int status;
    const char* error;                   // a piece of standard error; "" for an empty one
    std::vector<const char*> written;    // files that must exist afterwards
    std::vector<const char*> notWritten; // files that must not
    int csvRows = 0;                     // the regenerators in t.csv, when written
    std::vector<const char*> csvHolds;   // pieces of t.csv
};

class HeadlessProgram : public ::testing::Test {
protected:
    // A copy of the program in a folder of its own, so that its settings lie beside it there.
    void SetUp() override {
        program_ = QString::fromStdString(folder_.File("raschet-dp"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(DP_PROGRAM_PATH), program_));
        ASSERT_TRUE(QFile::setPermissions(program_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // The program's environment: no display, the Russian locale.
    static QProcessEnvironment Environment() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LC_ALL", "LC_NUMERIC"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
        return env;
    }

    // Runs a shell script in the test's folder, the program as "$P"; its status and standard error.
    std::pair<int, QString> RunScript(const QString& script) const {
        QProcess p;
        QProcessEnvironment env = Environment();
        env.insert(QStringLiteral("P"), program_);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QString::fromStdString(folder_.Path()));
        p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
        EXPECT_TRUE(p.waitForFinished(60000)) << script.toStdString();
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardError())};
    }

    static void Write(const std::string& path, const char* content, size_t size) {
        std::ofstream(path, std::ios::binary).write(content, static_cast<std::streamsize>(size));
    }
    static std::string Read(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    TempFolder folder_;
    QString program_;
};

class Headless : public HeadlessProgram, public ::testing::WithParamInterface<HeadlessCase> {};

TEST_P(Headless, WritesOrSaysWhyNot) {
    const HeadlessCase& c = GetParam();
    const auto content = [](const char* text) {
        return text == kUtf16 ? std::string(kUtf16, 18) : std::string(text);
    };
    if (c.chain != nullptr) {
        const std::string text = content(c.chain);
        Write(folder_.File("line.dpchain"), text.data(), text.size());
    }
    if (c.settings != nullptr) {
        const std::string text = content(c.settings);
        Write(folder_.File("raschet-dp.ini"), text.data(), text.size());
    }
    // "here" is another name of the test's folder; "@/" stands for its absolute path.
    ASSERT_EQ(::symlink(".", folder_.File("here").c_str()), 0);
    QStringList args;
    for (const char* a : c.args)
        args << QString::fromUtf8(a).replace(QStringLiteral("@/"),
                                             QString::fromStdString(folder_.Path()) + u'/');

    QProcess p;
    p.setProcessEnvironment(Environment());
    p.setWorkingDirectory(QString::fromStdString(folder_.Path()));
    p.start(program_, args);
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());

    EXPECT_EQ(p.exitCode(), c.status) << err.toStdString();
    EXPECT_EQ(out.toStdString(), "") << "nothing on standard output";
    if (*c.error == '\0') {
        EXPECT_EQ(err.toStdString(), "");
    } else {
        EXPECT_TRUE(err.startsWith(QStringLiteral("raschet-dp: "))) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.error))) << err.toStdString();
    }
    for (const char* file : c.written)
        EXPECT_TRUE(QFile::exists(QString::fromStdString(folder_.File(file)))) << file;
    for (const char* file : c.notWritten)
        EXPECT_FALSE(QFile::exists(QString::fromStdString(folder_.File(file)))) << file;
    if (c.chain != nullptr) {
        EXPECT_EQ(Read(folder_.File("line.dpchain")), content(c.chain)) << "the chain file stays as it was";
    }
    if (c.status != 0) return;
    for (const char* file : c.written) {
        const std::string text = Read(folder_.File(file));
        if (std::string(file).ends_with(".pdf")) {
            EXPECT_TRUE(text.starts_with("%PDF-")) << file;
        } else {
            // The Russian locale's table: the comma in numbers, the semicolon between fields.
            EXPECT_TRUE(text.starts_with("\xEF\xBB\xBF№;Сопротивление участка, Ом;")) << text.substr(0, 80);
            size_t lines = 0;
            for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
                ++lines;
            EXPECT_EQ(lines, static_cast<size_t>(c.csvRows) + 1) << "the header and a row per regenerator";
            for (const char* piece : c.csvHolds) EXPECT_NE(text.find(piece), std::string::npos) << piece;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Headless,
    ::testing::Values(
        HeadlessCase{"ReportAndTableOfAChainFile",
                     kTenRegenerators,
                     nullptr,
                     {"--report", "r.pdf", "--csv", "t.csv", "line.dpchain"},
                     0,
                     "",
                     {"r.pdf", "t.csv"},
                     {},
                     10,
                     {";370;"}},
        HeadlessCase{"WorkingChain",
                     nullptr,
                     kThreeAt500,
                     {"--csv=t.csv"},
                     0,
                     "",
                     {"t.csv"},
                     {},
                     3,
                     {"\r\n2;256;в омах;10;1,2;7,25;", ";500;"}},
        HeadlessCase{"NoSettingsYet", nullptr, nullptr, {"--report", "r.pdf"}, 0, "", {"r.pdf"}, {}, 0, {}},
        HeadlessCase{"NotAChain",
                     "[REG1]\nRR=5\n",
                     nullptr,
                     {"--csv", "t.csv", "line.dpchain"},
                     kBadArgumentsStatus,
                     "line.dpchain: это не файл цепочки",
                     {},
                     {"t.csv"},
                     0,
                     {}},
        HeadlessCase{"ChainThatCannotBeRead",
                     kUtf16,
                     nullptr,
                     {"--csv", "t.csv", "line.dpchain"},
                     kBadArgumentsStatus,
                     "не удалось открыть файл цепочки",
                     {},
                     {"t.csv"},
                     0,
                     {}},
        HeadlessCase{"SettingsThatCannotBeRead",
                     nullptr,
                     kUtf16,
                     {"--csv", "t.csv"},
                     kBadArgumentsStatus,
                     "не удалось прочитать файл настроек",
                     {},
                     {"t.csv"},
                     0,
                     {}},
        HeadlessCase{"MoreRegeneratorsThanTheTable",
                     "[COMMON]\nNumRegs=300\n",
                     nullptr,
                     {"--csv", "t.csv", "line.dpchain"},
                     kBadArgumentsStatus,
                     "в цепочке 300 регенераторов, а рассчитать можно не больше 200",
                     {},
                     {"t.csv"},
                     0,
                     {}},
        HeadlessCase{"TargetThatCannotBeWritten",
                     kTenRegenerators,
                     nullptr,
                     {"--csv", "t.csv", "--report", "missing/r.pdf", "line.dpchain"},
                     kBadArgumentsStatus,
                     "не удалось записать файл",
                     {},
                     {"t.csv"},
                     0,
                     {}},
        // The files themselves are compared, whatever names them.
        HeadlessCase{"TableOverTheChainFile",
                     kTenRegenerators,
                     nullptr,
                     {"--csv", "line.dpchain", "line.dpchain"},
                     kBadArgumentsStatus,
                     "файл цепочки нельзя заменить",
                     {},
                     {},
                     0,
                     {}},
        HeadlessCase{"TableOverTheChainFileThroughALinkToItsFolder",
                     kTenRegenerators,
                     nullptr,
                     {"--csv", "here/line.dpchain", "line.dpchain"},
                     kBadArgumentsStatus,
                     "файл цепочки нельзя заменить",
                     {},
                     {},
                     0,
                     {}},
        HeadlessCase{"ReportOverTheChainFileThroughItsFullPath",
                     kTenRegenerators,
                     nullptr,
                     {"--report", "@/line.dpchain", "here/line.dpchain"},
                     kBadArgumentsStatus,
                     "файл цепочки нельзя заменить",
                     {},
                     {},
                     0,
                     {}},
        HeadlessCase{"ReportAndTableIntoOneNewFileUnderTwoNames",
                     kTenRegenerators,
                     nullptr,
                     {"--csv", "@/here/x.csv", "--report", "x.csv", "line.dpchain"},
                     kBadArgumentsStatus,
                     "отчет и таблицу нельзя записать в один файл",
                     {},
                     {"x.csv"},
                     0,
                     {}},
        HeadlessCase{"ReportAndTableIntoOneFileThroughALink",
                     kTenRegenerators,
                     nullptr,
                     {"--csv", "t.csv", "--report", "here/t.csv", "line.dpchain"},
                     kBadArgumentsStatus,
                     "отчет и таблицу нельзя записать в один файл",
                     {},
                     {"t.csv"},
                     0,
                     {}},
        HeadlessCase{"NoResultsAtZeroVolts",
                     "[COMMON]\nU_RP=0\nNumRegs=2\n",
                     nullptr,
                     {"--csv", "t.csv", "line.dpchain"},
                     kNoResultsStatus,
                     "цепочка не рассчитана: При напряжении ДП 0 В расчет не выполняется",
                     {},
                     {"t.csv"},
                     0,
                     {}}),
    RowNames());

// An export to a stream goes where the stream goes, as any command's output does: standard output
// appended to the file it was redirected to with ">>", or written where it stands in the file it was
// redirected to with ">", a descriptor on a deleted file, /dev/null. Nothing is
// renamed over the file the descriptor leads to, and no file appears in its name.
TEST_F(HeadlessProgram, AnExportToAStreamGoesWhereTheStreamGoes) {
    Write(folder_.File("line.dpchain"), kTenRegenerators, std::strlen(kTenRegenerators));
    const auto [status, err] = RunScript(QStringLiteral(
        "echo OLD > log.txt; ( echo before; \"$P\" --csv /dev/stdout line.dpchain; echo \"status $?\"; "
        "echo after ) >> log.txt\n"
        "echo OLD CONTENT > new.txt; ( echo before; \"$P\" --csv /dev/stdout line.dpchain; echo \"status "
        "$?\"; "
        "echo after ) > new.txt\n"
        "exec 3> gone.txt; rm gone.txt; \"$P\" --csv /dev/fd/3 --report /dev/null line.dpchain || exit 1\n"
        "ls"));
    EXPECT_EQ(status, 0) << err.toStdString();
    // Appended with ">>", and where the stream stands after "before" with ">".
    for (const auto& [name, start] : {std::pair<std::string, std::string>{"log.txt", "OLD\nbefore\n"},
                                      std::pair<std::string, std::string>{"new.txt", "before\n"}}) {
        const std::string log = Read(folder_.File(name));
        EXPECT_TRUE(log.starts_with(start + "\xEF\xBB\xBF№;")) << name << ": " << log.substr(0, 80);
        EXPECT_TRUE(log.ends_with("\r\nstatus 0\nafter\n"))
            << name << ": " << log.substr(log.size() > 80 ? log.size() - 80 : 0);
    }
    for (const std::string& name : {std::string("gone.txt"), std::string("gone.txt (deleted)")})
        EXPECT_FALSE(QFile::exists(QString::fromStdString(folder_.File(name)))) << name;
}

// File names are the bytes the system gives, UTF-8 or not: a chain named in Latin-1 is read and a
// table named so is written under that very name.
TEST_F(HeadlessProgram, NamesThatAreNotUtf8AreTakenAsTheyAre) {
    const std::string chain = folder_.File("caf\xE9.dpchain");
    Write(chain, kTenRegenerators, std::strlen(kTenRegenerators));
    const auto [status, err] = RunScript(
        QStringLiteral("exec \"$P\" --csv \"$(printf 'out\\351.csv')\" \"$(printf 'caf\\351.dpchain')\""));
    EXPECT_EQ(status, 0) << err.toStdString();
    EXPECT_TRUE(Read(folder_.File("out\xE9.csv")).starts_with("\xEF\xBB\xBF№;"));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(folder_.File("out\xEF\xBF\xBD.csv"))));
}

// A calculation that takes long shows its progress on standard error after a second, and a signal
// ends the run at once with a status of its own (128 and the signal, as a shell tells it); nothing
// is written.
struct SignalCase {
    const char* name;
    int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

class HeadlessSignal : public HeadlessProgram, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(HeadlessSignal, EndsALongCalculationAtOnce) {
    // A pair of sections whose gigaohm resistances cancel, in front of ordinary regenerators with a
    // huge current: the search for the final step proves little and steps most of the way, for many
    // minutes at the highest supply voltage.
    const std::string chain = "[COMMON]\nU_RP=2147483647\nNumRegs=12\nR_LRP=16\n"
                              "[REG1]\nRR_ENT=1\nRR=2147483583\nRL_P=0\n"
                              "[REG2]\nRR_ENT=1\nRR=-2147483647\nRL_P=1.205955892695628e+21\n";
    Write(folder_.File("line.dpchain"), chain.data(), chain.size());
    QProcess p;
    p.setProcessEnvironment(Environment());
    p.setWorkingDirectory(QString::fromStdString(folder_.Path()));
    p.setReadChannel(QProcess::StandardError);
    p.start(program_, {QStringLiteral("--csv"), QStringLiteral("t.csv"), QStringLiteral("line.dpchain")});
    ASSERT_TRUE(p.waitForStarted(10000));
    const auto pid = static_cast<pid_t>(p.processId());
    QByteArray errors;
    const QString progress = QStringLiteral("raschet-dp: идет расчет цепочки: ");
    const QDeadlineTimer deadline(60000);
    while (!QString::fromUtf8(errors).contains(progress) && p.state() == QProcess::Running &&
           !deadline.hasExpired()) {
        p.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        errors += p.readAllStandardError();
    }
    EXPECT_TRUE(QString::fromUtf8(errors).contains(progress)) << errors.toStdString();
    ASSERT_EQ(p.state(), QProcess::Running) << errors.toStdString();
    ASSERT_EQ(::kill(pid, GetParam().signal), 0);
    const bool ended = p.waitForFinished(30000);
    if (!ended) {
        ::kill(pid, SIGKILL);
        p.waitForFinished(10000);
    }
    ASSERT_TRUE(ended) << "still running after the signal";
    errors += p.readAllStandardError();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), kSignalStatusBase + GetParam().signal);
    EXPECT_TRUE(QString::fromUtf8(errors).endsWith(QStringLiteral("raschet-dp: прервано сигналом\n")))
        << errors.toStdString();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(folder_.File("t.csv"))));
}

INSTANTIATE_TEST_SUITE_P(Signals, HeadlessSignal,
                         ::testing::Values(SignalCase{"Interrupt", SIGINT}, SignalCase{"Terminate", SIGTERM}),
                         RowNames());

} // namespace
} // namespace dp::test
