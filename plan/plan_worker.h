#pragma once
// The feeding plan of a line, searched on a thread of its own so that the plan window never waits for
// it: a long line takes seconds. The latest request wins: a request made while a plan is being searched
// cancels that search, and only the latest request's outcome matters to the window. The outcome
// arrives on the thread of the context.
#include "calc/line.h"
#include "calc/plan.h"
#include "calc/progress.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

class QObject;

namespace dp {

// What searches a plan on the worker: PlanFeeding, unless a test puts its own.
using TPlanRunner = std::function<TFeedingPlan(const TLine&, const TPlanSettings&, TCalcProgress*)>;
// Installs runner in place of PlanFeeding for every later search; an empty one brings PlanFeeding back.
void SetPlanRunner(TPlanRunner runner);

struct TPlanOutcome {
    uint64_t Request = 0;
    std::optional<TFeedingPlan> Plan; // none: cancelled, or failed (Error)
    std::string Error;                // why the search failed (an exception's text); empty otherwise
};

class TPlanWorker {
public:
    using TDone = std::function<void(const TPlanOutcome&)>;

    // done runs on context's thread for every request that ended (found, cancelled or failed).
    TPlanWorker(QObject* context, TDone done);
    // Cancels the search under way and waits for it; its outcome is not delivered.
    ~TPlanWorker();
    TPlanWorker(const TPlanWorker&) = delete;
    TPlanWorker& operator=(const TPlanWorker&) = delete;

    // Searches the plan of line under settings; a search under way or waiting is cancelled. Returns the
    // request's number (they grow).
    uint64_t Request(std::shared_ptr<const TLine> line, const TPlanSettings& settings);
    // Cancels the search under way or waiting, if any: its outcome is delivered as cancelled.
    void Cancel();
    // The progress of the search under way: work done and the bound of the whole; (0, 0) when none is
    // under way or it cannot tell yet.
    std::pair<int64_t, int64_t> Progress() const;

private:
    struct TJob {
        uint64_t Request = 0;
        std::shared_ptr<const TLine> Line;
        TPlanSettings Settings;
    };
    void Run();
    void Deliver(TPlanOutcome outcome);

    QObject* context_;
    TDone done_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<TJob> pending_;
    std::shared_ptr<TCalcProgress> running_; // the search under way
    uint64_t lastRequest_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace dp
