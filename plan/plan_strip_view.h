#pragma once
// The strip of plan/plan_strip.h as a widget of the plan window: a click on a chain's stretch selects
// it; with the focus, the arrows, Home and End move the selection and Enter opens the chain.
#include "calc/plan.h"
#include "plan/plan_strip.h"

#include <QString>
#include <QWidget>

#include <memory>

namespace dp {

class TPlanStripView final : public QWidget {
    Q_OBJECT

public:
    explicit TPlanStripView(QWidget* parent = nullptr);

    // The plan shown (none: the placeholder text) and the line's places along the strip.
    void SetPlan(std::shared_ptr<const TFeedingPlan> plan, std::shared_ptr<const TStripLine> line);
    // The text shown where there is no plan to draw.
    void SetPlaceholder(const QString& text);
    QString Placeholder() const { return placeholder_; }
    // The chain highlighted (0-based), -1 for none.
    void SetSelected(int chain);
    int Selected() const { return selected_; }
    // The chain under a point of the widget; -1 for none.
    int ChainAt(QPoint point) const;
    // The device span of chain i in the widget now.
    std::pair<double, double> Span(int chain) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void ChainClicked(int chain);
    void ChainActivated(int chain);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRectF Area() const;
    std::shared_ptr<const TFeedingPlan> plan_;
    std::shared_ptr<const TStripLine> line_;
    QString placeholder_;
    int selected_ = -1;
};

} // namespace dp
