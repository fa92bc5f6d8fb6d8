// Program entry: the application titled "Расчет ДП", the main window with its start-up, the about
// window, and the message loop. Errors that escape a handler are shown in the error box.
#include "app/Main.h"
#include "app/command_line.h"
#include "app/headless.h"
#include "app/shutdown.h"
#include "app/single_instance.h"
#include "app/toolkit_settings.h"
#include "app/uAbout.h"
#include "controls/dialogs.h"
#include "controls/shared_icons.h"
#include "settings/app_settings.h"
#include "util/uStrUtils.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QList>
#include <QLocale>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace {

// The last guard of the message loop: an error that a handler let through is shown, and the loop goes on.
class TApplication final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            dp::ShowErrorBox(QString::fromUtf8(e.what()));
        } catch (...) {
            dp::ShowErrorBox(QStringLiteral("Unknown error"));
        }
        return false;
    }
};

bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

// The decimal separator of the user's locale; a separator outside ASCII falls back to the point.
char LocaleDecimalSeparator() {
    const QString point = QLocale::system().decimalPoint();
    if (point.size() == 1 && point[0].unicode() > 32 && point[0].unicode() < 127) {
        return static_cast<char>(point[0].unicode());
    }
    return '.';
}

// While the application object connects to the display, the toolkit's messages are held back: when
// no display answers, the toolkit ends the process with a fatal message about reinstalling it, and
// the program says instead what is wrong and how to start it. Messages of a start that succeeds are
// passed on as they came. After the start, the message that announces the toolkit's exit for a
// lost Wayland connection first has the settings written.
struct THeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
QList<THeldMessage>* heldMessages = nullptr;
QtMessageHandler passOn = nullptr;
const char* programName = "raschet-dp";

void PrintMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (passOn != nullptr)
        passOn(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

void HoldStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (dp::AnnouncesLostDisplay(type, text)) {
        // The process ends right after it, and there is no window yet whose settings could be lost.
        PrintMessage(type, context, text);
        return;
    }
    if (type == QtFatalMsg) {
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        std::fprintf(stderr,
                     "%s: cannot open the window: no display answers at DISPLAY=\"%s\"%s%s%s.\n"
                     "Start it from a desktop session, or under a virtual display:\n"
                     "    xvfb-run -a %s\n",
                     programName, display ? display : "", wayland ? " or WAYLAND_DISPLAY=\"" : "",
                     wayland ? wayland : "", wayland ? "\"" : "", programName);
        std::_Exit(2);
    }
    heldMessages->append({type, context.category ? QByteArray(context.category) : QByteArray(), text});
}

// The toolkit ends the process with _exit as soon as this returns: the message first, then the
// settings (a second thread with the same message waits here until they are written).
void PassOnMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    PrintMessage(type, context, text);
    if (dp::AnnouncesLostDisplay(type, text)) {
        dp::SaveBeforeLostDisplayExit();
        dp::RemoveListeningEndpoint();
    }
}

void PassOnHeldMessages() {
    qInstallMessageHandler(PassOnMessage);
    for (const THeldMessage& m : *heldMessages) {
        const QMessageLogContext context(nullptr, 0, nullptr,
                                         m.category.isEmpty() ? nullptr : m.category.constData());
        PrintMessage(m.type, context, m.text);
    }
    delete heldMessages;
    heldMessages = nullptr;
}

// The program's icon in every size it is drawn in.
QIcon ProgramIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace

