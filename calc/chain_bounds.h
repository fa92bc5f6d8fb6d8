#pragma once
// Proven bounds of what one step of the stepping rule computes, for every voltage x of the last
// regenerator in a range, on a chain that describes a real line: no section's resistance (chokes
// included) and no power below zero. With them a verdict is proven for a whole range of supply voltages
// at the cost of a few steps.
//
// In such a chain every operation of a step adds, multiplies or divides non-negative numbers, so each
// computed value lies within a fixed relative distance of its exact value, a distance that depends on
// the chain's length and not on x (as long as nothing underflows or overflows). The exact values are
// smooth in x: their slopes over the range are enclosed by interval arithmetic, and the exact value
// anywhere in the range follows from the two ends and the slope.
#include "calc/regenerator.h"

#include <array>
#include <cstdint>

namespace dp {

// The first regenerator (1..NumRegs) whose section resistance with the chokes (s.LrpLoopOhms) or whose
// power is below zero, or 0 when there is none.
int FirstUnphysicalRegenerator(const TCalcState& s);

// A closed range of reals.
struct TBounds {
    double Lo = 0.0;
    double Hi = 0.0;
};

class TChainBounds {
public:
    // The chain of scratch: NumRegs 1..MaxRegs, LrpLoopOhms set, no unphysical regenerator. The steps
    // write the computed fields of scratch, which must outlive this object; its inputs must not change.
    explicit TChainBounds(TCalcState& scratch);

    // One step at x, bit for bit as the stepping rule computes it, and the supply power as the limits
    // form it before rounding (current times needed voltage; infinite where that product overflows,
    // which faults the limits). false when the step faults.
    struct TStep {
        double NeededVoltage = 0.0; // U_Calc, V
        double SupplyCurrent = 0.0; // RR_I of record 1, A
        double SupplyPower = 0.0;   // W
    };
    bool Step(double x, TStep& out);

    // Bounds of every value a step at any x in [xLo, xHi] computes (0 < xLo <= xHi): the needed voltage,
    // the needed voltage less 2x (the first step of a supply voltage U starts at x = U/2 + U_Step), the
    // supply current and the supply power (from minus to plus infinity where it may overflow). false when
    // nothing is proven: a step faults, or the values leave the range where the rounding bound holds.
    struct TRangeBounds {
        TBounds NeededVoltage;
        TBounds NeededLessTwoX;
        TBounds SupplyCurrent;
        TBounds SupplyPower;
    };
    bool Over(double xLo, double xHi, TRangeBounds& out);

    // The exact needed voltage at x, its slope and the exact supply current, computed in doubles (not
    // proven): for estimates.
    struct TSmoothStep {
        double NeededVoltage = 0.0;
        double Slope = 0.0;
        double SupplyCurrent = 0.0;
    };
    TSmoothStep Smooth(double x) const;

    // Relative bounds of the rounding of the needed voltage, the supply current and the supply power.
    double NeededError() const { return neededError_; }
    double CurrentError() const { return currentError_; }
    double PowerError() const { return powerError_; }

    int Regenerators() const { return n_; }

    // What the arithmetic of a bound or an estimate costs beyond that of its steps, in slow operations
    // (calc/slow_arithmetic.h): each power below the normal range of doubles is an operand that slows
    // them, a bound meets each about four times and an estimate twice; and the setting of the flush to
    // zero where the chain may need it.
    int64_t SlowOpsOfBounds() const { return 4 * subnormalPowers_ + (mayUnderflow_ ? 1 : 0); }
    int64_t SlowOpsOfEstimate() const { return 2 * subnormalPowers_ + (mayUnderflow_ ? 1 : 0); }

private:
    bool Evaluate(double x, TStep& out);

    struct TCachedStep {
        bool Used = false;
        bool Valid = false;
        double X = 0.0;
        TStep Step;
    };

    TCalcState& scratch_;
    std::array<TCachedStep, 4> cache_{};
    size_t nextCached_ = 0;
    int n_ = 0;
    std::array<double, MaxRegs + 1> ohms_{};  // section resistance with the chokes
    std::array<double, MaxRegs + 1> watts_{}; // power of the regenerator
    double leastPower_ = 0.0;                 // the least power above zero, 0 when none
    bool mayUnderflow_ = false;               // a power so small or large that bounds reach below DBL_MIN
    int64_t subnormalPowers_ = 0;             // powers above zero below DBL_MIN
    double neededError_ = 0.0;
    double currentError_ = 0.0;
    double powerError_ = 0.0;
};

} // namespace dp
