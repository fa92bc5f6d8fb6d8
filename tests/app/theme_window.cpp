// The program's windows under a chosen palette, for looking at them by eye under a window manager:
//     theme_window [--dark] [--about] [--limits] [--regs N] [--table] [--paste FILE] [--png FILE]
//                  [--plan N [--both]] [--shot FILE]
// --dark gives the desktop a dark palette, --about opens the about window over the main window,
// --limits starts with six regenerators (or N with --regs N) and a supply voltage too low for them (the
// red marks and the notice), --regs N alone starts with N regenerators, --table opens the chain table beside
// the main window, --paste FILE pastes the text of FILE (UTF-8) into the table as Ctrl+V would, --png writes
// the main window's picture to FILE and ends (scripts/make_screenshot.sh), --shot FILE writes the whole
// screen's (a message box included) to FILE after two seconds (with --plan, once the plan is shown) and
// ends. --plan N opens the plan window for a line of N regenerators (200: the 200-section survey of
// tests/support/lines.h, else a realistic survey), planned both ways with --both. The settings are read
// and written where the program keeps them.
#include "app/Main.h"
#include "app/uAbout.h"
#include "controls/controls.h"
#include "controls/dialogs.h"
#include "controls/event_guard.h"
#include "plan/plan_window.h"
#include "table/chain_table_window.h"
#include "tests/support/dark_palette.h"
#include "tests/support/lines.h"
#include "util/uStrUtils.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTimer>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    bool dark = false;
    bool about = false;
    bool limits = false;
    bool table = false;
    int regs = 6;
    bool regsGiven = false;
    const char* png = nullptr;
    const char* paste = nullptr;
    const char* shot = nullptr;
    int plan = 0;
    bool both = false;
    for (int i = 1; i < argc; ++i) {
        dark |= std::strcmp(argv[i], "--dark") == 0;
        about |= std::strcmp(argv[i], "--about") == 0;
        limits |= std::strcmp(argv[i], "--limits") == 0;
        table |= std::strcmp(argv[i], "--table") == 0;
        if (std::strcmp(argv[i], "--regs") == 0 && i + 1 < argc) {
            regs = std::atoi(argv[++i]);
            regsGiven = true;
        }
        if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) png = argv[++i];
        if (std::strcmp(argv[i], "--paste") == 0 && i + 1 < argc) paste = argv[++i];
        if (std::strcmp(argv[i], "--shot") == 0 && i + 1 < argc) shot = argv[++i];
        if (std::strcmp(argv[i], "--plan") == 0 && i + 1 < argc) plan = std::atoi(argv[++i]);
        both |= std::strcmp(argv[i], "--both") == 0;
    }
    if (dark) QApplication::setPalette(dp::test::DarkPalette());
    QApplication::setApplicationName(QString::fromUtf8(dp::kAppTitle));
    dp::SetDecimalSeparator(',');
    dp::LoadToolkitTranslations(QLocale::system());
    dp::InstallErrorBoxReporter();
    TForm1* form = CreateMainWindow();
    FAbout = new TFAbout();
    if (limits || regsGiven) {
        while (form->State.NumRegs < regs && form->State.NumRegs < dp::MaxRegs) form->ButADD->Click();
        if (limits) form->State.U_RP = 100;
        form->Calculate();
    }
    form->show();
    if (table) form->ChainTableKey(form);
    if (about) QTimer::singleShot(500, form, [] { FAbout->exec(); });
    if (paste != nullptr && form->ChainTable() != nullptr) {
        QFile file(QString::fromLocal8Bit(paste));
        const QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        QTimer::singleShot(700, form,
                           [form, text] { dp::RunGuarded([&] { form->ChainTable()->PasteText(text); }); });
    }
    if (plan > 0) {
        dp::TSettingsRecord record = form->SettingsRecord();
        record.Plan = dp::TPlanSettings{.BothWays = both};
        form->ApplySettings(record);
        form->ShowPlan(
            plan == 200 ? dp::test::SurveyedLine200() : dp::test::RealisticLine(plan, 11),
            plan == 200 ? QStringLiteral("Съемка200.csv") : QStringLiteral("Линия%1.csv").arg(plan), {});
    }
    if (shot != nullptr) {
        // Fired also inside a message box's own loop: exit() ends that loop and the program's.
        const auto take = [shot] {
            const bool saved =
                QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(shot), "PNG");
            QCoreApplication::exit(saved ? 0 : 1);
        };
        if (plan > 0)
            QObject::connect(form->PlanWindow(), &dp::TPlanWindow::SearchEnded, form,
                             [form, take] { QTimer::singleShot(700, form, take); });
        else
            QTimer::singleShot(2000, form, take);
    }
    if (png != nullptr) {
        QTimer::singleShot(500, form, [form, png] {
            const bool saved = form->grab().save(QString::fromLocal8Bit(png), "PNG");
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
    const int code = QApplication::exec();
    delete FAbout;
    delete form;
    return code;
}
