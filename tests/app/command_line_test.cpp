// The command line: help and version, the toolkit's own options let through, a chain file that must
// exist, and what a bad argument does to the real program (a message, status 2, no window).
#include "app/command_line.h"
#include "calc/plan.h"
#include "tests/support/row_names.h"
#include "tests/support/temp_folder.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace dp::test {
namespace {

using dp::test::PrintTo;

using TAction = TCommandLine::TAction;

// One row of the argument table: the arguments, the action the parser must choose, and a piece of
// text its message must contain.
struct ParseCase {
    const char* name;
    QStringList args; // after the program's name; "FILE" stands for an existing file, "DIR" for a folder
    TAction action;
    const char* message; // a piece of the message, "" for none
};

// Each test gets its own temporary folder, and file_ names a file inside it that exists only once
// the test body has written it.
class CommandLine : public ::testing::TestWithParam<ParseCase> {
protected:
    TempFolder folder_;
    // Declared after folder_ so that folder_ is already constructed when File is called, since
    // members are initialized in declaration order.
    const std::string file_ = folder_.File("line.dpchain");
};

TEST_P(CommandLine, ReadsWhatIsAskedFor) {
    // Writes a minimal chain so that "FILE" names an existing regular file; the temporary stream
    // is flushed and closed at the end of the statement, before the arguments are parsed.
    std::ofstream(file_) << "[COMMON]\n";
    // The first element stands in the program-name position, so the arguments that follow are read
    // as they would be after the program's name.
    std::vector<std::string> args{"/usr/bin/raschet-dp"};
    for (const QString& a : GetParam().args)
        args.push_back(a == QLatin1String("FILE")  ? file_
                       : a == QLatin1String("DIR") ? folder_.Path()
                                                   : a.toStdString());
    const TCommandLine c = ParseCommandLine(args);
    EXPECT_EQ(c.Action, GetParam().action);
    // For rows whose piece is "", contains() of an empty string is true, so those rows check only
    // the action.
    EXPECT_TRUE(c.Message.contains(QString::fromUtf8(GetParam().message))) << c.Message.toStdString();
    if (GetParam().action == TAction::Error) {
        // Every error message must begin with the program's name and a colon, whatever went wrong.
        EXPECT_TRUE(c.Message.startsWith(QStringLiteral("raschet-dp: ")));
    }
    // ChainFile is expected only for Window or Export rows that name FILE; "TwoFiles" and
    // "ReportOverTheChain" mention FILE but are errors, so ChainFile must stay empty there.
    const bool opensFile = (GetParam().action == TAction::Window || GetParam().action == TAction::Export) &&
                           GetParam().args.contains(QStringLiteral("FILE"));
    EXPECT_EQ(c.ChainFile, opensFile ? file_ : std::string());
    // The files to write, made absolute from the current folder.
    for (const auto& [option, file] : {std::pair{"--report", c.ReportFile}, std::pair{"--csv", c.CsvFile}}) {
        const qsizetype at = GetParam().args.indexOf(QString::fromLatin1(option));
        // value() returns an empty string when the option is the last word; "--report=r.pdf" is
        // not found by indexOf either, so such rows leave the file path unchecked.
        const QString given = at >= 0 ? GetParam().args.value(at + 1) : QString();
        // Only Export rows carry output files, so error and window rows skip this comparison.
        if (GetParam().action == TAction::Export && !given.isEmpty()) {
            EXPECT_EQ(file, QFileInfo(given).absoluteFilePath().toStdString()) << option;
        }
    }
}

// Help wins whether it comes before a missing file or after export options; "HelpBeforeAnError"
// and "HelpBeforeAnExport" fix both orders.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    ::testing::Values(
        ParseCase{"Nothing", {}, TAction::Window, ""},
        ParseCase{"Help", {"--help"}, TAction::Help, "Использование: raschet-dp [ФАЙЛ]"},
        ParseCase{"ShortHelp", {"-h"}, TAction::Help, "--version"},
        ParseCase{"Version", {"--version"}, TAction::Version, "raschet-dp 1."},
        ParseCase{"HelpBeforeAnError", {"--help", "nowhere.dpchain"}, TAction::Help, ""},
        ParseCase{"AFile", {"FILE"}, TAction::Window, ""},
        ParseCase{"AFileAfterTheEndOfOptions", {"--", "FILE"}, TAction::Window, ""},
        ParseCase{"ToolkitOptions", {"-platform", "offscreen", "-reverse", "FILE"}, TAction::Window, ""},
        ParseCase{"ToolkitOptionWithoutValue", {"-style"}, TAction::Error, "нет значения"},
        ParseCase{"UnknownOption", {"--bogus"}, TAction::Error, "неизвестный параметр --bogus"},
        ParseCase{"MissingFile", {"nowhere.dpchain"}, TAction::Error, "нет такого файла: nowhere.dpchain"},
        ParseCase{"AFolder", {"DIR"}, TAction::Error, "это папка"},
        ParseCase{"TwoFiles", {"FILE", "FILE"}, TAction::Error, "только один файл"},
        ParseCase{
            "ReportAndTableOfAFile", {"--report", "r.pdf", "--csv", "t.csv", "FILE"}, TAction::Export, ""},
        ParseCase{"TableOfTheWorkingChain", {"--csv", "t.csv"}, TAction::Export, ""},
        ParseCase{"ReportWithEquals", {"--report=r.pdf"}, TAction::Export, ""},
        ParseCase{"ReportWithoutFile", {"--report"}, TAction::Error, "у параметра --report нет значения"},
        ParseCase{"TableTwice",
                  {"--csv", "a.csv", "--csv", "b.csv"},
                  TAction::Error,
                  "параметр --csv указан дважды"},
        ParseCase{"OneFileForBoth", {"--report", "a", "--csv", "a"}, TAction::Error, "в один файл"},
        ParseCase{"ReportIntoAFolder", {"--report", "DIR"}, TAction::Error, "это папка, а не файл"},
        ParseCase{"ReportOverTheChain",
                  {"--report", "FILE", "FILE"},
                  TAction::Error,
                  "файл цепочки нельзя заменить"},
        ParseCase{"HelpBeforeAnExport", {"--csv", "t.csv", "--help"}, TAction::Help, "--report"}),
    RowNames());

