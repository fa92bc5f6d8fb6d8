/*
 * Copies the five inputs between regenerator records and TRegInputs values, and between a table
 * and a TChainInputs value. Table records are numbered from 1, while the vector is numbered from
 * 0.
 */
#include "calc/chain_inputs.h"

#include <bit>
#include <stdexcept>

namespace dp {

bool TRegInputs::operator==(const TRegInputs& o) const {
    const auto same = [](double a, double b) {
        // Comparing bits makes -0 and 0 differ and makes identical NaNs equal.
        return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
    };
    return RR == o.RR && RR_ENT == o.RR_ENT && same(RR_LEN, o.RR_LEN) && same(RR_DIA, o.RR_DIA) &&
           same(RL_P, o.RL_P);
}

TRegInputs InputsOf(const TRegenerator& r) {
    return {.RR = r.RR, .RR_ENT = r.RR_ENT, .RR_LEN = r.RR_LEN, .RR_DIA = r.RR_DIA, .RL_P = r.RL_P};
}

void SetInputs(TRegenerator& r, const TRegInputs& in) {
    r.RR = in.RR;
    r.RR_ENT = in.RR_ENT;
    r.RR_LEN = in.RR_LEN;
    r.RR_DIA = in.RR_DIA;
    r.RL_P = in.RL_P;
}

TChainInputs InputsOf(const TCalcState& s, bool is75W, TChoke choke) {
    TChainInputs in;
    in.U_RP = s.U_RP;
    // NumRegs is capped at MaxRegs, so a larger count cannot read past the table.
    const int count = std::min<int>(s.NumRegs, MaxRegs);
    in.Regs.reserve(static_cast<size_t>(count));
    for (int i = 1; i <= count; ++i) in.Regs.push_back(InputsOf(s.Regs[static_cast<size_t>(i)]));
    in.Is75W = is75W;
    in.Choke = choke;
    return in;
}

void SetChainInputs(TCalcState& s, const TChainInputs& in) {
    // The check comes before ResetTable, so a chain that is too long leaves s unchanged.
    if (in.Regs.size() > static_cast<size_t>(MaxRegs))
        throw std::out_of_range("more regenerators than the table holds");
    ResetTable(s);
    s.U_RP = in.U_RP;
    s.NumRegs = static_cast<uint8_t>(in.Regs.size());
    // Regs[i] fills record i + 1. Records beyond the chain keep their reset values.
    for (size_t i = 0; i < in.Regs.size(); ++i) SetInputs(s.Regs[i + 1], in.Regs[i]);
}

std::unique_ptr<TCalcState> ChainState(const TChainInputs& in) {
    auto s = std::make_unique<TCalcState>();
    SetChainInputs(*s, in);
    return s;
}

} // namespace dp
