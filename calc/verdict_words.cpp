/*
 * Words calculation verdicts and design answers as Russian sentences. RoundedNumber and the unit
 * helpers format figures, and RoundedNumber falls back to the general format on a math error.
 * BrokenLimits is the shared core: from a TJudged it lists each broken limit with its figures and
 * excess. WhyNotFed joins that list into one reason, and LimitLines makes one line per limit.
 * FeedingVoltagesText, NosePointText and MoreText each switch on an outcome and build on
 * SupplyVoltage, Refused and WhyNotFed. DesignAnswerLines returns their three sentences in that
 * order.
 */
#include "calc/verdict_words.h"

#include "calc/limits.h"
#include "util/math_errors.h"
#include "util/uStrUtils.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace dp {

std::string VoltsText(double v, int digits) {
    return RoundedNumber(v, digits) + " В";
}

// Amperes are shown as milliamperes with one decimal.
std::string MilliamperesText(double amperes) {
    return RoundedNumber(amperes * 1000.0, 1) + " мА";
}

std::string WattsText(long long w) {
    return std::to_string(w) + " Вт";
}

namespace {

// A whole supply voltage in the case its place in the sentence asks for: "370 В" (a figure named on
// its own: "целое 370 В"), "напряжения ДП 370 В" (after "больше"), "напряжении ДП 370 В" (after
// "при"). The highest voltage that can be entered is named, not quoted: no source gives two billion
// volts, and the figure would read as a result. Where the sentence goes on after that name, its
// clause is closed by a comma.
enum class TCase { Nominative, Genitive, Prepositional };

// The row of kForms is picked by the enum's value, so rows must stay in the order Nominative,
// Genitive, Prepositional. Example: 370 in the genitive gives "напряжения ДП 370 В". The int32
// maximum in the prepositional with goesOn gives "наибольшем напряжении ДП, которое можно
// ввести,".
std::string SupplyVoltage(int32_t u, TCase grammaticalCase, bool goesOn = false) {
    struct TForms {
        const char* Named; // before a figure
        const char* Highest;
    };
    static constexpr TForms kForms[] = {{"", "наибольшее напряжение"},
                                        {"напряжения ДП ", "наибольшего напряжения"},
                                        {"напряжении ДП ", "наибольшем напряжении"}};
    const TForms& forms = kForms[static_cast<size_t>(grammaticalCase)];
    if (u != std::numeric_limits<int32_t>::max()) return forms.Named + std::to_string(u) + " В";
    return std::string(forms.Highest) + " ДП, которое можно ввести" + (goesOn ? "," : "");
}

// None gives an empty string.
std::string FaultText(TCalcFault fault) {
    switch (fault) {
    case TCalcFault::ZeroDivide:
        return kZeroDivideText;
    case TCalcFault::InvalidOperation:
        return kInvalidOpText;
    case TCalcFault::Overflow:
        return kOverflowText;
    case TCalcFault::IntegerOverflow:
        return kIntOverflowText;
    case TCalcFault::None:
        break;
    }
    return {};
}

// "<what is not given>: <why>."
std::string Refused(const char* what, TDesignRefusal refusal, int unphysical) {
    std::string why;
    switch (refusal) {
    case TDesignRefusal::NoRegenerators:
        why = "в цепочке нет регенераторов";
        break;
    case TDesignRefusal::NotPhysical:
        why = "у R" + std::to_string(unphysical) +
              " сопротивление участка (с дросселями) или мощность меньше нуля, а ответ дается только для "
              "физической линии";
        break;
    case TDesignRefusal::NoSupply:
        why = "напряжение ДП 0 В или ниже: расчет не делает ни одного шага";
        break;
    case TDesignRefusal::OutOfRange:
        why = "числа цепочки выходят за пределы вычислений";
        break;
    case TDesignRefusal::None:
        break;
    }
    return std::string(what) + ": " + why + ".";
}

// "на 9 мА", or, for an excess that rounds to nothing at digits decimals, "менее чем на 0,1 мА".
std::string Excess(double excess, int digits, const char* unit) {
    const std::string rounded = RoundedNumber(excess, digits);
    if (rounded != "0") return "на " + rounded + " " + unit;
    return "менее чем на " + RoundedNumber(0.1, 1) + " " + unit;
}

// What one calculation was judged on.
struct TJudged {
    TLimitVerdict Limits;
    int32_t U_RP = 0;
    double U_Calc = 0.0;
    double SupplyCurrent = 0.0; // A
    int64_t SupplyPower = 0;    // W
    int64_t Rating = 0;         // W
};

// Each broken limit with its figures and by how much it is broken, in the order voltage, current,
// power, each with the name of the limit ("Напряжение", ...). The verdict's lines and the reasons of
// the design answers are made of these.
struct TBrokenLimit {
    const char* Limit;
    std::string Phrase;
};

// Limits are listed in the order voltage, current, power. The power excess is an exact integer
// difference: 80 W against a rating of 75 W gives "на 5 Вт больше".
std::vector<TBrokenLimit> BrokenLimits(const TJudged& j) {
    std::vector<TBrokenLimit> broken;
    if (j.Limits.VoltageBroken)
        broken.push_back({"Напряжение", "уже на первом шаге расчета цепочке нужно " + VoltsText(j.U_Calc) +
                                            ", " + Excess(j.U_Calc - j.U_RP, 1, "В") + " больше " +
                                            SupplyVoltage(j.U_RP, TCase::Genitive)});
    if (j.Limits.CurrentBroken) {
        const double mA = j.SupplyCurrent * 1000.0;
        broken.push_back({"Ток", "ток источника " + RoundedNumber(mA, 1) + " мА больше ограничения " +
                                     std::to_string(kCurrentLimit_mA) + " мА " +
                                     Excess(mA - kCurrentLimit_mA, 1, "мА")});
    }
    if (j.Limits.PowerBroken)
        broken.push_back({"Мощность", "источник отдает " + WattsText(j.SupplyPower) + " при номинале " +
                                          WattsText(j.Rating) + ", на " +
                                          WattsText(j.SupplyPower - j.Rating) + " больше"});
    return broken;
}

// "21 регенератор, такой же, как последний", "7 регенераторов, таких же, как последний"; after "не
// менее" (genitive) "21 регенератора, такого же, как последний".
std::string LikeTheLast(int count, bool genitive) {
    const bool one = RegeneratorsWord(count) == "регенератор";
    std::string text = std::to_string(count) + " ";
    if (genitive)
        text += one ? "регенератора, такого же" : "регенераторов, таких же";
    else
        text += RegeneratorsWord(count) + (one ? ", такой же" : ", таких же");
    return text + ", как последний";
}

// The same int32 maximum that SupplyVoltage names as the highest voltage that can be entered.
constexpr int32_t kHighestSupply = std::numeric_limits<int32_t>::max();

// For None, a broken power limit whose drawn power exceeds the rating is explained by the draw
// itself instead of the list of limits. For Found, the base sentence is followed by the clause of
// Above.
std::string FeedingVoltagesText(const TFeedingVoltages& v) {
    using TLowest = TFeedingVoltages::TLowest;
    using TAbove = TFeedingVoltages::TAbove;
    switch (v.Outcome) {
    case TLowest::Refused:
        return Refused("Наименьшее питающее напряжение ДП не ищется", v.Refusal, v.Unphysical);
    case TLowest::None: {
        std::string why = WhyNotFed(v.AtTop, v.PowerRating);
        if (v.AtTop.Limits.PowerBroken && v.DrawnPower > static_cast<double>(v.PowerRating))
            why = "регенераторы потребляют " + RoundedNumber(v.DrawnPower, 1) + " Вт, а источник дает " +
                  WattsText(v.PowerRating);
        const std::string upTo = v.Top == kHighestSupply ? std::string(", которое можно ввести,")
                                                         : " до " + std::to_string(v.Top) + " В";
        return "Ни одно напряжение ДП" + upTo + " не питает цепочку: " + why + ".";
    }
    case TLowest::Undetermined: {
        // The verdict at the top tells whether any voltage feeds the chain at all.
        std::string text = v.CheckedUpTo >= 1
                               ? "Ни одно напряжение ДП до " + std::to_string(v.CheckedUpTo) +
                                     " В не питает цепочку; выше поиск слишком долог"
                               : std::string("Наименьшее питающее напряжение ДП искать слишком долго");
        if (v.AtTop.Fed())
            return text + ", но при " + SupplyVoltage(v.Top, TCase::Prepositional, true) +
                   " питание возможно.";
        return text + " (при " + SupplyVoltage(v.Top, TCase::Prepositional) + ": " +
               WhyNotFed(v.AtTop, v.PowerRating) + ").";
    }
    case TLowest::Found:
        break;
    }
    std::string text =
        "Наименьшее целое напряжение ДП, при котором расчет не находит нарушенных ограничений: " +
        SupplyVoltage(v.Lowest, TCase::Nominative) + ".";
    switch (v.Above) {
    case TAbove::StaysFed:
        text += " Питание остается возможным при любом " +
                (v.Top == kHighestSupply ? std::string("большем напряжении")
                                         : "напряжении до " + std::to_string(v.Top) + " В") +
                ".";
        break;
    case TAbove::StopsAt:
        text += (v.FirstUnfedAbove == kHighestSupply
                     ? " При " + SupplyVoltage(v.FirstUnfedAbove, TCase::Prepositional, true)
                     : " Начиная с " + std::to_string(v.FirstUnfedAbove) + " В") +
                " питание снова невозможно: " + WhyNotFed(v.AtFirstUnfedAbove, v.PowerRating) + ".";
        break;
    case TAbove::Undetermined:
        text += " Питание возможно по крайней мере до " + std::to_string(v.CheckedUpTo) +
                " В; выше проверка слишком долга.";
        break;
    case TAbove::NotApplicable:
        break;
    }
    return text;
}

// The working point at the nose: "последний регенератор там под напряжением 97,7 В, ток источника 200 мА".
// A figure that rounds to nothing but is not (the nose of absurd sizes) in the general number format.
std::string NoseWorkingPoint(const TNosePoint& n) {
    const auto figure = [](double value, const std::string& rounded, const char* unit) {
        return (rounded == "0" && value != 0.0 ? FormatGeneral(value) : rounded) + " " + unit;
    };
    return "последний регенератор там под напряжением " +
           figure(n.LastVoltage, RoundedNumber(n.LastVoltage, 1), "В") + ", ток источника " +
           figure(n.SupplyCurrent * 1000.0, RoundedNumber(n.SupplyCurrent * 1000.0, 1), "мА");
}

// The negated comparison also catches NaN, which compares false with HUGE_VAL.
std::string NosePointText(const TNosePoint& n, const TFeedingVoltages& v) {
    switch (n.Kind) {
    case TNosePoint::TKind::Refused:
        return Refused("Физический минимум напряжения ДП не ищется", n.Refusal, n.Unphysical);
    case TNosePoint::TKind::Lossless:
        return "Участки не теряют напряжения: физически цепочку питает любое напряжение ДП выше 0 В.";
    case TNosePoint::TKind::Undetermined:
        if (!(n.SupplyVoltage < HUGE_VAL)) return "Физический минимум напряжения ДП искать слишком долго.";
        return "Физический минимум напряжения ДП не выше " + VoltsText(n.SupplyVoltage) +
               ": при нем у цепочки есть рабочая точка (" + NoseWorkingPoint(n) +
               "); искать ниже слишком долго.";
    case TNosePoint::TKind::Found:
        break;
    }
    // A nose above the highest voltage that can be entered has no whole voltage to name and is not
    // compared with the rule.
    const bool beyond = n.SupplyVoltage > static_cast<double>(kHighestSupply);
    std::string text = "Физический минимум напряжения ДП (ниже него у цепочки нет рабочей точки): " +
                       VoltsText(n.SupplyVoltage) +
                       (beyond ? ", выше " + SupplyVoltage(kHighestSupply, TCase::Genitive)
                               : ", целое " + SupplyVoltage(n.LowestWholeVoltage, TCase::Nominative)) +
                       "; " + NoseWorkingPoint(n) + ".";
    if (v.Outcome != TFeedingVoltages::TLowest::Found || beyond) return text;
    // The rule's lowest voltage against the whole voltage of the nose: above it by the rule's own
    // steps; below it only by a rounding.
    const int64_t more = int64_t{v.Lowest} - n.LowestWholeVoltage;
    if (more > 0)
        text += " Правило расчета требует на " + std::to_string(more) + " В больше.";
    else if (more == 0)
        text += " Правило расчета питает цепочку с того же целого напряжения.";
    else
        text += " Правило расчета питает цепочку уже с " + std::to_string(v.Lowest) + " В.";
    return text;
}

std::string MoreText(const TMoreRegenerators& m, int32_t U_RP, int64_t rating) {
    using TOutcome = TMoreRegenerators::TOutcome;
    const std::string at = "При " + SupplyVoltage(U_RP, TCase::Prepositional, true);
    const std::string oneMore = "еще один регенератор, такой же, как последний,";
    const std::string table = std::to_string(MaxRegs) + " " + RegeneratorsWord(MaxRegs);
    switch (m.Outcome) {
    case TOutcome::Refused:
        return Refused("Сколько еще регенераторов питает источник, не считается", m.Refusal, m.Unphysical);
    case TOutcome::NotFedNow:
        return at + " не питается уже сама цепочка: добавить к ней нечего.";
    case TOutcome::Undetermined:
        if (m.More == 0) return at + " проверка, питает ли источник " + oneMore + " слишком долга.";
        return at + " источник питает еще не менее " + LikeTheLast(m.More, true) +
               "; дальше проверка слишком долга.";
    case TOutcome::Counted:
        break;
    }
    // A full table is checked before More == 0, so a chain that is still fed is not reported as
    // unfed.
    if (m.TableFull && m.More == 0)
        return at + " источник питает цепочку, но таблица уже полна (" + table +
               "): добавить регенератор некуда.";
    if (m.More == 0)
        return at + " " + oneMore + " уже не питается: " + WhyNotFed(m.AtFirstUnfed, rating) + ".";
    return at + " источник питает еще " + LikeTheLast(m.More, false) +
           (m.TableFull ? ", до конца таблицы (" + table + ")."
                        : "; со следующим " + WhyNotFed(m.AtFirstUnfed, rating) + ".");
}

} // namespace

