// The plan window over a realistic line of 10,000 regenerators (offscreen unless QT_QPA_PLATFORM names
// another platform):
//  - Open: the window built, given the line and shown, its first painting done; the search goes on on
//    its worker (and is cancelled when the window goes);
//  - OpenToPlan: the same up to the plan shown in the table and on the strip and painted, the search
//    replaced by the plan found once beforehand, so that only the window's own work is timed.
#include "calc/plan.h"
#include "plan/plan_table_model.h"
#include "plan/plan_window.h"
#include "plan/plan_worker.h"
#include "tests/support/lines.h"
#include "util/uStrUtils.h"

#include <QApplication>
#include <QEventLoop>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

const dp::TLine& Line() {
    static const dp::TLine line = dp::test::RealisticLine(10000, 11);
    return line;
}

void BM_OpenPlanWindow10000(benchmark::State& state) {
    for (auto _ : state) {
        auto window = std::make_unique<dp::TPlanWindow>(dp::TPlanWindowLink{});
        window->SetLine(Line(), QStringLiteral("Линия10000.csv"), QString());
        window->show();
        QCoreApplication::processEvents(); // expose and first paint
        benchmark::DoNotOptimize(window->Computing());
        state.PauseTiming();
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenPlanWindow10000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_OpenPlanWindowToPlan10000(benchmark::State& state) {
    static const dp::TFeedingPlan plan = dp::PlanFeeding(Line(), {});
    dp::SetPlanRunner([](const dp::TLine&, const dp::TPlanSettings&, dp::TCalcProgress*) { return plan; });
    for (auto _ : state) {
        auto window = std::make_unique<dp::TPlanWindow>(dp::TPlanWindowLink{});
        QEventLoop loop;
        QObject::connect(window.get(), &dp::TPlanWindow::SearchEnded, &loop, &QEventLoop::quit);
        window->SetLine(Line(), QStringLiteral("Линия10000.csv"), QString());
        window->show();
        if (window->Computing()) loop.exec();
        window->repaint(); // the table and the strip of the plan painted
        benchmark::DoNotOptimize(window->Model().rowCount());
        state.PauseTiming();
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["chains"] = static_cast<double>(plan.Chains.size());
    dp::SetPlanRunner({});
}
BENCHMARK(BM_OpenPlanWindowToPlan10000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    dp::SetDecimalSeparator(',');
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
