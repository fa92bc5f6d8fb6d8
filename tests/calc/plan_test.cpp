// The feeding plan against an exhaustive search over every split of small lines, and every chain of the
// plans of larger lines calculated as the window calculates it.
#include "calc/chain_step.h"
#include "calc/plan.h"
#include "calc/plan_bounds.h"
#include "calc/solver.h"
#include "tests/support/lines.h"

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

constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

// The records of a chain as the model states it: forward, the regenerators first..last in line order;
// backward, from regenerator last back to first, each with its own section.
std::unique_ptr<TCalcState> ChainState(const TLine& line, bool backward, int first, int last) {
    auto s = std::make_unique<TCalcState>();
    TChainInputs in;
    for (int k = 0; k <= last - first; ++k)
        in.Regs.push_back(line.Sections[static_cast<size_t>((backward ? last - k : first + k) - 1)].Reg);
    SetChainInputs(*s, in);
    return s;
}

// The lowest voltage up to top that feeds the chain, by the calculation at every voltage where that is
// cheap, else by the design answer (and every voltage in turn where it gives up).
int64_t LowestOf(const TCalcState& s, const TPlanSettings& p) {
    const auto fedAt = [&](int32_t u) { return FeedVerdictAt(s, p.Choke, p.Is75W, u).Fed(); };
    int32_t from = 1;
    if (p.HighestVoltage > 300) {
        TDesignLimits limits;
        limits.Top = p.HighestVoltage;
        const TFeedingVoltages v = FindFeedingVoltages(s, p.Choke, p.Is75W, limits);
        if (v.Outcome == TFeedingVoltages::TLowest::Found) return v.Lowest;
        if (v.Outcome == TFeedingVoltages::TLowest::None) return kNever;
        from = v.CheckedUpTo + 1;
    }
    for (int32_t u = from; u <= p.HighestVoltage; ++u)
        if (fedAt(u)) return u;
    return kNever;
}

// ---- the exhaustive search ---------------------------------------------------------------------------

struct TRefChain {
    bool Backward = false;
    int First = 0;
    int Last = 0; // First > Last: empty (both ways only)
    int Length() const { return std::max(0, Last - First + 1); }
};

struct TRefPlan {
    int Count = 0;
    int64_t Highest = 0;
    std::vector<TRefChain> Chains; // in line order, empty ones included (both ways)
};

class TExhaustive {
public:
    TExhaustive(const TLine& line, const TPlanSettings& p)
        : line_(line), p_(p), n_(static_cast<int>(line.Sections.size())) {}

    // The best plan (std::nullopt: none), and in reached the furthest position a partial plan covers.
    std::optional<TRefPlan> Best() {
        std::vector<TRefChain> chains;
        if (p_.BothWays) {
            Points(0, -1, 0, chains);
        } else {
            Sources(0, chains);
        }
        return best_;
    }
    int Reached() const { return reached_; }

    int64_t Low(bool backward, int first, int last) {
        if (last < first) return 0;
        if (last - first >= MaxRegs) return kNever;
        if (first == last) backward = false; // one regenerator: the same chain either way
        const auto key = std::make_tuple(backward, first, last);
        const auto it = lows_.find(key);
        if (it != lows_.end()) return it->second;
        return lows_[key] = LowestOf(*ChainState(line_, backward, first, last), p_);
    }

private:
    void Sources(int covered, std::vector<TRefChain>& chains) {
        reached_ = std::max(reached_, covered);
        if (covered == n_) return Offer(chains);
        for (int last = covered + 1; last <= n_; ++last) {
            if (Low(false, covered + 1, last) == kNever) continue;
            chains.push_back({false, covered + 1, last});
            Sources(last, chains);
            chains.pop_back();
        }
    }

