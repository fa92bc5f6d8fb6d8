#pragma once
// The least supply voltage a chain of constant-power regenerators needs: the lowest point, over every
// voltage x of the last regenerator, of the supply voltage U(x) that the exact equations give (each
// regenerator's current is its power over its voltage; each section drops its resistance times the
// current of every regenerator behind it). U(x) can have several valleys (a light regenerator behind
// heavy ones gives one where its own current, at a tiny voltage, drops the next voltage to the nose of
// the chain in front), so the search is global: branch and bound over the ranges of x, each range
// bounded below by interval arithmetic and, where its slope is known, by the mean value theorem.
#include <cstdint>
#include <span>

namespace dp {

struct TLeastNeeded {
    bool Found = false;         // false: no x a double holds gives a finite U (or none was met in time)
    bool Complete = false;      // the search ran to its end: U is the least; otherwise U is only the
                                // least met before the work ran out
    double SupplyVoltage = 0.0; // V, U at LastVoltage, computed as the stepping rule's step computes it
    double LastVoltage = 0.0;   // V, x
    double SupplyCurrent = 0.0; // A
};

// ohms[k] and watts[k] are the section resistance (chokes included) and the power of regenerator k + 1,
// all finite and not below zero; the last regenerator draws power and some section in front of it has
// resistance. A complete answer lies within a relative 2^-40 of the least U over every x a double
// holds. work: how much the search may do, in record updates of a step (each step of the chain costs
// one per regenerator, a bound over a range of x about six).
TLeastNeeded LeastNeededVoltage(std::span<const double> ohms, std::span<const double> watts, int64_t work);

} // namespace dp
