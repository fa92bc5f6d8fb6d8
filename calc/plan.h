#pragma once
// The feeding plan of a line: where to cut a surveyed line into chains that one source each feeds, where
// each source stands and at which supply voltage it runs.
//
// A source stands at a place of the line (calc/line.h): its start, a station, a regenerator's site (a
// point "after R<k>"), or its end. Where the line names stations and the settings ask for it, sources
// stand only at the stations and the line's two ends; a regenerator's site is then a new point, taken
// only where the stations cannot feed the line. A chain's regenerators are fed over the cable between
// each of them and the site before it on the way from the source (the geometry is stated once, in
// calc/plan.cpp). One way: each source is a point of its own and feeds the chain after it. Both ways:
// each point holds up to two sources, one for each side.
//
// A chain is fed at a whole supply voltage when the program's own calculation (the stepping loop, then
// the three limits) breaks no limit there: exactly FeedVerdictAt(...).Fed(). With a margin, besides,
// the source's power before rounding is at most the rating less the power margin, and its current at
// most 210 mA less the current margin (each margin only where it is above zero).
//
// The plan: every regenerator in exactly one chain of at most MaxRegs regenerators, each chain fed at a
// whole voltage not above the highest the sources give; the fewest new points, then the fewest sources
// (one way) or feeding points (both ways); among those, a plan whose highest source voltage is lowest;
// every source at its chain's lowest voltage. Where several plans are best, the last chain of the line
// is as long as it can be, then the chain before it, and so on back to the start (both ways, a point's
// two chains count in line order and an empty one is the shortest).
//
// The search is exact: no chain is taken as fed or not fed on an assumption about the physics (that a
// shorter chain is fed when a longer one is, or that the fed voltages form one range). Bounds proven
// for every voltage rule chains out (calc/plan_bounds.h); every chain a plan depends on is decided by
// the calculation itself.
#include "calc/design.h"
#include "calc/line.h"
#include "calc/progress.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dp {

// The highest supply voltage the program plans with, V: far above any source's.
inline constexpr int32_t kMostPlanVoltage = 100'000;

struct TPlanSettings {
    bool Is75W = false;            // every source rated 75 W (else 150 W)
    TChoke Choke = TChoke::R16;    // fitted to every section
    int32_t HighestVoltage = 2000; // V: the most any source gives
    bool BothWays = false;         // a feeding point feeds the chains on both its sides
    bool AtStations = true;        // where the line names stations: sources only there and at its ends
    double PowerMargin = 0.0;      // %, 0 <= margin < 100: the source's power kept below its rating by it
    double CurrentMargin = 0.0;    // %, likewise below 210 mA
    bool operator==(const TPlanSettings&) const = default;
};

// Whether settings plan the line with sources only at its stations (it names some, and they ask for it).
bool PlansAtStations(const TLine& line, const TPlanSettings& settings);

enum class TFeedDirection {
    Forward,  // the chain after the point, in line order
    Backward, // the chain before the point, counted from the point back towards the line's start
};

// A place where sources stand.
enum class TPlaceKind {
    LineStart,   // the line's start, before its first site
    LineEnd,     // the line's end at its last regenerator's site (a line ending at a station ends there)
    Station,     // a station of the line
    Regenerator, // the site of regenerator After: "после R<After>"
};

// A feeding point of the plan: one row of the plan per point, with the chains it feeds.
struct TFeedingPlace {
    TPlaceKind Kind = TPlaceKind::LineStart;
    int After = 0;                       // the regenerators before it (its own one included at a site)
    int Station = -1;                    // Station: its index in TLine::Stations
    std::string Name = {};               // Station: its name as the survey gives it
    bool New = false;                    // a point the stations alone could not do without
    std::optional<double> Distance = {}; // km from the line's start, where every length up to it is known
    int ChainBefore = -1; // the chain it feeds towards the line's start (index in Chains), -1: none
    int ChainAfter = -1;  // the chain it feeds towards the line's end, -1: none
    bool operator==(const TFeedingPlace&) const = default;
};

// What keeps a chain from taking the next regenerator beyond its far end: that longer chain is not fed
// even at the highest voltage the sources give, for the reason named; it is, but only above the plan's
// highest voltage; or the chain stops where its stretch does.
enum class TChainLimit {
    StretchEnd,     // the line ends there, or the neighbouring chain takes the next regenerator
    Regenerators,   // the chain has MaxRegs regenerators already
    SourcePower,    // the source's power would exceed its rating
    SourceCurrent,  // the source's current would exceed 210 mA
    NeededVoltage,  // the longer chain would need more than the highest voltage (the stepping rule)
    HighestVoltage, // the longer chain is fed only above the plan's highest voltage
    PowerMargin,    // the longer chain keeps every limit but not the power margin
    CurrentMargin,  // nor the current margin
};

struct TPlannedChain {
    int Point = 0; // its feeding point: index in TFeedingPlan::Points
    TFeedDirection Direction = TFeedDirection::Forward;
    int First = 0; // the chain's regenerators along the line, 1-based, First <= Last
    int Last = 0;
    std::optional<double> Length; // km of cable from its point to its far end, where every length is known
    double TotalPower = 0.0;      // W, all its regenerators together
    int32_t U_RP = 0;             // V, its lowest feeding voltage: the source's voltage
    TFeedVerdict Verdict;         // the calculation at U_RP: U_Calc, the source's current and power
    // V, each regenerator's voltage at U_RP in line order: Voltages[i] is regenerator First + i.
    std::vector<double> Voltages;
    TChainLimit Limit = TChainLimit::StretchEnd;
    int LowestRegenerator = 0;  // the regenerator (line number) with the lowest voltage at U_RP
    double LowestVoltage = 0.0; // V, its voltage

