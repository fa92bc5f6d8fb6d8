#pragma once
// A surveyed line as a table, the way engineers bring it from a spreadsheet: a first row that names
// the columns with the names of the chain's CSV or the chain table's headings (calc/chain_columns.h),
// in any order, then one row per section and the regenerator at its far end, in the order of the
// line. The program's own CSV is such a table, and reads back as the very chain it was written from.
//
// The fields are split by tabs, ";" or "," (whichever makes names of the first row's fields), may be
// quoted, and rows end with CR LF, LF or CR; a byte-order mark is skipped. A first row that is not
// UTF-8 is Windows-1251, as a spreadsheet on a Russian desktop saves a plain CSV. Numbers take either
// decimal separator; a resistance is in whole ohms.
//
// A row gives its section by a resistance, or by a length and a diameter from which the resistance is
// computed as the schematic computes it (LineResistance):
//  - "Сопротивление задано" says which, where the table has it: "в омах" (or "введено") takes the
//    resistance given; "по длине и диаметру" marks the resistance computed, and takes the resistance
//    given beside it as the one the chain was calculated with (a length and diameter stored after it,
//    such as a diameter of 0, do not change it), computing it only where none is given;
//  - without it, a resistance given is typed in ohms, else the length and diameter compute it.
// A row without a power is refused, and so is a table without the power column: no regenerator is
// given a power the survey does not give. A length or
// diameter not given keeps the designed 10 km and 1.2 mm. Rows whose fields are all blank are no
// sections; columns whose names are no column's are not read (Unknown lists them), and neither are
// the results and the numbering. The source's columns (the supply voltage, the rating, the choke) are
// read where the table has them; they must agree on every row that gives them.
//
// A table that cannot be read whole is refused whole, with the row, the column and the reason.
#include "calc/chain_inputs.h"
#include "calc/line.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dp {

struct TSurvey {
    TLine Line;
    // The source's values, where the table gives them.
    std::optional<int32_t> U_RP;
    std::optional<bool> Is75W;
    std::optional<TChoke> Choke;
    std::vector<std::string> Unknown; // names of the first row that name no column: not read
};

// Why a survey was not read.
enum class TSurveyFault {
    None,
    Missing,          // there is no such file
    Unreadable,       // the file could not be read (Error holds errno)
    Empty,            // nothing in it
    Utf16,            // a text in UTF-16, which a CSV is not
    NoColumns,        // the first row names no column the survey reads (Names: what it names)
    NoSectionColumns, // neither a resistance column nor the length and the diameter (Names)
    NoPowerColumn,    // no column of the regenerators' power (Names)
    DuplicateColumn,  // a column named twice (Column)
    NoRows,           // no row of a section below the first
    BadRow,           // a field that does not read (Row, Column, Text, Reason)
    TooMany,          // more sections than a line may have (Row: how many the table holds)
    LongRow,          // a row longer than any table of sections has (Row)
};

struct TSurveyRead {
    TSurveyFault Fault = TSurveyFault::None;
    int Error = 0;      // errno, for Unreadable
    int64_t Row = 0;    // the row of the table, the first one being 1; for TooMany a count
    std::string Column; // the column, as the first row names it
    std::string Text;   // the field's text
    std::string Reason; // why the field does not read (Russian)
    std::vector<std::string>
        Names;      // the names of the first row, for NoColumns, NoSectionColumns and NoPowerColumn
    TSurvey Survey; // when Fault is None
};

// The most bytes a row may have: a row of sections is well under a kilobyte.
inline constexpr size_t kMaxSurveyRowBytes = 1 << 20;

// Reads a table given in pieces (a file read a block at a time): only the rows read and the part of a
// row a piece ends in are kept.
class TSurveyParser {
public:
    TSurveyParser();
    ~TSurveyParser();
    TSurveyParser(const TSurveyParser&) = delete;
    TSurveyParser& operator=(const TSurveyParser&) = delete;

    // The next piece of the text, in order; final for the last one (possibly empty). False once the
    // table is refused, when the pieces after it are not needed.
    bool Feed(std::string_view piece, bool final);
    // What was read; call once, after the final piece.
    TSurveyRead Take();

private:
    struct TState;
    std::unique_ptr<TState> state_;
};

// The whole table at once.
TSurveyRead ReadSurveyText(std::string_view text);

// Why the survey was not read, in Russian, as it follows "Причина: "; empty when it was read.
std::string SurveyFaultReason(const TSurveyRead& read);

// The working chain of a survey of 1 to MaxRegs sections: their inputs, and the source's values
// where the survey gives them, else those of present. Nothing for a longer or empty survey.
std::optional<TChainInputs> ChainOfSurvey(const TSurvey& survey, const TChainInputs& present);

} // namespace dp
