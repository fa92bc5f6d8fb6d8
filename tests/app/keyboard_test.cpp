// The main window worked by keyboard only: Tab and Shift+Tab through every control that takes input,
// the schematic's values opened with Enter, Space or F2, and the keys of the actions. The log never
// takes a key as text: after every key it holds exactly the lines of the latest calculation.
#include "app/Main.h"
#include "calc/solver.h"
#include "controls/controls.h"
#include "tests/support/row_names.h"
#include "tests/support/started_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using dp::test::PrintTo;
using dp::test::TTestUser;

// The controls as a screen reader names them.
const QString kSupply = QStringLiteral("Напряжение ДП, В");
// These three are not whole names: TTestUser::Of combines each with a regenerator number to name
// one value of that regenerator, while kSupply names its control directly.
constexpr const char* kResistance = "сопротивление участка, Ом";
constexpr const char* kLength = "длина линии, км, и диаметр жилы, мм";
constexpr const char* kPower = "мощность регенератора, Вт";

// Every key in these tests goes through Press, so each test also checks, key by key, that the log
// still equals a fresh calculation.
class Keyboard : public dp::test::StartedWindow<> {
protected:
    void SetUp() override {
        Start().show();
        form_->activateWindow();
        // Keys only reach the focus widget of an active window, so the tests cannot start before
        // the window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    }

    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // With no focused widget the key goes to the form itself, so the form still gets the key.
        QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : form_.get();
        QTest::keyClick(target, key, modifiers);
        // Checking after every key, not only at the end, catches a key that was taken as text for
        // a moment and then overwritten.
        ExpectLogIsTheLatestCalculation();
    }

    // The log holds the lines of a calculation of the current state, and nothing typed.
    void ExpectLogIsTheLatestCalculation() {
        // The calculation runs on a copy, so whatever Calculate does with its argument leaves the
        // form's state as the keys left it.
        dp::TCalcState again = form_->State;
        const dp::TResults r = dp::Calculate(again, form_->Source75W(), form_->CurrentChoke());
        std::string text;
        // Lines are joined with "\n" and no final newline, so {"a", "b"} gives "a\nb", which is
        // the form toPlainText returns.
        for (const std::string& line : r.Log) text += (text.empty() ? "" : "\n") + line;
        EXPECT_EQ(form_->MemoLog->toPlainText().toStdString(), text);
    }

    // Tab (or Shift+Tab) from the current focus until the focus comes back to where it started.
    std::vector<QWidget*> WalkRound(bool backwards) {
        std::vector<QWidget*> seen;
        QWidget* start = QApplication::focusWidget();
        // The cap of 2000 ends a walk whose focus never comes back. A null focus or a failure
        // already recorded by Press also stops it, so one error is not repeated on every step.
        for (int i = 0; i < 2000; ++i) {
            Press(Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
            QWidget* now = QApplication::focusWidget();
            // The starting widget is never pushed, so the walk holds every stop except the one it
            // started from.
            if (now == start || now == nullptr || HasFailure()) break;
            seen.push_back(now);
        }
        return seen;
    }

    QWidget* Named(const QString& name) { return &User().Control(name); }

    // An option is a tab stop at its checked button.
    QWidget* Checked(const char* first, const char* second) {
        // Only the checked button of a two-button option is a tab stop. If the first button is not
        // checked, the second is taken, e.g. an unchecked "75 Вт" gives "150 Вт".
        auto* button = qobject_cast<QAbstractButton*>(Named(QString::fromUtf8(first)));
        return button->isChecked() ? button : Named(QString::fromUtf8(second));
    }
    QWidget* CheckedSourceButton() { return Checked("75 Вт", "150 Вт"); }

    // The controls Tab is designed to reach, in order, for the chain as it stands.
    std::vector<QWidget*> ExpectedTabStops() {
        // The order is: supply, then resistance, length and power for regenerators 1 to NumRegs,
        // then the two options, print and log. With 9 regenerators that is 1 + 27 + 4 = 32 stops.
        std::vector<QWidget*> stops{Named(kSupply)};
        for (int i = 1; i <= form_->State.NumRegs; ++i)
            for (const char* value : {kResistance, kLength, kPower})
                stops.push_back(Named(TTestUser::Of(i, value)));
        stops.insert(stops.end(),
                     {CheckedSourceButton(), Checked("24 РЛ", "16 SM"),
                      Named(QStringLiteral("Напечатать окно")), Named(QStringLiteral("Журнал расчета"))});
        return stops;
    }

    // The tab stops among what Tab reached.
    static std::vector<QWidget*> Reached(const std::vector<QWidget*>& walk, const std::vector<QWidget*>& of) {
        // This keeps walk order but drops widgets outside the expected list. The comparison then
        // checks that the expected stops are all reached, in order, without failing on other
        // focusable widgets.
        std::vector<QWidget*> out;
        for (QWidget* w : walk)
            if (std::find(of.begin(), of.end(), w) != of.end()) out.push_back(w);
        return out;
    }

    bool ShownInTheSchematic(QWidget* w) const {
        const QWidget* viewport = form_->PanelSch->viewport();
        // The widget's rectangle is moved into viewport coordinates. It counts as shown only if it
        // lies wholly inside, so a value half scrolled out fails.
        const QRect r(w->mapTo(viewport, QPoint(0, 0)), w->size());
        return viewport->rect().contains(r);
    }

    void FocusByTab(QWidget* target) {
        // This Tabs forward until the target has the focus, and fails if 2000 presses never reach
        // it.
        for (int i = 0; i < 2000 && QApplication::focusWidget() != target; ++i) Press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), target);
    }
};

