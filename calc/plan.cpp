// The feeding plan of a line.
//
// The search asks one question of a chain: does a whole voltage up to t feed it (is its lowest feeding
// voltage at most t)? The answers, cheapest first:
//  - bounds that hold for every voltage (calc/plan_bounds.h): the regenerators' power against the
//    rating, and the first step's needs from the chain's losses;
//  - proofs over ranges of voltages that their first step already needs the supply voltage, or that
//    every step that can end their calculation breaks the power or the current limit; a proof for a
//    chain holds for every chain with the same far end that is longer at the source end (its family);
//  - the calculation (FeedVerdictAt) at an estimate of the lowest voltage: fed there, with every voltage
//    below ruled out by the proofs, that is the lowest; or the calculation at t;
//  - the design search (FindFeedingVoltages; where it gives up, every voltage in turn).
// Every answer is kept, so a chain is calculated once or twice however often it is asked about.
//
// On that question rest dynamic programmes over the line's positions, each for one threshold t: the
// fewest sources (one way) or points (both ways) whose chains are all fed up to t. At each position only
// the candidates that could lower the count are asked about, those already known fed first, then the
// shortest chain first (the one most likely fed); the design search runs only when nothing cheaper
// settles a position. The fewest count is that at the highest voltage. The lowest highest voltage is the
// least t that keeps it (the count only grows as t falls): a greedy plan over the estimates guesses it,
// and exact programmes gallop out from the guess until they hold it between two thresholds, then halve.
// The plan is walked back from the line's end at that threshold.
#include "calc/plan.h"

#include "calc/plan_bounds.h"
#include "calc/solver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <unordered_map>

namespace dp {

namespace {

constexpr int kUnreached = std::numeric_limits<int>::max();
constexpr int64_t kNoBound = std::numeric_limits<int64_t>::max();

struct TChain {
    bool Backward = false;
    int First = 0; // 1-based, First <= Last
    int Last = 0;
    int Count() const { return Last - First + 1; }
    uint64_t Key() const {
        return (uint64_t{Backward} << 62) | (static_cast<uint64_t>(First) << 31) |
               static_cast<uint64_t>(Last);
    }
};

// What is known of a chain's lowest feeding voltage: Lowest <= low <= Highest (kNoBound: no voltage up
// to Highest is known to feed it). Lowest above the highest voltage: no voltage up to it feeds.
struct TChainFacts {
    int64_t Lowest = 1;
    int64_t Highest = kNoBound;
    int64_t NotFedAt = 0;       // a voltage calculated and found not to feed the chain
    int64_t RefuteFailedAt = 0; // a voltage up to which the limits could not rule the chain out
    int64_t Estimate = 0;       // where the lowest voltage probably lies
    bool Surveyed = false;      // the first-step proof and the estimate
    bool Tried = false;         // and the calculation at the estimate
};

// A chain as the dynamic programmes meet it: its value (sources or points before it), its bound from
// the cheap answers.
struct TCandidate {
    int Value = 0;
    TChain Chain;
    int64_t Bound = 1;
};

class TPlanner {
public:
    TPlanner(const TLine& line, const TPlanSettings& settings, TCalcProgress* progress)
        : line_(line), settings_(settings), progress_(progress), n_(static_cast<int>(line.Sections.size())),
          ohms_(static_cast<size_t>(n_) + 1), watts_(static_cast<size_t>(n_) + 1),
          rating_(PowerLimit(settings.Is75W)), state_(std::make_unique<TCalcState>()),
          forwardFamilies_(static_cast<size_t>(n_) + 1), backwardFamilies_(static_cast<size_t>(n_) + 1) {
        ResetTable(*state_);
        const int32_t choke = ChokeLoopOhms(settings.Choke);
        for (int k = 1; k <= n_; ++k) {
            const TRegInputs& r = line.Sections[static_cast<size_t>(k - 1)].Reg;
            ohms_[static_cast<size_t>(k)] = static_cast<double>(int64_t{r.RR} + choke);
            watts_[static_cast<size_t>(k)] = r.RL_P;
        }
    }

    int Regenerators() const { return n_; }
    int64_t Top() const { return settings_.HighestVoltage; }

    // ---- the cheap answers ---------------------------------------------------------------------------

    // A bound below which no voltage feeds the chain of these sums; above the highest voltage when none
    // up to it does.
    int64_t CheapBound(double watts, double losses) const {
        return TooMuchPower(watts) ? Top() + 1 : std::min<int64_t>(FirstStepBound(losses), Top() + 1);
    }
    bool TooMuchPower(double watts) const { return DrawsTooMuch(watts, rating_); }

