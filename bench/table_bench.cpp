// The chain table over a chain of 200 regenerators beside the main window (offscreen unless
// QT_QPA_PLATFORM names another platform):
//  - opening it: the window built over the chain and its results, shown and painted;
//  - a paste of 200 rows of length, diameter and power (comma decimals) into it, with the one
//    recalculation it makes and the painting of the schematic and of the table. Two blocks take turns,
//    so that every paste changes the chain.
#include "app/Main.h"
#include "calc/solver.h"
#include "table/chain_table_model.h"
#include "table/chain_table_window.h"
#include "util/uStrUtils.h"

#include <QApplication>
#include <QTableView>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

// A chain the source feeds: 200 sections of 2 km of 1.2-mm wire, regenerators of 0.5 W, 1500 V.
dp::TChainInputs FedChain() {
    dp::TChainInputs in;
    in.U_RP = 1500;
    in.Regs.assign(
        dp::MaxRegs,
        dp::TRegInputs{
            .RR = dp::LineResistance(2.0, 1.2), .RR_ENT = false, .RR_LEN = 2.0, .RR_DIA = 1.2, .RL_P = 0.5});
    return in;
}

QString Block(int variant) {
    QString text;
    for (int i = 0; i < dp::MaxRegs; ++i)
        text += QStringLiteral("%1,%2\t1,%3\t0,%4\n")
                    .arg(1 + (i + variant) % 3)
                    .arg(10 + (i * 37 + variant) % 90)
                    .arg((i * 7 + variant) % 5)
                    .arg(40 + (i * 13 + variant) % 20);
    return text;
}

dp::TChainTableLink LinkTo(TForm1& form) {
    return {.Inputs = [&form] { return form.Inputs(); },
            .ShownResults = [&form] { return form.ShownResults(); },
            .ResultsCurrent = [&form] { return form.ShownResultsInputs() == form.Inputs(); },
            .ChangeInputs = [&form](const dp::TChainInputs& after,
                                    const QString& text) { form.ChangeInputs(after, text); },
            .ShowRegenerator = [&form](int n) { form.ScrollToGroup(n); },
            .Undo = {},
            .Redo = {}};
}

std::unique_ptr<TForm1> WindowWithChain() {
    std::unique_ptr<TForm1> form(CreateMainWindow());
    form->ChangeInputs(FedChain(), QStringLiteral("bench"));
    form->show();
    QCoreApplication::processEvents();
    return form;
}

void BM_OpenTable200(benchmark::State& state) {
    const std::unique_ptr<TForm1> form = WindowWithChain();
    for (auto _ : state) {
        auto* table = new dp::TChainTableWindow(LinkTo(*form), form.get());
        table->show();
        QCoreApplication::processEvents(); // expose and first paint
        benchmark::DoNotOptimize(table->Model().rowCount());
        state.PauseTiming();
        delete table;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenTable200)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Paste200x3(benchmark::State& state) {
    const std::unique_ptr<TForm1> form = WindowWithChain();
    auto* table = new dp::TChainTableWindow(LinkTo(*form), form.get());
    QObject::connect(form.get(), &TForm1::ResultsPainted, table, &dp::TChainTableWindow::ResultsPainted);
    table->show();
    QCoreApplication::processEvents();
    const QString blocks[] = {Block(0), Block(1)};
    const QModelIndex first = table->Model().index(0, static_cast<int>(dp::TColumn::Length));
    table->View().setCurrentIndex(first);
    int turn = 0;
    for (auto _ : state) {
        table->PasteText(blocks[turn]);
        QCoreApplication::processEvents(); // the repainting of both windows
        turn ^= 1;
    }
    if (table->Model().Inputs() != form->Inputs()) state.SkipWithError("the table is not in step");
    delete table;
}
BENCHMARK(BM_Paste200x3)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    dp::SetDecimalSeparator(',');
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
