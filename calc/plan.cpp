// The feeding plan of a line.
//
// The search asks one question of a chain: does a whole voltage up to t feed it (is its lowest feeding
// voltage at most t)? The answers, cheapest first:
//  - bounds that hold for every voltage (calc/plan_bounds.h): the regenerators' power against the
//    rating and the power margin, and the first step's needs from the chain's losses;
//  - proofs over ranges of voltages that their first step already needs the supply voltage, or that
//    every step that can end their calculation breaks the power or the current limit or a margin; a
//    proof for a chain holds for every chain above it in its family (calc/plan_bounds.h);
//  - the calculation (FeedVerdictAt) at t: fed there, a voltage up to t feeds the chain; then at an
//    estimate of the lowest voltage: fed there, with every voltage below ruled out by the proofs, that
//    is the lowest;
//  - the design search (FindFeedingVoltages: the lowest voltage the verdict alone feeds; where it gives
//    up, or above it where a margin is set, every voltage in turn, skipping what the proofs rule out).
// Every answer is kept, so a chain is calculated once or twice however often it is asked about.
//
// On that question rest dynamic programmes over the line's regenerators and feeding points, each for
// one threshold t: the least value of a way of chains all fed up to t, a value counting new points first
// and then sources (one way) or points (both ways). At each position only the candidates that could
// lower the value are asked about, those already known fed first, then the shortest chain first (the one
// most likely fed); the design search runs only when nothing cheaper settles a position. The least value
// is that at the highest voltage. The lowest highest voltage is the least t that keeps it (the value only
// grows as t falls): a greedy plan over the estimates guesses it; the exact programme runs at the guess
// first and then at the highest voltage (where it finds most chains decided), then gallops down from
// the guess while the guess keeps the value, or halves between the guess and the highest voltage where
// it does not. The plan is walked back from the line's end at that threshold.
#include "calc/plan.h"

#include "calc/chain_columns.h"
#include "calc/plan_bounds.h"
#include "calc/solver.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>

namespace dp {

namespace {

constexpr int kUnreached = std::numeric_limits<int>::max();
// A new point weighs more than any number of points: a way's value is new points × kNewPoint + count.
constexpr int kNewPoint = 1 << 20;
constexpr int64_t kNoBound = std::numeric_limits<int64_t>::max();

// ---- the line's geometry ------------------------------------------------------------------------------

// The sites of a line in order from its start: site 0 is the line's start, sites 1..M its regenerators
// and stations as the survey lists them, each at the far end of its section (the cable from the site
// before it). A source stands at the line's start, at a station, at a regenerator's site or at the
// line's last site. The records of a chain, as its calculation takes them (record 1 nearest the source),
// are its regenerators, each with the cable it is fed over: the cable between it and the site before
// it on the way from the source.
//  - Forward from a point: the first regenerator after it over the cable from the point (its own
//    section, from a station or a regenerator's site just before it), every next one over its own
//    section.
//  - Backward from a point: the nearest regenerator before it over the cable from it to the point (none
//    where the point stands at its site: a point after R<k>, or the line's end after the last one; the
//    station's section from a station just after it), the next one over the nearest's section, and so
//    on: regenerator k - 1 over section k.
//  - The cable between the last regenerators of two chains fed towards each other carries no current
//    and belongs to neither.
// A chain that passes a station where none of its sources stands takes the station's section as cable
// like any other, in series with the section of the regenerator after it; the station draws nothing.
// The chokes add their loop resistance once to every record, as the calculation adds it to each
// section: a regenerator at its source's site is still fed through them.
class TLineGeometry {
public:
    explicit TLineGeometry(const TLine& line) : line_(line), n_(static_cast<int>(line.Sections.size())) {
        regSite_.assign(static_cast<size_t>(n_) + 1, 0);
        stationSite_.assign(line.Stations.size(), 0);
        sites_.push_back(nullptr); // the line's start
        size_t station = 0;
        for (int k = 0; k <= n_; ++k) {
            if (k > 0) {
                sites_.push_back(&line.Sections[static_cast<size_t>(k - 1)]);
                regSite_[static_cast<size_t>(k)] = static_cast<int>(sites_.size()) - 1;
            }
            for (; station < line.Stations.size() && line.Stations[station].After <= k; ++station) {
                sites_.push_back(&line.Stations[station].Section);
                stationSite_[station] = static_cast<int>(sites_.size()) - 1;
            }
        }
        // Stations standing after a count beyond the line follow its last regenerator.
        for (; station < line.Stations.size(); ++station) {
            sites_.push_back(&line.Stations[station].Section);
            stationSite_[station] = static_cast<int>(sites_.size()) - 1;
        }
        ohms_.assign(sites_.size(), 0);
        km_.assign(sites_.size(), 0.0);
        unknown_.assign(sites_.size(), 0);
        for (size_t s = 1; s < sites_.size(); ++s) {
            ohms_[s] = ohms_[s - 1] + sites_[s]->Reg.RR;
            km_[s] = km_[s - 1] + sites_[s]->Reg.RR_LEN;
            unknown_[s] = unknown_[s - 1] + (sites_[s]->LengthKnown ? 0 : 1);
        }
    }

    int Regenerators() const { return n_; }
    int LastSite() const { return static_cast<int>(sites_.size()) - 1; }
    // The site of regenerator k (k = 0: the line's start), and of station i.
    int RegeneratorSite(int k) const { return regSite_[static_cast<size_t>(k)]; }
    int StationSite(int i) const { return stationSite_[static_cast<size_t>(i)]; }
    // The regenerators at sites up to s.
    int RegeneratorsUpTo(int s) const {
        return static_cast<int>(std::upper_bound(regSite_.begin() + 1, regSite_.end(), s) -
                                regSite_.begin()) -
               1;
    }
    const TLineSection& Section(int site) const { return *sites_[static_cast<size_t>(site)]; }

    // The cable between sites a <= b: the sections of sites a + 1 .. b, in ohms without the chokes.
    int64_t Ohms(int a, int b) const { return ohms_[static_cast<size_t>(b)] - ohms_[static_cast<size_t>(a)]; }
    // Its length, where every one of those sections' lengths is known.
    std::optional<double> Km(int a, int b) const {
        if (unknown_[static_cast<size_t>(b)] != unknown_[static_cast<size_t>(a)]) return std::nullopt;
        double km = 0.0;
        for (int s = a + 1; s <= b; ++s) km += sites_[static_cast<size_t>(s)]->Reg.RR_LEN;
        return km;
    }

    // The sites the cable of a record spans: the regenerator's and the one before it on the way from
    // the source (the point's site pointSite for the record nearest the source).
    std::pair<int, int> RecordSpan(bool backward, int regenerator, bool nearest, int pointSite) const {
        const int at = RegeneratorSite(regenerator);
        if (!backward) return {nearest ? pointSite : RegeneratorSite(regenerator - 1), at};
        return {at, nearest ? pointSite : RegeneratorSite(regenerator + 1)};
    }
    // Its ohms, without the chokes.
    int64_t RecordOhms(bool backward, int regenerator, bool nearest, int pointSite) const {
        const auto [a, b] = RecordSpan(backward, regenerator, nearest, pointSite);
        return Ohms(a, b);
    }

    // A record's inputs: regenerator's power, fed over the cable between sites a <= b. One section: as
    // surveyed. None: 0 ohms typed. Several in series (a station passed): their whole ohms summed, as a
    // length and diameter where all were surveyed so with one diameter and that length and diameter give
    // the same ohms, else typed in ohms. Throws std::out_of_range beyond the 32-bit ohms of a record.
    TRegInputs RecordInputs(int a, int b, int regenerator) const {
        TRegInputs in;
        in.RL_P = line_.Sections[static_cast<size_t>(regenerator - 1)].Reg.RL_P;
        if (b == a + 1) {
            in = Section(b).Reg;
            in.RL_P = line_.Sections[static_cast<size_t>(regenerator - 1)].Reg.RL_P;
            return in;
        }
        const int64_t ohms = Ohms(a, b);
        if (ohms > std::numeric_limits<int32_t>::max() || ohms < std::numeric_limits<int32_t>::min())
            throw std::out_of_range("a record's cable beyond the range of whole ohms");
        in.RR = static_cast<int32_t>(ohms);
        in.RR_ENT = true;
        if (b == a) return in;
        bool surveyed = true;
        double km = 0.0;
        const double mm = Section(b).Reg.RR_DIA;
        for (int s = a + 1; s <= b; ++s) {
            const TRegInputs& piece = Section(s).Reg;
            surveyed = surveyed && !piece.RR_ENT && piece.RR_DIA == mm;
            km += piece.RR_LEN;
        }
        std::string reason;
        if (surveyed && SectionResistance(km, mm, reason) == std::optional<int32_t>(in.RR)) {
            in.RR_ENT = false;
            in.RR_LEN = km;
            in.RR_DIA = mm;
        }
        return in;
    }

