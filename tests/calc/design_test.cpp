// Design answers against plain scans: every supply voltage calculated by the step-by-step rule and judged
// by the limits, every count of added regenerators likewise, the nose point against a dense look at the
// chain's curve, and the bounds the search proves ranges with against the steps themselves.
#include "calc/chain_bounds.h"
#include "calc/chain_step.h"
#include "calc/design.h"
#include "calc/limits.h"
#include "calc/solver.h"
#include "tests/calc/differential.h"
#include "tests/support/chain.h"
#include "util/math_errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace dp {
namespace {

using test::MakeChain;

constexpr int32_t kTop = std::numeric_limits<int32_t>::max();

// The program's verdict at u by the step-by-step loop: fed when it neither faults nor breaks a limit.
bool FedByTheRule(TCalcState& s, int32_t u, bool is75W) {
    s.U_RP = u;
    try {
        RunStepsLiteral(s);
        return !JudgeLimits(s.Regs[1].RR_I, s.U_Calc, s.StepCount, is75W).Any();
    } catch (const EMathError&) {
        return false;
    }
}

// Every voltage from 1 to top: the lowest that feeds, the first above it that does not (0: none), and
// how often the verdict changes.
struct TScan {
    int32_t Lowest = 0;
    int32_t FirstUnfedAbove = 0;
    int Changes = 0;
};

TScan PlainScan(const TCalcState& chain, bool is75W, int32_t top) {
    auto s = std::make_unique<TCalcState>(chain);
    TScan scan;
    bool previous = false;
    for (int32_t u = 1; u <= top; ++u) {
        const bool fed = FedByTheRule(*s, u, is75W);
        if (fed != previous) ++scan.Changes;
        previous = fed;
        if (scan.Lowest == 0) {
            if (fed) scan.Lowest = u;
        } else if (!fed && scan.FirstUnfedAbove == 0) {
            scan.FirstUnfedAbove = u;
        }
    }
    return scan;
}

// mayRunOut: the search may stop above the lowest voltage for its work (where what it says up to there
// must hold).
::testing::AssertionResult MatchesScan(const TFeedingVoltages& found, const TScan& scan,
                                       bool mayRunOut = false) {
    using TLowest = TFeedingVoltages::TLowest;
    using TAbove = TFeedingVoltages::TAbove;
    if (scan.Lowest == 0) {
        if (found.Outcome != TLowest::None)
            return ::testing::AssertionFailure()
                   << "no voltage feeds, outcome " << static_cast<int>(found.Outcome);
        if (found.CheckedUpTo != found.Top)
            return ::testing::AssertionFailure() << "checked " << found.CheckedUpTo;
        return ::testing::AssertionSuccess();
    }
    if (found.Outcome != TLowest::Found || found.Lowest != scan.Lowest)
        return ::testing::AssertionFailure() << "lowest " << scan.Lowest << ", found outcome "
                                             << static_cast<int>(found.Outcome) << " lowest " << found.Lowest;
    if (mayRunOut && found.Above == TAbove::Undetermined) {
        if (found.CheckedUpTo < found.Lowest ||
            (scan.FirstUnfedAbove != 0 && found.CheckedUpTo >= scan.FirstUnfedAbove))
            return ::testing::AssertionFailure()
                   << "fed up to " << found.CheckedUpTo << ", first unfed above " << scan.FirstUnfedAbove;
    } else if (scan.FirstUnfedAbove == 0) {
        if (found.Above != TAbove::StaysFed)
            return ::testing::AssertionFailure()
                   << "stays fed, found " << static_cast<int>(found.Above) << " at " << found.FirstUnfedAbove;
    } else if (found.Above != TAbove::StopsAt || found.FirstUnfedAbove != scan.FirstUnfedAbove) {
        return ::testing::AssertionFailure()
               << "first unfed above " << scan.FirstUnfedAbove << ", found " << static_cast<int>(found.Above)
               << " at " << found.FirstUnfedAbove;
    }
    return ::testing::AssertionSuccess();
}

// ---- the lowest feeding voltage against a plain scan -------------------------------------------------

struct TScanCase {
    std::string Name;
    std::function<std::unique_ptr<TCalcState>()> Make;
    bool Is75W = false;
    int32_t Top = 0;
    bool Gaps = false;      // the fed voltages are not one interval
    bool MayRunOut = false; // slow arithmetic: the search may run out of work above the lowest voltage
};

std::unique_ptr<TCalcState> Equal(int n, int32_t rr, double p, int32_t loopOhms) {
    auto s = MakeChain(n, 1, loopOhms);
    for (int k = 1; k <= n; ++k) {
        s->Regs[static_cast<size_t>(k)].RR = rr;
        s->Regs[static_cast<size_t>(k)].RL_P = p;
    }
    return s;
}

// A few regenerators of ordinary sizes, some sections and powers zero.
std::unique_ptr<TCalcState> RandomSmall(uint64_t seed) {
    std::mt19937_64 rng(seed);
    const int n = 1 + static_cast<int>(rng() % 4);
    auto s = MakeChain(n, 1, test::kChokeLoopOhms[rng() % 4]);
    for (int k = 1; k <= n; ++k) {
        TRegenerator& r = s->Regs[static_cast<size_t>(k)];
        r.RR = rng() % 5 == 0 ? 0 : static_cast<int32_t>(rng() % 700);
        r.RL_P = rng() % 6 == 0 ? 0.0 : 0.5 * static_cast<double>(rng() % 40);
    }
    return s;
}

// Chains of one to five regenerators with values of every size: sections of no, ordinary and nearly
// the largest resistance, powers of none, ordinary, tiny (below the normal range of doubles too) and
// huge.
std::unique_ptr<TCalcState> RandomOdd(uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int n = 1 + static_cast<int>(rng() % 5);
    auto s = MakeChain(n, 1, test::kChokeLoopOhms[rng() % 4]);
    for (int k = 1; k <= n; ++k) {
        TRegenerator& r = s->Regs[static_cast<size_t>(k)];
        const uint64_t ohms = rng() % 6;
        r.RR = ohms == 0  ? 0
               : ohms < 4 ? static_cast<int32_t>(rng() % 3000)
                          : static_cast<int32_t>(rng() % 2147483600);
        switch (rng() % 7) {
        case 0:
            r.RL_P = 0.0;
            break;
        case 1:
        case 2:
            r.RL_P = 50 * unit(rng);
            break;
        case 3:
            r.RL_P = std::pow(10.0, -300 * unit(rng));
            break;
        case 4: // below the normal range
            r.RL_P = std::ldexp(1.0 + unit(rng), -1074 + static_cast<int>(rng() % 60));
            break;
        default:
            r.RL_P = std::pow(10.0, 300 * unit(rng));
            break;
        }
    }
    return s;
}

// Three regenerators behind "16 SM" chokes, the last of a power below the normal range of doubles: its
// current at a tiny voltage drops the next one's voltage to the nose of the two in front, a second
// valley of the needed voltage far above the first.
std::unique_ptr<TCalcState> SubnormalLast() {
    auto s = Equal(3, 0, 0.0, 32);
    s->Regs[1].RR = 1000;
    s->Regs[1].RL_P = 14.0;
    s->Regs[2].RR = 500;
    s->Regs[2].RL_P = 12.0;
    s->Regs[3].RR = 2000;
    s->Regs[3].RL_P = 2e-317;
    return s;
}

class FeedingVoltagesTest : public ::testing::TestWithParam<TScanCase> {};

TEST_P(FeedingVoltagesTest, EqualPlainScanOfTheRule) {
    const TScanCase& c = GetParam();
    const auto s = c.Make();
    const TScan scan = PlainScan(*s, c.Is75W, c.Top);
    if (c.Gaps) {
        ASSERT_GT(scan.Changes, 2) << "the row is meant to have gaps";
    }
    TDesignLimits limits;
    limits.Top = c.Top;
    const TFeedingVoltages found =
        FindFeedingVoltages(*s, test::ChokeOfLoopOhms(s->LrpLoopOhms), c.Is75W, limits);
    EXPECT_TRUE(MatchesScan(found, scan, c.MayRunOut));
    if (found.Above == TFeedingVoltages::TAbove::StopsAt) {
        EXPECT_EQ(found.AtFirstUnfedAbove.U_RP, found.FirstUnfedAbove);
        EXPECT_FALSE(found.AtFirstUnfedAbove.Fed());
    }
}

std::vector<TScanCase> ScanCases() {
    std::vector<TScanCase> cases = {
        // The worked examples: regenerators of 256 ohms and 5.5 W behind "16 SM" chokes.
        {"one_regenerator", [] { return Equal(1, 256, 5.5, 32); }, false, 600},
        {"three_regenerators", [] { return Equal(3, 256, 5.5, 32); }, false, 900},
        {"ten_regenerators", [] { return Equal(10, 256, 5.5, 32); }, false, 1200},
        {"ten_regenerators_75W", [] { return Equal(10, 256, 5.5, 32); }, true, 1200},
        // Lossless sections with powers that sum to the rating and a half: the supply power is the
        // rating and a half within a rounding, which the limit's rounding to even then judges either way.
        {"lossless_150_5W", [] { return Equal(1, 0, 150.5, 0); }, false, 1400, true},
        {"lossless_75_5W_at_75W", [] { return Equal(1, 0, 75.5, 0); }, true, 800, true},
        {"lossless_43_by_3_5W", [] { return Equal(43, 0, 3.5, 0); }, false, 800, true},
        // The same powers with losses: the power stays above the rating at every voltage.
        {"lossy_43_by_3_5W", [] { return Equal(43, 256, 3.5, 32); }, false, 1500},
        {"no_power_drawn", [] { return Equal(3, 256, 0.0, 32); }, false, 300},
        {"current_limit_only", [] { return Equal(2, 0, 40.0, 12); }, false, 800},
        {"negative_section_with_choke", [] { return Equal(2, -20, 5.5, 48); }, false, 600},
        // Arithmetic below the normal range of doubles, which the searches charge at its cost.
        {"subnormal_last_power", SubnormalLast, false, 900, false, true},
    };
    for (uint64_t seed = 1; seed <= 8; ++seed)
        cases.push_back(
            {"random_" + std::to_string(seed), [seed] { return RandomSmall(seed); }, seed % 2 == 0, 2500});
    for (uint64_t seed = 1; seed <= 6; ++seed)
        cases.push_back(
            {"odd_" + std::to_string(seed), [seed] { return RandomOdd(seed); }, seed % 2 == 0, 600});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Chains, FeedingVoltagesTest, ::testing::ValuesIn(ScanCases()),
                         [](const auto& info) { return info.param.Name; });

// The ten regenerators of the worked examples over the whole 32-bit range: 551 V fails although the
// chain has an operating point from 547 V on, and every voltage from 552 V up feeds it. The fast loop
// checks a sample of the range the plain scan cannot reach.
TEST(FeedingVoltages, TenRegeneratorsOverTheWholeRange) {
    const auto s = Equal(10, 256, 5.5, 32);
    const TFeedingVoltages found = FindFeedingVoltages(*s, TChoke::R16, false);
    ASSERT_EQ(found.Outcome, TFeedingVoltages::TLowest::Found);
    EXPECT_EQ(found.Lowest, 552);
    EXPECT_EQ(found.Above, TFeedingVoltages::TAbove::StaysFed);
    EXPECT_EQ(found.CheckedUpTo, kTop);
    EXPECT_TRUE(FeedVerdictAt(*s, TChoke::R16, false, 551).Limits.VoltageBroken);
    for (int32_t u : {552, 553, 1000, 65536, 1000003, 123456789, kTop - 1, kTop})
        EXPECT_TRUE(FeedVerdictAt(*s, TChoke::R16, false, u).Fed()) << u;
    EXPECT_EQ(FindNosePoint(*s, TChoke::R16).LowestWholeVoltage, 547);
}

// The needed voltage the log shows is that of the first step, and entering it starts the loop at half
// of it: two regenerators of 500 ohms and 2 W at 100 V need 107 V, which fails; 108 V is the lowest.
TEST(FeedingVoltages, TheLogsNeededVoltageCanStillFail) {
    const auto s = Equal(2, 500, 2.0, 32);
    const TFeedVerdict at100 = FeedVerdictAt(*s, TChoke::R16, false, 100);
    ASSERT_EQ(at100.StepCount, 1);
    const auto hint = static_cast<int32_t>(std::nearbyint(at100.U_Calc));
    EXPECT_EQ(hint, 107);
    EXPECT_TRUE(FeedVerdictAt(*s, TChoke::R16, false, hint).Limits.VoltageBroken);
    const TFeedingVoltages found = FindFeedingVoltages(*s, TChoke::R16, false);
    EXPECT_EQ(found.Lowest, 108);
    EXPECT_EQ(PlainScan(*s, false, 200).Lowest, 108);
}

// No voltage feeds: the verdict at the top says why, with the figures the window phrases.
TEST(FeedingVoltages, NoVoltageFeedsAndWhy) {
    {
        SCOPED_TRACE("power: 200 regenerators of 5.5 W on a 150 W source");
        const auto s = Equal(200, 256, 5.5, 32);
        const TFeedingVoltages found = FindFeedingVoltages(*s, TChoke::R16, false);
        EXPECT_EQ(found.Outcome, TFeedingVoltages::TLowest::None);
        EXPECT_DOUBLE_EQ(found.DrawnPower, 1100.0);
        EXPECT_EQ(found.PowerRating, 150);
        EXPECT_EQ(found.AtTop.U_RP, kTop);
        EXPECT_TRUE(found.AtTop.Limits.PowerBroken);
        EXPECT_FALSE(found.AtTop.Limits.CurrentBroken);
        EXPECT_EQ(found.AtTop.SupplyPower, 1100);
    }
    {
        SCOPED_TRACE("power a half watt above the rating, 43 regenerators of 3.5 W");
        const auto s = Equal(43, 256, 3.5, 32);
        const TFeedingVoltages found = FindFeedingVoltages(*s, TChoke::R16, false);
        EXPECT_EQ(found.Outcome, TFeedingVoltages::TLowest::None);
        EXPECT_EQ(found.AtTop.SupplyPower, 151);
    }
    {
        SCOPED_TRACE("current: 5e8 W never fall below 210 mA up to the top");
        const auto s = Equal(1, 0, 5e8, 0);
        const TFeedingVoltages found = FindFeedingVoltages(*s, TChoke::None, false);
        EXPECT_EQ(found.Outcome, TFeedingVoltages::TLowest::None);
        EXPECT_TRUE(found.AtTop.Limits.CurrentBroken);
        EXPECT_GT(found.AtTop.SupplyCurrent, 0.21);
    }
    {
        SCOPED_TRACE("a calculation that faults at every voltage: the supply power overflows");
        const auto s = Equal(1, 2000000000, 1e200, 32);
        const TFeedingVoltages found = FindFeedingVoltages(*s, TChoke::R16, false);
        EXPECT_EQ(found.Outcome, TFeedingVoltages::TLowest::None);
        EXPECT_EQ(found.AtTop.Fault, TCalcFault::Overflow);
        EXPECT_EQ(FeedVerdictAt(*s, TChoke::R16, false, 1).Fault, TCalcFault::Overflow);
    }
}

// Chains of 200 regenerators are decided over the whole range within the default work, and the answer
// agrees with the calculation on both sides of it.
TEST(FeedingVoltages, LongChainsAreDecided) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int row = 0; row < 6; ++row) {
        SCOPED_TRACE(row);
        auto s = MakeChain(200, 1);
        for (int k = 1; k <= 200; ++k) {
            s->Regs[static_cast<size_t>(k)].RR = static_cast<int32_t>(rng() % 600);
            s->Regs[static_cast<size_t>(k)].RL_P = row == 0 ? 0.7525 : unit(rng) * (row < 4 ? 1.4 : 10.0);
        }
        const TFeedingVoltages found = FindFeedingVoltages(*s, TChoke::R24, row % 2 == 1);
        ASSERT_NE(found.Outcome, TFeedingVoltages::TLowest::Undetermined);
        if (found.Outcome == TFeedingVoltages::TLowest::None) continue;
        EXPECT_NE(found.Above, TFeedingVoltages::TAbove::Undetermined);
        EXPECT_TRUE(FeedVerdictAt(*s, TChoke::R24, row % 2 == 1, found.Lowest).Fed());
        EXPECT_FALSE(FeedVerdictAt(*s, TChoke::R24, row % 2 == 1, found.Lowest - 1).Fed());
    }
}

