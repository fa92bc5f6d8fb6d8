// The verdict in words: the limits a calculation breaks and by how much (on the worked examples of the
// chain of 256-ohm sections and 5.5-W regenerators), the design answers of every outcome, and the
// word for a count of regenerators in Russian.
#include "calc/design.h"
#include "calc/solver.h"
#include "calc/verdict_words.h"
#include "tests/support/chain.h"
#include "tests/support/row_names.h"
#include "tests/support/scoped_separator.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace dp::test {
namespace {

using dp::test::PrintTo;

// A chain of regs regenerators at uRP volts on a 75-W (is75W) or 150-W source, and the exact lines
// LimitLines should give for it.
struct LimitCase {
    const char* name;
    int regs;
    int32_t uRP;
    bool is75W;
    std::vector<std::string> lines;
};

const LimitCase kLimitCases[] = {
    {"OneRegeneratorKeepsEveryLimit",
     1,
     370,
     false,
     {"Ограничения соблюдены: ток 15 мА из 210 мА, мощность 6 Вт из 150 Вт."}},
    {"TenRegeneratorsNeedMoreVoltageAndPower",
     10,
     370,
     true,
     {"Напряжение: уже на первом шаге расчета цепочке нужно 554,6 В, на 184,6 В больше напряжения ДП 370 В.",
      "Мощность: источник отдает 111 Вт при номинале 75 Вт, на 36 Вт больше."}},
    {"ThreeRegeneratorsAt100VNeedVoltageAndCurrent",
     3,
     100,
     false,
     {"Напряжение: уже на первом шаге расчета цепочке нужно 195,7 В, на 95,7 В больше напряжения ДП 100 В.",
      "Ток: ток источника 218,5 мА больше ограничения 210 мА на 8,5 мА."}},
    {"NoStepAtZeroVolts",
     3,
     0,
     false,
     {"При Uдп = 0 В расчет не выполняется: напряжение ДП должно быть больше 0 В."}},
};

class Limits : public ::testing::TestWithParam<LimitCase> {
protected:
    // Fixes the decimal comma for each case, since the expected lines write 554,6 and 8,5.
    ScopedDecimalSeparator comma_{','};
};

TEST_P(Limits, SayWhichLimitIsBrokenByHowMuch) {
    const LimitCase& c = GetParam();
    auto s = MakeChain(c.regs, c.uRP);
    // Every case runs with the R16 choke. Only the regenerator count, the voltage and the rating
    // vary.
    const TResults results = Calculate(*s, c.is75W, TChoke::R16);
    // The calculation must finish to carry a verdict, even at 0 V where no step is taken.
    ASSERT_TRUE(results.Finished());
    EXPECT_EQ(LimitLines(results), c.lines);
}
INSTANTIATE_TEST_SUITE_P(WorkedExamples, Limits, ::testing::ValuesIn(kLimitCases), RowNames());

// A current a hair above the limit is not "0 мА" above it; a calculation that faulted before judging
// has no words.
TEST(LimitsEdge, AnExcessBelowTheRoundingAndNoVerdict) {
    ScopedDecimalSeparator comma(',');
    TResults r;
    r.U_RP = 400;
    r.StepCount = 50;
    r.U_Calc = 400;
    // 0.21001 A is 210.01 mA. It is shown rounded to 210 mA, and the 0.01 mA excess, below 0.1, is
    // phrased as "менее чем на 0,1 мА" rather than as zero.
    r.SupplyCurrent = 0.21001;
    r.SupplyPower = 84;
    r.Verdict = TLimitVerdict{.CurrentBroken = true};
    EXPECT_EQ(LimitLines(r), std::vector<std::string>{
                                 "Ток: ток источника 210 мА больше ограничения 210 мА менее чем на 0,1 мА."});
    // With no verdict, LimitLines gives no lines at all, even though the current field is still
    // above the limit.
    r.Verdict.reset();
    EXPECT_TRUE(LimitLines(r).empty());
}

struct DesignCase {
    const char* name;
    // A factory function, so each case builds its own answers when the test runs.
    TDesignAnswers (*answers)();
    size_t line; // 0 voltages, 1 nose point, 2 further regenerators
    const char* text;
    // The voltage named in the further-regenerators line. Set to the int32 maximum, it changes
    // "При напряжении ДП 370 В" into "При наибольшем напряжении ДП, которое можно ввести".
    int32_t uRP = 370;
};

// A feed that fails after a fixed 9 steps. Power is in whole watts and current in amperes, so
// 0.2151 reads "215,1 мА". uCalc is the voltage the chain needed.
TFeedVerdict Broken(TLimitVerdict limits, int64_t power, double current, double uCalc) {
    TFeedVerdict v;
    v.Limits = limits;
    v.StepCount = 9;
    v.U_Calc = uCalc;
    v.SupplyCurrent = current;
    v.SupplyPower = power;
    return v;
}

// As a Top, this value is phrased "которое можно ввести" rather than as a number. In
// NoneBeyondTheHighestVoltage, 3000000000 − 2147483647 gives the 852516353 V excess.
constexpr int32_t kTop = std::numeric_limits<int32_t>::max();
using TLowest = TFeedingVoltages::TLowest;
using TAbove = TFeedingVoltages::TAbove;
using TOutcome = TMoreRegenerators::TOutcome;

// Voltages searched up to the highest that can be entered, on a 150-W source.
TDesignAnswers Searched(TLowest outcome) {
    // Leaves Lowest, Above and the more-regenerators answers at their defaults; only the outcome,
    // the top and the 150-W rating are set.
    TDesignAnswers a;
    a.Voltages.Outcome = outcome;
    a.Voltages.Top = kTop;
    a.Voltages.PowerRating = 150;
    return a;
}

TDesignAnswers Lowest196(TAbove above) {
    TDesignAnswers a = Searched(TLowest::Found);
    a.Voltages.Lowest = 196;
    a.Voltages.Above = above;
    return a;
}

TDesignAnswers Undetermined(const TFeedVerdict& atTop) {
    TDesignAnswers a = Searched(TLowest::Undetermined);
    // How far the search decided; it is printed as "до 134634062 В" unless it is 0.
    a.Voltages.CheckedUpTo = 134634062;
    a.Voltages.AtTop = atTop;
    return a;
}

// No voltage up to top feeds 1100 W.
TDesignAnswers PowerDrawn(int32_t top) {
    // The 1100 W drawn against the 150-W rating gives the sentence "регенераторы потребляют 1100
    // Вт, а источник дает 150 Вт".
    TDesignAnswers a = Searched(TLowest::None);
    a.Voltages.Top = top;
    a.Voltages.AtTop = Broken({.PowerBroken = true, .VoltageBroken = true}, 1100, 0, 4e9);
    a.Voltages.DrawnPower = 1100;
    return a;
}

// A nose point at 195.46 V and the rule's lowest voltage.
TDesignAnswers Nose(int32_t lowest) {
    // Found nose figures print as 195,5 V, 97,7 V and 200 mA. The rule's lowest voltage, compared
    // with the nose's whole 196 V, picks the last sentence: equal gives "с того же целого", while
    // 199 gives "на 3 В больше".
    TDesignAnswers a = Lowest196(TAbove::StaysFed);
    a.Voltages.Lowest = lowest;
    a.Nose.Kind = TNosePoint::TKind::Found;
    a.Nose.SupplyVoltage = 195.46;
    a.Nose.LowestWholeVoltage = 196;
    a.Nose.LastVoltage = 97.73;
    a.Nose.SupplyCurrent = 0.2;
    return a;
}

TDesignAnswers More(TOutcome outcome, int more) {
    TDesignAnswers a;
    a.Voltages.PowerRating = 150;
    a.More.Outcome = outcome;
    a.More.More = more;
    return a;
}

TDesignAnswers SevenMoreThenTheCurrent() {
    TDesignAnswers a = More(TOutcome::Counted, 7);
    // 215.1 mA against the 210 mA limit reads as 5.1 mA over.
    a.More.AtFirstUnfed = Broken({.CurrentBroken = true}, 80, 0.2151, 370);
    return a;
}

TDesignAnswers ToTheTablesEnd(int more) {
    TDesignAnswers a = More(TOutcome::Counted, more);
    a.More.TableFull = true;
    return a;
}

// 151 W against 150 W reads as 1 W over, and 160 W as 10 W over. Unphysical = 4 is named R4. An
// undetermined count of 1 reads "1 регенератора" and 3 reads "3 регенераторов", while 0 takes a
// sentence of its own.
const DesignCase kDesignCases[] = {
    {"LowestAndFedAbove", [] { return Lowest196(TAbove::StaysFed); }, 0,

     "Наименьшее целое напряжение ДП, при котором расчет не находит нарушенных ограничений: 196 В. Питание "
     "остается возможным при любом большем напряжении."},
    {"LowestAndFedUpToALowerTop",
     [] {
         TDesignAnswers a = Lowest196(TAbove::StaysFed);
         // A Top below the int32 maximum is named as a number: "до 5000 В".
         a.Voltages.Top = 5000;
         return a;
     },
     0,
     "Наименьшее целое напряжение ДП, при котором расчет не находит нарушенных ограничений: 196 В. Питание "
     "остается возможным при любом напряжении до 5000 В."},
    {"LowestAndWhereItStopsAgain",
     [] {
         TDesignAnswers a = Lowest196(TAbove::StopsAt);
         a.Voltages.FirstUnfedAbove = 5000;
         a.Voltages.AtFirstUnfedAbove = Broken({.PowerBroken = true}, 151, 0.03, 5000);
         return a;
     },
     0,

     "Наименьшее целое напряжение ДП, при котором расчет не находит нарушенных ограничений: 196 В. Начиная с "
     "5000 В питание снова невозможно: источник отдает 151 Вт при номинале 150 Вт, на 1 Вт больше."},
    {"NoneAndThePowerDrawn", [] { return PowerDrawn(kTop); }, 0,

     "Ни одно напряжение ДП, которое можно ввести, не питает цепочку: регенераторы потребляют 1100 Вт, а "
     "источник дает 150 Вт."},
    {"NoneUpToALowerTop", [] { return PowerDrawn(5000); }, 0,
     "Ни одно напряжение ДП до 5000 В не питает цепочку: регенераторы потребляют 1100 Вт, а источник дает "
     "150 Вт."},
    {"RefusedForANegativeValue",
     [] {
         TDesignAnswers a;
         a.Voltages.Refusal = TDesignRefusal::NotPhysical;
         a.Voltages.Unphysical = 4;
         return a;
     },
     0,

     "Наименьшее питающее напряжение ДП не ищется: у R4 сопротивление участка (с дросселями) или мощность "
     "меньше нуля, а ответ дается только для физической линии."},
    {"NosePoint",
     [] {
         TDesignAnswers a;
         a.Nose.Kind = TNosePoint::TKind::Found;
         a.Nose.SupplyVoltage = 123.46;
         a.Nose.LowestWholeVoltage = 124;
         a.Nose.LastVoltage = 61.8;
         a.Nose.SupplyCurrent = 0.2;
         a.Nose.SupplyPower = 24.69;
         return a;
     },
     1,

     "Физический минимум напряжения ДП (ниже него у цепочки нет рабочей точки): 123,5 В, целое 124 В; "
     "последний регенератор там под напряжением 61,8 В, ток источника 200 мА."},
    {"SevenMore", SevenMoreThenTheCurrent, 2,

     "При напряжении ДП 370 В источник питает еще 7 регенераторов, таких же, как последний; со следующим ток "
     "источника 215,1 мА больше ограничения 210 мА на 5,1 мА."},
    {"UpToTheTablesEnd", [] { return ToTheTablesEnd(191); }, 2,

     "При напряжении ДП 370 В источник питает еще 191 регенератор, такой же, как последний, до конца таблицы "
     "(200 регенераторов)."},
    {"NoneMore",
     [] {
         TDesignAnswers a = More(TOutcome::Counted, 0);
         a.More.AtFirstUnfed = Broken({.PowerBroken = true}, 160, 0.4, 400);
         return a;
     },
     2,

     "При напряжении ДП 370 В еще один регенератор, такой же, как последний, уже не питается: источник "
     "отдает 160 Вт при номинале 150 Вт, на 10 Вт больше."},
    {"NotFedNow", [] { return More(TOutcome::NotFedNow, 0); }, 2,

     "При напряжении ДП 370 В не питается уже сама цепочка: добавить к ней нечего."},
    {"SevenMoreAtTheHighestVoltage", SevenMoreThenTheCurrent, 2,
     "При наибольшем напряжении ДП, которое можно ввести, источник питает еще 7 регенераторов, таких же, как "
     "последний; со следующим ток источника 215,1 мА больше ограничения 210 мА на 5,1 мА.",
     std::numeric_limits<int32_t>::max()},
    {"TableFullAlready", [] { return ToTheTablesEnd(0); }, 2,
     "При напряжении ДП 370 В источник питает цепочку, но таблица уже полна (200 регенераторов): добавить "
     "регенератор некуда."},
    {"AtLeastOneMore", [] { return More(TOutcome::Undetermined, 1); }, 2,
     "При напряжении ДП 370 В источник питает еще не менее 1 регенератора, такого же, как последний; дальше "
     "проверка слишком долга."},
    {"AtLeastThreeMore", [] { return More(TOutcome::Undetermined, 3); }, 2,
     "При напряжении ДП 370 В источник питает еще не менее 3 регенераторов, таких же, как последний; дальше "
     "проверка слишком долга."},
    {"NotOneMoreDecided", [] { return More(TOutcome::Undetermined, 0); }, 2,
     "При напряжении ДП 370 В проверка, питает ли источник еще один регенератор, такой же, как последний, "
     "слишком долга."},
    {"UndeterminedButFedAtTheTop",
     [] {
         // A default verdict breaks no limit, so with U_RP at the top the sentence ends with
         // "питание возможно".
         TDesignAnswers a = Undetermined(TFeedVerdict{});
         a.Voltages.AtTop.U_RP = kTop;
         return a;
     },
     0,
     "Ни одно напряжение ДП до 134634062 В не питает цепочку; выше поиск слишком долог, но при наибольшем "
     "напряжении ДП, которое можно ввести, питание возможно."},
    {"UndeterminedAndWhyNotAtTheTop",
     [] { return Undetermined(Broken({.CurrentBroken = true}, 100, 0.25, 3e9)); }, 0,
     "Ни одно напряжение ДП до 134634062 В не питает цепочку; выше поиск слишком долог (при наибольшем "
     "напряжении ДП, которое можно ввести: ток источника 250 мА больше ограничения 210 мА на 40 мА)."},
    {"UndeterminedFromTheStart",
     [] {
         TDesignAnswers a = Undetermined(Broken({.CurrentBroken = true}, 100, 0.25, 3e9));
         // A search that decided nothing drops "до … В" and says the search is too long from the
         // start.
         a.Voltages.CheckedUpTo = 0;
         return a;
     },
     0,
     "Наименьшее питающее напряжение ДП искать слишком долго (при наибольшем напряжении ДП, которое можно "
     "ввести: ток источника 250 мА больше ограничения 210 мА на 40 мА)."},
    {"NoneBeyondTheHighestVoltage",
     [] {
         TDesignAnswers a = Searched(TLowest::None);
         a.Voltages.AtTop = Broken({.VoltageBroken = true}, 100, 0.01, 3e9);
         // With U_RP at the top, the voltage excess is measured against the highest voltage that
         // can be entered, not against a number.
         a.Voltages.AtTop.U_RP = kTop;
         return a;
     },
     0,
     "Ни одно напряжение ДП, которое можно ввести, не питает цепочку: уже на первом шаге расчета цепочке "
     "нужно "
     "3000000000 В, на 852516353 В больше наибольшего напряжения ДП, которое можно ввести."},
    {"StopsAtTheHighestVoltage",
     [] {
         TDesignAnswers a = Lowest196(TAbove::StopsAt);
         a.Voltages.FirstUnfedAbove = kTop;
         a.Voltages.AtFirstUnfedAbove = Broken({.PowerBroken = true}, 151, 0.03, 5000);
         return a;
     },
     0,
     "Наименьшее целое напряжение ДП, при котором расчет не находит нарушенных ограничений: 196 В. При "
     "наибольшем напряжении ДП, которое можно ввести, питание снова невозможно: источник отдает 151 Вт при "
     "номинале 150 Вт, на 1 Вт больше."},
    {"NoseAtTheRulesWholeVoltage", [] { return Nose(196); }, 1,
     "Физический минимум напряжения ДП (ниже него у цепочки нет рабочей точки): 195,5 В, целое 196 В; "
     "последний регенератор там под напряжением 97,7 В, ток источника 200 мА. Правило расчета питает цепочку "
     "с того же целого напряжения."},
    {"NoseBelowTheRulesWholeVoltage", [] { return Nose(199); }, 1,
     "Физический минимум напряжения ДП (ниже него у цепочки нет рабочей точки): 195,5 В, целое 196 В; "
     "последний регенератор там под напряжением 97,7 В, ток источника 200 мА. Правило расчета требует на 3 В "
     "больше."},
    {"NoseTooCostlyToFind",
     [] {
         TDesignAnswers a = Nose(196);
         a.Nose.Kind = TNosePoint::TKind::Undetermined;
         return a;
     },
     1,
     "Физический минимум напряжения ДП не выше 195,5 В: при нем у цепочки есть рабочая точка (последний "
     "регенератор там под напряжением 97,7 В, ток источника 200 мА); искать ниже слишком долго."},
    // A nose of absurd sizes: its figures do not read as nothing.
    {"NoseOfTinyFigures",
     [] {
         TDesignAnswers a = Nose(196);
         // Such small figures print in exponent form: 3e-8 A becomes "3E-5 мА".
         a.Nose.LastVoltage = 2.5e-12;
         a.Nose.SupplyCurrent = 3e-8;
         return a;
     },
     1,
     "Физический минимум напряжения ДП (ниже него у цепочки нет рабочей точки): 195,5 В, целое 196 В; "
     "последний регенератор там под напряжением 2,5E-12 В, ток источника 3E-5 мА. Правило расчета питает "
     "цепочку с того же целого напряжения."},
    {"NoseAboveTheHighestVoltage",
     [] {
         TDesignAnswers a = Nose(196);
         a.Voltages.Outcome = TLowest::None;
         a.Nose.SupplyVoltage = 3e9;
         // A whole nose voltage at the top with a 3e9 V nose reads as "выше наибольшего напряжения
         // ДП" instead of a whole voltage.
         a.Nose.LowestWholeVoltage = kTop;
         return a;
     },
     1,
     "Физический минимум напряжения ДП (ниже него у цепочки нет рабочей точки): 3000000000 В, выше "
     "наибольшего напряжения ДП, которое можно ввести; последний регенератор там под напряжением 97,7 В, ток "
     "источника 200 мА."},
};

class Design : public ::testing::TestWithParam<DesignCase> {
protected:
    ScopedDecimalSeparator comma_{','};
};

TEST_P(Design, PhrasesEachAnswer) {
    const DesignCase& c = GetParam();
    // Three lines are expected for every outcome; line picks the one that is compared.
    const std::vector<std::string> lines = DesignAnswerLines(c.answers(), c.uRP);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[c.line], c.text);
}
INSTANTIATE_TEST_SUITE_P(Outcomes, Design, ::testing::ValuesIn(kDesignCases), RowNames());