    // The first site whose section (or regenerator) is not physical: a resistance below zero, a power
    // below zero or not a number; 0 for none.
    int FirstUnphysicalSite() const {
        for (int s = 1; s <= LastSite(); ++s) {
            const TRegInputs& r = Section(s).Reg;
            if (r.RR < 0 || !(r.RL_P >= 0.0)) return s;
        }
        return 0;
    }

private:
    const TLine& line_;
    int n_;
    std::vector<const TLineSection*> sites_;
    std::vector<int> regSite_;
    std::vector<int> stationSite_;
    std::vector<int64_t> ohms_; // from the start to each site
    std::vector<double> km_;
    std::vector<int> unknown_; // sections of unknown length up to each site
};

// A place a source can stand at, as the search meets it.
struct TPointSite {
    TPlaceKind Kind = TPlaceKind::LineStart;
    int Site = 0;
    int After = 0; // the regenerators before it
    int Station = -1;
    int Cost = 1;         // what a source there adds to a way's value: 1, and kNewPoint more for a new point
    int64_t BackOhms = 0; // the cable to regenerator After, nearest of a chain fed backward from here
    int64_t ForwardOhms = 0; // the cable to regenerator After + 1, first of a chain fed forward
};

// Every place of the line a source can stand at, in line order. At stations, a regenerator's site is a
// new point. A site where a station stands with no cable between is the station's.
std::vector<TPointSite> PointSites(const TLineGeometry& g, const TLine& line, bool atStations) {
    const int n = g.Regenerators();
    std::vector<TPointSite> points;
    size_t station = 0;
    for (int a = 0; a <= n; ++a) {
        const int at = g.RegeneratorSite(a);
        const size_t stationsFrom = station;
        while (station < line.Stations.size() && (line.Stations[station].After <= a || a == n)) ++station;
        bool stationHere = false;
        for (size_t i = stationsFrom; i < station; ++i)
            stationHere |= g.Ohms(at, g.StationSite(static_cast<int>(i))) == 0;
        const bool endsAtStation = a == n && station > stationsFrom;
        if (!stationHere) {
            TPointSite p;
            p.Kind = a == 0                     ? TPlaceKind::LineStart
                     : a == n && !endsAtStation ? TPlaceKind::LineEnd
                                                : TPlaceKind::Regenerator;
            p.Site = at;
            p.After = a;
            p.Cost = atStations && p.Kind == TPlaceKind::Regenerator ? 1 + kNewPoint : 1;
            p.ForwardOhms = a < n ? g.RecordOhms(false, a + 1, true, at) : 0;
            points.push_back(p);
        }
        for (size_t i = stationsFrom; i < station; ++i) {
            TPointSite p;
            p.Kind = TPlaceKind::Station;
            p.Station = static_cast<int>(i);
            p.Site = g.StationSite(p.Station);
            p.After = a;
            p.BackOhms = a > 0 ? g.RecordOhms(true, a, true, p.Site) : 0;
            p.ForwardOhms = a < n ? g.RecordOhms(false, a + 1, true, p.Site) : 0;
            points.push_back(p);
        }
    }
    return points;
}

// A chain as the search meets it: its regenerators, its direction and the point that feeds it.
struct TChain {
    bool Backward = false;
    int First = 0; // 1-based, First <= Last
    int Last = 0;
    int Point = 0; // index of its point
    int Count() const { return Last - First + 1; }
    int Far() const { return Backward ? First : Last; }
};

// Record k (1: nearest the source) of a chain: its regenerator's number along the line.
int RegeneratorOfRecord(bool backward, int first, int last, int k) {
    return backward ? last - k + 1 : first + k - 1;
}

// A chain's identity for what is known of it: its regenerators, direction and the cable of its record
// nearest the source (points with the same cable feed the same chain).
struct TChainKey {
    uint64_t Packed = 0;
    int64_t NearOhms = 0;
    bool operator==(const TChainKey&) const = default;
};
struct TChainKeyHash {
    size_t operator()(const TChainKey& k) const {
        return static_cast<size_t>(k.Packed * 0x9E3779B97F4A7C15ull ^
                                   static_cast<uint64_t>(k.NearOhms) * 0xC2B2AE3D27D4EB4Full);
    }
};

// What is known of a chain's lowest feeding voltage: Lowest <= low <= Highest (kNoBound: no voltage up
// to Highest is known to feed it). Lowest above the highest voltage: no voltage up to it feeds.
struct TChainFacts {
    int64_t Lowest = 1;
    int64_t Highest = kNoBound;
    int64_t NotFedAt = 0;       // a voltage calculated and found not to feed the chain
    int64_t RefuteFailedAt = 0; // a voltage up to which the limits could not rule the chain out
    int64_t Estimate = 0;       // where the lowest voltage probably lies
    bool Surveyed = false;      // the first-step proof and the estimate
    bool Tried = false;         // and the calculation at the estimate
};

// A chain as the dynamic programmes meet it: its value (the way's value with it), its bound from the
// cheap answers.
struct TCandidate {
    int Value = 0;
    TChain Chain;
    int64_t Bound = 1;
};

// A family's proven bound (calc/plan_bounds.h): chains of at least Count regenerators, or of Count with
// a cable of at least NearOhms at the source end, need at least Bound.
struct TFamilyStep {
    int Count = 0;
    int64_t NearOhms = 0;
    int64_t Bound = 1;
};

class TPlanner {
public:
    TPlanner(const TLine& line, const TLineGeometry& geometry, const TPlanSettings& settings, bool atStations,
             TCalcProgress* progress)
        : settings_(settings), progress_(progress), n_(geometry.Regenerators()),
          choke_(ChokeLoopOhms(settings.Choke)), points_(PointSites(geometry, line, atStations)),
          pointsFrom_(static_cast<size_t>(n_) + 2, 0), forwardOhms_(static_cast<size_t>(n_) + 2, 0),
          backwardOhms_(static_cast<size_t>(n_) + 2, 0),
          watts_(static_cast<size_t>(n_) + 1), caps_{PowerLimit(settings.Is75W), PowerWithMargin(settings),
                                                     CurrentWithMargin(settings)},
          margins_(settings.PowerMargin > 0.0 || settings.CurrentMargin > 0.0),
          state_(std::make_unique<TCalcState>()), forwardFamilies_(static_cast<size_t>(n_) + 1),
          backwardFamilies_(static_cast<size_t>(n_) + 1) {
        ResetTable(*state_);
        for (int k = 1; k <= n_; ++k) {
            forwardOhms_[static_cast<size_t>(k)] = geometry.RecordOhms(false, k, false, 0);
            if (k < n_) backwardOhms_[static_cast<size_t>(k)] = geometry.RecordOhms(true, k, false, 0);
            watts_[static_cast<size_t>(k)] = line.Sections[static_cast<size_t>(k - 1)].Reg.RL_P;
        }
        // points_ is in line order, so by After: pointsFrom_[a] .. pointsFrom_[a + 1] stand after a.
        size_t p = 0;
        for (int a = 0; a <= n_ + 1; ++a) {
            pointsFrom_[static_cast<size_t>(a)] = static_cast<int>(p);
            while (p < points_.size() && points_[p].After == a) ++p;
        }
        for (size_t i = 0; i < points_.size(); ++i)
            if (points_[i].Cost == 1) cheapPoints_.push_back(static_cast<int>(i));
    }

