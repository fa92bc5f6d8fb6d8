// The main window at work: start-up, the results on its labels and log, the clock, errors in
// handlers, the bands on resize and the schematic's scroll extent.
#include "app/Main.h"
#include "app/uTimes.h"
#include "calc/solver.h"
#include "controls/controls.h"
#include "controls/dialogs.h"
#include "tests/support/row_names.h"
#include "tests/support/started_window.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

using dp::test::PrintTo;

using ::testing::ElementsAre;

// The source's values as a screen reader names them.
const QString kSupply = QStringLiteral("Напряжение ДП, В");
// The accessible names User().Text looks up; TimerTickRewritesOnlyNowText joins the texts of all
// four with kSupply so that one comparison covers every source label.
const QString kSupplyNeeded = QStringLiteral("Требуемое напряжение ДП");
const QString kSupplyCurrent = QStringLiteral("Ток источника ДП");
const QString kSupplyPower = QStringLiteral("Мощность источника ДП");

// The colour a label within its limits must have. The limits test compares it with both the font
// colour and the palette's window text.
const QColor kBlack(0, 0, 0);
// The red of a broken limit, as the schematic shows it.
const QColor kRed = TForm1::SchematicColor(0xFF0000);

// Splits the log's plain text into lines. An empty log gives no lines rather than the single empty
// string a split would give, so the result compares directly with TResults::Log.
std::vector<std::string> LogLines(const QPlainTextEdit& memo) {
    std::vector<std::string> lines;
    if (memo.toPlainText().isEmpty()) return lines;
    for (const QString& l : memo.toPlainText().split(u'\n')) lines.push_back(l.toStdString());
    return lines;
}

// SetUp only constructs a TForm1. Tests that need the start-up call FormCreate themselves; the
// others work on the constructed defaults.
class MainWindow : public dp::test::StartedWindow<> {
protected:
    void SetUp() override { form_ = std::make_unique<TForm1>(); }

    // The chain of the examples: regenerators of 256 ohms and 5.5 W, chokes "16 SM".
    void SetChain(int uRP, int count, bool source75W) {
        // Checking a radio button can start a recalculation (EveryCalculationFitsTheScrollExtent
        // relies on that). Such a run sees the old U_RP and NumRegs, so callers run Calculate
        // themselves after SetChain.
        form_->chR_LRP_16->SetChecked(true);
        (source75W ? form_->ch75W : form_->ch150W)->SetChecked(true);
        form_->State.U_RP = uRP;
        // NumRegs is a uint8_t, so a count above 255 would wrap; the tests pass 1 to 10.
        form_->State.NumRegs = static_cast<uint8_t>(count);
    }
};

TEST_F(MainWindow, StartUpLeavesOnlyTheStartUpCalculationInTheLog) {
    // Without setting it first, the test could not tell a start-up that clears the flag from one
    // that never touched it.
    form_->State.DebugLog = true; // start-up switches it off again
    form_->FormCreate(form_.get());

    const dp::TCalcState& s = form_->State;
    EXPECT_FALSE(s.DebugLog);
    EXPECT_FALSE(s.NowText.empty());
    // Records are indexed from 1 to MaxRegs; every one of them must carry 256 ohms after start-up.
    for (int i = 1; i <= dp::MaxRegs; ++i) ASSERT_EQ(s.Regs[i].RR, 256) << i;

    // The same state calculated again writes exactly the lines the log holds now.
    dp::TCalcState again = s;
    // A copy is calculated so that the form's own State stays as start-up left it for the checks
    // below.
    const dp::TResults r = dp::Calculate(again, form_->Source75W(), form_->CurrentChoke());
    const std::vector<std::string> log = LogLines(*form_->MemoLog);
    EXPECT_EQ(log, r.Log);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), s.NowText + "  Рассчитано. ");
    // value() throws if the results leave the notice unset, which fails the test instead of
    // passing on a default.
    EXPECT_EQ(form_->LabImposs->Visible(), r.ImpossVisible.value());
}

