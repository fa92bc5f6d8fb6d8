/*
 * Serves the chain table to views as a flat Qt model. SetChain keeps a copy of the inputs and
 * builds the texts of all nine columns of each row once, so data() only looks them up and adds
 * tooltips, fonts and warning icons. Results go into the texts only when the caller says they
 * belong to these inputs; otherwise result cells read "?". Refusals are indexed by (row, column)
 * for data()'s per-cell lookups and last until the next SetChain or SetRefusals. setData writes
 * nothing: it hands the cell and text to OnEdit, and new inputs come back through SetChain.
 */
#include "table/chain_table_model.h"

#include "calc/limits.h"
#include "util/math_errors.h"
#include "util/uStrUtils.h"

#include <QApplication>
#include <QFont>
#include <QStringList>
#include <QStyle>

#include <algorithm>

namespace dp {

namespace {

QString Words(const char* text) {
    return QString::fromUtf8(text);
}

constexpr const char* kUnknown = "?";

// A result rounded as the schematic rounds it; "?" for a value the rounding cannot take.
QString Rounded(int digits, double value, bool milli) {
    try {
        return QString::fromStdString(RoundToStr(digits, milli ? ToMilli(value) : value));
    } catch (const EMathError&) {
        return Words(kUnknown);
    }
}

} // namespace

TChainTableModel::TChainTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// Builds every text of one row: four inputs exactly, the power rounded to one digit, and the four
// results taken from results->Regs. The row must lie within inputs_.Regs, which is why SetChain
// assigns inputs_ before calling this.
TChainTableModel::TRowTexts TChainTableModel::RowTexts(int row, const TResults* results) const {
    const TRegInputs& r = inputs_.Regs[static_cast<size_t>(row)];
    TRowTexts t;
    for (const TColumn c : {TColumn::Resistance, TColumn::SetBy, TColumn::Length, TColumn::Diameter})
        t[static_cast<size_t>(c)] = InputText(r, c);
    // The power as the schematic shows it under the regenerator's name; its edit shows every digit.
    t[static_cast<size_t>(TColumn::Power)] = Rounded(1, r.RL_P, false);
    // A null results, or one whose vector is shorter than the chain, gives "?" in the row's result
    // columns: 3 results for 5 regenerators leave rows 3 and 4 without results.
    const bool shown = results != nullptr && row < static_cast<int>(results->Regs.size());
    const TRegResult* g = shown ? &results->Regs[static_cast<size_t>(row)] : nullptr;
    t[static_cast<size_t>(TColumn::SectionCurrent)] = g ? Rounded(1, g->RR_I, true) : Words(kUnknown);
    t[static_cast<size_t>(TColumn::SectionDrop)] = g ? Rounded(0, g->RR_U, false) : Words(kUnknown);
    t[static_cast<size_t>(TColumn::RegVoltage)] = g ? Rounded(1, g->RL_U, false) : Words(kUnknown);
    t[static_cast<size_t>(TColumn::RegCurrent)] = g ? Rounded(1, g->RL_I, true) : Words(kUnknown);
    return t;
}

// Rows are removed before, and inserted after, the other bookkeeping, each inside its begin/end
// pair, so views never see a count that differs from texts_.size(). Going from 5 to 3 regenerators
// removes rows 3 and 4 and then refreshes rows 0 to 2. Going from 3 to 5 inserts rows 3 and 4 with
// their texts already built, then refreshes rows 0 to 2.
void TChainTableModel::SetChain(const TChainInputs& inputs, const TResults* results, bool resultsOfInputs) {
    const int before = static_cast<int>(inputs_.Regs.size());
    const int after = static_cast<int>(inputs.Regs.size());
    if (after < before) {
        beginRemoveRows({}, after, before - 1);
        // inputs_ is cut with texts_, so nothing between begin and end can reach a row the model
        // no longer has.
        inputs_.Regs.resize(static_cast<size_t>(after));
        texts_.resize(static_cast<size_t>(after));
        endRemoveRows();
    }
    refusals_.clear();
    refusalIndex_.clear();
    // Results are shown only when they are given and are said to be of these inputs. The flag also
    // drives the tooltip saying that there are no results.
    resultsShown_ = results != nullptr && resultsOfInputs;
    const TResults* shown = resultsShown_ ? results : nullptr;
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        // inputs_ takes the new chain before the new rows' texts are built, because RowTexts reads
        // each row from inputs_.
        inputs_ = inputs;
        texts_.resize(static_cast<size_t>(after));
        for (int row = before; row < after; ++row) texts_[static_cast<size_t>(row)] = RowTexts(row, shown);
        endInsertRows();
    }
    // Assigned again for the case where the count shrank or stayed the same, when the branch above
    // did not run.
    inputs_ = inputs;
    for (int row = 0; row < std::min(before, after); ++row)
        texts_[static_cast<size_t>(row)] = RowTexts(row, shown);
    // A single signal covers every cell, since a change of any input can change every result.
    if (after > 0) emit dataChanged(index(0, 0), index(after - 1, kColumnCount - 1));
}

