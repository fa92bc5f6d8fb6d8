/*
 * Checks how a finished, faulted or cancelled calculation becomes display texts, label colours, a
 * warning notice and log lines. ResultsTest sets the decimal comma and builds a chain of equal
 * regenerators with MakeChain. It then either runs Calculate, which runs the solver on the state
 * and builds results from it, or sets the current, needed voltage and step count by hand and calls
 * MakeResults alone. Parameterised tables cover the supply limits (75 W or 150 W of power, 210 mA
 * of current), the length label's format and arithmetic faults. The last tests layer results with
 * PaintedOver and CancelledOver, so a display keeps earlier texts wherever newer results wrote
 * none.
 */
#include "calc/results.h"
#include "calc/solver.h"

#include "tests/support/chain.h"
#include "tests/support/row_names.h"
#include "util/math_errors.h"
#include "util/uStrUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace dp {
namespace {

using test::MakeChain;
using test::PrintTo;
using Lines = std::vector<std::string>;

// These are the log lines and the notice caption the limit tables compare against; kImposs is
// expected as the caption even while the notice is hidden.
constexpr const char* kCannotFeed = "Питание регенераторов данным напряжением невозможно";
constexpr const char* kImposs = "Питание регенераторов при данных условиях невозможно";
// Logged only when the supply current is above 210 mA; the edge table shows that exactly 210 mA
// does not log it.
constexpr const char* kCurrentLimit = "Ограничение тока 210/210";

// The program is made for the decimal comma; every test here starts with it and restores the default.
class ResultsTest : public ::testing::Test {
protected:
    // LengthLabelTest switches the separator again inside a test; TearDown restores the point in
    // either case.
    void SetUp() override { SetDecimalSeparator(','); }
    void TearDown() override { SetDecimalSeparator('.'); }

    // A full calculation with the choke "16 SM" on a chain of equal regenerators.
    void Run(int regs, int32_t u, bool source75W = false) {
        // The state is kept, so tests can compare results with the solver's fields or edit inputs
        // and call Calculate again.
        state = MakeChain(regs, u);
        // source75W selects the 75 W power limit; otherwise the limit tables show 150 W applying.
        r = Calculate(*state, source75W, TChoke::R16);
    }

    // The text of a source label, or of a regenerator's, "" when the value has none.
    std::string Source(TSourceLabel l) const { return r.Source(l).value_or(""); }
    // Regenerators are numbered from 1 here, as in state->Regs, while r.Regs is indexed from 0.
    std::string Reg(int i, TRegLabel l) const { return r.Reg(i, l).value_or(""); }
    // When a label's colour is unset, this fixed fallback is compared instead of an expected
    // colour.
    uint32_t Color(TSourceLabel l) const { return r.Color(l).value_or(0xBADBAD); }

