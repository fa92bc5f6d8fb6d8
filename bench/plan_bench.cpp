// Time of the feeding plan of a line. Args: regenerators, kind, both ways (0/1), highest voltage (V).
//  kind 0: sections of 1-5 km of 0.9-1.4 mm wire (one in eight typed in ohms), regenerators of 3-8 W:
//          chains of about 25 regenerators, bounded by the source's power
//  kind 1: the same sections, regenerators of 0.3-1 W: chains of up to 200, bounded by the voltage
// Counters: the plan's chains, points and highest voltage, and the chains calculated.
// SurveyedLine200: the 200-section survey (501 km, 1,100 W, 1.2 mm, "16 SM", 150 W, up to 2000 V).
// Stations: a realistic survey of 10,000 sections with a station every 150 km, sources only there and at
// the line's ends (new points where they fall short). Args: both ways (0/1), power margin (%).
// Variants: the eight variants of rating, choke and feeding of that line, side by side.
// CancelLatency: from a cancel asked for (Arg ms after the start of a 10,000-regenerator light line) to
// the plan's stop, as the window waits for it.
#include "calc/plan.h"
#include "tests/support/lines.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

void Plan(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool light = state.range(1) == 1;
    const dp::TLine line = light ? dp::test::RealisticLine(n, 11, 0.3, 1.0) : dp::test::RealisticLine(n, 11);
    dp::TPlanSettings settings;
    settings.BothWays = state.range(2) == 1;
    settings.HighestVoltage = static_cast<int32_t>(state.range(3));
    dp::TFeedingPlan plan;
    for (auto _ : state) {
        plan = dp::PlanFeeding(line, settings);
        benchmark::DoNotOptimize(plan);
    }
    state.counters["chains"] = static_cast<double>(plan.Chains.size());
    state.counters["points"] = plan.FeedingPoints;
    state.counters["highest_V"] = plan.HighestU;
}

void SurveyedLine200(benchmark::State& state) {
    const dp::TLine line = dp::test::SurveyedLine200();
    dp::TPlanSettings settings;
    settings.BothWays = state.range(0) == 1;
    dp::TFeedingPlan plan;
    for (auto _ : state) {
        plan = dp::PlanFeeding(line, settings);
        benchmark::DoNotOptimize(plan);
    }
    state.counters["sources"] = plan.Sources;
    state.counters["points"] = plan.FeedingPoints;
    state.counters["highest_V"] = plan.HighestU;
}

void Stations(benchmark::State& state) {
    const dp::TLine line = dp::test::RealisticStationLine(10000, 11, 150.0);
    dp::TPlanSettings settings;
    settings.BothWays = state.range(0) == 1;
    settings.PowerMargin = static_cast<double>(state.range(1));
    dp::TFeedingPlan plan;
    for (auto _ : state) {
        plan = dp::PlanFeeding(line, settings);
        benchmark::DoNotOptimize(plan);
    }
    state.counters["stations"] = static_cast<double>(line.Stations.size());
    state.counters["sources"] = plan.Sources;
    state.counters["points"] = plan.FeedingPoints;
    state.counters["new_points"] = plan.NewPoints;
    state.counters["highest_V"] = plan.HighestU;
}

void Variants(benchmark::State& state) {
    const dp::TLine line = dp::test::RealisticStationLine(10000, 11, 150.0);
    std::vector<dp::TFeedingPlan> plans;
    for (auto _ : state) {
        plans = dp::PlanVariants(line, {});
        benchmark::DoNotOptimize(plans);
    }
    state.counters["threads"] =
        static_cast<double>(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
}

void CancelLatency(benchmark::State& state) {
    using TClock = std::chrono::steady_clock;
    const dp::TLine line = dp::test::RealisticLine(10000, 11, 0.3, 1.0);
    for (auto _ : state) {
        dp::TCalcProgress progress;
        TClock::time_point stopped;
        std::thread plan([&] {
            try {
                dp::PlanFeeding(line, {}, &progress);
            } catch (const dp::ECalculationCancelled&) {
            }
            stopped = TClock::now();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
        const TClock::time_point asked = TClock::now();
        progress.RequestCancel();
        plan.join();
        state.SetIterationTime(std::chrono::duration<double>(stopped - asked).count());
    }
}

} // namespace

BENCHMARK(CancelLatency)
    ->Arg(50)
    ->Arg(400)
    ->Arg(1500)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(Plan)
    ->ArgsProduct({{2000, 10000}, {0, 1}, {0, 1}, {2000}})
    ->ArgsProduct({{2000}, {0, 1}, {0, 1}, {1000, 5000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(SurveyedLine200)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Stations)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 10})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(Variants)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