    int Regenerators() const { return n_; }
    int64_t Top() const { return settings_.HighestVoltage; }
    const std::vector<TPointSite>& Points() const { return points_; }
    const TPointSite& PointOf(const TChain& c) const { return points_[static_cast<size_t>(c.Point)]; }
    // The points standing after regenerator a, as a range of indices.
    std::pair<int, int> PointsAfter(int a) const {
        return {pointsFrom_[static_cast<size_t>(a)], pointsFrom_[static_cast<size_t>(a) + 1]};
    }
    const std::vector<int>& CheapPoints() const { return cheapPoints_; }

    // ---- the records of a chain ------------------------------------------------------------------------

    // The cable (without the chokes) its record k hangs on.
    int64_t RecordCable(const TChain& c, int k) const {
        if (k == 1) return NearOhms(c);
        const int regenerator = RegeneratorOfRecord(c.Backward, c.First, c.Last, k);
        return (c.Backward ? backwardOhms_ : forwardOhms_)[static_cast<size_t>(regenerator)];
    }
    int64_t NearOhms(const TChain& c) const {
        const TPointSite& p = PointOf(c);
        return c.Backward ? p.BackOhms : p.ForwardOhms;
    }
    TChainKey Key(const TChain& c) const {
        return {(uint64_t{c.Backward} << 62) | (static_cast<uint64_t>(c.First) << 31) |
                    static_cast<uint64_t>(c.Last),
                NearOhms(c)};
    }

    // ---- the cheap answers ---------------------------------------------------------------------------

    // A bound below which no voltage feeds the chain of these sums; above the highest voltage when none
    // up to it does.
    int64_t CheapBound(double watts, double losses) const {
        return TooMuchPower(watts) ? Top() + 1 : std::min<int64_t>(FirstStepBound(losses), Top() + 1);
    }
    bool TooMuchPower(double watts) const { return DrawsTooMuch(watts, caps_); }

    // ---- asking a chain --------------------------------------------------------------------------------

    // Yes or no where the kept facts, the proofs of the first step and a calculation or two settle
    // whether a voltage up to t feeds the chain; Unknown otherwise.
    enum class TAnswer { Yes, No, Unknown };
    TAnswer Cheaply(const TCandidate& c, int64_t t) {
        if (c.Bound > t) return TAnswer::No;
        const int64_t proven = std::max(c.Bound, FamilyBound(c.Chain));
        if (proven > t) return TAnswer::No;
        TChainFacts& f = facts_[Key(c.Chain)];
        f.Lowest = std::max(f.Lowest, proven);
        if (f.Highest <= t) return TAnswer::Yes;
        if (f.Lowest > t) return TAnswer::No;
        // The calculation at t: fed there, a voltage up to t feeds the chain.
        if (f.NotFedAt != t) {
            const TFeedVerdict v = Verdict(c.Chain, t);
            if (FedWithMargins(v, settings_)) {
                f.Highest = t;
                return TAnswer::Yes;
            }
            f.NotFedAt = t;
            // Not fed at t for its power or current: perhaps for the same reason at every voltage below.
            if (BrokeCaps(v) && Refutes(c.Chain, f, std::max(c.Bound, FamilyBound(c.Chain)), t))
                return TAnswer::No;
        }
        // Below t: where the estimate says, if the proofs rule out every voltage below that.
        TryEstimate(c, f);
        if (f.Highest <= t) return TAnswer::Yes;
        if (f.Lowest > t) return TAnswer::No;
        return TAnswer::Unknown;
    }

    // The first-step proof, the estimate of the lowest voltage, and the calculation there: once a chain.
    void TryEstimate(const TCandidate& c, TChainFacts& f) {
        if (f.Tried) return;
        f.Tried = true;
        Survey(c, f);
        const int64_t proven = std::max(c.Bound, FamilyBound(c.Chain));
        if (f.Lowest <= Top() && f.Estimate <= Top()) FindsLowest(c.Chain, f, proven, f.Estimate);
    }

    // Whether a verdict is not fed for the power, the current or a margin (and without a fault).
    bool BrokeCaps(const TFeedVerdict& v) const {
        return v.Fault == TCalcFault::None &&
               (v.Limits.PowerBroken || v.Limits.CurrentBroken ||
                (!v.Limits.VoltageBroken && BrokenMargin(v, settings_) != TChainLimit::StretchEnd));
    }

    // Whether the limits rule out every voltage from `from` (below which the chain's family proofs rule
    // out every voltage) to t.
    bool Refutes(const TChain& chain, TChainFacts& f, int64_t from, int64_t t) {
        if (from > t) return true;
        if (f.RefuteFailedAt == t) return false;
        Load(chain);
        if (!LimitsRefute(Records(chain.Count()), static_cast<int32_t>(from), static_cast<int32_t>(t),
                          caps_)) {
            f.RefuteFailedAt = t;
            return false;
        }
        Prove(chain, f, t + 1);
        return true;
    }

    // Whether the chain's lowest voltage is the estimate u: fed there, and every voltage from `from`
    // below u ruled out by the limits. Keeps what the calculation found either way.
    bool FindsLowest(const TChain& chain, TChainFacts& f, int64_t from, int64_t u) {
        if (u < f.Lowest) return false;
        if (!Fed(chain, u)) {
            f.NotFedAt = u;
            return false;
        }
        f.Highest = std::min(f.Highest, u);
        if (!Refutes(chain, f, from, u - 1)) return false;
        f.Lowest = u;
        return true;
    }

    // The chain's lowest feeding voltage, or Top() + 1 when none up to Top() feeds it.
    int64_t Lowest(const TChain& chain) {
        TChainFacts& f = facts_[Key(chain)];
        f.Lowest = std::max(f.Lowest, FamilyBound(chain));
        if (f.Lowest <= Top() && f.Lowest != f.Highest) TryEstimate(Candidate(chain), f);
        if (f.Lowest > Top() || f.Lowest == f.Highest) return std::min(f.Lowest, Top() + 1);
        Poll();
        Load(chain);
        TDesignLimits limits;
        limits.Top = settings_.HighestVoltage;
        const TFeedingVoltages v = FindFeedingVoltages(*state_, settings_.Choke, settings_.Is75W, limits);
        int64_t lowest = Top() + 1;
        switch (v.Outcome) {
        case TFeedingVoltages::TLowest::Found:
            // The verdict alone feeds the chain from there; the margins may ask for more.
            lowest = margins_ ? FirstFedFrom(chain, f, v.Lowest) : v.Lowest;
            break;
        case TFeedingVoltages::TLowest::None:
            break;
        case TFeedingVoltages::TLowest::Undetermined:
            // The search gave up above CheckedUpTo: every voltage from there is decided in turn.
            lowest = FirstFedFrom(chain, f, int64_t{v.CheckedUpTo} + 1);
            break;
        case TFeedingVoltages::TLowest::Refused:
            throw std::logic_error("feeding plan: a chain of the line was refused");
        }
        f.Lowest = lowest;
        if (lowest <= Top()) f.Highest = lowest;
        return lowest;
    }

    // The first voltage from `from` up to Top() that feeds the chain (Top() + 1: none): each calculated,
    // and the ranges after one not fed skipped as far as the limits rule them out.
    int64_t FirstFedFrom(const TChain& chain, const TChainFacts& f, int64_t from) {
        for (int64_t u = std::max<int64_t>({from, f.Lowest, 1}); u <= Top();) {
            Poll();
            if (u == f.Highest || Fed(chain, u)) return u;
            int64_t next = u + 1;
            for (int64_t width = 1; next <= Top(); width *= 2) {
                const int64_t end = std::min(next + width - 1, Top());
                if (!LimitsRefute(Records(chain.Count()), static_cast<int32_t>(next),
                                  static_cast<int32_t>(end), caps_))
                    break;
                next = end + 1;
            }
            u = next;
        }
        return Top() + 1;
    }

    bool FedUpTo(const TCandidate& c, int64_t t) {
        const TAnswer a = Cheaply(c, t);
        if (a != TAnswer::Unknown) return a == TAnswer::Yes;
        return Lowest(c.Chain) <= t;
    }
    bool FedUpTo(const TChain& chain, int64_t t) { return FedUpTo(Candidate(chain), t); }

