// Proven bounds of one step over a range of the last regenerator's voltage.
#include "calc/chain_bounds.h"

#include "calc/chain_step.h"
#include "calc/slow_arithmetic.h"
#include "util/math_errors.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace dp {

int FirstUnphysicalRegenerator(const TCalcState& s) {
    const int n = std::min<int>(s.NumRegs, MaxRegs);
    for (int k = 1; k <= n; ++k) {
        const TRegenerator& r = s.Regs[static_cast<size_t>(k)];
        if (int64_t{r.RR} + s.LrpLoopOhms < 0 || !(r.RL_P >= 0.0)) return k;
    }
    return 0;
}

namespace {

constexpr double kUnit = 0x1p-53;  // the largest relative rounding of one operation to nearest
constexpr double kSlack = 0x1p-48; // the rounding of the few operations that form one bound, with room
constexpr double kTiny = DBL_MIN;
// Below this every step value is far from overflow, and so are the bounds formed from it.
constexpr double kLargest = DBL_MAX / 64;

// Rounding bounds, each the relative distance of a computed value from the exact one. A sum of two
// non-negative values rounds once more than the worse of its terms; a quotient of an exact power by a
// value off by a rounds to within (a + u) / (1 - a); a product by an exact resistance adds one rounding.
double SumError(double a, double b) {
    return std::max(a, b) * (1 + kUnit) + kUnit;
}
double QuotientError(double a) {
    return (a + kUnit) / (1 - a);
}
double ProductError(double a) {
    return a * (1 + kUnit) + kUnit;
}

// ---- interval arithmetic, each bound rounded outward -------------------------------------------------

inline TBounds Out(double lo, double hi) {
    return {lo - std::fabs(lo) * 0x1p-50 - kTiny, hi + std::fabs(hi) * 0x1p-50 + kTiny};
}
// An operand that is exactly zero (a regenerator that draws nothing, a section of no resistance) gives
// an exact result: no rounding to cover, and no bounds near the underflow range, where the processor's
// arithmetic is many times slower.
inline bool IsZero(const TBounds& a) {
    return a.Lo == 0.0 && a.Hi == 0.0;
}
inline TBounds Add(const TBounds& a, const TBounds& b) {
    if (IsZero(b)) return a;
    if (IsZero(a)) return b;
    return Out(a.Lo + b.Lo, a.Hi + b.Hi);
}
inline TBounds Scale(double c, const TBounds& a) { // c >= 0
    if (c == 0.0 || IsZero(a)) return {};
    return Out(c * a.Lo, c * a.Hi);
}
inline TBounds Negate(const TBounds& a) {
    return {-a.Hi, -a.Lo};
}
// a * b for b >= 0 (b.Lo >= 0).
inline TBounds MultiplyByNonNegative(const TBounds& a, const TBounds& b) {
    if (IsZero(a) || IsZero(b)) return {};
    return Out(a.Lo >= 0.0 ? a.Lo * b.Lo : a.Lo * b.Hi, a.Hi >= 0.0 ? a.Hi * b.Hi : a.Hi * b.Lo);
}
// power / v for power >= 0 and v above zero.
inline TBounds Quotient(double power, const TBounds& v) {
    if (power == 0.0) return {};
    return Out(power / v.Hi, power / v.Lo);
}
// 1 / v^2 for v above zero.
inline TBounds InverseSquare(const TBounds& v) {
    return Out(1.0 / (v.Hi * v.Hi), 1.0 / (v.Lo * v.Lo));
}
inline bool IsFinite(const TBounds& a) {
    return std::fabs(a.Lo) <= DBL_MAX && std::fabs(a.Hi) <= DBL_MAX;
}

// The range of an exact function g over [a, a + w] from enclosures of g at both ends and of its slope
// over the range: g lies below both lines from the ends with the extreme slopes, and above both others.
TBounds MeanValueRange(const TBounds& atLo, const TBounds& atHi, const TBounds& slope, double w) {
    // Upper: the highest point of min(atLo.Hi + slope.Hi t, atHi.Hi - slope.Lo (w - t)) for t in [0, w].
    const auto upper = [&](double t) {
        return std::min(atLo.Hi + slope.Hi * t, atHi.Hi - slope.Lo * (w - t));
    };
    double hi = std::max(upper(0.0), upper(w));
    if (slope.Hi > slope.Lo) {
        const double t = (atHi.Hi - slope.Lo * w - atLo.Hi) / (slope.Hi - slope.Lo);
        if (t > 0.0 && t < w) hi = std::max(hi, upper(t));
    }
    const auto lower = [&](double t) {
        return std::max(atLo.Lo + slope.Lo * t, atHi.Lo - slope.Hi * (w - t));
    };
    double lo = std::min(lower(0.0), lower(w));
    if (slope.Hi > slope.Lo) {
        const double t = (atHi.Lo - slope.Hi * w - atLo.Lo) / (slope.Lo - slope.Hi);
        if (t > 0.0 && t < w) lo = std::min(lo, lower(t));
    }
    // The few roundings above, each within kUnit of the magnitudes involved, or within the least normal
    // double where it is flushed to zero.
    const double size = std::fabs(atLo.Lo) + std::fabs(atLo.Hi) + std::fabs(atHi.Lo) + std::fabs(atHi.Hi) +
                        (std::fabs(slope.Lo) + std::fabs(slope.Hi)) * w;
    return {lo - size * kSlack - 8 * kTiny, hi + size * kSlack + 8 * kTiny};
}

// The exact value of a non-negative quantity whose computed value is within relative error of it.
inline TBounds ExactFrom(double computed, double error) {
    return Out(computed / (1 + error), computed / (1 - error));
}

// The computed values of a non-negative quantity whose exact values lie within exact.
inline TBounds ComputedFrom(const TBounds& exact, double error) {
    return Out(exact.Lo * (1 - error), exact.Hi * (1 + error));
}

} // namespace

