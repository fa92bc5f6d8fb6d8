#pragma once
// A surveyed line: its sections in order from one end, each with the regenerator at its far end, as a
// survey lists them. Plain data, longer than any one chain: a feeding plan cuts it into chains that one
// source each can feed.
#include "calc/chain_inputs.h"

#include <vector>

namespace dp {

// The most regenerators a line may have.
inline constexpr int kMaxLineRegenerators = 10'000;

struct TLineSection {
    TRegInputs Reg;           // the section's resistance (or length and diameter) and the regenerator's power
    bool LengthKnown = false; // the survey gave the section's length: Reg.RR_LEN is a distance then
    std::string Name;         // the site's name as the survey gives it ("НРП 12"), or empty
    bool operator==(const TLineSection&) const = default;
};

// A station between regenerators After and After + 1 (After = 0: before the first regenerator, After =
// the count: after the last). Its Section is the cable from the site before it to the station; the
// power of its Reg is no load (0).
struct TLineStation {
    int After = 0;
    TLineSection Section;
    std::string Name; // as the survey names it ("ОУП Тверь"); never empty
    bool operator==(const TLineStation&) const = default;
};

struct TLine {
    std::vector<TLineSection> Sections; // Sections[i] is regenerator i + 1 and its own section
    std::vector<TLineStation> Stations; // in line order: After never decreases; empty when none is named
    bool operator==(const TLine&) const = default;
};

// A chain as a line: its sections in order, a length known where the resistance comes from it.
inline TLine LineOf(const TChainInputs& chain) {
    TLine line;
    line.Sections.reserve(chain.Regs.size());
    for (const TRegInputs& r : chain.Regs)
        line.Sections.push_back({.Reg = r, .LengthKnown = !r.RR_ENT, .Name = {}});
    return line;
}

} // namespace dp