    // The chain as a candidate of no value, with its cheap bound.
    TCandidate Candidate(const TChain& chain) const {
        double watts = 0.0;
        double losses = 0.0;
        for (int k = chain.Count(); k >= 1; --k) { // from the far end: each cable by the power beyond it
            watts +=
                watts_[static_cast<size_t>(RegeneratorOfRecord(chain.Backward, chain.First, chain.Last, k))];
            losses += static_cast<double>(RecordCable(chain, k) + choke_) * watts;
        }
        return {0, chain, CheapBound(watts, losses)};
    }

    // The least value among free (a way on that needs no chain) and the candidates whose chain a voltage
    // up to t feeds. Candidates that cannot lower it are not asked about; within one value the shortest
    // chains are asked first, and exactly only when one calculation at t each settles none of them.
    int LeastFed(std::vector<TCandidate>& candidates, int free, int64_t t) {
        std::sort(candidates.begin(), candidates.end(), [](const TCandidate& a, const TCandidate& b) {
            return a.Value != b.Value ? a.Value < b.Value : a.Chain.Count() < b.Chain.Count();
        });
        std::vector<const TCandidate*> pending;
        for (size_t from = 0; from < candidates.size() && candidates[from].Value < free;) {
            size_t to = from;
            while (to < candidates.size() && candidates[to].Value == candidates[from].Value) ++to;
            pending.clear();
            for (size_t i = from; i < to; ++i) {
                if (candidates[i].Bound > t) continue;
                const auto known = facts_.find(Key(candidates[i].Chain));
                if (known != facts_.end() && known->second.Highest <= t) return candidates[i].Value;
            }
            for (size_t i = from; i < to; ++i) {
                const TAnswer a = Cheaply(candidates[i], t);
                if (a == TAnswer::Yes) return candidates[i].Value;
                if (a == TAnswer::Unknown) pending.push_back(&candidates[i]);
            }
            for (const TCandidate* c : pending)
                if (Lowest(c->Chain) <= t) return c->Value;
            from = to;
        }
        return free;
    }

    // Where the chain's lowest voltage probably lies (see EstimatedLowest), after its first-step proof.
    int64_t Estimate(const TChain& chain) {
        TChainFacts& f = facts_[Key(chain)];
        if (f.Lowest == f.Highest) return f.Lowest;
        if (!f.Surveyed) Survey(Candidate(chain), f);
        return f.Estimate;
    }

    // The most regenerators, up to MaxRegs, of a chain fed forward from point that the estimates call fed
    // up to t, halving over the counts as if a longer chain always needed more. A guess.
    int LongestEstimated(int point, int64_t t) {
        const int from = points_[static_cast<size_t>(point)].After + 1;
        const auto fed = [&](int count) { return Estimate({false, from, from + count - 1, point}) <= t; };
        int lo = 0;
        int hi = std::min(MaxRegs, n_ - from + 1) + 1; // fed(lo) holds, fed(hi) does not
        while (hi - lo > 1) {
            const int mid = lo + (hi - lo) / 2;
            (fed(mid) ? lo : hi) = mid;
        }
        return lo;
    }

    // The furthest point, of those in the list given (by index, in line order), standing after one of
    // regenerators covered .. covered + MaxRegs whose backward chain back to covered + 1 the estimates call
    // fed up to t (or empty: a point after covered), as if a point further on always needed more; -1
    // for none. A guess.
    int FurthestBackEstimated(const std::vector<int>& list, int covered, int64_t t) {
        const auto after = [&](int i) {
            return points_[static_cast<size_t>(list[static_cast<size_t>(i)])].After;
        };
        const auto fed = [&](int i) {
            const int point = list[static_cast<size_t>(i)];
            const int a = after(i);
            return a == covered || Estimate({true, covered + 1, a, point}) <= t;
        };
        int lo = static_cast<int>(
            std::lower_bound(list.begin(), list.end(), covered,
                             [&](int p, int c) { return points_[static_cast<size_t>(p)].After < c; }) -
            list.begin());
        int hi = static_cast<int>(
            std::upper_bound(list.begin(), list.end(), covered + MaxRegs,
                             [&](int c, int p) { return c < points_[static_cast<size_t>(p)].After; }) -
            list.begin());
        if (lo >= hi || !fed(lo)) return -1;
        // fed(lo) holds; find the last that holds
        int good = lo;
        int bad = hi;
        while (bad - good > 1) {
            const int mid = good + (bad - good) / 2;
            (fed(mid) ? good : bad) = mid;
        }
        return list[static_cast<size_t>(good)];
    }

    void Survey(const TCandidate& c, TChainFacts& f) {
        if (f.Surveyed) return;
        f.Surveyed = true;
        Poll();
        Load(c.Chain);
        const TChainRecords records = Records(c.Chain.Count());
        f.Lowest = std::max({f.Lowest, c.Bound, FamilyBound(c.Chain)});
        Prove(c.Chain, f, FirstStepOpen(records, f.Lowest, Top()));
        f.Estimate = f.Lowest > Top() ? Top() + 1 : EstimatedLowest(records, f.Lowest, Top(), caps_);
    }

    // ---- calculations ---------------------------------------------------------------------------------

    // The chain's records in the scratch table, record 1 nearest the source.
    void Load(const TChain& chain) {
        const int count = chain.Count();
        for (int k = 1; k <= count; ++k) {
            const int regenerator = RegeneratorOfRecord(chain.Backward, chain.First, chain.Last, k);
            const int64_t cable = RecordCable(chain, k);
            TRegenerator& r = state_->Regs[static_cast<size_t>(k)];
            r.RR = static_cast<int32_t>(cable);
            r.RL_P = watts_[static_cast<size_t>(regenerator)];
            recordOhms_[static_cast<size_t>(k - 1)] = static_cast<double>(cable + choke_);
            recordWatts_[static_cast<size_t>(k - 1)] = r.RL_P;
        }
        state_->NumRegs = static_cast<uint8_t>(count);
    }
    TChainRecords Records(int count) const {
        return {std::span<const double>(recordOhms_.data(), static_cast<size_t>(count)),
                std::span<const double>(recordWatts_.data(), static_cast<size_t>(count))};
    }

    TFeedVerdict Verdict(const TChain& chain, int64_t u) {
        Load(chain);
        return FeedVerdictIn(*state_, settings_.Choke, settings_.Is75W, static_cast<int32_t>(u));
    }
    bool Fed(const TChain& chain, int64_t u) { return FedWithMargins(Verdict(chain, u), settings_); }

    // The voltage of every regenerator of the chain at u, in line order.
    std::vector<double> Voltages(const TChain& chain, int32_t u) {
        Load(chain);
        state_->U_RP = u;
        state_->LrpLoopOhms = choke_;
        RunSteps(*state_);
        std::vector<double> voltages(static_cast<size_t>(chain.Count()));
        for (int k = 1; k <= chain.Count(); ++k) {
            const int regenerator = RegeneratorOfRecord(chain.Backward, chain.First, chain.Last, k);
            voltages[static_cast<size_t>(regenerator - chain.First)] =
                state_->Regs[static_cast<size_t>(k)].RL_U;
        }
        return voltages;
    }

    // ---- proofs shared along a family (calc/plan_bounds.h) ----------------------------------------------

    std::vector<TFamilyStep>& Family(const TChain& chain) {
        auto& families = chain.Backward ? backwardFamilies_ : forwardFamilies_;
        return families[static_cast<size_t>(chain.Far())];
    }
    int64_t FamilyBound(const TChain& chain) {
        const int64_t near = NearOhms(chain);
        int64_t bound = 1;
        for (const TFamilyStep& s : Family(chain))
            if (s.Count < chain.Count() || (s.Count == chain.Count() && s.NearOhms <= near))
                bound = std::max(bound, s.Bound);
        return bound;
    }
    // Every voltage below bound is ruled out by proofs that hold for the family above the chain.
    void Prove(const TChain& chain, TChainFacts& f, int64_t bound) {
        f.Lowest = std::max(f.Lowest, bound);
        auto& steps = Family(chain);
        const int64_t near = NearOhms(chain);
        for (TFamilyStep& s : steps)
            if (s.Count == chain.Count() && s.NearOhms == near) {
                s.Bound = std::max(s.Bound, bound);
                return;
            }
        steps.push_back({chain.Count(), near, bound});
    }

