// The feeding plan against an exhaustive search over every split of small lines and every place their
// sources may stand, and every chain of the plans of larger lines opened and calculated as the window
// calculates it.
#include "calc/chain_step.h"
#include "calc/plan.h"
#include "calc/plan_bounds.h"
#include "calc/plan_words.h"
#include "calc/solver.h"
#include "tests/support/lines.h"
#include "tests/support/scoped_separator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>

namespace dp {
namespace {

using TOutcome = TFeedingPlan::TOutcome;
using TRefusal = TFeedingPlan::TRefusal;

// Sentinel for "no voltage up to the highest feeds this chain", also given to chains longer than
// MaxRegs. Being the largest int64_t, it compares above every real voltage, so std::max in Offer
// carries it into a plan's Highest and the Worse and Better orderings rank it last.
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

// ---- the line as the tests read it ---------------------------------------------------------------------

// The sites of a line in order (0: its start), each at the far end of its section, and where a source
// may stand: the start, every regenerator's site, every station, each with the regenerators before it.
struct TRefPoint {
    // Index into TRefLine::Sites, where 0 is the line's start.
    int Site = 0;
    // The count of regenerators at or before this site. For a regenerator's own site it is that
    // regenerator's number; for a station it is the regenerator the station follows.
    int After = 0;
    bool New = false; // where sources stand only at stations: a regenerator's site other than the end
};

// Holds only a reference to the line, so the TLine must outlive it.
struct TRefLine {
    const TLine& Line;
    // Slot 0 is the start and has no section, hence nullptr. Ohms and the distance sums read sites
    // a+1..b with a ≥ 0, so they never read that slot.
    std::vector<const TLineSection*> Sites{nullptr};
    // RegSite[r] is the site of regenerator r, numbered from 1. Slot 0 maps to the start, so r-1
    // and r are both valid for every regenerator.
    std::vector<int> RegSite{0};
    // Indexed like line.Stations. It matches that order only because the stations arrive sorted by
    // After, as SmallLine's stable_sort leaves them.
    std::vector<int> StationSite;
    std::vector<TRefPoint> Points;

    // Builds the sites in geometric order: the start, any stations before R1, then each
    // regenerator's section followed by the stations after it. Example: two regenerators and one
    // station after R1 give Sites = [start, sec1, station, sec2], RegSite = [0, 1, 3] and
    // StationSite = [2].
    TRefLine(const TLine& line, bool atStations) : Line(line) {
        const int n = static_cast<int>(line.Sections.size());
        size_t s = 0;
        // Shares the cursor s across calls, so each station is appended exactly once, at the first
        // regenerator count that reaches its After.
        const auto stations = [&](int upTo) {
            for (; s < line.Stations.size() && line.Stations[s].After <= upTo; ++s) {
                Sites.push_back(&line.Stations[s].Section);
                StationSite.push_back(static_cast<int>(Sites.size()) - 1);
            }
        };
        // Stations with After 0 stand between the start and R1.
        stations(0);
        for (int k = 1; k <= n; ++k) {
            Sites.push_back(&line.Sections[static_cast<size_t>(k - 1)]);
            RegSite.push_back(static_cast<int>(Sites.size()) - 1);
            stations(k);
        }
        // The start is a point for every plan and is never new.
        Points.push_back({0, 0, false});
        for (int site = 1; site < static_cast<int>(Sites.size()); ++site) {
            const auto reg = std::find(RegSite.begin(), RegSite.end(), site);
            // upper_bound minus one gives the last regenerator at or before this site. In the
            // example above, site 2 (the station) gets After 1 and site 3 gets After 2.
            const int after =
                static_cast<int>(std::upper_bound(RegSite.begin(), RegSite.end(), site) - RegSite.begin()) -
                1;
            // A regenerator's site counts as a new point only when sources may otherwise stand
            // just at stations, and not at the line's last site. In the example, site 1 is new
            // under atStations; site 3 is not.
            const bool lineEnd = site == static_cast<int>(Sites.size()) - 1;
            Points.push_back({site, after, atStations && reg != RegSite.end() && !lineEnd});
        }
    }
    // Excludes the slot-0 entry of RegSite.
    int Regenerators() const { return static_cast<int>(RegSite.size()) - 1; }

    // The ohms of the sections of sites a+1..b.
    int64_t Ohms(int a, int b) const {
        // Includes station sections lying between the two sites. Example: Ohms(1, 3) adds the
        // station's and section 2's RR. When a == b the sum is 0, which is a source at the
        // regenerator's own site.
        int64_t ohms = 0;
        for (int s = a + 1; s <= b; ++s) ohms += Sites[static_cast<size_t>(s)]->Reg.RR;
        return ohms;
    }

    // A chain's records from its point: each regenerator over the cable between it and the site before it
    // on the way from the source.
    TChainInputs Chain(const TRefPoint& point, bool backward, int first, int last,
                       const TPlanSettings& p) const {
        // Each record's RR is the cable back toward the source. Only the first record's cable
        // depends on where the point stands; the rest run between consecutive regenerator sites.
        TChainInputs in;
        in.Is75W = p.Is75W;
        in.Choke = p.Choke;
        int before = point.Site;
        // Forward, records run First..Last away from the point. Backward, they run Last down to
        // First, so record 0 is always the regenerator nearest the source.
        for (int k = 0; k <= last - first; ++k) {
            const int r = backward ? last - k : first + k;
            const int at = RegSite[static_cast<size_t>(r)];
            TRegInputs reg;
            // Backward the regenerator lies before the previous site, so the arguments swap. In
            // the example, a point at site 3 feeding R1..R2 backward gives R2 zero ohms and R1 the
            // station's plus section 2's ohms.
            reg.RR = static_cast<int32_t>(backward ? Ohms(at, before) : Ohms(before, at));
            // A regenerator's power is its own section's whatever the direction. r-1 converts the
            // 1-based number to the section index.
            reg.RL_P = Line.Sections[static_cast<size_t>(r - 1)].Reg.RL_P;
            in.Regs.push_back(reg);
            before = at;
        }
        return in;
    }

    // The site of a place of the plan.
    int SiteOf(const TFeedingPlace& place) const {
        // Maps a plan place onto this line's sites, so plan and reference can be compared by site.
        switch (place.Kind) {
        case TPlaceKind::LineStart:
            return 0;
        case TPlaceKind::Station:
            return StationSite[static_cast<size_t>(place.Station)];
        // Every other kind stands at the site of the regenerator it follows.
        default:
            return RegSite[static_cast<size_t>(place.After)];
        }
    }
};

// Whether a verdict feeds the chain under the margins, as the plan's rule states it.
bool FedUnder(const TFeedVerdict& v, const TPlanSettings& p) {
    // A chain the calculation does not feed fails whatever the margins.
    if (!v.Fed()) return false;
    // The source's rating in watts for the chosen supply.
    const double rating = p.Is75W ? 75.0 : 150.0;
    // A margin above zero lowers the allowed supply power by that percentage. Example: 150 W with
    // a 10 % margin allows 135 W, so 0.5 A at 280 V (140 W) is refused.
    if (p.PowerMargin > 0 && v.SupplyCurrent * v.U_Calc > rating * (1 - p.PowerMargin / 100)) return false;
    // The supply current, scaled by 1000, is held under 210 reduced by the current margin. With a
    // 5 % margin that is 199.5.
    if (p.CurrentMargin > 0 && v.SupplyCurrent * 1000 > 210 * (1 - p.CurrentMargin / 100)) return false;
    return true;
}

// The lowest voltage up to the highest that feeds the chain: the calculation at every voltage where that
// is cheap, else the design answer for the verdict alone (and every voltage in turn where it gives up),
// and with margins every voltage in turn from there.
int64_t LowestOf(const TChainInputs& in, const TPlanSettings& p) {
    // The chain state is built once and reused for every trial voltage.
    const auto s = ChainState(in);
    const auto verdict = [&](int32_t u) { return FeedVerdictAt(*s, p.Choke, p.Is75W, u); };
    int32_t from = 1;
    // Above 300 V, FindFeedingVoltages supplies where the volt-by-volt scan starts, in place of a
    // scan from 1 V.
    if (p.HighestVoltage > 300) {
        TDesignLimits limits;
        limits.Top = p.HighestVoltage;
        const TFeedingVoltages v = FindFeedingVoltages(*s, p.Choke, p.Is75W, limits);
        // None means no voltage up to Top feeds the chain, so it counts as never fed.
        if (v.Outcome == TFeedingVoltages::TLowest::None) return kNever;
        // Found starts at the design answer. Otherwise the search gave up after CheckedUpTo, and
        // the scan resumes on the next volt.
        from = v.Outcome == TFeedingVoltages::TLowest::Found ? v.Lowest : v.CheckedUpTo + 1;
    }
    // The scan applies FedUnder, so a voltage the design answer found but the margins refuse makes
    // the scan climb further.
    for (int32_t u = from; u <= p.HighestVoltage; ++u)
        if (FedUnder(verdict(u), p)) return u;
    return kNever;
}

// ---- the exhaustive search ---------------------------------------------------------------------------

struct TRefChain {
    // Backward feeds regenerators before the point; forward feeds those after it.
    bool Backward = false;
    int First = 0;
    int Last = 0; // First > Last: empty (both ways only)
    int Site = 0; // its point's
    // Clamps an empty chain (First > Last) to zero length.
    int Length() const { return std::max(0, Last - First + 1); }
};

struct TRefPlan {
    // New counts new points used. Count is sources one way and feeding points both ways. Highest
    // is the largest lowest feeding voltage over all chains.
    int New = 0;
    int Count = 0;
    int64_t Highest = 0;
    // Both ways, the chains come in pairs per point, backward then forward, so the vector is twice
    // the point count.
    std::vector<TRefChain> Chains; // in line order, empty ones included (both ways)
};

class TExhaustive {
public:
    // Places sources only at stations when the settings ask and the line has any. PlanOfLine
    // expects the same choice of the plan. n_ is initialised after ref_, which it reads, as the
    // declaration order allows.
    TExhaustive(const TLine& line, const TPlanSettings& p)
        : ref_(line, p.AtStations && !line.Stations.empty()), p_(p), n_(ref_.Regenerators()) {}