TEST_F(MainWindow, StartUpPreparesTheScreenshotDefaults) {
    form_->AskFileName = true;
    form_->FormCreate(form_.get());
    EXPECT_FALSE(form_->AskFileName);
    // canonicalPath resolves links on both sides; it returns an empty string for a path that does
    // not exist, so both folders must exist.
    EXPECT_EQ(QDir(form_->StartDir).canonicalPath(), QDir(Folder()).canonicalPath());
    EXPECT_EQ(form_->SaveDlg.InitialDir, form_->StartDir);
    EXPECT_TRUE(form_->SaveDlg.FileName.startsWith(form_->StartDir + u'/'));
    EXPECT_TRUE(form_->SaveDlg.FileName.endsWith(QStringLiteral("1.jpg")));
    // The part after StartDir and its slash has no further slash, so the default file lies
    // directly in StartDir.
    EXPECT_FALSE(form_->SaveDlg.FileName.mid(form_->StartDir.size() + 1).contains(u'/'));
}

TEST_F(MainWindow, CreateMainWindowRunsStartUpWhileHidden) {
    // The fixture's window is destroyed first, so the window CreateMainWindow returns is the only
    // TForm1 left for Form1 to point at.
    form_.reset();
    std::unique_ptr<TForm1> form(CreateMainWindow());
    EXPECT_EQ(Form1, form.get());
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->MemoLog->toPlainText().contains(QStringLiteral("MemoLog")));
    EXPECT_FALSE(form->State.NowText.empty());
}

TEST_F(MainWindow, ChokeFollowsTheRadioButtons) {
    struct Row {
        TRadioButton* button;
        dp::TChoke choke;
    };
    for (const Row& r : {Row{form_->chR_LRP_24, dp::TChoke::R24}, Row{form_->chR_LRP_16, dp::TChoke::R16},
                         Row{form_->chR_LRP_6, dp::TChoke::R6}, Row{form_->chR_LRP_0, dp::TChoke::None}}) {
        // Each SetChecked unchecks the previous button of the group, so CurrentChoke must follow
        // the button checked last.
        r.button->SetChecked(true);
        EXPECT_EQ(form_->CurrentChoke(), r.choke) << r.button->objectName().toStdString();
    }
    // The hidden choices stay hidden when selected; the visible ones then show unchecked.
    EXPECT_FALSE(form_->chR_LRP_0->Visible());
    // chR_LRP_0 is checked last, so the visible 24 and 16 buttons must both read unchecked here.
    EXPECT_FALSE(form_->chR_LRP_24->Checked());
    EXPECT_FALSE(form_->chR_LRP_16->Checked());
}

TEST_F(MainWindow, RegeneratorResultsGoToTheLabelsOfTheirRecord) {
    // Labels standing in for the group of regenerator 1.
    TLabel* labels[6];
    for (TLabel*& l : labels) {
        // The form owns the labels through the parent; the record below only holds the raw
        // pointers the results are written through.
        l = new TLabel(form_.get());
        l->SetParent(form_->PanelSch->Content());
    }
    dp::TRegenerator& r = form_->State.Regs[1];
    r.LabR = labels[0];
    r.LabR_L = labels[1];
    r.LabR_UI = labels[2];
    r.LabRL_I = labels[3];
    r.LabRL_U = labels[4];
    r.LabRL_P = labels[5];
    // 370 V, one regenerator and the 150 W source, with the 16 SM chokes that SetChain selects.
    SetChain(370, 1, false);
    form_->Calculate();

    EXPECT_EQ(User().Text(kSupply), QStringLiteral("Uдп = 370"));
    EXPECT_EQ(User().Text(kSupplyNeeded), QStringLiteral("370 В"));
    EXPECT_EQ(User().Text(kSupplyCurrent), QStringLiteral("Iдп=15 мА"));
    EXPECT_EQ(User().Text(kSupplyPower), QStringLiteral("Pдп=6 Вт"));
    EXPECT_EQ(labels[0]->Caption(), QStringLiteral("256"));
    EXPECT_EQ(labels[1]->Caption(), QStringLiteral("Длина линии"));
    EXPECT_EQ(labels[2]->Caption(), QStringLiteral("4 В, 15 мА"));
    EXPECT_EQ(labels[3]->Caption(), QStringLiteral("15 мА"));
    EXPECT_EQ(labels[4]->Caption(), QStringLiteral("365,7 В"));
    EXPECT_EQ(labels[5]->Caption(), QStringLiteral("R1\r5,5 Вт"));
    const auto log = LogLines(*form_->MemoLog);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1], "Число регенераторов: 1");
    EXPECT_EQ(log[2], "ДП: 370 В, 15 мА");
}

