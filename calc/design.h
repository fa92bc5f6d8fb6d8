#pragma once
// Design answers for a chain and its choices as they stand:
//  - the lowest whole supply voltage at which the program's own calculation (the stepping loop and the
//    three limits) reports no broken limit, and the next voltage above it at which that changes again;
//    where no voltage feeds the chain, the verdict at the highest voltage says why;
//  - the physical least supply voltage: the nose point of the chain of constant-power regenerators;
//  - how many more regenerators like the last one the source still feeds at the present voltage.
// Plain numbers and codes; the window and the report phrase them.
//
// The voltage search is exact, not sampled: every supply voltage below the answer is either calculated
// or proven not to feed the chain by bounds that hold for every step of a whole range of voltages (see
// calc/chain_bounds.h). The fed voltages need not be one interval: where the losses vanish and the
// powers sum to the rating and a half, the rounding of the supply power decides each voltage anew.
// Decisions:
//  - A supply voltage feeds the chain when the calculation ends without an arithmetic fault and the
//    limits find nothing broken. A calculation that faults (absurd figures) shows an error instead of a
//    verdict: such a voltage does not feed the chain.
//  - The search starts at 1 V: at 0 V or below the loop makes no step and the limits would judge the
//    values left from an earlier calculation.
//  - The answers need a chain of non-negative section resistances (chokes included) and powers. On
//    other chains the stepping loop follows no pattern and may take minutes for one high voltage.
//  - Each search has a bounded work (see TDesignLimits); where the rounding hides which way the limits
//    judge over a long stretch of voltages it stops and says how far it has decided.
#include "calc/limits.h"
#include "calc/regenerator.h"

#include <cstdint>
#include <limits>