    // Owned by the fixture, so the chain outlives Calculate and its fields can be compared with
    // the results afterwards.
    std::unique_ptr<TCalcState> state;
    TResults r;
};

TEST_F(ResultsTest, OneRegeneratorAt370VGivesEveryTextAndNumber) {
    Run(1, 370);
    EXPECT_TRUE(r.Finished());
    EXPECT_EQ(Source(TSourceLabel::LabRP_U), "Uдп = 370");
    EXPECT_EQ(Source(TSourceLabel::LabURP_Calc), "370 В");
    EXPECT_EQ(Source(TSourceLabel::LabRP_I), "Iдп=15 мА");
    EXPECT_EQ(Source(TSourceLabel::LabRP_P), "Pдп=6 Вт");
    // Color is optional: an empty value means the results leave that label's colour as it was.
    EXPECT_FALSE(r.Color(TSourceLabel::LabRP_U)) << "the supply voltage keeps its colour";
    for (TSourceLabel l : {TSourceLabel::LabURP_Calc, TSourceLabel::LabRP_I, TSourceLabel::LabRP_P})
        EXPECT_EQ(Color(l), kColorBlack);
    ASSERT_EQ(r.Regs.size(), 1u);
    const Lines texts = {Reg(1, TRegLabel::LabR),    Reg(1, TRegLabel::LabR_L),  Reg(1, TRegLabel::LabR_UI),
                         Reg(1, TRegLabel::LabRL_I), Reg(1, TRegLabel::LabRL_U), Reg(1, TRegLabel::LabRL_P)};
    // The power caption puts the regenerator's name and its watts on two lines, joined by a
    // carriage return; "365,7" shows the comma from SetUp.
    EXPECT_EQ(texts, (Lines{"256", "Длина линии", "4 В, 15 мА", "15 мА", "365,7 В", "R1\r5,5 Вт"}));
    EXPECT_EQ(r.ImpossVisible, false);
    EXPECT_EQ(r.ImpossCaption, kImposs);
    EXPECT_TRUE(r.LogCleared);
    // Without broken limits the log has three lines: the time with the done message, the
    // regenerator count, and the supply voltage and current.
    EXPECT_EQ(r.Log, (Lines{"12:34:56  Рассчитано. ", "Число регенераторов: 1", "ДП: 370 В, 15 мА"}));
    // The numbers behind the texts, as the solver left them.
    EXPECT_EQ(r.U_RP, 370);
    EXPECT_EQ(r.StepCount, 1807);
    EXPECT_EQ(r.U_Calc, state->U_Calc);
    EXPECT_EQ(r.SupplyCurrent, state->Regs[1].RR_I);
    // 370 V at about 15 mA is about 5.55 W, shown rounded to 6.
    EXPECT_EQ(r.SupplyPower, 6);
    EXPECT_EQ(r.Regs[0].RL_U, state->Regs[1].RL_U);
    EXPECT_EQ(r.Regs[0].RL_I, state->Regs[1].RL_I);
    EXPECT_EQ(r.Regs[0].RR_U, state->Regs[1].RR_U);
    EXPECT_EQ(r.Regs[0].RR_I, state->Regs[1].RR_I);
    // The verdict is present and equals a default one, so no limit is marked broken.
    EXPECT_EQ(r.Verdict, TLimitVerdict{});
    EXPECT_FALSE(r.Is75W);
    EXPECT_EQ(r.Choke, TChoke::R16);
}

TEST_F(ResultsTest, ThreeRegeneratorsAt370V) {
    Run(3, 370);
    // Group 1 carries the current for all three regenerators, 47,3 mA, against 16,1 mA at the last
    // group.
    EXPECT_EQ(Reg(1, TRegLabel::LabR_UI), "14 В, 47,3 мА");
    EXPECT_EQ(Reg(1, TRegLabel::LabRL_I), "15,4 мА");
    EXPECT_EQ(Reg(1, TRegLabel::LabRL_U), "356,4 В");
    EXPECT_EQ(Reg(3, TRegLabel::LabR_UI), "5 В, 16,1 мА");
    EXPECT_EQ(Reg(3, TRegLabel::LabRL_U), "342,6 В");
    EXPECT_EQ(Reg(2, TRegLabel::LabRL_P), "R2\r5,5 Вт");
    EXPECT_EQ(Reg(3, TRegLabel::LabRL_P), "R3\r5,5 Вт");
    EXPECT_EQ(Source(TSourceLabel::LabRP_I), "Iдп=47 мА");
    EXPECT_EQ(Source(TSourceLabel::LabRP_P), "Pдп=18 Вт");
    EXPECT_EQ(r.Log, (Lines{"12:34:56  Рассчитано. ", "Число регенераторов: 3", "ДП: 370 В, 47 мА"}));
    EXPECT_EQ(r.Regs.size(), 3u) << "no group beyond the chain";
}

// ---- Limits -------------------------------------------------------------------------------------

struct LimitCase {
    const char* name;
    int regs;
    int32_t u;
    bool source75W;
    Lines logTail; // the lines after "ДП: ..."
    // These are the expected colours of the needed-voltage, power and current labels, in that
    // order.
    uint32_t uCalcColor, powerColor, currentColor;
    bool imposs;
    // The power caption is written even when limits are broken.
    const char* power;
};

class LimitTest : public ResultsTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LimitTest, MarksTheViolatedLimits) {
    const LimitCase& c = GetParam();
    Run(c.regs, c.u, c.source75W);
    ASSERT_GE(r.Log.size(), 3u);
    // The first three log lines are the standard header, so only the limit lines after them are
    // compared.
    EXPECT_EQ(Lines(r.Log.begin() + 3, r.Log.end()), c.logTail);
    EXPECT_EQ(Color(TSourceLabel::LabURP_Calc), c.uCalcColor);
    EXPECT_EQ(Color(TSourceLabel::LabRP_P), c.powerColor);
    EXPECT_EQ(Color(TSourceLabel::LabRP_I), c.currentColor);
    EXPECT_EQ(r.ImpossVisible, c.imposs);
    EXPECT_EQ(r.ImpossCaption, kImposs);
    EXPECT_EQ(Source(TSourceLabel::LabRP_P), c.power);
}

