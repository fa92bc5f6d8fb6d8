/*
 * Turns edits of the chain table into a TTableChange: typing into a cell, filling many cells with
 * one text, filling down, and pasting a block of CSV or tab-separated text. Each edit starts from
 * a copy of the inputs (Unchanged) and collects per-row values with Take. ApplyRows then applies
 * them in row order through ApplyRow, which keeps length, diameter and resistance consistent and
 * counts taken and refused cells. ParseBlock reads a pasted block, with or without a header of
 * column names. PasteBlock lands that block at a row and column, adding regenerators where needed,
 * and a paste with a refusal changes nothing.
 */
#include "table/chain_edits.h"

#include "calc/chain_columns.h"
#include "util/delimited_text.h"
#include "util/uStrUtils.h"

#include <QStringList>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace dp {

namespace {

QString Words(const char* text) {
    return QString::fromUtf8(text);
}

// The table's columns among the chain's (calc/chain_columns.h), in the table's order.
constexpr TChainColumn kChainColumnOf[kColumnCount] = {
    TChainColumn::Resistance,  TChainColumn::SetBy,      TChainColumn::Length,
    TChainColumn::Diameter,    TChainColumn::Power,      TChainColumn::SectionCurrent,
    TChainColumn::SectionDrop, TChainColumn::RegVoltage, TChainColumn::RegCurrent,
};

// The values one row takes, each with the text it came from (for a refusal).
struct TRowValues {
    // Each value is set only when its column had text in the row; an unset one leaves that input
    // alone.
    std::optional<int32_t> RR;
    std::optional<bool> Entered;
    std::optional<double> Length;
    std::optional<double> Diameter;
    std::optional<double> Power;
    // The text each value came from, by column, quoted back when the value is refused.
    std::map<TColumn, QString> Texts;
};

bool ParseInteger(const QString& text, int32_t& value) {
    return TryStrToInt(text.trimmed().toStdString(), value);
}

// Either decimal separator: a point always, as the dialogs take it, and a comma too where the
// locale's separator is the point.
bool ParseReal(const QString& text, double& value) {
    // Trimming first lets spaces around a pasted value still parse.
    const std::string t = text.trimmed().toStdString();
    return TryStrToFloatDot(t, value) || TryStrToFloatAnySeparator(t, value);
}

// The table's words, and the CSV's "в омах".
std::optional<bool> ParseSetBy(const QString& text) {
    return ParseSetByWords(text.toStdString());
}

// A value of some column: a header cell holds none.
bool IsAnyValue(const QString& text) {
    // A first row with even one such cell is a row of values, not a header.
    int32_t i = 0;
    double d = 0;
    return ParseInteger(text, i) || ParseReal(text, d) || ParseSetBy(text);
}

// Takes the text of one cell into the row's values; the reason when it means nothing there.
std::optional<QString> Take(TRowValues& v, TColumn column, const QString& text) {
    // The check runs first, so the parses below only ever see text that is known to parse and need
    // no check of their own.
    if (std::optional<QString> reason = CheckCellText(column, text)) return reason;
    v.Texts[column] = text;
    switch (column) {
    case TColumn::Resistance: {
        int32_t n = 0;
        ParseInteger(text, n);
        v.RR = n;
        break;
    }
    case TColumn::SetBy:
        v.Entered = ParseSetBy(text);
        break;
    case TColumn::Length:
    case TColumn::Diameter:
    case TColumn::Power: {
        double d = 0;
        ParseReal(text, d);
        (column == TColumn::Length ? v.Length : column == TColumn::Diameter ? v.Diameter : v.Power) = d;
        break;
    }
    default:
        break;
    }
    return std::nullopt;
}

// The resistance of a section of this length and diameter, or the reason it has none.
std::optional<int32_t> ResistanceOf(double length, double diameter, QString& reason) {
    std::string words;
    // On failure the words of SectionResistance become the reason of the refusal.
    const std::optional<int32_t> ohms = SectionResistance(length, diameter, words);
    if (!ohms) reason = QString::fromStdString(words);
    return ohms;
}

void Refuse(TTableChange& out, int row, TColumn column, const TRowValues& v, const QString& reason) {
    const auto text = v.Texts.find(column);
    out.Refused.push_back({row, column, text != v.Texts.end() ? text->second : QString(), reason});
}

// Applies a row's values to its inputs. A length and diameter are taken together and only when they
// give a resistance; then the resistance: a typed one is entered, otherwise the length and diameter
// compute it; the "how set" word decides where it is given.
void ApplyRow(TRegInputs& r, const TRowValues& v, int row, TTableChange& out) {
    // True once this row's length and diameter were taken, so the resistance must follow them
    // unless the row sets it another way.
    bool lineTaken = false;
    if (v.Length || v.Diameter) {
        // A missing half of the pair comes from the inputs: a row with only a length is checked
        // against the present diameter.
        const double length = v.Length.value_or(r.RR_LEN);
        const double diameter = v.Diameter.value_or(r.RR_DIA);
        QString reason;
        if (ResistanceOf(length, diameter, reason)) {
            r.RR_LEN = length;
            r.RR_DIA = diameter;
            lineTaken = true;
            // Each of the two columns given counts as one taken cell.
            out.Taken += (v.Length ? 1 : 0) + (v.Diameter ? 1 : 0);
        } else {
            // Both given cells are refused with the same reason, and the inputs keep their old
            // pair.
            if (v.Length) Refuse(out, row, TColumn::Length, v, reason);
            if (v.Diameter) Refuse(out, row, TColumn::Diameter, v, reason);
        }
    }
    // True only when the "computed" word was given; an unset optional compares unequal to false.
    if (v.Entered == false) {
        QString reason;
        // The pair now in the inputs is used, which is the new pair when it was just taken.
        if (const std::optional<int32_t> computed = ResistanceOf(r.RR_LEN, r.RR_DIA, reason)) {
            r.RR = *computed;
            r.RR_ENT = false;
            out.Taken += 1 + (v.RR ? 1 : 0); // a resistance given beside it is the one computed
        } else {
            // Without a computable pair, the word is refused, and so is a resistance given beside
            // it.
            Refuse(out, row, TColumn::SetBy, v, reason);
            if (v.RR) Refuse(out, row, TColumn::Resistance, v, reason);
        }
    } else if (v.RR) {
        r.RR = *v.RR;
        r.RR_ENT = true;
        out.Taken += 1 + (v.Entered ? 1 : 0);
    } else if (v.Entered) {
        r.RR_ENT = true;
        ++out.Taken;
    } else if (lineTaken) {
        QString reason;
        r.RR = *ResistanceOf(r.RR_LEN, r.RR_DIA, reason);
        r.RR_ENT = false;
    }
    if (v.Power) {
        r.RL_P = *v.Power;
        ++out.Taken;
    }
}

TTableChange Unchanged(const TChainInputs& before) {
    TTableChange out;
    out.After = before;
    return out;
}

void ApplyRows(TTableChange& out, const std::map<int, TRowValues>& rows) {
    // std::map visits the rows in ascending order; each index was kept inside the chain, or added
    // by PasteBlock, before it reached the map.
    for (const auto& [row, values] : rows)
        ApplyRow(out.After.Regs.at(static_cast<size_t>(row)), values, row, out);
}

} // namespace

