// The table's changes worked out on the inputs, without a window: a typed cell as the dialogs parse it,
// refusals that change nothing, fills, fill-down, blocks from a spreadsheet (header, separators,
// quotes, rows beyond the table), and a copied row that pastes back unchanged.
#include "calc/solver.h"
#include "table/chain_edits.h"
#include "tests/support/row_names.h"
#include "tests/support/scoped_separator.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>

#include <bit>
#include <cstdint>
#include <optional>

namespace dp::test {
namespace {

// Compares doubles by their raw bits, so a value that went through text and came back one unit off
// in the last place (0.1 + 0.2 printed and read again, say) fails where a plain == on doubles
// might hide nothing but -0.0 against 0.0.
uint64_t Bits(double v) {
    return std::bit_cast<uint64_t>(v);
}

// Each text in the case tables is UTF-8 (Cyrillic words, headers, reasons), so it is turned into a
// QString here before it is compared with what EditCell, ParseBlock or PasteBlock give back.
QString U(const char* text) {
    return QString::fromUtf8(text);
}

// Three regenerators; the second has its resistance computed from 10 km and 1.2 mm, the others typed.
TChainInputs ThreeRegenerators() {
    // The cell cases expect row 1 to keep length 10, diameter 1.2 and power 5.5 after a taken
    // resistance, and the fill test expects row 2's power 5.5. They rely on those being the
    // default inputs of a regenerator.
    TChainInputs in;
    in.Regs.resize(3);
    in.Regs[1].RR_ENT = false;
    // The resistance is stored as computed from the same 10 km and 1.2 mm, so row 1 is consistent,
    // and kComputed10 equals it.
    in.Regs[1].RR = LineResistance(10.0, 1.2);
    return in;
}

// One typed cell of row 1. The fields after refusal describe row 1 afterwards and are only checked
// when the text is taken, which is why refused cases leave them zero.
struct CellCase {
    const char* name;
    TColumn column;
    const char* text;
    const char* refusal; // a part of the reason, or nullptr when the text is taken
    int32_t rr;          // regenerator 2 afterwards (when taken)
    bool entered;
    double length;
    double diameter;
    double power;
};
using dp::test::PrintTo;

// The resistance row 1 keeps when a taken cell touches neither its length, its diameter nor the
// resistance itself (a power, or the "how set" word).
const int32_t kComputed10 = LineResistance(10.0, 1.2);

// Worked cases: "$1F" is read as hexadecimal, 31. "2147483648" is one past the largest int32_t and
// is refused as no whole number. A length of "1e12" gives a resistance out of range. A typed
// length or diameter clears RR_ENT and recomputes RR from both. "Введено" only marks the computed
// resistance as entered.
const CellCase kCellCases[] = {
    {"ResistanceTypedIsEntered", TColumn::Resistance, "300", nullptr, 300, true, 10.0, 1.2, 5.5},
    {"ResistanceInHexadecimalAsTheDialog", TColumn::Resistance, "$1F", nullptr, 31, true, 10.0, 1.2, 5.5},
    {"ResistanceWithBlanksAround", TColumn::Resistance, " 42 ", nullptr, 42, true, 10.0, 1.2, 5.5},
    {"ResistanceWithDecimalsRefused", TColumn::Resistance, "12,5", "не целое число", 0, false, 0, 0, 0},
    {"ResistanceBeyond32BitsRefused", TColumn::Resistance, "2147483648", "не целое число", 0, false, 0, 0, 0},
    {"LengthWithCommaComputes", TColumn::Length, "2,5", nullptr, LineResistance(2.5, 1.2), false, 2.5, 1.2,
     5.5},
    {"LengthWithPointComputes", TColumn::Length, "2.5", nullptr, LineResistance(2.5, 1.2), false, 2.5, 1.2,
     5.5},
    {"DiameterComputes", TColumn::Diameter, "0,9", nullptr, LineResistance(10.0, 0.9), false, 10.0, 0.9, 5.5},
    {"DiameterZeroRefused", TColumn::Diameter, "0", "диаметре 0 мм", 0, false, 0, 0, 0},
    {"LengthBeyondWholeOhmsRefused", TColumn::Length, "1e12", "вне допустимого", 0, false, 0, 0, 0},
    {"NegativeLengthStoredAsTyped", TColumn::Length, "-1", nullptr, LineResistance(-1.0, 1.2), false, -1.0,
     1.2, 5.5},
    {"PowerWithTwoPointsRefused", TColumn::Power, "1.2.3", "не число", 0, false, 0, 0, 0},
    {"PowerWithPoint", TColumn::Power, "7.25", nullptr, kComputed10, false, 10.0, 1.2, 7.25},
    {"EmptyRefused", TColumn::Power, "  ", "пустое значение", 0, false, 0, 0, 0},
    {"SetByEnteredKeepsTheResistance", TColumn::SetBy, "Введено", nullptr, kComputed10, true, 10.0, 1.2, 5.5},
    {"SetByOtherWordRefused", TColumn::SetBy, "вручную", "ожидается", 0, false, 0, 0, 0},
    {"ResultColumnRefused", TColumn::RegVoltage, "300", "вычисляется", 0, false, 0, 0, 0},
};

// The comma separator is a member, so every parameterized case runs under ',' and the previous
// separator comes back after each.
class CellEdit : public ::testing::TestWithParam<CellCase> {
protected:
    ScopedDecimalSeparator comma_{','};
};

TEST_P(CellEdit, TakesTheValueOrChangesNothing) {
    const CellCase& c = GetParam();
    const TChainInputs before = ThreeRegenerators();
    // Row 1 is the second regenerator, the one whose resistance ThreeRegenerators computes.
    const TTableChange change = EditCell(before, {1, c.column}, U(c.text));
    if (c.refusal != nullptr) {
        ASSERT_EQ(change.Refused.size(), 1u);
        EXPECT_EQ(change.Refused[0].Row, 1);
        EXPECT_EQ(change.Refused[0].Column, c.column);
        // The refusal keeps the text exactly as typed, blanks included (the "  " case).
        EXPECT_EQ(change.Refused[0].Text, U(c.text));
        EXPECT_TRUE(change.Refused[0].Reason.contains(U(c.refusal)))
            << change.Refused[0].Reason.toStdString();
        // Compared as a whole, so a refusal that still flipped RR_ENT or touched another row fails
        // here.
        EXPECT_EQ(change.After, before)
            << "a refused cell changes nothing, not even how the resistance is set";
        return;
    }
    EXPECT_TRUE(change.Refused.empty());
    const TRegInputs& r = change.After.Regs[1];
    EXPECT_EQ(r.RR, c.rr);
    EXPECT_EQ(r.RR_ENT, c.entered);
    // By bits, so "2,5" and "2.5" must both parse to exactly the double 2.5.
    EXPECT_EQ(Bits(r.RR_LEN), Bits(c.length));
    EXPECT_EQ(Bits(r.RR_DIA), Bits(c.diameter));
    EXPECT_EQ(Bits(r.RL_P), Bits(c.power));
    // Only row 1 may change: the rows beside it must compare equal to before.
    EXPECT_EQ(change.After.Regs[0], before.Regs[0]);
    EXPECT_EQ(change.After.Regs[2], before.Regs[2]);
}
INSTANTIATE_TEST_SUITE_P(Cells, CellEdit, ::testing::ValuesIn(kCellCases), RowNames());

// Where the locale's separator is the point, a comma typed in a cell still means the decimal separator.
TEST(CellEditPointLocale, TakesEitherSeparator) {
    ScopedDecimalSeparator point('.');
    // Under the point locale a comma is still read as the decimal separator, and both texts give
    // exactly 2.5.
    for (const char* text : {"2,5", "2.5"}) {
        const TTableChange change = EditCell(ThreeRegenerators(), {0, TColumn::Power}, U(text));
        EXPECT_TRUE(change.Refused.empty()) << text;
        EXPECT_EQ(change.After.Regs[0].RL_P, 2.5) << text;
    }
}

// A length typed into a section whose stored diameter is 0 leaves it without a resistance: refused.
TEST(CellEditZeroDiameter, LengthRefusedWhileTheStoredDiameterIsZero) {
    ScopedDecimalSeparator comma(',');
    TChainInputs before = ThreeRegenerators();
    // Only row 2's stored diameter is zeroed. A new length there would need a resistance from a
    // zero diameter, so the whole edit is refused.
    before.Regs[2].RR_DIA = 0.0;
    const TTableChange change = EditCell(before, {2, TColumn::Length}, U("5"));
    ASSERT_EQ(change.Refused.size(), 1u);
    EXPECT_EQ(change.Refused[0].Column, TColumn::Length);
    EXPECT_EQ(change.After, before);
}

// Unlike PasteIntoCells below, a fill keeps the cells it could take even when another cell is
// refused. The "8" goes to two powers (8.0), row 2's resistance (8) and the "how set" cell, which
// refuses it. RegCurrent is a result column, counted in ResultCells and not refused. That makes
// Taken 3.
TEST(Fill, OneTextIntoCellsOfSeveralColumnsParsedByEachColumn) {
    ScopedDecimalSeparator comma(',');
    const TChainInputs before = ThreeRegenerators();
    const TTableChange change = FillCells(before,
                                          {{0, TColumn::Power},
                                           {1, TColumn::Power},
                                           {2, TColumn::Resistance},
                                           {2, TColumn::SetBy},
                                           {2, TColumn::RegCurrent}},
                                          U("8"));
    EXPECT_EQ(change.After.Regs[0].RL_P, 8.0);
    EXPECT_EQ(change.After.Regs[1].RL_P, 8.0);
    EXPECT_EQ(change.After.Regs[1].RR_ENT, false) << "a power leaves the resistance as it was set";
    EXPECT_EQ(change.After.Regs[2].RR, 8);
    EXPECT_EQ(change.After.Regs[2].RL_P, 5.5);
    ASSERT_EQ(change.Refused.size(), 1u) << "\"8\" is no word of the \"how set\" column";
    EXPECT_EQ(change.Refused[0].Column, TColumn::SetBy);
    EXPECT_EQ(change.ResultCells, 1);
    EXPECT_EQ(change.Taken, 3);
}

// Row 1 is the source. Rows 2 to 4 take its length and power, while RegVoltage, a result column,
// is only counted: once per filled row, so ResultCells is 3.
TEST(FillDown, CopiesTheFirstRowsValuesBitForBitAndComputesEachSection) {
    TChainInputs before;
    before.Regs.resize(5);
    // 0.1 + 0.2 has no short decimal form, so any copy made through text would change its bits and
    // fail the check below.
    before.Regs[1].RL_P = 0.1 + 0.2; // no short decimal: copied as a value, never through its text
    before.Regs[1].RR_LEN = 3.3;
    // Each row has its own diameter (0.4, 0.5, 0.6…). A copied diameter would show, and each RR
    // must be recomputed from 3.3 km and that row's diameter.
    for (int i = 0; i < 5; ++i) before.Regs[static_cast<size_t>(i)].RR_DIA = 0.4 + 0.1 * i;
    const TTableChange change =
        FillDown(before, {1, 2, 3, 4}, {TColumn::Length, TColumn::Power, TColumn::RegVoltage});
    EXPECT_TRUE(change.Refused.empty());
    EXPECT_EQ(change.After.Regs[0], before.Regs[0]);
    EXPECT_EQ(change.After.Regs[1], before.Regs[1]);
    for (int i = 2; i < 5; ++i) {
        const TRegInputs& r = change.After.Regs[static_cast<size_t>(i)];
        EXPECT_EQ(Bits(r.RL_P), Bits(0.1 + 0.2)) << i;
        EXPECT_EQ(Bits(r.RR_LEN), Bits(3.3)) << i;
        EXPECT_EQ(Bits(r.RR_DIA), Bits(before.Regs[static_cast<size_t>(i)].RR_DIA))
            << "its own diameter, " << i;
        EXPECT_EQ(r.RR, LineResistance(3.3, r.RR_DIA)) << i;
        EXPECT_FALSE(r.RR_ENT) << i;
    }
    EXPECT_EQ(change.ResultCells, 3);
}

TEST(FillDown, OneRowTakesTheRowAboveAndTheFirstRowHasNone) {
    TChainInputs before;
    before.Regs.resize(3);
    before.Regs[0].RR = 111;
    before.Regs[1].RR = 222;
    before.Regs[1].RR_ENT = false;
    // A fill of one row copies from the row above: row 1 gets 111, and it becomes an entered
    // resistance even though it was computed before.
    const TTableChange one = FillDown(before, {1}, {TColumn::Resistance});
    EXPECT_EQ(one.After.Regs[1].RR, 111);
    EXPECT_TRUE(one.After.Regs[1].RR_ENT) << "a resistance filled in is entered";
    // Row 0 has no row above, so filling it down changes nothing.
    EXPECT_EQ(FillDown(before, {0}, {TColumn::Resistance}).After, before);
}

// None: the first row is data. Skipped: the first row is a header naming no known column and is
// dropped. Named: the first row's names decide which column each cell goes to.
enum class THeader { None, Skipped, Named };

struct BlockCase {
    const char* name;
    const char* text;
    THeader header;
    std::vector<std::vector<const char*>> rows;
};

// Quoted cells may hold doubled quotes and line breaks. Semicolons split only where there are no
// tabs, and a comma between digits splits nothing, while quoted CSV names are split by commas. A
// named result column's cells come back empty. Trailing blank rows (even a lone tab) are dropped,
// but an inner empty row stays as one empty cell.
const BlockCase kBlockCases[] = {
    {"HeaderOfOtherWordsSkipped", "Пикет\tОтметка\n256\t5,5\n", THeader::Skipped, {{"256", "5,5"}}},
    {"HeadingsName", "R, Ом\tP, Вт\n256\t5,5\n", THeader::Named, {{"256", "5,5"}}},
    {"FirstRowOfNumbersKept", "1\t2\n3\t4", THeader::None, {{"1", "2"}, {"3", "4"}}},
    {"FirstRowOfHowSetWordsKept",
     "введено\nпо длине и диаметру\n",
     THeader::None,
     {{"введено"}, {"по длине и диаметру"}}},
    {"SingleRowOfTextKeptToBeRefused", "abc", THeader::None, {{"abc"}}},
    {"WindowsLineEnds", "Длина\r\n1,5\r\n2\r\n", THeader::Skipped, {{"1,5"}, {"2"}}},
    {"QuotedCells", "\"R\"\"1\"\"\"\t\"x\"\n\"7\"\t8\n", THeader::Skipped, {{"7", "8"}}},
    {"QuotedLineBreak", "\"a\nb\"\t1\n", THeader::None, {{"a\nb", "1"}}},
    {"EmptyCellsKept", "1\t\t3\n", THeader::None, {{"1", "", "3"}}},
    {"SemicolonsWithoutTabs", "300;введено;2,5\n", THeader::None, {{"300", "введено", "2,5"}}},
    {"CommaDecimalsAreNoSeparator", "2,5\n3,5\n", THeader::None, {{"2,5"}, {"3,5"}}},
    {"CsvNamesSplitByCommas",
     "\xEF\xBB\xBF\"Длина участка, км\",\"Мощность регенератора, Вт\"\r\n2.5,4\r\n",
     THeader::Named,
     {{"2.5", "4"}}},
    {"ResultColumnsNotKept", "Uрег, В\tP, Вт\n300\t5\n", THeader::Named, {{"", "5"}}},
    {"BlankRowsAtTheEndAreNone", "1\n\n2\n\t\n\n", THeader::None, {{"1"}, {""}, {"2"}}},
};

class Block : public ::testing::TestWithParam<BlockCase> {
protected:
    ScopedDecimalSeparator comma_{','};
};

TEST_P(Block, SplitsRowsAndCellsAndReadsAHeader) {
    const BlockCase& c = GetParam();
    // RowCount counts every row read, while Rows holds only what was kept. They agree here, but
    // not for the huge block below.
    const TBlock block = ParseBlock(U(c.text));
    EXPECT_EQ(block.HeaderSkipped, c.header == THeader::Skipped);
    EXPECT_EQ(block.Named, c.header == THeader::Named);
    EXPECT_EQ(block.RowCount, static_cast<int64_t>(c.rows.size()));
    ASSERT_EQ(block.Rows.size(), c.rows.size());
    for (size_t i = 0; i < c.rows.size(); ++i) {
        ASSERT_EQ(block.Rows[i].size(), c.rows[i].size()) << "row " << i;
        for (size_t j = 0; j < c.rows[i].size(); ++j)
            EXPECT_EQ(block.Rows[i][j], U(c.rows[i][j])) << i << "," << j;
    }
    // The clipboard's UTF-8 bytes read as its text does.
    const TBlock bytes = ParseBlock(std::string_view(c.text));
    EXPECT_EQ(bytes.Rows, block.Rows);
    EXPECT_EQ(bytes.Named, block.Named);
}
INSTANTIATE_TEST_SUITE_P(Blocks, Block, ::testing::ValuesIn(kBlockCases), RowNames());

// A block whose first row names columns lands in them from the row given, wherever the column: the
// lengths, diameters and powers of a survey pasted at the resistance column, by the table's headings
// and by the CSV's names in either order.
TEST(Paste, ANamedBlockLandsInTheColumnsItNames) {
    ScopedDecimalSeparator comma(',');
    // A one-row chain, pasted at row 0, so every row after the first must be added.
    TChainInputs before;
    before.Regs.resize(1);
    for (const char* header :
         {"Длина, км\tДиаметр, мм\tP, Вт\n",
          "№;Мощность регенератора, Вт;Диаметр жилы, мм;Длина участка, км;Ток участка, мА\n"}) {
        // The second header is semicolon-separated, so its data rows are written with ';' as well.
        const bool csv = QString::fromUtf8(header).contains(u';');
        QString text = U(header);
        for (int i = 0; i < MaxRegs; ++i) {
            // The lengths run 1,5 to 7,5, and the powers "0,10" to "0,89". Row 0 gives "1,5" and
            // "0,10".
            const QString length = QString::number(1 + i % 7) + U(",5"),
                          power = U("0,") + QString::number(10 + i % 80);
            text += csv ? QString::number(i + 1) + u';' + power + U(";1,2;") + length + U(";999\n")
                        : length + U("\t1,2\t") + power + u'\n';
        }
        const TBlock block = ParseBlock(text);
        ASSERT_TRUE(block.Named) << header;
        const TTableChange change = PasteBlock(before, block, 0, TColumn::Resistance);
        ASSERT_FALSE(change.Refusing()) << header;
        // Three input cells per row are taken: length, diameter and power. The CSV's "№" and
        // current cells are not counted as taken.
        EXPECT_EQ(change.RowsAdded, MaxRegs - 1);
        EXPECT_EQ(change.Taken, 3 * MaxRegs);
        ASSERT_EQ(change.After.Regs.size(), static_cast<size_t>(MaxRegs));
        for (int i = 0; i < MaxRegs; ++i) {
            const TRegInputs& r = change.After.Regs[static_cast<size_t>(i)];
            EXPECT_EQ(r.RR_LEN, 1.5 + i % 7) << i;
            EXPECT_EQ(r.RR_DIA, 1.2) << i;
            // "0,10" must read bit for bit as 10 / 100.0, the same double the division gives.
            EXPECT_EQ(Bits(r.RL_P), Bits((10 + i % 80) / 100.0)) << i;
            EXPECT_EQ(r.RR, LineResistance(r.RR_LEN, 1.2)) << i;
            EXPECT_FALSE(r.RR_ENT) << i;
        }
        // Named columns that are not inputs are listed as not pasted. The tab header has none.
        EXPECT_EQ(block.NotPasted, csv ? QStringList({U("№"), U("Ток участка, мА")}) : QStringList())
            << header;
    }
}

// Whole or nothing: one refused cell, a row beyond the last regenerator a chain can have or a column
// of no known name, and the paste changes nothing, saying why.
struct RefusedPasteCase {
    const char* name;
    const char* text;
    int row;
    int64_t rowsBeyond;
    // The row refused is the table's row, not the block's. "OneBadCell" is pasted at row 1, so its
    // block row 1 is table row 2.
    int refusedRow; // -1: no cell refused
    TColumn refusedColumn;
    const char* fault; // a part of it, or nullptr
};

// MaxRegs is 200 (see the test that fills a 195-row chain to MaxRegs by adding 5). Six rows at row
// 196 reach row 201, two beyond the last.
const RefusedPasteCase kRefusedPastes[] = {
    {"OneBadCell", "1\t1,2\n2\tx\n3\t1,2\n", 1, 0, 2, TColumn::Diameter, nullptr},
    {"ZeroDiameter", "Длина, км\tДиаметр, мм\n1\t1,2\n2\t0\n", 0, 0, 1, TColumn::Length, nullptr},
    {"RowsBeyondTheLastRegenerator", "1\n2\n3\n4\n5\n6\n", 196, 2, -1, TColumn::Length, nullptr},
    {"UnknownName", "Длина, км\tДиаметр\n1\t1,2\n", 0, 0, -1, TColumn::Length,
     "не известны столбцы «Диаметр»"},
    {"NamedTwice", "Длина, км\tДлина участка, км\n1\t1\n", 0, 0, -1, TColumn::Length, "названы дважды"},
    {"OnlyResultsNamed", "Uрег, В\tIуч, мА\n1\t1\n", 3, 0, -1, TColumn::Length,
     "нет столбцов исходных данных, только «Uрег, В», «Iуч, мА»"},
};

class RefusedPaste : public ::testing::TestWithParam<RefusedPasteCase> {
protected:
    ScopedDecimalSeparator comma_{','};
};

TEST_P(RefusedPaste, ChangesNothing) {
    const RefusedPasteCase& c = GetParam();
    TChainInputs before;
    // At least three rows. For the case at row 196, the chain ends just above where the paste
    // starts, so its rows would have to be added.
    before.Regs.resize(static_cast<size_t>(std::max(3, c.row)));
    const TTableChange change = PasteBlock(before, ParseBlock(U(c.text)), c.row, TColumn::Length);
    // Refusing can hold with no refused cell: rows beyond the last or a Fault about column names
    // refuse the paste too.
    EXPECT_TRUE(change.Refusing());
    EXPECT_EQ(change.After, before);
    EXPECT_EQ(change.RowsAdded, 0);
    EXPECT_EQ(change.RowsBeyond, c.rowsBeyond);
    if (c.refusedRow >= 0) {
        ASSERT_FALSE(change.Refused.empty());
        EXPECT_EQ(change.Refused[0].Row, c.refusedRow);
        EXPECT_EQ(change.Refused[0].Column, c.refusedColumn);
    }
    if (c.fault != nullptr) {
        EXPECT_TRUE(change.Fault.contains(U(c.fault))) << change.Fault.toStdString();
    }
}
INSTANTIATE_TEST_SUITE_P(Pastes, RefusedPaste, ::testing::ValuesIn(kRefusedPastes), RowNames());

// Pasted below the chain's end, within a chain's length: regenerators are added as "+" adds them
// (copies of the last one).
TEST(Paste, AddsRegeneratorsAsCopiesOfTheLast) {
    ScopedDecimalSeparator comma(',');
    TChainInputs before;
    // 195 rows, rows 0 to 194, the last with its own power and resistance.
    before.Regs.resize(195);
    before.Regs.back().RL_P = 9.5;
    before.Regs.back().RR = 77;
    QString text;
    for (int i = 0; i < 10; ++i) text += QString::number(1000 + i) + u'\n';
    // Ten rows at row 190: rows 190 to 194 exist, and 195 to 199 are added as copies of row 194,
    // so RowsAdded is 5.
    const TTableChange change = PasteBlock(before, ParseBlock(text), 190, TColumn::Resistance);
    ASSERT_EQ(change.After.Regs.size(), static_cast<size_t>(MaxRegs));
    EXPECT_EQ(change.RowsAdded, 5);
    EXPECT_EQ(change.Taken, 10);
    for (int row = 190; row < MaxRegs; ++row) {
        const TRegInputs& r = change.After.Regs[static_cast<size_t>(row)];
        EXPECT_EQ(r.RR, 1000 + row - 190) << row;
        // Rows before 194 keep the default 5.5. Row 194 and its five copies carry 9.5, while the
        // resistance of each is the pasted 1000 + offset.
        EXPECT_EQ(r.RL_P, row < 194 ? 5.5 : 9.5)
            << "an added regenerator copies the last one's power, " << row;
    }
}

// Cells that land on the result columns or beyond the last column, and empty cells, are counted and
// change nothing.
TEST(Paste, CountsCellsItDoesNotTake) {
    ScopedDecimalSeparator comma(',');
    const TChainInputs before = ThreeRegenerators();
    const TTableChange change =
        PasteBlock(before, ParseBlock(U("6,5\t1\t2\t3\t4\t5\n\t\t\t\t\t\t7\n")), 0, TColumn::Power);
    EXPECT_FALSE(change.Refusing());
    EXPECT_EQ(change.After.Regs[0].RL_P, 6.5);
    EXPECT_EQ(change.After.Regs[1], before.Regs[1]);
    EXPECT_EQ(change.Taken, 1);
    EXPECT_EQ(change.ResultCells, 4);
    EXPECT_EQ(change.CellsBeyond, 2);
    EXPECT_EQ(change.EmptyCells, 6);
}

// A block of 100,000 rows of 25 cells keeps what can land (200 rows of the table's columns) and
// counts the rest; its paste is refused at once.
TEST(Paste, AHugeBlockKeepsWhatCanLandAndCountsTheRest) {
    ScopedDecimalSeparator comma(',');
    QString row;
    for (int j = 0; j < 25; ++j) row += (j == 0 ? U("") : U("\t")) + U("12,5");
    // 100,000 rows of 25 cells. Only 200 rows of kColumnCount cells can land, so the block keeps
    // just those, and RowCount still counts all of them.
    const int rows = 100'000;
    const QString text = (row + u'\n').repeated(rows);
    const TBlock block = ParseBlock(text);
    EXPECT_EQ(block.RowCount, rows);
    ASSERT_EQ(block.Rows.size(), static_cast<size_t>(MaxRegs));
    for (const auto& cells : block.Rows) ASSERT_EQ(cells.size(), static_cast<size_t>(kColumnCount));
    const TChainInputs before = ThreeRegenerators();
    const TTableChange change = PasteBlock(before, block, 0, TColumn::Power);
    // 100,000 - 200 = 99,800 rows beyond. Because the paste is whole or nothing, even the rows
    // that would fit are not taken.
    EXPECT_EQ(change.RowsBeyond, rows - MaxRegs);
    EXPECT_EQ(change.After, before);
}

// One value into several cells: whole or nothing as well.
TEST(Paste, OneValueIntoCellsIsWholeOrNothing) {
    ScopedDecimalSeparator comma(',');
    const TChainInputs before = ThreeRegenerators();
    // The power would take "8" but the "how set" cell refuses it, so neither changes, unlike
    // FillCells above.
    const TTableChange refused = PasteIntoCells(before, {{0, TColumn::Power}, {0, TColumn::SetBy}}, U("8"));
    EXPECT_TRUE(refused.Refusing());
    EXPECT_EQ(refused.After, before);
    const TTableChange taken = PasteIntoCells(before, {{0, TColumn::Power}, {2, TColumn::Power}}, U("8"));
    EXPECT_FALSE(taken.Refusing());
    EXPECT_EQ(taken.After.Regs[0].RL_P, 8.0);
    EXPECT_EQ(taken.After.Regs[2].RL_P, 8.0);
}

// A row copied out of the table (its inputs in the order of the columns) pastes back as it was, for a
// resistance entered beside a stored length and diameter as well as for one computed from them.
TEST(Paste, ACopiedRowPastesBackUnchanged) {
    // Both separators: the copied text is written and read back under the same one.
    for (const char separator : {',', '.'}) {
        ScopedDecimalSeparator scoped(separator);
        TChainInputs chain;
        chain.Regs.resize(2);
        // An entered 300 Ω beside a stored 12.75 km and 0.9 mm that would compute another value.
        // Pasting back must keep 300 and RR_ENT, not recompute it.
        chain.Regs[0] = {.RR = 300, .RR_ENT = true, .RR_LEN = 12.75, .RR_DIA = 0.9, .RL_P = 6.25};
        chain.Regs[1] = {
            .RR = LineResistance(7.1, 1.4), .RR_ENT = false, .RR_LEN = 7.1, .RR_DIA = 1.4, .RL_P = 3.3};
        QString text;
        for (const TRegInputs& r : chain.Regs) {
            QStringList cells;
            // The copy holds every column's InputText, result columns included, in column order.
            for (int c = 0; c < kColumnCount; ++c) cells << InputText(r, static_cast<TColumn>(c));
            text += cells.join(u'\t') + u'\n';
        }
        TChainInputs other;
        other.Regs.resize(2);
        const TTableChange change = PasteBlock(other, ParseBlock(text), 0, TColumn::Resistance);
        EXPECT_TRUE(change.Refused.empty()) << separator;
        // Whole rows are compared, so every input field has to come back exactly, whichever
        // separator is in use.
        EXPECT_EQ(change.After.Regs, chain.Regs) << separator;
    }
}

} // namespace
} // namespace dp::test