    // The best plan (std::nullopt: none); in Reached the furthest position a partial plan covers, in
    // ReachedFree the furthest without a new point.
    std::optional<TRefPlan> Best() {
        // Both ways the first point may be the start, since lastSite -1 admits site 0. One way the
        // first source must stand where covered 0 allows: the start or a station before R1.
        std::vector<TRefChain> chains;
        if (p_.BothWays) {
            Points(0, -1, 0, 0, chains);
        } else {
            Sources(0, 0, 0, chains);
        }
        return best_;
    }
    int Reached() const { return reached_; }
    int ReachedFree() const { return reachedFree_; }
    const TRefLine& Ref() const { return ref_; }

    // Memoised lowest feeding voltage of a chain from a point. The test also calls it to check
    // each planned chain's voltage.
    int64_t Low(const TRefPoint& point, bool backward, int first, int last) {
        // An empty chain, as both ways allows, needs no voltage and so never raises Highest.
        if (last < first) return 0;
        // last - first ≥ MaxRegs means more than MaxRegs regenerators.
        if (last - first >= MaxRegs) return kNever;
        const TChainInputs in = ref_.Chain(point, backward, first, last, p_);
        // Direction, ends and the first record's ohms fix every record. Two points with equal
        // cable to the nearest regenerator therefore share one calculation.
        const auto key = std::make_tuple(backward, first, last, in.Regs[0].RR);
        const auto it = lows_.find(key);
        if (it != lows_.end()) return it->second;
        return lows_[key] = LowestOf(in, p_);
    }

private:
    // New points and sources only grow as the search descends. A partial plan already above the
    // best on that pair cannot end better, so its branch is cut. Ties go on, since Highest and the
    // layout still decide them.
    bool Worse(int newPoints, int count) const {
        return best_ && std::make_pair(newPoints, count) > std::make_pair(best_->New, best_->Count);
    }
    // Every partial plan's coverage counts. The test expects the plan's unfeedable regenerator at
    // Reached() + 1 and its unfed one at ReachedFree() + 1.
    void Reach(int at, int newPoints) {
        reached_ = std::max(reached_, at);
        if (newPoints == 0) reachedFree_ = std::max(reachedFree_, at);
    }

    // One way, regenerators 1..covered are fed. The next source must stand at a point whose After
    // equals covered, between R(covered) and R(covered+1).
    void Sources(int covered, int newPoints, int count, std::vector<TRefChain>& chains) {
        Reach(covered, newPoints);
        if (covered == n_) return Offer(chains);
        for (const TRefPoint& point : ref_.Points) {
            if (point.After != covered) continue;
            const int nowNew = newPoints + (point.New ? 1 : 0);
            if (Worse(nowNew, count + 1)) continue;
            // Tries every length of chain from that point, including lengths past MaxRegs, which
            // Low rejects.
            for (int last = covered + 1; last <= n_; ++last) {
                if (Low(point, false, covered + 1, last) == kNever) continue;
                chains.push_back({false, covered + 1, last, point.Site});
                // Afterwards the chain is popped, so the vector holds only the current partial
                // plan.
                Sources(last, nowNew, count + 1, chains);
                chains.pop_back();
            }
        }
    }

    // Points after the previous point's site, regenerators 1..covered held.
    void Points(int covered, int lastSite, int newPoints, int count, std::vector<TRefChain>& chains) {
        // Each next point must stand past the previous point's site, which keeps the points in
        // line order. It also must not stand before the fed stretch ends.
        for (const TRefPoint& point : ref_.Points) {
            if (point.Site <= lastSite || point.After < covered) continue;
            const int nowNew = newPoints + (point.New ? 1 : 0);
            if (Worse(nowNew, count + 1)) continue;
            // The backward chain covers covered+1..After. It is empty when the point sits right at
            // the end of the fed stretch.
            if (Low(point, true, covered + 1, point.After) == kNever) continue;
            // The backward chain alone already extends the coverage to the point's After.
            Reach(point.After, nowNew);
            chains.push_back({true, covered + 1, point.After, point.Site});
            // The forward chain runs from After+1 to end. end == After gives an empty forward
            // chain.
            for (int end = point.After; end <= n_; ++end) {
                // Skips the case where both chains are empty, in which the point would feed
                // nothing.
                if (end == point.After && covered == point.After) continue; // a point feeding nothing
                if (Low(point, false, point.After + 1, end) == kNever) continue;
                Reach(end, nowNew);
                chains.push_back({false, point.After + 1, end, point.Site});
                // A pair that reaches R(n_) completes a plan. Otherwise the search recurses with
                // the next point beyond this site.
                if (end == n_) {
                    Offer(chains);
                } else {
                    Points(end, point.Site, nowNew, count + 1, chains);
                }
                chains.pop_back();
            }
            chains.pop_back();
        }
    }

    void Offer(const std::vector<TRefChain>& chains) {
        TRefPlan plan;
        plan.Chains = chains;
        // Both ways every point contributes two chain entries, hence the halving.
        plan.Count = p_.BothWays ? static_cast<int>(chains.size() / 2) : static_cast<int>(chains.size());
        // Stepping by two both ways visits each point once, through its backward entry. One way
        // each source's site is distinct, because each next source stands past the last fed
        // regenerator.
        for (size_t i = 0; i < chains.size(); i += p_.BothWays ? 2 : 1)
            for (const TRefPoint& point : ref_.Points)
                if (point.Site == chains[i].Site) plan.New += point.New ? 1 : 0;
        for (const TRefChain& c : chains) {
            // Every chain's site came from a point, so find_if always finds one.
            const TRefPoint& point = *std::find_if(ref_.Points.begin(), ref_.Points.end(),
                                                   [&](const TRefPoint& x) { return x.Site == c.Site; });
            plan.Highest = std::max(plan.Highest, Low(point, c.Backward, c.First, c.Last));
        }
        // On a full tie the plan found first is kept.
        if (!best_ || Better(plan, *best_)) best_ = plan;
    }

    // Fewer new points, fewer sources or points, then a lower highest voltage, then the chains from the
    // line's end as long as they can be, each from the furthest point along the line that can feed it.
    static bool Better(const TRefPlan& a, const TRefPlan& b) {
        if (a.New != b.New) return a.New < b.New;
        if (a.Count != b.Count) return a.Count < b.Count;
        if (a.Highest != b.Highest) return a.Highest < b.Highest;
        // Equal Count means equal chain vectors both ways and one way. Comparison then runs from
        // the last chain back: a longer chain wins, then a site further along.
        for (size_t i = a.Chains.size(); i-- > 0;) {
            const auto ka = std::make_pair(a.Chains[i].Length(), a.Chains[i].Site);
            const auto kb = std::make_pair(b.Chains[i].Length(), b.Chains[i].Site);
            if (ka != kb) return ka > kb;
        }
        return false;
    }