TEST_F(Keyboard, TabAndShiftTabReachEveryValueAndControlInReadingOrderAndComeRound) {
    // Wider than the window, so values out of view must scroll in as they take the focus.
    while (form_->State.NumRegs < 9) Press(Qt::Key_Plus);
    ASSERT_GT(form_->PanelSch->horizontalScrollBar()->maximum(), 0);
    const std::vector<QWidget*> expected = ExpectedTabStops();
    Named(kSupply)->setFocus(Qt::OtherFocusReason);

    const std::vector<QWidget*> forward = WalkRound(false);
    // The walk starts at the supply and stops on coming back to it, so the expected cycle is every
    // stop after the first.
    std::vector<QWidget*> cycle(expected.begin() + 1, expected.end());
    EXPECT_EQ(Reached(forward, expected), cycle) << "the log lets Tab through, nothing is skipped";
    for (QWidget* w : forward) {
        if (!form_->PanelSch->Content()->isAncestorOf(w)) continue;
        // The focus goes back to the supply first, so setFocus on the value is a real change that
        // can scroll the value into view.
        Named(kSupply)->setFocus(Qt::OtherFocusReason);
        w->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(ShownInTheSchematic(w)) << w->accessibleDescription().toStdString();
    }

    Named(kSupply)->setFocus(Qt::OtherFocusReason);
    const std::vector<QWidget*> backward = WalkRound(true);
    // Shift+Tab from the supply must meet the same stops in reverse: the log first, the first
    // regenerator's resistance last.
    std::vector<QWidget*> reversed(cycle.rbegin(), cycle.rend());
    EXPECT_EQ(Reached(backward, expected), reversed);
}

TEST_F(Keyboard, AValueReachedByTabShowsAFocusFrameAClickOrTheProgramDoesNot) {
    auto* value = dynamic_cast<TLabel*>(Named(TTestUser::Of(1, kResistance)));
    ASSERT_NE(value, nullptr);
    // This image is taken before the value has had any focus, so it is the value with no frame.
    const QImage plain = value->grab().toImage();
    // Focus given by a mouse reason must not show the frame; only focus reached by Tab does.
    value->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(value->ShowsFocusFrame());
    Named(kSupply)->setFocus(Qt::OtherFocusReason);
    Press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), value);
    EXPECT_TRUE(value->ShowsFocusFrame());
    EXPECT_NE(value->grab().toImage(), plain) << "the frame is drawn";
    Press(Qt::Key_Tab);
    EXPECT_EQ(value->grab().toImage(), plain) << "and goes with the focus";
}

// A value opened by a key: which value, the key, what the dialogs answer, what then holds.
struct TValueKeyRow {
    const char* name;
    QString value; // as a screen reader names it
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // The answers are given to the dialogs in order, one per input the key opens. The length row
    // answers length and then diameter.
    std::vector<const char*> answers;
    // This checks the stored state after the key, e.g. that entering a length clears RR_ENT.
    std::function<bool(const TForm1&)> edited;
};

class KeyboardValue : public Keyboard, public ::testing::WithParamInterface<TValueKeyRow> {};

