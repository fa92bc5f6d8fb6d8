// A user who never stops editing, for the kill tests of the recovery file: the main window started as
// the program starts it, on the settings file given, then a seeded random sequence of edits through
// the window's own handlers and dialogs ("+", "-", a value typed into each kind of input dialog, the
// radio buttons, undo and redo), one every 20 to 80 ms, until the process is killed. The sequence
// depends on the seed alone; only where the kill cuts it is left to chance.
//
// Standard output gets "ready <chain>" once the window has started and "edit <n> <chain>" after each
// edit, flushed at once: the chain as the settings store it (the window's keys aside). After an edit,
// when the chain that a start would restore has changed since the last such line (the program wrote
// its recovery file, or removed it when the state was the stored one again), "written <chain>"
// follows; "written-unreadable" when the file is one a start would not restore from.
//
// Usage: recovery_editor SETTINGS SEED   (the state folder from XDG_STATE_HOME, as the program's)
#include "app/Main.h"
#include "controls/controls.h"
#include "controls/dialogs.h"
#include "settings/app_settings.h"
#include "settings/recovery.h"
#include "tests/support/test_user.h"
#include "util/uStrUtils.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <random>
#include <string>

namespace {

// Answers the input dialogs with the texts queued for them; anything else is a fault of the run.
class TAnswers final : public dp::IDialogs {
public:
    std::deque<QString> answers;

    QString InputQuery(const QString&, const QString&, const QString& prefill) override {
        if (answers.empty()) Fail("an input dialog that was not expected");
        QString answer = answers.front();
        answers.pop_front();
        return answer.isNull() ? prefill : answer;
    }
    void MessageBox(const QString& text, const QString&, dp::TMsgIcon) override {
        Fail(("a message: " + text.toStdString()).c_str());
    }
    bool Question(const QString& text, const QString&, const QString&, const QString&) override {
        Fail(("a question: " + text.toStdString()).c_str());
    }
    std::optional<QString> SaveFileName(QWidget*, const QString&, const QString&) override {
        Fail("a save dialog");
        return std::nullopt;
    }
    std::optional<QString> ChooseFileToOpen(QWidget*, const dp::TFileDialogRequest&) override {
        Fail("an open-file dialog");
        return std::nullopt;
    }
    std::optional<QString> ChooseFileToSave(QWidget*, const dp::TFileDialogRequest&) override {
        Fail("a save-file dialog");
        return std::nullopt;
    }
    bool PrinterSetup(QPrinter&, QWidget*) override {
        Fail("a printer dialog");
        return false;
    }
    std::optional<int> InputNumber(QWidget*, const QString&, const QString&, int, int, int) override {
        Fail("a number dialog");
        return std::nullopt;
    }
    void ShowModal(QDialog&) override { Fail("a modal window"); }
    void Sleep(int) override {}

private:
    [[noreturn]] static void Fail(const char* what) {
        std::fprintf(stderr, "recovery_editor: %s\n", what);
        std::_Exit(3);
    }
};

std::string ChainText(const dp::TChainInputs& chain) {
    std::string text;
    dp::TSettingsRecord record;
    record.Chain = chain;
    for (const dp::TSetting& s : dp::SettingsToWrite(record, false))
        text += s.section + '/' + s.key + '=' + s.value + ';';
    return text;
}

class TEditor {
public:
    TEditor(TForm1& form, TAnswers& answers, uint64_t seed)
        : form_(form), answers_(answers), random_(seed), start_(form.SettingsRecord()),
          recoverable_(ChainText(form.Inputs())) {}

    void Start() {
        std::printf("ready %s\n", recoverable_.c_str());
        std::fflush(stdout);
        Next();
    }

private:
    int Pick(int n) { return static_cast<int>(random_() % static_cast<uint64_t>(n)); }

    void Next() {
        QTimer::singleShot(20 + Pick(61), &form_, [this] {
            Edit();
            std::printf("edit %d %s\n", ++edits_, ChainText(form_.Inputs()).c_str());
            ReportRecoverable();
            std::fflush(stdout);
            Next();
        });
    }

    // What a start would restore now: the recovery file's chain, or the settings' (the ready chain)
    // while there is none. Its writes run on this thread, so it is never read half written.
    void ReportRecoverable() {
        const dp::TRecovery recovery = dp::FindRecovery(start_);
        std::string now;
        switch (recovery.Kind) {
        case dp::TRecovery::TKind::Found:
            now = ChainText(recovery.Record.Chain);
            break;
        case dp::TRecovery::TKind::None:
            now = ChainText(start_.Chain);
            break;
        default:
            std::printf("written-unreadable\n");
            return;
        }
        if (now == recoverable_) return;
        recoverable_ = now;
        std::printf("written %s\n", now.c_str());
    }

    void Edit() {
        const dp::test::TTestUser user(form_,
                                       [this](const QString& text) { answers_.answers.push_back(text); });
        user.RandomEdit(random_, {.UndoRedo = true});
    }

    TForm1& form_;
    TAnswers& answers_;
    std::mt19937_64 random_;
    const dp::TSettingsRecord start_; // as the start read it from the settings
    std::string recoverable_;         // the chain last reported as a start would restore it
    int edits_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SETTINGS SEED\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    dp::SetDecimalSeparator(',');
    dp::SetSettingsPath(argv[1]);
    TAnswers answers;
    dp::SetDialogs(&answers);
    dp::InstallErrorBoxReporter();
    TForm1* form = CreateMainWindow();
    form->show();
    TEditor editor(*form, answers, std::strtoull(argv[2], nullptr, 10));
    editor.Start();
    return QApplication::exec();
}
