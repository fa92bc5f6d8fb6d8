#pragma once
// Chains for timing the design answers, each made from a seed: the search for the slowest chains tries
// seeds, and the benchmark times the seeds it found, so both see the same chains.
#include "calc/regenerator.h"
#include "tests/support/chain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace dp::bench {

struct TDesignChain {
    std::unique_ptr<TCalcState> State;
    TChoke Choke = TChoke::R16;
    bool Is75W = false;
    std::string What;
};

// One of six kinds, by the seed: ordinary sections and powers near the source's rating; sizes spread
// over decades; odd values (no, tiny, below the normal range of doubles, huge); equal regenerators
// whose powers sum to within a watt of the rating over sections of a few ohms; a far regenerator at
// its nose point at the supply voltage; ordinary chains with some powers below the normal range.
// Supply voltages from 10 V to 2^31 - 1 V, evenly in their logarithm.
inline TDesignChain MakeDesignChain(uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int kind = static_cast<int>(rng() % 6);
    const int n = 1 + static_cast<int>(rng() % MaxRegs);
    const auto u = static_cast<int32_t>(std::min(2147483647.0, std::pow(10.0, 1.0 + 8.332 * unit(rng))));
    const int32_t loop = test::kChokeLoopOhms[rng() % 4];
    TDesignChain c;
    c.Choke = test::ChokeOfLoopOhms(loop);
    c.Is75W = rng() % 3 == 0;
    const double rating = c.Is75W ? 75.0 : 150.0;
    c.What = "seed " + std::to_string(seed) + ": kind " + std::to_string(kind) + ", " + std::to_string(n) +
             " regenerators, " + std::to_string(u) + " V, loop " + std::to_string(loop) + " ohms" +
             (c.Is75W ? ", 75 W" : "");
    if (kind == 4) {
        c.State = test::NosePointChain(n, u, std::exp2((std::log2(u) - 50.0) * unit(rng)), loop);
        return c;
    }
    c.State = test::MakeChain(n, u, loop);
    const double delta = std::vector<double>{0.5, 0.49, 0.51, -0.5, 0.0, 1.0}[rng() % 6];
    const int32_t fewOhms = static_cast<int32_t>(rng() % 4);
    for (int k = 1; k <= n; ++k) {
        TRegenerator& r = c.State->Regs[static_cast<size_t>(k)];
        switch (kind) {
        case 0:
        case 5:
            r.RR = static_cast<int32_t>(rng() % 3000);
            r.RL_P = 2.0 * rating / n * unit(rng);
            if (kind == 5 && rng() % 4 == 0)
                r.RL_P = std::ldexp(1.0 + unit(rng), -1074 + static_cast<int>(rng() % 60));
            break;
        case 1:
            r.RR = static_cast<int32_t>(std::pow(10.0, 9.3 * unit(rng)));
            r.RL_P = std::pow(10.0, 12.0 * unit(rng) - 3.0);
            break;
        case 2:
            r.RR = rng() % 3 == 0 ? 0 : static_cast<int32_t>(rng() % 2147483600);
            switch (rng() % 5) {
            case 0:
                r.RL_P = 0.0;
                break;
            case 1:
                r.RL_P = 50.0 * unit(rng);
                break;
            case 2:
                r.RL_P = std::pow(10.0, -300.0 * unit(rng));
                break;
            case 3:
                r.RL_P = std::ldexp(1.0 + unit(rng), -1074 + static_cast<int>(rng() % 60));
                break;
            default:
                r.RL_P = std::pow(10.0, 300.0 * unit(rng));
                break;
            }
            break;
        default: // 3
            r.RR = fewOhms;
            r.RL_P = (rating + delta) / n;
            break;
        }
    }
    return c;
}

} // namespace dp::bench