namespace dp {

// The arithmetic error that ended a calculation, if any.
enum class TCalcFault { None, ZeroDivide, InvalidOperation, Overflow, IntegerOverflow };

// The verdict of the program's own calculation at one supply voltage.
struct TFeedVerdict {
    int32_t U_RP = 0;
    TCalcFault Fault = TCalcFault::None; // the calculation or its limits faulted: no verdict, not fed
    TLimitVerdict Limits;                // the broken limits (without a fault)
    // The figures the limits were judged on, where the calculation got that far.
    int32_t StepCount = 0;
    double U_Calc = 0.0;        // V
    double SupplyCurrent = 0.0; // A
    int64_t SupplyPower = 0;    // W, rounded as the limits round it
    bool Fed() const { return Fault == TCalcFault::None && !Limits.Any(); }
};

// Why an answer is not given.
enum class TDesignRefusal {
    None,
    NoRegenerators, // the chain is empty
    NotPhysical,    // a section resistance (chokes included) or a power below zero: see Unphysical
    NoSupply,       // the present supply voltage is 0 or below: the calculation makes no step
    OutOfRange,     // the chain's figures are beyond the range of the arithmetic
};

// (a) The supply voltages that feed the chain, searched from 1 V up to Top.
struct TFeedingVoltages {
    enum class TLowest {
        Found,        // Lowest feeds, every voltage below it does not
        None,         // no voltage up to Top feeds: AtTop says why
        Undetermined, // none up to CheckedUpTo; the rest was too costly to decide (AtTop still given)
        Refused,      // see Refusal
    };
    enum class TAbove {
        StaysFed,     // every voltage from Lowest up to Top feeds
        StopsAt,      // FirstUnfedAbove is the first voltage above Lowest that does not (AtFirstUnfedAbove)
        Undetermined, // every voltage from Lowest up to CheckedUpTo feeds; the rest was too costly
        NotApplicable,
    };
    TLowest Outcome = TLowest::Refused;
    TDesignRefusal Refusal = TDesignRefusal::None;
    int Unphysical = 0; // the first regenerator that refuses the search (NotPhysical)
    int32_t Lowest = 0;
    TAbove Above = TAbove::NotApplicable;
    int32_t FirstUnfedAbove = 0;
    TFeedVerdict AtFirstUnfedAbove;
    int32_t CheckedUpTo = 0; // every voltage from 1 V up to this one is decided
    int32_t Top = 0;         // the highest voltage searched
    // With None and Undetermined: the verdict at Top, where a real line meets every limit most easily.
    TFeedVerdict AtTop;
    double DrawnPower = 0.0; // W, all regenerators together: the least the source must give
    int64_t PowerRating = 0; // W
};

// (b) The nose point: the least supply voltage at which the chain has an operating point at all, found
// directly from the exact equations (no stepping). Below it no supply voltage can feed the chain.
struct TNosePoint {
    enum class TKind {
        Found,        // SupplyVoltage is the least supply voltage the chain can be fed from
        Lossless,     // no resistance carries a regenerator's current: any voltage above 0 feeds it
        Undetermined, // too costly to find: the figures are those of the least supply voltage met (the
                      // nose may lie lower), SupplyVoltage infinite where none was met
        Refused,      // see Refusal
    };
    TKind Kind = TKind::Refused;
    TDesignRefusal Refusal = TDesignRefusal::None;
    int Unphysical = 0;
    double SupplyVoltage = 0.0;     // V
    int32_t LowestWholeVoltage = 0; // the least whole voltage at or above SupplyVoltage (saturated)
    double LastVoltage = 0.0;       // V, the voltage of the last regenerator there
    double SupplyCurrent = 0.0;     // A
    double SupplyPower = 0.0;       // W
};

// (c) How many more regenerators like the last one (the same resistance, line data and power) the
// source still feeds at the present supply voltage, as the program's own calculation judges it.
struct TMoreRegenerators {
    enum class TOutcome {
        Counted,      // More: every chain with 1..More added regenerators is fed
        NotFedNow,    // the chain as it stands is not fed: More is 0
        Undetermined, // chains with 1..More added are fed; the next ones were too costly to decide
        Refused,      // see Refusal
    };
    TOutcome Outcome = TOutcome::Refused;
    TDesignRefusal Refusal = TDesignRefusal::None;
    int Unphysical = 0;
    int More = 0;
    bool TableFull = false;    // Counted up to the table's end (MaxRegs regenerators)
    TFeedVerdict AtFirstUnfed; // Counted and not TableFull: the chain with More + 1 added
};

struct TDesignAnswers {
    TFeedingVoltages Voltages;
    TNosePoint Nose;
    TMoreRegenerators More;
};

// How far the searches go. Work is counted in record updates of a step (a few nanoseconds each), every
// operation at a fixed measured cost (see design.cpp), and arithmetic that falls below the normal range
// of doubles, which the processor makes many times slower, at its own (calc/slow_arithmetic.h), so that
// an answer does not depend on the machine or its load. Each default is spent within 10 ms
// (bench/design_bench.cpp times each answer on the slowest chains found).
struct TDesignLimits {
    int32_t Top = std::numeric_limits<int32_t>::max();
    int64_t VoltageWork = 1'000'000;
    int64_t NoseWork = 1'000'000;
    int64_t MoreWork = 1'000'000;
};

// Every function takes the chain's inputs from s (its computed fields and LrpLoopOhms are not read, s is
// not changed) with the chokes of choke and the source rating is75W, and throws std::out_of_range for a
// count beyond the table, as the calculation does.

// The verdict of the program's calculation at supply voltage u: the stepping loop, then the limits.
// Throws std::invalid_argument without a regenerator or for u below 1 V.
TFeedVerdict FeedVerdictAt(const TCalcState& s, TChoke choke, bool is75W, int32_t u);
// The same verdict calculated in scratch itself, without a copy of the table: its computed fields, U_RP
// and LrpLoopOhms are overwritten. For callers that calculate many chains in a table of their own.
TFeedVerdict FeedVerdictIn(TCalcState& scratch, TChoke choke, bool is75W, int32_t u);

// (a), from 1 V up to limits.Top.
TFeedingVoltages FindFeedingVoltages(const TCalcState& s, TChoke choke, bool is75W,
                                     const TDesignLimits& limits = {});
// (b).
TNosePoint FindNosePoint(const TCalcState& s, TChoke choke, const TDesignLimits& limits = {});
// (c), at s.U_RP.
TMoreRegenerators CountMoreRegenerators(const TCalcState& s, TChoke choke, bool is75W,
                                        const TDesignLimits& limits = {});

TDesignAnswers FindDesignAnswers(const TCalcState& s, TChoke choke, bool is75W,
                                 const TDesignLimits& limits = {});

} // namespace dp