    // ---- asking a chain --------------------------------------------------------------------------------

    // Yes or no where the kept facts, the proofs of the first step and a calculation or two settle
    // whether a voltage up to t feeds the chain; Unknown otherwise.
    enum class TAnswer { Yes, No, Unknown };
    TAnswer Cheaply(const TCandidate& c, int64_t t) {
        if (c.Bound > t) return TAnswer::No;
        int64_t proven = std::max(c.Bound, FamilyBound(c.Chain));
        if (proven > t) return TAnswer::No;
        TChainFacts& f = facts_[c.Chain.Key()];
        f.Lowest = std::max(f.Lowest, proven);
        if (f.Highest <= t) return TAnswer::Yes;
        if (f.Lowest > t) return TAnswer::No;
        if (!f.Tried) {
            f.Tried = true;
            Survey(c, f);
            proven = std::max(c.Bound, FamilyBound(c.Chain));
            if (f.Lowest > t) return TAnswer::No;
            if (f.Estimate > t && Refutes(c.Chain, f, proven, t)) return TAnswer::No;
            if (f.Estimate <= Top() && FindsLowest(c.Chain, f, proven, f.Estimate))
                return f.Highest <= t ? TAnswer::Yes : TAnswer::No;
        }
        if (f.NotFedAt == t) return TAnswer::Unknown;
        const TFeedVerdict v = Verdict(c.Chain, t);
        if (v.Fed()) {
            f.Highest = t;
            return TAnswer::Yes;
        }
        f.NotFedAt = t;
        // Not fed at t for its power or current: perhaps for the same reason at every voltage below.
        if (v.Fault == TCalcFault::None && (v.Limits.PowerBroken || v.Limits.CurrentBroken) &&
            Refutes(c.Chain, f, std::max(c.Bound, FamilyBound(c.Chain)), t))
            return TAnswer::No;
        return TAnswer::Unknown;
    }

    // Whether the limits rule out every voltage from `from` (below which the chain's family proofs rule
    // out every voltage) to t.
    bool Refutes(const TChain& chain, TChainFacts& f, int64_t from, int64_t t) {
        if (from > t) return true;
        if (f.RefuteFailedAt == t) return false;
        Load(chain);
        if (!LimitsRefute(Records(chain.Count()), static_cast<int32_t>(from), static_cast<int32_t>(t),
                          rating_)) {
            f.RefuteFailedAt = t;
            return false;
        }
        Prove(chain, f, t + 1);
        return true;
    }

    // Whether the chain's lowest voltage is the estimate u: fed there, and every voltage from `from`
    // below u ruled out by the limits. Keeps what the calculation found either way.
    bool FindsLowest(const TChain& chain, TChainFacts& f, int64_t from, int64_t u) {
        if (u < f.Lowest) return false;
        if (!Fed(chain, u)) {
            f.NotFedAt = u;
            return false;
        }
        f.Highest = std::min(f.Highest, u);
        if (!Refutes(chain, f, from, u - 1)) return false;
        f.Lowest = u;
        return true;
    }

    // The chain's lowest feeding voltage, or Top() + 1 when none up to Top() feeds it.
    int64_t Lowest(const TChain& chain) {
        TChainFacts& f = facts_[chain.Key()];
        f.Lowest = std::max(f.Lowest, FamilyBound(chain));
        if (f.Lowest > Top() || f.Lowest == f.Highest) return std::min(f.Lowest, Top() + 1);
        Poll();
        Load(chain);
        TDesignLimits limits;
        limits.Top = settings_.HighestVoltage;
        const TFeedingVoltages v = FindFeedingVoltages(*state_, settings_.Choke, settings_.Is75W, limits);
        int64_t lowest = Top() + 1;
        switch (v.Outcome) {
        case TFeedingVoltages::TLowest::Found:
            lowest = v.Lowest;
            break;
        case TFeedingVoltages::TLowest::None:
            break;
        case TFeedingVoltages::TLowest::Undetermined:
            // The search gave up above CheckedUpTo: every voltage from there is calculated in turn.
            for (int64_t u = std::max<int64_t>({int64_t{v.CheckedUpTo} + 1, f.Lowest, 1}); u <= Top(); ++u) {
                Poll();
                if (u == f.Highest || Fed(chain, u)) {
                    lowest = u;
                    break;
                }
            }
            break;
        case TFeedingVoltages::TLowest::Refused:
            throw std::logic_error("feeding plan: a chain of the line was refused");
        }
        f.Lowest = lowest;
        if (lowest <= Top()) f.Highest = lowest;
        return lowest;
    }

