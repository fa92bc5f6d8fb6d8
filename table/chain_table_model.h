#pragma once
// The chain table as the toolkit's model: one row per regenerator, its inputs (editable) and its
// results (read-only) in the columns of TColumn. The model holds a copy of the inputs and the texts
// of the results shown with them; the window gives it both after every painting of the results.
// Results are rounded as the schematic rounds them; an input shows its exact value when edited and
// copied.
#include "calc/chain_inputs.h"
#include "calc/results.h"
#include "table/chain_edits.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace dp {

class TChainTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TChainTableModel(QObject* parent = nullptr);

    // Takes the inputs and the results shown with them. Results that are not those of these inputs
    // (none yet, a calculation that faulted or was cancelled, inputs changed since) are not shown: their
    // cells read "?". The refusals are cleared.
    void SetChain(const TChainInputs& inputs, const TResults* results, bool resultsOfInputs);
    const TChainInputs& Inputs() const { return inputs_; }
    bool ResultsShown() const { return resultsShown_; }

    // The cells that refused a text, each saying why; until the next SetChain or SetRefusals.
    void SetRefusals(std::vector<TRefusal> refusals);
    const std::vector<TRefusal>& Refusals() const { return refusals_; }
    const TRefusal* RefusalAt(int row, TColumn column) const;

    // The colour of the text of a refused cell, readable on the view's background.
    void SetMarkColor(const QColor& color);

    // Called with the text typed into a cell (setData); the window works out and applies the change.
    std::function<void(TCell cell, const QString& text)> OnEdit;

    // What a cell shows, and what it gives to the clipboard: an input's exact value, a result as shown.
    QString DisplayText(int row, TColumn column) const;
    QString CopyText(int row, TColumn column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    using TRowTexts = std::array<QString, kColumnCount>;
    TRowTexts RowTexts(int row, const TResults* results) const;

    TChainInputs inputs_;
    std::vector<TRowTexts> texts_; // what each cell shows
    bool resultsShown_ = false;
    std::vector<TRefusal> refusals_;
    std::map<std::pair<int, int>, size_t> refusalIndex_; // (row, column) -> refusals_
    QColor markColor_{0xB0, 0x00, 0x00};
};

} // namespace dp
