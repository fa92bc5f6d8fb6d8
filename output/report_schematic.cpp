#include "output/report_schematic.h"

#include "calc/results.h"
#include "controls/types.h"
#include "schematic/layout/schematic_layout.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace dp::report {

namespace {

namespace L = dp::layout;

// A strip's ends: later strips start, and all but the last end, with a dotted stub of the wires where
// the chain goes on in the strip before or after.
constexpr int kStub = 14; // pixels of the window

constexpr int kPreferredPerStrip = 5;
constexpr double kFullScale = 0.75; // one window pixel at 96 per inch
constexpr double kMinScale = 0.6;
constexpr int kScaleSearchSteps = 8;
constexpr double kStripGap = 10.0; // points between strips
constexpr double kGap = 1.5;       // points between a text and a line or box next to it
constexpr double kTextGap = 4.0;   // points between two texts in a row
constexpr double kPad = 1.5;       // points between a text and the outline of the box it is written in
constexpr int kMostLinesAbove = 3; // lines a text above wire A may be broken into

// The schematic's rows, from the geometry: the top of what stands on wire A (the resistor and the
// chokes), the first row below it, and the bottom of the wires and feed lines.
constexpr int kTopOnWireA = std::min(L::kshRR.Template.Top, L::kLineA.Top - L::kChokeRise);
constexpr int kBelowWireA =
    std::max(L::kshRR.Template.Bottom(), L::kLineA.Top - L::kChokeRise + L::kChokePicture.Bottom());
constexpr int kBottom = std::max({L::kLineB.Bottom(), L::kLineReg.Template.Bottom(), L::kLineRP.Bottom()});
// The first strip starts at the source's box, the leftmost thing the source draws.
constexpr int kSourceLeft = std::min({L::kShURP.Left, L::kLabURP_Calc.Left, L::kLabRP_U.Left});

// Where the texts of the schematic stand.
enum class TWhere {
    Above, // above what stands on wire A, the last lines of all on one bottom; more lines grow upwards
    Below, // below the resistor
    Right, // right of the regenerator's feed line, above its box
    InBox, // within the outline of a box
};

// Where a text is written, in the window's pixels from an origin (a group's X, or the schematic's left
// for the source): its left edge and top as the window has them, and how far right it may reach: the
// left edge of the next thing in its row, or the box it stands in.
struct TSlot {
    TWhere Where;
    int Left;
    int Top;
    int Limit;     // Above, Below, Right
    L::TPlace Box; // InBox
    bool Bold;     // as the window writes it
    int MostLines; // the lines it may be broken into; a text of several lines keeps its own
};

constexpr L::TPlace FromX(const L::TGroupPlace& p) {
    return {p.LeftFromX, p.Template.Top, p.Template.Width, p.Template.Height};
}
// A text placed in a row up to limit, or in a box.
constexpr TSlot InRow(TWhere where, const L::TPlace& text, int limit, bool bold, int lines) {
    return {where, text.Left, text.Top, limit, {}, bold, lines};
}
constexpr TSlot InBox(const L::TPlace& text, const L::TPlace& box, bool bold) {
    return {TWhere::InBox, text.Left, text.Top, 0, box, bold, 1};
}

struct TGroupText {
    TRegLabel Label;
    TSlot Slot;
};
// Each regenerator's texts, from its group's X. A text above the wire reaches up to the next text
// there (the next group's for the regenerator's voltage); the length and diameter up to the feed
// line; the current up to the next group's feed line.
const TGroupText kGroupTexts[] = {
    {TRegLabel::LabR_UI,
     InRow(TWhere::Above, FromX(L::kLabR_UI), L::kLabRL_U.LeftFromX, false, kMostLinesAbove)},
    {TRegLabel::LabRL_U,
     InRow(TWhere::Above, FromX(L::kLabRL_U), L::kPitch + L::kLabR_UI.LeftFromX, false, kMostLinesAbove)},
    {TRegLabel::LabR, InBox(FromX(L::kLabR), FromX(L::kshRR), true)},
    {TRegLabel::LabR_L, InRow(TWhere::Below, FromX(L::kLabR_L), L::kLineReg.LeftFromX, true, 2)},
    {TRegLabel::LabRL_I,
     InRow(TWhere::Right, FromX(L::kLabRL_I), L::kPitch + L::kLineReg.LeftFromX, false, 1)},
    {TRegLabel::LabRL_P, InBox(FromX(L::kLabRL_P), FromX(L::kShRL), true)},
};

struct TSourceText {
    TSourceLabel Label;
    TSlot Slot;
};
// The source's texts, from the schematic's left: the voltage the chain needs above the wire, up to
// the first group's texts there; the supply voltage, current and power in its box, one below the other.
const TSourceText kSourceTexts[] = {
    {TSourceLabel::LabURP_Calc,
     InRow(TWhere::Above, L::kLabURP_Calc, L::GroupX(1) + L::kLabR_UI.LeftFromX, false, kMostLinesAbove)},
    {TSourceLabel::LabRP_U, InBox(L::kLabRP_U, L::kShURP, true)},
    {TSourceLabel::LabRP_I, InBox(L::kLabRP_I, L::kShURP, false)},
    {TSourceLabel::LabRP_P, InBox(L::kLabRP_P, L::kShURP, false)},
};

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

// The places a text may be broken at: a blank before a number (or before the "?" of a value not
// reached), so a value never parts from its unit.
std::vector<qsizetype> Breaks(const QString& text) {
    std::vector<qsizetype> at;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        const QChar next = text[i + 1];
        if (text[i] == u' ' && (next.isDigit() || next == u'-' || next == u'?')) at.push_back(i);
    }
    return at;
}

