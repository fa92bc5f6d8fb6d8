#include "calc/plan_bounds.h"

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
bool DrawsTooMuch(double watts, int64_t rating) {
    return watts * (1.0 - kRounding) - 1e-300 > static_cast<double>(rating) + 0.5;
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

} // namespace dp