TEST_P(KeyboardValue, OpensItsDialogAndStoresTheAnswer) {
    const TValueKeyRow& row = GetParam();
    // One Plus makes two regenerators, so rows can name regenerator 2. The keypad-Enter row also
    // checks that regenerator 1 kept its resistance of 256.
    Press(Qt::Key_Plus);
    QWidget* value = Named(row.value);
    FocusByTab(value);
    for (const char* a : row.answers) dialogs_->AnswerInput(QString::fromUtf8(a));
    Press(row.key, row.modifiers);
    // Every queued answer was taken, so the key did open the dialogs the row expects.
    EXPECT_TRUE(dialogs_->AllAnswersUsed());
    EXPECT_TRUE(row.edited(*form_));
    EXPECT_EQ(QApplication::focusWidget(), value) << "the focus stays on the value";
}

INSTANTIATE_TEST_SUITE_P(
    Keyboard, KeyboardValue,
    ::testing::Values(
        TValueKeyRow{"SupplyVoltageByEnter",
                     kSupply,
                     Qt::Key_Return,
                     Qt::NoModifier,
                     {"400"},
                     [](const TForm1& f) { return f.State.U_RP == 400; }},
        TValueKeyRow{"ResistanceByKeypadEnter",
                     TTestUser::Of(2, kResistance),
                     Qt::Key_Enter,
                     Qt::KeypadModifier,
                     {"300"},
                     [](const TForm1& f) { return f.State.Regs[2].RR == 300 && f.State.Regs[1].RR == 256; }},
        TValueKeyRow{"LengthAndDiameterBySpace",
                     TTestUser::Of(1, kLength),
                     Qt::Key_Space,
                     Qt::NoModifier,
                     {"10", "1,2"},
                     [](const TForm1& f) { return f.State.Regs[1].RR_LEN == 10 && !f.State.Regs[1].RR_ENT; }},
        TValueKeyRow{"PowerByF2",
                     TTestUser::Of(2, kPower),
                     Qt::Key_F2,
                     Qt::NoModifier,
                     {"7,5"},
                     [](const TForm1& f) { return f.State.Regs[2].RL_P == 7.5; }}),
    dp::test::RowNames());

TEST_F(Keyboard, ALetterOnAValueOpensNothing) {
    FocusByTab(Named(kSupply));
    // Neither a letter nor Ctrl+Return opens an input, and Press checks that the letter did not
    // end up in the log either.
    Press(Qt::Key_A);
    Press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(dialogs_->Inputs().empty());
}

// An action key: where the focus is when it is pressed, and what it must have done.
struct TActionKeyRow {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // The Ctrl variants are pressed inside the log; Press then shows that the log's text did not
    // change.
    bool inLog; // pressed with the focus in the log
    // Counted after one Plus has made two regenerators: 3 after adding one, 1 after removing one.
    int regsAfter;
};

class KeyboardAction : public Keyboard, public ::testing::WithParamInterface<TActionKeyRow> {};

