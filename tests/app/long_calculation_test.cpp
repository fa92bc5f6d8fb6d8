// Long calculations: the steps run on a worker behind a modal progress window while the window goes
// on answering; the results are applied as a calculation in place applies them; a cancel, a close or a
// termination signal abandons the run and leaves the results shown before it. The steps are made long
// by a stand-in that blocks until the test releases it, never by timing.
#include "app/long_calculation.h"
#include "app/shutdown.h"
#include "calc/solver.h"
#include "controls/controls.h"
#include "controls/event_guard.h"
#include "settings/chain_file.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/result_labels.h"
#include "tests/support/row_names.h"
#include "util/math_errors.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QUndoStack>
#include <gmock/gmock.h>

#include <atomic>
#include <bit>
#include <condition_variable>
#include <csignal>
#include <map>
#include <mutex>
#include <new>

namespace dp::test {
namespace {

using dp::test::PrintTo;
using ::testing::HasSubstr;

// How long a run, a tick of the clock or a window closing is waited for: what a sanitizer build on a
// machine loaded several times over may need; a run that works ends the wait much sooner.
constexpr int kLongWaitMs = 60000;

// The supply voltage as a screen reader names it.
const QString kSupply = QStringLiteral("Напряжение ДП, В");

// Steps that report a quarter done and wait until released (or cancelled), then run the solver (or
// what is given instead).
class BlockingSteps {
public:
    explicit BlockingSteps(TStepRunner then = [](TCalcState& s, TCalcProgress& p) { RunSteps(s, p); })
        : then_(std::move(then)) {
        SetStepRunner([this](TCalcState& s, TCalcProgress& progress) { Run(s, progress); });
    }
    ~BlockingSteps() {
        Release();
        SetStepRunner({});
    }
    void Release() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        wake_.notify_all();
    }

private:
    void Run(TCalcState& s, TCalcProgress& progress) {
        progress.Report(250, 1000);
        {
            std::unique_lock lock(mutex_);
            while (!released_ && !progress.CancelRequested())
                wake_.wait_for(lock, std::chrono::milliseconds(1));
        }
        progress.ThrowIfCancelled();
        then_(s, progress);
    }

