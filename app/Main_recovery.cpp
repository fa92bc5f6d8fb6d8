// Start-up from the settings, or from the recovery file that a run which ended without writing its
// settings left (settings/recovery.h).
#include "app/Main.h"

#include "calc/results.h"
#include "settings/app_settings.h"
#include "settings/recovery.h"
#include "util/math_errors.h"

#include <QPlainTextEdit>
#include <QUndoStack>

#include <string>
#include <vector>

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
    return error;
}
