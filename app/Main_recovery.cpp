// Start-up from the settings, or from the recovery file that a run which ended without writing its
// settings left (settings/recovery.h).
#include "app/Main.h"

#include "calc/results.h"
#include "settings/app_settings.h"
#include "settings/recovery.h"
#include "settings/save_failure.h"
#include "util/math_errors.h"

#include <QMetaObject>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QUndoStack>

#include <string>
#include <vector>

#include <unistd.h>

namespace {

QString Quoted(const std::string& path) {
    return u'"' + QString::fromStdString(path) + u'"';
}

} // namespace

void TForm1::NoteInLog(const QString& text) {
    MemoLog->appendPlainText(QString::fromStdString(State.NowText) + QStringLiteral("  ") + text);
}

void TForm1::SayRecoveryOff(int error) {
    if (recoveryOffSaid_) return;
    recoveryOffSaid_ = true;
    const std::string folder = dp::RecoveryFolder();
    const std::string reason =
        folder.empty()
            ? std::string("не найдена папка пользователя (не заданы HOME и XDG_STATE_HOME)")
            : dp::SaveFailureReason({.path = {}, .step = dp::TSaveStep::WriteFile, .error = error});
    NoteInLog(QStringLiteral("Защита от сбоев отключена: файл восстановления не записывается") +
              (folder.empty() ? QString() : QStringLiteral(" в папку ") + Quoted(folder)) +
              QStringLiteral(" (причина: ") + QString::fromStdString(reason) + u')');
    StatBar->showMessage(QStringLiteral("Защита от сбоев отключена: после сбоя изменения не восстановятся"));
}

void TForm1::YieldSettingsFile(const QString& holder) {
    settingsYielded_ = true;
    settingsHolder_ = holder;
}

// Where this run keeps its recovery file, said once at start-up when it is not where it should be or
// nowhere; a later write that fails says it then (from whichever thread wrote).
void TForm1::CheckRecoveryPlace() {
    recovery_.SetFailureHandler([this](int error) {
        QMetaObject::invokeMethod(
            this, [this, error] { SayRecoveryOff(error); }, Qt::QueuedConnection);
    });
    const dp::TRecoveryPlace place = dp::RecoveryPlace();
    if (!place.Refused.empty()) {
        NoteInLog(QStringLiteral("Папка восстановления ") + Quoted(place.Refused) +
                  QStringLiteral(" не используется: ") + QString::fromStdString(place.Why) +
                  (place.Folder.empty()
                       ? QString()
                       : QStringLiteral("; файлы восстановления хранятся в папке ") + Quoted(place.Folder)));
    }
    if (const int error = dp::PrepareRecoveryFolder(); error != 0) SayRecoveryOff(error);
}

std::string TForm1::StartFromSettings() {
    // The stored chain, choices and window are taken in at once; the chain is calculated once, with
    // the choices it was stored with.
    const dp::TSettingsRecord designed = SettingsRecord();
    const dp::TLoadedSettings loaded = dp::LoadSettings(designed);
    ApplySettings(loaded.Record);
    committed_ = Inputs();
    undoStack_->clear();
    recovery_.SetStored(SettingsRecord());
    if (loaded.ReadFailed) {
        std::vector<std::string> lines;
        dp::AddLog(State, lines, "Нет доступа к файлу INI !!!", false);
        for (const std::string& line : lines) MemoLog->appendPlainText(QString::fromStdString(line));
    }
    MemoLog->clear();
    if (settingsYielded_) {
        // Another program runs on this settings file: its recovery file is its own, and this window
        // writes neither.
        recovery_.Stop();
        const std::string error = CalculateAndPaint();
        const QString text =
            QStringLiteral("Программа уже запущена с этим файлом настроек") +
            (settingsHolder_.isEmpty() ? QString() : QStringLiteral(" (") + settingsHolder_ + u')') +
            QStringLiteral(": это окно не сохраняет настройки и не защищено от сбоев");
        NoteInLog(text + QStringLiteral(" (") + QString::fromStdString(dp::SettingsPath()) + u')');
        StatBar->showMessage(text);
        return error;
    }
    // A recovery file newer than the settings: the last run ended without writing them (a kill, a
    // crash, a power cut). Its chain is one step over the stored one, so one undo returns to the
    // settings as stored; it is calculated once, instead of the stored chain.
    const dp::TRecovery recovery = dp::FindRecovery(designed);
    if (recovery.Kind != dp::TRecovery::TKind::Found) {
        const std::string error = CalculateAndPaint();
        if (recovery.Kind == dp::TRecovery::TKind::Broken) {
            // Never restored from, and kept apart for the user to look at.
            const std::string aside = dp::SetBrokenRecoveryAside(recovery.Path);
            MemoLog->appendPlainText(
                QString::fromStdString(State.NowText) +
                QString::fromUtf8("  Изменения после сбоя не восстановлены: файл восстановления поврежден") +
                (aside.empty()
                     ? QString()
                     : QString::fromUtf8(" (сохранен как ") + QString::fromStdString(aside) + u')'));
        }
        CheckRecoveryPlace();
        return error;
    }
    ApplyGeometry(recovery.Record.Geometry);
    const bool chainRestored = recovery.Record.Chain != committed_;
    std::string error;
    try {
        ChangeInputs(recovery.Record.Chain, QString::fromUtf8("Восстановление после сбоя"));
    } catch (const dp::EMathError& e) {
        error = e.what();
    }
    if (chainRestored) {
        MemoLog->appendPlainText(
            QString::fromStdString(State.NowText) +
            QString::fromUtf8("  Восстановлено после сбоя; Ctrl+Z вернет сохраненные настройки"));
    }
    CheckRecoveryPlace();
    // Found elsewhere than this run keeps its own (beside the folder it uses, or for the settings file
    // it reads and no longer saves): taken over once this run's own file holds the state.
    if (recovery.Path != dp::RecoveryPath() && recovery_.WriteNow()) ::unlink(recovery.Path.c_str());
    return error;
}