    bool FedUpTo(const TCandidate& c, int64_t t) {
        const TAnswer a = Cheaply(c, t);
        if (a != TAnswer::Unknown) return a == TAnswer::Yes;
        return Lowest(c.Chain) <= t;
    }

    // The least value among free (a way on that needs no chain) and the candidates whose chain a voltage
    // up to t feeds. Candidates that cannot lower it are not asked about; within one value the shortest
    // chains are asked first, and exactly only when one calculation at t each settles none of them.
    int LeastFed(std::vector<TCandidate>& candidates, int free, int64_t t) {
        std::sort(candidates.begin(), candidates.end(), [](const TCandidate& a, const TCandidate& b) {
            return a.Value != b.Value ? a.Value < b.Value : a.Chain.Count() < b.Chain.Count();
        });
        std::vector<const TCandidate*> pending;
        for (size_t from = 0; from < candidates.size() && candidates[from].Value < free;) {
            size_t to = from;
            while (to < candidates.size() && candidates[to].Value == candidates[from].Value) ++to;
            pending.clear();
            for (size_t i = from; i < to; ++i) {
                if (candidates[i].Bound > t) continue;
                const auto known = facts_.find(candidates[i].Chain.Key());
                if (known != facts_.end() && known->second.Highest <= t) return candidates[i].Value;
            }
            for (size_t i = from; i < to; ++i) {
                const TAnswer a = Cheaply(candidates[i], t);
                if (a == TAnswer::Yes) return candidates[i].Value;
                if (a == TAnswer::Unknown) pending.push_back(&candidates[i]);
            }
            for (const TCandidate* c : pending)
                if (Lowest(c->Chain) <= t) return c->Value;
            from = to;
        }
        return free;
    }

    // Where the chain's lowest voltage probably lies (see EstimatedLowest), after its first-step proof.
    int64_t Estimate(const TChain& chain) {
        TChainFacts& f = facts_[chain.Key()];
        if (f.Lowest == f.Highest) return f.Lowest;
        if (!f.Surveyed) {
            double watts = 0.0;
            double losses = 0.0;
            for (int k = chain.Count(); k >= 1; --k) { // from the far end: each section by the power beyond
                const int regenerator = chain.Backward ? chain.Last - k + 1 : chain.First + k - 1;
                watts += watts_[static_cast<size_t>(regenerator)];
                losses += ohms_[static_cast<size_t>(regenerator)] * watts;
            }
            Survey({0, chain, CheapBound(watts, losses)}, f);
        }
        return f.Estimate;
    }

    // The most regenerators, up to most, of a chain from regenerator `from` onwards (fed from its far
    // end when backward, from its start when forward) that the estimates call fed up to t, halving over
    // the counts as if a longer chain always needed more. A guess.
    int LongestEstimated(bool backward, int from, int most, int64_t t) {
        const auto fed = [&](int count) {
            const TChain chain =
                backward ? TChain{true, from, from + count - 1} : TChain{false, from, from + count - 1};
            return Estimate(chain) <= t;
        };
        int lo = 0;
        int hi = std::min({most, MaxRegs, n_ - from + 1}) + 1; // fed(lo) holds, fed(hi) does not
        while (hi - lo > 1) {
            const int mid = lo + (hi - lo) / 2;
            (fed(mid) ? lo : hi) = mid;
        }
        return lo;
    }

    void Survey(const TCandidate& c, TChainFacts& f) {
        if (f.Surveyed) return;
        f.Surveyed = true;
        Poll();
        Load(c.Chain);
        const TChainRecords records = Records(c.Chain.Count());
        f.Lowest = std::max({f.Lowest, c.Bound, FamilyBound(c.Chain)});
        Prove(c.Chain, f, FirstStepOpen(records, f.Lowest, Top()));
        f.Estimate = f.Lowest > Top() ? Top() + 1 : EstimatedLowest(records, f.Lowest, Top(), rating_);
    }

    // ---- calculations ---------------------------------------------------------------------------------

