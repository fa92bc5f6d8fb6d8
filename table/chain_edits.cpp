#include "table/chain_edits.h"

#include "calc/solver.h"
#include "util/math_errors.h"
#include "util/uStrUtils.h"

#include <QStringList>

#include <algorithm>
#include <map>

namespace dp {

namespace {

QString Words(const char* text) {
    return QString::fromUtf8(text);
}

// The values one row takes, each with the text it came from (for a refusal).
struct TRowValues {
    std::optional<int32_t> RR;
    std::optional<bool> Entered;
    std::optional<double> Length;
    std::optional<double> Diameter;
    std::optional<double> Power;
    std::map<TColumn, QString> Texts;
};

bool ParseInteger(const QString& text, int32_t& value) {
    return TryStrToInt(text.trimmed().toStdString(), value);
}

// Either decimal separator: a point always, as the dialogs take it, and a comma too where the
// locale's separator is the point.
bool ParseReal(const QString& text, double& value) {
    const std::string t = text.trimmed().toStdString();
    return TryStrToFloatDot(t, value) || TryStrToFloatAnySeparator(t, value);
}

std::optional<bool> ParseSetBy(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(Words(kSetByEntered), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(Words(kSetByComputed), Qt::CaseInsensitive) == 0) return false;
    return std::nullopt;
}

// A value of some column: a header cell holds none.
bool IsAnyValue(const QString& text) {
    int32_t i = 0;
    double d = 0;
    return ParseInteger(text, i) || ParseReal(text, d) || ParseSetBy(text);
}

// Takes the text of one cell into the row's values; the reason when it means nothing there.
std::optional<QString> Take(TRowValues& v, TColumn column, const QString& text) {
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
    try {
        return LineResistance(length, diameter);
    } catch (const EMathError&) {
        reason = diameter == 0.0 ? Words("при диаметре 0 мм сопротивление участка не вычисляется")
                                 : Words("сопротивление участка по этой длине и диаметру вне допустимого "
                                         "диапазона");
        return std::nullopt;
    }
}

void Refuse(TTableChange& out, int row, TColumn column, const TRowValues& v, const QString& reason) {
    const auto text = v.Texts.find(column);
    out.Refused.push_back({row, column, text != v.Texts.end() ? text->second : QString(), reason});
}

// Applies a row's values to its inputs. A length and diameter are taken together and only when they
// give a resistance; then the resistance: a typed one is entered, otherwise the length and diameter
// compute it; the "how set" word decides where it is given.
void ApplyRow(TRegInputs& r, const TRowValues& v, int row, TTableChange& out) {
    bool lineTaken = false;
    if (v.Length || v.Diameter) {
        const double length = v.Length.value_or(r.RR_LEN);
        const double diameter = v.Diameter.value_or(r.RR_DIA);
        QString reason;
        if (ResistanceOf(length, diameter, reason)) {
            r.RR_LEN = length;
            r.RR_DIA = diameter;
            lineTaken = true;
            out.Taken += (v.Length ? 1 : 0) + (v.Diameter ? 1 : 0);
        } else {
            if (v.Length) Refuse(out, row, TColumn::Length, v, reason);
            if (v.Diameter) Refuse(out, row, TColumn::Diameter, v, reason);
        }
    }
    if (v.Entered == false) {
        QString reason;
        if (const std::optional<int32_t> computed = ResistanceOf(r.RR_LEN, r.RR_DIA, reason)) {
            r.RR = *computed;
            r.RR_ENT = false;
            out.Taken += 1 + (v.RR ? 1 : 0); // a resistance given beside it is the one computed
        } else {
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
    for (const auto& [row, values] : rows)
        ApplyRow(out.After.Regs.at(static_cast<size_t>(row)), values, row, out);
}

} // namespace

std::optional<QString> CheckCellText(TColumn column, const QString& text) {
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
        if (c.Row < 0 || c.Row >= static_cast<int>(before.Regs.size())) continue;
        if (!IsInputColumn(c.Column)) {
            ++out.ResultCells;
            continue;
        }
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
    std::vector<int> targets = rows;
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    std::erase_if(targets, [&](int r) { return r < 0 || r >= static_cast<int>(before.Regs.size()); });
    if (targets.empty()) return out;
    int source = targets.front();
    if (targets.size() == 1) {
        if (source == 0) return out; // the first row has none above it
        source -= 1;
    } else {
        targets.erase(targets.begin());
    }
    const TRegInputs& from = before.Regs[static_cast<size_t>(source)];
    std::map<int, TRowValues> values;
    for (const int row : targets) {
        TRowValues& v = values[row];
        for (const TColumn c : columns) {
            if (!IsInputColumn(c)) {
                ++out.ResultCells;
                continue;
            }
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

int TBlock::Cells() const {
    int n = 0;
    for (const auto& row : Rows) n += static_cast<int>(row.size());
    return n;
}

TBlock ParseBlock(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    QStringList lines = t.split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast(); // the end of the last row
    TBlock block;
    for (const QString& line : lines) {
        std::vector<QString> cells;
        for (QString cell : line.split(u'\t')) {
            // A spreadsheet quotes a cell that holds quotes, tabs or line ends.
            if (cell.size() >= 2 && cell.startsWith(u'"') && cell.endsWith(u'"'))
                cell = cell.mid(1, cell.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
            cells.push_back(cell);
        }
        block.Rows.push_back(std::move(cells));
    }
    if (block.Rows.size() > 1) {
        const std::vector<QString>& first = block.Rows.front();
        const bool anyText =
            std::any_of(first.begin(), first.end(), [](const QString& c) { return !c.trimmed().isEmpty(); });
        const bool anyValue = std::any_of(first.begin(), first.end(), IsAnyValue);
        if (anyText && !anyValue) {
            block.Rows.erase(block.Rows.begin());
            block.HeaderSkipped = true;
        }
    }
    return block;
}

TTableChange PasteBlock(const TChainInputs& before, const TBlock& block, int row, TColumn column) {
    TTableChange out = Unchanged(before);
    std::vector<TRegInputs>& regs = out.After.Regs;
    if (row < 0 || row > static_cast<int>(regs.size())) return out;
    const int rows = static_cast<int>(block.Rows.size());
    const int reach = std::min(row + rows, MaxRegs);
    // Every added regenerator starts as a copy of the chain's last one, as "+" makes it.
    const TRegInputs last = regs.empty() ? TRegInputs{} : regs.back();
    while (static_cast<int>(regs.size()) < reach) {
        regs.push_back(last);
        ++out.RowsAdded;
    }
    out.RowsDropped = std::max(0, row + rows - MaxRegs);
    std::map<int, TRowValues> values;
    for (int i = 0; i < rows && row + i < MaxRegs; ++i) {
        const std::vector<QString>& cells = block.Rows[static_cast<size_t>(i)];
        for (int j = 0; j < static_cast<int>(cells.size()); ++j) {
            const QString& text = cells[static_cast<size_t>(j)];
            const int c = static_cast<int>(column) + j;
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
    return out;
}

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
