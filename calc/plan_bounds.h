#pragma once
// Bounds of a chain's lowest feeding voltage that hold for every supply voltage at once, proven for the
// values the stepping rule computes (not only for exact arithmetic), on a chain of non-negative section
// resistances (chokes included) and powers. The feeding plan rules chains out with them before it
// calculates anything; both come from two sums over the chain's records, each cheap to extend by one
// record at either end.
#include <cstdint>

namespace dp {

// The two sums: the regenerators' power, and the losses term: over the sections, the resistance with
// the chokes times the power of every regenerator fed through it (that section's own and those beyond).
struct TChainSums {
    double Watts = 0.0;  // W
    double Losses = 0.0; // ohm W
};

// No supply voltage feeds a chain whose regenerators draw more than the rating and a half: the supply
// power the limits judge is at least the regenerators' power, whatever the rounding of the step.
bool DrawsTooMuch(double watts, int64_t rating);

// A voltage below which no supply voltage feeds the chain: its first step already needs at least the
// supply voltage. Saturates at the largest 32-bit voltage.
int32_t FirstStepBound(double losses);

} // namespace dp