    // Points after the previous point at lastPoint, regenerators 1..covered held.
    void Points(int covered, int lastPoint, int count, std::vector<TRefChain>& chains) {
        if (best_ && count >= best_->Count + 1 && covered < n_) return; // more points than the best
        for (int point = std::max(covered, lastPoint + 1); point <= n_; ++point) {
            if (Low(true, covered + 1, point) == kNever) continue;
            reached_ = std::max(reached_, point);
            chains.push_back({true, covered + 1, point});
            for (int end = point; end <= n_; ++end) {
                if (Low(false, point + 1, end) == kNever) continue;
                reached_ = std::max(reached_, end);
                chains.push_back({false, point + 1, end});
                if (end == n_) {
                    Offer(chains);
                } else {
                    Points(end, point, count + 1, chains);
                }
                chains.pop_back();
            }
            chains.pop_back();
        }
    }

    void Offer(const std::vector<TRefChain>& chains) {
        TRefPlan plan;
        plan.Chains = chains;
        plan.Count = p_.BothWays ? static_cast<int>(chains.size() / 2) : static_cast<int>(chains.size());
        for (const TRefChain& c : chains)
            plan.Highest = std::max(plan.Highest, Low(c.Backward, c.First, c.Last));
        if (!best_ || Better(plan, *best_)) best_ = plan;
    }

    // Fewer, then a lower highest voltage, then the chains from the line's end as long as they can be.
    static bool Better(const TRefPlan& a, const TRefPlan& b) {
        if (a.Count != b.Count) return a.Count < b.Count;
        if (a.Highest != b.Highest) return a.Highest < b.Highest;
        for (size_t i = a.Chains.size(); i-- > 0;)
            if (a.Chains[i].Length() != b.Chains[i].Length())
                return a.Chains[i].Length() > b.Chains[i].Length();
        return false;
    }

    const TLine& line_;
    TPlanSettings p_;
    int n_;
    int reached_ = 0;
    std::optional<TRefPlan> best_;
    std::map<std::tuple<bool, int, int>, int64_t> lows_;
};

// ---- random small lines with the odd cases -----------------------------------------------------------

enum class TKind { Ordinary, Lossless, NearRating, TinyVoltage, Mixed };

struct TSmallCase {
    std::string Name;
    TKind Kind;
    bool BothWays;
    int Lines;
    int MaxRegenerators;
};

void PrintTo(const TSmallCase& c, std::ostream* os) {
    *os << c.Name;
}

TLine SmallLine(std::mt19937_64& rng, TKind kind, int n, TPlanSettings& p) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    TLine line;
    p.Is75W = rng() % 3 == 0;
    p.Choke = static_cast<TChoke>(rng() % 4);
    const double rating = p.Is75W ? 75.0 : 150.0;
    for (int k = 0; k < n; ++k) {
        TLineSection s;
        s.LengthKnown = rng() % 2 == 0;
        s.Reg.RR_LEN = 0.5 + 4.0 * unit(rng);
        switch (kind) {
        case TKind::Ordinary:
            s.Reg.RR = static_cast<int32_t>(rng() % 600);
            s.Reg.RL_P = 40.0 * unit(rng);
            break;
        case TKind::Lossless: // the rounding of the supply power decides each voltage anew
            s.Reg.RR = 0;
            s.Reg.RL_P = rng() % 4 == 0 ? 0.0 : (rating + 0.5) / static_cast<double>(1 + rng() % 4);
            break;
        case TKind::NearRating:
            s.Reg.RR = static_cast<int32_t>(rng() % 3);
            s.Reg.RL_P =
                (rating + 0.5) / static_cast<double>(1 + rng() % 3) * (1.0 + 1e-6 * (unit(rng) - 0.5));
            break;
        case TKind::TinyVoltage:
            s.Reg.RR = static_cast<int32_t>(rng() % 20);
            s.Reg.RL_P = 0.5 * unit(rng);
            break;
        case TKind::Mixed:
            s.Reg.RR = rng() % 3 == 0 ? 0 : static_cast<int32_t>(rng() % 2000);
            s.Reg.RL_P = rng() % 3 == 0 ? 0.0 : 60.0 * unit(rng);
            break;
        }
        line.Sections.push_back(s);
    }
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
        p.HighestVoltage = kTops[rng() % std::size(kTops)];
        break;
    }
    }
    return line;
}

class PlanExhaustive : public ::testing::TestWithParam<TSmallCase> {};