// With too little work the search stops, saying how far it got; what it says up to there is true.
TEST(FeedingVoltages, OutOfWorkSaysHowFarItGot) {
    const auto s = Equal(1, 0, 150.5, 0);
    const TScan scan = PlainScan(*s, false, 1200); // fed from 717 to 1120
    TDesignLimits limits;
    limits.Top = 1200;
    for (int64_t work : {100, 3000, 30000}) {
        SCOPED_TRACE(work);
        limits.VoltageWork = work;
        const TFeedingVoltages found = FindFeedingVoltages(*s, TChoke::None, false, limits);
        if (found.Outcome == TFeedingVoltages::TLowest::Undetermined) {
            EXPECT_LT(found.CheckedUpTo, scan.Lowest);
        } else {
            ASSERT_EQ(found.Outcome, TFeedingVoltages::TLowest::Found);
            EXPECT_EQ(found.Lowest, scan.Lowest);
            if (found.Above == TFeedingVoltages::TAbove::Undetermined) {
                EXPECT_GE(found.CheckedUpTo, found.Lowest);
                EXPECT_LT(found.CheckedUpTo, scan.FirstUnfedAbove);
            }
        }
    }
    limits.VoltageWork = 100;
    EXPECT_EQ(FindFeedingVoltages(*s, TChoke::None, false, limits).Outcome,
              TFeedingVoltages::TLowest::Undetermined);
}

