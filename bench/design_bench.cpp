// Time of the design answers.
//
// DesignAnswers: the three answers together on chains of 200 regenerators (feeding voltages over the
// whole 32-bit range, nose point, further regenerators at the chain's supply voltage), each a kind of
// chain the search meets. Args: kind.
//  0 the table's initial regenerators (256 ohms, 5.5 W, "16 SM"): 1100 W, no voltage feeds them
//  1 light regenerators (100 ohms, 0.5 W): fed from about 2 kV up to the top
//  2 0.7525 W each, 150.5 W in all: the power stays a rounding above the rating at every voltage
//  3 the same without losses (no resistance, no chokes): the power within a rounding of the rating,
//    fed voltages with gaps
//  4 the same with 1 ohm per section: the losses fall below the rounding bound at high voltages, where
//    the search gives up after its work
//  5-7 random sections of 0..600 ohms and powers of 0..1.4 W ("24 RL"), three seeds
//  8 one regenerator at the nose point of a line of 200 sections at 2^31 - 1 V, slow for the stepping loop
//  9 absurd sizes: 2 gigaohms and 1 MW per regenerator
//
// WorstChains: each answer alone on the slowest chains found, each answer promised within 10 ms.
// Args: chain, answer (0 feeding voltages, 1 nose point, 2 further regenerators). The chains: a few
// made by hand, and the slowest seeds of search_worst_design (bench/design_chains.h):
//  0 3 regenerators of 1000, 500, 2000 ohms and 14, 12, 2e-317 W at 20,000 V: a power below the
//    normal range of doubles, and a nose curve of two valleys
//  1 11 sections of 1 ohm, no chokes, 150.5 W in all at 5,000 V: only the rounding of the supply power
//    decides, up to the highest voltage
//  2 200 regenerators of 10 ohms and 0.5 W at 5,000 V: the table is full
//  3 200 sections to one regenerator at its nose point at 2^31 - 1 V
//  4.. seeds: equal regenerators within a watt of the rating (the voltage search spends its work),
//    powers below the normal range of doubles beside huge ones (the nose's least voltage where the
//    steps overflow), a few regenerators with such powers counted on towards the table's end
#include "bench/design_chains.h"
#include "calc/design.h"
#include "tests/support/chain.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

using dp::TChoke;

struct TChain {
    std::unique_ptr<dp::TCalcState> State;
    TChoke Choke = TChoke::R16;
};

TChain Equal(int32_t rr, double p, TChoke choke, int32_t u) {
    TChain c{dp::test::MakeChain(200, u, dp::ChokeLoopOhms(choke)), choke};
    for (int k = 1; k <= 200; ++k) {
        c.State->Regs[static_cast<size_t>(k)].RR = rr;
        c.State->Regs[static_cast<size_t>(k)].RL_P = p;
    }
    return c;
}

TChain Chain(int64_t kind) {
    switch (kind) {
    case 0:
        return Equal(256, 5.5, TChoke::R16, 370);
    case 1:
        return Equal(100, 0.5, TChoke::R16, 3000);
    case 2:
        return Equal(256, 0.7525, TChoke::R16, 3000);
    case 3:
        return Equal(0, 0.7525, TChoke::None, 3000);
    case 4:
        return Equal(1, 0.7525, TChoke::None, 3000);
    case 8:
        return {dp::test::NosePointChain(200, 2147483647, 1e-3), TChoke::R16};
    case 9:
        return Equal(2000000000, 1e6, TChoke::R16, 3000);
    default: {
        std::mt19937_64 rng(static_cast<uint64_t>(kind));
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        TChain c = Equal(0, 0.0, TChoke::R24, 1000 + static_cast<int32_t>(rng() % 20000));
        for (int k = 1; k <= 200; ++k) {
            c.State->Regs[static_cast<size_t>(k)].RR = static_cast<int32_t>(rng() % 600);
            c.State->Regs[static_cast<size_t>(k)].RL_P = 1.4 * unit(rng);
        }
        return c;
    }
    }
}

void DesignAnswers(benchmark::State& state) {
    const TChain c = Chain(state.range(0));
    dp::TDesignAnswers answers;
    for (auto _ : state) {
        answers = dp::FindDesignAnswers(*c.State, c.Choke, false);
        benchmark::DoNotOptimize(answers);
    }
    const dp::TFeedingVoltages& v = answers.Voltages;
    state.counters["lowest"] = v.Outcome == dp::TFeedingVoltages::TLowest::Found ? v.Lowest : 0.0;
    state.counters["decided_to"] = v.CheckedUpTo;
    state.counters["nose_V"] = answers.Nose.SupplyVoltage;
}
BENCHMARK(DesignAnswers)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

// n regenerators of the given sections (without the chokes) and powers, the last repeated to the end.
dp::bench::TDesignChain ByHand(const char* name, int n, std::initializer_list<int32_t> ohms,
                               std::initializer_list<double> watts, TChoke choke, int32_t u) {
    dp::bench::TDesignChain c{dp::test::MakeChain(n, u, dp::ChokeLoopOhms(choke)), choke, false, name};
    for (int k = 1; k <= n; ++k) {
        const auto at = [k](const auto& values) {
            return *(values.begin() + std::min<size_t>(k, values.size()) - 1);
        };
        c.State->Regs[static_cast<size_t>(k)].RR = at(ohms);
        c.State->Regs[static_cast<size_t>(k)].RL_P = at(watts);
    }
    return c;
}

// The slowest seeds search_worst_design found for each answer (in over 300,000 chains): three for the
// feeding voltages, three for the nose point, three for the further regenerators.
constexpr uint64_t kWorstSeeds[] = {203838, 827645, 536969, 828018, 749969, 430699, 725383, 763513, 881288};
constexpr int kByHand = 4;

dp::bench::TDesignChain WorstChain(int64_t index) {
    switch (index) {
    case 0:
        return ByHand("subnormal power", 3, {1000, 500, 2000}, {14.0, 12.0, 2e-317}, TChoke::R16, 20000);
    case 1:
        return ByHand("150.5 W nearly lossless", 11, {1},
                      {13.5, 13.5, 13.5, 13.5, 13.5, 13.5, 13.5, 13.5, 13.5, 13.5, 15.5}, TChoke::None, 5000);
    case 2:
        return ByHand("table full", 200, {10}, {0.5}, TChoke::R16, 5000);
    case 3:
        return {dp::test::NosePointChain(200, 2147483647, 1e-3), TChoke::R16, false, "nose at the top"};
    default:
        return dp::bench::MakeDesignChain(kWorstSeeds[index - kByHand]);
    }
}

void WorstChains(benchmark::State& state) {
    const dp::bench::TDesignChain c = WorstChain(state.range(0));
    const int64_t answer = state.range(1);
    for (auto _ : state) {
        switch (answer) {
        case 0:
            benchmark::DoNotOptimize(dp::FindFeedingVoltages(*c.State, c.Choke, c.Is75W));
            break;
        case 1:
            benchmark::DoNotOptimize(dp::FindNosePoint(*c.State, c.Choke));
            break;
        default:
            benchmark::DoNotOptimize(dp::CountMoreRegenerators(*c.State, c.Choke, c.Is75W));
            break;
        }
    }
    state.SetLabel(c.What);
}
BENCHMARK(WorstChains)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kByHand + std::size(kWorstSeeds) - 1, 1), {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