// The plan's options: the format by the name or by --format, the settings, the variants.
struct PlanParseCase {
    // One plan row: a non-empty message marks an error row, so error rows give only name,
    // arguments and message, and the defaults below fill the rest.
    const char* name;
    QStringList args;    // after the program's name; "FILE" stands for an existing file
    const char* message; // a piece of the error, "" for none
    // Expected PlanAsPdf for success rows; false means the plan is written as CSV.
    bool pdf = false;
    // True when the row expects VariantsFile to be set instead of PlanFile.
    bool variants = false;
    // Compared whole, so every setting not named on the command line must keep its default value.
    TPlanSettings settings = {};
};

// Same layout as the chain fixture, but the existing file is named line.csv.
class PlanCommandLine : public ::testing::TestWithParam<PlanParseCase> {
protected:
    TempFolder folder_;
    const std::string file_ = folder_.File("line.csv");
};

TEST_P(PlanCommandLine, TakesTheFormatAndSettings) {
    // Gives "FILE" content: a header line and one data row, with CRLF line ends.
    std::ofstream(file_) << "Сопротивление участка, Ом;Мощность регенератора, Вт\r\n1;1\r\n";
    std::vector<std::string> args{"/usr/bin/raschet-dp"};
    for (const QString& a : GetParam().args)
        args.push_back(a == QLatin1String("FILE") ? file_ : a.toStdString());
    const TCommandLine c = ParseCommandLine(args);
    // Error rows check only the action and the message piece, then return before any plan fields
    // are compared.
    if (*GetParam().message != '\0') {
        EXPECT_EQ(c.Action, TAction::Error);
        EXPECT_TRUE(c.Message.contains(QString::fromUtf8(GetParam().message))) << c.Message.toStdString();
        return;
    }
    // ASSERT stops the test here on a non-export result and prints the parser's message, so the
    // plan fields are never read from a failed parse.
    ASSERT_EQ(c.Action, TAction::Export) << c.Message.toStdString();
    EXPECT_EQ(c.PlanAsPdf, GetParam().pdf);
    // In every success row exactly one output is set: variants rows fill VariantsFile and leave
    // PlanFile empty, plan rows do the opposite.
    EXPECT_EQ(c.VariantsFile.empty(), !GetParam().variants);
    EXPECT_EQ(c.PlanFile.empty(), GetParam().variants);
    // In "Settings", "12,5" with a decimal comma must become 12.5, "--current-margin=5" must
    // become 5.0, and "--anywhere" must turn AtStations off.
    EXPECT_EQ(c.Plan, GetParam().settings);
}