// ---- refusals ------------------------------------------------------------------------------------------

TEST(DesignAnswers, RefuseWhatDescribesNoLine) {
    auto s = Equal(3, 256, 5.5, 32);
    s->U_RP = 370;
    {
        SCOPED_TRACE("a section below zero with its chokes");
        auto t = std::make_unique<TCalcState>(*s);
        t->Regs[2].RR = -40; // with the "16 SM" chokes -8 ohms
        const TDesignAnswers a = FindDesignAnswers(*t, TChoke::R16, false);
        EXPECT_EQ(a.Voltages.Refusal, TDesignRefusal::NotPhysical);
        EXPECT_EQ(a.Voltages.Unphysical, 2);
        EXPECT_EQ(a.Nose.Refusal, TDesignRefusal::NotPhysical);
        EXPECT_EQ(a.More.Refusal, TDesignRefusal::NotPhysical);
        // The "24" chokes lift it to 8 ohms.
        EXPECT_EQ(FindFeedingVoltages(*t, TChoke::R24, false).Refusal, TDesignRefusal::None);
    }
    {
        SCOPED_TRACE("a power below zero");
        auto t = std::make_unique<TCalcState>(*s);
        t->Regs[3].RL_P = -1.0;
        EXPECT_EQ(FindFeedingVoltages(*t, TChoke::R16, false).Unphysical, 3);
    }
    {
        SCOPED_TRACE("no regenerator");
        auto t = std::make_unique<TCalcState>(*s);
        t->NumRegs = 0;
        const TDesignAnswers a = FindDesignAnswers(*t, TChoke::R16, false);
        EXPECT_EQ(a.Voltages.Refusal, TDesignRefusal::NoRegenerators);
        EXPECT_EQ(a.Nose.Refusal, TDesignRefusal::NoRegenerators);
        EXPECT_EQ(a.More.Refusal, TDesignRefusal::NoRegenerators);
    }
    for (int32_t u : {0, -5}) {
        SCOPED_TRACE("no supply voltage");
        auto t = std::make_unique<TCalcState>(*s);
        t->U_RP = u;
        EXPECT_EQ(CountMoreRegenerators(*t, TChoke::R16, false).Refusal, TDesignRefusal::NoSupply);
    }
}