// The ways to set a text on at most most lines, fewest lines first; a text of several lines keeps its
// own.
std::vector<QStringList> Settings(const QString& text, int most) {
    if (text.contains(u'\n')) return {text.split(u'\n')};
    std::vector<qsizetype> breaks = Breaks(text);
    // The values written on the schematic have two numbers at most; a text of many is broken at its
    // first few places only.
    constexpr size_t kMostBreaks = 8;
    if (breaks.size() > kMostBreaks) breaks.resize(kMostBreaks);
    std::vector<QStringList> settings;
    const unsigned combinations = 1u << breaks.size();
    for (int lines = 1; lines <= most; ++lines) {
        for (unsigned mask = 0; mask < combinations; ++mask) {
            if (std::popcount(mask) != lines - 1) continue;
            QStringList parts;
            qsizetype from = 0;
            for (size_t b = 0; b < breaks.size(); ++b) {
                if ((mask & (1u << b)) == 0) continue;
                parts << text.mid(from, breaks[b] - from);
                from = breaks[b] + 1;
            }
            parts << text.mid(from);
            settings.push_back(parts);
        }
    }
    return settings;
}

// The scale of a layout and the sizes of its texts, before the stretch along the wires is known.
struct TMeasure {
    TCanvas& C;
    double Down;
    double FontPt;
    double LineSpacing = 0; // points from one line's top to the next one's
    double LineHeight = 0;  // points a line's letters take (ascent and descent)
    int AboveMost = 1;      // the lines a text above wire A may take

    TMeasure(TCanvas& c, double down, int aboveMost)
        : C(c), Down(down), FontPt(std::max(kMinTextPt, TFont().Height * down)), AboveMost(aboveMost) {
        C.SetFont(FontPt);
        LineSpacing = C.LineSpacing();
        LineHeight = C.Ascent() + C.Descent();
    }
    double Width(const QStringList& lines, bool bold) const {
        C.SetFont(FontPt, bold);
        double w = 0.0;
        for (const QString& line : lines) w = std::max(w, C.TextWidth(line));
        return w;
    }
    double BlockHeight(qsizetype lines) const {
        return LineHeight + LineSpacing * static_cast<double>(lines - 1);
    }
    double Pen() const { return Down; }                             // the boxes' outline, one window pixel
    double Y(double px) const { return (px - kTopOnWireA) * Down; } // from the top of what stands on wire A

