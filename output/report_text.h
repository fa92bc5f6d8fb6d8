#pragma once
// The report's sentences of the inputs, the choices and the source's results, in Russian with the
// locale's decimal separator (the verdict and the design answers are calc/verdict_words.h). No Qt.
#include "calc/chain_inputs.h"
#include "calc/results.h"
#include "calc/verdict_words.h"

#include <string>
#include <utility>
#include <vector>

namespace dp {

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

} // namespace dp