// ---- the nose point ------------------------------------------------------------------------------------

// The least needed voltage by brute force over every x a double holds: a coarse look for a reference
// voltage U (no x above U, and none below the loss of the last regenerator's current at U, can need
// less), a fine logarithmic grid between those, then golden sections in every valley of the grid.
// Infinite where no step is finite.
double BruteLeastNeeded(TCalcState& s) {
    const auto needed = [&](double x) {
        try {
            EvaluateChain(s, x);
            return s.U_Calc;
        } catch (const EMathError&) {
            return HUGE_VAL;
        }
    };
    double reference = HUGE_VAL;
    for (int e = -1074; e <= 1023; ++e) reference = std::min(reference, needed(std::ldexp(1.0, e)));
    if (!(reference < HUGE_VAL)) return HUGE_VAL;
    int last = s.NumRegs;
    while (last > 1 && s.Regs[static_cast<size_t>(last)].RL_P == 0.0) --last;
    double loss = 0.0;
    for (int k = 1; k <= last; ++k)
        loss += static_cast<double>(int64_t{s.Regs[static_cast<size_t>(k)].RR} + s.LrpLoopOhms);
    const double lowest =
        std::max(-1074.0, std::log2(loss) + std::log2(s.Regs[static_cast<size_t>(last)].RL_P) -
                              std::log2(reference) - 1.0);
    const double highest = std::log2(reference) + 1.0;
    std::vector<double> xs;
    std::vector<double> us;
    for (double t = lowest; t < highest; t += 0.0025) {
        xs.push_back(std::exp2(t));
        us.push_back(needed(xs.back()));
    }
    double best = reference;
    for (size_t i = 1; i + 1 < xs.size(); ++i) {
        if (!(us[i] < HUGE_VAL && us[i] <= us[i - 1] && us[i] <= us[i + 1])) continue;
        double a = xs[i - 1];
        double b = xs[i + 1];
        for (int step = 0; step < 100; ++step) {
            const double m1 = a + (b - a) * 0.381966;
            const double m2 = a + (b - a) * 0.618034;
            if (needed(m1) < needed(m2))
                b = m2;
            else
                a = m1;
        }
        best = std::min({best, us[i], needed(a)});
    }
    return best;
}

