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

std::string MilliamperesText(double amperes) {
    return RoundedNumber(amperes * 1000.0, 1) + " мА";
}

std::string WattsText(long long w) {
    return std::to_string(w) + " Вт";
}

namespace {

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

std::string RefusalText(TDesignRefusal refusal, int unphysical) {
    switch (refusal) {
    case TDesignRefusal::NoRegenerators:
        return "в цепочке нет регенераторов";
    case TDesignRefusal::NotPhysical:
        return "у R" + std::to_string(unphysical) +
               " сопротивление участка (с дросселями) или мощность меньше нуля, а ответ дается только для "
               "физической линии";
    case TDesignRefusal::NoSupply:
        return "напряжение ДП 0 В или ниже: расчет не делает ни одного шага";
    case TDesignRefusal::OutOfRange:
        return "числа цепочки выходят за пределы вычислений";
    case TDesignRefusal::None:
        break;
    }
    return {};
}

std::string FeedingVoltagesText(const TFeedingVoltages& v) {
    using TLowest = TFeedingVoltages::TLowest;
    using TAbove = TFeedingVoltages::TAbove;
    const std::string top = std::to_string(v.Top) + " В";
    switch (v.Outcome) {
    case TLowest::Refused:
        return "Наименьшее питающее напряжение ДП не ищется: " + RefusalText(v.Refusal, v.Unphysical) + ".";
    case TLowest::None: {
        std::string why = WhyNotFed(v.AtTop, v.PowerRating);
        if (v.AtTop.Limits.PowerBroken && v.DrawnPower > static_cast<double>(v.PowerRating))
            why = "регенераторы потребляют " + RoundedNumber(v.DrawnPower, 1) + " Вт, а источник дает " +
                  WattsText(v.PowerRating);
        const std::string upTo = v.Top == std::numeric_limits<int32_t>::max()
                                     ? std::string(", которое можно ввести,")
                                     : " до " + top;
        return "Ни одно напряжение ДП" + upTo + " не питает цепочку: " + why + ".";
    }
    case TLowest::Undetermined:
        return "Ни одно напряжение ДП до " + std::to_string(v.CheckedUpTo) +
               " В не питает цепочку; выше поиск слишком долог (при " + top + ": " +
               WhyNotFed(v.AtTop, v.PowerRating) + ").";
    case TLowest::Found:
        break;
    }
    std::string text =
        "Наименьшее целое напряжение ДП, при котором расчет не находит нарушенных ограничений: " +
        std::to_string(v.Lowest) + " В.";
    switch (v.Above) {
    case TAbove::StaysFed:
        // The search reaches the highest voltage the field accepts: every higher voltage that can be
        // entered feeds, which says more than the bare figure.
        text +=
            v.Top == std::numeric_limits<int32_t>::max()
                ? " Питание остается возможным при любом большем напряжении, вплоть до наибольшего, которое "
                  "можно ввести (" +
                      top + ")."
                : " Питание остается возможным при любом напряжении до " + top + ".";
        break;
    case TAbove::StopsAt:
        text += " Начиная с " + std::to_string(v.FirstUnfedAbove) +
                " В питание снова невозможно: " + WhyNotFed(v.AtFirstUnfedAbove, v.PowerRating) + ".";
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

std::string NosePointText(const TNosePoint& n, const TFeedingVoltages& v) {
    switch (n.Kind) {
    case TNosePoint::TKind::Refused:
        return "Физический минимум напряжения ДП не ищется: " + RefusalText(n.Refusal, n.Unphysical) + ".";
    case TNosePoint::TKind::Lossless:
        return "Участки не теряют напряжения: физически цепочку питает любое напряжение ДП выше 0 В.";
    case TNosePoint::TKind::Found:
        break;
    }
    std::string text = "Физический минимум напряжения ДП (ниже него у цепочки нет рабочей точки): " +
                       RoundedNumber(n.SupplyVoltage, 1) + " В, целое " +
                       std::to_string(n.LowestWholeVoltage) +
                       " В; последний регенератор там под напряжением " + VoltsText(n.LastVoltage) +
                       ", ток источника " + MilliamperesText(n.SupplyCurrent) + ".";
    if (v.Outcome == TFeedingVoltages::TLowest::Found && v.Lowest > n.LowestWholeVoltage)
        text += " Правило расчета требует на " + std::to_string(int64_t{v.Lowest} - n.LowestWholeVoltage) +
                " В больше.";
    return text;
}

std::string MoreText(const TMoreRegenerators& m, int32_t U_RP, int64_t rating) {
    using TOutcome = TMoreRegenerators::TOutcome;
    const std::string at = "При напряжении ДП " + std::to_string(U_RP) + " В";
    // "21 регенератор, такой же", "7 регенераторов, таких же": the words agree with the count.
    const auto like = [](int count) {
        return RegeneratorsWord(count) == "регенератор" ? std::string(", такой же, как последний")
                                                        : std::string(", таких же, как последний");
    };
    switch (m.Outcome) {
    case TOutcome::Refused:
        return "Сколько еще регенераторов питает источник, не считается: " +
               RefusalText(m.Refusal, m.Unphysical) + ".";
    case TOutcome::NotFedNow:
        return at + " не питается уже сама цепочка: добавить к ней нечего.";
    case TOutcome::Undetermined:
        return at + " источник питает еще не менее " + std::to_string(m.More) + " " +
               RegeneratorsWord(m.More) + like(2) + "; дальше проверка слишком долга.";
    case TOutcome::Counted:
        break;
    }
    if (m.More == 0)
        return at + " еще один регенератор, такой же, как последний, источник уже не питает: " +
               WhyNotFed(m.AtFirstUnfed, rating) + ".";
    std::string text =
        at + " источник питает еще " + std::to_string(m.More) + " " + RegeneratorsWord(m.More) + like(m.More);
    if (m.TableFull)
        text += ", до конца таблицы (" + std::to_string(MaxRegs) + " " + RegeneratorsWord(MaxRegs) + ").";
    else
        text += "; со следующим " + WhyNotFed(m.AtFirstUnfed, rating) + ".";
    return text;
}

// "на 9 мА", or, for an excess that rounds to nothing at digits decimals, "менее чем на 0,1 мА".
std::string Excess(double excess, int digits, const char* unit) {
    const std::string rounded = RoundedNumber(excess, digits);
    if (rounded != "0") return "на " + rounded + " " + unit;
    return "менее чем на " + RoundedNumber(0.1, 1) + " " + unit;
}

} // namespace

std::string RoundedNumber(double value, int digits) {
    try {
        return RoundToStr(digits, value);
    } catch (const EMathError&) {
        return FormatGeneral(value);
    }
}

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

std::string RegeneratorsWord(long long n) {
    const long long units = std::llabs(n) % 10;
    const long long tens = std::llabs(n) % 100;
    if (units == 1 && tens != 11) return "регенератор";
    if (units >= 2 && units <= 4 && (tens < 12 || tens > 14)) return "регенератора";
    return "регенераторов";
}

std::string WhyNotFed(const TFeedVerdict& v, int64_t rating) {
    if (v.Fault != TCalcFault::None) return "расчет завершается ошибкой (" + FaultText(v.Fault) + ")";
    std::string why;
    const auto add = [&](const std::string& part) {
        if (!why.empty()) why += "; ";
        why += part;
    };
    if (v.Limits.PowerBroken)
        add("мощность источника " + WattsText(v.SupplyPower) + " больше номинала " + WattsText(rating));
    if (v.Limits.VoltageBroken)
        add("уже на первом шаге расчета цепочке нужно " + VoltsText(v.U_Calc) + ", больше " +
            std::to_string(v.U_RP) + " В");
    if (v.Limits.CurrentBroken)
        add("ток источника " + MilliamperesText(v.SupplyCurrent) + " больше " +
            std::to_string(kCurrentLimit_mA) + " мА");
    return why;
}

std::vector<std::string> LimitLines(const TResults& results) {
    if (results.StepCount == 0 && results.U_RP <= 0)
        return {"При Uдп = " + std::to_string(results.U_RP) +
                " В расчет не выполняется: напряжение ДП должно быть больше 0 В."};
    if (!results.Verdict || !results.SupplyPower) return {};
    const TLimitVerdict& v = *results.Verdict;
    const int64_t power = *results.SupplyPower;
    const int64_t rating = PowerLimit(results.Is75W);
    const double mA = results.SupplyCurrent * 1000.0;
    std::vector<std::string> lines;
    if (v.VoltageBroken)
        lines.push_back("Напряжение: уже на первом шаге расчета цепочке нужно " + VoltsText(results.U_Calc) +
                        ", " + Excess(results.U_Calc - results.U_RP, 1, "В") + " больше напряжения ДП " +
                        std::to_string(results.U_RP) + " В.");
    if (v.CurrentBroken)
        lines.push_back("Ток: ток источника " + RoundedNumber(mA, 1) + " мА больше ограничения " +
                        std::to_string(kCurrentLimit_mA) + " мА " + Excess(mA - kCurrentLimit_mA, 1, "мА") +
                        ".");
    if (v.PowerBroken)
        lines.push_back("Мощность: источник отдает " + WattsText(power) + " при номинале " +
                        WattsText(rating) + ", на " + WattsText(power - rating) + " больше.");
    if (lines.empty())
        lines.push_back("Ограничения соблюдены: ток " + RoundedNumber(mA, 0) + " мА из " +
                        std::to_string(kCurrentLimit_mA) + " мА, мощность " + WattsText(power) + " из " +
                        WattsText(rating) + ".");
    return lines;
}

std::vector<std::string> DesignAnswerLines(const TDesignAnswers& answers, int32_t U_RP) {
    return {FeedingVoltagesText(answers.Voltages), NosePointText(answers.Nose, answers.Voltages),
            MoreText(answers.More, U_RP, answers.Voltages.PowerRating)};
}

} // namespace dp