    TRefLine ref_;
    TPlanSettings p_;
    int n_;
    int reached_ = 0;
    int reachedFree_ = 0;
    std::optional<TRefPlan> best_;
    // Keyed as Low's key.
    std::map<std::tuple<bool, int, int, int32_t>, int64_t> lows_;
};

// ---- random small lines with the odd cases -----------------------------------------------------------

enum class TKind { Ordinary, Lossless, NearRating, TinyVoltage, Mixed };

// Lines is how many random lines the case draws; MaxRegenerators bounds each line's regenerators.
struct TSmallCase {
    std::string Name;
    TKind Kind;
    bool BothWays;
    int Lines;
    int MaxRegenerators;
    int Stations;    // up to this many stations (0: none)
    bool AtStations; // sources only at them
    bool Margins;    // a power and a current margin
};

void PrintTo(const TSmallCase& c, std::ostream* os) {
    *os << c.Name;
}

// Half the sections have a known length; the rest stand as typed in ohms.
TLineSection SmallSection(std::mt19937_64& rng, TKind kind, double rating) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    TLineSection s;
    s.LengthKnown = rng() % 2 == 0;
    // Lengths fall between 0.5 and 4.5.
    s.Reg.RR_LEN = 0.5 + 4.0 * unit(rng);
    switch (kind) {
    case TKind::Ordinary:
        s.Reg.RR = static_cast<int32_t>(rng() % 600);
        s.Reg.RL_P = 40.0 * unit(rng);
        break;
    case TKind::Lossless: // the rounding of the supply power decides each voltage anew
        s.Reg.RR = 0;
        // A quarter carry no power. The rest carry the rating plus 0.5 W split over 1 to 4, so
        // that many such regenerators sum just above the rating. Example: 150.5 / 2 = 75.25 W, and
        // two of them make 150.5 W.
        s.Reg.RL_P = rng() % 4 == 0 ? 0.0 : (rating + 0.5) / static_cast<double>(1 + rng() % 4);
        break;
    case TKind::NearRating:
        s.Reg.RR = static_cast<int32_t>(rng() % 3);
        // Powers within a millionth, relative, of the same fractions of the rating, on cables of
        // at most 2 ohms.
        s.Reg.RL_P = (rating + 0.5) / static_cast<double>(1 + rng() % 3) * (1.0 + 1e-6 * (unit(rng) - 0.5));
        break;
    case TKind::TinyVoltage:
        s.Reg.RR = static_cast<int32_t>(rng() % 20);
        // Under 0.5 W each on short cables. The highest voltage for this kind is only 1 to 40 V.
        s.Reg.RL_P = 0.5 * unit(rng);
        break;
    case TKind::Mixed:
        // A third have no cable and, independently, a third no power. The rest range widely.
        s.Reg.RR = rng() % 3 == 0 ? 0 : static_cast<int32_t>(rng() % 2000);
        s.Reg.RL_P = rng() % 3 == 0 ? 0.0 : 60.0 * unit(rng);
        break;
    }
    return s;
}

// Also fills in p's rating, choke and highest voltage. The caller sets the remaining settings.
TLine SmallLine(std::mt19937_64& rng, TKind kind, int n, int stations, TPlanSettings& p) {
    TLine line;
    p.Is75W = rng() % 3 == 0;
    // One of TChoke's values 0 to 3, drawn evenly.
    p.Choke = static_cast<TChoke>(rng() % 4);
    const double rating = p.Is75W ? 75.0 : 150.0;
    for (int k = 0; k < n; ++k) line.Sections.push_back(SmallSection(rng, kind, rating));
    // Stations between regenerators, at the ends, now and then two side by side or one with no cable.
    for (int s = 0; s < stations; ++s) {
        TLineSection section = SmallSection(rng, kind, rating);
        // Stations carry no regenerator power, only cable; a quarter carry none of that either.
        section.Reg.RL_P = 0.0;
        if (rng() % 4 == 0) section.Reg.RR = 0;
        // After is drawn from 0 to n, so stations may stand before R1 or after the last
        // regenerator.
        line.Stations.push_back(test::Station(static_cast<int>(rng() % static_cast<uint64_t>(n + 1)),
                                              "ОУП " + std::to_string(s + 1), section));
    }
    // stable_sort orders stations by After and keeps generation order among equal After, as
    // TRefLine's cursor needs.
    std::stable_sort(line.Stations.begin(), line.Stations.end(),
                     [](const TLineStation& a, const TLineStation& b) { return a.After < b.After; });
    if (kind == TKind::Lossless) p.Choke = TChoke::None;
    switch (kind) {
    case TKind::TinyVoltage:
        p.HighestVoltage = 1 + static_cast<int32_t>(rng() % 40);
        break;
    case TKind::Lossless: // the current limit needs some 360 V (75 W) or 717 V (150 W) and more
        p.HighestVoltage =
            rng() % 4 == 0 ? 1 + static_cast<int32_t>(rng() % 200) : 300 + static_cast<int32_t>(rng() % 2200);
        break;
    default: {
        static constexpr int32_t kTops[] = {30, 120, 250, 700, 2000, 5000};
        // Drawn from a fixed set of highest voltages, 30 V to 5000 V.
        p.HighestVoltage = kTops[rng() % std::size(kTops)];
        break;
    }
    }
    return line;
}

class PlanExhaustive : public ::testing::TestWithParam<TSmallCase> {};

TEST_P(PlanExhaustive, FewestThenLowestThenLongestFromTheEnd) {
    const TSmallCase& c = GetParam();
    // The seed mixes the case's kind, direction, stations and margins, so each case draws its own
    // reproducible lines.
    std::mt19937_64 rng(0x5eed + static_cast<uint64_t>(c.Kind) * 31 + (c.BothWays ? 7 : 0) +
                        static_cast<uint64_t>(c.Stations) * 131 + (c.Margins ? 17 : 0));
    int planned = 0;
    int withNew = 0;
    for (int i = 0; i < c.Lines; ++i) {
        TPlanSettings p;
        p.BothWays = c.BothWays;
        p.AtStations = c.AtStations;
        // From 1 to MaxRegenerators regenerators. A Stations of 0 keeps the line free of stations.
        const int n = 1 + static_cast<int>(rng() % static_cast<uint64_t>(c.MaxRegenerators));
        const int stations =
            c.Stations == 0 ? 0 : static_cast<int>(rng() % static_cast<uint64_t>(c.Stations + 1));
        const TLine line = SmallLine(rng, c.Kind, n, stations, p);
        // Margins are drawn after SmallLine. The highest voltage is capped at 700 V, which bounds
        // LowestOf's volt-by-volt scan.
        if (c.Margins) {
            static constexpr double kMargins[] = {0.0, 5.0, 12.5, 30.0};
            p.PowerMargin = kMargins[rng() % 4];
            p.CurrentMargin = kMargins[rng() % 4];
            p.HighestVoltage = std::min(p.HighestVoltage, 700);
        }
        SCOPED_TRACE("line " + std::to_string(i) + ", " + std::to_string(n) + " regenerators, " +
                     std::to_string(line.Stations.size()) + " stations, up to " +
                     std::to_string(p.HighestVoltage) + " V, margins " + std::to_string(p.PowerMargin) + "/" +
                     std::to_string(p.CurrentMargin));
        // The exhaustive search and the plan see the same line and settings.
        TExhaustive ref(line, p);
        const std::optional<TRefPlan> best = ref.Best();
        const TFeedingPlan plan = PlanFeeding(line, p);
        // When no split at all feeds the line, the plan must name the regenerator just past the
        // furthest any partial plan reached. Its lone verdict at the highest voltage must fail
        // under the margins.
        if (!best) {
            ASSERT_EQ(plan.Outcome, TOutcome::Unfeedable);
            EXPECT_EQ(plan.Regenerator, ref.Reached() + 1);
            EXPECT_FALSE(FedUnder(plan.AloneAtHighest, p));
            EXPECT_EQ(plan.AloneAtHighest.U_RP, p.HighestVoltage);
            continue;
        }
        ++planned;
        ASSERT_EQ(plan.Outcome, TOutcome::Planned);
        EXPECT_EQ(plan.NewPoints, best->New);
        // Count means feeding points both ways and sources one way, as Offer counts them.
        EXPECT_EQ(c.BothWays ? plan.FeedingPoints : plan.Sources, best->Count);
        EXPECT_EQ(plan.HighestU, best->Highest);
        // New points are used only when plans without them cannot cover the line. The unfed
        // regenerator is the first that those plans never reached.
        if (best->New > 0) {
            ++withNew;
            ASSERT_TRUE(plan.Unfed.has_value());
            EXPECT_EQ(plan.Unfed->Regenerator, ref.ReachedFree() + 1);
        } else {
            EXPECT_FALSE(plan.Unfed.has_value());
        }
        // The plan's chains, empty ones included both ways, with the sites of their points.
        std::vector<TRefChain> got;
        for (const TFeedingPlace& place : plan.Points) {
            const int site = ref.Ref().SiteOf(place);
            const auto chainOf = [&](int index, bool backward) {
                // A place with no chain on that side becomes an empty chain, First 1 and Last 0,
                // at the place's site.
                if (index < 0) return TRefChain{backward, 1, 0, site};
                const TPlannedChain& pc = plan.Chains[static_cast<size_t>(index)];
                EXPECT_EQ(pc.Direction == TFeedDirection::Backward, backward);
                return TRefChain{backward, pc.First, pc.Last, site};
            };
            if (c.BothWays) got.push_back(chainOf(place.ChainBefore, true));
            got.push_back(chainOf(place.ChainAfter, false));
            // The place's New flag must equal that of the reference point at the same site.
            EXPECT_EQ(place.New, ref.Ref()
                                     .Points[static_cast<size_t>(
                                         std::find_if(ref.Ref().Points.begin(), ref.Ref().Points.end(),
                                                      [&](const TRefPoint& x) { return x.Site == site; }) -
                                         ref.Ref().Points.begin())]
                                     .New);
        }
        ASSERT_EQ(got.size(), best->Chains.size());
        // First is compared only for non-empty chains. An empty chain's First differs between the
        // two layouts: 1 here, covered+1 in the search.
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].Length(), best->Chains[k].Length()) << "slot " << k;
            EXPECT_EQ(got[k].Site, best->Chains[k].Site) << "slot " << k;
            if (got[k].Length() > 0) {
                EXPECT_EQ(got[k].First, best->Chains[k].First) << "slot " << k;
            }
        }
        // Each chain's voltage must be the lowest that feeds it from its point, not merely one at
        // or under the plan's highest.
        for (const TPlannedChain& pc : plan.Chains) {
            const TFeedingPlace& place = plan.Points[static_cast<size_t>(pc.Point)];
            const int site = ref.Ref().SiteOf(place);
            const TRefPoint& point = *std::find_if(ref.Ref().Points.begin(), ref.Ref().Points.end(),
                                                   [&](const TRefPoint& x) { return x.Site == site; });
            EXPECT_EQ(pc.U_RP, ref.Low(point, pc.Direction == TFeedDirection::Backward, pc.First, pc.Last))
                << "R" << pc.First << "-R" << pc.Last;
        }
    }
    EXPECT_GT(planned, 0); // the cases are made so that most lines can be planned
    // With sources only at stations and no margins, at least one line must need a new point, so
    // that branch gets exercised.
    if (c.AtStations && c.Stations > 0 && !c.Margins) {
        EXPECT_GT(withNew, 0) << "some lines need new points";
    }
}

