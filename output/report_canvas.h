#pragma once
// Drawing on a page in typographic points, whatever the device's resolution: every coordinate and
// pen width is given in points and scaled to the device here; fonts are given in points and measured
// on the device, so a PDF file, a preview and a printer lay out the same text alike.
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <vector>

class QPaintDevice;

namespace dp::report {

// The report's font families: one sans for everything (metric twin of the schematic's font).
inline constexpr const char* kSansFamily = "Liberation Sans";

// The smallest size of any text of the report, printed at 100 %.
inline constexpr double kMinTextPt = 7.0;

// What a drawing put on a page, kept for checking the page's layout: every text with the box of its
// lines and its size, and the schematic's wires, chokes and boxes.
enum class TDrawnKind { Text, Wire, Choke, Box };
struct TDrawn {
    int Page = 0; // 1-based
    TDrawnKind Kind = TDrawnKind::Text;
    QRectF Box;      // points from the top-left of the page's printable area
    QString Text;    // a text's characters
    double Pt = 0.0; // a text's size
};

class TCanvas {
public:
    // Points are drawn at device units per point = the device's resolution / 72.
    TCanvas(QPainter* painter, QPaintDevice& device);

    QPaintDevice& Device() const { return device_; }
    double PerPoint() const { return k_; }

    // Where the next drawing's (0, 0) lies on the page, in points.
    void SetOrigin(double x, double y) {
        x0_ = x;
        y0_ = y;
    }
    double OriginX() const { return x0_; }
    double OriginY() const { return y0_; }

    // The font of the texts that follow: the sans of size pt points.
    void SetFont(double pt, bool bold = false);
    const QFont& Font() const { return font_; }
    // Measured with the current font, in points.
    double TextWidth(const QString& text) const;
    double LineSpacing() const;
    double Ascent() const;
    double Descent() const;
    // The height a text takes wrapped into width (points), at words or as flags say.
    double WrappedHeight(const QString& text, double width,
                         int flags = Qt::TextWordWrap | Qt::AlignLeft) const;

    // Texts: at (x, y) the top-left of the text, or within a box with alignment flags.
    void Text(double x, double y, const QString& text, const QColor& color = Qt::black);
    void TextOnBaseline(double x, double baseline, const QString& text, const QColor& color = Qt::black);
    void TextIn(double x, double y, double w, double h, int flags, const QString& text,
                const QColor& color = Qt::black);

    void FillRect(double x, double y, double w, double h, const QColor& color);
    void Rect(double x, double y, double w, double h, double penPt, const QColor& pen, const QColor& fill);
    void RoundRect(double x, double y, double w, double h, double radius, double penPt, const QColor& pen,
                   const QColor& fill);
    void Line(double x1, double y1, double x2, double y2, double penPt, const QColor& color,
              Qt::PenStyle style = Qt::SolidLine);
    // An open line through points (x, y pairs in points).
    void Polyline(const QList<QPointF>& points, double penPt, const QColor& color);
    void Dot(double x, double y, double radius, const QColor& color);
    void Arc(double x, double y, double w, double h, int startDeg, int spanDeg, double penPt,
             const QColor& color);

    // The painter, for a drawing that paints in device units itself (none while only measuring), and a
    // box in points in the device units it paints in.
    QPainter* Painter() const { return p_; }
    QRectF DeviceBox(double x, double y, double w, double h) const { return Box(x, y, w, h); }

    // No painter: the canvas only measures (for the layout before painting).
    bool Measuring() const { return p_ == nullptr; }

    // Keeps what is drawn from now on in drawn, as on the given page (a canvas that only measures
    // keeps nothing).
    void Record(std::vector<TDrawn>* drawn) { drawn_ = drawn; }
    void SetPage(int page) { page_ = page; }
    // Keeps a box of the given kind that the caller has drawn (texts keep themselves).
    void Mark(TDrawnKind kind, double x, double y, double w, double h);

private:
    QPointF At(double x, double y) const { return {(x0_ + x) * k_, (y0_ + y) * k_}; }
    QRectF Box(double x, double y, double w, double h) const { return {At(x, y), QSizeF(w * k_, h * k_)}; }
    QPen Pen(double penPt, const QColor& color, Qt::PenStyle style = Qt::SolidLine) const;
    void MarkText(const QRectF& box, const QString& text);

    QPainter* p_;
    QPaintDevice& device_;
    double k_;
    double x0_ = 0.0;
    double y0_ = 0.0;
    QFont font_;
    std::vector<TDrawn>* drawn_ = nullptr;
    int page_ = 0;
};

// The red of a broken limit, readable on white paper.
QColor LimitRed();

} // namespace dp::report