TEST_P(KeyboardAction, AddsOrRemovesARegenerator) {
    const TActionKeyRow& row = GetParam();
    Press(Qt::Key_Plus); // two regenerators
    // Outside the log, the focus is put on the checked source button, a control that does not take
    // text.
    FocusByTab(row.inLog ? Named(QStringLiteral("Журнал расчета")) : CheckedSourceButton());
    Press(row.key, row.modifiers);
    EXPECT_EQ(form_->State.NumRegs, row.regsAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Keyboard, KeyboardAction,
    ::testing::Values(TActionKeyRow{"Plus", Qt::Key_Plus, Qt::NoModifier, false, 3},
                      TActionKeyRow{"KeypadPlus", Qt::Key_Plus, Qt::KeypadModifier, false, 3},
                      TActionKeyRow{"CtrlPlusInTheLog", Qt::Key_Plus, Qt::ControlModifier, true, 3},
                      TActionKeyRow{"Minus", Qt::Key_Minus, Qt::NoModifier, false, 1},
                      TActionKeyRow{"KeypadMinus", Qt::Key_Minus, Qt::KeypadModifier, false, 1},
                      TActionKeyRow{"CtrlMinusInTheLog", Qt::Key_Minus, Qt::ControlModifier, true, 1}),
    dp::test::RowNames());

TEST_F(Keyboard, RemovingTheGroupThatHasTheFocusHandsItToTheGroupBefore) {
    Press(Qt::Key_Plus);
    FocusByTab(Named(TTestUser::Of(2, kPower)));
    Press(Qt::Key_Minus);
    // The focus moves to the same value of the regenerator before, and is not lost with the
    // widgets that were removed.
    EXPECT_EQ(QApplication::focusWidget(), Named(TTestUser::Of(1, kPower)));
}

TEST_F(Keyboard, F1OpensTheAboutWindowAndEscapeClosesIt) {
    bool closedByEscape = false;
    dialogs_->ExpectShowModal([&](QDialog& about) {
        ASSERT_TRUE(about.isVisible());
        QTest::keyClick(&about, Qt::Key_Escape);
        // The result is taken inside the callback, while the dialog still exists.
        closedByEscape = !about.isVisible();
    });
    Press(Qt::Key_F1);
    EXPECT_EQ(dialogs_->ShownModally().size(), 1u);
    EXPECT_TRUE(closedByEscape);
}

TEST_F(Keyboard, CtrlPPrintsAfterThePrinterSetup) {
    // The setup is answered beforehand so the key does not wait on it; exactly one setup must be
    // asked for.
    dialogs_->AnswerPrinterSetup(false);
    Press(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(dialogs_->PrinterSetups(), 1);
}

TEST_F(Keyboard, CtrlSSavesUnderTheDefaultNameAndCtrlShiftSAsksFirst) {
    form_->AskFileName = true; // a Shift held at an earlier mouse-down does not count for the key
    // Plain Ctrl+S does not ask for a name: SCR_1R.jpg appears in the folder and one message is
    // shown.
    Press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(dialogs_->SaveRequests().empty());
    ASSERT_EQ(dialogs_->Messages().size(), 1u);
    EXPECT_TRUE(QFileInfo::exists(InFolder(QStringLiteral("SCR_1R.jpg"))));

    // The name dialog of Ctrl+Shift+S is cancelled, so no file is saved and no second message
    // follows.
    dialogs_->CancelSaveFileName();
    Press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dialogs_->SaveRequests().size(), 1u);
    EXPECT_EQ(dialogs_->Messages().size(), 1u) << "cancelled: no second message";
}

TEST_F(Keyboard, ButtonsNameTheirKeysAndNeverTakeTheFocus) {
    const char* const add = "Добавить регенератор";
    const char* const remove = "Удалить регенератор";
    const char* const help = "Справка";
    const char* const screenshot = "Сохранить схему в файл JPEG";
    const std::pair<const char*, const char*> rows[] = {
        {add, "Ctrl++"},        {remove, "Ctrl+-"},           {help, "F1"},
        {screenshot, "Ctrl+S"}, {screenshot, "Ctrl+Shift+S"}, {"Напечатать окно", "Ctrl+P"},
    };
    for (const auto& [button, key] : rows)
        EXPECT_TRUE(Named(QString::fromUtf8(button))->toolTip().contains(QString::fromUtf8(key))) << button;
    // These four buttons never take the focus, which is why ExpectedTabStops does not list them,
    // while the print button is a tab stop.
    for (const char* b : {add, remove, help, screenshot})
        EXPECT_EQ(Named(QString::fromUtf8(b))->focusPolicy(), Qt::NoFocus) << b;
}

} // namespace

TEST_F(Keyboard, TabFromTheStartReadsTheValuesFirstAndEntersEachOptionAtItsCheckedButton) {
    const std::vector<QWidget*> expected = ExpectedTabStops();
    // The default choices check "150 Вт" and, by the same rule, "16 SM".
    ASSERT_NE(CheckedSourceButton(), Named(QStringLiteral("75 Вт")))
        << "the stored defaults check the second button of each option";
    std::vector<QWidget*> walk;
    // From the focus the window has after SetUp, exactly as many Tabs as there are stops visit
    // them in order.
    for (size_t i = 0; i < expected.size(); ++i) {
        Press(Qt::Key_Tab);
        walk.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(walk, expected);

    // Another button checked: Tab now enters the option there.
    User().Click(QStringLiteral("75 Вт"));
    // The starting chain has one regenerator (one Plus gives two), so its power value is the last
    // value before the options.
    Named(TTestUser::Of(1, kPower))->setFocus(Qt::TabFocusReason);
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Named(QStringLiteral("75 Вт")));
    // An arrow key picks the next button of the option, which then is its tab stop.
    Press(Qt::Key_Down);
    EXPECT_EQ(CheckedSourceButton(), Named(QStringLiteral("150 Вт")));
    EXPECT_EQ(QApplication::focusWidget(), Named(QStringLiteral("150 Вт")));
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Named(QStringLiteral("16 SM")));
    Press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), Named(QStringLiteral("150 Вт")));
}