    // The top of the regenerator's current: at its designed row, but above the regenerator's box.
    double RightTop(const TSlot& s) const {
        return std::min(Y(s.Top), Y(L::kShRL.Template.Top) - kGap - LineHeight);
    }
    // The top of the length and diameter, below the resistor and the chokes.
    double BelowTop() const { return Y(kBelowWireA) + kGap; }
    // How many lines the length and diameter may take above the previous regenerator's current.
    int BelowLines(const TSlot& below, const TSlot& right) const {
        const double room = RightTop(right) - kGap - BelowTop();
        const int lines = 1 + static_cast<int>(std::floor((room - LineHeight) / LineSpacing));
        return std::clamp(lines, 1, below.MostLines);
    }

    // Points per pixel along the wires that a text set so needs in its slot.
    double Needs(const TSlot& s, double width) const {
        if (s.Where == TWhere::InBox) return (width + 2.0 * (kPad + Pen())) / s.Box.Width;
        return (width + (s.Where == TWhere::Above ? kTextGap : kGap)) / (s.Limit - s.Left);
    }
};

const TSlot& SlotOf(TRegLabel label) {
    for (const TGroupText& t : kGroupTexts)
        if (t.Label == label) return t.Slot;
    return kGroupTexts[0].Slot;
}

int MostLines(const TMeasure& m, const TSlot& s) {
    if (s.Where == TWhere::Below) return m.BelowLines(s, SlotOf(TRegLabel::LabRL_I));
    if (s.Where == TWhere::Above) return std::min(s.MostLines, m.AboveMost);
    return s.MostLines;
}

// A text set for its slot at a stretch: the fewest lines that fit, else the setting that needs least.
struct TSet {
    QStringList Lines;
    double Width = 0.0;
    double Needs = 0.0;
};
TSet SetText(const TMeasure& m, const TSlot& s, const QString& text, double across) {
    TSet least;
    least.Needs = std::numeric_limits<double>::infinity();
    for (const QStringList& lines : Settings(text, MostLines(m, s))) {
        const double w = m.Width(lines, s.Bold);
        const TSet set{lines, w, m.Needs(s, w)};
        if (set.Needs <= across) return set;
        if (set.Needs < least.Needs) least = set;
    }
    return least;
}

// Every text of the chain's schematic with its slot and its group's origin (0 for the source's).
template <class F> void ForEachText(const TReport& report, int first, int last, F&& f) {
    const TResults& r = report.Results;
    if (first == 1)
        for (const TSourceText& t : kSourceTexts)
            f(t.Slot, 0, LabelText(r.Source(t.Label)), ColorOf(r.Color(t.Label)));
    for (int n = first; n <= last; ++n)
        for (const TGroupText& t : kGroupTexts)
            f(t.Slot, L::GroupX(n), LabelText(r.Reg(n, t.Label)), QColor(Qt::black));
}