TEST_P(PlanExhaustive, FewestThenLowestThenLongestFromTheEnd) {
    const TSmallCase& c = GetParam();
    std::mt19937_64 rng(0x5eed + static_cast<uint64_t>(c.Kind) * 31 + (c.BothWays ? 7 : 0));
    int planned = 0;
    for (int i = 0; i < c.Lines; ++i) {
        TPlanSettings p;
        p.BothWays = c.BothWays;
        const int n = 1 + static_cast<int>(rng() % static_cast<uint64_t>(c.MaxRegenerators));
        const TLine line = SmallLine(rng, c.Kind, n, p);
        SCOPED_TRACE("line " + std::to_string(i) + ", " + std::to_string(n) + " regenerators, up to " +
                     std::to_string(p.HighestVoltage) + " V");
        TExhaustive ref(line, p);
        const std::optional<TRefPlan> best = ref.Best();
        const TFeedingPlan plan = PlanFeeding(line, p);
        if (!best) {
            ASSERT_EQ(plan.Outcome, TOutcome::Unfeedable);
            EXPECT_EQ(plan.Regenerator, ref.Reached() + 1);
            EXPECT_EQ(ref.Low(false, plan.Regenerator, plan.Regenerator), kNever);
            EXPECT_FALSE(plan.AloneAtHighest.Fed());
            EXPECT_EQ(plan.AloneAtHighest.U_RP, p.HighestVoltage);
            continue;
        }
        ++planned;
        ASSERT_EQ(plan.Outcome, TOutcome::Planned);
        EXPECT_EQ(c.BothWays ? plan.FeedingPoints : plan.Sources, best->Count);
        EXPECT_EQ(plan.HighestU, best->Highest);
        std::vector<TRefChain> expected;
        for (const TRefChain& rc : best->Chains)
            if (rc.Length() > 0) expected.push_back(rc);
        ASSERT_EQ(plan.Chains.size(), expected.size());
        for (size_t k = 0; k < expected.size(); ++k) {
            const TPlannedChain& got = plan.Chains[k];
            const TRefChain& want = expected[k];
            EXPECT_EQ(got.First, want.First) << "chain " << k;
            EXPECT_EQ(got.Last, want.Last) << "chain " << k;
            EXPECT_EQ(got.Direction == TFeedDirection::Backward, want.Backward) << "chain " << k;
            EXPECT_EQ(got.FeedingPoint, want.Backward ? want.Last : want.First - 1) << "chain " << k;
            EXPECT_EQ(got.U_RP, ref.Low(want.Backward, want.First, want.Last)) << "chain " << k;
        }
    }
    EXPECT_GT(planned, 0); // the cases are made so that most lines can be planned
}

INSTANTIATE_TEST_SUITE_P(SmallLines, PlanExhaustive,
                         ::testing::Values(TSmallCase{"OrdinaryOneWay", TKind::Ordinary, false, 40, 12},
                                           TSmallCase{"OrdinaryBothWays", TKind::Ordinary, true, 30, 10},
                                           TSmallCase{"LosslessOneWay", TKind::Lossless, false, 30, 10},
                                           TSmallCase{"LosslessBothWays", TKind::Lossless, true, 25, 9},
                                           TSmallCase{"NearRatingOneWay", TKind::NearRating, false, 30, 12},
                                           TSmallCase{"NearRatingBothWays", TKind::NearRating, true, 25, 10},
                                           TSmallCase{"TinyVoltageOneWay", TKind::TinyVoltage, false, 30, 12},
                                           TSmallCase{"TinyVoltageBothWays", TKind::TinyVoltage, true, 25,
                                                      10},
                                           TSmallCase{"MixedOneWay", TKind::Mixed, false, 30, 12},
                                           TSmallCase{"MixedBothWays", TKind::Mixed, true, 25, 10}),
                         [](const auto& info) { return info.param.Name; });

// ---- plans of larger lines, chain by chain as the window calculates them -------------------------------

struct TLineCase {
    std::string Name;
    int Regenerators;
    double LowWatts;
    double HighWatts;
    int32_t Highest;
    bool BothWays;
    bool Is75W;
    TChoke Choke;
};