// Only EMathError is caught; the value is then shown in the general format.
std::string RoundedNumber(double value, int digits) {
    try {
        return RoundToStr(digits, value);
    } catch (const EMathError&) {
        return FormatGeneral(value);
    }
}

// None falls to the last text.
std::string ChokeName(TChoke choke) {
    switch (choke) {
    case TChoke::R24:
        return "24 РЛ";
    case TChoke::R16:
        return "16 SM";
    case TChoke::R6:
        return "6";
    case TChoke::None:
        break;
    }
    return "0 (без дросселя)";
}

// Russian plural agreement by the last two digits: 1 and 21 take the singular; 2–4 and 22 take
// "регенератора"; 11–14 and the rest take "регенераторов". The sign is ignored.
std::string RegeneratorsWord(long long n) {
    const long long units = std::llabs(n) % 10;
    const long long tens = std::llabs(n) % 100;
    if (units == 1 && tens != 11) return "регенератор";
    if (units >= 2 && units <= 4 && (tens < 12 || tens > 14)) return "регенератора";
    return "регенераторов";
}

// A fault outranks the limits. When nothing is broken, the result is empty.
std::string WhyNotFed(const TFeedVerdict& v, int64_t rating) {
    if (v.Fault != TCalcFault::None) return "расчет завершается ошибкой (" + FaultText(v.Fault) + ")";
    std::string why;
    for (const TBrokenLimit& b :
         BrokenLimits({v.Limits, v.U_RP, v.U_Calc, v.SupplyCurrent, v.SupplyPower, rating}))
        why += (why.empty() ? "" : "; ") + b.Phrase;
    return why;
}

