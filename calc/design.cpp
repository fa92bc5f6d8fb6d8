// Design answers: the feeding voltages under the program's own calculation, the nose point of the
// chain, and how many more regenerators the source still feeds.
#include "calc/design.h"

#include "calc/chain_bounds.h"
#include "calc/least_needed.h"
#include "calc/slow_arithmetic.h"
#include "calc/solver.h"
#include "util/math_errors.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace dp {

namespace {

TCalcFault FaultOf(const EMathError& e) {
    const char* text = e.what();
    if (std::strcmp(text, kZeroDivideText) == 0) return TCalcFault::ZeroDivide;
    if (std::strcmp(text, kOverflowText) == 0) return TCalcFault::Overflow;
    if (std::strcmp(text, kIntOverflowText) == 0) return TCalcFault::IntegerOverflow;
    return TCalcFault::InvalidOperation;
}

void CheckCount(const TCalcState& s) {
    // The table has room for MaxRegs records; a larger count cannot come from the window.
    if (s.NumRegs > MaxRegs) throw std::out_of_range("regenerator count beyond the table");
}

// A copy of the chain's inputs with the chokes set, for calculations to write to.
std::unique_ptr<TCalcState> ScratchOf(const TCalcState& s, TChoke choke) {
    CheckCount(s);
    auto scratch = std::make_unique<TCalcState>(s);
    scratch->LrpLoopOhms = ChokeLoopOhms(choke);
    return scratch;
}

// The stepping loop and the limits at supply voltage u (u >= 1, a chain of at least one regenerator),
// watched by progress where one is given.
TFeedVerdict Judge(TCalcState& scratch, bool is75W, int32_t u, TCalcProgress* progress = nullptr) {
    TFeedVerdict v;
    v.U_RP = u;
    scratch.U_RP = u;
    try {
        if (progress != nullptr)
            RunSteps(scratch, *progress);
        else
            RunSteps(scratch);
    } catch (const EMathError& e) {
        v.Fault = FaultOf(e);
        v.StepCount = scratch.StepCount;
        return v;
    }
    v.StepCount = scratch.StepCount;
    v.U_Calc = scratch.U_Calc;
    v.SupplyCurrent = scratch.Regs[1].RR_I;
    try {
        v.Limits = JudgeLimits(v.SupplyCurrent, v.U_Calc, v.StepCount, is75W);
        v.SupplyPower = SupplyPower(v.SupplyCurrent, v.U_Calc);
    } catch (const EMathError& e) {
        v.Fault = FaultOf(e);
    }
    return v;
}

// Work is counted in record updates of a step (a few nanoseconds each), measured per operation on chains
// of 1 to 200 regenerators: a step (with the bounds of its rounding), bounds over a range (its slopes
// cost about five steps), a step in exact arithmetic with its slope. A stepping calculation counts the
// work the fast loop reports (in the same units) as it goes, and stops when the search's work is spent;
// setting it up (a copy of the table) costs a few hundred.
int64_t StepWork(int64_t regs) {
    return regs + 2;
}
int64_t RangeWork(int64_t regs) {
    return 6 * regs + 12;
}
int64_t SmoothWork(int64_t regs) {
    return regs + 1;
}
constexpr int64_t kCalculationWork = 512;
// An arithmetic fault is thrown and caught as an exception (a few microseconds); a calculation that
// faults throws more than once.
constexpr int64_t kFaultWork = 300;

// A search's account of its work, in the units above, with the slow operations of steps whose values
// fall below the normal range of doubles (see calc/slow_arithmetic.h). Thrown when spent: TOutOfWork.
struct TOutOfWork {};

class TWorkAccount {
public:
    explicit TWorkAccount(int64_t work) : left_(work) { Underflowed(); }

