/*
 * Runs plan searches on one thread of its own, with at most one job waiting and one running, both
 * guarded by mutex_. Request and Cancel replace or drop the waiting job and ask the running search
 * to cancel through its progress object. A dropped job is posted at once as cancelled, with no
 * plan and no error. Run takes the waiting job, searches it, and posts the outcome to the
 * context's thread, unless the destructor has set stop_.
 */
#include "plan/plan_worker.h"

#include <QMetaObject>
#include <QObject>

#include <exception>

namespace dp {

namespace {

TPlanRunner& InstalledRunner() {
    // Run copies this at the start of each search, so an installed runner affects only searches
    // started afterwards.
    static TPlanRunner runner;
    return runner;
}

} // namespace

void SetPlanRunner(TPlanRunner runner) {
    InstalledRunner() = std::move(runner);
}

TPlanWorker::TPlanWorker(QObject* context, TDone done)
    : context_(context), done_(std::move(done)), thread_(&TPlanWorker::Run, this) {}

TPlanWorker::~TPlanWorker() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
        pending_.reset();
        if (running_) running_->RequestCancel();
    }
    wake_.notify_all();
    thread_.join();
}

uint64_t TPlanWorker::Request(std::shared_ptr<const TLine> line, const TPlanSettings& settings) {
    uint64_t request = 0;
    std::optional<TJob> dropped;
    {
        const std::lock_guard lock(mutex_);
        request = ++lastRequest_;
        if (running_) running_->RequestCancel();
        // With 4 running and 5 waiting, request 6 cancels 4, pushes 5 out to be posted as
        // cancelled, and waits in its place.
        dropped = std::exchange(pending_, TJob{request, std::move(line), settings});
    }
    wake_.notify_all();
    // Posted after the lock is released.
    if (dropped) Deliver({.Request = dropped->Request, .Plan = std::nullopt, .Error = {}});
    return request;
}

void TPlanWorker::Cancel() {
    std::optional<TJob> dropped;
    {
        const std::lock_guard lock(mutex_);
        if (running_) running_->RequestCancel();
        dropped = std::exchange(pending_, std::nullopt);
    }
    if (dropped) Deliver({.Request = dropped->Request, .Plan = std::nullopt, .Error = {}});
}

std::pair<int64_t, int64_t> TPlanWorker::Progress() const {
    const std::lock_guard lock(mutex_);
    if (!running_) return {0, 0};
    return {running_->Done(), running_->Total()};
}

void TPlanWorker::Deliver(TPlanOutcome outcome) {
    // Posted to the context; a context destroyed meanwhile takes its posted calls with it.
    QMetaObject::invokeMethod(
        context_, [done = done_, outcome = std::move(outcome)] { done(outcome); }, Qt::QueuedConnection);
}

void TPlanWorker::Run() {
    for (;;) {
        TJob job;
        std::shared_ptr<TCalcProgress> progress;
        TPlanRunner runner;
        {
            std::unique_lock lock(mutex_);
            // The predicate also covers spurious wakeups and a notify sent before the wait began.
            wake_.wait(lock, [this] { return stop_ || pending_.has_value(); });
            if (stop_) return;
            job = std::move(*pending_);
            pending_.reset();
            progress = std::make_shared<TCalcProgress>();
            running_ = progress;
            // Copied under the lock, so the search runs without holding mutex_.
            runner = InstalledRunner();
        }
        TPlanOutcome outcome{.Request = job.Request, .Plan = std::nullopt, .Error = {}};
        try {
            outcome.Plan = runner ? runner(*job.Line, job.Settings, progress.get())
                                  : PlanFeeding(*job.Line, job.Settings, progress.get());
        } catch (const ECalculationCancelled&) {
            // delivered as cancelled
        } catch (const std::exception& e) {
            outcome.Error = e.what();
        } catch (...) {
            outcome.Error = "Unknown exception";
        }
        bool stopping = false;
        {
            const std::lock_guard lock(mutex_);
            running_.reset();
            // Read under the lock that the destructor uses to set stop_, so a search ending during
            // destruction is never posted.
            stopping = stop_;
        }
        if (!stopping) Deliver(std::move(outcome));
    }
}

} // namespace dp
