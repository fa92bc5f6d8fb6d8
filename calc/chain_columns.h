#pragma once
// The columns of a chain as a table: the names of the CSV export's header, in the order it writes
// them, with what each column holds and the names the chain table gives them. The CSV writer, the
// chain table's headings, the survey reader and the table's paste by name all take their names from
// here, so a table the program writes, copies or shows reads back by its names. No Qt.
#include "calc/regenerator.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dp {

enum class TChainColumn {
    Number,         // the regenerator's number, 1 at the source
    Resistance,     // the section's resistance without the chokes, whole ohms
    SetBy,          // how the resistance was set: typed in ohms, or from the length and diameter
    Length,         // the section's length, km
    Diameter,       // the conductor's diameter, mm
    Power,          // the power the regenerator draws, W
    RegVoltage,     // result: the voltage at the regenerator, V
    RegCurrent,     // result: the regenerator's current, mA
    SectionDrop,    // result: the voltage drop on the section, chokes included, V
    SectionCurrent, // result: the section's current, mA
    SupplyVoltage,  // the source's supply voltage U_RP, whole volts
    NeededVoltage,  // result: the supply voltage the chain needs, V
    SupplyCurrent,  // result: the current drawn from the source, mA
    SupplyPower,    // result: the power drawn from the source, whole watts
    Rating,         // the source's power rating: 75 or 150 W
    Choke,          // the nominal resistance of the chokes: 24, 16, 6 or 0 ohms
    Feasible,       // result: "да" when the source can feed the chain, else "нет"
    BrokenLimits,   // result: the limits the chain breaks, in words
};

// What a column is to a reader of the table.
enum class TColumnRole {
    Numbering,    // counts the rows; a reader takes the rows in their order
    SectionInput, // an input of the section and its regenerator, one value per row
    SourceInput,  // an input of the source: the same on every row
    Result,       // computed from the inputs: never read back
};

struct TChainColumnName {
    TChainColumn Column;
    const char* Name; // as the CSV's header names it
    TColumnRole Role;
    // The chain table's short heading with the unit, and its full words for screen readers where
    // they are not the CSV's name; nullptr where the table has no such column or no other words.
    const char* Heading = nullptr;
    const char* Words = nullptr;
    const char* Other = nullptr; // one more name with the unit, as a spreadsheet's own heading has it
};

// Every name of a column is one of its names as a reader takes them: the CSV's, the table's heading
// and words, and the other one.
inline constexpr std::array<TChainColumnName, 18> kChainColumns = {{
    {TChainColumn::Number, "№", TColumnRole::Numbering},
    {TChainColumn::Resistance, "Сопротивление участка, Ом", TColumnRole::SectionInput, "R, Ом", nullptr,
     "Сопротивление, Ом"},
    {TChainColumn::SetBy, "Сопротивление задано", TColumnRole::SectionInput, "Задано",
     "Как задано сопротивление участка"},
    {TChainColumn::Length, "Длина участка, км", TColumnRole::SectionInput, "Длина, км"},
    {TChainColumn::Diameter, "Диаметр жилы, мм", TColumnRole::SectionInput, "Диаметр, мм"},
    {TChainColumn::Power, "Мощность регенератора, Вт", TColumnRole::SectionInput, "P, Вт", nullptr,
     "Мощность, Вт"},
    {TChainColumn::RegVoltage, "Напряжение регенератора, В", TColumnRole::Result, "Uрег, В",
     "Напряжение на регенераторе, В"},
    {TChainColumn::RegCurrent, "Ток регенератора, мА", TColumnRole::Result, "Iрег, мА"},
    {TChainColumn::SectionDrop, "Падение напряжения на участке, В", TColumnRole::Result, "Uуч, В"},
    {TChainColumn::SectionCurrent, "Ток участка, мА", TColumnRole::Result, "Iуч, мА"},
    {TChainColumn::SupplyVoltage, "Напряжение ДП, В", TColumnRole::SourceInput},
    {TChainColumn::NeededVoltage, "Требуемое напряжение ДП, В", TColumnRole::Result},
    {TChainColumn::SupplyCurrent, "Ток источника, мА", TColumnRole::Result},
    {TChainColumn::SupplyPower, "Мощность источника, Вт", TColumnRole::Result},
    {TChainColumn::Rating, "Номинальная мощность источника, Вт", TColumnRole::SourceInput},
    {TChainColumn::Choke, "Дроссель ДП, Ом", TColumnRole::SourceInput},
    {TChainColumn::Feasible, "Питание возможно", TColumnRole::Result},
    {TChainColumn::BrokenLimits, "Нарушенные ограничения", TColumnRole::Result},
}};

// The rows stand in the order of TChainColumn: a column's row is found by its value.
static_assert([] {
    for (size_t i = 0; i < kChainColumns.size(); ++i)
        if (static_cast<size_t>(kChainColumns[i].Column) != i) return false;
    return true;
}());

constexpr const TChainColumnName& ChainColumn(TChainColumn c) {
    return kChainColumns[static_cast<size_t>(c)];
}

// The words of the "how set" column: a resistance typed in ohms (as the CSV and the table write it),
// and one computed from the length and diameter.
inline constexpr const char kSetByOhms[] = "в омах";
inline constexpr const char kSetByEnteredWord[] = "введено";
inline constexpr const char kSetByLineWords[] = "по длине и диаметру";

// A name as names are compared: blanks around it dropped, runs of blanks inside one space, Latin and
// Cyrillic letters in lower case (UTF-8), so that "  длина участка,  КМ" is "Длина участка, км".
std::string FoldedName(std::string_view name);

// The column a name names (any of its names, compared folded); nothing for a name of no column.
std::optional<TChainColumn> FindChainColumn(std::string_view name);

// The "how set" word: true for a resistance typed in ohms ("в омах", "введено"), false for one computed
// from the length and diameter; nothing for other words. Compared folded.
std::optional<bool> ParseSetByWords(std::string_view text);

// The resistance of a section of this length (km) and diameter (mm) as LineResistance computes it, or
// nothing with the reason it has none (a diameter of 0, whole ohms out of range), in Russian.
std::optional<int32_t> SectionResistance(double length, double diameter, std::string& reason);

// The choke whose nominal resistance is ohms (24, 16, 6, 0): its name in the files and the CSV.
std::optional<TChoke> ChokeOfNominalOhms(int32_t ohms);

} // namespace dp
