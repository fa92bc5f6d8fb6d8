#pragma once
// A calculation watched from another thread: how far its search has come, and a request to stop it.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <stdexcept>

namespace dp {

// Thrown by a calculation that stopped because it was asked to; it leaves its results unfinished.
class ECalculationCancelled : public std::runtime_error {
public:
    ECalculationCancelled() : std::runtime_error("calculation cancelled") {}
};

class TCalcProgress {
public:
    virtual ~TCalcProgress() = default;

    // Asks the calculation to stop at its next check; safe from any thread.
    void RequestCancel() { cancel_.store(true, std::memory_order_relaxed); }
    bool CancelRequested() const { return cancel_.load(std::memory_order_relaxed); }

    // The calculation's side: done units of work are done, of at most total for the whole run. total
    // is a bound the run never exceeds, so done / total never tells more than has been done; 0 while
    // nothing is known. A stop when one was asked for.
    virtual void Report(int64_t done, int64_t total) {
        total_.store(total, std::memory_order_relaxed);
        done_.store(done, std::memory_order_relaxed);
    }
    void ThrowIfCancelled() const {
        if (CancelRequested()) throw ECalculationCancelled();
    }

    int64_t Done() const { return done_.load(std::memory_order_relaxed); }
    int64_t Total() const { return total_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> cancel_{false};
    std::atomic<int64_t> done_{0};
    std::atomic<int64_t> total_{0};
};

// The share of a run to show, in thousandths: done / total of the latest report (never more than has
// been done, since total bounds the whole run), and never less than the share shown before.
inline int ShownPermille(int64_t done, int64_t total, int shownBefore) {
    if (total <= 0) return shownBefore;
    done = std::clamp<int64_t>(done, 0, total);
    return std::max(shownBefore,
                    static_cast<int>(static_cast<double>(done) * 1000.0 / static_cast<double>(total)));
}

} // namespace dp