// Replaces every refusal at once. A later refusal for the same (row, column) overwrites the index
// of an earlier one, so RefusalAt finds the last of them.
void TChainTableModel::SetRefusals(std::vector<TRefusal> refusals) {
    refusals_ = std::move(refusals);
    refusalIndex_.clear();
    for (size_t i = 0; i < refusals_.size(); ++i)
        refusalIndex_[{refusals_[i].Row, static_cast<int>(refusals_[i].Column)}] = i;
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

const TRefusal* TChainTableModel::RefusalAt(int row, TColumn column) const {
    const auto it = refusalIndex_.find({row, static_cast<int>(column)});
    // The pointer points into refusals_ and holds only until SetRefusals or SetChain replaces that
    // vector.
    return it == refusalIndex_.end() ? nullptr : &refusals_[it->second];
}

void TChainTableModel::SetMarkColor(const QColor& color) {
    markColor_ = color;
    // Only refused cells use the colour, so nothing is repainted when there are none.
    if (!refusals_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

QString TChainTableModel::DisplayText(int row, TColumn column) const {
    if (row < 0 || row >= rowCount()) return {};
    return texts_[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

QString TChainTableModel::CopyText(int row, TColumn column) const {
    if (row < 0 || row >= rowCount()) return {};
    // Input columns go back to InputText for the full value: a power shown rounded to one digit is
    // copied with every digit. A result is copied exactly as shown, "?" included.
    if (IsInputColumn(column)) return InputText(inputs_.Regs[static_cast<size_t>(row)], column);
    return DisplayText(row, column);
}

int TChainTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(texts_.size());
}

int TChainTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant TChainTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumnCount) return {};
    const int row = index.row();
    const auto column = static_cast<TColumn>(index.column());
    const TRegInputs& r = inputs_.Regs[static_cast<size_t>(row)];
    const TRefusal* refusal = RefusalAt(row, column);
    // A length and diameter stay stored while a typed resistance is in force: shown, but set apart.
    const bool idle = r.RR_ENT && (column == TColumn::Length || column == TColumn::Diameter);
    switch (role) {
    case Qt::DisplayRole:
        return DisplayText(row, column);
    case Qt::EditRole:
        return CopyText(row, column);
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole: {
        // Tooltip notes are joined by ". ", and with no notes there is no tooltip. The power note
        // appears only when rounding changed the text.
        QStringList notes;
        if (refusal != nullptr)
            notes << Words("Не принято «") + refusal->Text + Words("»: ") + refusal->Reason +
                         Words("; оставлено прежнее значение");
        if (idle) notes << Words("Не действует: сопротивление участка введено");
        if (column == TColumn::Power && CopyText(row, column) != DisplayText(row, column))
            notes << Words("Точно: ") + CopyText(row, column) + Words(" Вт");
        if (!IsInputColumn(column) && !resultsShown_) notes << Words("Результатов расчёта этих данных нет");
        if (notes.isEmpty()) return {};
        return notes.join(QStringLiteral(". "));
    }
    case Qt::ForegroundRole:
        if (refusal != nullptr) return markColor_;
        return {};
    case Qt::DecorationRole:
        // Seen also while the cell is selected, when its colours are the selection's.
        if (refusal != nullptr) return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return {};
    case Qt::FontRole:
        // Bold marks a refused cell and italic marks an input that a typed resistance overrides; a
        // cell can have both.
        if (refusal != nullptr || idle) {
            QFont f;
            f.setBold(refusal != nullptr);
            f.setItalic(idle);
            return f;
        }
        return {};
    case Qt::TextAlignmentRole:
        if (column == TColumn::SetBy) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant TChainTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= kColumnCount) return {};
        const auto column = static_cast<TColumn>(section);
        switch (role) {
        case Qt::DisplayRole:
            return ColumnHeading(column);
        case Qt::ToolTipRole:
        case Qt::AccessibleTextRole:
            return ColumnWords(column) + (IsInputColumn(column) ? QString() : Words(" (результат)"));
        default:
            return {};
        }
    }
    if (section < 0 || section >= rowCount()) return {};
    switch (role) {
    case Qt::DisplayRole:
        return QStringLiteral("R") + QString::number(section + 1);
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        return Words("Регенератор ") + QString::number(section + 1);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

Qt::ItemFlags TChainTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (IsInputColumn(static_cast<TColumn>(index.column()))) f |= Qt::ItemIsEditable;
    return f;
}

bool TChainTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Returns false for another role, a result column or a missing handler. Otherwise it returns
    // true even when the text will be refused, so the view closes the editor, and the inputs
    // change only when the window applies the change.
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable) || !OnEdit)
        return false;
    OnEdit({index.row(), static_cast<TColumn>(index.column())}, value.toString());
    return true;
}

} // namespace dp