    void Spend(int64_t work) {
        if (unlimited_) return;
        left_ -= work;
        if (left_ < 0) throw TOutOfWork{};
    }
    bool Affords(int64_t work) const { return unlimited_ || work <= left_; }
    // No limit from here on: for the calculations that give a reason after the search has decided.
    void Unlimit() { unlimited_ = true; }

private:
    int64_t left_;
    bool unlimited_ = false;
};

// The values of a step made in s (its computed fields) below the given size, and its currents of a
// power above zero that underflowed to nothing.
int64_t TinyValues(const TCalcState& s, double below) {
    const auto tiny = [below](double v) { return v != 0.0 && std::fabs(v) < below; };
    int64_t count = 0;
    const int n = std::min<int>(s.NumRegs, MaxRegs);
    for (int k = 1; k <= n; ++k) {
        const TRegenerator& r = s.Regs[static_cast<size_t>(k)];
        count += tiny(r.RL_U) + tiny(r.RL_I) + tiny(r.RR_I) + tiny(r.RR_U) + (r.RL_I == 0.0 && r.RL_P > 0.0);
    }
    return count;
}

// Below this the bounds the fast loop forms around a step (a relative widening of 2^-50) fall below the
// normal range of doubles.
constexpr double kTinyForBounds = 0x1p-960;

// Watches a stepping calculation: asks it to stop when the work it reports, with slowOps slow
// operations per step, is more than the account holds.
class TWorkWatch : public TCalcProgress {
public:
    TWorkWatch(const TWorkAccount& account, int64_t regs, int64_t slowOps)
        : account_(account), regs_(regs), slowOps_(slowOps) {}
    void Report(int64_t done, int64_t total) override {
        TCalcProgress::Report(done, total);
        done_ = std::max(done_, done);
        if (!account_.Affords(Work(slowOps_))) RequestCancel();
    }
    int64_t Work(int64_t slowOps) const {
        return done_ + kCalculationWork + done_ / regs_ * slowOps * kSlowOpWork;
    }

private:
    const TWorkAccount& account_;
    int64_t regs_;
    int64_t slowOps_;
    int64_t done_ = 0;
};

// Splits of one x range before a proof over it is given up.
constexpr int kProofDepth = 40;

// The x of the first step at supply voltage u, as the stepping loop forms it.
double FirstX(int32_t u) {
    double x = static_cast<double>(u) / 2.0;
    x = x + U_Step;
    return x;
}

// The spacing of doubles at x (x > 0).
double Ulp(double x) {
    int e = 0;
    std::frexp(x, &e);
    return std::ldexp(1.0, e - 53);
}

// The widest step of the running voltage at or below x.
double StepWidth(double x) {
    return U_Step + Ulp(x);
}

// Whether a range of voltages is too wide for one proof of its final steps: the first step of its top
// voltage lies beyond the final step of its bottom one.
bool IsWide(int32_t ua, int32_t ub) {
    return static_cast<double>(ub) > 1.5 * ua + 8.0;
}

// Every voltage of a range has one status, or the proof failed.
enum class TProof { Fed, NotFed, Unknown };

// Where within a range its change of status is expected.
enum class TEdge { None, Low, High };

// The supply voltages of one chain, each either proven for a whole range or calculated.
class TVoltageSearch {
public:
    TVoltageSearch(TCalcState& scratch, bool is75W, TWorkAccount& account)
        : scratch_(scratch), bounds_(scratch), is75W_(is75W), limit_(PowerLimit(is75W)), account_(account),
          regs_(scratch.NumRegs) {}