// ThreeAt100 breaks two limits: it needs 196 V against 100 V, and 219 mA exceeds 210 mA; 196 V ×
// 0.219 A ≈ 42.9 W shows as 43, below 150 W, so the power stays black. TenAt370's 111 W passes 150
// W but not 75 W, so only its 75W row colours the power red.
INSTANTIATE_TEST_SUITE_P(
    Chains, LimitTest,
    ::testing::Values(
        LimitCase{"Fed", 1, 370, true, {}, kColorBlack, kColorBlack, kColorBlack, false, "Pдп=6 Вт"},
        LimitCase{"TenAt370_150W",
                  10,
                  370,
                  false,
                  {kCannotFeed, "Необходимое напряжение для данных условий: 555 В"},
                  kColorRed,
                  kColorBlack,
                  kColorBlack,
                  true,
                  "Pдп=111 Вт"},
        LimitCase{"TenAt370_75W",
                  10,
                  370,
                  true,
                  {kCannotFeed, "Необходимое напряжение для данных условий: 555 В"},
                  kColorRed,
                  kColorRed,
                  kColorBlack,
                  true,
                  "Pдп=111 Вт"},
        LimitCase{"ThreeAt100",
                  3,
                  100,
                  false,
                  {kCannotFeed, "Необходимое напряжение для данных условий: 196 В", kCurrentLimit},
                  kColorRed,
                  kColorBlack,
                  kColorRed,
                  true,
                  "Pдп=43 Вт"}),
    test::RowNames());

TEST_F(ResultsTest, ThreeAt100VLogsTheSupplyLine) {
    Run(3, 100);
    ASSERT_EQ(r.Log.size(), 6u);
    // The log's supply line reports the needed voltage, not the 100 V typed, and the
    // needed-voltage caption matches it.
    EXPECT_EQ(r.Log[2], "ДП: 196 В, 219 мА");
    EXPECT_EQ(Source(TSourceLabel::LabURP_Calc), "196 В");
}

// Limits checked on a hand-made state: supply current and needed voltage set directly.
struct EdgeCase {
    const char* name;
    double current; // A
    // Together with the current, this gives the power checked against the limits.
    double uCalc;   // V
    int32_t steps;
    bool source75W;
    Lines logTail;
    uint32_t powerColor, currentColor;
    bool imposs;
};

class LimitEdgeTest : public ResultsTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(LimitEdgeTest, ComparesStrictly) {
    const EdgeCase& c = GetParam();
    state = MakeChain(1, 370);
    state->Regs[1].RR_I = c.current;
    state->U_Calc = c.uCalc;
    state->StepCount = c.steps;
    // MakeResults alone builds the results, so the hand-set current, needed voltage and step count
    // are not overwritten by stepping.
    r = MakeResults(*state, c.source75W, TChoke::R16);
    EXPECT_EQ(Lines(r.Log.begin() + 3, r.Log.end()), c.logTail);
    EXPECT_EQ(Color(TSourceLabel::LabURP_Calc), kColorBlack);
    EXPECT_EQ(Color(TSourceLabel::LabRP_P), c.powerColor);
    EXPECT_EQ(Color(TSourceLabel::LabRP_I), c.currentColor);
    EXPECT_EQ(r.ImpossVisible, c.imposs);
    ASSERT_TRUE(r.Verdict);
    // The verdict flags follow the colours: red means that limit is broken.
    EXPECT_EQ(r.Verdict->PowerBroken, c.powerColor == kColorRed);
    EXPECT_EQ(r.Verdict->CurrentBroken, c.currentColor == kColorRed);
}