    // ---- the chains a position can end ----------------------------------------------------------------

    // Forward chains ending at regenerator last, from each point after last - 1 down to last - MaxRegs:
    // value(point) gives the way's value with a source there before the chain (kUnreached: none).
    template <class TValue>
    void ForwardChains(int last, const TValue& value, std::vector<TCandidate>& out) const {
        out.clear();
        double watts = 0.0;
        double beyond = 0.0; // the losses of the records after the first
        for (int first = last; first >= 1 && last - first < MaxRegs; --first) {
            watts += watts_[static_cast<size_t>(first)];
            if (TooMuchPower(watts)) break; // and every longer chain
            const auto [from, to] = PointsAfter(first - 1);
            for (int p = from; p < to; ++p) {
                const int v = value(p);
                if (v == kUnreached) continue;
                const double near = static_cast<double>(points_[static_cast<size_t>(p)].ForwardOhms + choke_);
                out.push_back({v, {false, first, last, p}, CheapBound(watts, beyond + near * watts)});
            }
            beyond += static_cast<double>(forwardOhms_[static_cast<size_t>(first)] + choke_) * watts;
        }
    }

    // Backward chains fed from point, reaching back to each regenerator from the nearest one down:
    // value(before) gives the way's value with the chain after regenerator `before` (kUnreached: none).
    template <class TValue>
    void BackwardChains(int point, const TValue& value, std::vector<TCandidate>& out) const {
        out.clear();
        const TPointSite& p = points_[static_cast<size_t>(point)];
        const int last = p.After;
        double watts = 0.0;
        double losses = 0.0;
        double ohms = 0.0; // from the point to the regenerator
        for (int first = last; first >= 1 && last - first < MaxRegs; --first) {
            ohms += static_cast<double>(
                (first == last ? p.BackOhms : backwardOhms_[static_cast<size_t>(first)]) + choke_);
            watts += watts_[static_cast<size_t>(first)];
            losses += watts_[static_cast<size_t>(first)] * ohms;
            if (TooMuchPower(watts)) break;
            const int v = value(first - 1);
            if (v == kUnreached) continue;
            out.push_back({v, {true, first, last, point}, CheapBound(watts, losses)});
        }
    }

    // ---- progress -------------------------------------------------------------------------------------

    void Poll() const {
        if (progress_ != nullptr) progress_->ThrowIfCancelled();
    }
    void Report(int64_t done, int64_t total) const {
        if (progress_ != nullptr) {
            progress_->Report(done, std::max(done, total));
            progress_->ThrowIfCancelled();
        }
    }

private:
    TPlanSettings settings_;
    TCalcProgress* progress_;
    int n_;
    int32_t choke_;
    std::vector<TPointSite> points_;
    std::vector<int> pointsFrom_;
    std::vector<int> cheapPoints_;
    std::vector<int64_t> forwardOhms_;  // by regenerator: its cable within a chain fed forward
    std::vector<int64_t> backwardOhms_; // by regenerator: its cable within a chain fed backward
    std::vector<double> watts_;         // power, by regenerator
    TFeedCaps caps_;
    bool margins_;
    std::unique_ptr<TCalcState> state_;
    std::unordered_map<TChainKey, TChainFacts, TChainKeyHash> facts_;
    std::array<double, MaxRegs> recordOhms_{};
    std::array<double, MaxRegs> recordWatts_{};
    std::vector<std::vector<TFamilyStep>> forwardFamilies_;
    std::vector<std::vector<TFamilyStep>> backwardFamilies_;
};

// ---- the dynamic programmes --------------------------------------------------------------------------

int Plus(int v, int add) {
    return v == kUnreached ? kUnreached : v + add;
}

// One way: Count[j] is the least value of sources whose chains, all fed up to the threshold, hold
// regenerators 1..j exactly (kUnreached: none).
struct TOneWayCounts {
    std::vector<int> Count;
};

// Both ways: a point's back chain ends at regenerator After, its forward chain after it.
//  Point[p]: the least value with point p last, holding 1..After(p) (its forward chain still open);
//  Ended[q]: the least value holding 1..q, the last point's forward chain ending at q (q > After);
//  Closed[q] = the least of Ended[q] and Point of every point after q: 1..q held and nothing open;
//  Before[p]: that least among Ended[After(p)] and the points after the same regenerator before p (the
//  way on to p with its back chain empty). Ended[0] = Closed[0] = 0 (the start).
struct TBothWaysCounts {
    std::vector<int> Point;
    std::vector<int> Before;
    std::vector<int> Ended;
    std::vector<int> Closed;
};

struct TCounts {
    TOneWayCounts OneWay;
    TBothWaysCounts BothWays;
    int Total = kUnreached;
};

class TPlanSearch {
public:
    TPlanSearch(TPlanner& planner, bool bothWays)
        : p_(planner), bothWays_(bothWays), n_(planner.Regenerators()) {}

    // The counts at threshold t. tick is called once per position.
    template <class TTick> TCounts Run(int32_t t, const TTick& tick) {
        TCounts c;
        if (bothWays_) {
            RunBothWays(t, c.BothWays, tick);
            c.Total = c.BothWays.Closed[static_cast<size_t>(n_)];
        } else {
            RunOneWay(t, c.OneWay, tick);
            c.Total = c.OneWay.Count[static_cast<size_t>(n_)];
        }
        return c;
    }

private:
    int Least(std::vector<TCandidate>& candidates, int free, int32_t t) {
        return p_.LeastFed(candidates, free, t);
    }

    int Cost(int point) const { return p_.Points()[static_cast<size_t>(point)].Cost; }
    int After(int point) const { return p_.Points()[static_cast<size_t>(point)].After; }

    template <class TTick> void RunOneWay(int32_t t, TOneWayCounts& w, const TTick& tick) {
        w.Count.assign(static_cast<size_t>(n_) + 1, kUnreached);
        w.Count[0] = 0;
        for (int j = 1; j <= n_; ++j) {
            tick(j);
            p_.ForwardChains(
                j, [&](int point) { return Plus(w.Count[static_cast<size_t>(After(point))], Cost(point)); },
                candidates_);
            w.Count[static_cast<size_t>(j)] = Least(candidates_, kUnreached, t);
        }
    }

    template <class TTick> void RunBothWays(int32_t t, TBothWaysCounts& w, const TTick& tick) {
        const auto size = static_cast<size_t>(n_) + 1;
        w.Point.assign(p_.Points().size(), kUnreached);
        w.Before.assign(p_.Points().size(), kUnreached);
        w.Ended.assign(size, kUnreached);
        w.Closed.assign(size, kUnreached);
        w.Ended[0] = 0;
        for (int j = 0; j <= n_; ++j) {
            tick(j);
            const auto at = static_cast<size_t>(j);
            if (j > 0) {
                p_.ForwardChains(
                    j, [&](int point) { return w.Point[static_cast<size_t>(point)]; }, candidates_);
                w.Ended[at] = Least(candidates_, kUnreached, t);
            }
            int closed = w.Ended[at];
            const auto [from, to] = p_.PointsAfter(j);
            for (int point = from; point < to; ++point) {
                // A point here: its back chain empty, or reaching back to a regenerator after a closed one.
                w.Before[static_cast<size_t>(point)] = closed;
                const int cost = Cost(point);
                int value = Plus(closed, cost);
                if (j > 0) {
                    p_.BackwardChains(
                        point, [&](int before) { return Plus(w.Closed[static_cast<size_t>(before)], cost); },
                        candidates_);
                    value = Least(candidates_, value, t);
                }
                w.Point[static_cast<size_t>(point)] = value;
                closed = std::min(closed, value);
            }
            w.Closed[at] = closed;
        }
    }

