/*
 * Decides whether results may be exported with a chain's inputs, runs the chain's calculation with
 * or without progress reports, and gives a choke's nominal resistance.
 */
#include "output/exported_chain.h"

#include "calc/solver.h"
#include "util/math_errors.h"
#include "util/uStrUtils.h"

#include <memory>

namespace dp {

std::string WhyNotExportable(const TChainInputs& inputs, const TResults& results) {
    // The checks run in a fixed order, so a cancellation is reported before any other reason.
    if (results.Cancelled)
        return "Расчет отменен: показаны результаты предыдущего расчета, а не этих данных.";
    if (!results.Finished()) return "Расчет прерван ошибкой: " + results.Error;
    if (results.StepCount < 1)
        return "При напряжении ДП " + std::to_string(inputs.U_RP) +
               " В расчет не выполняется: результатов нет.";
    // A verdict, a supply power, the same voltage, power choice, choke and number of regenerators
    // must all match before the results count as these inputs'.
    if (!results.Verdict || !results.SupplyPower || results.U_RP != inputs.U_RP ||
        results.Is75W != inputs.Is75W || results.Choke != inputs.Choke ||
        results.Regs.size() != inputs.Regs.size())
        return "Результаты не относятся к этим данным цепочки.";
    return {};
}

TResults CalculateChain(const TChainInputs& inputs, const std::string& nowText, TCalcProgress* progress) {
    const std::unique_ptr<TCalcState> s = ChainState(inputs);
    s->NowText = nowText;
    if (progress == nullptr) return Calculate(*s, inputs.Is75W, inputs.Choke);
    // Calculate's three parts, the steps watched.
    PrepareCalculation(*s, inputs.Choke);
    // A math error thrown by the steps becomes results built by StepsFaulted rather than an
    // exception leaving the function.
    try {
        RunSteps(*s, *progress);
    } catch (const EMathError& e) {
        return StepsFaulted(*s, inputs.Is75W, inputs.Choke, e.what());
    }
    return MakeResults(*s, inputs.Is75W, inputs.Choke);
}

int ChokeNominalOhms(TChoke choke) {
    // Integer division: half the loop resistance, rounded down when the loop value is odd.
    return ChokeLoopOhms(choke) / 2;
}

} // namespace dp
