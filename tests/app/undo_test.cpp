// Undo and redo of the inputs: every change of an input is one step, a change that changed nothing is
// none, and undoing or redoing a step gives the inputs and results it had, bit for bit.
#include "app/Main.h"
#include "controls/controls.h"
#include "tests/support/started_window.h"
#include "tests/support/test_user.h"

#include <QTest>
#include <QUndoStack>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace dp::test {
namespace {

// The inputs and what the window shows of them, the time of the log's first line aside.
struct TSnapshot {
    TChainInputs Inputs;
    TResults Shown;
};

void ExpectSameShown(const TResults& a, const TResults& b, int step) {
    EXPECT_EQ(a.SourceText, b.SourceText) << "step " << step;
    EXPECT_EQ(a.SourceColor, b.SourceColor) << "step " << step;
    EXPECT_EQ(a.ImpossVisible, b.ImpossVisible) << "step " << step;
    ASSERT_EQ(a.Regs.size(), b.Regs.size()) << "step " << step;
    for (size_t i = 0; i < a.Regs.size(); ++i) {
        EXPECT_EQ(a.Regs[i].Text, b.Regs[i].Text) << "step " << step << " R" << i + 1;
        EXPECT_EQ(std::bit_cast<uint64_t>(a.Regs[i].RL_U), std::bit_cast<uint64_t>(b.Regs[i].RL_U))
            << "step " << step << " R" << i + 1;
        EXPECT_EQ(std::bit_cast<uint64_t>(a.Regs[i].RR_I), std::bit_cast<uint64_t>(b.Regs[i].RR_I))
            << "step " << step << " R" << i + 1;
    }
    EXPECT_EQ(std::bit_cast<uint64_t>(a.U_Calc), std::bit_cast<uint64_t>(b.U_Calc)) << "step " << step;
    EXPECT_EQ(a.StepCount, b.StepCount) << "step " << step;
    ASSERT_EQ(a.Log.size(), b.Log.size()) << "step " << step;
    EXPECT_TRUE(std::equal(a.Log.begin() + 1, a.Log.end(), b.Log.begin() + 1)) << "step " << step;
}

class Undo : public StartedWindow<> {
protected:
    void SetUp() override { Start(); }

    TSnapshot Now() const { return {form_->Inputs(), *form_->ShownResults()}; }
    int Steps() const { return form_->UndoStack()->count(); }
};

// A seeded sequence of edits, then undone to the start and redone to the end: at every step the
// inputs and the results are those the edits gave.
TEST_F(Undo, EveryStepUndoneAndRedoneGivesItsInputsAndResults) {
    std::mt19937_64 rng(20261213);
    std::vector<TSnapshot> states{Now()};
    for (int k = 0; k < 500 && !HasFailure(); ++k) {
        const int before = Steps();
        User().RandomEdit(rng, {.WrongAnswers = true});
        const TSnapshot now = Now();
        // A step exactly when the inputs changed.
        if (now.Inputs == states.back().Inputs) {
            ASSERT_EQ(Steps(), before) << "edit " << k << " changed nothing but made a step";
        } else {
            ASSERT_EQ(Steps(), before + 1) << "edit " << k;
            states.push_back(now);
        }
    }
    ASSERT_GT(states.size(), 300u) << "the edits should mostly change something";

    for (int k = static_cast<int>(states.size()) - 2; k >= 0 && !HasFailure(); --k) {
        form_->EditUndo(nullptr);
        ASSERT_EQ(form_->Inputs(), states[static_cast<size_t>(k)].Inputs) << "undone to step " << k;
        ExpectSameShown(*form_->ShownResults(), states[static_cast<size_t>(k)].Shown, k);
    }
    EXPECT_FALSE(form_->UndoStack()->canUndo());
    for (size_t k = 1; k < states.size() && !HasFailure(); ++k) {
        form_->EditRedo(nullptr);
        ASSERT_EQ(form_->Inputs(), states[k].Inputs) << "redone to step " << k;
        ExpectSameShown(*form_->ShownResults(), states[k].Shown, static_cast<int>(k));
    }
    EXPECT_FALSE(form_->UndoStack()->canRedo());
}

// The keys of undo and redo, and a new edit after an undo drops what could be redone.
TEST_F(Undo, KeysUndoAndRedoAndANewEditDropsTheRedo) {
    TForm1& f = *form_;
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    User().Enter(QStringLiteral("Напряжение ДП, В"), {QStringLiteral("555")});
    ASSERT_EQ(f.State.U_RP, 555);
    QTest::keyClick(&f, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.State.U_RP, 370);
    QTest::keyClick(&f, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(f.State.U_RP, 555);
    QTest::keyClick(&f, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&f, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f.State.U_RP, 555);
    QTest::keyClick(&f, Qt::Key_Z, Qt::ControlModifier);
    User().Click(QStringLiteral("Добавить регенератор"));
    EXPECT_FALSE(f.UndoStack()->canRedo());
    EXPECT_EQ(f.UndoStack()->count(), 1);
}

// A length and diameter that give no resistance stay stored without a calculation: the step is kept,
// and undoing it brings the former length, diameter and results back.
TEST_F(Undo, AnUncalculatedEditIsAStepOfItsOwn) {
    TForm1& f = *form_;
    std::vector<std::string> errors;
    SetErrorReporter([&](const std::string& message) { errors.push_back(message); });
    const TSnapshot before = Now();
    User().Enter(TTestUser::Of(1, "длина линии, км, и диаметр жилы, мм"),
                 {QStringLiteral("12"), QStringLiteral("0")});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(f.State.Regs[1].RR_DIA, 0.0);
    EXPECT_TRUE(f.State.Regs[1].RR_ENT) << "the resistance and its mark stay";
    ASSERT_EQ(f.UndoStack()->count(), 1);
    f.EditUndo(nullptr);
    EXPECT_EQ(f.Inputs(), before.Inputs);
    ExpectSameShown(*f.ShownResults(), before.Shown, 0);
}

// Undo holds at least a thousand steps.
TEST_F(Undo, AThousandStepsCanBeUndone) {
    TForm1& f = *form_;
    for (int k = 0; k < 1000; ++k) {
        TChainInputs in = f.Inputs();
        in.U_RP = 400 + k;
        f.ChangeInputs(in, QStringLiteral("Напряжение ДП"));
    }
    for (int k = 0; k < 1000; ++k) f.EditUndo(nullptr);
    EXPECT_EQ(f.State.U_RP, 370);
}

} // namespace
} // namespace dp::test
