// The feeding plan without a window (--plan), run as a real process without any display: the report
// and the CSV table of a line's plan, the statuses a script tells apart (0 written, 1 no plan, 2 a bad
// argument or file) with the reason on standard error, and tables of sections taken by --csv and
// --report wherever a chain file is.
#include "calc/plan.h"
#include "settings/survey_file.h"
#include "tests/support/row_names.h"
#include "tests/support/temp_folder.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

namespace dp::test {
namespace {

using dp::test::PrintTo;

// A table of n sections under the CSV's names; the regenerator at bad (1-based, 0: none) draws 200 W.
std::string Survey(int n, int bad = 0) {
    // The heading row gives the column names the survey reader looks for, with ';' between fields
    // and CRLF line ends, and every number is written with a decimal comma.
    std::string text = "Длина участка, км;Диаметр жилы, мм;Мощность регенератора, Вт\r\n";
    // Lengths cycle through 2,5, 3,5 and 4,5 by k % 3 and powers through 3,5 to 6,5 by k % 4; for
    // k = 1 the row is "3,5;1,2;4,5". Only the row numbered bad takes 200 in place of its cycled
    // power.
    for (int k = 1; k <= n; ++k)
        text += std::to_string(2 + k % 3) + ",5;1,2;" +
                (k == bad ? std::string("200") : std::to_string(3 + k % 4) + ",5") + "\r\n";
    return text;
}

// One row of the parameterised test: the line file it is given, the arguments, and everything the
// run must leave behind.
struct PlanCase {
    const char* name;
    std::string line; // the line's file, line.csv
    std::vector<const char*> args;
    int status;
    const char* error;                // a piece of standard error; "" for an empty one
    std::vector<std::string> written; // the files that must exist afterwards; no other may
    // What the first written file, or standard output where it is written to, starts with: a PDF's mark,
    // a CSV's byte-order mark and first heading.
    const char* starts = "";
};

// The expected starts are matched with startsWith against the first bytes. The CSV starts include
// the first heading and its ';', so a table of the other kind fails the check.
constexpr const char* kPdf = "%PDF-";
constexpr const char* kPlanCsv = "\xEF\xBB\xBF№ цепочки;";
constexpr const char* kVariantsCsv = "\xEF\xBB\xBFНоминальная мощность источника, Вт;";

// gtest builds a new fixture for each row, so each row runs in a TempFolder of its own and files
// written by one row never count for another.
class HeadlessPlan : public ::testing::TestWithParam<PlanCase> {
protected:
    // Runs the program in the test's folder, without a display, under the Russian locale: its status,
    // standard error and standard output.
    std::tuple<int, QString, QByteArray> Run(const std::vector<const char*>& args) const {
        QProcess p;
        // Starting from the system environment keeps PATH and the like. Only the names that could
        // give the program a display or a platform are dropped, along with the ones that would
        // override LANG's locale.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LC_ALL", "LC_NUMERIC"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
        // Programs that follow the XDG convention then look for their settings inside the test's
        // folder and not in the user's own.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(folder_.File("config")));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QString::fromStdString(folder_.Path()));
        QStringList arguments;
        for (const char* a : args) arguments << QString::fromUtf8(a);
        // DP_PROGRAM_PATH must be a string literal, because QStringLiteral only accepts one.
        p.start(QStringLiteral(DP_PROGRAM_PATH), arguments);
        // This waits up to 300000 ms, which is five minutes. A timeout is reported, but the status
        // and output are still read.
        EXPECT_TRUE(p.waitForFinished(300000));
        // A crash gives -1, which no row expects, so it fails the status check instead of passing
        // as exit code 0.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardError()), p.readAllStandardOutput()};
    }

