#include "calc/plan_bounds.h"

#include "calc/solver.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dp {

namespace {

// Every value of a step lies within a relative 2^-53 per operation of what exact arithmetic on the
// step's own operands gives; a chain of 200 records makes fewer than 1000 such roundings in any value,
// far inside this margin.
constexpr double kRounding = 1e-9;

} // namespace

// The supply power is the current of section 1 times the needed voltage g. Every regenerator's voltage is
// at most g (each section adds a drop of at least zero), so its current is at least its power over g,
// and the product at least the sum of the powers. The limits round it to whole watts, ties to even.
// With a power margin, the power before rounding is held to caps.Power: the same sum bounds it.
bool DrawsTooMuch(double watts, const TFeedCaps& caps) {
    return watts * (1.0 - kRounding) - 1e-300 > std::min(static_cast<double>(caps.Rating) + 0.5, caps.Power);
}

// The first step of supply voltage U holds the last regenerator at x >= U/2 + U_Step (less the rounding
// of that sum, below 1e-6 V for any 32-bit U). There section k carries at least the power beyond it over
// g, so g >= x + losses / g, each sum and product within its rounding: g^2 >= (1 - kRounding)(x g +
// losses). The chain is fed only when g < U, which then needs a U^2 - b U - c > 0 with
// a = (1 + kRounding) / 2, b = (1 - kRounding)(U_Step - 1e-6), c = (1 - kRounding) losses: no voltage up
// to the quadratic's positive root feeds the chain.
int32_t FirstStepBound(double losses) {
    constexpr double kLargest = std::numeric_limits<int32_t>::max();
    if (!(losses >= 0.0)) return 1;
    const double a = (1.0 + kRounding) / 2.0;
    const double b = (1.0 - kRounding) * (0.1 - 1e-6);
    const double c = (1.0 - kRounding) * losses;
    const double root = (b + std::sqrt(b * b + 4.0 * a * c)) / (2.0 * a);
    const double below = root * (1.0 - 1e-12) - 1e-9; // the root's own rounding, with room
    if (!(below < kLargest - 1.0)) return static_cast<int32_t>(kLargest);
    return below < 1.0 ? 1 : static_cast<int32_t>(std::floor(below)) + 1;
}

namespace {

// The x of the first step of supply voltage u as the stepping loop forms it: u/2 (exact), plus U_Step.
double FirstX(int64_t u) {
    double x = static_cast<double>(u) / 2.0;
    x = x + U_Step;
    return x;
}

// What every step with x in [xa, xb] (0 < xa <= xb) computes lies within these ends: the needed voltage
// and the supply current. The step's operations rounded as the step rounds them, at the ends that give
// the least and the most. NaN (an infinite current through no resistance) compares as nothing; an
// infinite voltage is an overflow, which the calculation reports as a fault.
struct TEnclosure {
    double NeedLo;
    double NeedHi;
    double CurrentLo;
    double CurrentHi;
};

TEnclosure Enclose(const TChainRecords& chain, double xa, double xb) {
    const size_t n = chain.Ohms.size();
    double uLo = xa; // the regenerator's voltage
    double uHi = xb;
    double iLo = 0.0; // the section's current
    double iHi = 0.0;
    for (size_t k = n; k-- > 0;) {
        if (k + 1 < n) {
            const double dropLo = chain.Ohms[k + 1] * iLo;
            const double dropHi = chain.Ohms[k + 1] * iHi;
            uLo = uLo + dropLo;
            uHi = uHi + dropHi;
        }
        const double ownLo = chain.Watts[k] / uHi;
        const double ownHi = chain.Watts[k] / uLo;
        iLo = ownLo + iLo;
        iHi = ownHi + iHi;
    }
    const double dropLo = chain.Ohms[0] * iLo;
    const double dropHi = chain.Ohms[0] * iHi;
    return {uLo + dropLo, uHi + dropHi, iLo, iHi};
}

// What the step at x computes: the needed voltage and the supply current, exactly as the step does.
struct TPoint {
    double Need;
    double Current;
};

TPoint At(const TChainRecords& chain, double x) {
    const size_t n = chain.Ohms.size();
    double u = x;
    double i = 0.0;
    for (size_t k = n; k-- > 0;) {
        if (k + 1 < n) {
            const double drop = chain.Ohms[k + 1] * i;
            u = u + drop;
        }
        const double own = chain.Watts[k] / u;
        i = own + i;
    }
    const double drop = chain.Ohms[0] * i;
    return {u + drop, i};
}

// Whether the supply current and needed voltage of a step break the power or the current limit or a
// margin, as the limits and the margins judge them (the product formed as they form it).
bool Breaks(double current, double need, const TFeedCaps& caps) {
    const double power = current * need;
    return std::nearbyint(power) > static_cast<double>(caps.Rating) || power > caps.Power ||
           current * 1000.0 > caps.Current_mA;
}

// Whether every step with x in [xa, xb] breaks a cap (the current and the needed voltage can only be
// larger than the low ends here, and every comparison is monotone in them).
bool BreaksLimits(const TChainRecords& chain, double xa, double xb, const TFeedCaps& caps) {
    const TEnclosure e = Enclose(chain, xa, xb);
    return Breaks(e.CurrentLo, e.NeedLo, caps);
}

} // namespace