int main(int argc, char** argv) {
    // The command line is read before anything needs a display: --help, --version and a bad argument
    // answer on the terminal and never open a window.
    // File names are taken as the bytes the system gives, UTF-8 or not.
    const std::vector<std::string> arguments(argv, argv + argc);
    const dp::TCommandLine commandLine = dp::ParseCommandLine(arguments);
    switch (commandLine.Action) {
    case dp::TCommandLine::TAction::Help:
    case dp::TCommandLine::TAction::Version:
        std::fputs(commandLine.Message.toLocal8Bit().constData(), stdout);
        return 0;
    case dp::TCommandLine::TAction::Error:
        std::fputs(commandLine.Message.toLocal8Bit().constData(), stderr);
        return dp::kBadArgumentsStatus;
    case dp::TCommandLine::TAction::Export:
        // The report and the table without a window: no display is needed.
        return dp::RunHeadless(commandLine,
                               arguments.empty() ? QStringLiteral("raschet-dp")
                                                 : QFileInfo(dp::ShownFileName(arguments[0])).fileName(),
                               LocaleDecimalSeparator());
    case dp::TCommandLine::TAction::Window:
        break;
    }

    if (!EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY") && !EnvSet("QT_QPA_PLATFORM")) {
        std::fprintf(stderr,
                     "%s: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                     "Start it from a desktop session, or under a virtual display:\n"
                     "    xvfb-run -a %s\n",
                     argv[0], argv[0]);
        return 2;
    }

    if (argc > 0) programName = argv[0];
    heldMessages = new QList<THeldMessage>();
    passOn = qInstallMessageHandler(HoldStartMessage);
    TApplication app(argc, argv);
    PassOnHeldMessages();
    dp::KeepToolkitSettingsInMemory();
    dp::InstallSharedStandardIcons();
    QApplication::setApplicationName(QString::fromUtf8(dp::kAppTitle));
    // Task bars and Wayland shells match the window to the installed desktop entry by this name and
    // show its icon; the title bar gets the same icon from the program itself.
    QGuiApplication::setDesktopFileName(QStringLiteral("ru.raschetdp.RaschetDP"));
    QApplication::setWindowIcon(ProgramIcon());
    dp::SetDecimalSeparator(LocaleDecimalSeparator());
    // The toolkit's dialogs speak the user's language; the program's own message boxes keep theirs.
    dp::LoadToolkitTranslations(QLocale::system());
    dp::InstallErrorBoxReporter();
    // SIGTERM, SIGINT, SIGHUP and the end of the session close the window the normal way (a signal that
    // comes before the window exists closes it as soon as the message loop runs).
    dp::InstallShutdownHandlers(MainWindowShutdownActions());

    // One program per settings file: a later start hands its chain file to the running one and ends.
    dp::TSingleInstance instance;
    const dp::TSettingsLocation location = dp::SettingsLocation();
    const QString settingsFile = QFile::decodeName(
        QByteArray::fromStdString(location.writePath.empty() ? location.readPath : location.writePath));
    switch (instance.Claim(settingsFile, commandLine.ChainFile)) {
    case dp::TSingleInstance::TOutcome::HandedOver:
        return 0;
    case dp::TSingleInstance::TOutcome::NoAnswer:
        std::fprintf(stderr, "%s: %s\n", programName, instance.Problem().toLocal8Bit().constData());
        dp::ShowMessage(QStringLiteral("Программа уже запущена с файлом настроек\r\"%1\",\r"
                                       "но не отвечает. Закройте ее и запустите программу снова.")
                            .arg(settingsFile),
                        dp::TMsgIcon::Warning);
        return 1;
    case dp::TSingleInstance::TOutcome::Alone:
    case dp::TSingleInstance::TOutcome::InUse:
    case dp::TSingleInstance::TOutcome::First:
        if (!instance.Problem().isEmpty())
            std::fprintf(stderr, "%s: %s\n", programName, instance.Problem().toLocal8Bit().constData());
        break;
    }

    // Form1 is set inside the constructor, before the components are built; the creation handler runs
    // InitProgram while the window is still hidden. The chain file of the command line opens after
    // the settings, as one step that Ctrl+Z takes back to the stored chain.
    TForm1* form = CreateMainWindow(
        commandLine.ChainFile, instance.Outcome() == dp::TSingleInstance::TOutcome::InUse, instance.Holder());
    instance.SetHandler([form](const std::string& chainFile) { return form->TakeOtherStart(chainFile); });
    FAbout = new TFAbout();
    // A termination signal during a long start-up calculation has already closed the window (and
    // written the settings): the program ends without showing it.
    int code = 0;
    if (!form->Closed()) {
        form->show();
        code = QApplication::exec();
    }
    // A start from now on is the first: this program has written its settings.
    instance.Stop();
    instance.SetHandler({});
    delete FAbout;
    FAbout = nullptr;
    delete form;
    return code;
}