// When no steps ran and U_RP is not positive, only the refusal line is returned. Without a verdict
// or supply power, nothing is returned. When no limit is broken, one summary line gives the
// current rounded to whole mA.
std::vector<std::string> LimitLines(const TResults& results) {
    if (results.StepCount == 0 && results.U_RP <= 0)
        return {"При Uдп = " + std::to_string(results.U_RP) +
                " В расчет не выполняется: напряжение ДП должно быть больше 0 В."};
    if (!results.Verdict || !results.SupplyPower) return {};
    const int64_t power = *results.SupplyPower;
    const int64_t rating = PowerLimit(results.Is75W);
    std::vector<std::string> lines;
    for (const TBrokenLimit& b :
         BrokenLimits({*results.Verdict, results.U_RP, results.U_Calc, results.SupplyCurrent, power, rating}))
        lines.push_back(std::string(b.Limit) + ": " + b.Phrase + ".");
    if (lines.empty())
        lines.push_back("Ограничения соблюдены: ток " + RoundedNumber(results.SupplyCurrent * 1000.0, 0) +
                        " мА из " + std::to_string(kCurrentLimit_mA) + " мА, мощность " + WattsText(power) +
                        " из " + WattsText(rating) + ".");
    return lines;
}

std::vector<std::string> DesignAnswerLines(const TDesignAnswers& answers, int32_t U_RP) {
    return {FeedingVoltagesText(answers.Voltages), NosePointText(answers.Nose, answers.Voltages),
            MoreText(answers.More, U_RP, answers.Voltages.PowerRating)};
}

} // namespace dp
