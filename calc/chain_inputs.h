#pragma once
// The inputs of one chain as a value: the supply voltage, every regenerator's section and power, the
// source rating and the choke. What the settings store, what an edit changes and what undo restores.
#include "calc/regenerator.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace dp {

// A regenerator's initial record: the defaults of its inputs and of its computed fields.
inline constexpr TRegenerator kInitialRegenerator{};

// The inputs of one regenerator and of the section that feeds it.
struct TRegInputs {
    int32_t RR = kInitialRegenerator.RR;        // section resistance without the chokes, ohms
    bool RR_ENT = kInitialRegenerator.RR_ENT;   // RR typed in ohms (true) or computed (false)
    double RR_LEN = kInitialRegenerator.RR_LEN; // section length, km
    double RR_DIA = kInitialRegenerator.RR_DIA; // conductor diameter, mm
    double RL_P = kInitialRegenerator.RL_P;     // power drawn by the regenerator, W
    // Bit for bit: -0 and 0 differ, as they do in a stored file.
    bool operator==(const TRegInputs& o) const;
};

struct TChainInputs {
    int32_t U_RP = 370;           // supply voltage, V
    std::vector<TRegInputs> Regs; // Regs[i - 1] is regenerator i; 1..MaxRegs of them in a chain
    bool Is75W = false;           // source rating 75 W (else 150 W)
    TChoke Choke = TChoke::R16;   // fitted to every section
    bool operator==(const TChainInputs& o) const = default;
};

// A new chain: one regenerator, and every input and choice at its initial value (what a start without
// settings has).
inline TChainInputs NewChainInputs() {
    TChainInputs in;
    in.Regs.resize(1);
    return in;
}

TRegInputs InputsOf(const TRegenerator& r);
// Sets the five inputs of r; its computed fields and control references stay.
void SetInputs(TRegenerator& r, const TRegInputs& in);

// The inputs of the chain in use: U_RP and records 1..NumRegs, with the two choices.
TChainInputs InputsOf(const TCalcState& s, bool is75W, TChoke choke);

// A table holding the chain: reset as at start-up (every record at its initial values), then U_RP,
// NumRegs and the inputs of records 1..n. The choices are the caller's to pass to the calculation.
// Throws std::out_of_range for a chain longer than the table.
void SetChainInputs(TCalcState& s, const TChainInputs& in);
// A table of its own holding the chain, as SetChainInputs leaves one; on the heap, as the table is
// large (two hundred records).
std::unique_ptr<TCalcState> ChainState(const TChainInputs& in);

} // namespace dp