    TempFolder folder_;
};

TEST_P(HeadlessPlan, WritesOrSaysWhyNot) {
    const PlanCase& row = GetParam();
    // Binary mode keeps the CRLF line ends exactly as written. The temporary stream closes at the
    // end of this statement, before the program starts.
    std::ofstream(folder_.File("line.csv"), std::ios::binary) << row.line;
    const auto [status, error, out] = Run(row.args);
    EXPECT_EQ(status, row.status) << error.toStdString();
    // An empty expectation demands silence on standard error. Otherwise only the given fragment
    // must appear, so the wording around it may change.
    if (*row.error == '\0')
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    else
        EXPECT_TRUE(error.contains(QString::fromUtf8(row.error))) << error.toStdString();
    // Each of the six names is checked both ways: a listed file must exist and an unlisted one
    // must not. A run that writes a stray file therefore fails as well.
    for (const char* file : {"plan.pdf", "plan.csv", "plan.PDF", "t.csv", "r.pdf", "v.csv"})
        EXPECT_EQ(QFile::exists(QString::fromStdString(folder_.File(file))),
                  std::find(row.written.begin(), row.written.end(), file) != row.written.end())
            << file;
    if (*row.starts != '\0') {
        QByteArray bytes = out;
        // When files are written, the first one listed is read. When none are, as in the
        // /dev/stdout rows, the captured standard output is read instead.
        if (!row.written.empty()) {
            QFile file(QString::fromStdString(folder_.File(row.written.front())));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            bytes = file.readAll();
        }
        EXPECT_TRUE(bytes.startsWith(row.starts)) << bytes.left(40).toStdString();
    } else {
        // A row with no expected start must print nothing on standard output, even when it writes
        // files.
        EXPECT_TRUE(out.isEmpty());
    }
}

// Each status-2 row targets one rejected argument, and its error piece is a fragment the message
// must contain. NoPlan uses Survey(300, 8), so regenerator 8 draws 200 and the run ends with
// status 1. SurveyAsChain passes with 150 sections, while SurveyLongerThanAChain is refused at
// 201.
INSTANTIATE_TEST_SUITE_P(
    Runs, HeadlessPlan,
    ::testing::Values(
        PlanCase{"Report", Survey(600), {"--plan", "plan.pdf", "line.csv"}, 0, "", {"plan.pdf"}, kPdf},
        PlanCase{"ReportNamedInCapitals",
                 Survey(100),
                 {"--plan", "plan.PDF", "line.csv"},
                 0,
                 "",
                 {"plan.PDF"},
                 kPdf},
        PlanCase{"TableBothWays",
                 Survey(600),
                 {"--plan=plan.csv", "--both-ways", "line.csv"},
                 0,
                 "",
                 {"plan.csv"},
                 kPlanCsv},
        PlanCase{"TableToAStream",
                 Survey(100),
                 {"--plan", "/dev/stdout", "--format", "csv", "line.csv"},
                 0,
                 "",
                 {},
                 kPlanCsv},
        PlanCase{"ReportToAStream",
                 Survey(100),
                 {"--plan", "/dev/stdout", "--format=pdf", "line.csv"},
                 0,
                 "",
                 {},
                 kPdf},
        PlanCase{
            "StreamWithoutAFormat", Survey(100), {"--plan", "/dev/stdout", "line.csv"}, 2, "--format", {}},
        PlanCase{"Margins",
                 Survey(100),
                 {"--plan", "plan.csv", "--power-margin", "10", "--current-margin", "5,5", "--anywhere",
                  "line.csv"},
                 0,
                 "",
                 {"plan.csv"},
                 kPlanCsv},
        PlanCase{"BadMargin",
                 Survey(100),
                 {"--plan", "plan.csv", "--power-margin", "-3", "line.csv"},
                 2,
                 "от 0 до 100",
                 {}},
        PlanCase{"Variants",
                 Survey(100),
                 {"--variants", "v.csv", "--max-voltage", "1500", "line.csv"},
                 0,
                 "",
                 {"v.csv"},
                 kVariantsCsv},
        PlanCase{"NoPlan", Survey(300, 8), {"--plan", "plan.pdf", "line.csv"}, 1, "R8 не питает ни один", {}},
        PlanCase{"NotPdfOrCsv", Survey(300), {"--plan", "plan.txt", "line.csv"}, 2, ".pdf или .csv", {}},
        PlanCase{"VariantsVaryTheRating",
                 Survey(100),
                 {"--variants", "v.csv", "--rating", "75", "line.csv"},
                 2,
                 "перебирают",
                 {}},
        PlanCase{"BadVoltage",
                 Survey(300),
                 {"--plan", "plan.pdf", "--max-voltage", "0", "line.csv"},
                 2,
                 "от 1 до",
                 {}},
        PlanCase{"BadRating",
                 Survey(300),
                 {"--plan", "plan.pdf", "--rating", "100", "line.csv"},
                 2,
                 "75 или 150",
                 {}},
        PlanCase{
            "BadChoke", Survey(300), {"--plan", "plan.pdf", "--choke=6", "line.csv"}, 2, "24 или 16", {}},
        PlanCase{"SettingWithoutPlan",
                 Survey(300),
                 {"--csv", "t.csv", "--both-ways", "line.csv"},
                 2,
                 "только вместе с --plan или --variants",
                 {}},
        PlanCase{"NoLine", Survey(300), {"--plan", {"plan.pdf"}}, 2, "нужен файл линии", {}},
        PlanCase{
            "NoColumns", "Пикет;Примечание\r\n1;ок\r\n", {"--plan", "plan.pdf", "line.csv"}, 2, "Пикет", {}},
        // No regenerator is given a power the table does not give: the columns it has and the one it
        // lacks are named, and nothing is planned.
        PlanCase{"NoPowerColumn",
                 "№ п/п;Длина участка, км;Диаметр жилы, мм;Пункт\r\n1;2,5;1,2;НРП 1\r\n2;3;1,2;НРП 2\r\n",
                 {"--plan", "plan.csv", "line.csv"},
                 2,
                 "нет столбца мощности регенераторов",
                 {}},
        PlanCase{"NoPowerColumnAsChain",
                 "Длина участка, км;Диаметр жилы, мм;Пункт\r\n2,5;1,2;НРП 1\r\n",
                 {"--csv", "t.csv", "line.csv"},
                 2,
                 "(в первой строке: «Длина участка, км», «Диаметр жилы, мм», «Пункт»)",
                 {}},
        PlanCase{"SurveyAsChain",
                 Survey(150),
                 {"--csv", "t.csv", "--report", "r.pdf", "line.csv"},
                 0,
                 "",
                 {"t.csv", "r.pdf"}},
        PlanCase{
            "SurveyLongerThanAChain", Survey(201), {"--csv", "t.csv", "line.csv"}, 2, "201 регенератор", {}}),
    RowNames());

// The plan's table holds the plan the window finds, chain by chain.
TEST(HeadlessPlanFiles, TableStartsWithEachChainItsEndsAndItsVoltage) {
    const TempFolder folder;
    std::ofstream(folder.File("line.csv"), std::ios::binary) << Survey(600);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only DISPLAY is removed here; the locale and the settings folder are set the same way as in
    // Run.
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(folder.File("config")));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QString::fromStdString(folder.Path()));
    p.start(QStringLiteral(DP_PROGRAM_PATH), {QStringLiteral("--plan"), QStringLiteral("plan.csv"),
                                              QStringLiteral("--both-ways"), QStringLiteral("line.csv")});
    ASSERT_TRUE(p.waitForFinished(300000));
    // Standard error is printed on failure, so the program's stated reason shows in the test log.
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    // The expected plan is computed in this process from the same file, with BothWays matching
    // --both-ways. The table is therefore compared with what PlanFeeding returns, not with fixed
    // numbers.
    const TSurveyRead read = ReadSurveyFile(folder.File("line.csv"));
    ASSERT_EQ(read.Fault, TSurveyFault::None);
    const TFeedingPlan plan = PlanFeeding(read.Survey.Line, {.BothWays = true});
    QFile file(QString::fromStdString(folder.File("plan.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Splitting on CRLF and skipping empty parts drops the trailing line end. What remains is the
    // heading plus one row per chain.
    QStringList rows = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // For example, a plan of 3 chains must give exactly 4 rows, so a missing or extra chain fails
    // here before any field is compared.
    ASSERT_EQ(rows.size(), static_cast<qsizetype>(plan.Chains.size()) + 1);
    for (size_t i = 0; i < plan.Chains.size(); ++i) {
        const TPlannedChain& c = plan.Chains[i];
        // Only the first four fields are compared: the chain number counted from 1, the chain's
        // First and Last, and its U_RP. Row i + 1 is used because row 0 is the heading.
        EXPECT_EQ(rows[static_cast<qsizetype>(i) + 1].split(u';').mid(0, 4),
                  (QStringList{QString::number(i + 1), QString::number(c.First), QString::number(c.Last),
                               QString::number(c.U_RP)}));
    }
}

} // namespace
} // namespace dp::test
