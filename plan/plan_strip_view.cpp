/*
 * Wraps the plan strip in a focusable widget that keeps a shared plan, the line's places along the
 * strip, a placeholder text and the index of the selected chain. Each paint, click and chain
 * lookup rebuilds the style from the current palette and font and lays the whole plan out in the
 * widget's rect less a 4-pixel margin, so drawing and hit-testing always agree. Mouse and key
 * input change the selection through SetSelected and then emit ChainClicked; double clicks and
 * Enter emit ChainActivated. SetSelected itself emits nothing, so an owner can call it back
 * without a loop.
 */
#include "plan/plan_strip_view.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>

namespace dp {

TPlanStripView::TPlanStripView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Линия и профили напряжения"));
    setAccessibleDescription(QStringLiteral("Линия с пунктами питания и напряжения регенераторов каждой "
                                            "цепочки. Стрелки — выбрать цепочку, Enter — открыть её"));
    // The widget promises to paint every pixel itself, which is why paintEvent fills the whole
    // rect before anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPlanStripView::SetPlan(std::shared_ptr<const TFeedingPlan> plan,
                             std::shared_ptr<const TStripLine> line) {
    plan_ = std::move(plan);
    line_ = std::move(line);
    // A selection is kept across plans only while its index still names a chain; no plan, or too
    // few chains, clears it to -1.
    if (!plan_ || selected_ >= static_cast<int>(plan_->Chains.size())) selected_ = -1;
    update();
}

void TPlanStripView::SetPlaceholder(const QString& text) {
    placeholder_ = text;
    update();
}

void TPlanStripView::SetSelected(int chain) {
    // Returns before repainting when nothing changes, so callers may set the same chain again at
    // no cost.
    if (chain == selected_) return;
    selected_ = chain;
    update();
}

QRectF TPlanStripView::Area() const {
    return QRectF(rect()).adjusted(4, 4, -4, -4);
}

// Uses the same area, style and whole-plan part as paintEvent, so an x maps to the chain drawn
// there.
int TPlanStripView::ChainAt(QPoint point) const {
    if (!plan_ || !line_) return -1;
    TStripPart part = WholePlan(*plan_);
    const TStripLayout layout(Area(), *plan_, *line_, part, WindowStripStyle(palette(), font()), this);
    return layout.ChainAt(point.x());
}

std::pair<double, double> TPlanStripView::Span(int chain) const {
    const TStripLayout layout(Area(), *plan_, *line_, WholePlan(*plan_), WindowStripStyle(palette(), font()),
                              this);
    return layout.Span(chain);
}

QSize TPlanStripView::sizeHint() const {
    const int line = QFontMetrics(font()).height();
    // For example, a font 16 pixels high asks for 600 by 208 pixels; the minimum is 200 by 128.
    return {600, line * 13};
}

QSize TPlanStripView::minimumSizeHint() const {
    const int line = QFontMetrics(font()).height();
    return {200, line * 8};
}

void TPlanStripView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const TStripStyle style = WindowStripStyle(palette(), font());
    p.fillRect(rect(), style.Background);
    // The strip is drawn only when the line has at least a start and one more place along it.
    if (plan_ && line_ && line_->At.size() > 1) {
        TStripPart part = WholePlan(*plan_);
        part.Selected = selected_;
        PaintPlanStrip(p, Area(), *plan_, *line_, part, style);
    }
    if (!placeholder_.isEmpty()) {
        // Over the strip where there is one (a plan being computed over the last one), on a plate.
        p.setFont(font());
        const QFontMetrics metrics(font());
        const QRect text = metrics.boundingRect(rect().adjusted(16, 0, -16, 0),
                                                Qt::AlignCenter | Qt::TextWordWrap, placeholder_);
        // The plate behind the text is laid only when a plan is drawn under it; otherwise the
        // background is already plain.
        if (plan_) p.fillRect(text.adjusted(-8, -4, 8, 4), style.Background);
        p.setPen(style.Text);
        p.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignCenter | Qt::TextWordWrap, placeholder_);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(1, 1, -1, -1);
        option.backgroundColor = style.Background;
        this->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }
}

void TPlanStripView::mousePressEvent(QMouseEvent* event) {
    // A click outside every chain's stretch keeps the selection and emits nothing.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const int chain = ChainAt(event->position().toPoint());
    if (chain >= 0) {
        SetSelected(chain);
        emit ChainClicked(chain);
    }
}

void TPlanStripView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    const int chain = ChainAt(event->position().toPoint());
    if (chain >= 0) emit ChainActivated(chain);
}

void TPlanStripView::keyPressEvent(QKeyEvent* event) {
    const int count = plan_ ? static_cast<int>(plan_->Chains.size()) : 0;
    if (count == 0) return QWidget::keyPressEvent(event);
    int chain = selected_;
    switch (event->key()) {
    case Qt::Key_Left:
        // With no selection (-1), Left gives max(0, -2) = 0 and Right gives min(count - 1, 0) = 0,
        // so both start at the first chain; Left at chain 0 stays there and emits nothing.
        chain = std::max(0, selected_ - 1);
        break;
    case Qt::Key_Right:
        chain = std::min(count - 1, selected_ + 1);
        break;
    case Qt::Key_Home:
        chain = 0;
        break;
    case Qt::Key_End:
        chain = count - 1;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (selected_ >= 0) emit ChainActivated(selected_);
        return;
    default:
        return QWidget::keyPressEvent(event);
    }
    if (chain != selected_) {
        SetSelected(chain);
        emit ChainClicked(chain);
    }
}

void TPlanStripView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The style is derived from the palette and font at each paint, so a repaint is all that such
    // a change needs.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) update();
}

} // namespace dp