TChainBounds::TChainBounds(TCalcState& scratch) : scratch_(scratch), n_(scratch.NumRegs) {
    if (n_ < 1 || n_ > MaxRegs || FirstUnphysicalRegenerator(scratch) != 0)
        throw std::invalid_argument("chain bounds need a chain of non-negative resistances and powers");
    for (int k = 1; k <= n_; ++k) {
        const TRegenerator& r = scratch.Regs[static_cast<size_t>(k)];
        ohms_[static_cast<size_t>(k)] = static_cast<double>(int64_t{r.RR} + scratch.LrpLoopOhms);
        // A power of -0 computes as 0 does.
        watts_[static_cast<size_t>(k)] = r.RL_P == 0.0 ? 0.0 : r.RL_P;
        if (r.RL_P > 0.0 && (leastPower_ == 0.0 || r.RL_P < leastPower_)) leastPower_ = r.RL_P;
        // Currents, their slopes (p / v^2), the products of both (p^2 / v^3) and the voltages' inverse
        // squares can fall below the normal range.
        if (r.RL_P > 0.0 && (r.RL_P < 0x1p-400 || r.RL_P > 0x1p300)) mayUnderflow_ = true;
        if (r.RL_P > 0.0 && r.RL_P < DBL_MIN) ++subnormalPowers_;
    }
    // The rounding bounds along the step, in its order (RL_U of the last regenerator is x itself).
    double voltage = 0.0;
    double current = QuotientError(voltage);
    double drop = ProductError(current);
    for (int k = n_ - 1; k >= 1; --k) {
        voltage = SumError(voltage, drop);
        current = SumError(QuotientError(voltage), current);
        drop = ProductError(current);
    }
    // With room for the rounding of these bounds themselves.
    neededError_ = SumError(voltage, drop) * 1.001;
    currentError_ = current * 1.001;
    powerError_ = ProductError(neededError_ + currentError_ + neededError_ * currentError_) * 1.001;
}

bool TChainBounds::Step(double x, TStep& out) {
    // The proofs ask for the same step at the ends of neighbouring ranges.
    for (const TCachedStep& c : cache_)
        if (c.Used && c.X == x) {
            out = c.Step;
            return c.Valid;
        }
    TCachedStep& c = cache_[nextCached_];
    nextCached_ = (nextCached_ + 1) % cache_.size();
    c.Used = true;
    c.X = x;
    c.Valid = Evaluate(x, c.Step);
    out = c.Step;
    return c.Valid;
}

bool TChainBounds::Evaluate(double x, TStep& out) {
    try {
        EvaluateChain(scratch_, x);
        out.NeededVoltage = scratch_.U_Calc;
        out.SupplyCurrent = scratch_.Regs[1].RR_I;
        // Infinite where the limits' own product overflows (a fault there).
        out.SupplyPower = out.SupplyCurrent * out.NeededVoltage;
    } catch (const EMathError&) {
        return false;
    }
    return true;
}

