#include "app/command_line.h"

#include "util/atomic_file.h"
#include "util/file_path.h"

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
constexpr std::array kToolkitFlags = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};

template <size_t N> bool IsOneOf(const std::string& arg, const std::array<const char*, N>& names) {
    return std::any_of(names.begin(), names.end(),
                       [&](const char* n) { return arg == n || arg == std::string("-") + n; });
}

QString ProgramName(const std::vector<std::string>& arguments) {
    return arguments.empty() ? QStringLiteral("raschet-dp")
                             : QFileInfo(ShownFileName(arguments.front())).fileName();
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString HelpText(const QString& program) {
    return QStringLiteral(
               "Использование: %1 [ФАЙЛ]\n"
               "       %1 [--report ОТЧЕТ.pdf] [--csv ТАБЛИЦА.csv] [ФАЙЛ]\n"
               "Расчет дистанционного питания цепочки линейных регенераторов.\n"
               "\n"
               "  ФАЙЛ                файл цепочки, который открыть в окне (в окне уже запущенной\n"
               "                      программы с тем же файлом настроек, если она есть)\n"
               "  --report ОТЧЕТ.pdf  записать отчет о цепочке в PDF, без окна\n"
               "  --csv ТАБЛИЦА.csv   записать таблицу цепочки в CSV, без окна\n"
               "  -h, --help          показать эту справку и выйти\n"
               "  -v, --version       показать версию программы и выйти\n"
               "\n"
               "С --report и --csv считается ФАЙЛ цепочки, а без него рабочая цепочка из файла\n"
               "настроек; дисплей не нужен. Код выхода: 0 - файлы записаны, 1 - расчет цепочки не\n"
               "дает результатов, 2 - ошибка в параметрах, цепочка не читается или файл не\n"
               "записывается, 130 и 143 - прервано сигналом SIGINT (Ctrl+C) или SIGTERM.\n")
        .arg(program);
}

// The option of a file to write without a window ("--report", "--csv"), given as "--report FILE" or
// "--report=FILE"; empty for any other argument.
std::string ExportOption(const std::string& arg) {
    for (const std::string option : {"--report", "--csv"}) {
        if (arg == option ||
            (arg.starts_with(option) && arg.size() > option.size() && arg[option.size()] == '='))
            return option;
    }
    return {};
}

TCommandLine Fail(const QString& program, const QString& text) {
    TCommandLine c;
    c.Action = TCommandLine::TAction::Error;
    c.Message = program + QStringLiteral(": ") + text + QStringLiteral("\nСправка: ") + program +
                QStringLiteral(" --help\n");
    return c;
}

} // namespace

QString ShownFileName(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    const QString program = ProgramName(arguments);
    TCommandLine c;
    bool optionsEnd = false;
    std::vector<std::string> files;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        const QString shown = ShownFileName(arg);
        if (optionsEnd || !arg.starts_with('-') || arg == "-") {
            files.push_back(arg);
        } else if (arg == "--") {
            optionsEnd = true;
        } else if (arg == "-h" || arg == "--help") {
            c.Action = TCommandLine::TAction::Help;
        } else if (const std::string option = ExportOption(arg); !option.empty()) {
            const QString optionName = QString::fromLatin1(option);
            std::string& target = option == "--report" ? c.ReportFile : c.CsvFile;
            std::string value;
            if (arg.size() > option.size()) {
                value = arg.substr(option.size() + 1);
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            }
            if (value.empty())
                return Fail(program, QStringLiteral("у параметра %1 нет значения").arg(optionName));
            if (!target.empty())
                return Fail(program, QStringLiteral("параметр %1 указан дважды").arg(optionName));
            if (IsFolder(value))
                return Fail(program,
                            QStringLiteral("это папка, а не файл для записи: %1").arg(ShownFileName(value)));
            target = AbsolutePath(value);
        } else if (arg == "-v" || arg == "--version") {
            if (c.Action != TCommandLine::TAction::Help) c.Action = TCommandLine::TAction::Version;
        } else if (IsOneOf(arg, kToolkitValueOptions)) {
            if (i + 1 >= arguments.size())
                return Fail(program, QStringLiteral("у параметра %1 нет значения").arg(shown));
            ++i; // its value
        } else if (!IsOneOf(arg, kToolkitFlags)) {
            return Fail(program, QStringLiteral("неизвестный параметр %1").arg(shown));
        }
    }
    if (c.Action == TCommandLine::TAction::Help) {
        c.Message = HelpText(program);
        return c;
    }
    if (c.Action == TCommandLine::TAction::Version) {
        c.Message = program + QStringLiteral(" ") + QStringLiteral(DP_VERSION) + u'\n';
        return c;
    }
    if (files.size() > 1) return Fail(program, QStringLiteral("можно открыть только один файл цепочки"));
    if (!files.empty()) {
        const QString shown = ShownFileName(files.front());
        struct stat st;
        if (::stat(files.front().c_str(), &st) != 0)
            return Fail(program, QStringLiteral("нет такого файла: %1").arg(shown));
        if (S_ISDIR(st.st_mode))
            return Fail(program, QStringLiteral("это папка, а не файл цепочки: %1").arg(shown));
        c.ChainFile = AbsolutePath(files.front());
    }
    if (!c.ReportFile.empty() || !c.CsvFile.empty()) {
        // The files themselves are compared, whatever names them (a link, another spelling of a
        // folder): the second write would replace the first, or the chain it was made from.
        if (!c.ReportFile.empty() && !c.CsvFile.empty() && SameFile(c.ReportFile, c.CsvFile) &&
            !IsStreamTarget(c.CsvFile))
            return Fail(program, QStringLiteral("отчет и таблицу нельзя записать в один файл: %1")
                                     .arg(ShownFileName(c.CsvFile)));
        for (const std::string& target : {c.ReportFile, c.CsvFile}) {
            if (!c.ChainFile.empty() && !target.empty() && SameFile(c.ChainFile, target))
                return Fail(program, QStringLiteral("файл цепочки нельзя заменить отчетом или таблицей: %1")
                                         .arg(ShownFileName(c.ChainFile)));
        }
        c.Action = TCommandLine::TAction::Export;
    }
    return c;
}

} // namespace dp
