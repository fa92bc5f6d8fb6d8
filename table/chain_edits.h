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
#include "calc/chain_inputs.h"

#include <QString>

#include <optional>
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
inline constexpr const char* kSetByEntered = "введено";
inline constexpr const char* kSetByComputed = "по длине и диаметру";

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
    int Taken = 0;           // cells whose value was taken
    int RowsAdded = 0;       // regenerators appended at the end of the chain
    int RowsDropped = 0;     // rows of a block that would lie beyond the last regenerator the chain can have
    int FirstDroppedRow = 0; // of them the first, as a row of the table (MaxRegs + 1 and on)
    int CellsBeyond = 0;     // cells of a block right of the last column
    int ResultCells = 0;     // cells that landed on a result column: results are computed, not taken
    int EmptyCells = 0;      // empty cells of a block: their cells keep their values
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

// A block of tab-separated text as a spreadsheet copies it: rows by line ends, cells by tabs. The first
// of several rows is a header, and skipped, when none of its cells holds a value of any column.
struct TBlock {
    std::vector<std::vector<QString>> Rows;
    bool HeaderSkipped = false;
    int Cells() const;
};
TBlock ParseBlock(const QString& text);

// The block pasted with its first cell at (row, column). Rows below the last regenerator append
// regenerators, each starting as a copy of the last one (as "+" makes it), up to MaxRegs; rows beyond
// those are dropped and counted.
TTableChange PasteBlock(const TChainInputs& before, const TBlock& block, int row, TColumn column);

// The exact text of an input: the resistance in whole ohms, the "how set" word, a length, diameter or
// power in the general number format (up to 15 significant digits, so that a value typed or read
// from a file comes back the same when the text is pasted again).
QString InputText(const TRegInputs& r, TColumn column);

} // namespace dp
