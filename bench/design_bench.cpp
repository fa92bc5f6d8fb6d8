// Time of the design answers of chains of 200 regenerators (feeding voltages over the whole 32-bit range,
// nose point, further regenerators at the chain's supply voltage), each a kind of chain the search meets:
// Args: kind.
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

} // namespace

BENCHMARK_MAIN();