bool TChainBounds::Over(double xLo, double xHi, TRangeBounds& out) {
    if (!(xLo > 0.0) || !(xLo <= xHi)) return false;
    TStep a;
    TStep b;
    if (!Step(xLo, a) || !Step(xHi, b)) return false;
    if (!(a.NeededVoltage < kLargest && b.NeededVoltage < kLargest && a.SupplyCurrent < kLargest &&
          b.SupplyCurrent < kLargest))
        return false;
    // The rounding bound holds while no quotient of a power falls below the normal range: each
    // regenerator's voltage is at most the needed voltage (looked at here against the ends, before any
    // bound is formed, and below against the needed voltage over the range).
    const auto quotientsNormal = [this](double needed) {
        return !(leastPower_ > 0.0) || leastPower_ * 0x1p1020 >= needed;
    };
    if (!quotientsNormal(std::max(a.NeededVoltage, b.NeededVoltage))) return false;
    // Every bound below has a margin of the least normal double for each rounding: a result flushed to
    // zero is covered, and no bound is slowed by values below the normal range.
    const TFlushToZero flush(mayUnderflow_);

    // Slopes of the exact values over the range (none needed for a single step): the voltage of each
    // regenerator, the current of each section, and the supply power, which is the regenerators' powers
    // plus every section's loss R J^2, so its slope is the sum of 2 R J J'.
    TBounds neededSlope{0.0, 0.0};
    TBounds currentSlope{0.0, 0.0};
    TBounds powerSlope{0.0, 0.0};
    if (xLo < xHi) {
        const int n = n_;
        TBounds v{xLo, xHi};
        TBounds dv{1.0, 1.0};
        TBounds j = Quotient(watts_[static_cast<size_t>(n)], v);
        TBounds dj =
            Negate(Scale(watts_[static_cast<size_t>(n)], MultiplyByNonNegative(dv, InverseSquare(v))));
        TBounds lossSlope = Scale(ohms_[static_cast<size_t>(n)],
                                  MultiplyByNonNegative(dj, TBounds{std::max(0.0, j.Lo), j.Hi}));
        for (int k = n - 1; k >= 1; --k) {
            const double next = ohms_[static_cast<size_t>(k + 1)];
            v = Add(v, Scale(next, j));
            dv = Add(dv, Scale(next, dj));
            const double p = watts_[static_cast<size_t>(k)];
            j = Add(Quotient(p, v), j);
            dj = Add(Negate(Scale(p, MultiplyByNonNegative(dv, InverseSquare(v)))), dj);
            lossSlope = Add(lossSlope, Scale(ohms_[static_cast<size_t>(k)],
                                             MultiplyByNonNegative(dj, TBounds{std::max(0.0, j.Lo), j.Hi})));
        }
        neededSlope = Add(dv, Scale(ohms_[1], dj));
        currentSlope = dj;
        powerSlope = Scale(2.0, lossSlope);
        if (!IsFinite(neededSlope) || !IsFinite(currentSlope)) return false;
    }

    const double w = (xHi - xLo) * (1 + 0x1p-50);
    const TBounds neededLo = ExactFrom(a.NeededVoltage, neededError_);
    const TBounds neededHi = ExactFrom(b.NeededVoltage, neededError_);
    const TBounds needed = MeanValueRange(neededLo, neededHi, neededSlope, w);
    const TBounds lessLo = Out(neededLo.Lo - 2 * xLo, neededLo.Hi - 2 * xLo);
    const TBounds lessHi = Out(neededHi.Lo - 2 * xHi, neededHi.Hi - 2 * xHi);
    const TBounds less = MeanValueRange(lessLo, lessHi, Add(neededSlope, TBounds{-2.0, -2.0}), w);
    const TBounds current = MeanValueRange(ExactFrom(a.SupplyCurrent, currentError_),
                                           ExactFrom(b.SupplyCurrent, currentError_), currentSlope, w);
    if (!(needed.Hi < kLargest) || !(current.Hi < kLargest)) return false;
    // Where the power is beyond the range, the limits fault: its bounds then say nothing.
    TBounds power{-HUGE_VAL, HUGE_VAL};
    if (a.SupplyPower < kLargest && b.SupplyPower < kLargest && IsFinite(powerSlope)) {
        power = MeanValueRange(ExactFrom(a.SupplyPower, powerError_), ExactFrom(b.SupplyPower, powerError_),
                               powerSlope, w);
        if (!(power.Hi < kLargest)) power = {-HUGE_VAL, HUGE_VAL};
    }

    const double highestNeeded = needed.Hi * (1 + neededError_) * (1 + 0x1p-50);
    if (!quotientsNormal(highestNeeded)) return false;

    out.NeededVoltage = ComputedFrom(needed, neededError_);
    // U_Calc - 2x moves from the exact value by at most the rounding of U_Calc.
    const double neededRounding = highestNeeded * neededError_;
    out.NeededLessTwoX = Out(less.Lo - neededRounding, less.Hi + neededRounding);
    out.SupplyCurrent = ComputedFrom(current, currentError_);
    out.SupplyPower = power.Hi < kLargest ? ComputedFrom(power, powerError_) : power;
    return true;
}

TChainBounds::TSmoothStep TChainBounds::Smooth(double x) const {
    const TFlushToZero flush(mayUnderflow_); // an estimate
    const int n = n_;
    double v = x;
    double dv = 1.0;
    double j = watts_[static_cast<size_t>(n)] / v;
    double dj = -watts_[static_cast<size_t>(n)] * dv / (v * v);
    for (int k = n - 1; k >= 1; --k) {
        const double next = ohms_[static_cast<size_t>(k + 1)];
        v += next * j;
        dv += next * dj;
        const double p = watts_[static_cast<size_t>(k)];
        j += p / v;
        dj -= p * dv / (v * v);
    }
    return {v + ohms_[1] * j, dv + ohms_[1] * dj, j};
}

} // namespace dp
