#pragma once
// What the CSV export and the report take: a chain's inputs and the finished calculation of exactly
// those inputs. Results that belong to other inputs (a cancelled calculation keeps the ones shown
// before it) or that a fault cut short are never written out beside them.
#include "calc/chain_inputs.h"
#include "calc/progress.h"
#include "calc/results.h"

#include <string>

namespace dp {

// Why the results cannot go out with the inputs, as the user reads it (Russian); empty when they can:
// a finished calculation of at least one step, judged by the limits, of these very inputs.
std::string WhyNotExportable(const TChainInputs& inputs, const TResults& results);

// The program's calculation of a chain with its own choices, on a table of its own: the results the
// window shows for the same inputs, bit for bit. The log's first line carries nowText. With progress,
// the steps report how far they have come there (the results are the same).
TResults CalculateChain(const TChainInputs& inputs, const std::string& nowText = {},
                        TCalcProgress* progress = nullptr);

// The nominal value of a choke as its radio button and the files name it: 24, 16, 6 or 0 ohms.
int ChokeNominalOhms(TChoke choke);

} // namespace dp
