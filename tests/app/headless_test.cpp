// The program without a window, run as a real process without any display: --report and --csv of a
// chain file or of the working chain in the settings beside the program; nothing printed on success, a
// message and the status a script can tell apart otherwise, and no file written when any cannot be.
#include "app/command_line.h"
#include "app/headless.h"
#include "tests/support/row_names.h"
#include "tests/support/temp_folder.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

class Headless : public ::testing::TestWithParam<HeadlessCase> {
protected:
    // A copy of the program in a folder of its own, so that its settings lie beside it there.
    void SetUp() override {
        program_ = QString::fromStdString(folder_.File("raschet-dp"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(DP_PROGRAM_PATH), program_));
        ASSERT_TRUE(QFile::setPermissions(program_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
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
    QStringList args;
    for (const char* a : c.args) args << QString::fromUtf8(a);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LC_ALL", "LC_NUMERIC"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
    QProcess p;
    p.setProcessEnvironment(env);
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

} // namespace
} // namespace dp::test