    // The chain's records in the scratch table, record 1 nearest the source.
    void Load(const TChain& chain) {
        const int count = chain.Count();
        for (int k = 1; k <= count; ++k) {
            const int regenerator = chain.Backward ? chain.Last - k + 1 : chain.First + k - 1;
            const TRegInputs& in = line_.Sections[static_cast<size_t>(regenerator - 1)].Reg;
            TRegenerator& r = state_->Regs[static_cast<size_t>(k)];
            r.RR = in.RR;
            r.RL_P = in.RL_P;
            recordOhms_[static_cast<size_t>(k - 1)] = ohms_[static_cast<size_t>(regenerator)];
            recordWatts_[static_cast<size_t>(k - 1)] = watts_[static_cast<size_t>(regenerator)];
        }
        state_->NumRegs = static_cast<uint8_t>(count);
    }
    TChainRecords Records(int count) const {
        return {std::span<const double>(recordOhms_.data(), static_cast<size_t>(count)),
                std::span<const double>(recordWatts_.data(), static_cast<size_t>(count))};
    }

    TFeedVerdict Verdict(const TChain& chain, int64_t u) {
        Load(chain);
        return FeedVerdictAt(*state_, settings_.Choke, settings_.Is75W, static_cast<int32_t>(u));
    }
    bool Fed(const TChain& chain, int64_t u) { return Verdict(chain, u).Fed(); }

    // The voltage of every regenerator of the chain at u, in line order.
    std::vector<double> Voltages(const TChain& chain, int32_t u) {
        Load(chain);
        state_->U_RP = u;
        state_->LrpLoopOhms = ChokeLoopOhms(settings_.Choke);
        RunSteps(*state_);
        std::vector<double> voltages(static_cast<size_t>(chain.Count()));
        for (int k = 1; k <= chain.Count(); ++k) {
            const int regenerator = chain.Backward ? chain.Last - k + 1 : chain.First + k - 1;
            voltages[static_cast<size_t>(regenerator - chain.First)] =
                state_->Regs[static_cast<size_t>(k)].RL_U;
        }
        return voltages;
    }

    // ---- proofs shared along chains with one far end ---------------------------------------------------

    // Chains with the same far end (forward: the last regenerator; backward: the first) and direction
    // form a family: a longer one adds records at the source end, and its step at any x computes the
    // same values for the shorter one's records and at least the same needed voltage, current and power.
    // What the first-step and the limits proofs rule out for one chain they rule out for every longer
    // one. Each family keeps its proven bounds as (count, bound) steps.
    std::vector<std::pair<int, int64_t>>& Family(const TChain& chain) {
        auto& families = chain.Backward ? backwardFamilies_ : forwardFamilies_;
        return families[static_cast<size_t>(chain.Backward ? chain.First : chain.Last)];
    }
    int64_t FamilyBound(const TChain& chain) {
        int64_t bound = 1;
        for (const auto& [count, proven] : Family(chain))
            if (count <= chain.Count()) bound = std::max(bound, proven);
        return bound;
    }
    // Every voltage below bound is ruled out by proofs that hold for the family.
    void Prove(const TChain& chain, TChainFacts& f, int64_t bound) {
        f.Lowest = std::max(f.Lowest, bound);
        auto& steps = Family(chain);
        for (auto& [count, proven] : steps)
            if (count == chain.Count()) {
                proven = std::max(proven, bound);
                return;
            }
        steps.emplace_back(chain.Count(), bound);
    }

    // ---- the chains a position can end ----------------------------------------------------------------

    // Forward chains ending at regenerator last and starting after each point from, from last - 1 down
    // to last - MaxRegs: value(from) gives the way's value before the chain (kUnreached: none).
    template <class TValue>
    void ForwardChains(int last, const TValue& value, std::vector<TCandidate>& out) const {
        out.clear();
        double watts = 0.0;
        double losses = 0.0;
        for (int first = last; first >= 1 && last - first < MaxRegs; --first) {
            watts += watts_[static_cast<size_t>(first)];
            losses += ohms_[static_cast<size_t>(first)] * watts;
            if (TooMuchPower(watts)) break; // and every longer chain
            const int v = value(first - 1);
            if (v == kUnreached) continue;
            out.push_back({v, {false, first, last}, CheapBound(watts, losses)});
        }
    }