// The plan format comes from the file extension regardless of case, or from --format for a name
// without one such as /dev/stdout; a --format that contradicts the extension is an error, and a
// margin of 100 is already out of range.
INSTANTIATE_TEST_SUITE_P(
    Arguments, PlanCommandLine,
    ::testing::Values(
        PlanParseCase{"PdfByName", {"--plan", "p.pdf", "FILE"}, "", true},
        PlanParseCase{"PdfByAnUpperCaseName", {"--plan", "P.PDF", "FILE"}, "", true},
        PlanParseCase{"CsvByName", {"--plan", "p.Csv", "FILE"}, "", false},
        PlanParseCase{"StreamAsCsv", {"--plan", "/dev/stdout", "--format", "csv", "FILE"}, "", false},
        PlanParseCase{"StreamAsPdf", {"--format=pdf", "--plan", "/dev/stdout", "FILE"}, "", true},
        PlanParseCase{"StreamWithoutFormat", {"--plan", "/dev/stdout", "FILE"}, "--format csv|pdf"},
        PlanParseCase{"FormatAgainstTheName", {"--plan", "p.csv", "--format", "pdf", "FILE"}, "не совпадает"},
        PlanParseCase{"UnknownFormat", {"--plan", "p.csv", "--format", "xls", "FILE"}, "csv или pdf"},
        PlanParseCase{
            "FormatWithoutPlan", {"--csv", "t.csv", "--format", "csv", "FILE"}, "только вместе с --plan"},
        PlanParseCase{"Settings",
                      {"--plan", "p.csv", "--anywhere", "--power-margin", "12,5", "--current-margin=5",
                       "--both-ways", "--max-voltage", "1500", "FILE"},
                      "",
                      false,
                      false,
                      {.HighestVoltage = 1500,
                       .BothWays = true,
                       .AtStations = false,
                       .PowerMargin = 12.5,
                       .CurrentMargin = 5.0}},
        PlanParseCase{
            "MarginOfAHundred", {"--plan", "p.csv", "--power-margin", "100", "FILE"}, "от 0 до 100"},
        PlanParseCase{
            "MarginNotANumber", {"--plan", "p.csv", "--current-margin", "много", "FILE"}, "от 0 до 100"},
        PlanParseCase{
            "AnywhereTwice", {"--plan", "p.csv", "--anywhere", "--anywhere", "FILE"}, "указан дважды"},
        PlanParseCase{
            "MarginWithoutPlan", {"--power-margin", "5", "FILE"}, "только вместе с --plan или --variants"},
        PlanParseCase{"Variants",
                      {"--variants", "v.csv", "--max-voltage", "1800", "--power-margin", "5", "FILE"},
                      "",
                      false,
                      true,
                      {.HighestVoltage = 1800, .PowerMargin = 5.0}},
        PlanParseCase{"VariantsWithARating", {"--variants", "v.csv", "--rating", "75", "FILE"}, "перебирают"},
        PlanParseCase{"VariantsAsPdf", {"--variants", "v.pdf", "FILE"}, "таблицей CSV"},
        PlanParseCase{
            "VariantsAndPlan", {"--variants", "v.csv", "--plan", "p.csv", "FILE"}, "по отдельности"},
        PlanParseCase{"VariantsOverTheLine", {"--variants", "FILE", "FILE"}, "нельзя заменить"}),
    RowNames());

// The real program: help and errors come without a display and without a window.
TEST(CommandLineProgram, AnswersOnTheTerminalWithoutADisplay) {
    // Removes the display variables and any platform override from a copy of this process's
    // environment, so the child runs with no display at all.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    // Starts the built program with the given arguments, waits up to ten seconds, and returns its
    // exit code, standard output and standard error decoded as UTF-8.
    const auto run = [&](const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(DP_PROGRAM_PATH), args);
        // EXPECT rather than ASSERT, because googletest's ASSERT macros can only be used in
        // functions returning void and this lambda returns a tuple.
        EXPECT_TRUE(p.waitForFinished(10000));
        return std::tuple{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                          QString::fromUtf8(p.readAllStandardError())};
    };
    // Help must go to standard output with status 0 and nothing on standard error.
    const auto [helpCode, helpOut, helpErr] = run({QStringLiteral("--help")});
    EXPECT_EQ(helpCode, 0);
    EXPECT_TRUE(helpOut.contains(QStringLiteral("--version")));
    EXPECT_TRUE(helpErr.isEmpty()) << helpErr.toStdString();
    // An unknown option must give the bad-arguments status, an empty standard output, and the
    // message on standard error.
    const auto [badCode, badOut, badErr] = run({QStringLiteral("--bogus")});
    EXPECT_EQ(badCode, kBadArgumentsStatus);
    EXPECT_TRUE(badOut.isEmpty());
    EXPECT_TRUE(badErr.contains(QStringLiteral("неизвестный параметр --bogus"))) << badErr.toStdString();
    // An absolute path that does not exist fails the same way as an unknown option.
    const auto [missingCode, missingOut, missingErr] = run({QStringLiteral("/nowhere/line.dpchain")});
    EXPECT_EQ(missingCode, kBadArgumentsStatus);
    EXPECT_TRUE(missingErr.contains(QStringLiteral("нет такого файла"))) << missingErr.toStdString();
}

} // namespace
} // namespace dp::test
