#include "table/design_worker.h"

#include <QMetaObject>
#include <QObject>

#include <exception>
#include <utility>

namespace dp {

std::unique_ptr<TCalcState> StateOf(const TChainInputs& inputs) {
    auto s = std::make_unique<TCalcState>();
    ResetTable(*s);
    const size_t count = std::min<size_t>(inputs.Regs.size(), MaxRegs);
    s->NumRegs = static_cast<uint8_t>(count);
    s->U_RP = inputs.U_RP;
    s->LrpLoopOhms = ChokeLoopOhms(inputs.Choke);
    for (size_t i = 0; i < count; ++i) SetInputs(s->Regs[i + 1], inputs.Regs[i]);
    return s;
}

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
            const std::unique_ptr<TCalcState> s = StateOf(inputs);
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