    TPlanner& p_;
    bool bothWays_;
    int n_;
    std::vector<TCandidate> candidates_;
};

// ---- the plan walked back from the line's end ----------------------------------------------------------

// The chains of a plan whose counts at threshold t are c, each as long as it can be from the line's end.
std::vector<TChain> WalkBack(TPlanner& p, bool bothWays, const TCounts& c, int32_t t) {
    std::vector<TChain> chains; // from the end
    const int n = p.Regenerators();
    std::vector<TCandidate> candidates;
    const auto fed = [&](const TCandidate& cand) { return p.FedUpTo(cand, t); };
    const auto cost = [&](int point) { return p.Points()[static_cast<size_t>(point)].Cost; };
    const auto after = [&](int point) { return p.Points()[static_cast<size_t>(point)].After; };
    if (!bothWays) {
        const auto& count = c.OneWay.Count;
        int last = n;
        while (last > 0) {
            const int want = count[static_cast<size_t>(last)];
            p.ForwardChains(
                last, [&](int point) { return Plus(count[static_cast<size_t>(after(point))], cost(point)); },
                candidates);
            // candidates run from the shortest chain to the longest: take the longest that fits
            const auto it = std::find_if(candidates.rbegin(), candidates.rend(), [&](const TCandidate& cand) {
                return cand.Value == want && fed(cand);
            });
            if (it == candidates.rend())
                throw std::logic_error("feeding plan: no chain where the count said one");
            chains.push_back(it->Chain);
            last = it->Chain.First - 1;
        }
        std::reverse(chains.begin(), chains.end());
        return chains;
    }
    const TBothWaysCounts& w = c.BothWays;
    // Regenerators 1..q held with nothing open at value v, among the points after q before `limit`.
    int q = n;
    int v = w.Closed[static_cast<size_t>(n)];
    int limit = p.PointsAfter(n).second;
    while (q > 0 || v > 0) {
        // The last point's forward chain ending at q, the longest first; else a point after q, its forward
        // chain empty.
        int point = -1;
        if (q > 0 && w.Ended[static_cast<size_t>(q)] == v) {
            p.ForwardChains(
                q, [&](int pt) { return w.Point[static_cast<size_t>(pt)]; }, candidates);
            const auto it = std::find_if(candidates.rbegin(), candidates.rend(), [&](const TCandidate& cand) {
                return cand.Value == v && fed(cand);
            });
            if (it == candidates.rend())
                throw std::logic_error("feeding plan: no forward chain where the count said one");
            chains.push_back(it->Chain);
            point = it->Chain.Point;
        } else {
            for (int pt = limit - 1; pt >= p.PointsAfter(q).first; --pt)
                if (w.Point[static_cast<size_t>(pt)] == v) {
                    point = pt;
                    break;
                }
            if (point < 0) throw std::logic_error("feeding plan: no point where the count said one");
        }
        // The point's back chain, the longest first, else an empty one.
        const int want = v - cost(point);
        const int a = after(point);
        if (a > 0) {
            p.BackwardChains(
                point, [&](int before) { return Plus(w.Closed[static_cast<size_t>(before)], cost(point)); },
                candidates);
            const auto back =
                std::find_if(candidates.rbegin(), candidates.rend(),
                             [&](const TCandidate& cand) { return cand.Value == v && fed(cand); });
            if (back != candidates.rend()) {
                chains.push_back(back->Chain);
                q = back->Chain.First - 1;
                v = want;
                limit = p.PointsAfter(q).second;
                continue;
            }
        }
        if (w.Before[static_cast<size_t>(point)] != want)
            throw std::logic_error("feeding plan: no back chain where the count said one");
        q = a;
        v = want;
        limit = point;
    }
    std::reverse(chains.begin(), chains.end());
    return chains;
}

// The regenerator after the furthest position a way of chains of value below `below` reaches from the
// start.
int FirstUnreached(bool bothWays, const TCounts& c, int below) {
    const auto& held = bothWays ? c.BothWays.Closed : c.OneWay.Count;
    int reached = 0;
    for (size_t j = 0; j < held.size(); ++j)
        if (held[j] < below) reached = static_cast<int>(j);
    return reached + 1;
}

TFeedingPlan Refused(TFeedingPlan plan, TFeedingPlan::TRefusal refusal) {
    plan.Outcome = TFeedingPlan::TOutcome::Refused;
    plan.Refusal = refusal;
    return plan;
}

bool MarginValid(double percent) {
    return percent >= 0.0 && percent < 100.0;
}

} // namespace

bool PlansAtStations(const TLine& line, const TPlanSettings& settings) {
    return settings.AtStations && !line.Stations.empty();
}

double PowerWithMargin(const TPlanSettings& settings) {
    return settings.PowerMargin > 0.0
               ? static_cast<double>(PowerLimit(settings.Is75W)) * (1.0 - settings.PowerMargin / 100.0)
               : std::numeric_limits<double>::infinity();
}

double CurrentWithMargin(const TPlanSettings& settings) {
    return settings.CurrentMargin > 0.0 ? kCurrentLimit_mA * (1.0 - settings.CurrentMargin / 100.0)
                                        : static_cast<double>(kCurrentLimit_mA);
}

TChainLimit BrokenMargin(const TFeedVerdict& verdict, const TPlanSettings& settings) {
    if (settings.PowerMargin > 0.0 && !(verdict.SupplyCurrent * verdict.U_Calc <= PowerWithMargin(settings)))
        return TChainLimit::PowerMargin;
    if (settings.CurrentMargin > 0.0 && !(verdict.SupplyCurrent * 1000.0 <= CurrentWithMargin(settings)))
        return TChainLimit::CurrentMargin;
    return TChainLimit::StretchEnd;
}

TChainLimit BrokenLimit(const TFeedVerdict& v, const TPlanSettings& settings) {
    if (v.Fault != TCalcFault::None || v.Limits.VoltageBroken) return TChainLimit::NeededVoltage;
    if (v.Limits.PowerBroken) return TChainLimit::SourcePower;
    if (v.Limits.CurrentBroken) return TChainLimit::SourceCurrent;
    return BrokenMargin(v, settings);
}

bool FedWithMargins(const TFeedVerdict& verdict, const TPlanSettings& settings) {
    return verdict.Fed() && BrokenMargin(verdict, settings) == TChainLimit::StretchEnd;
}

TOpenedChain OpenedChainOf(const TLine& line, const TFeedingPlan& plan, int chain) {
    if (chain < 0 || chain >= static_cast<int>(plan.Chains.size()))
        throw std::out_of_range("no such chain in the plan");
    const TPlannedChain& c = plan.Chains[static_cast<size_t>(chain)];
    const TLineGeometry g(line);
    if (c.First < 1 || c.Last < c.First || c.Last > g.Regenerators() || c.Count() > MaxRegs || c.Point < 0 ||
        c.Point >= static_cast<int>(plan.Points.size()))
        throw std::out_of_range("no such chain in the line");
    const TFeedingPlace& place = plan.Points[static_cast<size_t>(c.Point)];
    const int site = place.Kind == TPlaceKind::LineStart ? 0
                     : place.Kind == TPlaceKind::Station ? g.StationSite(place.Station)
                                                         : g.RegeneratorSite(place.After);
    const bool backward = c.Direction == TFeedDirection::Backward;
    TOpenedChain opened;
    opened.Inputs.U_RP = c.U_RP;
    opened.Inputs.Is75W = plan.Settings.Is75W;
    opened.Inputs.Choke = plan.Settings.Choke;
    for (int k = 1; k <= c.Count(); ++k) {
        const int regenerator = RegeneratorOfRecord(backward, c.First, c.Last, k);
        const auto [a, b] = g.RecordSpan(backward, regenerator, k == 1, site);
        opened.Inputs.Regs.push_back(g.RecordInputs(a, b, regenerator));
        opened.LineNumbers.push_back(regenerator);
    }
    return opened;
}

TFeedingPlan PlanFeeding(const TLine& line, const TPlanSettings& settings, TCalcProgress* progress) {
    using TRefusal = TFeedingPlan::TRefusal;
    TFeedingPlan plan;
    plan.Settings = settings;
    const int n = static_cast<int>(line.Sections.size());
    if (n == 0) return Refused(plan, TRefusal::NoRegenerators);
    if (n > kMaxLineRegenerators) return Refused(plan, TRefusal::TooLong);
    const TLineGeometry geometry(line);
    if (const int site = geometry.FirstUnphysicalSite(); site != 0) {
        plan.Regenerator = std::min(geometry.RegeneratorsUpTo(site), n);
        if (geometry.RegeneratorSite(plan.Regenerator) != site) {
            for (size_t i = 0; i < line.Stations.size(); ++i)
                if (geometry.StationSite(static_cast<int>(i)) == site) plan.Station = static_cast<int>(i);
            plan.StationName = line.Stations[static_cast<size_t>(plan.Station)].Name;
            plan.Regenerator = 0;
        }
        return Refused(plan, TRefusal::NotPhysical);
    }
    // Every record's cable, chokes added, within the 32-bit ohms of a record: the longest cable of a
    // record spans the sections between two regenerators (or from a regenerator to the line's end).
    for (int k = 1; k <= n + 1; ++k) {
        const int a = geometry.RegeneratorSite(k - 1);
        const int b = k <= n ? geometry.RegeneratorSite(k) : geometry.LastSite();
        if (geometry.Ohms(a, b) + ChokeLoopOhms(settings.Choke) > std::numeric_limits<int32_t>::max()) {
            plan.Regenerator = std::min(k, n);
            return Refused(plan, TRefusal::NotPhysical);
        }
    }
    if (!MarginValid(settings.PowerMargin) || !MarginValid(settings.CurrentMargin))
        return Refused(plan, TRefusal::BadMargin);
    if (settings.HighestVoltage < 1) return Refused(plan, TRefusal::NoSupply);

    plan.AtStations = PlansAtStations(line, settings);
    TPlanner planner(line, geometry, settings, plan.AtStations, progress);
    const int32_t top = settings.HighestVoltage;
    const bool both = settings.BothWays;

    // Work: one unit per position of every exact programme, one per regenerator of the plan's chains
    // (with the one beyond it that says what limits it).
    const int64_t positions = n + 1;
    int64_t done = 0;
    const auto halvings = [](int64_t span) {
        int64_t h = 0;
        while (span > 1) {
            span = (span + 1) / 2;
            ++h;
        }
        return h;
    };
    int64_t runsLeft = 3 + 2 * halvings(top);
    int64_t unbuilt = n; // regenerators of the plan's chains not yet calculated
    const auto report = [&] { planner.Report(done, done + runsLeft * positions + unbuilt); };
    const auto tick = [&](int position) {
        ++done;
        if ((position & 63) == 0) report();
    };

    // The guess where the lowest highest voltage lies: the least t at which a greedy plan over the
    // estimates (each chain as long as they allow, a source where the last cheap point within its reach
    // stands) keeps the value it has at the highest voltage.
    const auto& points = planner.Points();
    std::vector<int> everyPoint(points.size());
    for (size_t i = 0; i < points.size(); ++i) everyPoint[i] = static_cast<int>(i);
    const auto greedy = [&](int64_t t, int most) {
        int value = 0;
        for (int covered = 0; covered < n;) {
            int point = -1;
            if (both) {
                point = planner.FurthestBackEstimated(planner.CheapPoints(), covered, t);
                if (point < 0) point = planner.FurthestBackEstimated(everyPoint, covered, t);
            } else {
                const auto [from, to] = planner.PointsAfter(covered);
                int reach = -1;
                for (int p = from; p < to; ++p) { // the cheapest, then the one reaching furthest
                    const int r = planner.LongestEstimated(p, t);
                    if (point < 0 ||
                        points[static_cast<size_t>(p)].Cost < points[static_cast<size_t>(point)].Cost ||
                        (points[static_cast<size_t>(p)].Cost == points[static_cast<size_t>(point)].Cost &&
                         r > reach)) {
                        point = p;
                        reach = r;
                    }
                }
            }
            if (point < 0) return kUnreached;
            const int start = points[static_cast<size_t>(point)].After;
            int end = start + planner.LongestEstimated(point, t);
            value += points[static_cast<size_t>(point)].Cost;
            if (value > most) return value;
            if (!both && plan.AtStations && end < n) {
                // The next source at the last cheap point within reach, if there is one.
                const auto& cheap = planner.CheapPoints();
                const auto it = std::upper_bound(cheap.begin(), cheap.end(), end, [&](int e, int p) {
                    return e < points[static_cast<size_t>(p)].After;
                });
                if (it != cheap.begin() && points[static_cast<size_t>(*std::prev(it))].After > covered)
                    end = points[static_cast<size_t>(*std::prev(it))].After;
            }
            if (end == covered) return kUnreached;
            covered = end;
        }
        return value;
    };
    report();
    int32_t guess = top;
    if (const int atTopGreedily = greedy(top, kUnreached); atTopGreedily != kUnreached) {
        int32_t below = 0;
        while (guess - below > 1) {
            const int32_t mid = below + (guess - below) / 2;
            (greedy(mid, atTopGreedily) <= atTopGreedily ? guess : below) = mid;
        }
    }

    // The exact programmes: at the guess first, then at the highest voltage, which then finds most of
    // its chains already calculated.
    TPlanSearch exact(planner, both);
    std::optional<TCounts> atGuess;
    if (guess < top) {
        atGuess = exact.Run(guess, tick);
        --runsLeft;
        report();
    }
    TCounts atTop = exact.Run(top, tick);
    --runsLeft;
    if (atTop.Total == kUnreached) {
        plan.Outcome = TFeedingPlan::TOutcome::Unfeedable;
        plan.Regenerator = FirstUnreached(both, atTop, kUnreached);
        // The regenerator alone, as near its source as the plan could stand one: at its own site (both
        // ways), or at the nearest point before it (one way).
        const auto [from, to] = planner.PointsAfter(both ? plan.Regenerator : plan.Regenerator - 1);
        const int point = both ? from : to - 1;
        plan.AloneAtHighest = planner.Verdict({both, plan.Regenerator, plan.Regenerator, point}, top);
        report();
        return plan;
    }
    const int fewest = atTop.Total;
    const int stationsReach = FirstUnreached(both, atTop, kNewPoint);

    // The least threshold that keeps the least value (the value only grows as the threshold falls).
    // Where the guess keeps it, the exact programmes gallop down from there until they pass it, then
    // halve; where it does not, they halve between it and the highest voltage.
    int32_t lo = 0; // the value at lo is above the least (or lo is 0)
    int32_t hi = top;
    TCounts atHi = std::move(atTop);
    const auto take = [&](int32_t t, TCounts at) {
        if (at.Total <= fewest) {
            hi = t;
            atHi = std::move(at);
            return true;
        }
        lo = t;
        return false;
    };
    const auto probe = [&](int32_t t) {
        report();
        return take(t, exact.Run(t, tick));
    };
    if (atGuess && take(guess, std::move(*atGuess))) {
        for (int32_t step = 1; hi - lo > 1; step *= 2) {
            runsLeft = 2 * halvings(hi - lo) + 1;
            if (!probe(std::max(lo + 1, hi - step))) break;
        }
    }
    while (hi - lo > 1) {
        runsLeft = halvings(hi - lo);
        probe(lo + (hi - lo) / 2);
    }
    runsLeft = 0;
    report();

    const std::vector<TChain> chains = WalkBack(planner, both, atHi, hi);

    // Where the stations fall short: the stretch of the first regenerator no way of chains from stations
    // reaches, and the shortest chains from its two ends that would take it on.
    if (plan.AtStations && fewest >= kNewPoint) {
        TUnfedStretch u;
        u.Regenerator = stationsReach;
        for (size_t i = 0; i < line.Stations.size(); ++i) {
            if (line.Stations[i].After < u.Regenerator) u.From = static_cast<int>(i);
            if (line.Stations[i].After >= u.Regenerator && u.To < 0) u.To = static_cast<int>(i);
        }
        const auto pointOf = [&](TPlaceKind kind, int station) {
            for (size_t i = 0; i < points.size(); ++i)
                if (points[i].Kind == kind && points[i].Station == station) return static_cast<int>(i);
            return -1;
        };
        const auto tryChain = [&](bool backward, int point, int first, int last) {
            TUnfedStretch::TTry t;
            t.First = first;
            t.Last = last;
            if (point < 0 || first > last) return TUnfedStretch::TTry{};
            if (last - first >= MaxRegs) {
                t.Broken = TChainLimit::Regenerators;
                return t;
            }
            t.AtHighest = planner.Verdict({backward, first, last, point}, top);
            t.Broken = BrokenLimit(t.AtHighest, settings);
            return t;
        };
        if (u.From >= 0) u.FromName = line.Stations[static_cast<size_t>(u.From)].Name;
        if (u.To >= 0) u.ToName = line.Stations[static_cast<size_t>(u.To)].Name;
        const int fromPoint =
            u.From >= 0 ? pointOf(TPlaceKind::Station, u.From) : pointOf(TPlaceKind::LineStart, -1);
        const int fromAfter = u.From >= 0 ? line.Stations[static_cast<size_t>(u.From)].After : 0;
        u.Forward = tryChain(false, fromPoint, fromAfter + 1, u.Regenerator);
        if (both) {
            const int toPoint =
                u.To >= 0 ? pointOf(TPlaceKind::Station, u.To) : pointOf(TPlaceKind::LineEnd, -1);
            const int toAfter = u.To >= 0 ? line.Stations[static_cast<size_t>(u.To)].After : n;
            u.Backward = tryChain(true, toPoint, u.Regenerator, toAfter);
        }
        plan.Unfed = u;
    }

    plan.LineLength = geometry.Km(0, geometry.LastSite()).value_or(0.0);
    plan.LineLengthKnown = geometry.Km(0, geometry.LastSite()).has_value();

    int lastPoint = -1;
    for (const TChain& c : chains) {
        const TPointSite& site = points[static_cast<size_t>(c.Point)];
        if (c.Point != lastPoint) {
            TFeedingPlace place;
            place.Kind = site.Kind;
            place.After = site.After;
            place.Station = site.Station;
            if (site.Station >= 0) place.Name = line.Stations[static_cast<size_t>(site.Station)].Name;
            place.New = site.Cost > 1;
            place.Distance = geometry.Km(0, site.Site);
            plan.Points.push_back(place);
            lastPoint = c.Point;
        }
        TPlannedChain pc;
        pc.Point = static_cast<int>(plan.Points.size()) - 1;
        pc.Direction = c.Backward ? TFeedDirection::Backward : TFeedDirection::Forward;
        pc.First = c.First;
        pc.Last = c.Last;
        pc.Length = c.Backward ? geometry.Km(geometry.RegeneratorSite(c.First), site.Site)
                               : geometry.Km(site.Site, geometry.RegeneratorSite(c.Last));
        for (int k = c.First; k <= c.Last; ++k)
            pc.TotalPower += line.Sections[static_cast<size_t>(k - 1)].Reg.RL_P;
        pc.U_RP = static_cast<int32_t>(planner.Lowest(c));
        if (pc.U_RP > hi) throw std::logic_error("feeding plan: a chain above the plan's highest voltage");
        pc.Verdict = planner.Verdict(c, pc.U_RP);
        pc.Voltages = planner.Voltages(c, pc.U_RP);
        const auto lowest = std::min_element(pc.Voltages.begin(), pc.Voltages.end());
        pc.LowestRegenerator = c.First + static_cast<int>(lowest - pc.Voltages.begin());
        pc.LowestVoltage = *lowest;
        // What keeps it from the next regenerator beyond its far end.
        const int beyond = c.Backward ? c.First - 1 : c.Last + 1;
        if (beyond < 1 || beyond > n) {
            pc.Limit = TChainLimit::StretchEnd;
        } else if (c.Count() >= MaxRegs) {
            pc.Limit = TChainLimit::Regenerators;
        } else {
            const TChain longer{c.Backward, std::min(c.First, beyond), std::max(c.Last, beyond), c.Point};
            if (planner.FedUpTo(longer, hi))
                pc.Limit = TChainLimit::StretchEnd;
            else if (planner.FedUpTo(longer, top))
                pc.Limit = TChainLimit::HighestVoltage;
            else
                pc.Limit = BrokenLimit(planner.Verdict(longer, top), settings);
        }
        plan.HighestU = std::max(plan.HighestU, pc.U_RP);
        plan.SourcePower += pc.Verdict.SupplyPower;
        (c.Backward ? plan.Points.back().ChainBefore : plan.Points.back().ChainAfter) =
            static_cast<int>(plan.Chains.size());
        plan.Chains.push_back(std::move(pc));
        done += c.Count();
        unbuilt -= c.Count();
        report();
    }
    plan.FeedingPoints = static_cast<int>(plan.Points.size());
    plan.Sources = static_cast<int>(plan.Chains.size());
    plan.NewPoints = static_cast<int>(
        std::count_if(plan.Points.begin(), plan.Points.end(), [](const TFeedingPlace& p) { return p.New; }));
    if (plan.HighestU != hi ||
        plan.NewPoints * kNewPoint + (both ? plan.FeedingPoints : plan.Sources) != fewest)
        throw std::logic_error("feeding plan: the plan does not match its counts");
    plan.Outcome = TFeedingPlan::TOutcome::Planned;
    plan.Refusal = TRefusal::None;
    return plan;
}

// ---- variants -----------------------------------------------------------------------------------------

std::vector<TFeedingPlan> PlanVariants(const TLine& line, const TPlanSettings& base,
                                       TCalcProgress* progress) {
    std::vector<TPlanSettings> settings;
    for (const bool is75W : {true, false})
        for (const TChoke choke : {TChoke::R24, TChoke::R16})
            for (const bool both : {false, true}) {
                TPlanSettings s = base;
                s.Is75W = is75W;
                s.Choke = choke;
                s.BothWays = both;
                settings.push_back(s);
            }
    std::vector<TFeedingPlan> plans(settings.size());
    // Each variant's run, watched by this thread: its work so far and its cancel.
    std::vector<TCalcProgress> watches(settings.size());
    std::vector<std::exception_ptr> failures(settings.size());
    std::atomic<size_t> next{0};
    std::atomic<size_t> finished{0};
    std::mutex mutex;
    std::condition_variable ended;
    const auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < settings.size();) {
            try {
                plans[i] = PlanFeeding(line, settings[i], &watches[i]);
            } catch (const ECalculationCancelled&) {
            } catch (...) {
                failures[i] = std::current_exception();
                for (TCalcProgress& w : watches) w.RequestCancel(); // the others stop too
            }
            {
                const std::lock_guard lock(mutex);
                ++finished;
            }
            ended.notify_all();
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t threads = std::min<size_t>(settings.size(), cores);
    std::vector<std::thread> workers;
    for (size_t t = 0; t < threads; ++t) workers.emplace_back(work);
    // This thread watches: it passes a cancel on, and tells how far all of them have come together.
    std::unique_lock lock(mutex);
    int64_t firstTotal = 0;
    while (finished < settings.size()) {
        ended.wait_for(lock, std::chrono::milliseconds(20));
        if (progress == nullptr) continue;
        if (progress->CancelRequested())
            for (TCalcProgress& w : watches) w.RequestCancel();
        // A run's first report bounds its work, the same bound for every variant (it counts the
        // line's positions and the voltages to halve): one not yet started is counted at it.
        int64_t done = 0;
        int64_t total = 0;
        bool started = false;
        for (const TCalcProgress& w : watches) {
            firstTotal = std::max(firstTotal, w.Total());
            started |= w.Total() > 0;
        }
        for (const TCalcProgress& w : watches) {
            done += w.Done();
            total += w.Total() > 0 ? w.Total() : firstTotal;
        }
        if (!started) continue;
        lock.unlock();
        progress->Report(done, total);
        lock.lock();
    }
    lock.unlock();
    for (std::thread& w : workers) w.join();
    for (const std::exception_ptr& f : failures)
        if (f) std::rethrow_exception(f);
    if (progress != nullptr) progress->ThrowIfCancelled();
    return plans;
}

} // namespace dp