// 0.21 is not exact in binary, yet its product with 1000 rounds to exactly 210. The Current210 row
// therefore sits on the limit, and nextafter gives the smallest current above it.
constexpr double k210mA = 0.21;
static_assert(k210mA * 1000.0 == 210.0, "0.21 A is exactly 210 mA in doubles");

// Power is current times needed voltage rounded to whole watts, ties to even. 0.125 A × 604 V =
// 75.5 → 76, above 75; 0.125 × 612 = 76.5 → 76, still above; 0.125 × 596 = 74.5 → 74. Exactly 75 W
// or 150 W passes, so the comparison is strict. -5 A × 300 V gives -1500 W, which breaks neither
// limit.
INSTANTIATE_TEST_SUITE_P(
    Edges, LimitEdgeTest,
    ::testing::Values(
        EdgeCase{"Power75Of75", 0.125, 600.0, 100, true, {}, kColorBlack, kColorBlack, false},
        EdgeCase{"Power74AndAHalfRoundsDown", 0.125, 596.0, 100, true, {}, kColorBlack, kColorBlack, false},
        EdgeCase{"Power75AndAHalfRoundsUp", 0.125, 604.0, 100, true, {}, kColorRed, kColorBlack, true},
        EdgeCase{"Power150Of150", 0.125, 1200.0, 100, false, {}, kColorBlack, kColorBlack, false},
        EdgeCase{"Power76AndAHalfRoundsToEven", 0.125, 612.0, 100, true, {}, kColorRed, kColorBlack, true},
        EdgeCase{"Power151Of150", 0.125, 1208.0, 100, false, {}, kColorRed, kColorBlack, true},
        EdgeCase{"Current210", k210mA, 100.0, 100, false, {}, kColorBlack, kColorBlack, false},
        EdgeCase{"CurrentJustAbove210",
                 std::nextafter(k210mA, 1.0),
                 100.0,
                 100,
                 false,
                 {kCannotFeed, kCurrentLimit},
                 kColorBlack,
                 kColorRed,
                 true},
        // The power limit is already shown: the current line comes without the cannot-feed line.
        EdgeCase{"PowerAndCurrent", 0.3, 300.0, 100, true, {kCurrentLimit}, kColorRed, kColorRed, true},
        EdgeCase{"NegativeCurrent", -5.0, 300.0, 100, true, {}, kColorBlack, kColorBlack, false}),
    test::RowNames());

TEST_F(ResultsTest, WarningLastsUntilTheNextCalculation) {
    Run(10, 370, true);
    ASSERT_EQ(r.ImpossVisible, true);
    ASSERT_EQ(Color(TSourceLabel::LabRP_P), kColorRed);
    state->U_RP = 2000; // now the chain is fed, below 75 W and 210 mA
    // The same state is calculated again, so every colour and the notice must be reset by the new
    // results.
    r = Calculate(*state, true, TChoke::R16);
    EXPECT_EQ(r.ImpossVisible, false);
    EXPECT_EQ(Color(TSourceLabel::LabURP_Calc), kColorBlack);
    EXPECT_EQ(Color(TSourceLabel::LabRP_P), kColorBlack);
    EXPECT_EQ(Color(TSourceLabel::LabRP_I), kColorBlack);
    // Only the three header lines remain; no limit line carries over from the run before.
    EXPECT_EQ(r.Log.size(), 3u);
}

// ---- Values before any calculation, lengths, debug lines ------------------------------------------

TEST_F(ResultsTest, NoStepShowsTheMarkersOfAnUncalculatedChain) {
    // With a supply voltage of 0, the chain shows the marker values of a chain never stepped: -1 V
    // and -1000 mA, shown as they are.
    Run(1, 0);
    EXPECT_EQ(Source(TSourceLabel::LabRP_U), "Uдп = 0");
    EXPECT_EQ(Source(TSourceLabel::LabURP_Calc), "0 В");
    EXPECT_EQ(Source(TSourceLabel::LabRP_P), "Pдп=0 Вт");
    EXPECT_EQ(Source(TSourceLabel::LabRP_I), "Iдп=-1000 мА");
    EXPECT_EQ(Reg(1, TRegLabel::LabRL_U), "-1 В");
    EXPECT_EQ(Reg(1, TRegLabel::LabRL_I), "-1000 мА");
    EXPECT_EQ(Reg(1, TRegLabel::LabR_UI), "-1 В, -1000 мА");
    EXPECT_EQ(r.Log, (Lines{"12:34:56  Рассчитано. ", "Число регенераторов: 1", "ДП: 0 В, -1000 мА"}));
}