    // The first voltage in [ua, ub] whose status is want (fed or not), left to right. Voltages up to
    // Decided() are decided.
    std::optional<int32_t> First(int32_t ua, int32_t ub, bool want, TEdge edge = TEdge::None) {
        if (ua > ub) return std::nullopt;
        if (ub - ua < 2) {
            for (int32_t u = ua;; ++u) {
                const bool fed = IsFed(u);
                decided_ = u;
                if (fed == want) return u;
                if (u == ub) return std::nullopt;
            }
        }
        const TProof proof = Prove(ua, ub, 0.5);
        if (proof != TProof::Unknown) {
            if ((proof == TProof::Fed) == want) return ua;
            decided_ = ub;
            return std::nullopt;
        }
        int32_t m = 0;
        TEdge lowEdge = TEdge::None;
        TEdge highEdge = TEdge::None;
        if (IsWide(ua, ub)) {
            m = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(ua) * ub)));
        } else if (edge == TEdge::High) {
            m = ub - std::max<int32_t>(1, (ub - ua) / 8);
            highEdge = TEdge::High;
        } else if (edge == TEdge::Low) {
            m = ua + std::max<int32_t>(2, (ub - ua) / 8);
            lowEdge = TEdge::Low;
        } else if (const auto change = EstimatedChange(ua, ub)) {
            m = *change;
            lowEdge = TEdge::High;
            highEdge = TEdge::Low;
        } else {
            m = ua + (ub - ua) / 2 + 1;
        }
        m = std::clamp(m, ua + 1, ub);
        if (const auto found = First(ua, m - 1, want, lowEdge)) return found;
        return First(m, ub, want, highEdge);
    }

    int32_t Decided() const { return decided_; }

    // The calculation at u, kept for the next question about it.
    const TFeedVerdict& Calculated(int32_t u) {
        const auto it = calculated_.find(u);
        if (it != calculated_.end()) return it->second;
        // Its cost is told by the values of the steps: those of the latest step made in the table
        // before it, and of its own final one, each value so small that it or the fast loop's bounds
        // around it fall below the normal range a slow operation (or two: the bounds have both ends).
        Spend(0);
        const int64_t before = 2 * TinyValues(scratch_, kTinyForBounds);
        TWorkWatch watch(account_, regs_, before);
        TFeedVerdict judged;
        try {
            judged = Judge(scratch_, is75W_, u, &watch);
        } catch (const ECalculationCancelled&) {
            throw TOutOfWork{};
        }
        Underflowed(); // told by the values
        account_.Spend(watch.Work(std::max(before, 2 * TinyValues(scratch_, kTinyForBounds))) + 2 * regs_);
        if (judged.Fault != TCalcFault::None) Spend(3 * kFaultWork);
        return calculated_.emplace(u, judged).first->second;
    }

    bool IsFed(int32_t u) {
        const auto it = calculated_.find(u);
        if (it != calculated_.end()) return it->second.Fed();
        const TProof proof = Prove(u, u, 0.1);
        if (proof != TProof::Unknown) return proof == TProof::Fed;
        return Calculated(u).Fed();
    }

