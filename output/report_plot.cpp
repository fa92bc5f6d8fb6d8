#include "output/report_plot.h"

#include "calc/limits.h"
#include "output/report_text.h"
#include "util/uStrUtils.h"

#include <algorithm>
#include <cmath>

namespace dp::report {

namespace {

constexpr double kPlotHeight = 300.0;
constexpr double kAxisLabelWidth = 46.0; // left of the plot: the voltages
constexpr double kBottomBand = 30.0;     // below the plot: the ticks and the axis' name
constexpr double kTopBand = 14.0;        // above the plot: the axis' name
constexpr double kRightBand = 8.0;
constexpr double kLegendGap = 8.0;
constexpr double kSampleLength = 26.0;
constexpr double kFontPt = 8.0;
// A design answer's voltage far above the chain's own would squash the curve into the floor: it is
// marked only up to this multiple of the highest voltage of the chain and the supply.
constexpr double kMarkReach = 2.0;
// Marked voltages closer than this on the plot (points) lie on each other: the first is drawn on a
// light band of its colour as well, the others in patterns of their own over it, and the legend says
// which coincide.
constexpr double kApart = 3.0;
constexpr double kCurveWidth = 1.2;
constexpr double kMarkWidth = 1.0;
constexpr double kBandWidth = 4.5;
constexpr double kBandLightness = 0.65; // of the way from the colour to white

const QColor kCurve(20, 20, 20);
const QColor kSupply(0, 70, 170);
const QColor kLowest(0, 110, 0);
const QColor kNose(90, 90, 90);
const QColor kGrid(215, 215, 215);

struct TMark {
    double Volts;
    QString Text;
    QColor Color;
    Qt::PenStyle Style;
    bool Shown = true;   // within the plot's range
    bool Band = false;   // another mark lies on it
    QString SameAs = {}; // the mark it lies on
};

struct TLegendLine {
    QString Text;
    QColor Color;
    bool Sample;
    Qt::PenStyle Style = Qt::SolidLine;
    double Width = kMarkWidth;
    bool Band = false;
};

QColor BandColor(const QColor& c) {
    const auto light = [](int v) { return v + static_cast<int>(std::lround((255 - v) * kBandLightness)); };
    return QColor(light(c.red()), light(c.green()), light(c.blue()));
}

// A mark's line from x1 to x2: its band beneath where it has one, then its pattern.
void MarkLine(TCanvas& c, double x1, double x2, double y, const QColor& color, Qt::PenStyle style,
              double width, bool band) {
    if (band) c.Line(x1, y, x2, y, kBandWidth, BandColor(color));
    c.Line(x1, y, x2, y, width, color, style);
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

struct TPlotData {
    QList<QPointF> Points; // (x, volts), the source first
    bool ByDistance = false;
    std::vector<TMark> Marks;
    std::vector<TLegendLine> Legend;
    double XLow = 0, XHigh = 1, YLow = 0, YHigh = 1;
    std::vector<double> XTicks, YTicks;
};

TPlotData PlotDataOf(const TReport& report) {
    TPlotData d;
    const TChainInputs& in = report.Inputs;
    const TResults& r = report.Results;
    d.ByDistance = PlotsAlongDistance(in);
    double x = 0.0;
    d.Points.append(QPointF(0.0, r.U_Calc));
    for (size_t i = 0; i < in.Regs.size(); ++i) {
        x = d.ByDistance ? x + in.Regs[i].RR_LEN : static_cast<double>(i + 1);
        d.Points.append(QPointF(x, r.Regs.at(i).RL_U));
    }

    const bool voltageBroken = r.Verdict && r.Verdict->VoltageBroken;
    d.Marks.push_back({static_cast<double>(in.U_RP), Q("Напряжение ДП " + std::to_string(in.U_RP) + " В"),
                       kSupply, Qt::DashLine});
    if (voltageBroken)
        d.Marks.push_back({r.U_Calc, Q("Требуемое напряжение ДП " + RoundedNumber(r.U_Calc, 1) + " В"),
                           LimitRed(), Qt::DotLine});
    const TFeedingVoltages& v = report.Answers.Voltages;
    if (v.Outcome == TFeedingVoltages::TLowest::Found)
        d.Marks.push_back({static_cast<double>(v.Lowest),
                           Q("Наименьшее питающее напряжение ДП " + std::to_string(v.Lowest) + " В"), kLowest,
                           Qt::DashDotLine});
    const TNosePoint& nose = report.Answers.Nose;
    if (nose.Kind == TNosePoint::TKind::Found)
        d.Marks.push_back(
            {nose.SupplyVoltage,
             Q("Физический минимум напряжения ДП " + RoundedNumber(nose.SupplyVoltage, 1) + " В"), kNose,
             Qt::DashDotDotLine});

    // The range: the curve and the supply voltage, with the marks that lie near enough.
    double low = 0.0, high = static_cast<double>(in.U_RP);
    for (const QPointF& p : d.Points) {
        low = std::min(low, p.y());
        high = std::max(high, p.y());
    }
    const double reach = high > 0 ? high * kMarkReach : high;
    for (TMark& m : d.Marks) {
        m.Shown = m.Volts >= low && m.Volts <= std::max(reach, high);
        if (m.Shown) high = std::max(high, m.Volts);
    }
    d.YTicks = AxisTicks(low, high, 7);
    d.YLow = d.YTicks.front();
    d.YHigh = d.YTicks.back();
    d.XTicks = AxisTicks(0.0, std::max(d.Points.back().x(), d.ByDistance ? 0.0 : 1.0), 11);
    if (!d.ByDistance) {
        // Whole regenerators only.
        std::erase_if(d.XTicks, [](double t) { return t != std::floor(t); });
        if (d.XTicks.size() < 2) d.XTicks = {0.0, 1.0};
    }
    d.XLow = d.XTicks.front();
    d.XHigh = d.XTicks.back();

    // Marks that would lie on each other on the plot.
    const double perVolt = kPlotHeight / (d.YHigh - d.YLow);
    for (size_t i = 0; i < d.Marks.size(); ++i) {
        TMark& m = d.Marks[i];
        for (size_t j = 0; j < i && m.Shown && m.SameAs.isEmpty(); ++j) {
            TMark& under = d.Marks[j];
            if (!under.Shown || !under.SameAs.isEmpty()) continue;
            if (std::abs(m.Volts - under.Volts) * perVolt >= kApart) continue;
            m.SameAs = under.Text;
            under.Band = true;
        }
    }

    d.Legend.push_back({Q(d.ByDistance ? "Напряжение вдоль линии: источник и регенераторы"
                                       : "Напряжение источника и регенераторов"),
                        kCurve, true, Qt::SolidLine, kCurveWidth});
    for (const TMark& m : d.Marks) {
        QString text = m.Text;
        if (!m.Shown) text += Q(" (за пределами графика)");
        if (!m.SameAs.isEmpty()) {
            // The other mark's name is kept on one line.
            QString other = m.SameAs;
            other.replace(u' ', QChar(0x00A0));
            text += Q(" (на графике совпадает с линией «") + other + Q("»)");
        }
        d.Legend.push_back({text, m.Color, m.Shown, m.Style, kMarkWidth, m.Band});
    }
    const bool currentBroken = r.Verdict && r.Verdict->CurrentBroken;
    const bool powerBroken = r.Verdict && r.Verdict->PowerBroken;
    d.Legend.push_back(
        {Q("Ток источника " + RoundedNumber(r.SupplyCurrent * 1000.0, 1) + " мА, ограничение " +
           std::to_string(kCurrentLimit_mA) + " мА" + (currentBroken ? " — превышено" : "")),
         currentBroken ? LimitRed() : QColor(Qt::black), false});
    d.Legend.push_back(
        {Q("Мощность источника " + std::to_string(r.SupplyPower.value_or(0)) + " Вт, номинал " +
           std::to_string(PowerLimit(in.Is75W)) + " Вт" + (powerBroken ? " — превышена" : "")),
         powerBroken ? LimitRed() : QColor(Qt::black), false});
    return d;
}

QString TickText(double v) {
    return QString::fromStdString(FormatGeneral(v));
}

} // namespace

bool PlotsAlongDistance(const TChainInputs& inputs) {
    if (!LengthsKnown(inputs)) return false;
    double length = 0.0;
    for (const TRegInputs& r : inputs.Regs) {
        if (!(r.RR_LEN >= 0.0)) return false;
        length += r.RR_LEN;
    }
    return length > 0.0 && std::isfinite(length);
}

std::vector<double> AxisTicks(double low, double high, int most) {
    if (!std::isfinite(low) || !std::isfinite(high)) return {0.0, 1.0};
    if (high < low) std::swap(low, high);
    if (high - low <= 0.0) {
        const double pad = low == 0.0 ? 1.0 : std::abs(low) * 0.1;
        low -= pad;
        high += pad;
    }
    const double raw = (high - low) / std::max(1, most - 1);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    for (const double f : {1.0, 2.0, 5.0, 10.0}) {
        step = f * power;
        if (step >= raw) break;
    }
    const double first = std::floor(low / step);
    const double last = std::ceil(high / step);
    if (!std::isfinite(step) || step <= 0.0 || last - first > 4.0 * most) return {low, high};
    std::vector<double> ticks;
    for (double k = first; k <= last; k += 1.0) ticks.push_back(k * step);
    return ticks;
}

namespace {

// Room on the left of the plot for the widest voltage.
double PlotLeft(TCanvas& c, const TPlotData& d) {
    c.SetFont(kFontPt);
    double left = kAxisLabelWidth;
    for (const double t : d.YTicks) left = std::max(left, c.TextWidth(TickText(t)) + 8);
    return left;
}

// A legend line's text, right of its sample, wrapped into the rest of the width.
double LegendTextLeft(double left) {
    return left + kSampleLength + 2;
}

} // namespace

double PlotHeight(TCanvas& c, const TReport& report, double width) {
    const TPlotData d = PlotDataOf(report);
    const double textLeft = LegendTextLeft(PlotLeft(c, d));
    c.SetFont(kFontPt);
    double legend = 0.0;
    for (const TLegendLine& l : d.Legend) legend += c.WrappedHeight(l.Text, width - textLeft);
    return kTopBand + kPlotHeight + kBottomBand + kLegendGap + legend;
}

void DrawPlot(TCanvas& c, const TReport& report, double width) {
    const TPlotData d = PlotDataOf(report);
    const double left = PlotLeft(c, d);
    const double top = kTopBand;
    const double w = width - left - kRightBand, h = kPlotHeight;
    const auto px = [&](double x) { return left + (x - d.XLow) / (d.XHigh - d.XLow) * w; };
    const auto py = [&](double v) { return top + h - (v - d.YLow) / (d.YHigh - d.YLow) * h; };

    c.SetFont(kFontPt);
    c.Text(0, 0, Q("Напряжение, В"));
    for (const double t : d.YTicks) {
        c.Line(left, py(t), left + w, py(t), 0.5, kGrid);
        const QString text = TickText(t);
        c.Text(left - 4 - c.TextWidth(text), py(t) - c.Ascent() / 2 - 1, text);
    }
    for (const double t : d.XTicks) {
        c.Line(px(t), top, px(t), top + h, 0.5, kGrid);
        const QString text = TickText(t);
        c.Text(px(t) - c.TextWidth(text) / 2, top + h + 3, text);
    }
    const QString xTitle =
        Q(d.ByDistance ? "Расстояние от источника, км" : "Номер регенератора (0 — источник)");
    c.Text(left + (w - c.TextWidth(xTitle)) / 2, top + h + 3 + c.LineSpacing(), xTitle);
    c.Rect(left, top, w, h, 0.75, Qt::black, Qt::transparent);

    // The bands first, every pattern over them.
    for (const TMark& m : d.Marks)
        if (m.Shown && m.Band)
            c.Line(left, py(m.Volts), left + w, py(m.Volts), kBandWidth, BandColor(m.Color));
    for (const TMark& m : d.Marks)
        if (m.Shown) c.Line(left, py(m.Volts), left + w, py(m.Volts), kMarkWidth, m.Color, m.Style);
    QList<QPointF> curve;
    for (const QPointF& p : d.Points) curve.append(QPointF(px(p.x()), py(p.y())));
    c.Polyline(curve, kCurveWidth, kCurve);
    if (curve.size() <= 61)
        for (const QPointF& p : curve) c.Dot(p.x(), p.y(), 1.6, kCurve);

    const double textLeft = LegendTextLeft(left);
    double y = top + h + kBottomBand + kLegendGap;
    for (const TLegendLine& l : d.Legend) {
        const double mid = y + c.LineSpacing() / 2;
        if (l.Sample) MarkLine(c, left, left + kSampleLength - 4, mid, l.Color, l.Style, l.Width, l.Band);
        const double height = c.WrappedHeight(l.Text, width - textLeft);
        c.TextIn(textLeft, y, width - textLeft, height, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                 l.Text, l.Color);
        y += height;
    }
}

} // namespace dp::report