    int Count() const { return Last - First + 1; }
    // The regenerator nearest its source and the one furthest from it.
    int Near() const { return Direction == TFeedDirection::Forward ? First : Last; }
    int Far() const { return Direction == TFeedDirection::Forward ? Last : First; }
};

// Where the stations alone cannot feed the line: the stretch between two neighbouring stations (or a
// station and the line's end) that holds the first regenerator no way of chains from stations reaches,
// and the shortest chains that would feed it from either side, calculated at the highest voltage.
struct TUnfedStretch {
    int From = -1;        // the station before the stretch (index in TLine::Stations), -1: the line's start
    int To = -1;          // the station after it, -1: the line's end
    std::string FromName; // their names
    std::string ToName;
    int Regenerator = 0; // the first regenerator the stations do not reach
    struct TTry {
        int First = 0; // the chain's regenerators; none where First is 0 (one way: from the station after)
        int Last = 0;
        TFeedVerdict AtHighest;
        TChainLimit Broken = TChainLimit::StretchEnd; // what it breaks there (StretchEnd: nothing)
    };
    TTry Forward;  // from the station before, towards the line's end
    TTry Backward; // both ways: from the station after, towards the line's start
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
        NotPhysical,    // a section's resistance or a power below zero (or absurdly large) at Regenerator
                        // (or at Station, when it is a station's section)
        NoSupply,       // the highest voltage is below 1 V
        BadMargin,      // a margin below 0 % or from 100 % up
    };
    TOutcome Outcome = TOutcome::Refused;
    TRefusal Refusal = TRefusal::None;
    TPlanSettings Settings;
    bool AtStations = false; // sources only at the line's stations and ends (and new points)

    std::vector<TFeedingPlace> Points; // in line order
    std::vector<TPlannedChain> Chains; // in line order
    int FeedingPoints = 0;
    int Sources = 0;         // chains: one source each
    int NewPoints = 0;       // points the stations alone could not do without
    int32_t HighestU = 0;    // V, the highest source voltage of the plan
    int64_t SourcePower = 0; // W, the sources' powers together, each as the limits round it
    double LineLength = 0.0; // km, where every section's length is known (LineLengthKnown)
    bool LineLengthKnown = false;
    std::optional<TUnfedStretch> Unfed; // AtStations with new points: where the stations fall short

    // Unfeedable: the first regenerator that no way of chains fed up to the highest voltage reaches from
    // the line's start (no such chain takes it on, so neither does it feed alone), and the verdict of
    // the calculation of that regenerator alone at the highest voltage (its own limit in figures).
    // NotPhysical: the first regenerator whose section or power is not physical, or the station.
    int Regenerator = 0;
    int Station = -1;
    std::string StationName;
    TFeedVerdict AloneAtHighest;
};

// The plan of line under settings. With progress, reports how far it has come (work units, a total it
// never exceeds) and throws ECalculationCancelled soon after a cancel is asked for.
TFeedingPlan PlanFeeding(const TLine& line, const TPlanSettings& settings, TCalcProgress* progress = nullptr);

// Whether the calculation's verdict at a voltage feeds a chain under the settings: clean, and within
// the margins where they are set.
bool FedWithMargins(const TFeedVerdict& verdict, const TPlanSettings& settings);
// Which margin the verdict breaks (PowerMargin first), StretchEnd for none.
TChainLimit BrokenMargin(const TFeedVerdict& verdict, const TPlanSettings& settings);
// What keeps the verdict from feeding: NeededVoltage for a fault or the stepping rule's voltage, then
// the power, the current and the margins; StretchEnd where it feeds.
TChainLimit BrokenLimit(const TFeedVerdict& verdict, const TPlanSettings& settings);
// The most power (W, before rounding) and current (mA) the margins leave a source; +infinity and 210
// where a margin is not set.
double PowerWithMargin(const TPlanSettings& settings);
double CurrentWithMargin(const TPlanSettings& settings);

// Chain index of plan opened as the working chain: its inputs at its voltage (record 1 nearest the
// source), and each record's regenerator by its number along the line, for the window to show beside
// its own numbers. What the window calculates is what the plan decided.
struct TOpenedChain {
    TChainInputs Inputs;
    std::vector<int> LineNumbers; // LineNumbers[k - 1]: the line's number of record k
};
TOpenedChain OpenedChainOf(const TLine& line, const TFeedingPlan& plan, int chain);
inline TChainInputs ChainInputsOf(const TLine& line, const TFeedingPlan& plan, int chain) {
    return OpenedChainOf(line, plan, chain).Inputs;
}

// Every variant of equipment: the ratings 75 and 150 W, the chokes 24 and 16, one way and both ways,
// in that order of nesting (rating outermost), each planned at the highest voltage, the margins and the
// stations setting of base. The plans run side by side where the machine has the cores for it.
inline constexpr int kPlanVariants = 8;
std::vector<TFeedingPlan> PlanVariants(const TLine& line, const TPlanSettings& base,
                                       TCalcProgress* progress = nullptr);

} // namespace dp