private:
    using TRange = TChainBounds::TRangeBounds;

    // Spends the work of an operation about to be made, and for the exact step made before it, where
    // it underflowed, one slow operation per value below the normal range (and the look at them).
    void Spend(int64_t work) {
        if (Underflowed()) account_.Spend(regs_ + TinyValues(scratch_, DBL_MIN) * kSlowOpWork);
        account_.Spend(work);
    }

    bool StepAt(double x, TChainBounds::TStep& step) {
        Spend(StepWork(regs_));
        if (bounds_.Step(x, step)) return true;
        Spend(kFaultWork);
        return false;
    }

    // Whether holds(bounds, xHi) is proven for every step with x in [lo, hi], splitting the range where
    // its bounds are too loose. Where it cannot be proven even for the single step at an end or a split
    // point, no split can prove it: the proof ends there.
    template <class THolds> bool ProveOver(double lo, double hi, const THolds& holds) {
        if (!(lo <= hi)) return false;
        if (!HoldsAt(lo, holds) || (hi != lo && !HoldsAt(hi, holds))) return false;
        return ProveBetween(lo, hi, holds, kProofDepth);
    }

    // Whether holds for the step at x with its rounding (bounds over a range of one step need no slopes).
    template <class THolds> bool HoldsAt(double x, const THolds& holds) {
        TChainBounds::TStep step;
        if (!StepAt(x, step)) return false;
        TRange r;
        return bounds_.Over(x, x, r) && holds(r, x);
    }

    template <class THolds> bool ProveBetween(double lo, double hi, const THolds& holds, int depth) {
        TRange r;
        Spend(RangeWork(regs_) + bounds_.SlowOpsOfBounds() * kSlowOpWork);
        if (bounds_.Over(lo, hi, r) && holds(r, hi)) return true;
        if (depth == 0) return false;
        const double mid = hi > 2 * lo ? std::sqrt(lo) * std::sqrt(hi) : lo + (hi - lo) / 2;
        if (!(mid > lo && mid < hi) || !HoldsAt(mid, holds)) return false;
        return ProveBetween(lo, mid, holds, depth - 1) && ProveBetween(mid, hi, holds, depth - 1);
    }

    // Whether the limits judge every supply current and power within r as fed, or every one as broken.
    bool AllWithinLimits(const TRange& r) const {
        // (The power of such a chain is never below zero, so its rounding cannot leave the 64-bit range.)
        return !(r.SupplyCurrent.Hi * 1000.0 > kCurrentLimit_mA) &&
               std::nearbyint(r.SupplyPower.Hi) <= static_cast<double>(limit_);
    }
    bool AllBreakALimit(const TRange& r) const {
        return r.SupplyCurrent.Lo * 1000.0 > kCurrentLimit_mA ||
               std::nearbyint(r.SupplyPower.Lo) > static_cast<double>(limit_);
    }

    // Where a line through the needed voltage c is crossed on the way up: a point just above it, by
    // Newton's method on the exact equations from x = c (where at least c is needed). An estimate.
    struct TCrossing {
        double X = 0.0;
        bool Found = false;
    };
    TCrossing Crossing(double c) {
        TCrossing result;
        if (!(c > 0.0)) return result;
        double x = c;
        Spend(SmoothWork(regs_) + bounds_.SlowOpsOfEstimate() * kSlowOpWork);
        auto at = bounds_.Smooth(x);
        for (int i = 0; i < 60; ++i) {
            const double excess = at.NeededVoltage - c;
            if (!(excess >= 0.0) || !(at.Slope > 0.0)) return result;
            if (excess <= 1e-9 * c) break;
            const double next = x - excess / at.Slope;
            if (!(next > 0.0 && next < x)) break;
            Spend(SmoothWork(regs_) + bounds_.SlowOpsOfEstimate() * kSlowOpWork);
            const auto nextAt = bounds_.Smooth(next);
            if (!(nextAt.NeededVoltage >= c)) break; // past the crossing: keep the last point above it
            x = next;
            at = nextAt;
        }
        result.X = x;
        result.Found = at.Slope > 0.0;
        return result;
    }

    // The fed status at u as the steps near the crossing suggest it. An estimate.
    bool EstimatedFed(int32_t u) {
        TChainBounds::TStep step;
        if (!StepAt(FirstX(u), step) || !(u > step.NeededVoltage)) return false;
        const TCrossing c = Crossing(u);
        if (!c.Found || !StepAt(c.X, step)) return false;
        return !(step.SupplyCurrent * 1000.0 > kCurrentLimit_mA) &&
               std::nearbyint(step.SupplyPower) <= static_cast<double>(limit_);
    }

    // The voltage in (ua, ub] where the estimated status first differs from that of ua, if it does at ub.
    std::optional<int32_t> EstimatedChange(int32_t ua, int32_t ub) {
        const bool low = EstimatedFed(ua);
        if (EstimatedFed(ub) == low) return std::nullopt;
        int32_t lo = ua;
        int32_t hi = ub;
        while (hi - lo > 1) {
            const int32_t mid = lo + (hi - lo) / 2;
            (EstimatedFed(mid) == low ? lo : hi) = mid;
        }
        return hi;
    }

    // Proves that every voltage of [ua, ub] is fed, or that none is. margin: how far (V) from the needed
    // voltages ua and ub the bounds of the final steps are placed.
    TProof Prove(int32_t ua, int32_t ub, double margin) {
        const double x1Lo = FirstX(ua);
        const double x1Hi = FirstX(ub);
        // The first step of u stops when U_Calc >= u. Its x is U/2 + U_Step rounded, so u lies within
        // one unit in the last place of x from 2 (x - U_Step).
        const double twoSteps = 2 * U_Step;
        if (ua == ub) {
            TChainBounds::TStep step;
            if (!StepAt(x1Lo, step) || !(ua > step.NeededVoltage)) return TProof::NotFed;
        } else {
            const auto stopsFirst = [&](const TRange& r, double xHi) {
                return r.NeededLessTwoX.Lo >= -twoSteps + Ulp(xHi);
            };
            if (ProveOver(x1Lo, x1Hi, stopsFirst)) return TProof::NotFed;
        }
        // The final step of every voltage lies at or below xb. Every step needs at least its x, so the
        // loop stops at the latest at the first step at or above u.
        double xb = ub + StepWidth(ub);
        if (const TCrossing above = Crossing(ub + margin); above.Found && above.X >= x1Hi) {
            const double end = above.X + StepWidth(above.X + 1.0);
            const auto stops = [&](const TRange& r, double) { return r.NeededVoltage.Lo >= ub; };
            if (end < xb && ProveOver(above.X, end, stops)) xb = end;
        }
        // No step of any voltage stops at or below xa, the first ones included.
        if (const TCrossing below = Crossing(ua - margin); below.Found && below.X >= x1Hi && below.X <= ua) {
            const auto goesOn = [&](const TRange& r, double) { return r.NeededVoltage.Hi < ua; };
            const double xa = below.X;
            if (ProveOver(x1Lo, xa, goesOn)) {
                if (ProveOver(xa, xb, [&](const TRange& r, double) { return AllWithinLimits(r); }))
                    return TProof::Fed;
                if (ProveOver(xa, xb, [&](const TRange& r, double) { return AllBreakALimit(r); }))
                    return TProof::NotFed;
                return TProof::Unknown;
            }
        }
        // Without xa: the final step lies between the first one and xb.
        if (ProveOver(x1Lo, xb, [&](const TRange& r, double) { return AllBreakALimit(r); }))
            return TProof::NotFed;
        const auto goesOnFirst = [&](const TRange& r, double xHi) {
            return r.NeededLessTwoX.Hi < -twoSteps - Ulp(xHi);
        };
        bool goesOn = false;
        if (ua == ub) {
            goesOn = true; // shown above
        } else {
            goesOn = ProveOver(x1Lo, x1Hi, goesOnFirst);
        }
        if (goesOn && ProveOver(x1Lo, xb, [&](const TRange& r, double) { return AllWithinLimits(r); }))
            return TProof::Fed;
        return TProof::Unknown;
    }

    TCalcState& scratch_;
    TChainBounds bounds_;
    bool is75W_;
    int64_t limit_;
    TWorkAccount& account_;
    int64_t regs_;
    int32_t decided_ = 0;
    std::map<int32_t, TFeedVerdict> calculated_;
};

