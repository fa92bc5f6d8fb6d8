#include "output/report_text.h"

#include "calc/limits.h"
#include "output/exported_chain.h"
#include "util/math_errors.h"
#include "util/uStrUtils.h"

#include <cmath>
#include <cstdlib>

namespace dp {

namespace {

std::string Volts(double v, int digits = 1) {
    return ReportNumber(v, digits) + " В";
}

std::string Milliamperes(double amperes) {
    return ReportNumber(amperes * 1000.0, 1) + " мА";
}

std::string Watts(long long w) {
    return std::to_string(w) + " Вт";
}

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

// Why the calculation at one supply voltage does not feed the chain, every broken limit with its
// figures.
std::string WhyNotFed(const TFeedVerdict& v, int64_t rating) {
    if (v.Fault != TCalcFault::None) return "расчет завершается ошибкой (" + FaultText(v.Fault) + ")";
    std::string why;
    const auto add = [&](const std::string& part) {
        if (!why.empty()) why += "; ";
        why += part;
    };
    if (v.Limits.PowerBroken)
        add("мощность источника " + Watts(v.SupplyPower) + " больше номинала " + Watts(rating));
    if (v.Limits.VoltageBroken)
        add("уже на первом шаге расчета цепочке нужно " + Volts(v.U_Calc) + ", больше " +
            std::to_string(v.U_RP) + " В");
    if (v.Limits.CurrentBroken)
        add("ток источника " + Milliamperes(v.SupplyCurrent) + " больше " + std::to_string(kCurrentLimit_mA) +
            " мА");
    return why;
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
            why = "регенераторы потребляют " + ReportNumber(v.DrawnPower, 1) + " Вт, а источник дает " +
                  Watts(v.PowerRating);
        return "Ни одно напряжение ДП до " + top + " не питает цепочку: " + why + ".";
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
        text += " Питание остается возможным при любом напряжении до " + top + ".";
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
                       ReportNumber(n.SupplyVoltage, 1) + " В, целое " +
                       std::to_string(n.LowestWholeVoltage) +
                       " В; последний регенератор там под напряжением " + Volts(n.LastVoltage) +
                       ", ток источника " + Milliamperes(n.SupplyCurrent) + ".";
    if (v.Outcome == TFeedingVoltages::TLowest::Found && v.Lowest > n.LowestWholeVoltage)
        text += " Правило расчета требует на " + std::to_string(int64_t{v.Lowest} - n.LowestWholeVoltage) +
                " В больше.";
    return text;
}

std::string MoreText(const TMoreRegenerators& m, int32_t U_RP, int64_t rating) {
    using TOutcome = TMoreRegenerators::TOutcome;
    const std::string at = "При напряжении ДП " + std::to_string(U_RP) + " В";
    const auto like = [](int count) {
        return count == 1 ? std::string(", такой же, как последний")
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

} // namespace

std::string ReportNumber(double value, int digits) {
    try {
        return RoundToStr(digits, value);
    } catch (const EMathError&) {
        return FormatGeneral(value);
    }
}

std::string RegeneratorsWord(long long n) {
    const long long units = std::llabs(n) % 10;
    const long long tens = std::llabs(n) % 100;
    if (units == 1 && tens != 11) return "регенератор";
    if (units >= 2 && units <= 4 && (tens < 12 || tens > 14)) return "регенератора";
    return "регенераторов";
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

bool LengthsKnown(const TChainInputs& inputs) {
    if (inputs.Regs.empty()) return false;
    for (const TRegInputs& r : inputs.Regs)
        if (r.RR_ENT) return false;
    return true;
}

std::vector<std::pair<std::string, std::string>> InputLines(const TChainInputs& inputs) {
    double power = 0.0;
    long long ohms = 0;
    double km = 0.0;
    for (const TRegInputs& r : inputs.Regs) {
        power += r.RL_P;
        ohms += r.RR;
        km += r.RR_LEN;
    }
    const int loop = ChokeLoopOhms(inputs.Choke);
    std::vector<std::pair<std::string, std::string>> lines = {
        {"Напряжение ДП (Uдп)", std::to_string(inputs.U_RP) + " В"},
        {"Мощность источника", Watts(PowerLimit(inputs.Is75W))},
        {"Дроссель ДП",
         ChokeName(inputs.Choke) +
             (loop > 0 ? ": " + std::to_string(loop) + " Ом на каждый участок" : ": участки без дросселей")},
        {"Число регенераторов", std::to_string(inputs.Regs.size())},
        {"Мощность всех регенераторов", FormatGeneral(power) + " Вт"},
        {"Сопротивление линии", std::to_string(ohms) + " Ом, с дросселями " +
                                    std::to_string(ohms + static_cast<long long>(loop) *
                                                              static_cast<long long>(inputs.Regs.size())) +
                                    " Ом"},
    };
    if (LengthsKnown(inputs))
        lines.emplace_back("Длина линии", FormatGeneral(km) + " км");
    else
        lines.emplace_back("Длина линии", "не известна: сопротивление участков введено в омах");
    return lines;
}

std::vector<std::pair<std::string, std::string>> SourceResultLines(const TChainInputs& inputs,
                                                                   const TResults& results) {
    return {
        {"Требуемое напряжение ДП", Volts(results.U_Calc)},
        {"Ток источника",
         Milliamperes(results.SupplyCurrent) + " (ограничение " + std::to_string(kCurrentLimit_mA) + " мА)"},
        {"Мощность источника",
         Watts(results.SupplyPower.value_or(0)) + " (номинал " + Watts(PowerLimit(inputs.Is75W)) + ")"},
        {"Шагов расчета", std::to_string(results.StepCount)},
    };
}

std::string VerdictText(const TResults& results) {
    if (results.Verdict && results.Verdict->Any()) return kImpossText;
    return "Питание регенераторов при данных условиях возможно";
}

std::vector<std::string> BrokenLimitLines(const TChainInputs& inputs, const TResults& results) {
    std::vector<std::string> lines;
    if (!results.Verdict) return lines;
    const TLimitVerdict& v = *results.Verdict;
    const int64_t power = results.SupplyPower.value_or(0);
    const int64_t rating = PowerLimit(inputs.Is75W);
    if (v.PowerBroken)
        lines.push_back("Мощность: источник отдает " + Watts(power) + " при номинале " + Watts(rating) +
                        ", на " + Watts(power - rating) + " больше.");
    if (v.VoltageBroken)
        lines.push_back("Напряжение: уже на первом шаге расчета цепочке нужно " + Volts(results.U_Calc) +
                        ", на " + Volts(results.U_Calc - inputs.U_RP) + " больше напряжения ДП " +
                        std::to_string(inputs.U_RP) + " В.");
    if (v.CurrentBroken)
        lines.push_back("Ток: ток источника " + Milliamperes(results.SupplyCurrent) + " больше ограничения " +
                        std::to_string(kCurrentLimit_mA) + " мА на " +
                        ReportNumber(results.SupplyCurrent * 1000.0 - kCurrentLimit_mA, 1) + " мА.");
    return lines;
}

std::vector<std::string> DesignAnswerLines(const TDesignAnswers& answers, int32_t U_RP) {
    return {FeedingVoltagesText(answers.Voltages), NosePointText(answers.Nose, answers.Voltages),
            MoreText(answers.More, U_RP, answers.Voltages.PowerRating)};
}

} // namespace dp
