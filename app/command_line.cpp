/*
 * Turns the program's arguments into one TCommandLine: the action to take, the files involved and
 * the plan's settings. A single pass sorts each argument into a file name, one of the program's
 * options, a plan setting or a toolkit option, and it stops at the first malformed or repeated
 * one. After the pass, Help and Version are answered first, and then the combinations are checked:
 * one chain file that exists, and which outputs may go together with which settings. Every refusal
 * goes through Fail, which fills only Action and Message. Output and chain paths are made
 * absolute.
 */
#include "app/command_line.h"

#include "document/disk_names.h"
#include "document/own_files.h"
#include "util/atomic_file.h"
#include "util/file_path.h"
#include "util/uStrUtils.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>

#include <sys/stat.h>

namespace dp {

namespace {

// The toolkit's own options: those that take a value, and those that do not.
constexpr std::array kToolkitValueOptions = {
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin",     "-display",
    "-style",    "-stylesheet",         "-session",       "-name",       "-title",
    "-geometry", "-qwindowgeometry",    "-qwindowtitle",  "-qwindowicon"};
// Toolkit options that take no value: the parse lets them pass and asks nothing more of them.
constexpr std::array kToolkitFlags = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};

// Accepts a name as listed or with one more leading dash, so "-style" and "--style" both match; a
// "-style=NAME" form does not match.
template <size_t N> bool IsOneOf(const std::string& arg, const std::array<const char*, N>& names) {
    return std::any_of(names.begin(), names.end(),
                       [&](const char* n) { return arg == n || arg == std::string("-") + n; });
}

// Used only in messages. With no arguments the fixed name is used; otherwise it is the last part
// of argv[0], so "/usr/bin/raschet-dp" gives "raschet-dp".
QString ProgramName(const std::vector<std::string>& arguments) {
    return arguments.empty() ? QStringLiteral("raschet-dp")
                             : QFileInfo(ShownFileName(arguments.front())).fileName();
}

// stat follows links, and a path that does not exist gives false, so a new file still to be
// created passes as "not a folder".
bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// QString::arg fills every %1, so each usage line names the program.
QString HelpText(const QString& program) {
    return QStringLiteral(
               "Использование: %1 [ФАЙЛ]\n"
               "       %1 [--report ОТЧЕТ.pdf] [--csv ТАБЛИЦА.csv] [ФАЙЛ]\n"
               "       %1 --plan ПЛАН [--format csv|pdf] [--max-voltage В] [--rating 75|150]\n"
               "          [--choke 24|16] [--both-ways] [--anywhere] [--power-margin %]\n"
               "          [--current-margin %] ЛИНИЯ\n"
               "       %1 --variants ВАРИАНТЫ.csv [--max-voltage В] [--anywhere]\n"
               "          [--power-margin %] [--current-margin %] ЛИНИЯ\n"
               "Расчет дистанционного питания цепочки линейных регенераторов.\n"
               "\n"
               "  ФАЙЛ                файл цепочки, который открыть в окне (в окне уже запущенной\n"
               "                      программы с тем же файлом настроек, если она есть)\n"
               "  --report ОТЧЕТ.pdf  записать отчет о цепочке в PDF, без окна\n"
               "  --csv ТАБЛИЦА.csv   записать таблицу цепочки в CSV, без окна\n"
               "  --plan ПЛАН         записать план питания ЛИНИИ (таблицы участков или файла\n"
               "                      цепочки): отчет, если ПЛАН оканчивается на .pdf, таблицу,\n"
               "                      если на .csv; без окна\n"
               "  --format csv|pdf    в каком виде записать план, если имя файла этого не\n"
               "                      говорит (например, /dev/stdout)\n"
               "  --variants ВАРИАНТЫ.csv\n"
               "                      записать таблицу вариантов: план ЛИНИИ для источников 75 и\n"
               "                      150 Вт, дросселей 24 и 16, питания в одну и в обе стороны\n"
               "  --max-voltage В     наибольшее напряжение источников, целые вольты (2000)\n"
               "  --rating 75|150     мощность источников, Вт (150)\n"
               "  --choke 24|16       дроссель: 24 РЛ или 16 SM (16)\n"
               "  --both-ways         пункт питает линию в обе стороны (иначе каждый источник\n"
               "                      питает цепочку после себя)\n"
               "  --anywhere          источники в любом месте линии (иначе, если в линии есть\n"
               "                      пункты питания, только на них и в концах линии)\n"
               "  --power-margin %    запас по мощности источника, проценты (0)\n"
               "  --current-margin %  запас по току источника, проценты (0)\n"
               "  -h, --help          показать эту справку и выйти\n"
               "  -v, --version       показать версию программы и выйти\n"
               "\n"
               "ФАЙЛ - файл цепочки или таблица участков (CSV или с табуляциями, первая строка\n"
               "называет столбцы). С --report и --csv считается ФАЙЛ, а без него рабочая цепочка\n"
               "из файла настроек; дисплей не нужен. Код выхода: 0 - файлы записаны, 1 - расчет\n"
               "цепочки не дает результатов или плана питания нет, 2 - ошибка в параметрах, файл\n"
               "не читается или не записывается, 130 и 143 - прервано сигналом SIGINT (Ctrl+C)\n"
               "или SIGTERM.\n")
        .arg(program);
}

// The option of a file to write without a window ("--report", "--csv", "--plan") or of a plan's
// setting, given as "--report FILE" or "--report=FILE"; empty for any other argument.
std::string ExportOption(const std::string& arg) {
    // Matches the bare option or the option followed directly by '=': "--report=a.pdf" gives
    // "--report", while "--reports" gives nothing because the next character is not '='. It
    // returns the option, not the argument, so the caller gets the value by cutting off the option
    // and the '='.
    for (const std::string option : {"--report", "--csv", "--plan", "--variants", "--format", "--max-voltage",
                                     "--rating", "--choke", "--power-margin", "--current-margin"}) {
        if (arg == option ||
            (arg.starts_with(option) && arg.size() > option.size() && arg[option.size()] == '='))
            return option;
    }
    return {};
}

// The format a plan's file is named for ("pdf" or "csv", in any case), or none.
QString PlanFileFormat(const std::string& path) {
    const QString name = ShownFileName(path).toLower();
    if (name.endsWith(QStringLiteral(".pdf"))) return QStringLiteral("pdf");
    if (name.endsWith(QStringLiteral(".csv"))) return QStringLiteral("csv");
    return {};
}

// Takes the value of a plan's setting; why it is refused, or nothing.
QString TakePlanSetting(const std::string& option, const std::string& value, TPlanSettings& plan) {
    const QString shown = ShownFileName(value);
    if (option == "--max-voltage") {
        int32_t volts = 0;
        // TryStrToInt rejects text that is not an integer, and the range 1..kMostPlanVoltage
        // rejects zero, negative values and values that are too high.
        if (!TryStrToInt(value, volts) || volts < 1 || volts > kMostPlanVoltage)
            return QStringLiteral("наибольшее напряжение --max-voltage - целые вольты от 1 до %1, а не %2")
                .arg(kMostPlanVoltage)
                .arg(shown);
        plan.HighestVoltage = volts;
    } else if (option == "--rating") {
        if (value != "75" && value != "150")
            return QStringLiteral("мощность источников --rating - 75 или 150, а не %1").arg(shown);
        // Only the two exact spellings get this far, so "75" sets Is75W and "150" clears it.
        plan.Is75W = value == "75";
    } else if (option == "--choke") {
        if (value != "24" && value != "16")
            return QStringLiteral("дроссель --choke - 24 или 16, а не %1").arg(shown);
        plan.Choke = value == "24" ? TChoke::R24 : TChoke::R16;
    } else if (option == "--power-margin" || option == "--current-margin") {
        double percent = 0.0;
        // The condition is written as a negated range so that a NaN, which fails every comparison,
        // is refused too; 0 is allowed and 100 is not.
        if (!TryStrToFloatAnySeparator(value, percent) || !(percent >= 0.0 && percent < 100.0))
            return QStringLiteral("запас %1 - проценты от 0 до 100 (не включая 100), а не %2")
                .arg(QString::fromLatin1(option), shown);
        (option == "--power-margin" ? plan.PowerMargin : plan.CurrentMargin) = percent;
    }
    return {};
}

// The message ends with a hint to run --help. Every other field keeps its default.
TCommandLine Fail(const QString& program, const QString& text) {
    TCommandLine c;
    c.Action = TCommandLine::TAction::Error;
    c.Message = program + QStringLiteral(": ") + text + QStringLiteral("\nСправка: ") + program +
                QStringLiteral(" --help\n");
    return c;
}

} // namespace