    const TStepRunner then_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;
};

std::vector<std::string> LogLines(const TForm1& f) {
    std::vector<std::string> lines;
    const QString text = f.MemoLog->toPlainText();
    if (!text.isEmpty())
        for (const QString& l : text.split(u'\n')) lines.push_back(l.toStdString());
    return lines;
}

// Everything a calculation shows: every result label's caption and colour, the notice, the log.
struct TShown {
    std::map<std::string, std::string> Captions;
    std::map<std::string, uint32_t> Colors;
    bool Imposs = false;
    std::vector<std::string> Log;
    bool operator==(const TShown&) const = default;
};

TShown Shown(const TForm1& f) {
    TShown shown;
    for (TSourceLabel l :
         {TSourceLabel::LabRP_U, TSourceLabel::LabURP_Calc, TSourceLabel::LabRP_I, TSourceLabel::LabRP_P}) {
        shown.Captions[SourceLabelName(l)] = f.SourceLabel(l)->Caption().toStdString();
        shown.Colors[SourceLabelName(l)] = f.SourceLabel(l)->Font().Color.rgb() & 0xFFFFFF;
    }
    for (int i = 1; i <= f.State.NumRegs; ++i) {
        const TRegenerator& r = f.State.Regs[static_cast<size_t>(i)];
        const std::pair<TRegLabel, TLabel*> labels[] = {
            {TRegLabel::LabR, r.LabR},       {TRegLabel::LabR_L, r.LabR_L},
            {TRegLabel::LabR_UI, r.LabR_UI}, {TRegLabel::LabRL_I, r.LabRL_I},
            {TRegLabel::LabRL_U, r.LabRL_U}, {TRegLabel::LabRL_P, r.LabRL_P}};
        for (const auto& [label, control] : labels)
            shown.Captions[std::to_string(i) + RegLabelName(label)] = control->Caption().toStdString();
    }
    shown.Imposs = f.LabImposs->Visible();
    shown.Log = LogLines(f);
    return shown;
}

// The same inputs calculated in place, as the results value gives them.
TShown ShownInPlace(const TForm1& f, const std::string& nowText) {
    auto s = std::make_unique<TCalcState>(f.State);
    s->NowText = nowText;
    const TResults r = Calculate(*s, f.Source75W(), f.CurrentChoke());
    TShown shown;
    for (TSourceLabel l :
         {TSourceLabel::LabRP_U, TSourceLabel::LabURP_Calc, TSourceLabel::LabRP_I, TSourceLabel::LabRP_P}) {
        if (r.Source(l)) shown.Captions[SourceLabelName(l)] = *r.Source(l);
        // The supply voltage's colour is never set: it stays black.
        shown.Colors[SourceLabelName(l)] = r.Color(l).value_or(kColorBlack);
    }
    for (int i = 1; i <= static_cast<int>(r.Regs.size()); ++i)
        for (TRegLabel l : {TRegLabel::LabR, TRegLabel::LabR_L, TRegLabel::LabR_UI, TRegLabel::LabRL_I,
                            TRegLabel::LabRL_U, TRegLabel::LabRL_P})
            if (r.Reg(i, l)) shown.Captions[std::to_string(i) + RegLabelName(l)] = *r.Reg(i, l);
    shown.Imposs = r.ImpossVisible.value_or(false);
    shown.Log = r.Log;
    return shown;
}

// Every computed value of the table, bit for bit.
std::vector<uint64_t> Computed(const TCalcState& s) {
    std::vector<uint64_t> bits{std::bit_cast<uint64_t>(s.U_Calc), static_cast<uint64_t>(s.StepCount)};
    for (const TRegenerator& r : s.Regs)
        for (double v : {r.RL_U, r.RL_I, r.RR_U, r.RR_I}) bits.push_back(std::bit_cast<uint64_t>(v));
    return bits;
}

TCalcProgressDialog& Progress(QDialog& d) {
    return dynamic_cast<TCalcProgressDialog&>(d);
}

class LongCalculation : public SettingsTest {
protected:
    // The started window with three regenerators whose last calculation broke a limit (100 V).
    TForm1& StartBroken() {
        WriteIni("[COMMON]\nU_RP=100\nNumRegs=3\n");
        TForm1& f = Start();
        EXPECT_TRUE(f.LabImposs->Visible());
        return f;
    }
    // Clicks the supply voltage and types one into its dialog.
    void EditSupplyVoltage(int volts) { User().Enter(kSupply, {QString::number(volts)}); }
};

TEST_F(LongCalculation, RunsBehindAProgressWindowWhileTheClockTicksAndShowsWhatInPlaceWould) {
    TForm1& f = StartBroken();
    const std::string startedAt = f.State.NowText;
    const TShown before = Shown(f);
    BlockingSteps steps;
    dialogs_->ExpectShowModal([&](QDialog& d) {
        TCalcProgressDialog& p = Progress(d);
        EXPECT_EQ(p.windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(p.windowTitle(), QStringLiteral("Расчет ДП"));
        EXPECT_EQ(p.Text()->text(), QStringLiteral("Идёт расчёт…"));
        EXPECT_EQ(p.CancelButton()->text(), QStringLiteral("Отмена"));
        EXPECT_TRUE(ProcessEventsUntil([&] { return p.Detail()->text().contains(QStringLiteral("25 %")); },
                                       kLongWaitMs))
            << p.Detail()->text().toStdString();
        EXPECT_EQ(p.Bar()->value(), 250);
        // The clock goes on while the steps run; nothing of the run is shown yet.
        f.State.NowText = "stale";
        EXPECT_TRUE(ProcessEventsUntil([&] { return f.State.NowText != "stale"; }, kLongWaitMs));
        EXPECT_EQ(Shown(f), before);
        steps.Release();
        EXPECT_TRUE(ProcessEventsUntil([&] { return !p.isVisible(); }, kLongWaitMs));
        EXPECT_EQ(p.result(), QDialog::Accepted);
    });
    EditSupplyVoltage(1000000);
    EXPECT_FALSE(f.CalculationRunner().Running());
    EXPECT_EQ(Shown(f), ShownInPlace(f, startedAt));
    auto inPlace = std::make_unique<TCalcState>(f.State);
    RunSteps(*inPlace);
    EXPECT_EQ(Computed(f.State), Computed(*inPlace));
}

// The move behind the progress window rests on a bound of the run's work: a chain whose stepping rule
// makes more record updates than a calculation in place may (counted with the literal loop: its steps
// times the regenerators) goes behind it.
TEST_F(LongCalculation, ACalculationOfMoreUpdatesThanInPlaceMayMakeRunsBehindTheProgressWindow) {
    TForm1& f = StartBroken();
    const auto literalUpdates = [&](int32_t volts) {
        auto s = std::make_unique<TCalcState>(f.State);
        s->U_RP = volts;
        s->LrpLoopOhms = ChokeLoopOhms(f.CurrentChoke());
        RunStepsLiteral(*s);
        return int64_t{s->StepCount} * s->NumRegs;
    };
    // The least supply voltage (within a few volts) whose run makes more updates than that.
    const int64_t n = f.State.NumRegs;
    auto volts = static_cast<int32_t>(kInPlaceRecordUpdates / (5 * n));
    for (int64_t updates = literalUpdates(volts); updates <= kInPlaceRecordUpdates;
         updates = literalUpdates(volts))
        volts += static_cast<int32_t>((kInPlaceRecordUpdates - updates) / (5 * n) + 1);
    ASSERT_LT(literalUpdates(volts), kInPlaceRecordUpdates + 20 * n);

    // The steps of a calculation behind the progress window run on the worker, through the runner
    // installed for it; held there until the progress window shows (which a run only needs when it
    // takes a while), they go on and the window closes.
    std::atomic<int> onWorker = 0;
    BlockingSteps steps([&](TCalcState& s, TCalcProgress& progress) {
        ++onWorker;
        RunSteps(s, progress);
    });
    dialogs_->ExpectShowModal([&](QDialog& d) {
        steps.Release();
        EXPECT_TRUE(ProcessEventsUntil([&] { return !d.isVisible(); }, kLongWaitMs));
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    EditSupplyVoltage(volts);
    EXPECT_EQ(onWorker, 1) << volts << " V were calculated in place";
    auto inPlace = std::make_unique<TCalcState>(f.State);
    RunSteps(*inPlace);
    EXPECT_EQ(Computed(f.State), Computed(*inPlace));
}

// What the progress window makes of the reports, one after another: a busy bar until the run can
// tell at least one percent of its work done, then a bar that fills as far as the work done and
// never goes back.
TEST(CalcProgressDialog, ShowsABusyBarUntilItCanEstimateAndNeverGoesBack) {
    struct TStep {
        int64_t done, total;
        bool busy;
        int value;
        const char* text;
    };
    const TStep steps[] = {
        {0, 0, true, 0, "Подготовка…"},
        {5, 1000, true, 0, "Сколько осталось, пока оценить нельзя"},
        {250, 1000, false, 250, "Выполнено не менее 25 %"},
        {100, 1000, false, 250, "Выполнено не менее 25 %"}, // a report that tells less keeps what was shown
        {2000, 2100, false, 952, "Выполнено не менее 95 %"},
        {2100, 2100, false, 1000, "Выполнено не менее 100 %"},
    };
    TCalcProgressDialog dialog(nullptr);
    TCalcProgress progress;
    dialog.Watch(&progress, [] { return false; });
    for (const TStep& step : steps) {
        SCOPED_TRACE(::testing::Message() << step.done << " of " << step.total);
        progress.Report(step.done, step.total);
        dialog.Refresh();
        EXPECT_EQ(dialog.Bar()->maximum() == 0, step.busy);
        if (!step.busy) {
            EXPECT_EQ(dialog.Bar()->value(), step.value);
        }
        EXPECT_EQ(dialog.Detail()->text(), QString::fromUtf8(step.text));
    }
    // A new run starts from nothing.
    TCalcProgress next;
    dialog.Watch(&next, [] { return false; });
    EXPECT_EQ(dialog.Bar()->maximum(), 0);
}

TEST_F(LongCalculation, CancelKeepsTheResultsShownBeforeAndTheEdit) {
    TForm1& f = StartBroken();
    TShown expected = Shown(f);
    const std::vector<uint64_t> computed = Computed(f.State);
    BlockingSteps steps;
    const auto cancel = [](QDialog& d) { Progress(d).CancelButton()->click(); };

    dialogs_->ExpectShowModal(cancel);
    EditSupplyVoltage(1000000);
    EXPECT_EQ(f.State.U_RP, 1000000);
    EXPECT_EQ(Computed(f.State), computed);
    expected.Captions["LabRP_U"] = "Uдп = 1000000"; // the edit stays in view
    expected.Log.push_back(f.State.NowText + "  Расчёт отменён, показаны результаты предыдущего расчёта.");
    EXPECT_EQ(Shown(f), expected);
    f.SaveSettingsOnce();
    EXPECT_THAT(ReadIni(), HasSubstr("U_RP=1000000\n"));

    // A group added for a cancelled calculation has no results to show; the others keep theirs.
    dialogs_->ExpectShowModal(cancel);
    User().Click(QStringLiteral("Добавить регенератор"));
    ASSERT_EQ(f.State.NumRegs, 4);
    EXPECT_EQ(User().Text(TTestUser::Of(4, "напряжение на регенераторе")), QStringLiteral("? В"));
    EXPECT_EQ(User().Text(TTestUser::Of(4, "ток регенератора")), QStringLiteral("? мА"));
    EXPECT_EQ(User().Text(TTestUser::Of(4, "падение напряжения и ток участка")), QStringLiteral("? В, ? мА"));
    EXPECT_EQ(User().Text(TTestUser::Of(4, "мощность регенератора, Вт")), QStringLiteral("R4\n5,5 Вт"));
    EXPECT_EQ(User().Text(TTestUser::Of(3, "напряжение на регенераторе")).toStdString(),
              expected.Captions["3LabRL_U"]);
    EXPECT_EQ(Computed(f.State), computed);

    // The next calculation that finishes shows everything anew.
    EditSupplyVoltage(1500);
    EXPECT_EQ(Shown(f), ShownInPlace(f, f.State.NowText));
}

TEST_F(LongCalculation, FaultOnTheWorkerShowsTheErrorBoxAsInPlace) {
    TForm1& f = StartBroken();
    InstallErrorBoxReporter();
    TShown expected = Shown(f);
    SetStepRunner([](TCalcState& s, TCalcProgress&) {
        s.Regs[1].RL_U = 0.0; // a field the steps reached before the fault
        RaiseZeroDivide();
    });
    EditSupplyVoltage(1000000);
    SetStepRunner({});
    ASSERT_EQ(dialogs_->Messages().size(), 1u);
    EXPECT_EQ(dialogs_->Messages()[0].text, QStringLiteral("Floating point division by zero"));
    EXPECT_EQ(f.State.Regs[1].RL_U, 0.0);
    expected.Log.clear(); // cleared before the steps, and no results
    EXPECT_EQ(Shown(f), expected);
    EXPECT_TRUE(dialogs_->ShownModally().empty());
}

// Start-up: the stored chain takes long and the user cancels. No calculation of it has finished, so
// the window shows the stored inputs and question marks for every result; the next edit calculates.
TEST_F(LongCalculation, CancelAtStartUpShowsTheInputsWithoutResults) {
    WriteIni("[COMMON]\nU_RP=1000000\nNumRegs=3\nP_RP=75\nR_LRP=6\n");
    BlockingSteps steps;
    dialogs_->ExpectShowModal([](QDialog& d) { d.reject(); }); // the later ones of the start-up are skipped
    TForm1& f = Start();
    EXPECT_EQ(dialogs_->ShownModally().size(), 1u);
    EXPECT_EQ(User().Text(kSupply), QStringLiteral("Uдп = 1000000"));
    EXPECT_EQ(User().Text(QStringLiteral("Требуемое напряжение ДП")), QStringLiteral("? В"));
    EXPECT_EQ(User().Text(QStringLiteral("Ток источника ДП")), QStringLiteral("Iдп=? мА"));
    EXPECT_EQ(User().Text(QStringLiteral("Мощность источника ДП")), QStringLiteral("Pдп=? Вт"));
    EXPECT_FALSE(f.LabImposs->Visible());
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(User().Text(TTestUser::Of(i, "напряжение на регенераторе")), QStringLiteral("? В")) << i;
    EXPECT_EQ(LogLines(f),
              std::vector<std::string>{f.State.NowText +
                                       "  Расчёт отменён, результатов нет: ни один расчёт не закончен."});
    EXPECT_EQ(f.CurrentChoke(), TChoke::R6);

    EditSupplyVoltage(370);
    EXPECT_EQ(Shown(f), ShownInPlace(f, f.State.NowText));
}

// A chain of 200 with absurd powers opened over another: its calculation is cancelled, faults on the
// worker, or fails there otherwise (out of memory). Each time the open is one step that Ctrl+Z takes
// back, the caption names the file, and a cancelled run shows the new inputs, a power that cannot be
// rounded as "?" (as the table does).
struct AbsurdChainCase {
    const char* name;
    bool cancel;      // else the steps run
    bool outOfMemory; // the steps fail for want of memory instead
    const char* error;
};

class AbsurdChainOpened : public LongCalculation, public ::testing::WithParamInterface<AbsurdChainCase> {};

TEST_P(AbsurdChainOpened, IsOneStepWithTheCaptionAndTheInputsShown) {
    const AbsurdChainCase& c = GetParam();
    TForm1& f = StartBroken();
    std::vector<std::string> errors;
    SetErrorReporter([&](const std::string& message) { errors.push_back(message); });
    const TChainInputs before = f.Inputs();
    TChainInputs chain;
    chain.U_RP = 100000;
    chain.Regs.resize(MaxRegs);
    for (size_t i = 4; i < chain.Regs.size(); i += 50) chain.Regs[i].RL_P = 1e100;
    const QString path = InFolder(QStringLiteral("absurd.dpchain"));
    ASSERT_FALSE(WriteChainFile(path.toStdString(), chain));
    BlockingSteps steps(c.outOfMemory
                            ? TStepRunner([](TCalcState&, TCalcProgress&) { throw std::bad_alloc(); })
                            : TStepRunner([](TCalcState& s, TCalcProgress& p) { RunSteps(s, p); }));
    dialogs_->ExpectShowModal([&](QDialog& d) {
        if (c.cancel) {
            Progress(d).CancelButton()->click();
        } else {
            steps.Release();
            EXPECT_TRUE(ProcessEventsUntil([&] { return !d.isVisible(); }, kLongWaitMs));
        }
    });

    RunGuarded([&] { f.OpenChainFile(path); });
    EXPECT_EQ(errors, c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{});
    EXPECT_EQ(f.Inputs(), chain);
    ASSERT_EQ(f.UndoStack()->count(), 1);
    EXPECT_EQ(f.UndoStack()->text(0), QStringLiteral("Открытие цепочки «absurd.dpchain»"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Расчет токов ДП — absurd.dpchain[*]"));
    if (c.cancel) {
        EXPECT_EQ(User().Text(TTestUser::Of(5, "мощность регенератора, Вт")), QStringLiteral("R5\n? Вт"));
        EXPECT_EQ(User().Text(TTestUser::Of(6, "мощность регенератора, Вт")), QStringLiteral("R6\n5,5 Вт"));
        EXPECT_EQ(User().Text(kSupply), QStringLiteral("Uдп = 100000"));
    }

    errors.clear();
    RunGuarded([&] { f.EditUndo(&f); });
    EXPECT_EQ(f.Inputs(), before);
    EXPECT_TRUE(errors.empty()) << errors.front();
    SetErrorReporter({});
}

INSTANTIATE_TEST_SUITE_P(Runs, AbsurdChainOpened,
                         ::testing::Values(AbsurdChainCase{"Cancelled", true, false, nullptr},
                                           AbsurdChainCase{"Faulted", false, false,
                                                           "Invalid floating point operation"},
                                           AbsurdChainCase{"OutOfMemory", false, true, "std::bad_alloc"}),
                         dp::test::RowNames());

// Closing the window, or a termination signal, during a long calculation: the run is abandoned and
// the settings are written with the input just edited.
TEST_F(LongCalculation, CloseOrSignalDuringTheRunCancelsItAndWritesTheSettings) {
    InstallShutdownHandlers(MainWindowShutdownActions());
    for (const bool bySignal : {false, true}) {
        TForm1& f = StartBroken();
        f.show();
        BlockingSteps steps;
        dialogs_->ExpectShowModal([&](QDialog& d) {
            if (bySignal)
                ASSERT_EQ(std::raise(SIGTERM), 0);
            else
                f.close();
            EXPECT_TRUE(ProcessEventsUntil([&] { return !d.isVisible(); }, kLongWaitMs));
            EXPECT_EQ(d.result(), QDialog::Rejected);
        });
        EditSupplyVoltage(2000000);
        EXPECT_TRUE(f.Closed()) << bySignal;
        EXPECT_FALSE(f.CalculationRunner().Running());
        EXPECT_THAT(ReadIni(), HasSubstr("U_RP=2000000\n")) << bySignal;
    }
}

// A signal while the start-up calculation runs: the window is closed before it was ever shown, and
// the program ends without showing it.
TEST_F(LongCalculation, SignalDuringTheStartUpCalculationClosesTheWindow) {
    InstallShutdownHandlers(MainWindowShutdownActions());
    WriteIni("[COMMON]\nU_RP=3000000\nNumRegs=2\n");
    BlockingSteps steps;
    dialogs_->ExpectShowModal([&](QDialog& d) {
        ASSERT_EQ(std::raise(SIGTERM), 0);
        EXPECT_TRUE(ProcessEventsUntil([&] { return !d.isVisible(); }, kLongWaitMs));
    });
    TForm1& f = Start();
    EXPECT_TRUE(f.Closed());
    EXPECT_FALSE(f.isVisible());
    EXPECT_THAT(ReadIni(), HasSubstr("U_RP=3000000\n"));
}

} // namespace
} // namespace dp::test