TStripLayout LayoutAt(TCanvas& c, const TReport& report, double down, int aboveMost, double widthPt,
                      double heightPt) {
    const int count = static_cast<int>(report.Inputs.Regs.size());
    const TMeasure m(c, down, aboveMost);
    TStripLayout layout;
    layout.Down = down;
    layout.AboveMost = aboveMost;
    layout.FontPt = m.FontPt;

    // Along the wires as the window has it, or as wide as the widest text needs for its slot.
    double across = down;
    ForEachText(report, 1, count, [&](const TSlot& s, int, const QString& text, const QColor&) {
        if (!text.isEmpty()) across = std::max(across, SetText(m, s, text, 0.0).Needs);
    });
    layout.Across = across;

    // The room above wire A for the most lines written there, and how far texts reach beyond the
    // band of their regenerator.
    int aboveLines = 1;
    double overhang = 0.0;
    ForEachText(report, 1, count, [&](const TSlot& s, int x, const QString& text, const QColor&) {
        if (text.isEmpty()) return;
        const TSet set = SetText(m, s, text, across);
        if (s.Where == TWhere::Above) aboveLines = std::max(aboveLines, static_cast<int>(set.Lines.size()));
        if (x > 0 && s.Where != TWhere::InBox)
            overhang = std::max(overhang, (s.Left - L::kPitch) * across + set.Width);
    });
    layout.AboveRoom = kGap + m.BlockHeight(aboveLines);
    layout.Overhang = std::max(overhang, kStub * across);
    layout.Height = layout.AboveRoom + m.Y(kBottom) + kStripGap;
    layout.PerPage = std::max(1, static_cast<int>(heightPt / layout.Height));

    // As many regenerators as the widest strip, the first with the source, holds on the page.
    const auto fits = [&](int k) {
        const double first = (L::GroupX(k) + L::kPitch - kSourceLeft) * across + layout.Overhang;
        const double later = (L::kPitch * k + kStub) * across + layout.Overhang;
        return std::max(first, later) <= widthPt;
    };
    layout.PerStrip = 1;
    while (layout.PerStrip < count && fits(layout.PerStrip + 1)) ++layout.PerStrip;
    return layout;
}

class TStripPainter {
public:
    TStripPainter(TCanvas& c, const TStripLayout& layout, int leftPx)
        : c_(c), l_(layout), left_(leftPx), m_(c, layout.Down, layout.AboveMost) {}

    double X(double px) const { return (px - left_) * l_.Across; }
    double Y(double px) const { return l_.AboveRoom + m_.Y(px); }
    double Thickness() const { return L::kWireThickness * l_.Down; }

    // A wire along (x1 to x2 at row y) or down (x, rows y1 to y2).
    void WireAlong(int x1, int x2, int y) { Fill(X(x1), Y(y), X(x2) - X(x1), Thickness()); }
    void WireDown(int x, int y1, int y2) { Fill(X(x), Y(y1), Thickness(), Y(y2) - Y(y1)); }
    // Where the chain goes on in the strip before or after.
    void Stub(int x1, int x2, int y) {
        const double t = Thickness();
        c_.Line(X(x1), Y(y) + t / 2, X(x2), Y(y) + t / 2, t, Qt::black, Qt::DotLine);
        c_.Mark(TDrawnKind::Wire, X(x1), Y(y), X(x2) - X(x1), t);
    }
    void Box(const L::TPlace& p, int originX) {
        const double x = X(originX + p.Left), y = Y(p.Top), w = p.Width * l_.Across, h = p.Height * l_.Down;
        c_.Rect(x, y, w, h, m_.Pen(), Qt::black, Qt::white);
        c_.Mark(TDrawnKind::Box, x, y, w, h);
    }
    void SourceBox() {
        const L::TPlace& p = L::kShURP;
        const double x = X(p.Left), y = Y(p.Top), w = p.Width * l_.Across, h = p.Height * l_.Down;
        // Corners as the window rounds them: the corner ellipse spans a quarter of the shorter side.
        c_.RoundRect(x, y, w, h, std::min(w, h) / 8.0, m_.Pen(), Qt::black, Qt::white);
        c_.Mark(TDrawnKind::Box, x, y, w, h);
    }
    // The choke's picture at its own proportions: a box across wire A holding a coil of two turns.
    void Choke(const L::TGroupPlace& place, int n) {
        const L::TPlace at = L::CopyPlace(place, n);
        const double s = l_.Down;
        const double x = X(at.Left + L::kChokePicture.Left), y = Y(at.Top + L::kChokePicture.Top);
        const double w = L::kChokePicture.Width * s, h = L::kChokePicture.Height * s;
        c_.Rect(x, y, w, h, s, Qt::black, Qt::white);
        const double mid = y + h * 11.0 / 18.0;
        const double turn = (w - 7.0 * s) / 2.0;
        c_.Line(x + s, mid, x + 3.5 * s, mid, s, Qt::black);
        c_.Arc(x + 3.5 * s, y + 2.5 * s, turn, 6 * s, 0, 180, s, Qt::black);
        c_.Arc(x + 3.5 * s + turn, y + 2.5 * s, turn, 6 * s, 0, 180, s, Qt::black);
        c_.Line(x + 3.5 * s + 2 * turn, mid, x + w - s, mid, s, Qt::black);
        c_.Mark(TDrawnKind::Choke, x, y, w, h);
    }