std::optional<QString> CheckCellText(TColumn column, const QString& text) {
    // Result columns are refused before the emptiness check, so even an empty text names why.
    if (!IsInputColumn(column)) return Words("результат вычисляется, его не вводят");
    if (text.trimmed().isEmpty()) return Words("пустое значение");
    switch (column) {
    case TColumn::Resistance: {
        int32_t n = 0;
        if (!ParseInteger(text, n)) return Words("не целое число");
        break;
    }
    case TColumn::SetBy:
        if (!ParseSetBy(text))
            return Words("ожидается «") + Words(kSetByEntered) + Words("» или «") + Words(kSetByComputed) +
                   Words("»");
        break;
    default: {
        double d = 0;
        if (!ParseReal(text, d)) return Words("не число");
        break;
    }
    }
    return std::nullopt;
}

// For a result column, CheckCellText always returns a reason, so the dereference holds.
TTableChange EditCell(const TChainInputs& before, TCell cell, const QString& text) {
    if (!IsInputColumn(cell.Column)) {
        TTableChange out = Unchanged(before);
        out.Refused.push_back({cell.Row, cell.Column, text, *CheckCellText(cell.Column, text)});
        return out;
    }
    return FillCells(before, {cell}, text);
}

TTableChange FillCells(const TChainInputs& before, const std::vector<TCell>& cells, const QString& text) {
    TTableChange out = Unchanged(before);
    std::map<int, TRowValues> rows;
    for (const TCell& c : cells) {
        // Cells outside the chain are skipped and not counted.
        if (c.Row < 0 || c.Row >= static_cast<int>(before.Regs.size())) continue;
        if (!IsInputColumn(c.Column)) {
            ++out.ResultCells;
            continue;
        }
        // Gathering by row first lets a length and a diameter given together be checked as one
        // pair.
        TRowValues& v = rows[c.Row];
        if (std::optional<QString> reason = Take(v, c.Column, text))
            out.Refused.push_back({c.Row, c.Column, text, *reason});
    }
    ApplyRows(out, rows);
    return out;
}