double DrawnPower(const TCalcState& s) {
    double sum = 0.0;
    const int n = std::min<int>(s.NumRegs, MaxRegs);
    for (int k = 1; k <= n; ++k) sum += s.Regs[static_cast<size_t>(k)].RL_P;
    return sum;
}

// Why no answer is sought for the chain (None: it is sought): no regenerator, no supply voltage where
// the answer needs one, or a regenerator that is not physical (its number in unphysical).
TDesignRefusal RefusalOf(const TCalcState& s, const TCalcState& scratch, bool needsSupply, int& unphysical) {
    if (s.NumRegs < 1) return TDesignRefusal::NoRegenerators;
    if (needsSupply && s.U_RP < 1) return TDesignRefusal::NoSupply;
    if ((unphysical = FirstUnphysicalRegenerator(scratch)) != 0) return TDesignRefusal::NotPhysical;
    return TDesignRefusal::None;
}

} // namespace

TFeedVerdict FeedVerdictAt(const TCalcState& s, TChoke choke, bool is75W, int32_t u) {
    if (s.NumRegs < 1 || u < 1)
        throw std::invalid_argument("a verdict needs a regenerator and a supply voltage");
    auto scratch = ScratchOf(s, choke);
    return Judge(*scratch, is75W, u);
}

TFeedVerdict FeedVerdictIn(TCalcState& scratch, TChoke choke, bool is75W, int32_t u) {
    if (scratch.NumRegs < 1 || u < 1)
        throw std::invalid_argument("a verdict needs a regenerator and a supply voltage");
    CheckCount(scratch);
    scratch.LrpLoopOhms = ChokeLoopOhms(choke);
    return Judge(scratch, is75W, u);
}