    // Backward chains fed from point last and reaching back to regenerator first, first from last down.
    template <class TValue>
    void BackwardChains(int last, const TValue& value, std::vector<TCandidate>& out) const {
        out.clear();
        double watts = 0.0;
        double losses = 0.0;
        double ohms = 0.0; // from the point to the regenerator
        for (int first = last; first >= 1 && last - first < MaxRegs; --first) {
            watts += watts_[static_cast<size_t>(first)];
            ohms += ohms_[static_cast<size_t>(first)];
            losses += watts_[static_cast<size_t>(first)] * ohms;
            if (TooMuchPower(watts)) break;
            const int v = value(first - 1);
            if (v == kUnreached) continue;
            out.push_back({v, {true, first, last}, CheapBound(watts, losses)});
        }
    }

    // ---- progress -------------------------------------------------------------------------------------

    void Poll() const {
        if (progress_ != nullptr) progress_->ThrowIfCancelled();
    }
    void Report(int64_t done, int64_t total) const {
        if (progress_ != nullptr) {
            progress_->Report(done, std::max(done, total));
            progress_->ThrowIfCancelled();
        }
    }

private:
    const TLine& line_;
    TPlanSettings settings_;
    TCalcProgress* progress_;
    int n_;
    std::vector<double> ohms_;  // section resistance with the chokes, by regenerator
    std::vector<double> watts_; // power, by regenerator
    int64_t rating_;
    std::unique_ptr<TCalcState> state_;
    std::unordered_map<uint64_t, TChainFacts> facts_;
    std::array<double, MaxRegs> recordOhms_{};
    std::array<double, MaxRegs> recordWatts_{};
    std::vector<std::vector<std::pair<int, int64_t>>> forwardFamilies_;
    std::vector<std::vector<std::pair<int, int64_t>>> backwardFamilies_;
};

// ---- the dynamic programmes --------------------------------------------------------------------------

// One way: Count[j] is the fewest sources whose chains, all fed up to the threshold, hold regenerators
// 1..j exactly (kUnreached: none).
struct TOneWayCounts {
    std::vector<int> Count;
};

// Both ways: a point's back chain ends at it, its forward chain after it.
//  Point[p]: the fewest points, the last at p, that hold 1..p (its forward chain still open);
//  Ended[q]: the fewest points that hold 1..q, the last point's forward chain ending at q (q > point);
//  Closed[q] = min(Ended[q], Point[q]): 1..q held and nothing open; Closed[0] = 0 (the start).
struct TBothWaysCounts {
    std::vector<int> Point;
    std::vector<int> Ended;
    std::vector<int> Closed;
};

struct TCounts {
    TOneWayCounts OneWay;
    TBothWaysCounts BothWays;
    int Total = kUnreached;
};

class TPlanSearch {
public:
    TPlanSearch(TPlanner& planner, bool bothWays)
        : p_(planner), bothWays_(bothWays), n_(planner.Regenerators()) {}

    // The counts at threshold t. tick is called once per position.
    template <class TTick> TCounts Run(int32_t t, const TTick& tick) {
        TCounts c;
        if (bothWays_) {
            RunBothWays(t, c.BothWays, tick);
            c.Total = c.BothWays.Closed[static_cast<size_t>(n_)];
        } else {
            RunOneWay(t, c.OneWay, tick);
            c.Total = c.OneWay.Count[static_cast<size_t>(n_)];
        }
        return c;
    }

private:
    int Least(std::vector<TCandidate>& candidates, int free, int32_t t) {
        return p_.LeastFed(candidates, free, t);
    }

    static int Plus(int v, int add) { return v == kUnreached ? kUnreached : v + add; }

    template <class TTick> void RunOneWay(int32_t t, TOneWayCounts& w, const TTick& tick) {
        w.Count.assign(static_cast<size_t>(n_) + 1, kUnreached);
        w.Count[0] = 0;
        for (int j = 1; j <= n_; ++j) {
            tick(j);
            p_.ForwardChains(
                j, [&](int before) { return w.Count[static_cast<size_t>(before)]; }, candidates_);
            w.Count[static_cast<size_t>(j)] = Plus(Least(candidates_, kUnreached, t), 1);
        }
    }

