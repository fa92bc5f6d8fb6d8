#pragma once
// The report's sentences: the inputs and choices, the verdict with every broken limit in words and
// figures, and the design answers, in Russian with the locale's decimal separator. No Qt.
#include "calc/chain_inputs.h"
#include "calc/design.h"
#include "calc/results.h"

#include <string>
#include <utility>
#include <vector>

namespace dp {

// A value rounded as the schematic rounds (RoundToStr); a value too large for that rounding in the
// general number format instead.
std::string ReportNumber(double value, int digits);

// "регенератор", "регенератора" or "регенераторов" after the count n.
std::string RegeneratorsWord(long long n);

// The choke as its radio button names it: "24 РЛ", "16 SM", "6", "0 (без дросселя)".
std::string ChokeName(TChoke choke);

// Whether every section's resistance comes from its length (none typed in ohms): then the distance of
// each regenerator from the source is known.
bool LengthsKnown(const TChainInputs& inputs);

// The inputs and choices as (name, value) lines.
std::vector<std::pair<std::string, std::string>> InputLines(const TChainInputs& inputs);
// The source's results as (name, value) lines.
std::vector<std::pair<std::string, std::string>> SourceResultLines(const TChainInputs& inputs,
                                                                   const TResults& results);

// The verdict: whether the chain can be fed ("Питание регенераторов при данных условиях невозможно"
// as the window's notice says it).
std::string VerdictText(const TResults& results);
// One sentence per broken limit, with the figures and by how much it is broken.
std::vector<std::string> BrokenLimitLines(const TChainInputs& inputs, const TResults& results);

// The design answers, one paragraph each: (a) the feeding voltages, (b) the nose point, (c) the
// regenerators the source still feeds. U_RP is the present supply voltage.
std::vector<std::string> DesignAnswerLines(const TDesignAnswers& answers, int32_t U_RP);

} // namespace dp