// arguments[0] is the program itself, so the loop starts at 1. Any return inside the loop ends the
// parse at the first bad argument.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    const QString program = ProgramName(arguments);
    TCommandLine c;
    bool optionsEnd = false;
    std::vector<std::string> files;
    std::vector<std::string> planOptions; // the plan's settings given
    QString format;                       // --format
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        const QString shown = ShownFileName(arg);
        // After "--", every argument counts as a file. A lone "-" and anything without a leading
        // dash count as files too; they are checked only after the loop.
        if (optionsEnd || !arg.starts_with('-') || arg == "-") {
            files.push_back(arg);
        } else if (arg == "--") {
            optionsEnd = true;
        } else if (arg == "-h" || arg == "--help") {
            // Help wins over Version in either order, because Version never replaces Help (see the
            // "-v" branch).
            c.Action = TCommandLine::TAction::Help;
        } else if (arg == "--both-ways" || arg == "--anywhere") {
            // The flags go into planOptions under their own spelling, so a repeat is refused and
            // the later checks for --variants and for plan-only options can find them.
            if (std::find(planOptions.begin(), planOptions.end(), arg) != planOptions.end())
                return Fail(program, QStringLiteral("параметр %1 указан дважды").arg(shown));
            planOptions.push_back(arg);
            if (arg == "--both-ways") c.Plan.BothWays = true;
            if (arg == "--anywhere") c.Plan.AtStations = false;
        } else if (const std::string option = ExportOption(arg); !option.empty()) {
            const QString optionName = QString::fromLatin1(option);
            std::string value;
            // In the "=" form the value is everything after the '='; "--report=" leaves it empty.
            // Otherwise the next argument is taken whatever it looks like: "--report --csv" names
            // the report "--csv".
            if (arg.size() > option.size()) {
                value = arg.substr(option.size() + 1);
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            }
            if (value.empty())
                return Fail(program, QStringLiteral("у параметра %1 нет значения").arg(optionName));
            // --format is checked at once and only the exact lowercase "csv" or "pdf" is accepted.
            // It is kept apart from planOptions, so it is never counted as a plan setting.
            if (option == "--format") {
                if (!format.isEmpty())
                    return Fail(program, QStringLiteral("параметр %1 указан дважды").arg(optionName));
                if (value != "csv" && value != "pdf")
                    return Fail(
                        program,
                        QStringLiteral("формат --format - csv или pdf, а не %1").arg(ShownFileName(value)));
                format = QString::fromStdString(value);
                continue;
            }
            // Everything except the four output options is a plan setting. It is recorded before
            // its value is checked, so a repeated option is reported as a repeat even when its
            // first value was bad.
            if (option != "--report" && option != "--csv" && option != "--plan" && option != "--variants") {
                if (std::find(planOptions.begin(), planOptions.end(), option) != planOptions.end())
                    return Fail(program, QStringLiteral("параметр %1 указан дважды").arg(optionName));
                planOptions.push_back(option);
                if (const QString why = TakePlanSetting(option, value, c.Plan); !why.isEmpty())
                    return Fail(program, why);
                continue;
            }
            // Only the four output options are left here, so the last alternative is --variants.
            std::string& target = option == "--report" ? c.ReportFile
                                  : option == "--csv"  ? c.CsvFile
                                  : option == "--plan" ? c.PlanFile
                                                       : c.VariantsFile;
            if (!target.empty())
                return Fail(program, QStringLiteral("параметр %1 указан дважды").arg(optionName));
            // A folder is refused while parsing. A missing file is allowed, since it is an output
            // that will be created.
            if (IsFolder(value))
                return Fail(program,
                            QStringLiteral("это папка, а не файл для записи: %1").arg(ShownFileName(value)));
            target = AbsolutePath(value);
        } else if (arg == "-v" || arg == "--version") {
            // Version is set only when Help has not been seen, keeping Help ahead of Version.
            if (c.Action != TCommandLine::TAction::Help) c.Action = TCommandLine::TAction::Version;
        } else if (IsOneOf(arg, kToolkitValueOptions)) {
            // The toolkit's value is skipped unread, even when it starts with a dash.
            if (i + 1 >= arguments.size())
                return Fail(program, QStringLiteral("у параметра %1 нет значения").arg(shown));
            ++i; // its value
        } else if (!IsOneOf(arg, kToolkitFlags)) {
            return Fail(program, QStringLiteral("неизвестный параметр %1").arg(shown));
        }
    }
    // Help and Version are answered before the checks that follow, so "--help a b" prints the help
    // despite two files. An unknown option anywhere still fails, because the loop returns at it.
    if (c.Action == TCommandLine::TAction::Help) {
        c.Message = HelpText(program);
        return c;
    }
    if (c.Action == TCommandLine::TAction::Version) {
        c.Message = program + QStringLiteral(" ") + QStringLiteral(DP_VERSION) + u'\n';
        return c;
    }
    // Extra names are counted only here, after the loop.
    if (files.size() > 1) return Fail(program, QStringLiteral("можно открыть только один файл цепочки"));
    if (!files.empty()) {
        const QString shown = ShownFileName(files.front());
        struct stat st;
        // Any stat failure, not only a missing file, is reported as "no such file".
        if (::stat(files.front().c_str(), &st) != 0)
            return Fail(program, QStringLiteral("нет такого файла: %1").arg(shown));
        if (S_ISDIR(st.st_mode))
            return Fail(program, QStringLiteral("это папка, а не файл цепочки: %1").arg(shown));
        c.ChainFile = AbsolutePath(files.front());
    }
    // --format with only --variants is refused as well, because variants are always CSV.
    if (!format.isEmpty() && c.PlanFile.empty())
        return Fail(program, QStringLiteral("параметр --format действует только вместе с --plan"));
    if (!c.PlanFile.empty() || !c.VariantsFile.empty()) {
        // At most one of the two can stay non-empty past the next check, so target is the output
        // being written.
        const std::string& target = c.PlanFile.empty() ? c.VariantsFile : c.PlanFile;
        if (!c.PlanFile.empty() && !c.VariantsFile.empty())
            return Fail(program,
                        QStringLiteral("план (--plan) и варианты (--variants) пишутся по отдельности"));
        if (!c.ReportFile.empty() || !c.CsvFile.empty())
            return Fail(program,
                        QStringLiteral("план (--plan, --variants) пишется без отчета и таблицы цепочки "
                                       "(--report, --csv)"));
        if (c.ChainFile.empty())
            return Fail(program, QStringLiteral("для плана (--plan, --variants) нужен файл линии"));
        // The output may not be the line being read or any other file OwnFileAt reports as the
        // program's own; the refusal gives the reason OwnFileRefusal returns for that kind.
        if (const std::optional<TOwnFile> own = OwnFileAt(target, {{TOwnFileKind::Line, c.ChainFile}}))
            return Fail(program, QString::fromStdString(OwnFileRefusal(own->Kind, TOutputKind::Plan)) +
                                     QStringLiteral(": ") + ShownFileName(own->Path));
        // Worked cases: "out.PDF" gives PDF; "/dev/stdout --format csv" gives CSV; "out.csv
        // --format pdf" is refused as a mismatch; "out.txt" with no --format is refused.
        if (!c.PlanFile.empty()) {
            const QString named = PlanFileFormat(c.PlanFile);
            if (format.isEmpty() && named.isEmpty())
                return Fail(program, QStringLiteral("план записывается в файл .pdf или .csv (или в формате "
                                                    "--format csv|pdf), а не в %1")
                                         .arg(ShownFileName(c.PlanFile)));
            if (!format.isEmpty() && !named.isEmpty() && format != named)
                return Fail(program, QStringLiteral("формат --format %1 не совпадает с именем файла %2")
                                         .arg(format, ShownFileName(c.PlanFile)));
            c.PlanAsPdf = (format.isEmpty() ? named : format) == QStringLiteral("pdf");
        } else {
            // Variants cycle through every rating, choke and feeding direction themselves. Of the
            // plan settings, only --max-voltage, --anywhere and the margins may be given with
            // them.
            for (const char* varied : {"--rating", "--choke", "--both-ways"})
                if (std::find(planOptions.begin(), planOptions.end(), varied) != planOptions.end())
                    return Fail(program, QStringLiteral("параметр %1 не действует с --variants: варианты "
                                                        "перебирают его сами")
                                             .arg(QString::fromLatin1(varied)));
            // Only a name ending in .pdf is refused; any other name, with or without a suffix, is
            // written as CSV.
            if (PlanFileFormat(c.VariantsFile) == QStringLiteral("pdf"))
                return Fail(program, QStringLiteral("варианты записываются таблицей CSV, а не в %1")
                                         .arg(ShownFileName(c.VariantsFile)));
        }
        c.Action = TCommandLine::TAction::Export;
        return c;
    }
    // Plan settings given without --plan or --variants are refused, and the message names the
    // first one.
    if (!planOptions.empty())
        return Fail(program, QStringLiteral("параметр %1 действует только вместе с --plan или --variants")
                                 .arg(QString::fromStdString(planOptions.front())));
    if (!c.ReportFile.empty() || !c.CsvFile.empty()) {
        // The files themselves are compared, whatever names them (a link, another spelling of a
        // folder): the second write would replace the first, or the chain it was made from.
        if (!c.ReportFile.empty() && !c.CsvFile.empty() && SameFile(c.ReportFile, c.CsvFile) &&
            !IsStreamTarget(c.CsvFile))
            return Fail(program, QStringLiteral("отчет и таблицу нельзя записать в один файл: %1")
                                     .arg(ShownFileName(c.CsvFile)));
        // Each output is checked against the chain file it is made from; when no chain file was
        // given, ChainFile is empty.
        for (const std::string& target : {c.ReportFile, c.CsvFile}) {
            if (target.empty()) continue;
            if (const std::optional<TOwnFile> own = OwnFileAt(target, {{TOwnFileKind::Chain, c.ChainFile}}))
                return Fail(program,
                            QString::fromStdString(OwnFileRefusal(own->Kind, TOutputKind::ReportOrTable)) +
                                QStringLiteral(": ") + ShownFileName(own->Path));
        }
        // Export is set only when a report or a table was asked for.
        c.Action = TCommandLine::TAction::Export;
    }
    // With no output asked for, Action stays Window, and ChainFile, if given, is the file the
    // window opens.
    return c;
}

} // namespace dp
