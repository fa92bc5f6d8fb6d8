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
    bool Shown = true; // within the plot's range
};

struct TLegendLine {
    QString Text;
    QColor Color;
    bool Sample;
    Qt::PenStyle Style = Qt::SolidLine;
};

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
             Qt::DotLine});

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

    d.Legend.push_back({Q(d.ByDistance ? "Напряжение вдоль линии: источник и регенераторы"
                                       : "Напряжение источника и регенераторов"),
                        kCurve, true});
    for (const TMark& m : d.Marks)
        d.Legend.push_back(
            {m.Text + (m.Shown ? QString() : Q(" (за пределами графика)")), m.Color, m.Shown, m.Style});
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

double PlotHeight(TCanvas& c, const TReport& report, double) {
    const TPlotData d = PlotDataOf(report);
    c.SetFont(kFontPt);
    return kTopBand + kPlotHeight + kBottomBand + kLegendGap + c.LineSpacing() * d.Legend.size();
}

void DrawPlot(TCanvas& c, const TReport& report, double width) {
    const TPlotData d = PlotDataOf(report);
    c.SetFont(kFontPt);
    // Room on the left for the widest voltage.
    double left = kAxisLabelWidth;
    for (const double t : d.YTicks) left = std::max(left, c.TextWidth(TickText(t)) + 8);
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

    for (const TMark& m : d.Marks)
        if (m.Shown) c.Line(left, py(m.Volts), left + w, py(m.Volts), 1.0, m.Color, m.Style);
    QList<QPointF> curve;
    for (const QPointF& p : d.Points) curve.append(QPointF(px(p.x()), py(p.y())));
    c.Polyline(curve, 1.2, kCurve);
    if (curve.size() <= 61)
        for (const QPointF& p : curve) c.Dot(p.x(), p.y(), 1.6, kCurve);

    double y = top + h + kBottomBand + kLegendGap;
    for (const TLegendLine& l : d.Legend) {
        const double mid = y + c.LineSpacing() / 2;
        if (l.Sample) c.Line(left, mid, left + kSampleLength - 4, mid, 1.2, l.Color, l.Style);
        c.Text(left + kSampleLength + 2, y, l.Text, l.Color);
        y += c.LineSpacing();
    }
}

} // namespace dp::report
