/*
 * Implements TCanvas, which turns the report's coordinates in points into device units through k_,
 * the device's logical resolution divided by 72. With a painter it paints. Without one, every
 * drawing call returns at once and only the measurements work, so the same layout code can measure
 * before it paints. Texts and marked boxes are kept in drawn_ with page_ and with boxes shifted by
 * the origin, so each box is relative to the printable area.
 */
#include "output/report_canvas.h"

#include "controls/contrast.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainterPath>

namespace dp::report {

TCanvas::TCanvas(QPainter* painter, QPaintDevice& device)
    : p_(painter), device_(device), k_(device.logicalDpiX() / 72.0) {
    // A font is set at once, so measuring works before any section chooses one.
    SetFont(9.0);
}

void TCanvas::SetFont(double pt, bool bold) {
    // The font is built anew on every call, so size and boldness never carry over from the
    // previous one.
    font_ = QFont(QString::fromLatin1(kSansFamily));
    font_.setPointSizeF(pt);
    font_.setBold(bold);
    // Glyphs placed at their true advances: the same line breaks at every resolution.
    font_.setHintingPreference(QFont::PreferNoHinting);
    font_.setKerning(false);
    // Only a painting canvas hands the font to its painter; a measuring canvas keeps it for
    // metrics.
    if (p_ != nullptr) p_->setFont(font_);
}

double TCanvas::TextWidth(const QString& text) const {
    // The metrics come in this device's units and are divided by k_ to get back to points.
    return QFontMetricsF(font_, &device_).horizontalAdvance(text) / k_;
}

double TCanvas::LineSpacing() const {
    return QFontMetricsF(font_, &device_).lineSpacing() / k_;
}

double TCanvas::Ascent() const {
    return QFontMetricsF(font_, &device_).ascent() / k_;
}

double TCanvas::Descent() const {
    return QFontMetricsF(font_, &device_).descent() / k_;
}

double TCanvas::WrappedHeight(const QString& text, double width, int flags) const {
    // The box's huge height never cuts off lines, so only the width limits the wrapping.
    const QRectF r = QFontMetricsF(font_, &device_).boundingRect(QRectF(0, 0, width * k_, 1e9), flags, text);
    return r.height() / k_;
}

void TCanvas::Mark(TDrawnKind kind, double x, double y, double w, double h) {
    // Boxes are kept only when the canvas paints and records.
    if (p_ == nullptr || drawn_ == nullptr) return;
    drawn_->push_back(
        {.Page = page_, .Kind = kind, .Box = QRectF(x0_ + x, y0_ + y, w, h), .Text = {}, .Pt = 0.0});
}

void TCanvas::MarkText(const QRectF& box, const QString& text) {
    if (drawn_ == nullptr || text.isEmpty()) return;
    drawn_->push_back({.Page = page_,
                       .Kind = TDrawnKind::Text,
                       .Box = box.translated(x0_, y0_),
                       .Text = text,
                       .Pt = font_.pointSizeF()});
}

void TCanvas::Text(double x, double y, const QString& text, const QColor& color) {
    if (p_ == nullptr) return;
    p_->setPen(color);
    p_->drawText(At(x, y + Ascent()), text);
    // The stored box spans ascent plus descent down from y, because y is the text's top and the
    // baseline lies one ascent below it.
    MarkText(QRectF(x, y, TextWidth(text), Ascent() + Descent()), text);
}

void TCanvas::TextOnBaseline(double x, double baseline, const QString& text, const QColor& color) {
    if (p_ == nullptr) return;
    p_->setPen(color);
    p_->drawText(At(x, baseline), text);
    // Here the baseline is given, so the box starts one ascent above it.
    MarkText(QRectF(x, baseline - Ascent(), TextWidth(text), Ascent() + Descent()), text);
}

void TCanvas::TextIn(double x, double y, double w, double h, int flags, const QString& text,
                     const QColor& color) {
    if (p_ == nullptr) return;
    p_->setPen(color);
    QRectF used;
    p_->drawText(Box(x, y, w, h), flags, text, &used);
    // What the lines take, within the box the text is clipped to.
    const QRectF box(used.x() / k_ - x0_, used.y() / k_ - y0_, used.width() / k_, used.height() / k_);
    MarkText(box.intersected(QRectF(x, y, w, h)), text);
}

QPen TCanvas::Pen(double penPt, const QColor& color, Qt::PenStyle style) const {
    // Pen widths scale like coordinates; flat caps and mitred joins make a line stop exactly at
    // its end points.
    QPen pen(color, penPt * k_, style, Qt::FlatCap, Qt::MiterJoin);
    return pen;
}

void TCanvas::FillRect(double x, double y, double w, double h, const QColor& color) {
    if (p_ == nullptr) return;
    p_->fillRect(Box(x, y, w, h), color);
}

void TCanvas::Rect(double x, double y, double w, double h, double penPt, const QColor& pen,
                   const QColor& fill) {
    if (p_ == nullptr) return;
    // The pen lies inside the box, as the schematic's shapes draw it.
    const double half = penPt / 2.0;
    p_->setPen(Pen(penPt, pen));
    p_->setBrush(fill);
    p_->drawRect(Box(x + half, y + half, w - penPt, h - penPt));
    // The brush is cleared so that later paths and arcs are not filled.
    p_->setBrush(Qt::NoBrush);
}

void TCanvas::RoundRect(double x, double y, double w, double h, double radius, double penPt,
                        const QColor& pen, const QColor& fill) {
    if (p_ == nullptr) return;
    const double half = penPt / 2.0;
    p_->setPen(Pen(penPt, pen));
    p_->setBrush(fill);
    p_->drawRoundedRect(Box(x + half, y + half, w - penPt, h - penPt), radius * k_, radius * k_);
    p_->setBrush(Qt::NoBrush);
}

void TCanvas::Line(double x1, double y1, double x2, double y2, double penPt, const QColor& color,
                   Qt::PenStyle style) {
    if (p_ == nullptr) return;
    p_->setPen(Pen(penPt, color, style));
    p_->drawLine(At(x1, y1), At(x2, y2));
}

void TCanvas::Polyline(const QList<QPointF>& points, double penPt, const QColor& color) {
    // Fewer than two points draw nothing.
    if (p_ == nullptr || points.size() < 2) return;
    QPainterPath path(At(points.front().x(), points.front().y()));
    for (qsizetype i = 1; i < points.size(); ++i) path.lineTo(At(points[i].x(), points[i].y()));
    QPen pen = Pen(penPt, color);
    // Round joins replace the mitred joins from Pen, which reach far past acute bends.
    pen.setJoinStyle(Qt::RoundJoin);
    p_->setPen(pen);
    p_->setBrush(Qt::NoBrush);
    p_->drawPath(path);
}

void TCanvas::Dot(double x, double y, double radius, const QColor& color) {
    if (p_ == nullptr) return;
    // With no outline, the dot is exactly the filled circle of the given radius.
    p_->setPen(Qt::NoPen);
    p_->setBrush(color);
    p_->drawEllipse(At(x, y), radius * k_, radius * k_);
    p_->setBrush(Qt::NoBrush);
}

void TCanvas::Arc(double x, double y, double w, double h, int startDeg, int spanDeg, double penPt,
                  const QColor& color) {
    if (p_ == nullptr) return;
    p_->setPen(Pen(penPt, color));
    // QPainter takes angles in sixteenths of a degree: 90 degrees becomes 1440.
    p_->drawArc(Box(x, y, w, h), startDeg * 16, spanDeg * 16);
}

QColor LimitRed() {
    // Pure red is passed through ReadableOn with white as the background.
    return ReadableOn(QColor(255, 0, 0), QColor(Qt::white));
}

} // namespace dp::report