// The nose point is the brute force's least needed voltage, and its figures are those of one step.
::testing::AssertionResult IsTheLeastNeeded(const TCalcState& s, const TNosePoint& nose) {
    auto scratch = std::make_unique<TCalcState>(s);
    const double brute = BruteLeastNeeded(*scratch);
    if (!(brute < HUGE_VAL)) {
        if (nose.Kind == TNosePoint::TKind::Refused && nose.Refusal == TDesignRefusal::OutOfRange)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no finite step, kind " << static_cast<int>(nose.Kind);
    }
    if (nose.Kind == TNosePoint::TKind::Lossless) {
        // Every step needs its own x and no more.
        for (int e = -1074; e <= 1023; ++e) {
            const double x = std::ldexp(1.0, e);
            try {
                EvaluateChain(*scratch, x);
            } catch (const EMathError&) {
                continue;
            }
            if (scratch->U_Calc != x)
                return ::testing::AssertionFailure() << "lossless, but x " << x << " needs more";
        }
        return ::testing::AssertionSuccess();
    }
    if (nose.Kind != TNosePoint::TKind::Found)
        return ::testing::AssertionFailure() << "least " << brute << ", kind " << static_cast<int>(nose.Kind);
    if (!(std::fabs(nose.SupplyVoltage - brute) <= 1e-9 * brute))
        return ::testing::AssertionFailure()
               << "least " << brute << ", found " << nose.SupplyVoltage << " at x " << nose.LastVoltage;
    EvaluateChain(*scratch, nose.LastVoltage);
    if (scratch->U_Calc != nose.SupplyVoltage || scratch->Regs[1].RR_I != nose.SupplyCurrent)
        return ::testing::AssertionFailure() << "not the step at x " << nose.LastVoltage;
    if (nose.LowestWholeVoltage !=
        static_cast<int32_t>(std::min(2147483647.0, std::ceil(nose.SupplyVoltage))))
        return ::testing::AssertionFailure() << "whole voltage " << nose.LowestWholeVoltage;
    return ::testing::AssertionSuccess();
}

