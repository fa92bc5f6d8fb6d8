#pragma once
// Keeps the recovery file (settings/recovery.h) up to date while the program runs: a change of the
// state (an input step done, undone or redone, the window moved, resized or maximised) starts a
// single-shot timer, and when it fires the state is written, once for the whole burst of changes
// that came meanwhile. The timer is not restarted by the changes that follow the first: a steady
// stream of edits (a key held down) would otherwise postpone the write for as long as it lasts, and
// no change waits longer than kDelayMs plus one write.
//
// A state equal to the one the settings file holds (read at start-up or written since) needs no
// recovery: the file is removed instead of written. So a clean end, which writes the settings,
// leaves none, and undoing every edit of a run leaves none either.
#include "settings/settings_keys.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>
#include <utility>

namespace dp {

class TRecoveryWriter {
public:
    // The longest a change waits before the state is written, in milliseconds.
    static constexpr int kDelayMs = 500;

    // state gives the program's state now; the timer fires in context, on the GUI thread that makes
    // this writer.
    TRecoveryWriter(QObject* context, std::function<TSettingsRecord()> state);

    // The state has changed: it is written within kDelayMs.
    void Changed();
    // The settings file holds stored now (read at start-up, or just written).
    void SetStored(const TSettingsRecord& stored);
    // Writes the state now (as the timer does): removes the file when the state is the stored one.
    // False when the write failed. Nothing is written before SetStored. May run on any thread as the
    // process ends.
    bool WriteNow();
    // The settings file holds the state now (a clean end, or the session's data written): the
    // recovery file goes and nothing is pending. May run on any thread as the process ends.
    void Discard(const TSettingsRecord& stored);
    // No more writes in this run (the window has closed): a pending one is dropped.
    void Stop();
    // What a failed write calls, with the errno value (the timer's writes, whose result nobody else
    // sees, included).
    void SetFailureHandler(std::function<void(int error)> handler) { failed_ = std::move(handler); }

private:
    void StopTimer();

    QTimer timer_;
    std::function<TSettingsRecord()> state_;
    std::function<void(int error)> failed_;
    std::optional<TSettingsRecord> stored_;  // what the settings file holds
    std::optional<TSettingsRecord> written_; // what the recovery file holds, as this run wrote it
    bool stopped_ = false;
};

} // namespace dp