TEST_F(ResultsTest, NegativeSupplyVoltageIsShownAsTyped) {
    Run(1, -370);
    EXPECT_EQ(Source(TSourceLabel::LabRP_U), "Uдп = -370");
}

struct LengthCase {
    const char* name;
    // This is the separator set for this row, overriding SetUp's comma.
    char separator;
    double length, diameter;
    const char* text;
};

class LengthLabelTest : public ResultsTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(LengthLabelTest, ShowsLengthAndDiameterInGeneralFormat) {
    SetDecimalSeparator(GetParam().separator);
    state = MakeChain(2, 370);
    // With RR_ENT false, regenerator 2's label shows its length and diameter, while regenerator 1
    // keeps the plain caption.
    state->Regs[2].RR_ENT = false;
    state->Regs[2].RR_LEN = GetParam().length;
    state->Regs[2].RR_DIA = GetParam().diameter;
    r = Calculate(*state, false, TChoke::R16);
    EXPECT_EQ(Reg(1, TRegLabel::LabR_L), "Длина линии");
    EXPECT_EQ(Reg(2, TRegLabel::LabR_L), GetParam().text);
}

// General format drops trailing zeros and keeps 15 significant digits, as the 1/3 row shows.
INSTANTIATE_TEST_SUITE_P(Lengths, LengthLabelTest,
                         ::testing::Values(LengthCase{"Comma", ',', 16.0, 1.2, "16 км 1,2 мм"},
                                           LengthCase{"BothFractions", ',', 2.5, 0.5, "2,5 км 0,5 мм"},
                                           LengthCase{"Point", '.', 2.5, 0.5, "2.5 км 0.5 мм"},
                                           LengthCase{"FifteenDigits", ',', 1.0 / 3.0, 0.64,
                                                      "0,333333333333333 км 0,64 мм"}),
                         test::RowNames());

TEST_F(ResultsTest, PowerLabelUsesOneDecimal) {
    state = MakeChain(2, 370);
    // 7.25 is exact in binary and shows as 7,2, so the tie is not rounded up; 12.0 shows with no
    // decimal.
    state->Regs[1].RL_P = 7.25;
    state->Regs[2].RL_P = 12.0;
    r = Calculate(*state, false, TChoke::R16);
    EXPECT_EQ(Reg(1, TRegLabel::LabRL_P), "R1\r7,2 Вт");
    EXPECT_EQ(Reg(2, TRegLabel::LabRL_P), "R2\r12 Вт");
}

TEST_F(ResultsTest, DebugLinesOnlyWithDebugLog) {
    state = MakeChain(1, 370);
    // With DebugLog set, the step-count line goes in after the first log line, making four lines.
    state->DebugLog = true;
    r = Calculate(*state, false, TChoke::R16);
    ASSERT_EQ(r.Log.size(), 4u);
    EXPECT_EQ(r.Log[1], " debug:  шагов: 1807");
    EXPECT_EQ(r.Log[2], "Число регенераторов: 1");
}

TEST(AddLogTest, AlwaysAndDebugLines) {
    TCalcState s;
    Lines log;
    // A line with true as the last argument is always added; with false it is added only while
    // DebugLog is set, prefixed with " debug: ".
    AddLog(s, log, "line", true);
    AddLog(s, log, "hidden", false);
    s.DebugLog = true;
    AddLog(s, log, "shown", false);
    AddLog(s, log, "plain", true);
    EXPECT_EQ(log, (Lines{"line", " debug: shown", "plain"}));
}

// ---- Absurd values ---------------------------------------------------------------------------------