TTableChange FillDown(const TChainInputs& before, const std::vector<int>& rows,
                      const std::vector<TColumn>& columns) {
    TTableChange out = Unchanged(before);
    // Sorting, removing repeats and dropping rows outside the chain makes the order and repeats of
    // the selection irrelevant.
    std::vector<int> targets = rows;
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    std::erase_if(targets, [&](int r) { return r < 0 || r >= static_cast<int>(before.Regs.size()); });
    if (targets.empty()) return out;
    // One row copies the row above it, and several rows copy the topmost. Rows {5, 3, 4} give
    // source 3 and targets 4 and 5; {3} alone takes row 2.
    int source = targets.front();
    if (targets.size() == 1) {
        if (source == 0) return out; // the first row has none above it
        source -= 1;
    } else {
        targets.erase(targets.begin());
    }
    // The source is read from before, not from out.After, so every target gets its values as they
    // were before the fill.
    const TRegInputs& from = before.Regs[static_cast<size_t>(source)];
    std::map<int, TRowValues> values;
    for (const int row : targets) {
        TRowValues& v = values[row];
        for (const TColumn c : columns) {
            if (!IsInputColumn(c)) {
                ++out.ResultCells;
                continue;
            }
            // The value's text as the table shows it, quoted if the value is refused.
            v.Texts[c] = InputText(from, c);
            switch (c) {
            case TColumn::Resistance:
                v.RR = from.RR;
                break;
            case TColumn::SetBy:
                v.Entered = from.RR_ENT;
                break;
            case TColumn::Length:
                v.Length = from.RR_LEN;
                break;
            case TColumn::Diameter:
                v.Diameter = from.RR_DIA;
                break;
            case TColumn::Power:
                v.Power = from.RL_P;
                break;
            default:
                break;
            }
        }
    }
    ApplyRows(out, values);
    return out;
}

TColumnName FindColumnName(const QString& name) {
    const std::optional<TChainColumn> named = FindChainColumn(name.toStdString());
    // Known tells whether the name is a chain column; Column is where that column sits in this
    // table, none when the table lacks it.
    if (!named) return {};
    for (int c = 0; c < kColumnCount; ++c)
        if (kChainColumnOf[c] == *named) return {true, static_cast<TColumn>(c)};
    return {true, std::nullopt};
}