// The words of real chains, from the searches to the text the user reads. "{checked}" stands for how
// far the search decided, which its work sets.
struct ChainWordsCase {
    const char* name;
    int regs;
    int32_t ohms;
    double watts;
    double lastWatts;
    TChoke choke;
    int32_t uRP;
    size_t line; // 0 voltages, 1 nose point, 2 further regenerators
    std::string text;
};

const ChainWordsCase kChainWordsCases[] = {
    {"TableFull", 200, 10, 0.5, 0.5, TChoke::R16, 5000, 2,
     "При напряжении ДП 5000 В источник питает цепочку, но таблица уже полна (200 регенераторов): добавить "
     "регенератор некуда."},
    // No losses to speak of and 150.5 W drawn: only the rounding of the supply power decides, voltage by
    // voltage, and at the highest voltage it feeds.
    {"FedAtTheTopOnlyByRounding", 11, 1, 13.5, 15.5, TChoke::None, 5000, 0,
     "Ни одно напряжение ДП до {checked} В не питает цепочку; выше поиск слишком долог, но при наибольшем "
     "напряжении ДП, которое можно ввести, питание возможно."},
    {"RuleAndNoseAtOneWholeVoltage", 1, 492, 5.5, 5.5, TChoke::R16, 108, 1,
     "Физический минимум напряжения ДП (ниже него у цепочки нет рабочей точки): 107,4 В, целое 108 В; "
     "последний регенератор там под напряжением 53,7 В, ток источника 102,5 мА. Правило расчета питает "
     "цепочку с того же целого напряжения."},
    {"FedUpToTheHighestVoltage", 10, 256, 5.5, 5.5, TChoke::R16, 370, 0,
     "Наименьшее целое напряжение ДП, при котором расчет не находит нарушенных ограничений: 552 В. Питание "
     "остается возможным при любом большем напряжении."},
};

