// The plan window beside the main window: the 200-section survey's plan in the table, the strip and
// the totals; every setting starts a new search and is kept for the settings file; a search cancelled
// keeps the plan shown before; a line no source feeds names its regenerator and its limit; a chain of
// the plan opens as the working chain in one undo step, and the main window's own calculation at the
// planned voltage breaks no limit; the strip and the table select together; the exports propose a
// name of their own, never the line's file.
#include "app/Main.h"
#include "calc/plan_words.h"
#include "controls/controls.h"
#include "plan/plan_columns.h"
#include "plan/plan_strip_view.h"
#include "plan/plan_table_model.h"
#include "plan/plan_window.h"
#include "plan/plan_worker.h"
#include "tests/support/lines.h"
#include "tests/support/row_names.h"
#include "tests/support/started_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QUndoStack>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace dp::test {
namespace {

using dp::test::PrintTo;

// Generous: a search of the survey takes a fraction of a second, many times that on a loaded machine.
constexpr int kSearchMs = 120'000;

// The plan runner for one scope: PlanFeeding before and after it, whatever a test installs.
class ScopedPlanRunner {
public:
    ScopedPlanRunner() { SetPlanRunner({}); }
    ~ScopedPlanRunner() { SetPlanRunner({}); }
    ScopedPlanRunner(const ScopedPlanRunner&) = delete;
    ScopedPlanRunner& operator=(const ScopedPlanRunner&) = delete;
};

class PlanWindow : public StartedWindow<> {
protected:
    void SetUp() override {
        Start().show();
        Open(SurveyedLine200());
    }

    TPlanWindow& Window() const { return *form_->PlanWindow(); }
    TPlanTableModel& Model() const { return Window().Model(); }

    void Open(const TLine& line) {
        form_->ShowPlan(line, QStringLiteral("Съемка200.csv"),
                        QFile::encodeName(InFolder(QStringLiteral("Съемка200.csv"))).toStdString());
        ASSERT_NE(form_->PlanWindow(), nullptr);
        WaitForSearch();
    }

    // Waits until no search is under way.
    void WaitForSearch() {
        QSignalSpy ended(&Window(), &TPlanWindow::SearchEnded);
        if (Window().Computing()) {
            ASSERT_TRUE(ended.wait(kSearchMs)) << "the search ends";
        }
        ASSERT_FALSE(Window().Computing());
    }

    QString Cell(int row, TPlanColumn column) const {
        return Model().data(Model().index(row, static_cast<int>(column))).toString();
    }