// Fields in order: name, kind, both ways, lines, most regenerators, most stations, stations only,
// margins.
INSTANTIATE_TEST_SUITE_P(
    SmallLines, PlanExhaustive,
    ::testing::Values(TSmallCase{"OrdinaryOneWay", TKind::Ordinary, false, 40, 12, 0, true, false},
                      TSmallCase{"OrdinaryBothWays", TKind::Ordinary, true, 30, 10, 0, true, false},
                      TSmallCase{"LosslessOneWay", TKind::Lossless, false, 30, 10, 0, true, false},
                      TSmallCase{"LosslessBothWays", TKind::Lossless, true, 25, 9, 0, true, false},
                      TSmallCase{"NearRatingOneWay", TKind::NearRating, false, 30, 12, 0, true, false},
                      TSmallCase{"NearRatingBothWays", TKind::NearRating, true, 25, 10, 0, true, false},
                      TSmallCase{"TinyVoltageOneWay", TKind::TinyVoltage, false, 30, 12, 0, true, false},
                      TSmallCase{"TinyVoltageBothWays", TKind::TinyVoltage, true, 25, 10, 0, true, false},
                      TSmallCase{"MixedOneWay", TKind::Mixed, false, 30, 12, 0, true, false},
                      TSmallCase{"MixedBothWays", TKind::Mixed, true, 25, 10, 0, true, false},
                      TSmallCase{"StationsOneWay", TKind::Ordinary, false, 40, 12, 4, true, false},
                      TSmallCase{"StationsBothWays", TKind::Ordinary, true, 30, 9, 3, true, false},
                      TSmallCase{"StationsMixedOneWay", TKind::Mixed, false, 30, 11, 4, true, false},
                      TSmallCase{"StationsMixedBothWays", TKind::Mixed, true, 25, 8, 3, true, false},
                      TSmallCase{"StationsAnywhereOneWay", TKind::Ordinary, false, 30, 10, 3, false, false},
                      TSmallCase{"StationsAnywhereBothWays", TKind::Ordinary, true, 20, 8, 3, false, false},
                      TSmallCase{"MarginsOneWay", TKind::Ordinary, false, 30, 10, 3, true, true},
                      TSmallCase{"MarginsBothWays", TKind::Ordinary, true, 20, 8, 2, true, true},
                      TSmallCase{"MarginsNearRatingOneWay", TKind::NearRating, false, 25, 10, 2, true, true},
                      TSmallCase{"MarginsMixedBothWays", TKind::Mixed, true, 20, 8, 2, false, true}),
    [](const auto& info) { return info.param.Name; });

// ---- plans of larger lines, chain by chain as the window calculates them -------------------------------

struct TLineCase {
    // Make builds the line when the test runs. The last three fields keep their defaults unless a
    // case gives them.
    std::string Name;
    std::function<TLine()> Make;
    int32_t Highest;
    bool BothWays;
    bool Is75W;
    TChoke Choke;
    bool AtStations = true;
    double PowerMargin = 0.0;
    double CurrentMargin = 0.0;
};

void PrintTo(const TLineCase& c, std::ostream* os) {
    *os << c.Name;
}

// The calculation of the window at u: no limit broken (and the margins kept).
bool WindowFeeds(const TChainInputs& in, int32_t u, const TPlanSettings& p, TResults* shown = nullptr,
                 TCalcState* state = nullptr) {
    // A fresh state per call, so one trial leaves nothing behind for the next.
    auto s = std::make_unique<TCalcState>();
    TChainInputs at = in;
    at.U_RP = u;
    // Opens the chain at voltage u and calculates it, as the window does.
    SetChainInputs(*s, at);
    const TResults r = Calculate(*s, at.Is75W, at.Choke);
    if (shown != nullptr) *shown = r;
    if (state != nullptr) *state = *s;
    // Unfinished calculations, missing verdicts and any broken limit all count as not fed. Only
    // then are the margins applied, through FedUnder, with the computed voltage and current.
    if (!r.Finished() || !r.Verdict || r.Verdict->Any()) return false;
    TFeedVerdict v;
    v.U_Calc = r.U_Calc;
    v.SupplyCurrent = r.SupplyCurrent;
    return FedUnder(v, p);
}

class PlanOfLine : public ::testing::TestWithParam<TLineCase> {};

TEST_P(PlanOfLine, EveryChainOpenedIsFedAtItsVoltageAndNotAVoltBelow) {
    const TLineCase& c = GetParam();
    TPlanSettings p;
    p.HighestVoltage = c.Highest;
    p.BothWays = c.BothWays;
    p.Is75W = c.Is75W;
    p.Choke = c.Choke;
    p.AtStations = c.AtStations;
    p.PowerMargin = c.PowerMargin;
    p.CurrentMargin = c.CurrentMargin;
    const TLine line = c.Make();
    // Uses the same choice of placement as the plan, so SiteOf maps places onto matching sites.
    const TRefLine ref(line, PlansAtStations(line, p));
    const TFeedingPlan plan = PlanFeeding(line, p);
    ASSERT_EQ(plan.Outcome, TOutcome::Planned) << NoPlanText(plan);
    EXPECT_EQ(plan.AtStations, c.AtStations && !line.Stations.empty());
    // The first regenerator the next chain must start at.
    int next = 1;
    int32_t highest = 0;
    int64_t power = 0;
    for (size_t i = 0; i < plan.Chains.size(); ++i) {
        const TPlannedChain& chain = plan.Chains[i];
        SCOPED_TRACE("chain R" + std::to_string(chain.First) + "-R" + std::to_string(chain.Last));
        // Every regenerator in exactly one chain, in line order, a chain at most MaxRegs long.
        ASSERT_EQ(chain.First, next);
        ASSERT_LE(chain.First, chain.Last);
        ASSERT_LE(chain.Count(), MaxRegs);
        next = chain.Last + 1;
        const bool backward = chain.Direction == TFeedDirection::Backward;
        const TFeedingPlace& place = plan.Points[static_cast<size_t>(chain.Point)];
        // The place points back at this chain on the side matching its direction.
        EXPECT_EQ(backward ? place.ChainBefore : place.ChainAfter, static_cast<int>(i));
        // A backward chain ends at the place's regenerator; a forward one starts just past it.
        EXPECT_EQ(place.After, backward ? chain.Last : chain.First - 1);
        // Under stations only, a place at a regenerator's site is allowed only as a new point.
        if (plan.AtStations) {
            EXPECT_TRUE(place.Kind != TPlaceKind::Regenerator || place.New);
        }
        // Opened as the working chain: the records in the order of the geometry, and the line's numbers.
        const TOpenedChain opened = OpenedChainOf(line, plan, static_cast<int>(i));
        const int site = ref.SiteOf(place);
        // New plays no part in Chain; only the site and After matter.
        const TRefPoint point{site, place.After, place.New};
        const TChainInputs want = ref.Chain(point, backward, chain.First, chain.Last, p);
        ASSERT_EQ(opened.Inputs.Regs.size(), want.Regs.size());
        for (size_t k = 0; k < want.Regs.size(); ++k) {
            EXPECT_EQ(opened.Inputs.Regs[k].RR, want.Regs[k].RR) << "record " << k + 1;
            EXPECT_EQ(opened.Inputs.Regs[k].RL_P, want.Regs[k].RL_P) << "record " << k + 1;
            // Line numbers run outward from the source: Last down to First backward, First up to
            // Last forward.
            EXPECT_EQ(opened.LineNumbers[k],
                      backward ? chain.Last - static_cast<int>(k) : chain.First + static_cast<int>(k));
            // A length and diameter only where they give the record's ohms.
            if (!opened.Inputs.Regs[k].RR_ENT) {
                EXPECT_EQ(LineResistance(opened.Inputs.Regs[k].RR_LEN, opened.Inputs.Regs[k].RR_DIA),
                          opened.Inputs.Regs[k].RR);
            }
        }
        EXPECT_EQ(opened.Inputs.U_RP, chain.U_RP);
        EXPECT_EQ(opened.Inputs.Is75W, p.Is75W);
        EXPECT_EQ(opened.Inputs.Choke, p.Choke);
        // The figures the window and the exports show.
        double watts = 0.0;
        // TotalPower is the plain sum of the chain's regenerator powers.
        for (int k = chain.First; k <= chain.Last; ++k)
            watts += line.Sections[static_cast<size_t>(k - 1)].Reg.RL_P;
        EXPECT_DOUBLE_EQ(chain.TotalPower, watts);
        // Fed at its voltage, not at a volt below.
        TResults shown;
        auto state = std::make_unique<TCalcState>();
        ASSERT_TRUE(WindowFeeds(opened.Inputs, chain.U_RP, p, &shown, state.get()));
        // At 1 V there is no volt below to try.
        EXPECT_TRUE(chain.U_RP == 1 || !WindowFeeds(opened.Inputs, chain.U_RP - 1, p));
        EXPECT_LE(chain.U_RP, p.HighestVoltage);
        // The plan's figures must equal the window's exactly, not merely approximately.
        EXPECT_EQ(chain.Verdict.U_Calc, shown.U_Calc);
        EXPECT_EQ(chain.Verdict.SupplyCurrent, shown.SupplyCurrent);
        EXPECT_EQ(chain.Verdict.SupplyPower, shown.SupplyPower);
        ASSERT_EQ(chain.Voltages.size(), static_cast<size_t>(chain.Count()));
        double lowest = std::numeric_limits<double>::infinity();
        // The state's records start at 1 and run from the source, while Voltages is indexed by
        // line number minus First. LineNumbers bridges the two, which matters for backward chains.
        for (int k = 1; k <= chain.Count(); ++k) {
            const int regenerator = opened.LineNumbers[static_cast<size_t>(k - 1)];
            const double u = state->Regs[static_cast<size_t>(k)].RL_U;
            EXPECT_EQ(chain.Voltages[static_cast<size_t>(regenerator - chain.First)], u);
            lowest = std::min(lowest, u);
        }
        EXPECT_EQ(chain.LowestVoltage, lowest);
        // LowestRegenerator must point at a regenerator that carries the lowest voltage.
        EXPECT_EQ(chain.Voltages[static_cast<size_t>(chain.LowestRegenerator - chain.First)], lowest);
        highest = std::max(highest, chain.U_RP);
        power += chain.Verdict.SupplyPower;
    }
    // Every regenerator was covered, up to the last section.
    EXPECT_EQ(next, static_cast<int>(line.Sections.size()) + 1);
    EXPECT_EQ(plan.FeedingPoints, static_cast<int>(plan.Points.size()));
    EXPECT_EQ(plan.Sources, static_cast<int>(plan.Chains.size()));
    EXPECT_EQ(plan.HighestU, highest);
    EXPECT_EQ(plan.SourcePower, power);
}

