#pragma once
// The feeding plan of a line: where to cut a surveyed line into chains that one source each feeds, and at
// which supply voltage each source runs.
//
// A feeding point lies "after regenerator p" (p = 0 is the line's start, p = N its end). A source at
// the point feeds either the chain after it (forward: regenerators p+1..q, section p+1 first, as the
// schematic draws a chain) or the chain before it (backward: regenerators r..p counted from the point,
// record 1 being regenerator p with its own section p, record 2 regenerator p-1 with section p-1, ...).
// One way: each source is a point of its own and feeds the chain after it. Both ways: each point holds
// two sources, one for each side, either of which may have nothing to feed.
//
// A chain is fed at a whole supply voltage when the program's own calculation (the stepping loop, then
// the three limits) breaks no limit there: exactly FeedVerdictAt(...).Fed(). Its lowest such voltage is
// the one FindFeedingVoltages finds.
//
// The plan: every regenerator in exactly one chain of at most MaxRegs regenerators, each chain fed at a
// whole voltage not above the highest the sources give; the fewest sources (one way) or feeding points
// (both ways); among those, a plan whose highest source voltage is lowest; every source at its chain's
// lowest voltage. Where several plans are best, the last chain of the line is as long as it can be, then
// the chain before it, and so on back to the start (both ways, a point's two chains count in line order
// and an empty one is the shortest).
//
// The search is exact: no chain is taken as fed or not fed on an assumption about the physics (that a
// shorter chain is fed when a longer one is, or that the fed voltages form one range). Bounds proven
// for every voltage rule chains out; every chain a plan depends on is decided by the calculation itself.
#include "calc/design.h"
#include "calc/line.h"
#include "calc/progress.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace dp {

// The highest supply voltage the program plans with, V: far above any source's.
inline constexpr int32_t kMostPlanVoltage = 100'000;

struct TPlanSettings {
    bool Is75W = false;            // every source rated 75 W (else 150 W)
    TChoke Choke = TChoke::R16;    // fitted to every section
    int32_t HighestVoltage = 2000; // V: the most any source gives
    bool BothWays = false;         // a feeding point feeds the chains on both its sides
    bool operator==(const TPlanSettings&) const = default;
};

enum class TFeedDirection {
    Forward,  // the chain after the point, in line order
    Backward, // the chain before the point, counted from the point back towards the line's start
};

struct TPlannedChain {
    int FeedingPoint = 0;                // after this regenerator (0: the line's start)
    std::optional<double> PointDistance; // km from the line's start, where every length up to it is known
    TFeedDirection Direction = TFeedDirection::Forward;
    int First = 0; // the chain's regenerators along the line, 1-based, First <= Last
    int Last = 0;
    std::optional<double> Length; // km, the sum of its sections where every length is known
    double TotalPower = 0.0;      // W, all its regenerators together
    int32_t U_RP = 0;             // V, its lowest feeding voltage: the source's voltage
    TFeedVerdict Verdict;         // the calculation at U_RP: U_Calc, the source's current and power
    // V, each regenerator's voltage at U_RP in line order: Voltages[i] is regenerator First + i.
    std::vector<double> Voltages;

    int Count() const { return Last - First + 1; }
};

struct TFeedingPlan {
    enum class TOutcome {
        Planned,    // Chains hold the plan
        Unfeedable, // no source within the highest voltage feeds Regenerator: AloneAtHighest says why
        Refused,    // see Refusal
    };
    enum class TRefusal {
        None,
        NoRegenerators, // the line is empty
        TooLong,        // more than kMaxLineRegenerators regenerators
        NotPhysical,    // a section resistance (chokes included) or a power below zero at Regenerator
        NoSupply,       // the highest voltage is below 1 V
    };
    TOutcome Outcome = TOutcome::Refused;
    TRefusal Refusal = TRefusal::None;
    TPlanSettings Settings;

    std::vector<TPlannedChain> Chains; // in line order
    int FeedingPoints = 0;
    int Sources = 0;         // chains: one source each
    int32_t HighestU = 0;    // V, the highest source voltage of the plan
    double LineLength = 0.0; // km, where every section's length is known (LineLengthKnown)
    bool LineLengthKnown = false;

    // Unfeedable: the first regenerator that no way of chains fed up to the highest voltage reaches from
    // the line's start (no such chain takes it on, so neither does it feed alone), and the verdict of
    // the calculation of that regenerator alone at the highest voltage (its own limit in figures).
    // NotPhysical: the first regenerator that is not physical.
    int Regenerator = 0;
    TFeedVerdict AloneAtHighest;
};

// The plan of line under settings. With progress, reports how far it has come (work units, a total it
// never exceeds) and throws ECalculationCancelled soon after a cancel is asked for.
TFeedingPlan PlanFeeding(const TLine& line, const TPlanSettings& settings, TCalcProgress* progress = nullptr);

// The inputs of one chain of line, record 1 nearest the source, at supply voltage u: what the window
// calculates when the chain is opened.
TChainInputs ChainInputsOf(const TLine& line, const TPlanSettings& settings, TFeedDirection direction,
                           int first, int last, int32_t u);

} // namespace dp