    // A text in its slot, set as the layout's stretch lets it; a text in a box that holds others below
    // one another starts no higher than below.
    void Text(const TSlot& s, int originX, const QString& text, const QColor& color, double below = -1.0) {
        if (text.isEmpty()) return;
        const TSet set = SetText(m_, s, text, l_.Across);
        const double block = m_.BlockHeight(set.Lines.size());
        double x = X(originX + s.Left);
        double y = 0.0;
        switch (s.Where) {
        case TWhere::Above:
            y = l_.AboveRoom - kGap - block;
            break;
        case TWhere::Below:
            y = l_.AboveRoom + m_.BelowTop();
            break;
        case TWhere::Right:
            y = l_.AboveRoom + m_.RightTop(s);
            break;
        case TWhere::InBox: {
            const double inset = m_.Pen() + kPad;
            const double boxLeft = X(originX + s.Box.Left) + inset;
            const double boxRight = X(originX + s.Box.Left) + s.Box.Width * l_.Across - inset;
            const double boxTop = Y(s.Box.Top) + inset, boxBottom = Y(s.Box.Bottom()) - inset;
            x = std::clamp(x, boxLeft, std::max(boxLeft, boxRight - set.Width));
            // At its designed row when it fits there, else in the middle of the box; one of several
            // below the one above it.
            y = std::max(below, Y(s.Top));
            if (below < 0.0 && (y < boxTop || y + block > boxBottom))
                y = boxTop + (boxBottom - boxTop - block) / 2.0;
            break;
        }
        }
        c_.SetFont(l_.FontPt, s.Bold);
        for (const QString& line : set.Lines) {
            c_.Text(x, y, line, color);
            y += m_.LineSpacing;
        }
        nextTop_ = y;
    }
    // Where a line after the last text would start.
    double NextTop() const { return nextTop_; }

private:
    void Fill(double x, double y, double w, double h) {
        c_.FillRect(x, y, w, h, Qt::black);
        c_.Mark(TDrawnKind::Wire, x, y, w, h);
    }

    TCanvas& c_;
    const TStripLayout& l_;
    int left_;
    TMeasure m_;
    double nextTop_ = 0.0;
};

// The layout with texts above wire A on at most aboveMost lines: as large as the window shows the chain
// when a strip holds the preferred number so; otherwise the largest scale that still holds it, as long
// as that stays legible.
TStripLayout ScaledLayout(TCanvas& c, const TReport& report, int aboveMost, double widthPt, double heightPt) {
    const int count = static_cast<int>(report.Inputs.Regs.size());
    const int preferred = std::clamp(count, 1, kPreferredPerStrip);
    const auto at = [&](double down) { return LayoutAt(c, report, down, aboveMost, widthPt, heightPt); };
    const TStripLayout full = at(kFullScale);
    if (full.PerStrip >= preferred) return full;
    TStripLayout best = at(kMinScale);
    if (best.PerStrip < preferred) return best;
    double low = kMinScale, high = kFullScale;
    for (int i = 0; i < kScaleSearchSteps; ++i) {
        const double mid = (low + high) / 2.0;
        const TStripLayout layout = at(mid);
        if (layout.PerStrip >= preferred) {
            best = layout;
            low = mid;
        } else {
            high = mid;
        }
    }
    return best;
}

} // namespace