struct TNoseCase {
    std::string Name;
    std::function<std::unique_ptr<TCalcState>()> Make;
};

class NosePointTest : public ::testing::TestWithParam<TNoseCase> {};

TEST_P(NosePointTest, IsTheLeastNeededVoltage) {
    const auto s = GetParam().Make();
    EXPECT_TRUE(IsTheLeastNeeded(*s, FindNosePoint(*s, test::ChokeOfLoopOhms(s->LrpLoopOhms))));
}

std::vector<TNoseCase> NoseCases() {
    std::vector<TNoseCase> cases = {
        {"ten_regenerators", [] { return Equal(10, 256, 5.5, 32); }},
        {"one_regenerator_2sqrtRP", [] { return Equal(1, 256, 5.5, 32); }},
        // A heavy regenerator in front of a light one far behind a section of its own: the curve has two
        // valleys (where the first regenerator's voltage passes its own nose twice).
        {"two_valleys",
         [] {
             auto s = Equal(2, 0, 0.0, 0);
             s->Regs[1].RR = 1000;
             s->Regs[1].RL_P = 1000.0;
             s->Regs[2].RR = 100;
             s->Regs[2].RL_P = 1.0;
             return s;
         }},
        {"subnormal_last_power", SubnormalLast},
        {"last_draws_nothing",
         [] {
             auto s = Equal(4, 300, 4.0, 12);
             s->Regs[4].RL_P = 0.0;
             return s;
         }},
    };
    for (uint64_t seed = 1; seed <= 40; ++seed)
        cases.push_back({"odd_" + std::to_string(seed), [seed] { return RandomOdd(seed); }});
    for (uint64_t seed = 1; seed <= 4; ++seed)
        cases.push_back({"random_" + std::to_string(seed), [seed] {
                             auto s = RandomSmall(seed + 100);
                             s->Regs[1].RR = 100; // at least one loss
                             s->Regs[static_cast<size_t>(s->NumRegs)].RL_P = 2.0;
                             return s;
                         }});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Chains, NosePointTest, ::testing::ValuesIn(NoseCases()),
                         [](const auto& info) { return info.param.Name; });

TEST(NosePoint, OneRegeneratorIsTwiceTheRootOfLossTimesPower) {
    const auto s = Equal(1, 256, 5.5, 32);
    const TNosePoint nose = FindNosePoint(*s, TChoke::R16);
    EXPECT_NEAR(nose.SupplyVoltage, 2 * std::sqrt(288 * 5.5), 1e-9);
    EXPECT_NEAR(nose.LastVoltage, std::sqrt(288 * 5.5), 1e-6);
}

// With too little work the search says so; what it met is a working point, never below the nose.
TEST(NosePoint, OutOfWorkGivesTheLeastMet) {
    const auto s = Equal(10, 256, 5.5, 32);
    const TNosePoint full = FindNosePoint(*s, TChoke::R16);
    ASSERT_EQ(full.Kind, TNosePoint::TKind::Found);
    TDesignLimits limits;
    for (int64_t work : {0, 2000, 20000}) {
        SCOPED_TRACE(work);
        limits.NoseWork = work;
        const TNosePoint nose = FindNosePoint(*s, TChoke::R16, limits);
        if (work == 0) {
            EXPECT_EQ(nose.Kind, TNosePoint::TKind::Undetermined);
        }
        if (nose.Kind == TNosePoint::TKind::Found) {
            EXPECT_EQ(nose.SupplyVoltage, full.SupplyVoltage);
            continue;
        }
        ASSERT_EQ(nose.Kind, TNosePoint::TKind::Undetermined);
        ASSERT_LT(nose.SupplyVoltage, HUGE_VAL);
        EXPECT_GE(nose.SupplyVoltage, full.SupplyVoltage);
        auto scratch = std::make_unique<TCalcState>(*s);
        EvaluateChain(*scratch, nose.LastVoltage);
        EXPECT_EQ(scratch->U_Calc, nose.SupplyVoltage);
    }
}

