/*
 * Folds names so that a heading written by the CSV, by the chain table or by a spreadsheet
 * compares equal to the same name, and maps folded names to columns and "how set" words. It also
 * gives a section's resistance and a choke by nominal ohms. FindChainColumn and ParseSetByWords
 * fold both sides on each call. SectionResistance turns a math fault of LineResistance into a
 * Russian reason.
 */
#include "calc/chain_columns.h"

#include "calc/solver.h"
#include "util/math_errors.h"

namespace dp {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

std::string FoldedName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    bool blank = false;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // A no-break space (C2 A0), as spreadsheets put into headings, is a blank too.
        const bool noBreak =
            c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) == 0xA0;
        if (IsBlank(name[i]) || noBreak) {
            // A blank is remembered only after some character has been written, so leading blanks
            // vanish; it is written only before a following character, so trailing ones vanish
            // too. For example, "  a \xC2\xA0 b " becomes "a b".
            blank = blank || !out.empty();
            if (noBreak) ++i;
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c - 'A' + 'a');
            continue;
        }
        // Cyrillic capitals in UTF-8: А..П are D0 90..9F (а..п: D0 B0..BF), Р..Я are D0 A0..AF
        // (р..я: D1 80..8F), Ё is D0 81 (ё: D1 91).
        if (c == 0xD0 && i + 1 < name.size()) {
            const auto d = static_cast<unsigned char>(name[i + 1]);
            if (d >= 0x90 && d <= 0x9F) {
                out += '\xD0';
                // D0 90..9F move up by 0x20 within the D0 block: D0 90 (А) becomes D0 B0 (а).
                out += static_cast<char>(d + 0x20);
                ++i;
                continue;
            }
            if (d >= 0xA0 && d <= 0xAF) {
                out += '\xD1';
                // Р..Я cross into the D1 block: D0 A0 (Р) becomes D1 80 (р), so the lead byte
                // changes too.
                out += static_cast<char>(d - 0x20);
                ++i;
                continue;
            }
            if (d == 0x81) {
                out += "\xD1\x91";
                ++i;
                continue;
            }
        }
        out += static_cast<char>(c);
    }
    return out;
}

std::optional<TChainColumn> FindChainColumn(std::string_view name) {
    const std::string folded = FoldedName(name);
    // An empty or all-blank name folds to "" and names no column.
    if (folded.empty()) return std::nullopt;
    // The first column with any matching name wins. Null names are skipped.
    for (const TChainColumnName& c : kChainColumns)
        for (const char* n : {c.Name, c.Heading, c.Words, c.Other})
            if (n != nullptr && FoldedName(n) == folded) return c.Column;
    return std::nullopt;
}

std::optional<bool> ParseSetByWords(std::string_view text) {
    const std::string folded = FoldedName(text);
    if (folded == FoldedName(kSetByOhms) || folded == FoldedName(kSetByEnteredWord)) return true;
    if (folded == FoldedName(kSetByLineWords)) return false;
    return std::nullopt;
}

std::optional<int32_t> SectionResistance(double length, double diameter, std::string& reason) {
    try {
        return LineResistance(length, diameter);
    } catch (const EMathError&) {
        // A zero diameter gets its own reason; any other fault of LineResistance is reported as
        // out of range.
        reason = diameter == 0.0 ? "при диаметре 0 мм сопротивление участка не вычисляется"
                                 : "сопротивление участка по этой длине и диаметру вне допустимого диапазона";
        return std::nullopt;
    }
}

std::optional<TChoke> ChokeOfNominalOhms(int32_t ohms) {
    // The nominal value is compared with half the loop resistance in integer division. The first
    // matching choke in this order is returned.
    for (const TChoke c : {TChoke::R24, TChoke::R16, TChoke::R6, TChoke::None})
        if (ChokeLoopOhms(c) / 2 == ohms) return c;
    return std::nullopt;
}

} // namespace dp
