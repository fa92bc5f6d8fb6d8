/*
 * Draws a strip of the line: a voltage plot over a stretch of chains, a bar with each chain's
 * stretch, the feeding points' marks and, without a plan, the unfed regenerator. StripLineOf gives
 * each regenerator a position along the line, in km where every length is known and else by count.
 * TStripLayout maps positions and volts for one TStripPart into a plot rectangle and a bar
 * rectangle. PaintPlanStrip builds a layout and paints the band, grid, axes, bar, profiles, points
 * and the unfed regenerator, in that order, so later parts draw over earlier ones. Every size is
 * multiplied by the style's Unit, so the same drawing serves the window (Unit 1, palette colours)
 * and print (units per point, fixed colours).
 */
#include "plan/plan_strip.h"

#include "calc/results.h"
#include "calc/verdict_words.h"
#include "controls/contrast.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace dp {

namespace {

// The strip's own sizes, in its units.
constexpr double kBarHeight = 8.0;
constexpr double kGap = 3.0;
constexpr double kMark = 5.0; // a feeding point's triangle
constexpr double kProfilePen = 1.2;
constexpr double kSelectedPen = 2.4;

// 1, 2 or 5 times a power of ten: the least such step that divides range into at most count parts.
double NiceStep(double range, int count) {
    if (range <= 0.0 || count < 1) return 1.0;
    const double raw = range / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw) return m * power;
    return 10.0 * power;
}

// Blends each RGB channel linearly, so share 0 gives a and share 1 gives b; the alpha of both is
// dropped.
QColor Mix(const QColor& a, const QColor& b, double share) {
    return QColor::fromRgbF(static_cast<float>(a.redF() * (1 - share) + b.redF() * share),
                            static_cast<float>(a.greenF() * (1 - share) + b.greenF() * share),
                            static_cast<float>(a.blueF() * (1 - share) + b.blueF() * share));
}

QString AlongText(double along, bool byDistance) {
    return byDistance ? QString::fromStdString(RoundedNumber(along, along == std::floor(along) ? 0 : 1)) +
                            QStringLiteral(" км")
                      : QString::number(static_cast<long long>(std::llround(along)));
}

// A point after a regenerator is named from After, e.g. After 50 gives "R50".
QString PointText(const TFeedingPlace& place) {
    switch (place.Kind) {
    case TPlaceKind::LineStart:
        return QStringLiteral("начало");
    case TPlaceKind::LineEnd:
        return QStringLiteral("конец");
    case TPlaceKind::Station:
        return QString::fromStdString(place.Name);
    case TPlaceKind::Regenerator:
        break;
    }
    return QStringLiteral("R") + QString::number(place.After);
}

// Where along the strip a point stands: its own distance where the strip goes by distance, else at the
// regenerator before it.
double PointAlong(const TFeedingPlace& place, const TStripLine& line) {
    if (line.ByDistance && place.Distance) return *place.Distance;
    // At[0] is the line's start, so a point with After 0 stands at the start.
    return line.At[static_cast<size_t>(place.After)];
}

// The span of chains of a part, in regenerators along the line: first - 1 .. last.
std::pair<int, int> PartStretch(const TFeedingPlan& plan, const TStripPart& part, int regenerators) {
    if (part.First > part.Last || plan.Chains.empty()) return {0, regenerators};
    return {plan.Chains.at(static_cast<size_t>(part.First)).First - 1,
            plan.Chains.at(static_cast<size_t>(part.Last)).Last};
}

// A polyline thinned to what a device unit shows: within each unit of x, the first, lowest, highest and
// last point in order.
class TThinned {
public:
    // A point in the same device column as the open run only widens low and high and moves last. A
    // point in a new column flushes the old run and starts a new one with this point appended at
    // once.
    void Add(double x, double y) {
        const double column = std::floor(x);
        if (!points_.isEmpty() && open_ && column == column_) {
            low_ = std::min(low_, y);
            high_ = std::max(high_, y);
            last_ = {x, y};
            return;
        }
        Flush();
        points_.append({x, y});
        open_ = true;
        column_ = column;
        low_ = high_ = y;
        first_ = last_ = {x, y};
    }
    // Flushes the open run, so the polygon ends with the last point added; points added later
    // start a new run.
    const QPolygonF& Points() {
        Flush();
        return points_;
    }

private:
    void Flush() {
        if (!open_) return;
        open_ = false;
        // Adds the extremes only where they fall outside the first and last points, at the first
        // point's x. For example, (10.1,5), (10.4,2) and (10.8,4) give (10.1,5), (10.1,2) and
        // (10.8,4).
        if (low_ < std::min(first_.y(), last_.y())) points_.append({first_.x(), low_});
        if (high_ > std::max(first_.y(), last_.y())) points_.append({first_.x(), high_});
        if (last_ != first_) points_.append(last_);
    }
    QPolygonF points_;
    bool open_ = false;
    double column_ = 0.0, low_ = 0.0, high_ = 0.0;
    QPointF first_, last_;
};

} // namespace

