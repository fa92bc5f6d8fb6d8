/*
 * Presents a shared plan as a flat, read-only table with one row per chain and a fixed set of
 * columns. The cell texts, tooltips and headings come from the plan-words helpers; this model only
 * maps rows, columns and roles onto them. SetPlan replaces the plan inside a model reset, so
 * attached views drop their rows and read everything again.
 */
#include "plan/plan_table_model.h"

#include "calc/limits.h"
#include "calc/plan_words.h"

namespace dp {

TPlanTableModel::TPlanTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void TPlanTableModel::SetPlan(std::shared_ptr<const TFeedingPlan> plan, int regenerators) {
    beginResetModel();
    plan_ = std::move(plan);
    regenerators_ = regenerators;
    endResetModel();
}

int TPlanTableModel::rowCount(const QModelIndex& parent) const {
    // A null plan gives no rows; the table has no child rows under any index.
    if (parent.isValid() || !plan_) return 0;
    return static_cast<int>(plan_->Chains.size());
}

int TPlanTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kPlanColumnCount;
}

QVariant TPlanTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !plan_ || index.row() >= rowCount()) return {};
    const auto column = static_cast<TPlanColumn>(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // The cell helper takes the chain's 1-based number, while the tooltip helper below takes
        // the 0-based row.
        return PlanCellText(*plan_, index.row() + 1, column);
    case Qt::ToolTipRole:
        return QString::fromStdString(ChainText(*plan_, index.row()));
    case Qt::TextAlignmentRole: {
        // Columns of words are left-aligned; the other columns, holding figures, are right-aligned
        // so that their digits line up.
        const bool words = column == TPlanColumn::Point || column == TPlanColumn::Direction ||
                           column == TPlanColumn::Regenerators || column == TPlanColumn::Limit;
        return QVariant::fromValue(
            Qt::Alignment(words ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter));
    }
    default:
        return {};
    }
}

QVariant TPlanTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only the column headings have texts; rows have none, and the view hides its vertical header.
    if (orientation != Qt::Horizontal || section < 0 || section >= kPlanColumnCount) return {};
    const auto column = static_cast<TPlanColumn>(section);
    switch (role) {
    case Qt::DisplayRole:
        return PlanColumnHeading(column);
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        return PlanColumnWords(column);
    default:
        return {};
    }
}

} // namespace dp