void PrintTo(const TLineCase& c, std::ostream* os) {
    *os << c.Name;
}

// The calculation of the window at u: no limit broken.
bool WindowFeeds(const TChainInputs& in, int32_t u, TResults* shown = nullptr, TCalcState* state = nullptr) {
    auto s = std::make_unique<TCalcState>();
    TChainInputs at = in;
    at.U_RP = u;
    SetChainInputs(*s, at);
    const TResults r = Calculate(*s, at.Is75W, at.Choke);
    if (shown != nullptr) *shown = r;
    if (state != nullptr) *state = *s;
    return r.Finished() && r.Verdict && !r.Verdict->Any();
}

class PlanOfLine : public ::testing::TestWithParam<TLineCase> {};

TEST_P(PlanOfLine, EveryChainIsFedAtItsVoltageAndNotAVoltBelow) {
    const TLineCase& c = GetParam();
    TPlanSettings p;
    p.HighestVoltage = c.Highest;
    p.BothWays = c.BothWays;
    p.Is75W = c.Is75W;
    p.Choke = c.Choke;
    const TLine line = test::RealisticLine(c.Regenerators, 101 + static_cast<uint64_t>(c.Regenerators),
                                           c.LowWatts, c.HighWatts);
    const TFeedingPlan plan = PlanFeeding(line, p);
    ASSERT_EQ(plan.Outcome, TOutcome::Planned);
    int next = 1;
    int points = 0;
    int lastPoint = -1;
    int32_t highest = 0;
    double km = 0.0;
    for (const TPlannedChain& chain : plan.Chains) {
        SCOPED_TRACE("chain R" + std::to_string(chain.First) + "-R" + std::to_string(chain.Last));
        // Every regenerator in exactly one chain, in line order, a chain at most MaxRegs long.
        ASSERT_EQ(chain.First, next);
        ASSERT_LE(chain.First, chain.Last);
        ASSERT_LE(chain.Count(), MaxRegs);
        next = chain.Last + 1;
        const bool backward = chain.Direction == TFeedDirection::Backward;
        ASSERT_TRUE(c.BothWays || !backward);
        EXPECT_EQ(chain.FeedingPoint, backward ? chain.Last : chain.First - 1);
        if (chain.FeedingPoint != lastPoint) ++points;
        lastPoint = chain.FeedingPoint;
        // The figures the window and the exports show.
        double power = 0.0;
        double length = 0.0;
        for (int k = chain.First; k <= chain.Last; ++k) {
            power += line.Sections[static_cast<size_t>(k - 1)].Reg.RL_P;
            length += line.Sections[static_cast<size_t>(k - 1)].Reg.RR_LEN;
        }
        EXPECT_DOUBLE_EQ(chain.TotalPower, power);
        if (chain.Length) {
            EXPECT_NEAR(*chain.Length, length, 1e-9);
        }
        // The chain as the window calculates it: fed at its voltage and not a volt below.
        TChainInputs in;
        for (int k = 0; k < chain.Count(); ++k)
            in.Regs.push_back(
                line.Sections[static_cast<size_t>((backward ? chain.Last - k : chain.First + k) - 1)].Reg);
        in.Is75W = p.Is75W;
        in.Choke = p.Choke;
        EXPECT_EQ(ChainInputsOf(line, p, chain.Direction, chain.First, chain.Last, chain.U_RP), [&] {
            TChainInputs at = in;
            at.U_RP = chain.U_RP;
            return at;
        }());
        TResults shown;
        auto state = std::make_unique<TCalcState>();
        ASSERT_TRUE(WindowFeeds(in, chain.U_RP, &shown, state.get()));
        EXPECT_TRUE(chain.U_RP == 1 || !WindowFeeds(in, chain.U_RP - 1));
        EXPECT_LE(chain.U_RP, p.HighestVoltage);
        EXPECT_EQ(chain.Verdict.U_Calc, shown.U_Calc);
        EXPECT_EQ(chain.Verdict.SupplyCurrent, shown.SupplyCurrent);
        EXPECT_EQ(chain.Verdict.SupplyPower, shown.SupplyPower);
        ASSERT_EQ(chain.Voltages.size(), static_cast<size_t>(chain.Count()));
        for (int k = 1; k <= chain.Count(); ++k) {
            const int regenerator = backward ? chain.Last - k + 1 : chain.First + k - 1;
            EXPECT_EQ(chain.Voltages[static_cast<size_t>(regenerator - chain.First)],
                      state->Regs[static_cast<size_t>(k)].RL_U);
        }
        if (chain.PointDistance) {
            double distance = 0.0;
            for (int k = 1; k <= chain.FeedingPoint; ++k)
                distance += line.Sections[static_cast<size_t>(k - 1)].Reg.RR_LEN;
            EXPECT_NEAR(*chain.PointDistance, distance, 1e-9);
        }
        highest = std::max(highest, chain.U_RP);
        km += length;
    }
    EXPECT_EQ(next, c.Regenerators + 1);
    EXPECT_EQ(plan.FeedingPoints, points);
    EXPECT_EQ(plan.Sources, static_cast<int>(plan.Chains.size()));
    EXPECT_EQ(plan.HighestU, highest);
    if (plan.LineLengthKnown) {
        EXPECT_NEAR(plan.LineLength, km, 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(
    RealisticLines, PlanOfLine,
    ::testing::Values(TLineCase{"OneWay2000V", 400, 3.0, 8.0, 2000, false, false, TChoke::R16},
                      TLineCase{"BothWays2000V", 400, 3.0, 8.0, 2000, true, false, TChoke::R16},
                      TLineCase{"OneWay1000V75W", 300, 3.0, 8.0, 1000, false, true, TChoke::R24},
                      TLineCase{"BothWays5000VNoChoke", 300, 3.0, 8.0, 5000, true, false, TChoke::None},
                      TLineCase{"LightOneWay", 500, 0.3, 1.0, 2000, false, false, TChoke::R16},
                      TLineCase{"LightBothWays", 500, 0.3, 1.0, 2000, true, false, TChoke::R6}),
    [](const auto& info) { return info.param.Name; });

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

TEST_P(UnfeedableLine, NamesTheRegeneratorAndItsOwnLimit) {
    const TUnfeedableCase& c = GetParam();
    TLine line = test::RealisticLine(60, 5);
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
    const auto alone = ChainState(line, false, c.Expected, c.Expected);
    const TFeedVerdict v = FeedVerdictAt(*alone, p.Choke, p.Is75W, p.HighestVoltage);
    EXPECT_EQ(plan.AloneAtHighest.U_Calc, v.U_Calc);
    EXPECT_EQ(plan.AloneAtHighest.SupplyPower, v.SupplyPower);
    EXPECT_EQ(plan.AloneAtHighest.U_RP, p.HighestVoltage);
}

INSTANTIATE_TEST_SUITE_P(Lines, UnfeedableLine,
                         ::testing::Values(TUnfeedableCase{"TooPowerfulOneWay", false, 2000, 17, 17, true},
                                           TUnfeedableCase{"TooPowerfulBothWays", true, 2000, 17, 17, true},
                                           TUnfeedableCase{"TooPowerfulFirst", true, 2000, 1, 1, true},
                                           TUnfeedableCase{"TooPowerfulLast", false, 2000, 60, 60, true},
                                           TUnfeedableCase{"TooLowVoltageOneWay", false, 5, 0, 1, false},
                                           TUnfeedableCase{"TooLowVoltageBothWays", true, 5, 0, 1, false}),
                         [](const auto& info) { return info.param.Name; });

// ---- lines the plan refuses ---------------------------------------------------------------------------

struct TRefusalCase {
    std::string Name;
    std::function<void(TLine&, TPlanSettings&)> Spoil;
    TRefusal Refusal;
    int Regenerator;
};

void PrintTo(const TRefusalCase& c, std::ostream* os) {
    *os << c.Name;
}

class RefusedLine : public ::testing::TestWithParam<TRefusalCase> {};

TEST_P(RefusedLine, SaysWhyAndWhere) {
    const TRefusalCase& c = GetParam();
    TLine line = test::RealisticLine(30, 9);
    TPlanSettings p;
    c.Spoil(line, p);
    const TFeedingPlan plan = PlanFeeding(line, p);
    EXPECT_EQ(plan.Outcome, TOutcome::Refused);
    EXPECT_EQ(plan.Refusal, c.Refusal);
    EXPECT_EQ(plan.Regenerator, c.Regenerator);
    EXPECT_TRUE(plan.Chains.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedLine,
    ::testing::Values(TRefusalCase{"Empty", [](TLine& l, TPlanSettings&) { l.Sections.clear(); },
                                   TRefusal::NoRegenerators, 0},
                      TRefusalCase{"TooLong",
                                   [](TLine& l, TPlanSettings&) {
                                       l.Sections.resize(kMaxLineRegenerators + 1, l.Sections[0]);
                                   },
                                   TRefusal::TooLong, 0},
                      TRefusalCase{"NegativePower",
                                   [](TLine& l, TPlanSettings&) { l.Sections[11].Reg.RL_P = -0.5; },
                                   TRefusal::NotPhysical, 12},
                      TRefusalCase{"NaNPower",
                                   [](TLine& l, TPlanSettings&) { l.Sections[4].Reg.RL_P = std::nan(""); },
                                   TRefusal::NotPhysical, 5},
                      TRefusalCase{"ResistanceBelowTheChokes",
                                   [](TLine& l, TPlanSettings& p) {
                                       p.Choke = TChoke::R24;
                                       l.Sections[2].Reg.RR = -40; // with the chokes' 48 ohms still a line
                                       l.Sections[7].Reg.RR = -49;
                                   },
                                   TRefusal::NotPhysical, 8},
                      TRefusalCase{"NoVoltage", [](TLine&, TPlanSettings& p) { p.HighestVoltage = 0; },
                                   TRefusal::NoSupply, 0}),
    [](const auto& info) { return info.param.Name; });

// ---- the proofs the search rests on, against the calculation -----------------------------------------

struct TRecords {
    std::vector<double> Ohms;
    std::vector<double> Watts;
    TChainRecords View() const { return {Ohms, Watts}; }
};

TRecords RecordsOf(const TCalcState& s, TChoke choke) {
    TRecords r;
    for (int k = 1; k <= s.NumRegs; ++k) {
        r.Ohms.push_back(
            static_cast<double>(int64_t{s.Regs[static_cast<size_t>(k)].RR} + ChokeLoopOhms(choke)));
        r.Watts.push_back(s.Regs[static_cast<size_t>(k)].RL_P);
    }
    return r;
}

// Random chains of the kinds the small lines have, up to 40 regenerators.
TEST(PlanProofs, RuleOutOnlyVoltagesTheCalculationDoesNotFeed) {
    std::mt19937_64 rng(77);
    int ruledOut = 0;
    for (int i = 0; i < 120; ++i) {
        TPlanSettings p;
        const auto kind = static_cast<TKind>(i % 5);
        const TLine line = SmallLine(rng, kind, 1 + static_cast<int>(rng() % 40), p);
        p.HighestVoltage = std::min(p.HighestVoltage, 700);
        const int n = static_cast<int>(line.Sections.size());
        const auto s = ChainState(line, false, 1, n);
        const TRecords r = RecordsOf(*s, p.Choke);
        SCOPED_TRACE("chain " + std::to_string(i));
        // The sums, as the plan forms them from the far end.
        TChainSums sums;
        for (int k = n - 1; k >= 0; --k) {
            sums.Watts += r.Watts[static_cast<size_t>(k)];
            sums.Losses += r.Ohms[static_cast<size_t>(k)] * sums.Watts;
        }
        const int32_t firstStep = FirstStepBound(sums.Losses);
        const bool tooMuch = DrawsTooMuch(sums.Watts, PowerLimit(p.Is75W));
        const int64_t open = FirstStepOpen(r.View(), 1, p.HighestVoltage);
        const int32_t t = std::max<int32_t>(
            1, static_cast<int32_t>(std::min<int64_t>(open, p.HighestVoltage) + rng() % 200));
        const bool limits = open <= p.HighestVoltage && t <= p.HighestVoltage &&
                            LimitsRefute(r.View(), static_cast<int32_t>(open), t, PowerLimit(p.Is75W));
        for (int32_t u = 1; u <= p.HighestVoltage; ++u) {
            const bool ruled = u < firstStep || tooMuch || u < open || (limits && u >= open && u <= t);
            if (!ruled) continue;
            ++ruledOut;
            const TFeedVerdict v = FeedVerdictAt(*s, p.Choke, p.Is75W, u);
            ASSERT_FALSE(v.Fed()) << "at " << u << " V";
            if (u < firstStep || u < open) {
                EXPECT_TRUE(v.Fault != TCalcFault::None || v.Limits.VoltageBroken) << u;
            }
        }
    }
    EXPECT_GT(ruledOut, 1000);
}

// The family property: a chain longer at the source end computes, at the same x, at least the needed
// voltage and the supply current of the shorter one, bit for bit.
TEST(PlanProofs, ALongerChainNeedsAtLeastAsMuchAtTheSameStep) {
    std::mt19937_64 rng(78);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 300; ++i) {
        TPlanSettings p;
        const TLine line = SmallLine(rng, static_cast<TKind>(i % 5), 2 + static_cast<int>(rng() % 60), p);
        const int n = static_cast<int>(line.Sections.size());
        const int cut = 1 + static_cast<int>(rng() % static_cast<uint64_t>(n - 1));
        const bool backward = rng() % 2 == 0;
        // The same far end: forward chains end at n, backward ones reach back to regenerator 1.
        const auto longer = backward ? ChainState(line, true, 1, n) : ChainState(line, false, 1, n);
        const auto shorter =
            backward ? ChainState(line, true, 1, cut) : ChainState(line, false, n - cut + 1, n);
        longer->LrpLoopOhms = shorter->LrpLoopOhms = ChokeLoopOhms(p.Choke);
        const double x = std::ldexp(0.5 + unit(rng), static_cast<int>(rng() % 14));
        try {
            EvaluateChain(*longer, x);
        } catch (const EMathError&) {
            continue;
        }
        EvaluateChain(*shorter, x);
        EXPECT_GE(longer->U_Calc, shorter->U_Calc) << i;
        EXPECT_GE(longer->Regs[1].RR_I, shorter->Regs[1].RR_I) << i;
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
        tenthsOfKm += std::llround(s.Reg.RR_LEN * 10);
        tenthsOfWatt += std::llround(s.Reg.RL_P * 10);
    }
    EXPECT_EQ(tenthsOfKm, 5010);
    EXPECT_EQ(tenthsOfWatt, 11000);
}

// ---- progress and cancel ----------------------------------------------------------------------------

class TRecordingProgress : public TCalcProgress {
public:
    void Report(int64_t done, int64_t total) override {
        EXPECT_LE(done, total);
        EXPECT_GE(done, lastDone_);
        lastDone_ = done;
        ++reports_;
        if (reports_ == cancelAt_) RequestCancel();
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
        EXPECT_EQ(cancelling.reports_, 3);
    }
}

// A cancel asked for from another thread while the plan runs: the plan waits at its first report of
// work done until the other thread has asked.
class TWaitingProgress : public TCalcProgress {
public:
    void Report(int64_t done, int64_t total) override {
        TCalcProgress::Report(done, total);
        if (done > 0 && !running_.exchange(true)) {
            started_.set_value();
            asked_.get_future().wait();
        }
    }
    std::atomic<bool> running_{false};
    std::promise<void> started_;
    std::promise<void> asked_;
};

TEST(PlanProgress, AnotherThreadStopsIt) {
    const TLine line = test::RealisticLine(3000, 4, 0.3, 1.0);
    TWaitingProgress progress;
    std::thread stopper([&] {
        progress.started_.get_future().wait();
        progress.RequestCancel();
        progress.asked_.set_value();
    });
    EXPECT_THROW(PlanFeeding(line, {}, &progress), ECalculationCancelled);
    if (!progress.running_.exchange(true)) progress.started_.set_value(); // the plan never got that far
    stopper.join();
}

} // namespace
} // namespace dp
