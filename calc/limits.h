#pragma once
// The three limits a calculated chain is judged by: the power drawn from the source against its
// rating, the solver's step count (one step: the chain needs more than the supply voltage), and the
// current drawn from the source against 210 mA.
#include <cstdint>

namespace dp {

inline constexpr int32_t kCurrentLimit_mA = 210; // the same at every supply voltage

// The power rating of the source in watts: 75 W or 150 W.
constexpr int64_t PowerLimit(bool is75W) {
    return is75W ? 75 : 150;
}

// The supply power in whole watts: current (A) times voltage (V), rounded to nearest, ties to even.
// Kept in 64 bits, so an absurd power beyond the 32-bit range is still its true value. Throws
// EMathError when the product overflows or lies beyond the 64-bit range.
int64_t SupplyPower(double current, double voltage);

// Amperes to milliamperes, with the arithmetic faults of the rest of the calculation.
double ToMilli(double amperes);

struct TLimitVerdict {
    bool PowerBroken = false;   // the supply power exceeds the rating
    bool VoltageBroken = false; // one step only: already at its first step the chain needs more
    bool CurrentBroken = false; // the supply current exceeds 210 mA
    bool Any() const { return PowerBroken || VoltageBroken || CurrentBroken; }
    bool operator==(const TLimitVerdict&) const = default;
};

// The verdict of a calculation that ended after stepCount steps with the supply voltage uCalc needed
// and the supply current (A) of section 1. Each limit is broken only when strictly exceeded.
TLimitVerdict JudgeLimits(double supplyCurrent, double uCalc, int32_t stepCount, bool is75W);

} // namespace dp