    template <class TTick> void RunBothWays(int32_t t, TBothWaysCounts& w, const TTick& tick) {
        const auto size = static_cast<size_t>(n_) + 1;
        w.Point.assign(size, kUnreached);
        w.Ended.assign(size, kUnreached);
        w.Closed.assign(size, kUnreached);
        for (int p = 0; p <= n_; ++p) {
            tick(p);
            const auto at = static_cast<size_t>(p);
            if (p > 0) {
                p_.ForwardChains(
                    p, [&](int point) { return w.Point[static_cast<size_t>(point)]; }, candidates_);
                w.Ended[at] = Least(candidates_, kUnreached, t);
            }
            // A new point at p: its back chain empty (the start, or a forward chain ending at p), or
            // reaching back to a regenerator after a closed position.
            const int free = p == 0 ? 0 : w.Ended[at];
            p_.BackwardChains(
                p, [&](int before) { return w.Closed[static_cast<size_t>(before)]; }, candidates_);
            w.Point[at] = Plus(Least(candidates_, free, t), 1);
            w.Closed[at] = p == 0 ? 0 : std::min(w.Ended[at], w.Point[at]);
        }
    }

    TPlanner& p_;
    bool bothWays_;
    int n_;
    std::vector<TCandidate> candidates_;
};

// ---- the plan walked back from the line's end ----------------------------------------------------------

// The chains of a plan whose counts at threshold t are c, each as long as it can be from the line's end.
std::vector<TChain> WalkBack(TPlanner& p, bool bothWays, const TCounts& c, int32_t t) {
    std::vector<TChain> chains; // from the end
    const int n = p.Regenerators();
    std::vector<TCandidate> candidates;
    const auto fed = [&](const TCandidate& cand) { return p.FedUpTo(cand, t); };
    if (!bothWays) {
        const auto& count = c.OneWay.Count;
        int last = n;
        while (last > 0) {
            const int want = count[static_cast<size_t>(last)] - 1;
            p.ForwardChains(
                last, [&](int before) { return count[static_cast<size_t>(before)]; }, candidates);
            // candidates run from the shortest chain to the longest: take the longest that fits
            const auto it = std::find_if(candidates.rbegin(), candidates.rend(), [&](const TCandidate& cand) {
                return cand.Value == want && fed(cand);
            });
            if (it == candidates.rend())
                throw std::logic_error("feeding plan: no chain where the count said one");
            chains.push_back(it->Chain);
            last = it->Chain.First - 1;
        }
    } else {
        const TBothWaysCounts& w = c.BothWays;
        // Closed (or, after an empty back chain, Ended) position q with value v: the last point's forward
        // chain ends at q.
        int q = n;
        int v = w.Closed[static_cast<size_t>(n)];
        bool mustEnd = false; // an empty back chain: the forward chain before it cannot be empty too
        for (;;) {
            // The forward chain ending at q, the longest first, else an empty one (the point at q).
            p.ForwardChains(
                q, [&](int point) { return w.Point[static_cast<size_t>(point)]; }, candidates);
            int point = -1;
            const auto it = std::find_if(candidates.rbegin(), candidates.rend(), [&](const TCandidate& cand) {
                return cand.Value == v && fed(cand);
            });
            if (it != candidates.rend()) {
                chains.push_back(it->Chain);
                point = it->Chain.First - 1;
            } else if (!mustEnd && w.Point[static_cast<size_t>(q)] == v) {
                point = q;
            } else {
                throw std::logic_error("feeding plan: no forward chain where the count said one");
            }
            // The point's back chain, the longest first, else an empty one.
            const int want = v - 1;
            if (point == 0) {
                if (want != 0) throw std::logic_error("feeding plan: the start reached too early");
                break;
            }
            p.BackwardChains(
                point, [&](int before) { return w.Closed[static_cast<size_t>(before)]; }, candidates);
            const auto back =
                std::find_if(candidates.rbegin(), candidates.rend(),
                             [&](const TCandidate& cand) { return cand.Value == want && fed(cand); });
            if (back != candidates.rend()) {
                chains.push_back(back->Chain);
                q = back->Chain.First - 1;
                if (q == 0) break; // Closed[0] = 0 is the start
                v = want;
                mustEnd = false;
            } else if (w.Ended[static_cast<size_t>(point)] == want) {
                q = point;
                v = want;
                mustEnd = true;
            } else {
                throw std::logic_error("feeding plan: no back chain where the count said one");
            }
        }
    }
    std::reverse(chains.begin(), chains.end());
    return chains;
}

int FirstNotPhysical(const TLine& line, TChoke choke) {
    const int32_t ohms = ChokeLoopOhms(choke);
    for (size_t k = 0; k < line.Sections.size(); ++k) {
        const TRegInputs& r = line.Sections[k].Reg;
        if (int64_t{r.RR} + ohms < 0 || !(r.RL_P >= 0.0)) return static_cast<int>(k) + 1;
    }
    return 0;
}

// The regenerator after the furthest position a way of chains reaches from the start.
int FirstUnreached(bool bothWays, const TCounts& c) {
    if (!bothWays) {
        const auto& count = c.OneWay.Count;
        int reached = 0;
        for (size_t j = 0; j < count.size(); ++j)
            if (count[j] != kUnreached) reached = static_cast<int>(j);
        return reached + 1;
    }
    int reached = 0;
    for (size_t q = 0; q < c.BothWays.Closed.size(); ++q)
        if (c.BothWays.Closed[q] != kUnreached || c.BothWays.Point[q] != kUnreached)
            reached = static_cast<int>(q);
    return reached + 1;
}

} // namespace

TChainInputs ChainInputsOf(const TLine& line, const TPlanSettings& settings, TFeedDirection direction,
                           int first, int last, int32_t u) {
    if (first < 1 || last < first || last > static_cast<int>(line.Sections.size()) || last - first >= MaxRegs)
        throw std::out_of_range("no such chain in the line");
    TChainInputs in;
    in.U_RP = u;
    in.Is75W = settings.Is75W;
    in.Choke = settings.Choke;
    for (int k = 0; k <= last - first; ++k) {
        const int regenerator = direction == TFeedDirection::Backward ? last - k : first + k;
        in.Regs.push_back(line.Sections[static_cast<size_t>(regenerator - 1)].Reg);
    }
    return in;
}

TFeedingPlan PlanFeeding(const TLine& line, const TPlanSettings& settings, TCalcProgress* progress) {
    TFeedingPlan plan;
    plan.Settings = settings;
    const int n = static_cast<int>(line.Sections.size());
    if (n == 0) {
        plan.Refusal = TFeedingPlan::TRefusal::NoRegenerators;
        return plan;
    }
    if (n > kMaxLineRegenerators) {
        plan.Refusal = TFeedingPlan::TRefusal::TooLong;
        return plan;
    }
    if ((plan.Regenerator = FirstNotPhysical(line, settings.Choke)) != 0) {
        plan.Refusal = TFeedingPlan::TRefusal::NotPhysical;
        return plan;
    }
    if (settings.HighestVoltage < 1) {
        plan.Refusal = TFeedingPlan::TRefusal::NoSupply;
        return plan;
    }

    TPlanner planner(line, settings, progress);
    const int32_t top = settings.HighestVoltage;
    const bool both = settings.BothWays;

    // Work: one unit per position of every exact programme, one per regenerator of the plan's chains.
    // Programmes: the fewest at the highest voltage, then at most one per halving of the voltages left.
    const int64_t positions = n + 1;
    int64_t done = 0;
    const auto halvings = [](int64_t span) {
        int64_t h = 0;
        while (span > 1) {
            span = (span + 1) / 2;
            ++h;
        }
        return h;
    };
    int64_t runsLeft = 3 + 2 * halvings(top);
    int64_t unbuilt = n; // regenerators of the plan's chains not yet calculated
    const auto report = [&] { planner.Report(done, done + runsLeft * positions + unbuilt); };
    const auto tick = [&](int position) {
        ++done;
        if ((position & 63) == 0) report();
    };

    report();
    TPlanSearch exact(planner, both);
    TCounts atTop = exact.Run(top, tick);
    --runsLeft;
    if (atTop.Total == kUnreached) {
        plan.Outcome = TFeedingPlan::TOutcome::Unfeedable;
        plan.Regenerator = FirstUnreached(both, atTop);
        plan.AloneAtHighest = planner.Verdict({false, plan.Regenerator, plan.Regenerator}, top);
        report();
        return plan;
    }
    const int fewest = atTop.Total;

    // The least threshold that keeps the fewest count (the count only grows as the threshold falls).
    // The estimates say where it probably is: the exact programmes start there and widen their steps
    // until they hold it, then halve.
    int32_t lo = 0; // the count at lo is above the fewest (or lo is 0)
    int32_t hi = top;
    // The guess: the least t at which the greedy plan over the estimates (each chain as long as they
    // allow) has the fewest count.
    const auto greedy = [&](int64_t t) {
        int count = 0;
        for (int covered = 0; covered < n; ++count) {
            const int point =
                both ? covered + planner.LongestEstimated(true, covered + 1, n - covered, t) : covered;
            const int end = point + planner.LongestEstimated(false, point + 1, n - point, t);
            if (end == covered) return kUnreached;
            covered = end;
            if (count > fewest) return count;
        }
        return count;
    };
    int32_t guess = hi;
    if (greedy(top) <= fewest) {
        int32_t a = lo;
        while (guess - a > 1) {
            const int32_t mid = a + (guess - a) / 2;
            (greedy(mid) <= fewest ? guess : a) = mid;
        }
    }
    guess = std::clamp(guess, lo + 1, hi);
    TCounts atHi = std::move(atTop);
    const auto probe = [&](int32_t t) {
        report();
        TCounts at = exact.Run(t, tick);
        if (at.Total <= fewest) {
            hi = t;
            atHi = std::move(at);
            return true;
        }
        lo = t;
        return false;
    };
    runsLeft = 2 * halvings(hi - lo) + 2;
    if (guess < hi) {
        const bool keeps = probe(guess);
        for (int32_t step = 1; hi - lo > 1; step *= 2) {
            runsLeft = 2 * halvings(hi - lo) + 1;
            const int32_t next = keeps ? std::max(lo + 1, hi - step) : std::min(hi - 1, lo + step);
            if (probe(next) != keeps) break;
        }
    }
    while (hi - lo > 1) {
        runsLeft = halvings(hi - lo);
        probe(lo + (hi - lo) / 2);
    }
    runsLeft = 0;
    report();

    const std::vector<TChain> chains = WalkBack(planner, both, atHi, hi);

    // Distances along the line where the lengths up to a point are known.
    std::vector<double> distance(static_cast<size_t>(n) + 1, 0.0);
    std::vector<bool> known(static_cast<size_t>(n) + 1, true);
    for (int k = 1; k <= n; ++k) {
        const TLineSection& s = line.Sections[static_cast<size_t>(k - 1)];
        distance[static_cast<size_t>(k)] = distance[static_cast<size_t>(k - 1)] + s.Reg.RR_LEN;
        known[static_cast<size_t>(k)] = known[static_cast<size_t>(k - 1)] && s.LengthKnown;
    }
    plan.LineLengthKnown = known[static_cast<size_t>(n)];
    plan.LineLength = plan.LineLengthKnown ? distance[static_cast<size_t>(n)] : 0.0;

    int lastPoint = -1;
    for (const TChain& c : chains) {
        TPlannedChain pc;
        pc.Direction = c.Backward ? TFeedDirection::Backward : TFeedDirection::Forward;
        pc.FeedingPoint = c.Backward ? c.Last : c.First - 1;
        if (known[static_cast<size_t>(pc.FeedingPoint)])
            pc.PointDistance = distance[static_cast<size_t>(pc.FeedingPoint)];
        pc.First = c.First;
        pc.Last = c.Last;
        bool lengthKnown = true;
        double length = 0.0;
        for (int k = c.First; k <= c.Last; ++k) {
            const TLineSection& s = line.Sections[static_cast<size_t>(k - 1)];
            lengthKnown = lengthKnown && s.LengthKnown;
            length += s.Reg.RR_LEN;
            pc.TotalPower += s.Reg.RL_P;
        }
        if (lengthKnown) pc.Length = length;
        pc.U_RP = static_cast<int32_t>(planner.Lowest(c));
        if (pc.U_RP > hi) throw std::logic_error("feeding plan: a chain above the plan's highest voltage");
        pc.Verdict = planner.Verdict(c, pc.U_RP);
        pc.Voltages = planner.Voltages(c, pc.U_RP);
        plan.HighestU = std::max(plan.HighestU, pc.U_RP);
        if (pc.FeedingPoint != lastPoint) ++plan.FeedingPoints;
        lastPoint = pc.FeedingPoint;
        plan.Chains.push_back(std::move(pc));
        done += c.Count();
        unbuilt -= c.Count();
        report();
    }
    // A point whose two chains are both empty never serves a best plan; a point with one empty side
    // holds one source only.
    if (!both) plan.FeedingPoints = static_cast<int>(plan.Chains.size());
    plan.Sources = static_cast<int>(plan.Chains.size());
    if (plan.HighestU != hi || plan.FeedingPoints != (both ? fewest : plan.FeedingPoints) ||
        (!both && plan.Sources != fewest))
        throw std::logic_error("feeding plan: the plan does not match its counts");
    plan.Outcome = TFeedingPlan::TOutcome::Planned;
    plan.Refusal = TFeedingPlan::TRefusal::None;
    return plan;
}

} // namespace dp
