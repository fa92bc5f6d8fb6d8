#pragma once
// A scripted stand-in for the program's dialogs. Tests queue the answers they expect to be asked for;
// every message box and modal showing is recorded. A dialog the test did not script fails the test
// and returns the safe answer (cancel) at once, so no test ever waits in a nested event loop; so does
// a message box under another title than the program's.
#include "controls/dialogs.h"

#include <QString>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

class QDialog;

namespace dp::test {

struct TRecordedMessage {
    QString text;
    QString caption;
    TMsgIcon icon;
};

struct TRecordedInput {
    QString caption;
    QString prompt;
    QString prefill;
};

struct TRecordedQuestion {
    QString text;
    QString caption;
    QString yes;
    QString no;
};

struct TRecordedNumberInput {
    QString caption;
    QString prompt;
    int value;
    int minimum;
    int maximum;
};

class ScriptedDialogs : public IDialogs {
public:
    // What a scripted modal showing does with the window: by default it shows it (so its show
    // handler runs), lets the test look at it through inspect, and hides it again.
    using ModalAction = std::function<void(QDialog&)>;

    // Queues the answer of the next input query: the text typed and confirmed with OK.
    void AnswerInput(const QString& text);
    // Queues a Cancel of the next input query (the prefilled text comes back).
    void CancelInput();
    // Queues the answer of the next number dialog: a number confirmed with OK, or Cancel.
    void AnswerNumber(int number);
    void CancelNumber();
    // Queues the answer of the next save dialog: a file name, or cancel.
    void AnswerSaveFileName(const QString& name);
    void CancelSaveFileName();
    // Queues the answer of the next open-file or save-file dialog of a kind of file: a file, or cancel.
    void AnswerFileToOpen(const QString& name);
    void CancelFileToOpen();
    void AnswerFileToSave(const QString& name);
    void CancelFileToSave();
    // Queues the answer of the next question: yes (true) or no.
    void AnswerQuestion(bool yes);
    // Queues the answer of the next printer-setup dialog.
    void AnswerPrinterSetup(bool confirmed);
    // Queues one expected modal showing; inspect runs while the window is shown.
    void ExpectShowModal(ModalAction inspect = {});

    // What happened so far.
    const std::vector<TRecordedMessage>& Messages() const { return messages_; }
    const std::vector<TRecordedQuestion>& Questions() const { return questions_; }
    const std::vector<TRecordedInput>& Inputs() const { return inputs_; }
    const std::vector<TRecordedNumberInput>& NumberInputs() const { return numberInputs_; }
    const std::vector<QDialog*>& ShownModally() const { return shown_; }
    const std::vector<int>& Sleeps() const { return sleeps_; }
    // The save dialogs asked for: initial folder and proposed name.
    const std::vector<std::pair<QString, QString>>& SaveRequests() const { return saveRequests_; }
    // The open-file and save-file dialogs of a kind of file asked for.
    const std::vector<TFileDialogRequest>& OpenRequests() const { return openRequests_; }
    const std::vector<TFileDialogRequest>& SaveAsRequests() const { return saveAsRequests_; }
    int PrinterSetups() const { return printerSetups_; }
    // Forgets the recorded messages (the queued answers stay).
    void ClearMessages() { messages_.clear(); }
    // Whether every queued answer has been used.
    bool AllAnswersUsed() const;

    QString InputQuery(const QString& caption, const QString& prompt, const QString& prefill) override;
    std::optional<int> InputNumber(QWidget* parent, const QString& caption, const QString& prompt, int value,
                                   int minimum, int maximum) override;
    void MessageBox(const QString& text, const QString& caption, TMsgIcon icon) override;
    bool Question(const QString& text, const QString& caption, const QString& yes,
                  const QString& no) override;
    std::optional<QString> SaveFileName(QWidget* parent, const QString& initialDir,
                                        const QString& proposedName) override;
    std::optional<QString> ChooseFileToOpen(QWidget* parent, const TFileDialogRequest& request) override;
    std::optional<QString> ChooseFileToSave(QWidget* parent, const TFileDialogRequest& request) override;
    bool PrinterSetup(QPrinter& printer, QWidget* parent) override;
    void ShowModal(QDialog& dialog) override;
    void Sleep(int ms) override;

private:
    std::deque<std::optional<QString>> inputAnswers_;
    std::deque<std::optional<int>> numberAnswers_;
    std::deque<std::optional<QString>> saveAnswers_;
    std::deque<std::optional<QString>> openAnswers_;
    std::deque<std::optional<QString>> saveAsAnswers_;
    std::vector<TFileDialogRequest> openRequests_;
    std::vector<TFileDialogRequest> saveAsRequests_;
    std::deque<bool> printerAnswers_;
    std::deque<bool> questionAnswers_;
    std::vector<TRecordedQuestion> questions_;
    std::deque<ModalAction> modalActions_;
    std::vector<TRecordedMessage> messages_;
    std::vector<TRecordedInput> inputs_;
    std::vector<TRecordedNumberInput> numberInputs_;
    std::vector<QDialog*> shown_;
    std::vector<int> sleeps_;
    std::vector<std::pair<QString, QString>> saveRequests_;
    int printerSetups_ = 0;
};

// Installs scripted dialogs (ScriptedDialogs or a test's own kind of them) for the lifetime of the
// guard and brings the real dialogs back after it, however the scope ends. Answers still queued at
// the end fail the test: a dialog the test expected never came.
template <class Scripted> class ScopedDialogs {
    static_assert(std::is_base_of_v<ScriptedDialogs, Scripted>);

public:
    ScopedDialogs() { SetDialogs(&dialogs_); }
    ~ScopedDialogs() {
        SetDialogs(nullptr);
        EXPECT_TRUE(dialogs_.AllAnswersUsed()) << "a scripted dialog answer was never asked for";
    }
    ScopedDialogs(const ScopedDialogs&) = delete;
    ScopedDialogs& operator=(const ScopedDialogs&) = delete;

    Scripted& operator*() { return dialogs_; }
    Scripted* operator->() { return &dialogs_; }
    const Scripted& operator*() const { return dialogs_; }
    const Scripted* operator->() const { return &dialogs_; }

private:
    Scripted dialogs_;
};

using ScopedScriptedDialogs = ScopedDialogs<ScriptedDialogs>;

} // namespace dp::test
