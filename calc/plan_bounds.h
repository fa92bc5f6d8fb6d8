#pragma once
// Bounds of a chain's lowest feeding voltage that hold for every supply voltage at once, proven for the
// values the stepping rule computes (not only for exact arithmetic), on a chain of non-negative section
// resistances (chokes included) and powers. The feeding plan rules chains out with them before it
// calculates anything; both come from two sums over the chain's records, each cheap to extend by one
// record at either end.
#include <cstdint>
#include <limits>
#include <span>

namespace dp {

// What a fed chain keeps: the source's power as the limits round it within the rating, and, with
// margins, its power before rounding and its current within what the margins leave.
struct TFeedCaps {
    int64_t Rating = 150;                                   // W
    double Power = std::numeric_limits<double>::infinity(); // W, before rounding
    double Current_mA = 210.0;                              // mA
};

// The two sums: the regenerators' power, and the losses term: over the sections, the resistance with
// the chokes times the power of every regenerator fed through it (that section's own and those beyond).
struct TChainSums {
    double Watts = 0.0;  // W
    double Losses = 0.0; // ohm W
};

// No supply voltage feeds a chain whose regenerators draw more than the rating and a half, or more than
// the margin leaves: the supply power is at least the regenerators' power, whatever the rounding of the
// step.
bool DrawsTooMuch(double watts, const TFeedCaps& caps);

// A voltage below which no supply voltage feeds the chain: its first step already needs at least the
// supply voltage. Saturates at the largest 32-bit voltage.
int32_t FirstStepBound(double losses);

// A chain as the bounds below read it: for records 1..n (record 1 nearest the source), the section's
// resistance with the chokes (ohms) and the regenerator's power (watts).
struct TChainRecords {
    std::span<const double> Ohms;
    std::span<const double> Watts;
};

// Whether the first step of every supply voltage from ua to ub (1 <= ua <= ub) already needs at least
// that voltage, so that none of them feeds the chain. Every operation of a step is monotone in each
// operand (sums and products of non-negative numbers, a power over a positive voltage) and so is its
// rounding: the step at the lowest and the highest x of the range, taken apart operation by operation,
// encloses exactly what any x between them computes.
bool FirstStepRefutes(const TChainRecords& chain, int32_t ua, int32_t ub);

// The first voltage from `from` up to top that the first-step proofs leave open: every voltage from
// `from` below it is proven not fed. top + 1 when none is left open. The ranges widen while the proofs
// hold and narrow where they fail, down to single voltages, so the answer is the first voltage whose
// first step does not already need it, as long as that step's needs fall as the voltage rises below it.
int64_t FirstStepOpen(const TChainRecords& chain, int64_t from, int64_t top);

// Whether no voltage from `from` to t (1 <= from <= t) feeds the chain because of the power or the
// current limit or a margin: every step that can end the calculation of such a voltage (from the first
// step of `from` up to a range of x where the chain is proven to need at least t) is proven to draw
// more than the caps allow from the source.
bool LimitsRefute(const TChainRecords& chain, int32_t from, int32_t t, const TFeedCaps& caps);

// Where the lowest feeding voltage from `from` up to top probably lies (top + 1: probably none), from
// steps at single voltages of the last regenerator: the least x at which the chain's power and current
// keep the caps, and the voltage the chain needs there. Not a proof: it only says where to look.
int64_t EstimatedLowest(const TChainRecords& chain, int64_t from, int64_t top, const TFeedCaps& caps);

// Families. Chains fed in one direction whose far ends are the same regenerator form a family, one way
// and both ways alike: forward chains ending at one regenerator, backward ones reaching back to one. A
// chain with more regenerators than another of its family adds records at the source end, and every
// record the shorter one has hangs in it on the same cable or a longer one: only the shorter chain's
// record nearest its source may hang on part of its cable (from a station between two regenerators) or
// on none (from a point at the regenerator's own site), where the longer chain carries the whole cable
// to the next regenerator. Of two chains with the same regenerators, one may hang its first record on a
// longer cable than the other. Either way, with every cable at least 0 ohms, the step of the longer (or
// longer-hung) chain at the same x computes the same values beyond that record, and at least the
// shorter one's needed voltage, supply current and power: what the first-step proofs and LimitsRefute
// rule out for a chain they rule out for every chain above it in its family.

} // namespace dp
