#pragma once
// The chain as a CSV table for a spreadsheet: a header row in Russian with units, then one row per
// regenerator with its inputs and results, the source's values and the verdict repeated on every row
// (so a row can be sorted, filtered or pasted alone, and the files of many chains stacked).
//
// Numbers are written in full: the shortest text that reads back as the very same double. A
// spreadsheet computes with them (sums, differences, limits) and rounds for display by itself; the
// schematic's rounding (whole volts of a section's drop, tenths of a milliampere) would lose what the
// report already shows. Currents are in milliamperes, as the schematic shows them: the amperes times
// 1000, as the schematic's rounding takes them.
//
// A spreadsheet reads the numbers of the user's locale: the decimal separator is the program's
// (util/uStrUtils.h), and where it is the comma the fields are separated by ";", elsewhere by ",".
// UTF-8 with a byte-order mark, so that the Cyrillic header survives a double-click into a
// spreadsheet; lines end with CR LF.
#include "calc/chain_inputs.h"
#include "calc/results.h"

#include <span>
#include <string>
#include <string_view>

namespace dp {

// The field separator that goes with the decimal separator.
char CsvFieldSeparator(char decimalSeparator);

// A double as the CSV writes it: the shortest text that reads back as the same value, with the
// given decimal separator ("0,1", "-0", "1,5e-07", "2,5e+20").
std::string CsvNumber(double value, char decimalSeparator);

// The start of every CSV file the program writes: the UTF-8 byte-order mark.
inline constexpr std::string_view kCsvByteOrderMark = "\xEF\xBB\xBF";

// Appends one row: the fields split by separator, each in double quotes where it holds the separator,
// a quote or a line break, the row ended with CR LF.
void AppendCsvRow(std::string& out, std::span<const std::string_view> fields, char separator);

// The whole file: byte-order mark, header, one row per regenerator. The results must be those of the
// inputs (output/exported_chain.h).
std::string ChainCsv(const TChainInputs& inputs, const TResults& results);

// Writes ChainCsv to path, replacing the file at once or not at all (util/atomic_file.h). False with
// the errno value in *error when it could not be written.
bool SaveChainCsv(const std::string& path, const TChainInputs& inputs, const TResults& results,
                  int* error = nullptr);

} // namespace dp
