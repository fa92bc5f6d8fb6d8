#include "app/recovery_writer.h"

#include "settings/recovery.h"

#include <QThread>

#include <utility>

namespace dp {

TRecoveryWriter::TRecoveryWriter(QObject* context, std::function<TSettingsRecord()> state)
    : state_(std::move(state)) {
    timer_.setSingleShot(true);
    timer_.setInterval(kDelayMs);
    QObject::connect(&timer_, &QTimer::timeout, context, [this] { WriteNow(); });
}

void TRecoveryWriter::Changed() {
    if (!stopped_ && !timer_.isActive()) timer_.start();
}

void TRecoveryWriter::SetStored(const TSettingsRecord& stored) {
    stored_ = stored;
}

void TRecoveryWriter::StopTimer() {
    // The timer belongs to the GUI thread; a save on the way out on another thread leaves it, as
    // no event will run it any more.
    if (QThread::currentThread() == timer_.thread()) timer_.stop();
}

bool TRecoveryWriter::WriteNow() {
    StopTimer();
    // A window that never took the settings in is no run of the program: nothing to recover.
    if (stopped_ || !stored_) return true;
    TSettingsRecord state = state_();
    if (state == stored_) {
        // Nothing to recover: an earlier state of this run (or of a run that ended without its
        // settings) goes, since the settings file holds this one.
        RemoveRecovery();
        written_.reset();
        return true;
    }
    if (state == written_) return true;
    int error = 0;
    if (!WriteRecovery(state, &error)) {
        if (failed_) failed_(error);
        return false;
    }
    written_ = std::move(state);
    return true;
}

void TRecoveryWriter::Discard(const TSettingsRecord& stored) {
    StopTimer();
    stored_ = stored;
    written_.reset();
    RemoveRecovery();
}

void TRecoveryWriter::Stop() {
    StopTimer();
    stopped_ = true;
}

} // namespace dp