namespace {

// One-byte characters are read as UTF-8, two-byte ones as UTF-16.
template <class Char> QString Text(std::basic_string_view<Char> text) {
    if constexpr (sizeof(Char) == 1)
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    else
        return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Only spaces and tabs count as blank, so an empty field is blank.
template <class Char> bool IsBlank(std::basic_string_view<Char> text) {
    for (const Char c : text)
        if (c != Char(' ') && c != Char('\t')) return false;
    return true;
}

template <class Char> TBlock ParseBlockOf(std::basic_string_view<Char> text) {
    using TView = std::basic_string_view<Char>;
    using TStep = typename TDelimitedScanner<Char>::TStep;
    text = WithoutByteOrderMark(text);
    TBlock block;
    const Char separator = GuessFieldSeparator<Char>(
        text, [](TView f) { return FindColumnName(Text(f)).Known; }, Char('\t'));
    TDelimitedScanner<Char> scanner(text, separator);

    // The first row: whether it is a header, and what its cells name; of its cells only those that can
    // land are kept, should it be a row of values.
    std::vector<QString> first;
    std::vector<TColumnName> names;
    bool anyText = false, anyValue = false, anyName = false;
    int firstBeyond = 0;
    // The first row is read before its kind is known. Once a cell shows it to be a row of values,
    // cells past the table's width are only counted.
    if (scanner.Next([&](int j, TView f) {
            const bool blank = IsBlank(f);
            if (j >= kColumnCount && anyValue) { // a row of values: nothing more to learn of its names
                if (!blank) ++firstBeyond;
                return;
            }
            const QString cell = Text(f);
            anyText = anyText || !blank;
            anyValue = anyValue || IsAnyValue(cell);
            // names gets one entry per cell read, with blank cells as unknown.
            names.push_back(blank ? TColumnName{} : FindColumnName(cell));
            anyName = anyName || names.back().Known;
            if (j < kColumnCount)
                first.push_back(cell);
            else if (!blank)
                ++firstBeyond;
        }) != TStep::Row)
        return block;
    const bool more = scanner.Offset() < text.size();
    // A header needs a following row, text in its cells, and no cell that reads as a value; a
    // single line is always values.
    const bool header = more && anyText && !anyValue;
    int width = kColumnCount; // of the cells kept in each row
    // With at least one known name, cells land by name, and width ends after the last usable named
    // column. Unknown names, result columns and repeated names are set aside for PasteBlock.
    if (header && anyName) {
        block.Named = true;
        std::set<int> named;
        width = 0;
        for (size_t j = 0; j < names.size(); ++j) {
            // Names past the table's width have no kept cell, so they are quoted as empty.
            const QString name = first.size() > j ? first[j].trimmed() : QString();
            block.Columns.push_back(std::nullopt);
            if (!names[j].Known) {
                if (!name.isEmpty()) block.Unknown << name;
                continue;
            }
            if (!names[j].Column || !IsInputColumn(*names[j].Column)) {
                block.NotPasted << name;
                continue;
            }
            // A repeated column is set aside, and its first occurrence keeps the place.
            if (!named.insert(static_cast<int>(*names[j].Column)).second) {
                block.Twice << name;
                continue;
            }
            block.Columns.back() = names[j].Column;
            width = static_cast<int>(j) + 1;
        }
    } else if (header) {
        // A header with no known name is dropped, and the rows land by position.
        block.HeaderSkipped = true;
    } else {
        block.Rows.push_back(std::move(first));
        block.CellsBeyond = firstBeyond;
    }

    // The rows: kept up to MaxRegs, counted beyond; blank rows at the end are none.
    int64_t rows = static_cast<int64_t>(block.Rows.size());
    // Row numbers count from 1; the first row counts when it is a row of values with text.
    int64_t lastWithText = anyText && !header ? 1 : 0;
    int beyondKept = block.CellsBeyond; // of the rows up to the last with text
    for (;;) {
        bool text = false;
        TStep step;
        // After MaxRegs rows, rows are only scanned for text, so a huge paste keeps no more rows
        // than the chain can take but still counts them.
        if (rows < MaxRegs) {
            std::vector<QString> cells;
            int beyond = 0;
            step = scanner.Next([&](int j, TView f) {
                const bool blank = IsBlank(f);
                text = text || !blank;
                // Only cells up to width are kept; in a named block, only those under a usable
                // column, with the gaps left as empty texts by the resize.
                if (j < width) {
                    if (!block.Named || block.Columns[static_cast<size_t>(j)]) {
                        cells.resize(static_cast<size_t>(j) + 1);
                        cells.back() = Text(f);
                    }
                } else if (!blank && !block.Named) {
                    ++beyond;
                }
            });
            if (step != TStep::Row) break;
            block.Rows.push_back(std::move(cells));
            block.CellsBeyond += beyond;
        } else {
            step = scanner.Next([&](int, TView f) { text = text || !IsBlank(f); });
            if (step != TStep::Row) break;
        }
        ++rows;
        // Only a row with text moves the end of the block, and the beyond count is recorded there,
        // so blank trailing rows add nothing.
        if (text) {
            lastWithText = rows;
            beyondKept = block.CellsBeyond;
        }
    }
    // Rows "text, blank, text, blank, blank" give a RowCount of 3 and keep three rows.
    block.RowCount = lastWithText;
    if (static_cast<int64_t>(block.Rows.size()) > lastWithText)
        block.Rows.resize(static_cast<size_t>(lastWithText));
    block.CellsBeyond = beyondKept;
    return block;
}

// A paste refused whole keeps the inputs as they were.
TTableChange WholeOrNothing(TTableChange change, const TChainInputs& before) {
    // After a refusal the inputs and counts are reset, while the refusals and the fault stay for
    // the message.
    if (change.Refusing()) {
        change.After = before;
        change.Taken = 0;
        change.RowsAdded = 0;
    }
    return change;
}

} // namespace

TBlock ParseBlock(QStringView text) {
    // A QString's text is scanned as 16-bit UTF-16 units.
    return ParseBlockOf(std::u16string_view(text.utf16(), static_cast<size_t>(text.size())));
}

TBlock ParseBlock(std::string_view utf8) {
    return ParseBlockOf(utf8);
}

TTableChange PasteBlock(const TChainInputs& before, const TBlock& block, int row, TColumn column) {
    TTableChange out = Unchanged(before);
    std::vector<TRegInputs>& regs = out.After.Regs;
    // A paste may start just past the last row, which appends rows; a start further down changes
    // nothing.
    if (row < 0 || row > static_cast<int>(regs.size())) return out;
    // Unknown names are reported first, then repeated ones, then a header that names only result
    // columns.
    if (!block.Unknown.isEmpty())
        out.Fault = Words("не известны столбцы ") + QuotedNames(block.Unknown);
    else if (!block.Twice.isEmpty())
        out.Fault = Words("столбцы названы дважды: ") + QuotedNames(block.Twice);
    else if (block.Named && std::none_of(block.Columns.begin(), block.Columns.end(),
                                         [](const std::optional<TColumn>& c) { return c.has_value(); }))
        out.Fault = Words("нет столбцов исходных данных, только ") + QuotedNames(block.NotPasted);
    // Rows past MaxRegs are counted: 10 rows pasted at row MaxRegs - 5 give 5.
    out.RowsBeyond = std::max<int64_t>(0, row + block.RowCount - MaxRegs);
    if (out.Refusing()) return out;
    const int rows = static_cast<int>(block.RowCount);
    // Every added regenerator starts as a copy of the chain's last one, as "+" makes it.
    const TRegInputs last = regs.empty() ? TRegInputs{} : regs.back();
    while (static_cast<int>(regs.size()) < row + rows) {
        regs.push_back(last);
        ++out.RowsAdded;
    }
    out.CellsBeyond = block.CellsBeyond;
    std::map<int, TRowValues> values;
    for (int i = 0; i < rows; ++i) {
        const std::vector<QString>& cells = block.Rows[static_cast<size_t>(i)];
        for (int j = 0; j < static_cast<int>(cells.size()); ++j) {
            const QString& text = cells[static_cast<size_t>(j)];
            // A positional block lands from the given column rightwards; a named block lands under
            // its header's columns.
            int c = static_cast<int>(column) + j;
            if (block.Named) {
                if (!block.Columns[static_cast<size_t>(j)]) continue;
                c = static_cast<int>(*block.Columns[static_cast<size_t>(j)]);
            }
            if (text.trimmed().isEmpty()) {
                ++out.EmptyCells;
            } else if (c >= kColumnCount) {
                ++out.CellsBeyond;
            } else if (!IsInputColumn(static_cast<TColumn>(c))) {
                ++out.ResultCells;
            } else if (std::optional<QString> reason = Take(values[row + i], static_cast<TColumn>(c), text)) {
                out.Refused.push_back({row + i, static_cast<TColumn>(c), text, *reason});
            }
        }
    }
    ApplyRows(out, values);
    return WholeOrNothing(std::move(out), before);
}

TTableChange PasteIntoCells(const TChainInputs& before, const std::vector<TCell>& cells,
                            const QString& text) {
    // Unlike typing into several cells through FillCells, one refusal here keeps every cell as it
    // was.
    return WholeOrNothing(FillCells(before, cells, text), before);
}

QString ColumnHeading(TColumn column) {
    return Words(ChainColumn(kChainColumnOf[static_cast<int>(column)]).Heading);
}

QString ColumnWords(TColumn column) {
    const TChainColumnName& c = ChainColumn(kChainColumnOf[static_cast<int>(column)]);
    // The column's words where it has them, else its name.
    return Words(c.Words != nullptr ? c.Words : c.Name);
}

QString QuotedNames(const QStringList& names) {
    // Names "A" and "B" give «A», «B».
    return Words("«") + names.join(Words("», «")) + Words("»");
}

// The text an input cell shows; a result column gives empty text.
QString InputText(const TRegInputs& r, TColumn column) {
    switch (column) {
    case TColumn::Resistance:
        return QString::number(r.RR);
    case TColumn::SetBy:
        return Words(r.RR_ENT ? kSetByEntered : kSetByComputed);
    case TColumn::Length:
        return QString::fromStdString(FormatGeneral(r.RR_LEN));
    case TColumn::Diameter:
        return QString::fromStdString(FormatGeneral(r.RR_DIA));
    case TColumn::Power:
        return QString::fromStdString(FormatGeneral(r.RL_P));
    default:
        return {};
    }
}

} // namespace dp
