#pragma once
// Lines for the feeding plan's tests, benchmarks and examples: surveys of the kinds a line engineer
// meets, and one surveyed line of 200 sections made by a fixed rule.
#include "calc/line.h"
#include "calc/plan.h"
#include "calc/solver.h"

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

namespace dp::test {

// A section surveyed by its length and conductor diameter: the resistance the program computes from them.
inline TLineSection SurveyedSection(double km, double mm, double watts) {
    TLineSection s;
    s.Reg.RR = LineResistance(km, mm);
    s.Reg.RR_ENT = false;
    s.Reg.RR_LEN = km;
    s.Reg.RR_DIA = mm;
    s.Reg.RL_P = watts;
    s.LengthKnown = true;
    return s;
}

// A section whose resistance was typed in ohms.
inline TLineSection TypedSection(int32_t ohms, double watts) {
    TLineSection s;
    s.Reg.RR = ohms;
    s.Reg.RR_ENT = true;
    s.Reg.RL_P = watts;
    return s;
}

// A realistic survey of n sections: 1-5 km of 0.9-1.4 mm wire (one section in eight typed in ohms
// instead), each regenerator drawing from lowWatts to highWatts.
inline TLine RealisticLine(int n, uint64_t seed, double lowWatts = 3.0, double highWatts = 8.0) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    TLine line;
    line.Sections.reserve(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const double km = 1.0 + 4.0 * unit(rng);
        const double mm = 0.9 + 0.5 * unit(rng);
        const double watts = lowWatts + (highWatts - lowWatts) * unit(rng);
        if (rng() % 8 == 0) {
            line.Sections.push_back(TypedSection(LineResistance(km, mm), watts));
        } else {
            line.Sections.push_back(SurveyedSection(km, mm, watts));
        }
    }
    return line;
}

// A station of a line: a site with its name and the section from the site before it, no load.
inline TLineStation Station(int after, const std::string& name, const TLineSection& section) {
    TLineStation s;
    s.After = after;
    s.Name = name;
    s.Section = section;
    s.Section.Reg.RL_P = 0.0;
    return s;
}

// A line as an engineer surveys it: n sections of 1.5-3.5 km of 1.2 mm wire, regenerators of 3-8 W,
// and a station ("ОУП 1", "ОУП 2", ...) after every 8 to 12 regenerators, its own section as long as
// the others. No station after the last regenerator.
inline TLine StationLine(int n, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    TLine line;
    int untilStation = 8 + static_cast<int>(rng() % 5);
    for (int k = 0; k < n; ++k) {
        const double km = 1.5 + 2.0 * unit(rng);
        const double watts = 3.0 + 5.0 * unit(rng);
        line.Sections.push_back(SurveyedSection(km, 1.2, watts));
        if (--untilStation == 0 && k + 1 < n) {
            const double stationKm = 1.5 + 2.0 * unit(rng);
            line.Stations.push_back(Station(k + 1, "ОУП " + std::to_string(line.Stations.size() + 1),
                                            SurveyedSection(stationKm, 1.2, 0.0)));
            untilStation = 8 + static_cast<int>(rng() % 5);
        }
    }
    return line;
}

// A realistic survey (RealisticLine) with a station after the first regenerator past every `every` km.
inline TLine RealisticStationLine(int n, uint64_t seed, double every) {
    TLine line = RealisticLine(n, seed);
    double along = 0.0;
    double next = every;
    for (int k = 0; k + 1 < n; ++k) {
        along += line.Sections[static_cast<size_t>(k)].Reg.RR_LEN;
        if (along < next) continue;
        line.Stations.push_back(Station(k + 1, "ОУП " + std::to_string(line.Stations.size() + 1),
                                        SurveyedSection(1.0, 1.2, 0.0)));
        next += every;
    }
    return line;
}

// A chain of a plan with figures for the words' and tables' tests: 25 regenerators' worth of 62.44 km and
// 137.5 W, fed at 1744 V with 82.14 mA and 143 W from point 0, the source's power limiting it, its lowest
// voltage 612.34 V at its first regenerator.
inline TPlannedChain ChainOfFigures(TFeedDirection direction, int first, int last) {
    TPlannedChain c;
    c.Direction = direction;
    c.First = first;
    c.Last = last;
    c.Length = 62.44;
    c.TotalPower = 137.5;
    c.U_RP = 1744;
    c.Verdict.SupplyCurrent = 0.08214;
    c.Verdict.SupplyPower = 143;
    c.Limit = TChainLimit::SourcePower;
    c.LowestRegenerator = first;
    c.LowestVoltage = 612.34;
    return c;
}

// A surveyed line of 200 sections of 1.2 mm wire, 501 km and 1,100 W of regenerators in all: lengths and
// powers in tenths, spread about their means by fixed ripples, so that both sums come out exactly. The
// powers also follow a slow wave, half a watt above the mean at both ends of the line and below it in
// the middle, so that its first 25 regenerators need some 1,750 V.
inline TLine SurveyedLine200() {
    constexpr int kSections = 200;
    int lengths[kSections];
    int powers[kSections];
    int lengthSum = 0;
    int powerSum = 0;
    for (int k = 0; k < kSections; ++k) {
        // tenths of a km about 2.5 km, tenths of a watt about 5.5 W
        lengths[k] = 25 + (k * 7 % 11) - 5;
        const int wave = 5 * (std::abs(2 * k - kSections) - kSections / 2) / (kSections / 2);
        powers[k] = 55 + (k * 5 % 9) - 4 + wave;
        lengthSum += lengths[k];
        powerSum += powers[k];
    }
    // The remainders go to the sections in turn, a tenth each.
    for (int k = 0; lengthSum != 5010; k = (k + 1) % kSections) {
        const int step = lengthSum < 5010 ? 1 : -1;
        lengths[k] += step;
        lengthSum += step;
    }
    for (int k = 0; powerSum != 11000; k = (k + 3) % kSections) {
        const int step = powerSum < 11000 ? 1 : -1;
        powers[k] += step;
        powerSum += step;
    }
    TLine line;
    for (int k = 0; k < kSections; ++k)
        line.Sections.push_back(SurveyedSection(lengths[k] / 10.0, 1.2, powers[k] / 10.0));
    return line;
}

} // namespace dp::test