// Uses Unit 1, so the sizes are device pixels. The axis and graphics colours are pushed to a 3:1
// contrast on the base and the limit colour to 4.5:1. The bars are the profile hues blended 55%
// into the background, so the profiles stand out against them.
TStripStyle WindowStripStyle(const QPalette& palette, const QFont& font) {
    TStripStyle s;
    s.Font = font;
    s.Unit = 1.0;
    s.Background = palette.color(QPalette::Base);
    s.Text = palette.color(QPalette::Text);
    s.Axis = ReadableOn(Mix(s.Text, s.Background, 0.35), s.Background, 3.0);
    s.Grid = Mix(s.Text, s.Background, 0.85);
    s.Limit = ReadableOn(QColor::fromRgb(kColorRed), s.Background, 4.5);
    // Graphics against the base at 3:1 at least: two hues for neighbouring chains.
    s.Profile = {ReadableOn(QColor(0, 90, 200), s.Background, 3.0),
                 ReadableOn(QColor(0, 140, 70), s.Background, 3.0)};
    s.Bar = {Mix(s.Profile[0], s.Background, 0.55), Mix(s.Profile[1], s.Background, 0.55)};
    s.Point = s.Text;
    s.Selected = ReadableOn(palette.color(QPalette::Highlight), s.Background, 3.0);
    s.SelectedBand = Mix(palette.color(QPalette::Highlight), s.Background, 0.85);
    return s;
}

// Uses fixed colours for white paper and no palette; unit is the device's units per point.
TStripStyle PrintStripStyle(const QFont& font, double unit) {
    TStripStyle s;
    s.Font = font;
    s.Unit = unit;
    s.Background = Qt::white;
    s.Text = Qt::black;
    s.Axis = QColor(90, 90, 90);
    s.Grid = QColor(215, 215, 215);
    s.Limit = QColor(190, 0, 0);
    s.Profile = {QColor(0, 70, 170), QColor(0, 120, 60)};
    s.Bar = {QColor(150, 175, 225), QColor(150, 205, 170)};
    s.Point = Qt::black;
    s.Selected = QColor(170, 0, 120);
    s.SelectedBand = QColor(245, 225, 240);
    return s;
}

TStripLine StripLineOf(const TLine& line) {
    TStripLine s;
    const auto known = [](const TLineSection& x) { return x.LengthKnown; };
    // Goes by distance only when the line has at least one section and every section and station
    // section has a known length.
    s.ByDistance = !line.Sections.empty() && std::all_of(line.Sections.begin(), line.Sections.end(), known) &&
                   std::all_of(line.Stations.begin(), line.Stations.end(),
                               [&](const TLineStation& x) { return known(x.Section); });
    s.At.reserve(line.Sections.size() + 1);
    // At[k] is where regenerator k stands, and At[0] is the line's start.
    s.At.push_back(0.0);
    double along = 0.0;
    size_t station = 0;
    // Takes the stations in their order, so it counts on them being sorted by After. Their own
    // section lengths are added before the regenerator that follows them. For example, sections of
    // 5 and 6 km and a station after regenerator 1 with 2 km give At = {0, 5, 13}. Without
    // distances At is {0, 1, 2, …} and stations add nothing.
    for (size_t k = 0; k < line.Sections.size(); ++k) {
        // The stations before regenerator k + 1 lengthen the way to it.
        for (; station < line.Stations.size() && line.Stations[station].After <= static_cast<int>(k);
             ++station)
            if (s.ByDistance) along += line.Stations[station].Section.Reg.RR_LEN;
        along += s.ByDistance ? line.Sections[k].Reg.RR_LEN : 1.0;
        s.At.push_back(along);
    }
    return s;
}