bool FirstStepRefutes(const TChainRecords& chain, int32_t ua, int32_t ub) {
    if (chain.Ohms.empty() || ua < 1 || ub < ua) return false;
    return Enclose(chain, FirstX(ua), FirstX(ub)).NeedLo >= static_cast<double>(ub);
}

int64_t FirstStepOpen(const TChainRecords& chain, int64_t from, int64_t top) {
    constexpr int64_t kLargest = std::numeric_limits<int32_t>::max();
    int64_t u = std::max<int64_t>(from, 1);
    top = std::min(top, kLargest);
    int64_t width = std::max<int64_t>(1, u / 16);
    while (u <= top) {
        const int64_t end = std::min(u + width - 1, top);
        if (FirstStepRefutes(chain, static_cast<int32_t>(u), static_cast<int32_t>(end))) {
            u = end + 1;
            width *= 2;
        } else if (end == u) {
            break;
        } else {
            width = std::max<int64_t>(1, (end - u + 1) / 2);
        }
    }
    return u;
}

bool LimitsRefute(const TChainRecords& chain, int32_t from, int32_t t, const TFeedCaps& caps) {
    if (chain.Ohms.empty() || from < 1 || t < from) return false;
    const double target = static_cast<double>(t);
    // A point where the chain needs at least t and a half: the needed voltage is at least x, so it lies
    // below t + 0.5; found by halving, then the steps just above it proven to need at least t.
    double lo = FirstX(from);
    double hi = target + 0.5;
    if (!(At(chain, hi).Need >= target + 0.5)) return false;
    for (int i = 0; i < 20 && lo < hi; ++i) {
        const double mid = lo + (hi - lo) / 2;
        if (!(mid > lo && mid < hi)) break;
        (At(chain, mid).Need >= target + 0.5 ? hi : lo) = mid;
    }
    // Every voltage up to t steps from at most FirstX(t) on by at most U_Step and a rounding, so one of
    // its steps falls in [stop, end] once its first step lies below end; there the loop ends.
    const double stop = hi;
    const double last = std::max(stop, FirstX(t));
    const double end = last + U_Step + 4 * std::ldexp(std::max(last, 1.0), -52);
    for (double a = stop, width = (end - stop) / 4; a < end;) {
        const double b = std::min(end, a + width);
        if (Enclose(chain, a, b).NeedLo >= target) {
            a = b;
        } else if (width < (end - stop) / 1024) {
            return false;
        } else {
            width /= 2;
        }
    }
    // Every step that can end the calculation of a voltage from `from` to t lies in [FirstX(from), end]:
    // prove it breaks a limit, ranges widening downwards from the top while the proofs hold.
    const double bottom = FirstX(from);
    double b = end;
    double width = std::max(end * 0x1p-14, 1e-9);
    while (b > bottom) {
        const double a = std::max(bottom, b - width);
        if (BreaksLimits(chain, a, b, caps)) {
            b = a;
            width *= 2;
        } else if (width < b * 0x1p-40) {
            return false;
        } else {
            width /= 4;
        }
    }
    return true;
}

int64_t EstimatedLowest(const TChainRecords& chain, int64_t from, int64_t top, const TFeedCaps& caps) {
    if (chain.Ohms.empty() || top < from) return top + 1;
    const auto keeps = [&](double x) {
        const TPoint p = At(chain, x);
        const double power = p.Current * p.Need;
        return std::nearbyint(power) <= static_cast<double>(caps.Rating) && power <= caps.Power &&
               !(p.Current * 1000.0 > caps.Current_mA);
    };
    double lo = FirstX(from);
    double hi = static_cast<double>(top) + 0.5;
    if (!keeps(hi)) return top + 1;
    if (keeps(lo)) hi = lo;
    for (int i = 0; i < 20; ++i) {
        const double mid = lo + (hi - lo) / 2;
        if (!(mid > lo && mid < hi)) break;
        (keeps(mid) ? hi : lo) = mid;
    }
    const double need = At(chain, hi).Need;
    if (!(need < static_cast<double>(top))) return top + 1;
    return std::clamp<int64_t>(static_cast<int64_t>(std::ceil(need)), from, top);
}

} // namespace dp
