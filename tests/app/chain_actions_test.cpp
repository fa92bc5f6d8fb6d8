// Edits of the whole chain from the menu and their keys: a new chain (Ctrl+N), as a start without
// settings has it, and the lowest supply voltage that feeds the chain (Ctrl+M), each one step of the
// undo stack; the lowest voltage refused with the reason where no voltage feeds the chain.
#include "app/Main.h"
#include "calc/chain_inputs.h"
#include "calc/design.h"
#include "controls/controls.h"
#include "tests/support/row_names.h"
#include "tests/support/started_window.h"

#include <QStatusBar>
#include <QTest>
#include <QUndoStack>
#include <gtest/gtest.h>

namespace dp::test {
namespace {

using dp::test::PrintTo;

const QString kCaption = QStringLiteral("Расчет токов ДП");

TChainInputs Chain(int regs, int32_t uRP, double power = 5.5) {
    TChainInputs in;
    in.U_RP = uRP;
    in.Is75W = true;
    in.Choke = TChoke::R24;
    in.Regs.resize(static_cast<size_t>(regs));
    for (TRegInputs& r : in.Regs) r.RL_P = power;
    return in;
}

class ChainActions : public StartedWindow<> {
protected:
    void SetUp() override {
        Start().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    }
    int Steps() const { return form_->UndoStack()->count(); }
    void Press(Qt::Key key) { QTest::keyClick(form_.get(), key, Qt::ControlModifier); }
};

TEST_F(ChainActions, ANewChainIsOneStepToTheChainOfAStartWithoutSettings) {
    TForm1& f = *form_;
    const TChainInputs fresh = f.Inputs(); // the test's settings file does not exist
    EXPECT_EQ(fresh, NewChainInputs());
    const TChainInputs mine = Chain(4, 900);
    f.ChangeInputs(mine, QStringLiteral("test"));
    ASSERT_TRUE(f.SaveChainFile(InFolder(QStringLiteral("моя.dpchain"))));
    const int steps = Steps();
    Press(Qt::Key_N);
    EXPECT_EQ(f.Inputs(), fresh);
    EXPECT_EQ(f.State.NumRegs, 1);
    EXPECT_TRUE(f.ch150W->Checked());
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(f.UndoStack()->undoText(), QStringLiteral("Новая цепочка"));
    EXPECT_EQ(f.windowTitle(), kCaption) << "a new chain is no file's";
    EXPECT_TRUE(f.ChainFile().isEmpty());
    Press(Qt::Key_Z);
    EXPECT_EQ(f.Inputs(), mine);
    EXPECT_EQ(f.State.NumRegs, 4);
    EXPECT_TRUE(dialogs_->Messages().empty());
}

// The lowest voltage from below it, from above it and when the supply voltage is already the lowest.
struct LowestRow {
    const char* name;
    int32_t start; // the supply voltage before: 0 for the lowest itself
};
const LowestRow kLowestRows[] = {{"FromBelow", 100}, {"FromAbove", 5000}, {"AlreadyTheLowest", 0}};

class LowestSupply : public ChainActions, public ::testing::WithParamInterface<LowestRow> {};

TEST_P(LowestSupply, IsTheLowestVoltageTheCalculationFindsNoLimitBrokenAt) {
    TForm1& f = *form_;
    TChainInputs chain = Chain(6, GetParam().start);
    const TFeedingVoltages found = FindFeedingVoltages(*ChainState(chain), chain.Choke, chain.Is75W);
    ASSERT_EQ(found.Outcome, TFeedingVoltages::TLowest::Found);
    if (GetParam().start == 0) chain.U_RP = found.Lowest;
    f.ChangeInputs(chain, QStringLiteral("test"));
    const int steps = Steps();
    Press(Qt::Key_M);
    EXPECT_EQ(f.State.U_RP, found.Lowest);
    const QString volts = QString::number(found.Lowest) + QStringLiteral(" В");
    if (GetParam().start == 0) {
        EXPECT_EQ(Steps(), steps) << "nothing changed";
        EXPECT_TRUE(f.StatBar->currentMessage().contains(volts + QStringLiteral(" уже наименьшее")));
    } else {
        EXPECT_EQ(Steps(), steps + 1);
        EXPECT_EQ(f.UndoStack()->undoText(), QStringLiteral("Наименьшее напряжение ДП"));
        EXPECT_EQ(f.StatBar->currentMessage(),
                  QStringLiteral("Напряжение ДП: ") + volts +
                      QStringLiteral(" — наименьшее, при котором цепочка питается."));
    }
    // The window's own calculation finds no broken limit there, and one volt less breaks one.
    ASSERT_NE(f.ShownResults(), nullptr);
    ASSERT_TRUE(f.ShownResults()->Verdict.has_value());
    EXPECT_FALSE(f.ShownResults()->Verdict->Any());
    EXPECT_FALSE(f.LabImposs->isVisible());
    TChainInputs below = f.Inputs();
    below.U_RP -= 1;
    f.ChangeInputs(below, QStringLiteral("test"));
    ASSERT_TRUE(f.ShownResults()->Verdict.has_value());
    EXPECT_TRUE(f.ShownResults()->Verdict->Any());
    EXPECT_TRUE(dialogs_->Messages().empty());
}
INSTANTIATE_TEST_SUITE_P(Chains, LowestSupply, ::testing::ValuesIn(kLowestRows), RowNames());

TEST_F(ChainActions, TheLowestVoltageIsRefusedWithTheReasonWhereNoVoltageFeedsTheChain) {
    TForm1& f = *form_;
    // Two hundred regenerators of 5.5 W draw more than the 75 W source gives at any voltage.
    const TChainInputs chain = Chain(MaxRegs, 370);
    f.ChangeInputs(chain, QStringLiteral("test"));
    const int steps = Steps();
    Press(Qt::Key_M);
    EXPECT_EQ(f.Inputs(), chain);
    EXPECT_EQ(Steps(), steps);
    ASSERT_EQ(dialogs_->Messages().size(), 1u);
    const TRecordedMessage& box = dialogs_->Messages()[0];
    EXPECT_EQ(box.icon, TMsgIcon::Warning);
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("Напряжение ДП не изменено.\r")))
        << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("не питает цепочку"))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("75 Вт"))) << box.text.toStdString();
}

} // namespace
} // namespace dp::test