// One chain per row, with the labels that must turn red; the notice is expected whenever any of
// the three is red.
struct TLimitRow {
    const char* name;
    int uRP;
    int count;
    bool source75W;
    bool redVoltage;
    bool redPower;
    bool redCurrent;
};

class MainWindowLimits : public MainWindow, public ::testing::WithParamInterface<TLimitRow> {};

TEST_P(MainWindowLimits, BrokenLimitsTurnTheirLabelRedAndShowTheNoticeUntilTheNextCalculation) {
    const TLimitRow& row = GetParam();
    // A calculation that breaks every limit first: its marks must not survive.
    SetChain(100, 10, true);
    // Ten regenerators at 100 V on 75 W mark everything first. A row expecting black then proves
    // the next calculation clears the red.
    form_->Calculate();
    ASSERT_TRUE(form_->LabImposs->Visible());

    SetChain(row.uRP, row.count, row.source75W);
    form_->Calculate();
    EXPECT_EQ(form_->LabURP_Calc->Font().Color, row.redVoltage ? kRed : kBlack);
    EXPECT_EQ(form_->LabRP_P->Font().Color, row.redPower ? kRed : kBlack);
    EXPECT_EQ(form_->LabRP_I->Font().Color, row.redCurrent ? kRed : kBlack);
    const bool impossible = row.redVoltage || row.redPower || row.redCurrent;
    EXPECT_EQ(form_->LabImposs->Visible(), impossible);
    // The painted colour comes from the palette, separately from the font colour, so both must
    // agree.
    EXPECT_EQ(form_->LabRP_P->palette().color(QPalette::WindowText), row.redPower ? kRed : kBlack);
    EXPECT_EQ(form_->LabImposs->Caption(),
              QStringLiteral("Питание регенераторов при данных условиях невозможно"));

    form_->show();
    // Visible() reports the stored flag; isVisible() is true only once the window is shown, hence
    // show() before this check.
    EXPECT_EQ(form_->LabImposs->isVisible(), impossible);
}

INSTANTIATE_TEST_SUITE_P(MainWindow, MainWindowLimits,
                         ::testing::Values(TLimitRow{"OneRegeneratorAt370", 370, 1, false, false, false,
                                                     false},
                                           TLimitRow{"TenAt370With150W", 370, 10, false, true, false, false},
                                           TLimitRow{"TenAt370With75W", 370, 10, true, true, true, false},
                                           TLimitRow{"ThreeAt100", 100, 3, false, true, false, true}),
                         dp::test::RowNames());

TEST_F(MainWindow, ThreeRegeneratorsAt100VoltsLogTheirLimitsOnce) {
    SetChain(100, 3, false);
    form_->Calculate();
    const auto log = LogLines(*form_->MemoLog);
    ASSERT_EQ(log.size(), 6u);
    EXPECT_THAT(std::vector<std::string>(log.begin() + 2, log.end()),
                ElementsAre("ДП: 196 В, 219 мА", "Питание регенераторов данным напряжением невозможно",
                            "Необходимое напряжение для данных условий: 196 В", "Ограничение тока 210/210"));
    EXPECT_EQ(form_->LabRP_P->Caption(), QStringLiteral("Pдп=43 Вт"));
}

TEST_F(MainWindow, RadioButtonRecalculates) {
    SetChain(370, 1, false);
    // With the log cleared, the three lines counted can come only from the recalculation that the
    // click starts.
    form_->MemoLog->clear();
    User().Click(QStringLiteral("75 Вт"));
    EXPECT_TRUE(form_->Source75W());
    EXPECT_EQ(LogLines(*form_->MemoLog).size(), 3u);
}