TFeedingVoltages FindFeedingVoltages(const TCalcState& s, TChoke choke, bool is75W,
                                     const TDesignLimits& limits) {
    TFeedingVoltages r;
    r.Top = std::max(limits.Top, 1);
    r.DrawnPower = DrawnPower(s);
    r.PowerRating = PowerLimit(is75W);
    auto scratch = ScratchOf(s, choke);
    if ((r.Refusal = RefusalOf(s, *scratch, false, r.Unphysical)) != TDesignRefusal::None) return r;
    TWorkAccount work(limits.VoltageWork);
    TVoltageSearch search(*scratch, is75W, work);
    std::optional<int32_t> lowest;
    try {
        lowest = search.First(1, r.Top, true);
    } catch (const TOutOfWork&) {
        r.Outcome = TFeedingVoltages::TLowest::Undetermined;
        r.CheckedUpTo = search.Decided();
        r.AtTop = Judge(*scratch, is75W, r.Top);
        return r;
    }
    if (!lowest) {
        r.Outcome = TFeedingVoltages::TLowest::None;
        r.CheckedUpTo = r.Top;
        work.Unlimit();
        r.AtTop = search.Calculated(r.Top);
        return r;
    }
    r.Outcome = TFeedingVoltages::TLowest::Found;
    r.Lowest = *lowest;
    try {
        const auto above = search.First(*lowest + 1, r.Top, false);
        if (above) {
            r.Above = TFeedingVoltages::TAbove::StopsAt;
            r.FirstUnfedAbove = *above;
            r.CheckedUpTo = *above;
            work.Unlimit();
            r.AtFirstUnfedAbove = search.Calculated(*above);
        } else {
            r.Above = TFeedingVoltages::TAbove::StaysFed;
            r.CheckedUpTo = r.Top;
        }
    } catch (const TOutOfWork&) {
        r.Above = TFeedingVoltages::TAbove::Undetermined;
        r.CheckedUpTo = std::max(search.Decided(), *lowest);
    }
    return r;
}

