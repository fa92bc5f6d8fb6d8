// The feeding plan against an exhaustive search over every split of small lines, and every chain of the
// plans of larger lines calculated as the window calculates it.
#include "calc/plan.h"
#include "calc/plan_bounds.h"
#include "calc/solver.h"
#include "tests/support/lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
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
    TExhaustive(const TLine& line, const TPlanSettings& p) : line_(line), p_(p), n_(static_cast<int>(line.Sections.size())) {}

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
        for (const TRefChain& c : chains) plan.Highest = std::max(plan.Highest, Low(c.Backward, c.First, c.Last));
        if (!best_ || Better(plan, *best_)) best_ = plan;
    }

    // Fewer, then a lower highest voltage, then the chains from the line's end as long as they can be.
    static bool Better(const TRefPlan& a, const TRefPlan& b) {
        if (a.Count != b.Count) return a.Count < b.Count;
        if (a.Highest != b.Highest) return a.Highest < b.Highest;
        for (size_t i = a.Chains.size(); i-- > 0;)
            if (a.Chains[i].Length() != b.Chains[i].Length()) return a.Chains[i].Length() > b.Chains[i].Length();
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
            s.Reg.RL_P = (rating + 0.5) / static_cast<double>(1 + rng() % 3) * (1.0 + 1e-6 * (unit(rng) - 0.5));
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
        p.HighestVoltage = rng() % 4 == 0 ? 1 + static_cast<int32_t>(rng() % 200) : 300 + static_cast<int32_t>(rng() % 2200);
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

INSTANTIATE_TEST_SUITE_P(
    SmallLines, PlanExhaustive,
    ::testing::Values(TSmallCase{"OrdinaryOneWay", TKind::Ordinary, false, 40, 12},
                      TSmallCase{"OrdinaryBothWays", TKind::Ordinary, true, 30, 10},
                      TSmallCase{"LosslessOneWay", TKind::Lossless, false, 30, 10},
                      TSmallCase{"LosslessBothWays", TKind::Lossless, true, 25, 9},
                      TSmallCase{"NearRatingOneWay", TKind::NearRating, false, 30, 12},
                      TSmallCase{"NearRatingBothWays", TKind::NearRating, true, 25, 10},
                      TSmallCase{"TinyVoltageOneWay", TKind::TinyVoltage, false, 30, 12},
                      TSmallCase{"TinyVoltageBothWays", TKind::TinyVoltage, true, 25, 10},
                      TSmallCase{"MixedOneWay", TKind::Mixed, false, 30, 12},
                      TSmallCase{"MixedBothWays", TKind::Mixed, true, 25, 10}),
    [](const auto& info) { return info.param.Name; });

} // namespace
} // namespace dp