TEST(NosePoint, LosslessChainsFeedFromAnyVoltage) {
    EXPECT_EQ(FindNosePoint(*Equal(5, 0, 5.5, 0), TChoke::None).Kind, TNosePoint::TKind::Lossless);
    EXPECT_EQ(FindNosePoint(*Equal(5, 256, 0.0, 32), TChoke::R16).Kind, TNosePoint::TKind::Lossless);
    // Only sections behind the last regenerator that draws power have resistance: no loss either.
    auto s = Equal(3, 0, 5.5, 0);
    s->Regs[3].RR = 500;
    s->Regs[3].RL_P = 0.0;
    EXPECT_EQ(FindNosePoint(*s, TChoke::None).Kind, TNosePoint::TKind::Lossless);
}

// ---- more regenerators ---------------------------------------------------------------------------------

// Adds copies of the last regenerator one at a time while the rule still feeds the chain.
int PlainCountMore(const TCalcState& chain, bool is75W, bool& tableFull) {
    auto s = std::make_unique<TCalcState>(chain);
    const int n = s->NumRegs;
    const int32_t u = s->U_RP;
    for (int count = n + 1; count <= MaxRegs; ++count) {
        s->Regs[static_cast<size_t>(count)] = s->Regs[static_cast<size_t>(n)];
        s->NumRegs = static_cast<uint8_t>(count);
        if (!FedByTheRule(*s, u, is75W)) {
            tableFull = false;
            return count - 1 - n;
        }
    }
    tableFull = true;
    return MaxRegs - n;
}

struct TMoreCase {
    std::string Name;
    int Regenerators;
    int32_t Ohms;
    double Watts;
    int32_t LoopOhms;
    bool Is75W;
    int32_t Supply;
};

class MoreRegeneratorsTest : public ::testing::TestWithParam<TMoreCase> {};

TEST_P(MoreRegeneratorsTest, EqualAddingThemOneByOne) {
    const TMoreCase& c = GetParam();
    auto s = Equal(c.Regenerators, c.Ohms, c.Watts, c.LoopOhms);
    s->U_RP = c.Supply;
    const TMoreRegenerators more = CountMoreRegenerators(*s, test::ChokeOfLoopOhms(c.LoopOhms), c.Is75W);
    auto present = std::make_unique<TCalcState>(*s);
    if (!FedByTheRule(*present, c.Supply, c.Is75W)) {
        EXPECT_EQ(more.Outcome, TMoreRegenerators::TOutcome::NotFedNow);
        EXPECT_EQ(more.More, 0);
        return;
    }
    bool tableFull = false;
    const int expected = PlainCountMore(*s, c.Is75W, tableFull);
    ASSERT_EQ(more.Outcome, TMoreRegenerators::TOutcome::Counted);
    EXPECT_EQ(more.More, expected);
    EXPECT_EQ(more.TableFull, tableFull);
    if (!tableFull) {
        EXPECT_EQ(more.AtFirstUnfed.U_RP, c.Supply);
        EXPECT_FALSE(more.AtFirstUnfed.Fed());
    }
}

INSTANTIATE_TEST_SUITE_P(Chains, MoreRegeneratorsTest,
                         ::testing::Values(TMoreCase{"one_at_370V", 1, 256, 5.5, 32, false, 370},
                                           TMoreCase{"ten_at_370V_not_fed", 10, 256, 5.5, 32, false, 370},
                                           TMoreCase{"ten_at_900V", 10, 256, 5.5, 32, false, 900},
                                           TMoreCase{"ten_at_900V_75W", 10, 256, 5.5, 32, true, 900},
                                           TMoreCase{"light_to_the_table_end", 150, 10, 0.1, 0, false, 600},
                                           TMoreCase{"nothing_drawn", 190, 256, 0.0, 32, false, 50},
                                           TMoreCase{"table_full_already", 200, 256, 0.0, 32, false, 50},
                                           TMoreCase{"voltage_limit_first", 3, 600, 1.0, 48, false, 400}),
                         [](const auto& info) { return info.param.Name; });

TEST(MoreRegenerators, OutOfWorkKeepsWhatIsCounted) {
    auto s = Equal(1, 10, 0.1, 0);
    s->U_RP = 600;
    TDesignLimits limits;
    limits.MoreWork = 20000;
    const TMoreRegenerators more = CountMoreRegenerators(*s, TChoke::None, false, limits);
    ASSERT_EQ(more.Outcome, TMoreRegenerators::TOutcome::Undetermined);
    // Every count said to be fed is.
    for (int count = 2; count <= 1 + more.More; ++count) {
        auto t = Equal(count, 10, 0.1, 0);
        EXPECT_TRUE(FeedVerdictAt(*t, TChoke::None, false, 600).Fed()) << count;
    }
}

