#include "output/report_schematic.h"

#include "calc/results.h"

#include <algorithm>
#include <cmath>

namespace dp::report {

namespace {

// The schematic's layout in the window's pixels (the main window's component table and the group
// offsets of schematic/groups.h): group n starts at the source's feed line plus n - 1 pitches.
constexpr int kPitch = 130;
constexpr int kFeedLineLeft = 48;
constexpr int kWireA = 48;
constexpr int kWireB = 168;
constexpr int kWireThickness = 3;
constexpr int kDownLineHeight = 124;
constexpr int kLabelFontPx = 11;

// What a strip shows, vertically: from above the section labels to below wire B.
constexpr int kStripTop = 20;
constexpr int kStripBottom = 176;
// A strip's ends: the first one from just left of the source box; later ones start with a stub of the
// wires; the last group's current label reaches beyond its band.
constexpr int kFirstStripLeft = 8;
constexpr int kStub = 14;
constexpr int kLabelOverhang = 58;

constexpr int kPreferredPerStrip = 5;
constexpr double kFullScale = 0.75; // one window pixel at 96 per inch
constexpr double kMinScale = 0.6;
constexpr double kStripGap = 10.0; // points between strips

int GroupX(int n) {
    return kFeedLineLeft + kPitch * (n - 1);
}

// Pixels a strip of count groups needs across (the first strip, with the source, is the widest).
int StripWidthPx(int count) {
    return GroupX(count) + kPitch + kLabelOverhang - kFirstStripLeft;
}

QColor ColorOf(const std::optional<uint32_t>& rgb) {
    if (rgb && *rgb == kColorRed) return LimitRed();
    if (rgb) return QColor::fromRgb(*rgb);
    return Qt::black;
}

QString LabelText(const std::optional<std::string>& text) {
    if (!text) return {};
    QString s = QString::fromStdString(*text);
    s.replace(u'\r', u'\n');
    return s;
}

class TStripPainter {
public:
    TStripPainter(TCanvas& c, double scale, int leftPx) : c_(c), s_(scale), left_(leftPx) {}

    double X(double px) const { return (px - left_) * s_; }
    double Y(double px) const { return (px - kStripTop) * s_; }
    double L(double px) const { return px * s_; }