TStripPart WholePlan(const TFeedingPlan& plan) {
    // With no chains, Last is -1, so the part is empty and covers the whole line.
    return {.First = 0, .Last = static_cast<int>(plan.Chains.size()) - 1, .Selected = -1};
}

TStripLayout::TStripLayout(const QRectF& area, const TFeedingPlan& plan, const TStripLine& line,
                           const TStripPart& part, const TStripStyle& style, const QPaintDevice* device)
    : plan_(plan), line_(line), part_(part) {
    const QFontMetricsF metrics(style.Font, device);
    const double u = style.Unit;
    const int regenerators = static_cast<int>(line.At.size()) - 1;
    const auto [from, to] = PartStretch(plan, part, regenerators);
    // std::max keeps index -1 from a part starting at chain 0 of an empty plan out of At.
    from_ = line.At.empty() ? 0.0 : line.At.at(static_cast<size_t>(std::max(from, 0)));
    to_ = line.At.empty() ? 1.0 : line.At.at(static_cast<size_t>(std::max(to, 0)));
    // Forces a stretch of at least one unit, so X never divides by zero.
    if (to_ <= from_) to_ = from_ + 1.0;
    // Makes the plot's top the highest of 1 V, the settings' highest voltage and the plan's
    // highest voltage.
    top_ = std::max(
        {1.0, static_cast<double>(plan.Settings.HighestVoltage), static_cast<double>(plan.HighestU)});

    // The left margin holds the widest volt label; the right margin holds half a km label, so a
    // label centred on the plot's right edge still fits.
    const double left =
        metrics.horizontalAdvance(QString::number(static_cast<int>(top_)) + QStringLiteral(" В")) +
        2 * kGap * u;
    const double right = metrics.horizontalAdvance(QStringLiteral("9999,9 км")) / 2 + kGap * u;
    const double line_h = metrics.height();
    // Under the plot: the axis' labels, the bar, the points' marks and their labels.
    const double below = kGap * u + line_h + kGap * u + kBarHeight * u + kMark * u + line_h + kGap * u;
    // The plot fills the area above the room kept below, and is never thinner or lower than one
    // unit.
    plot_ = QRectF(area.left() + left, area.top() + line_h / 2 + kGap * u,
                   std::max(1.0, area.width() - left - right),
                   std::max(1.0, area.height() - line_h / 2 - kGap * u - below));
    bar_ = QRectF(plot_.left(), plot_.bottom() + kGap * u + line_h + kGap * u, plot_.width(), kBarHeight * u);
}

double TStripLayout::X(double along) const {
    // Maps From to the plot's left edge and To to its right edge, linearly.
    return plot_.left() + (along - from_) / (to_ - from_) * plot_.width();
}

double TStripLayout::Y(double volts) const {
    // Clamps volts to 0..top, so a voltage above the top draws on the plot's top edge.
    return plot_.bottom() - std::clamp(volts / top_, 0.0, 1.0) * plot_.height();
}

std::pair<double, double> TStripLayout::Span(int chain) const {
    const TPlannedChain& c = plan_.Chains.at(static_cast<size_t>(chain));
    // Gives the chain's stretch from the position before its first regenerator to its last, by the
    // 0-based chain index.
    return {X(line_.At.at(static_cast<size_t>(c.First - 1))), X(line_.At.at(static_cast<size_t>(c.Last)))};
}