    ScopedPlanRunner planRunner_;
};

TEST_F(PlanWindow, ShowsTheSurveysPlanChainByChain) {
    const TFeedingPlan expected = PlanFeeding(SurveyedLine200(), {});
    ASSERT_EQ(expected.Outcome, TFeedingPlan::TOutcome::Planned);
    ASSERT_NE(Window().Plan(), nullptr);
    EXPECT_TRUE(Window().PlanCurrent());
    ASSERT_EQ(Model().rowCount(), static_cast<int>(expected.Chains.size()));
    for (int i = 0; i < Model().rowCount(); ++i) {
        const TPlannedChain& c = expected.Chains[static_cast<size_t>(i)];
        EXPECT_EQ(Cell(i, TPlanColumn::Regenerators), QStringLiteral("R%1–R%2").arg(c.First).arg(c.Last));
        EXPECT_EQ(Cell(i, TPlanColumn::Voltage), QStringLiteral("%1 В").arg(c.U_RP));
        EXPECT_TRUE(Cell(i, TPlanColumn::Current).endsWith(QStringLiteral(" мА из 210")));
        EXPECT_TRUE(Cell(i, TPlanColumn::SourcePower).endsWith(QStringLiteral(" Вт из 150")));
        EXPECT_FALSE(Cell(i, TPlanColumn::Length).contains(u'.')) << "the decimal comma";
    }
    EXPECT_TRUE(Window().View().isColumnHidden(static_cast<int>(TPlanColumn::Direction))) << "one way";
    EXPECT_TRUE(Window().SummaryText().startsWith(QStringLiteral("Источников: %1 ").arg(expected.Sources)));
    EXPECT_TRUE(Window().LineText().contains(QStringLiteral("200 регенераторов, 501 км")));
    EXPECT_EQ(Window().Strip().Placeholder(), QString());
}

struct SettingCase {
    const char* name;
    std::function<void(TPlanWindow&)> change;
    TPlanSettings expected;
};

class PlanSetting : public PlanWindow, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(PlanSetting, StartsANewSearchAndIsKeptForTheSettingsFile) {
    GetParam().change(Window());
    EXPECT_EQ(Window().Settings(), GetParam().expected);
    EXPECT_EQ(form_->SettingsRecord().Plan, GetParam().expected) << "kept for the settings file";
    EXPECT_FALSE(Window().PlanCurrent()) << "the plan shown is the one before";
    WaitForSearch();
    ASSERT_NE(Window().Plan(), nullptr);
    EXPECT_EQ(Window().Plan()->Settings, GetParam().expected);
    EXPECT_TRUE(Window().PlanCurrent());
    EXPECT_EQ(Model().rowCount(), static_cast<int>(Window().Plan()->Chains.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Controls, PlanSetting,
    ::testing::Values(
        SettingCase{"Rating75", [](TPlanWindow& w) { w.RatingBox().setCurrentIndex(0); }, {.Is75W = true}},
        SettingCase{
            "Choke24", [](TPlanWindow& w) { w.ChokeBox().setCurrentIndex(0); }, {.Choke = TChoke::R24}},
        SettingCase{"HighestVoltage",
                    [](TPlanWindow& w) {
                        w.VoltageBox().setFocus();
                        w.VoltageBox().selectAll();
                        QTest::keyClicks(&w.VoltageBox(), QStringLiteral("1500"));
                        QTest::keyClick(&w.VoltageBox(), Qt::Key_Return);
                    },
                    {.HighestVoltage = 1500}},
        SettingCase{"BothWays", [](TPlanWindow& w) { w.BothWaysBox().click(); }, {.BothWays = true}}),
    RowNames());

TEST_F(PlanWindow, BothWaysCountsPointsAndSources) {
    Window().BothWaysBox().click();
    WaitForSearch();
    const TFeedingPlan& plan = *Window().Plan();
    EXPECT_EQ(plan.Sources, 8);
    EXPECT_EQ(plan.FeedingPoints, 4);
    EXPECT_TRUE(Window().SummaryText().startsWith(QStringLiteral("Пунктов питания: 4, источников: 8")));
    EXPECT_FALSE(Window().View().isColumnHidden(static_cast<int>(TPlanColumn::Direction)));
}

TEST_F(PlanWindow, CancelledSearchKeepsThePlanShownBefore) {
    const std::vector<TPlannedChain> before = Window().Plan()->Chains;
    const TPlanSettings settingsBefore = Window().Plan()->Settings;
    // A search that runs until it is cancelled, reporting some progress first.
    SetPlanRunner([](const TLine&, const TPlanSettings&, TCalcProgress* progress) -> TFeedingPlan {
        progress->Report(30, 100);
        while (!progress->CancelRequested()) std::this_thread::yield();
        throw ECalculationCancelled();
    });
    Window().RatingBox().setCurrentIndex(0);
    ASSERT_TRUE(Window().Computing());
    EXPECT_TRUE(Window().ProgressBar().isVisibleTo(&Window()));
    EXPECT_TRUE(Window().StateText().contains(QStringLiteral("показан прежний план")));
    QSignalSpy ended(&Window(), &TPlanWindow::SearchEnded);
    QTest::mouseClick(&Window().RunButton(), Qt::LeftButton);
    ASSERT_TRUE(ended.wait(kSearchMs));
    EXPECT_FALSE(Window().Computing());
    EXPECT_FALSE(Window().ProgressBar().isVisibleTo(&Window()));
    EXPECT_EQ(Window().Plan()->Settings, settingsBefore) << "the plan shown stays";
    EXPECT_EQ(Window().Plan()->Chains.size(), before.size());
    EXPECT_FALSE(Window().PlanCurrent());
    EXPECT_TRUE(Window().StateText().startsWith(QStringLiteral("Расчёт плана прерван")));
    // The same button searches again, for the settings as they are now.
    SetPlanRunner({});
    EXPECT_TRUE(Window().RunButton().isEnabled());
    QTest::mouseClick(&Window().RunButton(), Qt::LeftButton);
    WaitForSearch();
    EXPECT_TRUE(Window().PlanCurrent());
    EXPECT_TRUE(Window().Plan()->Settings.Is75W);
}

TEST_F(PlanWindow, LineNoSourceFeedsNamesTheRegeneratorAndItsLimit) {
    TLine line = SurveyedLine200();
    line.Sections[136].Reg.RL_P = 160.0; // R137 alone needs more than the 150 W source gives
    Open(line);
    ASSERT_NE(Window().Plan(), nullptr);
    EXPECT_EQ(Window().Plan()->Outcome, TFeedingPlan::TOutcome::Unfeedable);
    EXPECT_EQ(Model().rowCount(), 0);
    const QString text = Window().SummaryText();
    EXPECT_EQ(text, QString::fromStdString(NoPlanText(*Window().Plan())));
    EXPECT_TRUE(text.contains(QStringLiteral("R137 не питает ни один из них"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("150 Вт"))) << text.toStdString();
    // Nothing goes out: a message says why.
    Window().ExportCsv();
    ASSERT_EQ(dialogs_->Messages().size(), 1u);
    EXPECT_EQ(dialogs_->Messages()[0].caption, QStringLiteral("Расчет ДП"));
    EXPECT_TRUE(dialogs_->Messages()[0].text.contains(QStringLiteral("R137")));
}

struct OpenCase {
    const char* name;
    bool bothWays;
    int chain; // 0-based
    TFeedDirection direction;
};

class OpenPlannedChain : public PlanWindow, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenPlannedChain, IsOneUndoStepCalculatedWithinEveryLimit) {
    if (GetParam().bothWays) {
        Window().BothWaysBox().click();
        WaitForSearch();
    }
    const TFeedingPlan plan = *Window().Plan();
    const TPlannedChain& c = plan.Chains.at(static_cast<size_t>(GetParam().chain));
    ASSERT_EQ(c.Direction, GetParam().direction);
    const int steps = form_->UndoStack()->count();
    Window().SelectChain(GetParam().chain);
    Window().View().setFocus();
    QTest::keyClick(&Window().View(), Qt::Key_Return);

    EXPECT_EQ(form_->UndoStack()->count(), steps + 1);
    // Named by its regenerators from the source outward and its point: "R25–R1, от пункта после R25".
    const QString from = GetParam().direction == TFeedDirection::Forward
                             ? QStringLiteral("R%1–R%2, от ").arg(c.First).arg(c.Last)
                             : QStringLiteral("R%1–R%2, от ").arg(c.Last).arg(c.First);
    EXPECT_TRUE(form_->UndoStack()->undoText().startsWith(
        QStringLiteral("План: цепочка %1 (").arg(GetParam().chain + 1) + from))
        << form_->UndoStack()->undoText().toStdString();
    const TChainInputs inputs = form_->Inputs();
    EXPECT_EQ(inputs, ChainInputsOf(SurveyedLine200(), plan, GetParam().chain));
    EXPECT_EQ(inputs.U_RP, c.U_RP);
    ASSERT_EQ(static_cast<int>(inputs.Regs.size()), c.Count());
    // Record 1 is the regenerator nearest the source: forward over its own section, backward at the
    // point's own site, over no cable.
    const TLine line = SurveyedLine200();
    const int nearest = c.Direction == TFeedDirection::Forward ? c.First : c.Last;
    const TRegInputs& own = line.Sections[static_cast<size_t>(nearest - 1)].Reg;
    EXPECT_EQ(inputs.Regs.front().RL_P, own.RL_P);
    EXPECT_EQ(inputs.Regs.front().RR, c.Direction == TFeedDirection::Forward ? own.RR : 0);
    // The main window's own calculation at that voltage breaks no limit: no red mark, no notice.
    ASSERT_NE(form_->ShownResults(), nullptr);
    ASSERT_TRUE(form_->ShownResults()->Verdict.has_value());
    EXPECT_FALSE(form_->ShownResults()->Verdict->Any());
    EXPECT_FALSE(form_->LabImposs->isVisible());
    for (TLabel* label : {form_->LabRP_U, form_->LabRP_I, form_->LabURP_Calc, form_->LabRP_P})
        EXPECT_NE(label->Font().Color, TForm1::SchematicColor(kColorRed))
            << label->objectName().toStdString();
    EXPECT_TRUE(
        form_->windowTitle().contains(QStringLiteral("Съемка200.csv: цепочка %1").arg(GetParam().chain + 1)));
    EXPECT_EQ(form_->ExportBaseName(), QStringLiteral("Съемка200_цепочка%1").arg(GetParam().chain + 1));
    // Undone in one step.
    form_->EditUndo(form_.get());
    EXPECT_EQ(form_->UndoStack()->count() - form_->UndoStack()->index(), 1);
}

INSTANTIATE_TEST_SUITE_P(Chains, OpenPlannedChain,
                         ::testing::Values(OpenCase{"OneWayThird", false, 2, TFeedDirection::Forward},
                                           OpenCase{"BothWaysFirstBackward", true, 0,
                                                    TFeedDirection::Backward}),
                         RowNames());

TEST_F(PlanWindow, StripAndTableSelectTogether) {
    TPlanStripView& strip = Window().Strip();
    const auto [x0, x1] = strip.Span(3);
    QTest::mouseClick(&strip, Qt::LeftButton, Qt::NoModifier,
                      QPoint(static_cast<int>((x0 + x1) / 2), strip.height() / 2));
    EXPECT_EQ(Window().SelectedChain(), 3);
    Window().View().setCurrentIndex(Model().index(5, 0));
    EXPECT_EQ(strip.Selected(), 5);
    strip.setFocus();
    QTest::keyClick(&strip, Qt::Key_Right);
    EXPECT_EQ(Window().SelectedChain(), 6);
}

TEST_F(PlanWindow, ExportsProposeANameOfTheirOwnNeverTheLines) {
    dialogs_->AnswerFileToSave(InFolder(QStringLiteral("план.csv")));
    dialogs_->AnswerFileToSave(InFolder(QStringLiteral("план.pdf")));
    Window().ExportCsv();
    Window().ExportPdf();
    ASSERT_EQ(dialogs_->SaveAsRequests().size(), 2u);
    EXPECT_TRUE(dialogs_->SaveAsRequests()[0].Start.endsWith(QStringLiteral("/Съемка200_план.csv")));
    EXPECT_TRUE(dialogs_->SaveAsRequests()[1].Start.endsWith(QStringLiteral("/Съемка200_план.pdf")));
    // A file written is said beside the buttons, in no box that would take the next key.
    EXPECT_TRUE(dialogs_->Messages().empty());
    EXPECT_EQ(Window().SaidText(), QStringLiteral("Файл сохранен: ") + InFolder(QStringLiteral("план.pdf")));
    EXPECT_TRUE(Window().findChild<QLabel*>(QStringLiteral("said"))->isVisibleTo(&Window()));
    EXPECT_TRUE(QFile::exists(InFolder(QStringLiteral("план.csv"))));
    EXPECT_TRUE(QFile::exists(InFolder(QStringLiteral("план.pdf"))));
}

TEST_F(PlanWindow, AnExportNotWrittenSaysWhyInABox) {
    dialogs_->AnswerFileToSave(InFolder(QStringLiteral("нет такой папки/план.csv")));
    Window().ExportCsv();
    ASSERT_EQ(dialogs_->Messages().size(), 1u);
    const TRecordedMessage& m = dialogs_->Messages().front();
    EXPECT_TRUE(m.text.startsWith(QStringLiteral("Файл не сохранен:"))) << m.text.toStdString();
    EXPECT_EQ(m.caption, QStringLiteral("Расчет ДП"));
    EXPECT_TRUE(Window().SaidText().isEmpty());
}

TEST_F(PlanWindow, MenuEntryShowsTheLineLastOpened) {
    Window().close();
    QAction* entry = form_->ActionNamed(QStringLiteral("План питания…"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    entry->trigger();
    EXPECT_TRUE(Window().isVisible());
    EXPECT_EQ(Window().Line(), SurveyedLine200());
}

} // namespace
} // namespace dp::test
