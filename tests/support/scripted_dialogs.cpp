/*
 * Stands in for the program's dialogs in tests. A test queues answers per dialog kind with the
 * Answer and Cancel calls, and each queue is first-in, first-out. Each dialog call records what it
 * was asked, then takes the next answer of its own kind. When that queue is empty, the call
 * reports a gtest failure and returns a cancel-like default, so the test runs on. Message boxes
 * and sleeps are only recorded, and AllAnswersUsed checks afterwards that nothing queued was left
 * over.
 */
#include "tests/support/scripted_dialogs.h"

#include <QDialog>
#include <gtest/gtest.h>

namespace dp::test {

void ScriptedDialogs::AnswerInput(const QString& text) {
    inputAnswers_.emplace_back(text);
}
void ScriptedDialogs::CancelInput() {
    // A queued cancel makes InputQuery give back the prefilled text, as an unanswered query does,
    // but without a failure.
    inputAnswers_.emplace_back(std::nullopt);
}
void ScriptedDialogs::AnswerNumber(int number) {
    numberAnswers_.emplace_back(number);
}
void ScriptedDialogs::CancelNumber() {
    numberAnswers_.emplace_back(std::nullopt);
}
// SaveFileName draws from this queue; ChooseFileToSave draws from the separate save-as queue, so
// an answer meant for one is never taken by the other.
void ScriptedDialogs::AnswerSaveFileName(const QString& name) {
    saveAnswers_.emplace_back(name);
}
void ScriptedDialogs::CancelSaveFileName() {
    saveAnswers_.emplace_back(std::nullopt);
}
void ScriptedDialogs::AnswerFileToOpen(const QString& name) {
    openAnswers_.emplace_back(name);
}
void ScriptedDialogs::CancelFileToOpen() {
    openAnswers_.emplace_back(std::nullopt);
}
void ScriptedDialogs::AnswerFileToSave(const QString& name) {
    saveAsAnswers_.emplace_back(name);
}
void ScriptedDialogs::CancelFileToSave() {
    saveAsAnswers_.emplace_back(std::nullopt);
}
void ScriptedDialogs::AnswerPrinterSetup(bool confirmed) {
    printerAnswers_.push_back(confirmed);
}
void ScriptedDialogs::ExpectShowModal(ModalAction inspect) {
    modalActions_.push_back(std::move(inspect));
}

// Looks only at the answer queues, including questions; the recorded requests and messages are
// left for the test to inspect.
bool ScriptedDialogs::AllAnswersUsed() const {
    return inputAnswers_.empty() && numberAnswers_.empty() && saveAnswers_.empty() && openAnswers_.empty() &&
           saveAsAnswers_.empty() && printerAnswers_.empty() && modalActions_.empty() &&
           questionAnswers_.empty();
}

QString ScriptedDialogs::InputQuery(const QString& caption, const QString& prompt, const QString& prefill) {
    // Recorded before the queue is checked, so an unexpected query still shows in the record.
    inputs_.push_back({caption, prompt, prefill});
    if (inputAnswers_.empty()) {
        ADD_FAILURE() << "unexpected input query: " << caption.toStdString() << " / " << prompt.toStdString();
        return prefill;
    }
    std::optional<QString> answer = std::move(inputAnswers_.front());
    inputAnswers_.pop_front();
    return answer ? *answer : prefill;
}

std::optional<int> ScriptedDialogs::InputNumber(QWidget*, const QString& caption, const QString& prompt,
                                                int value, int minimum, int maximum) {
    numberInputs_.push_back({caption, prompt, value, minimum, maximum});
    if (numberAnswers_.empty()) {
        ADD_FAILURE() << "unexpected number dialog: " << caption.toStdString() << " / "
                      << prompt.toStdString();
        return std::nullopt;
    }
    // The answer is returned even when it lies outside the range; the expectations below only flag
    // it.
    std::optional<int> answer = numberAnswers_.front();
    numberAnswers_.pop_front();
    // A number field takes nothing outside its range.
    if (answer) {
        EXPECT_GE(*answer, minimum) << "a number dialog cannot give a number below its range";
        EXPECT_LE(*answer, maximum) << "a number dialog cannot give a number above its range";
    }
    return answer;
}

// Needs no queued answer, and the message is recorded even when its caption is wrong, so later
// checks still see it.
void ScriptedDialogs::MessageBox(const QString& text, const QString& caption, TMsgIcon icon) {
    // Every message box of the program carries its title.
    EXPECT_EQ(caption, QString::fromUtf8(kAppTitle))
        << "a message box under another title: " << text.toStdString();
    messages_.push_back({text, caption, icon});
}

void ScriptedDialogs::AnswerQuestion(bool yes) {
    questionAnswers_.push_back(yes);
}

bool ScriptedDialogs::Question(const QString& text, const QString& caption, const QString& yes,
                               const QString& no) {
    questions_.push_back({text, caption, yes, no});
    if (questionAnswers_.empty()) {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return false;
    }
    const bool answer = questionAnswers_.front();
    questionAnswers_.pop_front();
    return answer;
}

namespace {

// The next queued answer of a file dialog, taken off the queue (kept as a plain text and a flag: GCC
// takes a moved std::optional<QString> for one that may be uninitialised).
std::optional<QString> TakeFront(std::deque<std::optional<QString>>& answers) {
    const bool given = answers.front().has_value();
    QString name = given ? *answers.front() : QString();
    answers.pop_front();
    if (!given) return std::nullopt;
    return name;
}

} // namespace

std::optional<QString> ScriptedDialogs::SaveFileName(QWidget*, const QString& initialDir,
                                                     const QString& proposedName) {
    saveRequests_.emplace_back(initialDir, proposedName);
    if (saveAnswers_.empty()) {
        ADD_FAILURE() << "unexpected save dialog: " << proposedName.toStdString();
        return std::nullopt;
    }
    return TakeFront(saveAnswers_);
}

namespace {

// Shared by the open and save-as dialogs; kind only names the dialog in the failure message.
std::optional<QString> NextFileAnswer(std::deque<std::optional<QString>>& answers, const char* kind,
                                      const TFileDialogRequest& request) {
    if (answers.empty()) {
        ADD_FAILURE() << "unexpected " << kind << " dialog: " << request.Caption.toStdString();
        return std::nullopt;
    }
    return TakeFront(answers);
}

} // namespace

std::optional<QString> ScriptedDialogs::ChooseFileToOpen(QWidget*, const TFileDialogRequest& request) {
    openRequests_.push_back(request);
    return NextFileAnswer(openAnswers_, "open-file", request);
}

std::optional<QString> ScriptedDialogs::ChooseFileToSave(QWidget*, const TFileDialogRequest& request) {
    saveAsRequests_.push_back(request);
    return NextFileAnswer(saveAsAnswers_, "save-file", request);
}

bool ScriptedDialogs::PrinterSetup(QPrinter&, QWidget*) {
    // Counts every call, including unexpected ones that find no queued answer.
    ++printerSetups_;
    if (printerAnswers_.empty()) {
        ADD_FAILURE() << "unexpected printer-setup dialog";
        return false;
    }
    const bool answer = printerAnswers_.front();
    printerAnswers_.pop_front();
    return answer;
}

void ScriptedDialogs::ShowModal(QDialog& dialog) {
    // Only the dialog's address is kept, not a copy.
    shown_.push_back(&dialog);
    if (modalActions_.empty()) {
        ADD_FAILURE() << "unexpected modal window: " << dialog.windowTitle().toStdString();
        return;
    }
    ModalAction inspect = std::move(modalActions_.front());
    modalActions_.pop_front();
    // Shown without a nested loop: the show handler runs, the test looks, the window is closed.
    dialog.show();
    if (inspect) inspect(dialog);
    // Rejected only when still visible, so an inspection that already accepted or closed the
    // dialog keeps its own result.
    if (dialog.isVisible()) dialog.reject();
}

void ScriptedDialogs::Sleep(int ms) {
    // Only records the requested time and never waits, so tests run without delay.
    sleeps_.push_back(ms);
}

} // namespace dp::test