TEST_F(MainWindow, TimerTickRewritesOnlyNowText) {
    form_->FormCreate(form_.get());
    const QString log = form_->MemoLog->toPlainText();
    const auto sourceTexts = [&] {
        QString texts;
        for (const QString& name : {kSupply, kSupplyNeeded, kSupplyCurrent, kSupplyPower})
            texts += User().Text(name);
        return texts;
    };
    const QString source = sourceTexts();
    const dp::TCalcState before = form_->State;
    // Marked stale so that only the tick can put a time of day back.
    form_->State.NowText = "stale";

    // The time is read before and after the tick. Either text is accepted because a second may
    // turn between the two reads.
    const std::string earliest = dp::TimeOfDayText(QTime::currentTime(), QLocale()).toStdString();
    form_->TimerRefreshTimer(form_->TimerRefresh);
    const std::string latest = dp::TimeOfDayText(QTime::currentTime(), QLocale()).toStdString();

    EXPECT_TRUE(form_->State.NowText == earliest || form_->State.NowText == latest) << form_->State.NowText;
    // The log, the source texts and the computed values must match the copies taken before the
    // tick.
    EXPECT_EQ(form_->MemoLog->toPlainText(), log);
    EXPECT_EQ(sourceTexts(), source);
    EXPECT_EQ(form_->State.U_Calc, before.U_Calc);
    EXPECT_EQ(form_->State.StepCount, before.StepCount);
    EXPECT_EQ(form_->State.NumRegs, before.NumRegs);
    EXPECT_TRUE(form_->TimerRefresh->isActive());
    EXPECT_EQ(form_->TimerRefresh->interval(), 1000);
    EXPECT_TRUE(form_->StatBar->currentMessage().isEmpty());
}

TEST_F(MainWindow, ErrorInAHandlerShowsTheErrorBoxAndTheProgramCarriesOn) {
    dp::InstallErrorBoxReporter();
    form_->FormCreate(form_.get());
    // Entering a count over the limit makes the recalculation throw inside the click handler; the
    // installed reporter turns that into the error box.
    form_->State.NumRegs = dp::MaxRegs + 1; // a count the solver refuses
    // Selecting the other source rating recalculates, which fails.
    const auto other = [&] { return QString::fromUtf8(form_->Source75W() ? "150 Вт" : "75 Вт"); };
    User().Click(other());

    ASSERT_EQ(dialogs_->Messages().size(), 1u);
    const dp::test::TRecordedMessage& box = dialogs_->Messages()[0];
    EXPECT_EQ(box.caption, QStringLiteral("Расчет ДП"));
    EXPECT_EQ(box.icon, dp::TMsgIcon::Error);
    EXPECT_FALSE(box.text.isEmpty());

    // The window goes on working.
    form_->State.NumRegs = 1;
    form_->State.U_RP = 370;
    User().Click(other());
    // The second click calculates normally, so the count of boxes stays at one.
    EXPECT_EQ(dialogs_->Messages().size(), 1u);
    EXPECT_EQ(User().Text(kSupply), QStringLiteral("Uдп = 370"));
}

TEST_F(MainWindow, ErrorBoxCarriesTheApplicationTitleAndTheMessage) {
    dp::ShowErrorBox(QStringLiteral("Floating point division by zero"));
    ASSERT_EQ(dialogs_->Messages().size(), 1u);
    EXPECT_EQ(dialogs_->Messages()[0].text, QStringLiteral("Floating point division by zero"));
    EXPECT_EQ(dialogs_->Messages()[0].caption, QStringLiteral("Расчет ДП"));
    EXPECT_EQ(dialogs_->Messages()[0].icon, dp::TMsgIcon::Error);
}

