/*
 * Resets regenerator records to kInitialRegenerator: the inputs through SetInputs, then the four
 * operating values.
 */
#include "calc/regenerator.h"

#include "calc/chain_inputs.h"

namespace dp {

void InitRegenerator(TCalcState& s, int index) {
    TRegenerator& r = s.Regs.at(static_cast<size_t>(index));
    SetInputs(r, InputsOf(kInitialRegenerator));
    r.RL_U = kInitialRegenerator.RL_U;
    r.RL_I = kInitialRegenerator.RL_I;
    r.RR_U = kInitialRegenerator.RR_U;
    r.RR_I = kInitialRegenerator.RR_I;
}

void ResetTable(TCalcState& s) {
    s.DebugLog = false;
    s.NumRegs = 0;
    // Indices run from 1 through MaxRegs, so record 0 is never touched.
    for (int i = 1; i <= MaxRegs; ++i) InitRegenerator(s, i);
}

} // namespace dp
