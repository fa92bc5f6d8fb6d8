// The whole chain out of the program, 200 regenerators: the CSV table (the text and its atomic write),
// and the PDF report from the results (the design answers, the layout, the drawing, the file), of a
// chain that breaks a limit and of one that is fed, whose design answers search the whole range of
// voltages. Runs on the offscreen platform unless QT_QPA_PLATFORM names another.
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
    dp::TChainInputs Inputs;
    dp::TResults Results;
};

TChain Calculated(dp::TChainInputs inputs) {
    TChain c{std::move(inputs), {}};
    c.Results = dp::CalculateChain(c.Inputs);
    return c;
}

// 200 regenerators whose power breaks the 150 W rating.
const TChain& Broken() {
    static const TChain chain = Calculated(dp::test::LongChain(200, false));
    return chain;
}

// The same line fed: lighter regenerators on a higher supply voltage.
const TChain& Fed() {
    static const TChain chain = [] {
        dp::TChainInputs in = dp::test::LongChain(200, false);
        for (dp::TRegInputs& r : in.Regs) r.RL_P *= 0.6;
        in.U_RP = 4000;
        return Calculated(in);
    }();
    return chain;
}

std::string Target(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

void BM_CsvText200(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(dp::ChainCsv(Broken().Inputs, Broken().Results));
}
BENCHMARK(BM_CsvText200)->Unit(benchmark::kMillisecond);

void BM_CsvFile200(benchmark::State& state) {
    const std::string path = Target("dp-bench-chain.csv");
    for (auto _ : state)
        if (!dp::SaveChainCsv(path, Broken().Inputs, Broken().Results)) state.SkipWithError("not written");
    std::filesystem::remove(path);
}
BENCHMARK(BM_CsvFile200)->Unit(benchmark::kMillisecond);

// The report's data: the design answers of the chain.
void ReportData(benchmark::State& state, const TChain& chain) {
    for (auto _ : state)
        benchmark::DoNotOptimize(dp::MakeReport(chain.Inputs, chain.Results, QStringLiteral("Линия"), {}));
}
void BM_ReportData200Broken(benchmark::State& state) {
    ReportData(state, Broken());
}
BENCHMARK(BM_ReportData200Broken)->Unit(benchmark::kMillisecond);
void BM_ReportData200Fed(benchmark::State& state) {
    if (!Fed().Results.Verdict || Fed().Results.Verdict->Any()) state.SkipWithError("the chain is not fed");
    ReportData(state, Fed());
}
BENCHMARK(BM_ReportData200Fed)->Unit(benchmark::kMillisecond);

// The whole report: its data, the PDF and the file.
void ReportFile(benchmark::State& state, const TChain& chain) {
    const std::string path = Target("dp-bench-report.pdf");
    for (auto _ : state) {
        const dp::TReport report = dp::MakeReport(chain.Inputs, chain.Results, QStringLiteral("Линия"),
                                                  QDateTime::currentDateTime());
        if (!dp::SaveReportPdf(path, report)) state.SkipWithError("not written");
    }
    std::filesystem::remove(path);
}
void BM_ReportFile200Broken(benchmark::State& state) {
    ReportFile(state, Broken());
}
BENCHMARK(BM_ReportFile200Broken)->Unit(benchmark::kMillisecond);
void BM_ReportFile200Fed(benchmark::State& state) {
    ReportFile(state, Fed());
}
BENCHMARK(BM_ReportFile200Fed)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