TStripLayout StripLayoutFor(TCanvas& c, const TReport& report, double widthPt, double heightPt) {
    // A long value above the wire either widens every strip or takes a second line there, which makes
    // every strip taller: whichever puts more regenerators on a page, the fewer lines when even.
    TStripLayout best;
    for (int aboveMost = 1; aboveMost <= kMostLinesAbove; ++aboveMost) {
        const TStripLayout layout = ScaledLayout(c, report, aboveMost, widthPt, heightPt);
        if (aboveMost == 1 || layout.PerStrip * layout.PerPage > best.PerStrip * best.PerPage) best = layout;
    }
    return best;
}

std::vector<std::vector<TStrip>> ShareStrips(int count, int perStrip, int stripsPerPage) {
    std::vector<std::vector<TStrip>> pages;
    if (count < 1) return pages;
    perStrip = std::max(1, perStrip);
    const int onPage = perStrip * std::max(1, stripsPerPage);
    const int pageCount = (count + onPage - 1) / onPage;
    int next = 1;
    for (int p = 0; p < pageCount; ++p) {
        const int groups = count / pageCount + (p < count % pageCount ? 1 : 0);
        const int strips = (groups + perStrip - 1) / perStrip;
        std::vector<TStrip>& page = pages.emplace_back();
        for (int s = 0; s < strips; ++s) {
            const int inStrip = groups / strips + (s < groups % strips ? 1 : 0);
            page.emplace_back(next, next + inStrip - 1);
            next += inStrip;
        }
    }
    return pages;
}

void DrawStrip(TCanvas& c, const TReport& report, const TStripLayout& layout, int first, int last) {
    const int count = static_cast<int>(report.Inputs.Regs.size());
    TStripPainter p(c, layout, first == 1 ? kSourceLeft : L::GroupX(first) - kStub);

    // The wires along the strip, wire A in pieces between the resistors that stand on it; dotted
    // stubs where the chain goes on in the strip before or after.
    const int wiresFrom = first == 1 ? L::kLineRP.Left : L::GroupX(first) - kStub / 2;
    const int wiresTo = L::GroupX(last) + L::kPitch;
    int from = wiresFrom;
    for (int n = first; n <= last; ++n) {
        const L::TPlace resistor = L::CopyPlace(L::kshRR, n);
        p.WireAlong(from, resistor.Left, L::kLineA.Top);
        from = resistor.Right();
    }
    p.WireAlong(from, wiresTo, L::kLineA.Top);
    p.WireAlong(wiresFrom, wiresTo, L::kLineB.Top);
    for (const int y : {L::kLineA.Top, L::kLineB.Top}) {
        if (first > 1) p.Stub(L::GroupX(first) - kStub, wiresFrom, y);
        if (last < count) p.Stub(wiresTo, wiresTo + kStub, y);
    }

    // The feed lines in two pieces, above and below the box that stands over them.
    if (first == 1) {
        p.WireDown(L::kLineRP.Left, L::kLineRP.Top, L::kShURP.Top);
        p.WireDown(L::kLineRP.Left, L::kShURP.Bottom(), L::kLineRP.Bottom());
        p.SourceBox();
    }
    for (int n = first; n <= last; ++n) {
        const int x = L::GroupX(n);
        const L::TPlace feed = L::CopyPlace(L::kLineReg, n);
        const L::TPlace box = L::CopyPlace(L::kShRL, n);
        p.WireDown(feed.Left, feed.Top, box.Top);
        p.WireDown(feed.Left, box.Bottom(), feed.Bottom());
        p.Box(FromX(L::kshRR), x);
        p.Box(FromX(L::kShRL), x);
        p.Choke(L::kimLRP_A, n);
        p.Choke(L::kimLRP_B, n);
    }

    // The texts; the source's box texts one below the other.
    double below = 0.0;
    ForEachText(report, first, last, [&](const TSlot& s, int x, const QString& text, const QColor& color) {
        const bool inSource = x == 0 && s.Where == TWhere::InBox;
        p.Text(s, x, text, color, inSource ? below : -1.0);
        if (inSource && !text.isEmpty()) below = p.NextTop();
    });
}

} // namespace dp::report