TEST_F(MainWindow, ResizingChangesOnlyTheLogsHeight) {
    form_->show();
    form_->resize(900, 600);
    // The schematic, the buttons and the status bar keep fixed heights (273, 72 and 19); the log
    // takes the rest, 600-345-19 = 236 here.
    EXPECT_EQ(form_->PanelSch->geometry(), QRect(0, 0, 900, 273));
    EXPECT_EQ(form_->PanelButs->geometry(), QRect(0, 273, 900, 72));
    EXPECT_EQ(form_->MemoLog->geometry(), QRect(0, 345, 900, 600 - 345 - 19));
    EXPECT_EQ(form_->StatBar->geometry(), QRect(0, 581, 900, 19));
    form_->resize(500, 400);
    EXPECT_EQ(form_->PanelSch->geometry(), QRect(0, 0, 500, 273));
    // At a height of 400 the log gets 400-345-19 = 36 pixels, while every band takes the new
    // width.
    EXPECT_EQ(form_->MemoLog->geometry(), QRect(0, 345, 500, 36));
}

TEST_F(MainWindow, OuterGeometryRoundTrips) {
    form_->SetWidth(1000);
    form_->SetHeight(700);
    form_->SetLeft(-20);
    // Positions off screen, such as -20 and 3000, must come back unchanged.
    form_->SetTop(3000);
    EXPECT_EQ(form_->Width(), 1000);
    EXPECT_EQ(form_->Height(), 700);
    EXPECT_EQ(form_->Left(), -20);
    EXPECT_EQ(form_->Top(), 3000);
    // No frame is known before the first showing: the client area takes the whole outer size.
    EXPECT_EQ(form_->size(), QSize(1000, 700));
}

TEST_F(MainWindow, SchematicScrollsWhenItGrowsWiderThanTheWindow) {
    form_->show();
    QWidget* content = form_->PanelSch->Content();
    const QSize viewport = form_->PanelSch->viewport()->size();
    EXPECT_GE(content->width(), viewport.width());
    EXPECT_EQ(form_->PanelSch->horizontalScrollBar()->maximum(), 0);

    form_->LineA->SetWidth(130 * 20); // as wide as twenty regenerators
    // Without UpdateExtent the content keeps its old width; the content spans the line's width
    // plus 48, here 48+2600 = 2648.
    form_->PanelSch->UpdateExtent();
    EXPECT_EQ(content->width(), 48 + 130 * 20);
    EXPECT_GT(form_->PanelSch->horizontalScrollBar()->maximum(), 0);

    form_->LineA->SetWidth(130);
    form_->PanelSch->UpdateExtent();
    EXPECT_EQ(form_->PanelSch->horizontalScrollBar()->maximum(), 0);
    // After shrinking, the content is widened to fill the viewport exactly, so no scrolling
    // remains.
    EXPECT_EQ(content->width(), form_->PanelSch->viewport()->width());
}

// Every calculation ends with the scroll extent fitted to the schematic, a failing one too: the texts
// written before the failure keep their new sizes.
TEST_F(MainWindow, EveryCalculationFitsTheScrollExtent) {
    dp::InstallErrorBoxReporter();
    form_->FormCreate(form_.get());
    form_->show();
    QWidget* content = form_->PanelSch->Content();
    const auto selectOtherSource = [&] {
        (form_->ch75W->Checked() ? form_->ch150W : form_->ch75W)->SetChecked(true);
    };

    form_->LineA->SetWidth(130 * 20); // grown without a refit
    selectOtherSource();
    // The recalculation started by the source change refits the extent: 48+2600 = 2648.
    EXPECT_EQ(content->width(), 48 + 130 * 20);

    form_->LineA->SetWidth(130 * 30);
    form_->State.NumRegs = dp::MaxRegs + 1; // a count the solver refuses
    // This recalculation fails, yet the width still becomes 48+3900 = 3948, as the assertions
    // show.
    selectOtherSource();
    ASSERT_EQ(dialogs_->Messages().size(), 1u);
    EXPECT_EQ(content->width(), 48 + 130 * 30);
    // Restored so the window is left with a count the solver accepts.
    form_->State.NumRegs = 1;
}

TEST_F(MainWindow, HiddenTemplatesDoNotWidenTheSchematic) {
    form_->LineReg->SetLeft(5000);
    form_->PanelSch->UpdateExtent();
    // LineReg moved to x 5000 is left out of ChildrenExtent, so the measured width stays below
    // 5000.
    EXPECT_LT(form_->PanelSch->ChildrenExtent().width(), 5000);
}

} // namespace
