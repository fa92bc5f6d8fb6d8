#pragma once
// Chains for the tests of the CSV export and the report: long chains of full-precision values with a
// broken limit, and the worked examples' chain of equal regenerators.
#include "calc/chain_inputs.h"

#include <cmath>
#include <cstdint>
#include <random>

namespace dp::test {

// count regenerators of random figures in full double precision (lengths, diameters and powers that no
// short decimal text gives back), about every third with its resistance typed in ohms unless
// lengthsKnown, on a supply voltage and a 150 W source that their power breaks.
inline TChainInputs LongChain(int count, bool lengthsKnown, uint64_t seed = 23) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    TChainInputs in;
    in.U_RP = 2000;
    in.Is75W = false;
    in.Choke = TChoke::R24;
    for (int i = 0; i < count; ++i) {
        TRegInputs r;
        r.RR = static_cast<int32_t>(rng() % 240);
        r.RR_ENT = !lengthsKnown && rng() % 3 == 0;
        r.RR_LEN = 1.0 + 9.0 * unit(rng);
        r.RR_DIA = 0.4 + 1.2 * unit(rng);
        r.RL_P = 0.5 + 0.6 * unit(rng);
        in.Regs.push_back(r);
    }
    return in;
}

// The chain as a user types it: lengths, diameters and powers to hundredths.
inline TChainInputs Typed(TChainInputs in) {
    const auto hundredths = [](double v) { return std::nearbyint(v * 100.0) / 100.0; };
    for (TRegInputs& r : in.Regs) {
        r.RR_LEN = hundredths(r.RR_LEN);
        r.RR_DIA = hundredths(r.RR_DIA);
        r.RL_P = hundredths(r.RL_P);
    }
    return in;
}

// count regenerators whose schematic texts are as long as valid figures make them: sections of a
// length and diameter with every digit a double holds, under regenerators of a power no source gives,
// alternating with sections typed at the largest resistance, on the largest supply voltage.
inline TChainInputs LongTextChain(int count) {
    TChainInputs in;
    in.U_RP = 2147483647;
    in.Is75W = false;
    in.Choke = TChoke::R24;
    for (int i = 0; i < count; ++i) {
        TRegInputs r;
        r.RR_ENT = i % 2 == 1;
        r.RR = r.RR_ENT ? 2147483647 : 1;
        r.RR_LEN = 0.000123456789012345;
        r.RR_DIA = 123456.789012345;
        r.RL_P = r.RR_ENT ? 0.000123456789 : 98765.4321;
        in.Regs.push_back(r);
    }
    return in;
}

// count regenerators of 256 ohms typed in ohms and 5.5 W, the "16 SM" chokes, supply voltage u.
inline TChainInputs EqualChain(int count, int32_t u, bool is75W = false) {
    TChainInputs in;
    in.U_RP = u;
    in.Is75W = is75W;
    in.Choke = TChoke::R16;
    in.Regs.resize(static_cast<size_t>(count));
    return in;
}

} // namespace dp::test