TNosePoint FindNosePoint(const TCalcState& s, TChoke choke, const TDesignLimits& limits) {
    TNosePoint r;
    auto scratch = ScratchOf(s, choke);
    if ((r.Refusal = RefusalOf(s, *scratch, false, r.Unphysical)) != TDesignRefusal::None) return r;
    // Up to the last regenerator that draws power: beyond it no current flows, so its voltage is that
    // of the last regenerator.
    std::vector<double> ohms;
    std::vector<double> watts;
    double loss = 0.0;
    double drawn = 0.0;
    for (int k = 1; k <= scratch->NumRegs; ++k) {
        const TRegenerator& g = scratch->Regs[static_cast<size_t>(k)];
        ohms.push_back(static_cast<double>(int64_t{g.RR} + scratch->LrpLoopOhms));
        watts.push_back(g.RL_P > 0.0 ? g.RL_P : 0.0);
        drawn += watts.back();
    }
    while (!watts.empty() && watts.back() == 0.0) {
        watts.pop_back();
        ohms.pop_back();
    }
    for (const double o : ohms) loss += o;
    if (loss == 0.0) {
        // No resistance carries a regenerator's current: the chain needs its last voltage and no more.
        r.Kind = TNosePoint::TKind::Lossless;
        r.LowestWholeVoltage = 1;
        r.SupplyPower = drawn;
        return r;
    }
    const TLeastNeeded least = LeastNeededVoltage(ohms, watts, limits.NoseWork);
    if (!least.Complete) {
        r.Kind = TNosePoint::TKind::Undetermined;
        r.SupplyVoltage = HUGE_VAL; // none met
        if (!least.Found) return r;
    } else if (!least.Found) {
        r.Refusal = TDesignRefusal::OutOfRange;
        return r;
    } else {
        r.Kind = TNosePoint::TKind::Found;
    }
    r.SupplyVoltage = least.SupplyVoltage;
    r.LastVoltage = least.LastVoltage;
    r.SupplyCurrent = least.SupplyCurrent;
    r.SupplyPower = least.SupplyCurrent * least.SupplyVoltage;
    const double whole = std::ceil(r.SupplyVoltage);
    r.LowestWholeVoltage = whole >= 2147483647.0 ? std::numeric_limits<int32_t>::max()
                                                 : static_cast<int32_t>(std::max(whole, 1.0));
    return r;
}

TMoreRegenerators CountMoreRegenerators(const TCalcState& s, TChoke choke, bool is75W,
                                        const TDesignLimits& limits) {
    TMoreRegenerators r;
    auto scratch = ScratchOf(s, choke);
    if ((r.Refusal = RefusalOf(s, *scratch, true, r.Unphysical)) != TDesignRefusal::None) return r;
    const int n = scratch->NumRegs;
    const int32_t u = s.U_RP;
    TWorkAccount work(limits.MoreWork);
    try {
        if (!TVoltageSearch(*scratch, is75W, work).IsFed(u)) {
            r.Outcome = TMoreRegenerators::TOutcome::NotFedNow;
            return r;
        }
        const TRegenerator& model = s.Regs[static_cast<size_t>(n)];
        for (int count = n + 1; count <= MaxRegs; ++count) {
            TRegenerator& added = scratch->Regs[static_cast<size_t>(count)];
            added.RR = model.RR;
            added.RR_ENT = model.RR_ENT;
            added.RR_LEN = model.RR_LEN;
            added.RR_DIA = model.RR_DIA;
            added.RL_P = model.RL_P;
            scratch->NumRegs = static_cast<uint8_t>(count);
            work.Spend(StepWork(count)); // the bounds of the longer chain
            TVoltageSearch search(*scratch, is75W, work);
            if (!search.IsFed(u)) {
                r.Outcome = TMoreRegenerators::TOutcome::Counted;
                r.More = count - 1 - n;
                work.Unlimit();
                r.AtFirstUnfed = search.Calculated(u);
                return r;
            }
            r.More = count - n;
        }
    } catch (const TOutOfWork&) {
        r.Outcome = TMoreRegenerators::TOutcome::Undetermined;
        return r;
    }
    r.Outcome = TMoreRegenerators::TOutcome::Counted;
    r.TableFull = true;
    return r;
}

TDesignAnswers FindDesignAnswers(const TCalcState& s, TChoke choke, bool is75W, const TDesignLimits& limits) {
    return {FindFeedingVoltages(s, choke, is75W, limits), FindNosePoint(s, choke, limits),
            CountMoreRegenerators(s, choke, is75W, limits)};
}

} // namespace dp