class ChainWords : public ::testing::TestWithParam<ChainWordsCase> {
protected:
    ScopedDecimalSeparator comma_{','};
};

TEST_P(ChainWords, SayWhatTheSearchesFound) {
    const ChainWordsCase& c = GetParam();
    // Regenerators are set at indices 1 through regs, with index 0 left as MakeChain made it. The
    // last one takes lastWatts.
    auto s = MakeChain(c.regs, c.uRP, ChokeLoopOhms(c.choke));
    for (int k = 1; k <= c.regs; ++k) {
        s->Regs[static_cast<size_t>(k)].RR = c.ohms;
        s->Regs[static_cast<size_t>(k)].RL_P = k == c.regs ? c.lastWatts : c.watts;
    }
    const TDesignAnswers answers = FindDesignAnswers(*s, c.choke, false);
    std::string text = c.text;
    // "{checked}" is 9 characters long, hence the 9. It is replaced with how far this search
    // decided, since only the run itself sets that number.
    if (const size_t at = text.find("{checked}"); at != std::string::npos)
        text.replace(at, 9, std::to_string(answers.Voltages.CheckedUpTo));
    // at() throws if fewer lines come back than line needs.
    EXPECT_EQ(DesignAnswerLines(answers, c.uRP).at(c.line), text);
}
INSTANTIATE_TEST_SUITE_P(Chains, ChainWords, ::testing::ValuesIn(kChainWordsCases), RowNames());

TEST(RegeneratorsWord, AgreesWithTheNumber) {
    // A count ending in 1, but not in 11, takes "регенератор". Counts ending in 2 to 4, but not in
    // 12 to 14, take "регенератора". All others take "регенераторов". So 21 is singular, 111 is
    // plural, and 192 takes the form for two.
    const std::pair<int, const char*> cases[] = {
        {0, "0 регенераторов"},     {1, "1 регенератор"},      {2, "2 регенератора"},
        {4, "4 регенератора"},      {5, "5 регенераторов"},    {11, "11 регенераторов"},
        {14, "14 регенераторов"},   {21, "21 регенератор"},    {22, "22 регенератора"},
        {111, "111 регенераторов"}, {192, "192 регенератора"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(std::to_string(n) + " " + RegeneratorsWord(n), text) << n;
}

} // namespace
} // namespace dp::test