TLine Light(int n, uint64_t seed) {
    return test::RealisticLine(n, seed, 0.3, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    RealisticLines, PlanOfLine,
    ::testing::Values(
        TLineCase{"OneWay2000V", [] { return test::RealisticLine(400, 501); }, 2000, false, false,
                  TChoke::R16},
        TLineCase{"BothWays2000V", [] { return test::RealisticLine(400, 501); }, 2000, true, false,
                  TChoke::R16},
        TLineCase{"OneWay1000V75W", [] { return test::RealisticLine(300, 401); }, 1000, false, true,
                  TChoke::R24},
        TLineCase{"BothWays5000VNoChoke", [] { return test::RealisticLine(300, 401); }, 5000, true, false,
                  TChoke::None},
        TLineCase{"LightOneWay", [] { return Light(500, 601); }, 2000, false, false, TChoke::R16},
        TLineCase{"LightBothWays", [] { return Light(500, 601); }, 2000, true, false, TChoke::R6},
        TLineCase{"StationsOneWay", [] { return test::StationLine(300, 7); }, 1500, false, false,
                  TChoke::R16},
        TLineCase{"StationsBothWays", [] { return test::StationLine(300, 7); }, 1500, true, false,
                  TChoke::R16},
        TLineCase{"StationsBothWays75W", [] { return test::StationLine(250, 8); }, 2000, true, true,
                  TChoke::R24},
        TLineCase{"StationsAnywhereBothWays", [] { return test::StationLine(300, 7); }, 1500, true, false,
                  TChoke::R16, false},
        TLineCase{"StationsMarginsBothWays", [] { return test::StationLine(300, 9); }, 1500, true, false,
                  TChoke::R16, true, 10.0, 5.0},
        TLineCase{"StationsMarginsOneWay", [] { return test::StationLine(300, 9); }, 2000, false, false,
                  TChoke::R24, true, 7.5, 0.0},
        TLineCase{"SparseStationsNewPoints", [] { return test::RealisticStationLine(300, 5, 150.0); }, 1500,
                  true, false, TChoke::R16}),
    [](const auto& info) { return info.param.Name; });

// ---- where the stations fall short ----------------------------------------------------------------------

// A line of 40 regenerators of 8 W on 2 km sections with stations after R10 and R30: the stretch between
// them is 20 regenerators, 160 W, which one way the first station cannot feed alone.
TLine TwoStations() {
    // Per the comment above: 40 sections of 2 km, each regenerator drawing 8 W. The stations' own
    // sections are 1 km and carry no power.
    TLine line;
    for (int k = 0; k < 40; ++k) line.Sections.push_back(test::SurveyedSection(2.0, 1.2, 8.0));
    line.Stations.push_back(test::Station(10, "ОУП Тверь", test::SurveyedSection(1.0, 1.2, 0.0)));
    line.Stations.push_back(test::Station(30, "ОУП Клин", test::SurveyedSection(1.0, 1.2, 0.0)));
    return line;
}

TEST(UnfedStretch, NamesTheStretchAndItsFiguresThenPlansWithNewPoints) {
    const test::ScopedDecimalSeparator comma(',');
    TPlanSettings p;
    p.HighestVoltage = 800;
    const TLine line = TwoStations();
    const TFeedingPlan plan = PlanFeeding(line, p);
    ASSERT_EQ(plan.Outcome, TOutcome::Planned);
    ASSERT_TRUE(plan.Unfed.has_value());
    // From and To are indices into line.Stations: the stretch between the first station and the
    // second.
    EXPECT_EQ(plan.Unfed->From, 0);
    EXPECT_EQ(plan.Unfed->To, 1);
    // The first regenerator that fails lies beyond R11 and no further than the second station at
    // R30.
    EXPECT_GT(plan.Unfed->Regenerator, 11);
    EXPECT_LE(plan.Unfed->Regenerator, 30);
    // The forward chain from the first station starts at R11 and ends at the failing regenerator.
    // At the highest voltage it is not fed.
    EXPECT_EQ(plan.Unfed->Forward.First, 11);
    EXPECT_EQ(plan.Unfed->Forward.Last, plan.Unfed->Regenerator);
    EXPECT_FALSE(plan.Unfed->Forward.AtHighest.Fed());
    const std::string words = UnfedStretchText(plan);
    EXPECT_NE(words.find("между ОУП Тверь и ОУП Клин"), std::string::npos) << words;
    EXPECT_NE(words.find("R" + std::to_string(plan.Unfed->Regenerator) + " не питает"), std::string::npos)
        << words;
    EXPECT_NE(words.find("при 800 В"), std::string::npos) << words;
    // New points stand inside the stretch between the stations.
    EXPECT_GT(plan.NewPoints, 0);
    const auto isNew = [](const TFeedingPlace& x) { return x.New; };
    const auto firstNew = std::find_if(plan.Points.begin(), plan.Points.end(), isNew);
    ASSERT_NE(firstNew, plan.Points.end());
    EXPECT_GT(firstNew->After, 10);
    EXPECT_LT(firstNew->After, 30);
    EXPECT_EQ(PlaceName(*firstNew), "новый пункт после R" + std::to_string(firstNew->After));
    // The summary says it before the plan's figures.
    const std::vector<std::string> summary = PlanSummaryLines(plan);
    // The stretch's words appear verbatim among the summary lines.
    EXPECT_NE(std::find(summary.begin(), summary.end(), words), summary.end());
    // Anywhere, the same line needs no new point and no words.
    p.AtStations = false;
    const TFeedingPlan anywhere = PlanFeeding(line, p);
    EXPECT_FALSE(anywhere.Unfed.has_value());
    EXPECT_EQ(anywhere.NewPoints, 0);
}

// ---- distances and lengths ------------------------------------------------------------------------------

// Where a section's length is unknown (typed in ohms), no point beyond it has a distance and no chain
// over it a length; everywhere else they are the sums of the sections.
TEST(PlanDistances, OnlyWhereEveryLengthIsKnown) {
    for (const bool both : {false, true})
        for (const bool atStations : {false, true}) {
            TLine line = test::StationLine(120, 21);
            // Every 15th section from the 11th on becomes typed in ohms, losing its length. One
            // station's section also loses its length.
            for (size_t k = 10; k < line.Sections.size(); k += 15)
                line.Sections[k] = test::TypedSection(line.Sections[k].Reg.RR, line.Sections[k].Reg.RL_P);
            line.Stations[6].Section.LengthKnown = false;
            TPlanSettings p;
            p.BothWays = both;
            p.AtStations = atStations;
            p.HighestVoltage = 1500;
            const TFeedingPlan plan = PlanFeeding(line, p);
            ASSERT_EQ(plan.Outcome, TOutcome::Planned);
            const TRefLine ref(line, plan.AtStations);
            // Kilometres over sites a+1..b. Any unknown length in that span leaves no distance at
            // all.
            const auto km = [&](int a, int b) -> std::optional<double> {
                double sum = 0.0;
                for (int s = a + 1; s <= b; ++s) {
                    if (!ref.Sites[static_cast<size_t>(s)]->LengthKnown) return std::nullopt;
                    sum += ref.Sites[static_cast<size_t>(s)]->Reg.RR_LEN;
                }
                return sum;
            };
            int unknownPoints = 0;
            for (const TFeedingPlace& place : plan.Points) {
                // A point's distance runs from the start to its site.
                const std::optional<double> want = km(0, ref.SiteOf(place));
                ASSERT_EQ(place.Distance.has_value(), want.has_value()) << PlaceText(place);
                if (want) {
                    EXPECT_NEAR(*place.Distance, *want, 1e-9);
                }
                unknownPoints += want ? 0 : 1;
            }
            EXPECT_GT(unknownPoints, 0);
            // Index 0 counts forward chains and index 1 backward ones, as the bool conversion
            // gives.
            int unknownChains[2] = {0, 0}; // forward, backward
            for (const TPlannedChain& c : plan.Chains) {
                const int site = ref.SiteOf(plan.Points[static_cast<size_t>(c.Point)]);
                // A forward chain's length runs from its point to the last regenerator. A backward
                // chain's runs from its first regenerator to the point.
                const std::optional<double> want = c.Direction == TFeedDirection::Forward
                                                       ? km(site, ref.RegSite[static_cast<size_t>(c.Last)])
                                                       : km(ref.RegSite[static_cast<size_t>(c.First)], site);
                ASSERT_EQ(c.Length.has_value(), want.has_value()) << "R" << c.First << "-R" << c.Last;
                if (want) {
                    EXPECT_NEAR(*c.Length, *want, 1e-9);
                }
                unknownChains[c.Direction == TFeedDirection::Backward] += want ? 0 : 1;
            }
            EXPECT_GT(unknownChains[0], 0);
            if (both) {
                EXPECT_GT(unknownChains[1], 0);
            }
            // Any unknown section makes the line's length unknown.
            EXPECT_FALSE(plan.LineLengthKnown);
        }
}

// ---- lines that cannot be planned ------------------------------------------------------------------

struct TUnfeedableCase {
    std::string Name;
    bool BothWays;
    int32_t Highest;
    int Culprit;      // the regenerator given a power no source feeds (0: none)
    int Expected;     // the regenerator the plan names
    bool PowerBroken; // which limit its calculation alone must break (else the first step's voltage)
};

void PrintTo(const TUnfeedableCase& c, std::ostream* os) {
    *os << c.Name;
}

class UnfeedableLine : public ::testing::TestWithParam<TUnfeedableCase> {};

// A culprit gets 160 W, above both ratings FedUnder uses, so no source can feed it alone.
TEST_P(UnfeedableLine, NamesTheRegeneratorAndItsOwnLimit) {
    const TUnfeedableCase& c = GetParam();
    TLine line = test::RealisticLine(60, 5);
    // Culprit is 1-based, hence the -1 index.
    if (c.Culprit != 0) line.Sections[static_cast<size_t>(c.Culprit - 1)].Reg.RL_P = 160.0;
    TPlanSettings p;
    p.HighestVoltage = c.Highest;
    p.BothWays = c.BothWays;
    const TFeedingPlan plan = PlanFeeding(line, p);
    ASSERT_EQ(plan.Outcome, TOutcome::Unfeedable);
    EXPECT_EQ(plan.Regenerator, c.Expected);
    EXPECT_TRUE(plan.Chains.empty());
    EXPECT_TRUE(c.PowerBroken ? plan.AloneAtHighest.Limits.PowerBroken
                              : plan.AloneAtHighest.Limits.VoltageBroken);
    // Alone as near its source as a point stands: at its own site both ways (no cable), over its own
    // section from the site before it one way.
    TChainInputs alone;
    alone.Regs.push_back(line.Sections[static_cast<size_t>(c.Expected - 1)].Reg);
    if (c.BothWays) alone.Regs[0].RR = 0;
    const TFeedVerdict v = FeedVerdictAt(*ChainState(alone), p.Choke, p.Is75W, p.HighestVoltage);
    EXPECT_EQ(plan.AloneAtHighest.U_Calc, v.U_Calc);
    EXPECT_EQ(plan.AloneAtHighest.SupplyPower, v.SupplyPower);
    EXPECT_EQ(plan.AloneAtHighest.U_RP, p.HighestVoltage);
}

// With only 5 V available, the plan names R1, whose first step's voltage cannot be met.
INSTANTIATE_TEST_SUITE_P(Lines, UnfeedableLine,
                         ::testing::Values(TUnfeedableCase{"TooPowerfulOneWay", false, 2000, 17, 17, true},
                                           TUnfeedableCase{"TooPowerfulBothWays", true, 2000, 17, 17, true},
                                           TUnfeedableCase{"TooPowerfulFirst", true, 2000, 1, 1, true},
                                           TUnfeedableCase{"TooPowerfulLast", false, 2000, 60, 60, true},
                                           TUnfeedableCase{"TooLowVoltageOneWay", false, 5, 0, 1, false},
                                           TUnfeedableCase{"TooLowVoltageBothWays", true, 5, 0, 1, false}),
                         [](const auto& info) { return info.param.Name; });

// ---- the exact limits of a line and a chain ------------------------------------------------------------

// 400 regenerators no source of 2000 V feeds more than 200 of: two chains of exactly 200.
TEST(PlanLimits, ChainsOfTwoHundredRegenerators) {
    TLine line;
    // Each regenerator has no cable and draws 0.1 W, 40 W in all, so only the chain length stops a
    // chain.
    for (int k = 0; k < 400; ++k) line.Sections.push_back(test::TypedSection(0, 0.1));
    TPlanSettings p;
    p.Choke = TChoke::None;
    const TFeedingPlan plan = PlanFeeding(line, p);
    ASSERT_EQ(plan.Outcome, TOutcome::Planned);
    ASSERT_EQ(plan.Sources, 2);
    EXPECT_EQ(plan.Chains[0].Count(), MaxRegs);
    EXPECT_EQ(plan.Chains[1].Count(), MaxRegs);
    EXPECT_EQ(plan.Chains[0].Limit, TChainLimit::Regenerators);
    // The second chain ends where the line does, so that end is what limits it.
    EXPECT_EQ(plan.Chains[1].Limit, TChainLimit::StretchEnd); // the line ends there
}

// A line of exactly the most regenerators is planned; one more is refused. (Lossless regenerators of
// 10 W: fifteen to a source of 150 W, so that the plan is quick.)
TEST(PlanLimits, TenThousandRegeneratorsArePlanned) {
    TLine line;
    // Lossless 10 W regenerators: 150 W covers exactly 15 per source.
    for (int k = 0; k < kMaxLineRegenerators; ++k) line.Sections.push_back(test::TypedSection(0, 10.0));
    TPlanSettings p;
    p.Choke = TChoke::None;
    const TFeedingPlan plan = PlanFeeding(line, p);
    ASSERT_EQ(plan.Outcome, TOutcome::Planned);
    // (N + 14) / 15 rounds N / 15 up. For example, 31 regenerators would need 3 sources.
    EXPECT_EQ(plan.Sources, (kMaxLineRegenerators + 14) / 15);
    EXPECT_EQ(plan.Chains.back().Last, kMaxLineRegenerators);
    // One regenerator past the limit is refused as too long, before any planning.
    line.Sections.push_back(line.Sections.back());
    EXPECT_EQ(PlanFeeding(line, p).Refusal, TRefusal::TooLong);
}

// ---- what limits a chain ----------------------------------------------------------------------------

// Each chain's limit holds for the chain one regenerator longer at its far end.
TEST(PlanLimits, SayWhatTheLongerChainBreaks) {
    // Heavy takes the 120 heavy regenerators in place of the station line.
    struct TRun {
        bool Both;
        bool AtStations;
        double Margin;
        int32_t Highest;
        bool Heavy = false; // regenerators of 60 W: two to a chain
    };
    // Counts each limit reported, so the end can require that the main ones occur.
    std::map<TChainLimit, int> seen;
    TLine heavy;
    for (int k = 0; k < 120; ++k) heavy.Sections.push_back(test::SurveyedSection(1.0, 1.2, 60.0));
    for (const TRun run :
         {TRun{false, false, 0.0, 1500}, TRun{true, false, 0.0, 1500}, TRun{false, true, 0.0, 1500},
          TRun{true, true, 0.0, 1500}, TRun{false, true, 10.0, 1500}, TRun{true, false, 10.0, 1500},
          TRun{true, false, 0.0, 2000, true}}) {
        const TLine line = run.Heavy ? heavy : test::StationLine(120, 31);
        TPlanSettings p;
        p.BothWays = run.Both;
        p.AtStations = run.AtStations;
        p.PowerMargin = run.Margin;
        p.HighestVoltage = run.Highest;
        const TFeedingPlan plan = PlanFeeding(line, p);
        ASSERT_EQ(plan.Outcome, TOutcome::Planned);
        const TRefLine ref(line, plan.AtStations);
        for (const TPlannedChain& c : plan.Chains) {
            SCOPED_TRACE("R" + std::to_string(c.First) + "-R" + std::to_string(c.Last) + ": " +
                         LimitText(c.Limit));
            ++seen[c.Limit];
            const bool backward = c.Direction == TFeedDirection::Backward;
            // The regenerator just past the chain's far end. Past either end of the line, only
            // StretchEnd may be reported.
            const int beyond = backward ? c.First - 1 : c.Last + 1;
            if (beyond < 1 || beyond > 120) {
                EXPECT_EQ(c.Limit, TChainLimit::StretchEnd);
                continue;
            }
            const TFeedingPlace& place = plan.Points[static_cast<size_t>(c.Point)];
            // The same point's chain, one regenerator longer at its far end.
            const TChainInputs longer = ref.Chain({ref.SiteOf(place), place.After, place.New}, backward,
                                                  std::min(c.First, beyond), std::max(c.Last, beyond), p);
            const int64_t low = LowestOf(longer, p);
            const TFeedVerdict atTop = FeedVerdictAt(*ChainState(longer), p.Choke, p.Is75W, p.HighestVoltage);
            switch (c.Limit) {
            case TChainLimit::StretchEnd:
                // A chain stopped by the stretch's end could have gone further within the plan's
                // highest voltage.
                EXPECT_LE(low, plan.HighestU);
                break;
            case TChainLimit::HighestVoltage:
                // A longer chain that is fed only above the plan's highest voltage is limited by
                // that voltage.
                EXPECT_GT(low, plan.HighestU);
                EXPECT_NE(low, kNever);
                break;
            case TChainLimit::SourcePower:
                EXPECT_EQ(low, kNever);
                // Power broken while the voltage holds marks the source's power as the limit.
                EXPECT_TRUE(atTop.Limits.PowerBroken && !atTop.Limits.VoltageBroken);
                break;
            case TChainLimit::SourceCurrent:
                EXPECT_EQ(low, kNever);
                EXPECT_TRUE(atTop.Limits.CurrentBroken && !atTop.Limits.PowerBroken);
                break;
            case TChainLimit::NeededVoltage:
                EXPECT_EQ(low, kNever);
                EXPECT_TRUE(atTop.Limits.VoltageBroken || atTop.Fault != TCalcFault::None);
                break;
            case TChainLimit::PowerMargin:
                EXPECT_EQ(low, kNever);
                // Fed by the calculation yet refused under the margins, so the power margin is the
                // limit.
                EXPECT_TRUE(atTop.Fed());
                break;
            default:
                ADD_FAILURE();
            }
        }
    }
    // Each run may miss some limits, but the four listed must appear across all runs.
    for (const TChainLimit limit : {TChainLimit::StretchEnd, TChainLimit::HighestVoltage,
                                    TChainLimit::SourcePower, TChainLimit::PowerMargin})
        EXPECT_GT(seen[limit], 0) << LimitText(limit);
}

// ---- lines the plan refuses ---------------------------------------------------------------------------

struct TRefusalCase {
    std::string Name;
    // Spoil damages the line or settings. Regenerator is the 1-based number expected in the
    // refusal, 0 for none, and Station is the station index, -1 for none.
    std::function<void(TLine&, TPlanSettings&)> Spoil;
    TRefusal Refusal;
    int Regenerator;
    int Station = -1;
};

void PrintTo(const TRefusalCase& c, std::ostream* os) {
    *os << c.Name;
}

class RefusedLine : public ::testing::TestWithParam<TRefusalCase> {};

TEST_P(RefusedLine, SaysWhyAndWhere) {
    const TRefusalCase& c = GetParam();
    // Every case starts from the same 30-regenerator station line before Spoil runs.
    TLine line = test::StationLine(30, 9);
    TPlanSettings p;
    c.Spoil(line, p);
    const TFeedingPlan plan = PlanFeeding(line, p);
    EXPECT_EQ(plan.Outcome, TOutcome::Refused);
    EXPECT_EQ(plan.Refusal, c.Refusal);
    EXPECT_EQ(plan.Regenerator, c.Regenerator);
    EXPECT_EQ(plan.Station, c.Station);
    EXPECT_TRUE(plan.Chains.empty());
    EXPECT_FALSE(NoPlanText(plan).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedLine,
    ::testing::Values(
        TRefusalCase{"Empty",
                     [](TLine& l, TPlanSettings&) {
                         l.Sections.clear();
                         l.Stations.clear();
                     },
                     TRefusal::NoRegenerators, 0},
        TRefusalCase{
            "TooLong",
            [](TLine& l, TPlanSettings&) { l.Sections.resize(kMaxLineRegenerators + 1, l.Sections[0]); },
            TRefusal::TooLong, 0},
        TRefusalCase{"NegativePower", [](TLine& l, TPlanSettings&) { l.Sections[11].Reg.RL_P = -0.5; },
                     TRefusal::NotPhysical, 12},
        TRefusalCase{"NaNPower", [](TLine& l, TPlanSettings&) { l.Sections[4].Reg.RL_P = std::nan(""); },
                     TRefusal::NotPhysical, 5},
        // A cable below zero, even where the chokes would make up for it: a regenerator at its source's
        // site hangs on no cable, one further on on the whole of it.
        TRefusalCase{"ResistanceBelowZero",
                     [](TLine& l, TPlanSettings& p) {
                         // Even with R24 chokes, a cable below zero is refused at the regenerator
                         // it belongs to.
                         p.Choke = TChoke::R24;
                         l.Sections[2].Reg.RR = -40;
                     },
                     TRefusal::NotPhysical, 3},
        TRefusalCase{"StationsSectionBelowZero",
                     [](TLine& l, TPlanSettings&) { l.Stations[1].Section.Reg.RR = -1; },
                     TRefusal::NotPhysical, 0, 1},
        TRefusalCase{"PowerMarginOfAHundred", [](TLine&, TPlanSettings& p) { p.PowerMargin = 100.0; },
                     TRefusal::BadMargin, 0},
        TRefusalCase{"CurrentMarginBelowZero", [](TLine&, TPlanSettings& p) { p.CurrentMargin = -1.0; },
                     TRefusal::BadMargin, 0},
        TRefusalCase{"NoVoltage", [](TLine&, TPlanSettings& p) { p.HighestVoltage = 0; }, TRefusal::NoSupply,
                     0}),
    [](const auto& info) { return info.param.Name; });

// ---- the proofs the search rests on, against the calculation -----------------------------------------

struct TRecords {
    // Per record: ohms including the choke loop, and watts.
    std::vector<double> Ohms;
    std::vector<double> Watts;
    TChainRecords View() const { return {Ohms, Watts}; }
};

TRecords RecordsOf(const TCalcState& s, TChoke choke) {
    TRecords r;
    // State records are 1-based up to NumRegs. The ohms are summed in int64_t before converting to
    // double.
    for (int k = 1; k <= s.NumRegs; ++k) {
        r.Ohms.push_back(
            static_cast<double>(int64_t{s.Regs[static_cast<size_t>(k)].RR} + ChokeLoopOhms(choke)));
        r.Watts.push_back(s.Regs[static_cast<size_t>(k)].RL_P);
    }
    return r;
}

TFeedCaps CapsOf(const TPlanSettings& p) {
    // The rating's power limit, then the power and the current as the margins reduce them.
    return {PowerLimit(p.Is75W), PowerWithMargin(p), CurrentWithMargin(p)};
}

// Random chains of the kinds the small lines have, up to 40 regenerators, with and without margins.
TEST(PlanProofs, RuleOutOnlyVoltagesTheCalculationDoesNotFeed) {
    std::mt19937_64 rng(77);
    int ruledOut = 0;
    for (int i = 0; i < 120; ++i) {
        TPlanSettings p;
        // Cycles through the five kinds. Odd iterations draw both margins from 0 to 29 %.
        const auto kind = static_cast<TKind>(i % 5);
        const TLine line = SmallLine(rng, kind, 1 + static_cast<int>(rng() % 40), 0, p);
        p.HighestVoltage = std::min(p.HighestVoltage, 700);
        if (i % 2 == 1) {
            p.PowerMargin = static_cast<double>(rng() % 30);
            p.CurrentMargin = static_cast<double>(rng() % 30);
        }
        TChainInputs in;
        for (const TLineSection& s : line.Sections) in.Regs.push_back(s.Reg);
        const auto s = ChainState(in);
        const TRecords r = RecordsOf(*s, p.Choke);
        const TFeedCaps caps = CapsOf(p);
        SCOPED_TRACE("chain " + std::to_string(i));
        // The sums, as the plan forms them from the far end.
        TChainSums sums;
        // Walks from the far end. Watts accumulates the power at and beyond each record; Losses
        // adds each record's ohms times that power. Example: ohms 10 then 20 with watts 5 then 3
        // gives Watts 3 and Losses 60, then Watts 8 and Losses 140.
        for (size_t k = r.Ohms.size(); k-- > 0;) {
            sums.Watts += r.Watts[k];
            sums.Losses += r.Ohms[k] * sums.Watts;
        }
        const int32_t firstStep = FirstStepBound(sums.Losses);
        const bool tooMuch = DrawsTooMuch(sums.Watts, caps);
        const int64_t open = FirstStepOpen(r.View(), 1, p.HighestVoltage);
        // t is drawn at least 1, up to 199 V above the lower of open and the highest voltage. The
        // bounds are checked on a random span, not just one voltage.
        const int32_t t = std::max<int32_t>(
            1, static_cast<int32_t>(std::min<int64_t>(open, p.HighestVoltage) + rng() % 200));
        // LimitsRefute is applied only when its span lies within the highest voltage.
        const bool limits = open <= p.HighestVoltage && t <= p.HighestVoltage &&
                            LimitsRefute(r.View(), static_cast<int32_t>(open), t, caps);
        for (int32_t u = 1; u <= p.HighestVoltage; ++u) {
            // Every voltage some bound rules out must fail the actual calculation under the
            // margins.
            const bool ruled = u < firstStep || tooMuch || u < open || (limits && u >= open && u <= t);
            if (!ruled) continue;
            ++ruledOut;
            const TFeedVerdict v = FeedVerdictAt(*s, p.Choke, p.Is75W, u);
            ASSERT_FALSE(FedUnder(v, p)) << "at " << u << " V";
            // Below the first step's bound, the calculation must fault or break the voltage limit,
            // not fail for another reason.
            if (u < firstStep || u < open) {
                EXPECT_TRUE(v.Fault != TCalcFault::None || v.Limits.VoltageBroken) << u;
            }
        }
    }
    // The bounds must rule out enough voltages to make the check meaningful.
    EXPECT_GT(ruledOut, 1000);
}

// The family property of the geometry: a chain longer at the source end, or hung on a longer cable there,
// computes at the same x at least the needed voltage and the supply current of the other, bit for bit.
TEST(PlanProofs, AChainAboveAnotherInItsFamilyNeedsAtLeastAsMuchAtTheSameStep) {
    std::mt19937_64 rng(78);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 300; ++i) {
        TPlanSettings p;
        // At least two regenerators, so that cut can leave a shorter chain.
        const TLine line = SmallLine(rng, static_cast<TKind>(i % 5), 2 + static_cast<int>(rng() % 60), 0, p);
        const int n = static_cast<int>(line.Sections.size());
        const int cut = 1 + static_cast<int>(rng() % static_cast<uint64_t>(n - 1));
        const bool backward = rng() % 2 == 0;
        TChainInputs longer;
        for (int k = 0; k < n; ++k)
            longer.Regs.push_back(line.Sections[static_cast<size_t>(backward ? n - 1 - k : k)].Reg);
        // The shorter: the records at the far end, its first hung on part of its cable (or none).
        TChainInputs shorter;
        // The shorter chain is the far end of the longer one.
        shorter.Regs.assign(longer.Regs.end() - cut, longer.Regs.end());
        // Integer arithmetic gives the shorter chain's first record no cable, half its cable
        // rounded down, or all of it.
        shorter.Regs[0].RR = static_cast<int32_t>(shorter.Regs[0].RR * (rng() % 3) / 2);
        auto a = ChainState(longer);
        auto b = ChainState(shorter);
        // Both chains share the same choke loop, so only the records differ.
        a->LrpLoopOhms = b->LrpLoopOhms = ChokeLoopOhms(p.Choke);
        // x is 0.5 to 1.5 times a power of two up to 2^13.
        const double x = std::ldexp(0.5 + unit(rng), static_cast<int>(rng() % 14));
        // A longer chain that cannot be evaluated at x is skipped. The shorter one is then
        // evaluated without a catch, so it must not throw.
        try {
            EvaluateChain(*a, x);
        } catch (const EMathError&) {
            continue;
        }
        EvaluateChain(*b, x);
        EXPECT_GE(a->U_Calc, b->U_Calc) << i;
        // Record 1 is the one at the source end; its current is the supply current compared.
        EXPECT_GE(a->Regs[1].RR_I, b->Regs[1].RR_I) << i;
    }
}

// The survey of the examples: its totals exactly, in the tenths the survey gives.
TEST(SurveyedLine200, HasItsTotals) {
    const TLine line = test::SurveyedLine200();
    ASSERT_EQ(line.Sections.size(), 200u);
    int64_t tenthsOfKm = 0;
    int64_t tenthsOfWatt = 0;
    for (const TLineSection& s : line.Sections) {
        EXPECT_EQ(s.Reg.RR_DIA, 1.2);
        EXPECT_TRUE(s.LengthKnown);
        // Rounding each section to tenths before summing keeps floating-point drift out of the
        // totals: 501.0 km and 1100.0 W.
        tenthsOfKm += std::llround(s.Reg.RR_LEN * 10);
        tenthsOfWatt += std::llround(s.Reg.RL_P * 10);
    }
    EXPECT_EQ(tenthsOfKm, 5010);
    EXPECT_EQ(tenthsOfWatt, 11000);
}

// ---- progress and cancel ----------------------------------------------------------------------------

class TRecordingProgress : public TCalcProgress {
public:
    // done never exceeds total and never falls. A cancel is requested on the cancelAt_-th report,
    // and a cancelAt_ of 0 never triggers one.
    void Report(int64_t done, int64_t total) override {
        EXPECT_LE(done, total);
        EXPECT_GE(done, lastDone_);
        lastDone_ = done;
        ++reports_;
        if (reports_ == cancelAt_) RequestCancel();
        // Passes the report on, so Done and Total stay current for the checks afterwards.
        TCalcProgress::Report(done, total);
    }
    int cancelAt_ = 0;
    int reports_ = 0;
    int64_t lastDone_ = 0;
};

TEST(PlanProgress, ReportsNoMoreThanDoneAndStopsWhenAsked) {
    const TLine line = test::RealisticLine(600, 3);
    for (const bool both : {false, true}) {
        TPlanSettings p;
        p.BothWays = both;
        TRecordingProgress watch;
        const TFeedingPlan plan = PlanFeeding(line, p, &watch);
        EXPECT_EQ(plan.Outcome, TOutcome::Planned);
        EXPECT_GT(watch.reports_, 3);
        EXPECT_EQ(watch.Done(), watch.Total());
        TRecordingProgress cancelling;
        cancelling.cancelAt_ = 3;
        EXPECT_THROW(PlanFeeding(line, p, &cancelling), ECalculationCancelled);
        // The plan must throw before making a fourth report.
        EXPECT_EQ(cancelling.reports_, 3);
    }
}

// A cancel asked for from another thread while the plan runs: the plan waits at its first report of
// work done until the other thread has asked.
class TWaitingProgress : public TCalcProgress {
public:
    void Report(int64_t done, int64_t total) override {
        TCalcProgress::Report(done, total);
        // exchange lets only the first report of work done block. It signals the stopper thread,
        // then waits until the cancel has been asked.
        if (done > 0 && !running_.exchange(true)) {
            started_.set_value();
            asked_.get_future().wait();
        }
    }
    std::atomic<bool> running_{false};
    std::promise<void> started_;
    std::promise<void> asked_;
};

// The plan and the variants alike.
struct TStopCase {
    const char* name;
    std::function<void(const TLine&, TCalcProgress&)> Run;
};

class PlanStops : public ::testing::TestWithParam<TStopCase> {};

TEST_P(PlanStops, WhenAnotherThreadAsks) {
    const TLine line = test::RealisticLine(3000, 4, 0.3, 1.0);
    TWaitingProgress progress;
    // Waits until the plan is running, asks for the cancel, then releases the blocked report.
    std::thread stopper([&] {
        progress.started_.get_future().wait();
        progress.RequestCancel();
        progress.asked_.set_value();
    });
    EXPECT_THROW(GetParam().Run(line, progress), ECalculationCancelled);
    // If the run ended before blocking, running_ is still false. started_ is set here so the
    // stopper can finish; otherwise exchange reports true and started_ is not set a second time.
    if (!progress.running_.exchange(true)) progress.started_.set_value(); // the plan never got that far
    stopper.join();
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PlanStops,
    ::testing::Values(TStopCase{"Plan", [](const TLine& l, TCalcProgress& p) { PlanFeeding(l, {}, &p); }},
                      TStopCase{"Variants",
                                [](const TLine& l, TCalcProgress& p) { PlanVariants(l, {}, &p); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- variants -------------------------------------------------------------------------------------------

TEST(PlanVariants, EveryRatingChokeAndFeedingAtTheSettingsGiven) {
    const TLine line = test::StationLine(150, 12);
    TPlanSettings base;
    base.HighestVoltage = 1700;
    base.PowerMargin = 5.0;
    base.BothWays = true;
    const std::vector<TFeedingPlan> variants = PlanVariants(line, base);
    // One variant for each rating, choke and direction, in the order the loops below walk.
    ASSERT_EQ(variants.size(), static_cast<size_t>(kPlanVariants));
    size_t i = 0;
    for (const bool is75W : {true, false})
        for (const TChoke choke : {TChoke::R24, TChoke::R16})
            for (const bool both : {false, true}) {
                TPlanSettings s = base;
                s.Is75W = is75W;
                s.Choke = choke;
                // Direction is overridden per variant, although the base says both ways.
                s.BothWays = both;
                const TFeedingPlan alone = PlanFeeding(line, s);
                const TFeedingPlan& v = variants[i++];
                // Each variant carries its own settings and must equal the plan made alone with
                // them.
                EXPECT_EQ(v.Settings, s);
                EXPECT_EQ(v.Outcome, alone.Outcome);
                EXPECT_EQ(v.Sources, alone.Sources);
                EXPECT_EQ(v.FeedingPoints, alone.FeedingPoints);
                EXPECT_EQ(v.NewPoints, alone.NewPoints);
                EXPECT_EQ(v.HighestU, alone.HighestU);
                EXPECT_EQ(v.SourcePower, alone.SourcePower);
            }
}

} // namespace
} // namespace dp
