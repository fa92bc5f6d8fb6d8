/*
 * Turns a chain's inputs and results into the report's (name, value) lines and its verdict
 * sentence. InputLines totals the regenerators' power, ohms and kilometres in one pass and asks
 * LengthsKnown whether the kilometre total can be shown. SourceResultLines and VerdictText read
 * only the finished results.
 */
#include "output/report_text.h"

#include "calc/limits.h"
#include "calc/verdict_words.h"
#include "output/exported_chain.h"
#include "util/math_errors.h"
#include "util/uStrUtils.h"

#include <cmath>
#include <cstdlib>

namespace dp {

// False for a chain with no regenerators, and false as soon as any regenerator has RR_ENT set, so
// a single such section makes the whole line's length unknown.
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
    // Line resistance with chokes adds the loop once per regenerator, taking the product in long
    // long: 1200 Ω over 4 regenerators with a 50 Ω loop gives 1200 + 50·4 = 1400 Ω.
    const int loop = ChokeLoopOhms(inputs.Choke);
    std::vector<std::pair<std::string, std::string>> lines = {
        {"Напряжение ДП (Uдп)", std::to_string(inputs.U_RP) + " В"},
        {"Мощность источника", WattsText(PowerLimit(inputs.Is75W))},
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
    // The kilometre sum is printed only when every length is known; otherwise a sentence says why
    // it is not.
    if (LengthsKnown(inputs))
        lines.emplace_back("Длина линии", FormatGeneral(km) + " км");
    else
        lines.emplace_back("Длина линии", "не известна: сопротивление участков введено в омах");
    return lines;
}

std::vector<std::pair<std::string, std::string>> SourceResultLines(const TChainInputs& inputs,
                                                                   const TResults& results) {
    // A missing supply power is printed as 0 W.
    return {
        {"Требуемое напряжение ДП", VoltsText(results.U_Calc)},
        {"Ток источника", MilliamperesText(results.SupplyCurrent) + " (ограничение " +
                              std::to_string(kCurrentLimit_mA) + " мА)"},
        {"Мощность источника", WattsText(results.SupplyPower.value_or(0)) + " (номинал " +
                                   WattsText(PowerLimit(inputs.Is75W)) + ")"},
        {"Шагов расчета", std::to_string(results.StepCount)},
    };
}

std::string VerdictText(const TResults& results) {
    // With no verdict at all, or one where nothing is set, the chain is reported as feedable.
    if (results.Verdict && results.Verdict->Any()) return kImpossText;
    return "Питание регенераторов при данных условиях возможно";
}

} // namespace dp
