#include "table/design_worker.h"

#include <QMetaObject>
#include <QObject>

#include <exception>
#include <utility>

namespace dp {

TDesignWorker::TDesignWorker(QObject* context, TAnswered answered)
    : context_(context), answered_(std::move(answered)) {}

TDesignWorker::~TDesignWorker() {
    {
        std::lock_guard lock(mutex_);
        pending_.reset();
    }
    if (thread_.joinable()) thread_.join();
}

void TDesignWorker::Request(const TChainInputs& inputs) {
    std::lock_guard lock(mutex_);
    pending_ = inputs;
    if (running_) return; // the thread takes it when it has done its search
    // A thread that has ended (it found nothing more to do) is joined before the next one starts.
    if (thread_.joinable()) thread_.join();
    running_ = true;
    thread_ = std::thread(&TDesignWorker::Run, this);
}

void TDesignWorker::Run() {
    for (;;) {
        TChainInputs inputs;
        {
            std::lock_guard lock(mutex_);
            if (!pending_) {
                running_ = false;
                return;
            }
            inputs = std::move(*pending_);
            pending_.reset();
        }
        TDesignAnswers answers;
        try {
            const std::unique_ptr<TCalcState> s = ChainState(inputs);
            answers = FindDesignAnswers(*s, inputs.Choke, inputs.Is75W);
        } catch (const std::exception&) {
            continue; // a chain the searches refuse to take (beyond the table) gets no answers
        }
        // Posted to the context; a context destroyed meanwhile takes its posted calls with it.
        QMetaObject::invokeMethod(
            context_,
            [answered = answered_, inputs = std::move(inputs), answers] { answered(inputs, answers); },
            Qt::QueuedConnection);
    }
}

} // namespace dp