TEST(FeedVerdict, NeedsARegeneratorAndASupplyVoltage) {
    auto s = Equal(1, 256, 5.5, 32);
    EXPECT_THROW(FeedVerdictAt(*s, TChoke::R16, false, 0), std::invalid_argument);
    s->NumRegs = 0;
    EXPECT_THROW(FeedVerdictAt(*s, TChoke::R16, false, 370), std::invalid_argument);
    s->NumRegs = 201;
    EXPECT_THROW(FindDesignAnswers(*s, TChoke::R16, false), std::out_of_range);
}

// ---- the bounds that prove ranges ----------------------------------------------------------------------

// Random chains of non-negative values and random ranges of x, from a width of a few units in the last
// place to decades: every step inside lies within the bounds, and every step's rounding within the
// relative bounds of an evaluation in extended precision.
TEST(ChainBounds, HoldForEveryStepInTheRange) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int proven = 0;
    for (int chain = 0; chain < 300; ++chain) {
        const int n = 1 + static_cast<int>(rng() % 40);
        auto s = MakeChain(n, 1, test::kChokeLoopOhms[rng() % 4]);
        const bool extreme = chain % 5 == 0;
        for (int k = 1; k <= n; ++k) {
            TRegenerator& r = s->Regs[static_cast<size_t>(k)];
            r.RR = extreme ? static_cast<int32_t>(rng() % 2000000000) : static_cast<int32_t>(rng() % 3000);
            r.RL_P = unit(rng) < 0.2 ? 0.0 : extreme ? std::pow(10.0, 16 * unit(rng) - 8) : 20 * unit(rng);
        }
        TChainBounds bounds(*s);
        for (int range = 0; range < 10; ++range) {
            const double lo = std::pow(10.0, 9.3 * unit(rng) - 0.2);
            const double hi = lo + lo * std::pow(10.0, 1 - 16 * unit(rng));
            TChainBounds::TRangeBounds r;
            if (!bounds.Over(lo, hi, r)) continue;
            ++proven;
            for (int i = 0; i <= 20; ++i) {
                const double x = i == 20 ? hi : lo + (hi - lo) * (i == 0 ? 0.0 : unit(rng));
                TChainBounds::TStep step;
                ASSERT_TRUE(bounds.Step(x, step));
                const auto within = [](double v, const TBounds& b) { return v >= b.Lo && v <= b.Hi; };
                ASSERT_TRUE(within(step.NeededVoltage, r.NeededVoltage)) << chain << " x " << x;
                ASSERT_TRUE(within(step.NeededVoltage - 2 * x, r.NeededLessTwoX)) << chain << " x " << x;
                ASSERT_TRUE(within(step.SupplyCurrent, r.SupplyCurrent)) << chain << " x " << x;
                ASSERT_TRUE(within(step.SupplyPower, r.SupplyPower)) << chain << " x " << x;
                // The same step in extended precision.
                long double v = x;
                long double j = 0.0L;
                long double drop = 0.0L;
                for (int k = n; k >= 1; --k) {
                    const TRegenerator& g = s->Regs[static_cast<size_t>(k)];
                    if (k < n) v += drop;
                    j += static_cast<long double>(g.RL_P) / v;
                    drop = static_cast<long double>(int64_t{g.RR} + s->LrpLoopOhms) * j;
                }
                const long double needed = v + drop;
                ASSERT_LE(std::fabs(static_cast<double>((step.NeededVoltage - needed) / needed)),
                          bounds.NeededError());
                if (j > 0) {
                    ASSERT_LE(std::fabs(static_cast<double>((step.SupplyCurrent - j) / j)),
                              bounds.CurrentError());
                    ASSERT_LE(std::fabs(static_cast<double>((step.SupplyPower - j * needed) / (j * needed))),
                              bounds.PowerError());
                }
            }
        }
    }
    EXPECT_GT(proven, 2000); // bounds are proven for most ranges, not refused
}

TEST(ChainBounds, StepsAreTheRulesSteps) {
    auto s = Equal(10, 256, 5.5, 32);
    s->U_RP = 370;
    auto literal = std::make_unique<TCalcState>(*s);
    RunStepsLiteral(*literal); // one step, at 185.1 V
    TChainBounds bounds(*s);
    TChainBounds::TStep step;
    ASSERT_TRUE(bounds.Step(literal->Regs[10].RL_U, step));
    EXPECT_EQ(test::Bits(step.NeededVoltage), test::Bits(literal->U_Calc));
    EXPECT_EQ(test::Bits(step.SupplyCurrent), test::Bits(literal->Regs[1].RR_I));
    EXPECT_THROW(TChainBounds{*Equal(2, -40, 1.0, 32)}, std::invalid_argument);
}

} // namespace
} // namespace dp