    void Fill(double x, double y, double w, double h) { c_.FillRect(X(x), Y(y), L(w), L(h), Qt::black); }
    void Box(double x, double y, double w, double h) {
        c_.Rect(X(x), Y(y), L(w), L(h), L(1), Qt::black, Qt::white);
    }
    void Stub(double x1, double x2, double y) {
        c_.Line(X(x1), Y(y + kWireThickness / 2.0), X(x2), Y(y + kWireThickness / 2.0), L(kWireThickness),
                Qt::black, Qt::DotLine);
    }
    // The choke's picture: a box across wire A holding a coil of two turns.
    void Choke(double x) {
        constexpr double w = 15, h = 9;
        const double y = kWireA - 4;
        Box(x, y, w, h);
        const double mid = y + 5.5;
        c_.Line(X(x + 1), Y(mid), X(x + 3.5), Y(mid), L(1), Qt::black);
        c_.Arc(X(x + 3.5), Y(y + 2.5), L(4), L(6), 0, 180, L(1), Qt::black);
        c_.Arc(X(x + 7.5), Y(y + 2.5), L(4), L(6), 0, 180, L(1), Qt::black);
        c_.Line(X(x + 11.5), Y(mid), X(x + w - 1), Y(mid), L(1), Qt::black);
    }
    void Label(double x, double y, const QString& text, bool bold, const QColor& color = Qt::black) {
        if (text.isEmpty()) return;
        c_.SetFont(kLabelFontPx * s_, bold);
        c_.Text(X(x), Y(y), text, color);
    }
    // A caption of several lines, each below the one before.
    void Lines(double x, double y, const QString& text, bool bold) {
        c_.SetFont(kLabelFontPx * s_, bold);
        double top = Y(y);
        for (const QString& line : text.split(u'\n')) {
            c_.Text(X(x), top, line);
            top += c_.LineSpacing();
        }
    }

private:
    TCanvas& c_;
    double s_;
    int left_;
};

} // namespace

TStripLayout StripLayoutFor(double widthPt) {
    // The most groups that fit at a scale; one at least, however narrow the page.
    const auto fitting = [&](double scale) {
        int count = 1;
        while (count < MaxRegs && StripWidthPx(count + 1) * scale <= widthPt) ++count;
        return count;
    };
    TStripLayout layout;
    // As large as the window shows them when the preferred number fits so; otherwise the preferred
    // number smaller, as long as that stays legible.
    const int full = fitting(kFullScale);
    if (full >= kPreferredPerStrip) {
        layout.PerStrip = full;
        layout.Scale = kFullScale;
    } else {
        layout.PerStrip = std::min(kPreferredPerStrip, fitting(kMinScale));
        layout.Scale = std::min(kFullScale, widthPt / StripWidthPx(layout.PerStrip));
    }
    layout.Height = (kStripBottom - kStripTop) * layout.Scale + kStripGap;
    return layout;
}

void DrawStrip(TCanvas& c, const TReport& report, int first, int last, double scale) {
    const int count = static_cast<int>(report.Inputs.Regs.size());
    const TResults& r = report.Results;
    const int left = first == 1 ? kFirstStripLeft : GroupX(first) - kStub;
    TStripPainter p(c, scale, left);

    // The wires along the strip; dotted stubs where the chain goes on in the strip before or after.
    const int wiresFrom = first == 1 ? kFeedLineLeft : GroupX(first) - kStub / 2;
    const int wiresTo = GroupX(last) + kPitch;
    for (const int y : {kWireA, kWireB}) {
        p.Fill(wiresFrom, y, wiresTo - wiresFrom, kWireThickness);
        if (first > 1) p.Stub(GroupX(first) - kStub, wiresFrom, y);
        if (last < count) p.Stub(wiresTo, wiresTo + kStub, y);
    }

    if (first == 1) {
        p.Fill(kFeedLineLeft, kWireA, kWireThickness, kDownLineHeight);
        c.RoundRect(p.X(16), p.Y(88), p.L(81), p.L(65), p.L(65 / 8.0), p.L(1), Qt::black, Qt::white);
    }
    for (int n = first; n <= last; ++n) {
        const int x = GroupX(n);
        p.Box(x + 44, 40, 40, 16); // the section's resistor
        p.Choke(x + 16);
        p.Choke(x + 96);
        p.Fill(x + 126, kWireA, kWireThickness, kDownLineHeight); // the regenerator's feed
        p.Box(x + 100, 104, 65, 41);                              // the regenerator
    }

    if (first == 1) {
        using L = TSourceLabel;
        p.Label(32, 36, LabelText(r.Source(L::LabURP_Calc)), false, ColorOf(r.Color(L::LabURP_Calc)));
        p.Label(24, 96, LabelText(r.Source(L::LabRP_U)), true);
        p.Label(24, 112, LabelText(r.Source(L::LabRP_I)), false, ColorOf(r.Color(L::LabRP_I)));
        p.Label(24, 128, LabelText(r.Source(L::LabRP_P)), false, ColorOf(r.Color(L::LabRP_P)));
    }
    for (int n = first; n <= last; ++n) {
        const int x = GroupX(n);
        using L = TRegLabel;
        p.Label(x + 44, 23, LabelText(r.Reg(n, L::LabR_UI)), false);
        p.Label(x + 50, 42, LabelText(r.Reg(n, L::LabR)), true);
        p.Label(x + 20, 56, LabelText(r.Reg(n, L::LabR_L)), true);
        p.Label(x + 114, 36, LabelText(r.Reg(n, L::LabRL_U)), false);
        p.Label(x + 138, 88, LabelText(r.Reg(n, L::LabRL_I)), false);
        p.Lines(x + 108, 109, LabelText(r.Reg(n, L::LabRL_P)), true);
    }
}

} // namespace dp::report
