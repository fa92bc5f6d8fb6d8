#pragma once
// The plan as the toolkit's model: one row per chain, the columns of plan/plan_columns.h, read-only.
#include "calc/plan.h"
#include "plan/plan_columns.h"

#include <QAbstractTableModel>

#include <memory>

namespace dp {

class TPlanTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TPlanTableModel(QObject* parent = nullptr);

    // Shows plan (none: no rows) of a line of that many regenerators.
    void SetPlan(std::shared_ptr<const TFeedingPlan> plan, int regenerators);
    const TFeedingPlan* Plan() const { return plan_.get(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const TFeedingPlan> plan_;
    int regenerators_ = 0;
};

} // namespace dp