int TStripLayout::ChainAt(double x) const {
    // Returns -1 for an empty part or an x outside the part's chains.
    if (plan_.Chains.empty() || part_.First > part_.Last) return -1;
    // The chains tile the line in order: the first whose stretch ends at or after x.
    int low = part_.First, high = part_.Last;
    // Because the stretches are in order, a binary search finds the first chain ending at or after
    // x. For example, with stretches ending at 50, 120 and 200, x = 130 gives the third chain.
    if (x < Span(low).first || x > Span(high).second) return -1;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (Span(mid).second < x)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

void PaintPlanStrip(QPainter& p, const QRectF& area, const TFeedingPlan& plan, const TStripLine& line,
                    const TStripPart& part, const TStripStyle& style) {
    const TStripLayout layout(area, plan, line, part, style, p.device());
    const QFontMetricsF metrics(style.Font, p.device());
    const double u = style.Unit;
    const QRectF plot = layout.Plot();
    const QRectF bar = layout.Bar();
    const int regenerators = static_cast<int>(line.At.size()) - 1;
    const bool chains = !plan.Chains.empty() && part.First <= part.Last;
    // Scales pen widths by the unit and uses flat caps, so lines end exactly at their coordinates.
    const auto pen = [&](const QColor& color, double width, Qt::PenStyle penStyle = Qt::SolidLine) {
        QPen result(color, width * u, penStyle, Qt::FlatCap, Qt::MiterJoin);
        return result;
    };

    // Saves the painter's state and clips to area, so nothing drawn here spills out; restore
    // returns the caller's state.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(style.Font);
    p.fillRect(area, style.Background);
    p.setClipRect(area);

    // The selected chain's band behind everything.
    const bool selected = chains && part.Selected >= part.First && part.Selected <= part.Last;
    if (selected) {
        // The band is at least one unit wide, so a very short chain stays visible.
        const auto [x0, x1] = layout.Span(part.Selected);
        p.fillRect(QRectF(x0, plot.top(), std::max(x1 - x0, u), plot.height()), style.SelectedBand);
    }

    // The voltage grid, and the highest voltage the sources give, dashed.
    const double voltStep =
        NiceStep(layout.TopVolts(), std::max(1, static_cast<int>(plot.height() / (metrics.height() * 2.2))));
    for (double v = 0.0; v <= layout.TopVolts() + 1e-9; v += voltStep) {
        const double y = layout.Y(v);
        p.setPen(pen(style.Grid, 0.6));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        const QString label = QString::number(static_cast<long long>(v)) + QStringLiteral(" В");
        p.setPen(style.Text);
        p.drawText(QRectF(area.left(), y - metrics.height() / 2, plot.left() - area.left() - kGap * u,
                          metrics.height()),
                   Qt::AlignRight | Qt::AlignVCenter, label);
    }
    // Draws the dashed source limit only when a highest voltage is set.
    if (plan.Settings.HighestVoltage > 0) {
        const double y = layout.Y(plan.Settings.HighestVoltage);
        p.setPen(pen(style.Axis, 0.9, Qt::DashLine));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    p.setPen(pen(style.Axis, 0.8));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());

    // The axis along the line: labels where they have room.
    {
        // Leaves about 1.8 widths of the widest label per tick. The step is at least 0.1 km, or
        // one regenerator, and the ticks start at the first multiple of the step at or after From.
        const QString widest = AlongText(layout.To(), line.ByDistance);
        const int room =
            std::max(1, static_cast<int>(plot.width() / (metrics.horizontalAdvance(widest) * 1.8)));
        const double step =
            std::max(line.ByDistance ? 0.1 : 1.0, NiceStep(layout.To() - layout.From(), room));
        for (double a = std::ceil(layout.From() / step - 1e-9) * step; a <= layout.To() + 1e-9; a += step) {
            const double x = layout.X(a);
            p.setPen(pen(style.Axis, 0.8));
            p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + kGap * u * 0.7));
            p.setPen(style.Text);
            const QString label = AlongText(a, line.ByDistance);
            const double w = metrics.horizontalAdvance(label);
            p.drawText(QRectF(x - w / 2 - u, plot.bottom() + kGap * u, w + 2 * u, metrics.height()),
                       Qt::AlignCenter, label);
        }
    }

    // The bar: the line, each chain's stretch in turn of two colours, the selected one in its own.
    p.setPen(Qt::NoPen);
    // Without chains the bar is drawn plain in the grid colour. Each chain's stretch is at least
    // half a unit wide and alternates between the two bar colours by chain index.
    if (!chains) {
        p.fillRect(bar, style.Grid);
    } else {
        for (int i = part.First; i <= part.Last; ++i) {
            const auto [x0, x1] = layout.Span(i);
            p.fillRect(QRectF(x0, bar.top(), std::max(x1 - x0, 0.5 * u), bar.height()),
                       i == part.Selected ? style.Selected : style.Bar[static_cast<size_t>(i % 2)]);
        }
    }
    p.setPen(pen(style.Axis, 0.6));
    p.setBrush(Qt::NoBrush);
    p.drawRect(bar);

    // The profiles: the source at its point, then the regenerators in the order the current reaches them;
    // the selected one last, over its neighbours.
    const auto profile = [&](int i, const QColor& color, double width) {
        // Starts the polyline at the source's point at U_RP, then takes the regenerators outward.
        // Voltages is indexed from the chain's first regenerator along the line, so a chain fed
        // backward is walked from its last entry to its first. n stops at the shorter of Count and
        // Voltages.
        const TPlannedChain& c = plan.Chains[static_cast<size_t>(i)];
        TThinned points;
        points.Add(layout.X(PointAlong(plan.Points[static_cast<size_t>(c.Point)], line)), layout.Y(c.U_RP));
        const int n = std::min(c.Count(), static_cast<int>(c.Voltages.size()));
        for (int k = 0; k < n; ++k) {
            const int index = c.Direction == TFeedDirection::Forward ? k : n - 1 - k;
            points.Add(layout.X(line.At[static_cast<size_t>(c.First + index)]),
                       layout.Y(c.Voltages[static_cast<size_t>(index)]));
        }
        p.setPen(pen(color, width));
        p.drawPolyline(points.Points());
    };
    // Draws the selected chain after the others, so its wider line lies on top.
    for (int i = part.First; chains && i <= part.Last; ++i)
        if (i != part.Selected) profile(i, style.Profile[static_cast<size_t>(i % 2)], kProfilePen);
    if (selected) profile(part.Selected, style.Selected, kSelectedPen);

    // The feeding points under the bar, labelled where the labels have room.
    double labelsEnd = -1e300;
    int lastPoint = -1;
    for (int i = part.First; chains && i <= part.Last; ++i) {
        const int point = plan.Chains[static_cast<size_t>(i)].Point;
        if (point == lastPoint) continue; // both ways: one point, two chains
        lastPoint = point;
        const TFeedingPlace& place = plan.Points[static_cast<size_t>(point)];
        const double x = layout.X(PointAlong(place, line));
        QPolygonF mark;
        mark << QPointF(x, bar.bottom()) << QPointF(x - kMark * u * 0.6, bar.bottom() + kMark * u)
             << QPointF(x + kMark * u * 0.6, bar.bottom() + kMark * u);
        p.setPen(Qt::NoPen);
        p.setBrush(i == part.Selected ? style.Selected : style.Point);
        p.drawPolygon(mark);
        const QString label = PointText(place);
        const double w = metrics.horizontalAdvance(label);
        // Clamps the label into the area, so the points at the line's ends keep their labels
        // inside.
        const double left = std::clamp(x - w / 2, area.left(), area.right() - w);
        if (left < labelsEnd + 2 * kGap * u) continue;
        labelsEnd = left + w;
        p.setPen(i == part.Selected ? style.Selected : style.Text);
        p.drawText(QRectF(left, bar.bottom() + kMark * u, w + u, metrics.height()),
                   Qt::AlignLeft | Qt::AlignTop, label);
    }

    // A line without a plan: the regenerator no source feeds, in red.
    if (plan.Outcome != TFeedingPlan::TOutcome::Planned && plan.Regenerator >= 1 &&
        plan.Regenerator <= regenerators) {
        // Regenerator is 1-based: its stretch runs from At[R-1] to At[R] and is at least two units
        // wide, so it stays visible on a long line.
        const double x0 = layout.X(line.At[static_cast<size_t>(plan.Regenerator - 1)]);
        const double x1 = layout.X(line.At[static_cast<size_t>(plan.Regenerator)]);
        p.fillRect(QRectF(x0, bar.top(), std::max(x1 - x0, 2 * u), bar.height()), style.Limit);
        const QString label = QStringLiteral("R") + QString::number(plan.Regenerator);
        const double w = metrics.horizontalAdvance(label);
        p.setPen(style.Limit);
        p.drawText(QRectF(std::clamp((x0 + x1) / 2 - w / 2, area.left(), area.right() - w),
                          bar.bottom() + kMark * u, w + u, metrics.height()),
                   Qt::AlignLeft | Qt::AlignTop, label);
    }
    p.restore();
}

} // namespace dp
