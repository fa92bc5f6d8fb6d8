#include "app/command_line.h"

#include <QFileInfo>

#include <algorithm>
#include <array>

namespace dp {

namespace {

// The toolkit's own options: those that take a value, and those that do not.
constexpr std::array kToolkitValueOptions = {
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin",     "-display",
    "-style",    "-stylesheet",         "-session",       "-name",       "-title",
    "-geometry", "-qwindowgeometry",    "-qwindowtitle",  "-qwindowicon"};
constexpr std::array kToolkitFlags = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};

template <size_t N> bool IsOneOf(const QString& arg, const std::array<const char*, N>& names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) {
        return arg == QLatin1String(n) || arg == QLatin1String("-") + QLatin1String(n);
    });
}

QString ProgramName(const QStringList& arguments) {
    return arguments.isEmpty() ? QStringLiteral("raschet-dp") : QFileInfo(arguments.first()).fileName();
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
               "записывается.\n")
        .arg(program);
}

// The option of a file to write without a window ("--report", "--csv"), given as "--report FILE" or
// "--report=FILE"; empty for any other argument.
QString ExportOption(const QString& arg) {
    for (const char* name : {"--report", "--csv"}) {
        const QLatin1String option(name);
        if (arg == option ||
            (arg.startsWith(option) && arg.size() > option.size() && arg[option.size()] == u'='))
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

TCommandLine ParseCommandLine(const QStringList& arguments) {
    const QString program = ProgramName(arguments);
    TCommandLine c;
    bool optionsEnd = false;
    QStringList files;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (optionsEnd || !arg.startsWith(u'-') || arg == QLatin1String("-")) {
            files.append(arg);
        } else if (arg == QLatin1String("--")) {
            optionsEnd = true;
        } else if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            c.Action = TCommandLine::TAction::Help;
        } else if (const QString option = ExportOption(arg); !option.isEmpty()) {
            QString& target = option == QLatin1String("--report") ? c.ReportFile : c.CsvFile;
            QString value;
            if (arg.size() > option.size()) {
                value = arg.mid(option.size() + 1);
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            }
            if (value.isEmpty())
                return Fail(program, QStringLiteral("у параметра %1 нет значения").arg(option));
            if (!target.isEmpty())
                return Fail(program, QStringLiteral("параметр %1 указан дважды").arg(option));
            if (QFileInfo(value).isDir())
                return Fail(program, QStringLiteral("это папка, а не файл для записи: %1").arg(value));
            target = QFileInfo(value).absoluteFilePath();
        } else if (arg == QLatin1String("-v") || arg == QLatin1String("--version")) {
            if (c.Action != TCommandLine::TAction::Help) c.Action = TCommandLine::TAction::Version;
        } else if (IsOneOf(arg, kToolkitValueOptions)) {
            if (i + 1 >= arguments.size())
                return Fail(program, QStringLiteral("у параметра %1 нет значения").arg(arg));
            ++i; // its value
        } else if (!IsOneOf(arg, kToolkitFlags)) {
            return Fail(program, QStringLiteral("неизвестный параметр %1").arg(arg));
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
    if (!files.isEmpty()) {
        const QFileInfo file(files.first());
        if (!file.exists()) return Fail(program, QStringLiteral("нет такого файла: %1").arg(files.first()));
        if (file.isDir())
            return Fail(program, QStringLiteral("это папка, а не файл цепочки: %1").arg(files.first()));
        c.ChainFile = file.absoluteFilePath();
    }
    if (!c.ReportFile.isEmpty() || !c.CsvFile.isEmpty()) {
        if (c.ReportFile == c.CsvFile)
            return Fail(program,
                        QStringLiteral("отчет и таблицу нельзя записать в один файл: %1").arg(c.CsvFile));
        if (!c.ChainFile.isEmpty() && (c.ChainFile == c.ReportFile || c.ChainFile == c.CsvFile))
            return Fail(
                program,
                QStringLiteral("файл цепочки нельзя заменить отчетом или таблицей: %1").arg(c.ChainFile));
        c.Action = TCommandLine::TAction::Export;
    }
    return c;
}

} // namespace dp
