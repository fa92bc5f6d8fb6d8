#pragma once
// Changes of a chain's inputs made in the table: a value typed into a cell, one value filled into
// many cells, the values of a column filled down, a block pasted from a spreadsheet. Each is worked
// out on a copy of the inputs, together with the cells it refused and why, so that the window can
// apply it as one step with one recalculation.
//
// A cell is parsed as the schematic's dialogs parse it: a resistance as a whole number, a length,
// diameter or power as a real with either decimal separator. A length or diameter computes the
// section's resistance from both and marks it computed; a typed resistance marks it entered. Unlike
// a dialog, a cell that does not parse changes nothing (not even the mark), and a length or diameter
// that leaves the section without a resistance (a diameter of 0, a resistance beyond the range of
// whole ohms) is refused as well: the cell keeps its value and says why.
#include "calc/chain_columns.h"
#include "calc/chain_inputs.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace dp {

// The table's columns: the inputs of a regenerator and its section, then the results.
enum class TColumn {
    Resistance,     // the section's resistance, ohms
    SetBy,          // how the resistance was set: entered, or from the length and diameter
    Length,         // the section's length, km
    Diameter,       // the conductor's diameter, mm
    Power,          // the regenerator's power, W
    SectionCurrent, // results, read-only: the section's current, mA
    SectionDrop,    //   the voltage drop on the section, chokes included, V
    RegVoltage,     //   the voltage at the regenerator, V
    RegCurrent,     //   the regenerator's current, mA
};
inline constexpr int kColumnCount = 9;

constexpr bool IsInputColumn(TColumn c) {
    return c <= TColumn::Power;
}

// The two texts of the "how set" column.
inline constexpr const char* kSetByEntered = kSetByEnteredWord;
inline constexpr const char* kSetByComputed = kSetByLineWords;

// A cell of the inputs: regenerator Row + 1.
struct TCell {
    int Row = 0;
    TColumn Column = TColumn::Resistance;
    bool operator==(const TCell&) const = default;
};

// A cell whose text was not taken, and why.
struct TRefusal {
    int Row = 0;
    TColumn Column = TColumn::Resistance;
    QString Text;   // what was typed or pasted
    QString Reason; // in words, for the user
};

// A change worked out on a copy of the inputs.
struct TTableChange {
    TChainInputs After;
    std::vector<TRefusal> Refused;
    int Taken = 0;          // cells whose value was taken
    int RowsAdded = 0;      // regenerators appended at the end of the chain
    int64_t RowsBeyond = 0; // rows of a block that would lie beyond the last regenerator a chain can have
    int CellsBeyond = 0;    // cells of a block right of the last column
    int ResultCells = 0;    // cells that landed on a result column: results are computed, not taken
    int EmptyCells = 0;     // empty cells of a block: their cells keep their values
    QString Fault;          // why a paste was refused whole besides its cells and rows (its header)
    // A paste refused whole: After is the inputs before it.
    bool Refusing() const { return !Refused.empty() || RowsBeyond > 0 || !Fault.isEmpty(); }
};

// What a typed text means in a column: a refusal reason when it means nothing.
std::optional<QString> CheckCellText(TColumn column, const QString& text);

// The text typed into one cell.
TTableChange EditCell(const TChainInputs& before, TCell cell, const QString& text);

// The same text typed into every cell listed (cells of result columns are counted and left).
TTableChange FillCells(const TChainInputs& before, const std::vector<TCell>& cells, const QString& text);

// Fill down: in each column listed, the value of the first of the rows goes into the others, bit for
// bit. With a single row, the row above it is the one copied.
TTableChange FillDown(const TChainInputs& before, const std::vector<int>& rows,
                      const std::vector<TColumn>& columns);

// What a name in a block's first row names: a column of the table, or a column of the chain's CSV
// that the table has no cell for (the numbering, the source's values); Known is false for a name of
// nothing. Names are those of calc/chain_columns.h (the CSV's, the table's headings and words, and
// "Сопротивление, Ом" and "Мощность, Вт"), compared without regard to case and blanks; a name with
// another unit names nothing.
struct TColumnName {
    bool Known = false;
    std::optional<TColumn> Column;
};
TColumnName FindColumnName(const QString& name);

// A block of text as a spreadsheet copies it: rows by line ends, cells by tabs, or by ";" where the
// first row has no tab but a ";" (or by "," where only that makes names of the first row's cells);
// cells may be quoted. Blank rows at the end are no rows. The first of several rows is a header
// when none of its cells holds a value of any column: then, where it names columns, every cell goes
// into the column its header names (Named), and otherwise the header is skipped.
//
// Only what can land is kept: the first MaxRegs rows, and of each the cells of the table's columns;
// the rows beyond are counted, not kept, so a block of a million rows costs no more than one of 200.
struct TBlock {
    std::vector<std::vector<QString>> Rows; // the rows kept, cells from the first (named: by Columns)
    int64_t RowCount = 0;                   // the rows of the block, those beyond the kept ones included
    bool HeaderSkipped = false;             // a first row of words that name no column
    bool Named = false;                     // the first row names the columns
    // For a named block: the column each cell goes into; nothing for a column not pasted.
    std::vector<std::optional<TColumn>> Columns;
    QStringList NotPasted; // named columns that are no inputs: results, the numbering, the source's
    QStringList Unknown;   // names of nothing: the block is refused, not guessed at
    QStringList Twice;     // columns named twice: refused as well
    int CellsBeyond = 0;   // unnamed: cells right of the table's last column, not kept
};
TBlock ParseBlock(QStringView text);
TBlock ParseBlock(std::string_view utf8);

// The block pasted with its first cell at (row, column), or for a named block into its columns from
// row on. Rows below the last regenerator append regenerators, each starting as a copy of the last
// one (as "+" makes it). The paste is whole or nothing: when any cell is refused, when the rows would
// reach beyond MaxRegs regenerators or when the header names what the table has not, After is before
// and the change says why (Refused, RowsBeyond, Fault).
TTableChange PasteBlock(const TChainInputs& before, const TBlock& block, int row, TColumn column);

// The same one value pasted into every cell listed, whole or nothing as a block.
TTableChange PasteIntoCells(const TChainInputs& before, const std::vector<TCell>& cells, const QString& text);

// A column's short heading with its unit ("Длина, км"), and its full words for screen readers and
// tooltips ("Длина участка, км").
QString ColumnHeading(TColumn column);
QString ColumnWords(TColumn column);

// Names as a message lists them: «a», «b».
QString QuotedNames(const QStringList& names);

// The exact text of an input: the resistance in whole ohms, the "how set" word, a length, diameter or
// power in the general number format (up to 15 significant digits, so that a value typed or read
// from a file comes back the same when the text is pasted again).
QString InputText(const TRegInputs& r, TColumn column);

} // namespace dp