TEST_F(ResultsTest, PowerBeyond32BitsIsShownAsItsTrueValue) {
    state = MakeChain(1, 370);
    // 1e6 A × 1e4 V = 1e10 W: beyond 32 bits but inside 64, so the caption shows the whole number
    // and the power limit is broken.
    state->Regs[1].RR_I = 1e6;
    state->U_Calc = 1e4;
    state->StepCount = 100;
    r = MakeResults(*state, false, TChoke::R16);
    EXPECT_EQ(Source(TSourceLabel::LabRP_P), "Pдп=10000000000 Вт");
    EXPECT_EQ(r.SupplyPower, 10000000000);
    EXPECT_EQ(Color(TSourceLabel::LabRP_P), kColorRed);
}

struct FaultCase {
    const char* name;
    double current;
    double uCalc;
    const char* message;
    // Compared with the count of source captions that hold a value when MakeResults stops.
    int captionsBefore; // source captions written before the fault
};

class ResultsFaultTest : public ResultsTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ResultsFaultTest, EndsEarlyWithTheArithmeticError) {
    state = MakeChain(1, 370);
    state->Regs[1].RR_I = GetParam().current;
    state->U_Calc = GetParam().uCalc;
    r = MakeResults(*state, false, TChoke::R16);
    EXPECT_EQ(r.Error, GetParam().message);
    EXPECT_EQ(
        std::count_if(r.SourceText.begin(), r.SourceText.end(), [](const auto& t) { return t.has_value(); }),
        GetParam().captionsBefore);
    // What comes before the first possible fault is made: the colours reset, the notice hidden.
    EXPECT_EQ(Color(TSourceLabel::LabRP_I), kColorBlack);
    EXPECT_EQ(r.ImpossVisible, false);
    EXPECT_FALSE(r.Reg(1, TRegLabel::LabR)) << "no group is written after a fault at the source";
    EXPECT_FALSE(r.Verdict);
    EXPECT_TRUE(r.LogCleared);
    EXPECT_TRUE(r.Log.empty());
}

// 1e10 × 1e10 = 1e20 W is outside the int64 range, an invalid operation; 1e200 × 1e200 overflows
// the double itself. 1e306 A × 1000 overflows converting to milliamperes after two captions are
// set; 1e19 V is outside int64 after one.
INSTANTIATE_TEST_SUITE_P(Faults, ResultsFaultTest,
                         ::testing::Values(FaultCase{"PowerBeyondInt64", 1e10, 1e10, kInvalidOpText, 0},
                                           FaultCase{"PowerProductOverflows", 1e200, 1e200, kOverflowText, 0},
                                           FaultCase{"MilliampereProductOverflows", 1e306, 0.0, kOverflowText,
                                                     2},
                                           FaultCase{"VoltsBeyondInt64", 0.0, 1e19, kInvalidOpText, 1}),
                         test::RowNames());

} // namespace
} // namespace dp

