// The whole chain out of the program, 200 regenerators of a chain that breaks a limit: the CSV table
// (the text and its atomic write), and the PDF report from the results (the design answers, the
// layout, the drawing, the file). Runs on the offscreen platform unless QT_QPA_PLATFORM names another.
#include "output/chain_csv.h"
#include "output/exported_chain.h"
#include "output/report.h"
#include "tests/output/export_chains.h"

#include <QDateTime>
#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct TChain {
    dp::TChainInputs Inputs = dp::test::LongChain(200, false);
    dp::TResults Results = dp::CalculateChain(Inputs);
};

const TChain& Chain() {
    static const TChain chain;
    return chain;
}

std::string Target(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

void BM_CsvText200(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(dp::ChainCsv(Chain().Inputs, Chain().Results));
}
BENCHMARK(BM_CsvText200)->Unit(benchmark::kMillisecond);

void BM_CsvFile200(benchmark::State& state) {
    const std::string path = Target("dp-bench-chain.csv");
    for (auto _ : state)
        if (!dp::SaveChainCsv(path, Chain().Inputs, Chain().Results)) state.SkipWithError("not written");
    std::filesystem::remove(path);
}
BENCHMARK(BM_CsvFile200)->Unit(benchmark::kMillisecond);

void BM_DesignAnswersOfTheReport200(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            dp::MakeReport(Chain().Inputs, Chain().Results, QStringLiteral("Линия"), {}));
}
BENCHMARK(BM_DesignAnswersOfTheReport200)->Unit(benchmark::kMillisecond);

void BM_ReportFile200(benchmark::State& state) {
    const std::string path = Target("dp-bench-report.pdf");
    for (auto _ : state) {
        const dp::TReport report = dp::MakeReport(Chain().Inputs, Chain().Results, QStringLiteral("Линия"),
                                                  QDateTime::currentDateTime());
        if (!dp::SaveReportPdf(path, report)) state.SkipWithError("not written");
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReportFile200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
