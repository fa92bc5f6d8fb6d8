// The chain table over a chain of 200 regenerators beside the main window (offscreen unless
// QT_QPA_PLATFORM names another platform):
//  - opening it: the window built over the chain and its results, shown and painted;
//  - a paste of 200 rows of length, diameter and power (comma decimals) into it, with the one
//    recalculation it makes and the painting of the schematic and of the table. Two blocks take turns,
//    so that every paste changes the chain;
//  - a paste of 50 MB (a million rows of 25 cells), which a chain cannot hold: read, counted and refused
//    whole, from the clipboard's text and from the UTF-8 bytes a spreadsheet offers, with the memory
//    it takes above what the process held with the block on the clipboard.
#include "app/Main.h"
#include "bench/peak_memory.h"
#include "calc/solver.h"
#include "controls/dialogs.h"
#include "table/chain_table_model.h"
#include "table/chain_table_window.h"
#include "util/uStrUtils.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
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
            .StoreInputs = {},
            .Undo = {},
            .Redo = {},
            .SetLowestSupply = {},
            .PlanLine = {}};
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

// Message boxes that say nothing and wait for nothing: a refused paste tells the user in one.
class TQuietDialogs final : public dp::IDialogs {
public:
    QString InputQuery(const QString&, const QString&, const QString& prefill) override { return prefill; }
    void MessageBox(const QString&, const QString&, dp::TMsgIcon) override { ++messages; }
    bool Question(const QString&, const QString&, const QString&, const QString&) override { return false; }
    std::optional<QString> SaveFileName(QWidget*, const QString&, const QString&) override { return {}; }
    std::optional<QString> ChooseFileToOpen(QWidget*, const dp::TFileDialogRequest&) override { return {}; }
    std::optional<QString> ChooseFileToSave(QWidget*, const dp::TFileDialogRequest&) override { return {}; }
    bool PrinterSetup(QPrinter&, QWidget*) override { return false; }
    std::optional<int> InputNumber(QWidget*, const QString&, const QString&, int, int, int) override {
        return {};
    }
    void ShowModal(QDialog&) override {}
    void Sleep(int) override {}
    int messages = 0;
};

// A million rows of 25 one-digit cells: 50 MB of text.
QString HugeBlock() {
    QString row;
    for (int j = 0; j < 25; ++j) row += QString::number(j % 10) + (j < 24 ? u'\t' : u'\n');
    return row.repeated(1'000'000);
}

// state.range(0): 0 pastes the clipboard's text, 1 its UTF-8 bytes.
void BM_PasteMillionRows(benchmark::State& state) {
    const std::unique_ptr<TForm1> form = WindowWithChain();
    auto* table = new dp::TChainTableWindow(LinkTo(*form), form.get());
    table->show();
    QCoreApplication::processEvents();
    TQuietDialogs dialogs;
    dp::SetDialogs(&dialogs);
    {
        const QString text = HugeBlock();
        auto* mime = new QMimeData;
        if (state.range(0) == 0)
            mime->setText(text);
        else
            mime->setData(QStringLiteral("text/plain;charset=utf-8"), text.toUtf8());
        QGuiApplication::clipboard()->setMimeData(mime);
    }
    const dp::TChainInputs before = form->Inputs();
    // The first paste's peak, before freed memory is at hand for the next ones.
    state.counters["peak_MB"] = dp::bench::PeakMegabytesOf([&] { table->PasteClipboard(); });
    for (auto _ : state) table->PasteClipboard();
    if (form->Inputs() != before || dialogs.messages == 0) state.SkipWithError("the paste was not refused");
    dp::SetDialogs(nullptr);
    QGuiApplication::clipboard()->clear();
    delete table;
}
BENCHMARK(BM_PasteMillionRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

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