namespace dp {
namespace {

// After a cancel the inputs are shown as edited, the results shown before stay, the groups no
// calculation has written and, before any, the source show question marks.
TEST_F(ResultsTest, CancelledCalculationShowsTheInputsAndKeepsTheResults) {
    auto s = MakeChain(3, 370);
    const TResults before = Calculate(*s, false, TChoke::R16);
    TResults shown = before;
    shown.Regs.resize(2); // group 3 was appended since
    s->U_RP = 1000000;
    s->Regs[1].RR = 300;
    s->Regs[2].RR_ENT = false;
    s->Regs[2].RR_LEN = 2.5;
    s->Regs[2].RR_DIA = 0.5;
    s->Regs[3].RL_P = 7.25;

    // CancelledOver builds texts from the edited inputs and the shown results, and PaintedOver
    // lays them over what is shown. Input texts must change, while the computed ones stay.
    const TResults kept = PaintedOver(shown, CancelledOver(*s, &shown));
    EXPECT_EQ(kept.Source(TSourceLabel::LabRP_U), "Uдп = 1000000");
    EXPECT_EQ(kept.Reg(1, TRegLabel::LabR), "300");
    EXPECT_EQ(kept.Reg(2, TRegLabel::LabR_L), "2,5 км 0,5 мм");
    EXPECT_EQ(kept.Reg(3, TRegLabel::LabRL_P), "R3\r7,2 Вт");
    for (int i = 1; i <= 2; ++i)
        for (TRegLabel l : {TRegLabel::LabR_UI, TRegLabel::LabRL_I, TRegLabel::LabRL_U})
            EXPECT_EQ(kept.Reg(i, l), before.Reg(i, l)) << i;
    // Group 3 was never shown, so its computed texts have nothing to keep and read as question
    // marks.
    EXPECT_EQ(kept.Reg(3, TRegLabel::LabR_UI), "? В, ? мА");
    EXPECT_EQ(kept.Reg(3, TRegLabel::LabRL_I), "? мА");
    EXPECT_EQ(kept.Reg(3, TRegLabel::LabRL_U), "? В");
    for (TSourceLabel l : {TSourceLabel::LabURP_Calc, TSourceLabel::LabRP_I, TSourceLabel::LabRP_P}) {
        EXPECT_EQ(kept.Source(l), before.Source(l));
        EXPECT_EQ(kept.Color(l), before.Color(l));
    }
    EXPECT_EQ(kept.ImpossVisible, before.ImpossVisible);
    EXPECT_EQ(kept.U_Calc, before.U_Calc) << "the numbers stay those of the last results";
    EXPECT_FALSE(before.Cancelled);
    EXPECT_TRUE(kept.Cancelled) << "the numbers are not those of the inputs shown";
    // Painting a finished calculation over cancelled results clears the Cancelled flag.
    EXPECT_FALSE(PaintedOver(kept, Calculate(*s, false, TChoke::R16)).Cancelled) << "a new calculation";
    Lines log = before.Log;
    log.push_back("12:34:56  Расчёт отменён, показаны результаты предыдущего расчёта.");
    EXPECT_EQ(kept.Log, log);

    // A null pointer means no earlier results: computed texts become question marks, and no colour
    // or notice is kept.
    const TResults none = CancelledOver(*s, nullptr);
    EXPECT_EQ(none.Source(TSourceLabel::LabURP_Calc), "? В");
    EXPECT_EQ(none.Source(TSourceLabel::LabRP_I), "Iдп=? мА");
    EXPECT_EQ(none.Source(TSourceLabel::LabRP_P), "Pдп=? Вт");
    for (TSourceLabel l : {TSourceLabel::LabURP_Calc, TSourceLabel::LabRP_I, TSourceLabel::LabRP_P})
        EXPECT_EQ(none.Color(l), kColorBlack);
    EXPECT_EQ(none.ImpossVisible, false);
    EXPECT_EQ(none.Reg(1, TRegLabel::LabRL_U), "? В");
    EXPECT_FALSE(none.LogCleared) << "the cancel line is appended to the log";
    EXPECT_TRUE(none.Cancelled);
    EXPECT_EQ(none.Log, Lines{"12:34:56  Расчёт отменён, результатов нет: ни один расчёт не закончен."});
}

// A calculation that faults part-way is painted over the one before: its texts where it made them,
// the earlier ones elsewhere, and its cleared log.
TEST_F(ResultsTest, PaintingAFaultedCalculationKeepsTheTextsItDidNotReach) {
    auto s = MakeChain(2, 370);
    const TResults before = Calculate(*s, false, TChoke::R16);
    // 1e306 A times 1000 overflows while the current caption is formatted, so the faulted results
    // stop part-way.
    s->Regs[1].RR_I = 1e306; // the milliamperes of the supply current overflow
    const TResults faulted = MakeResults(*s, false, TChoke::R16);
    ASSERT_EQ(faulted.Error, kOverflowText);
    const TResults shown = PaintedOver(before, faulted);
    EXPECT_EQ(shown.Source(TSourceLabel::LabRP_U), "Uдп = 370");
    // The faulted results never reached the current caption, so the earlier one stays.
    EXPECT_EQ(shown.Source(TSourceLabel::LabRP_I), before.Source(TSourceLabel::LabRP_I));
    EXPECT_EQ(shown.Reg(2, TRegLabel::LabRL_U), before.Reg(2, TRegLabel::LabRL_U));
    // The faulted results cleared the log, and painting keeps that cleared log rather than the
    // earlier one.
    EXPECT_TRUE(shown.Log.empty());
    EXPECT_EQ(shown.Error, kOverflowText);
}

} // namespace
} // namespace dp
