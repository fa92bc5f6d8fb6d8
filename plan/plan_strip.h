#pragma once
// The plan drawn as a strip: the line as a bar along its length (by distance when every section's
// length is known, else by regenerator number), each chain a stretch of it, the feeding points marked
// under it, and above it each chain's voltage profile: the source's voltage at its point, then every
// regenerator's voltage in the order the current reaches them. One routine draws it in the plan
// window (theme colours, the selected chain highlighted) and in the plan report (print colours, a
// part of the line per strip). Long lines are thinned to what a device unit can show.
#include "calc/line.h"
#include "calc/plan.h"

#include <QColor>
#include <QFont>
#include <QRectF>

#include <array>
#include <vector>

class QPainter;
class QPaintDevice;
class QPalette;

namespace dp {

struct TStripStyle {
    QFont Font;        // the labels, measured on the device drawn on
    double Unit = 1.0; // device units per unit of the strip's own sizes (1 in a window, dpi / 72 on paper)
    QColor Background, Text, Axis, Grid, Limit;
    std::array<QColor, 2> Bar;     // the stretches of neighbouring chains on the bar
    std::array<QColor, 2> Profile; // the profiles of neighbouring chains
    QColor Point;                  // the feeding points' marks
    QColor Selected;               // the selected chain's stretch and profile
    QColor SelectedBand;           // behind the selected chain's profile
};

// Colours of a window in the palette given: readable on its base, the selection in its highlight.
TStripStyle WindowStripStyle(const QPalette& palette, const QFont& font);
// Colours for paper: black on white.
TStripStyle PrintStripStyle(const QFont& font, double unit);

// Where along the strip regenerator k lies (k = 0: the line's start), km or the number itself.
struct TStripLine {
    std::vector<double> At; // At[k], k = 0..N
    bool ByDistance = false;
};
TStripLine StripLineOf(const TLine& line);

// What one strip shows: chains First..Last (0-based, inclusive) of plan and the stretch of line they
// take; without chains (no plan) the whole line. Selected: the chain highlighted, -1 for none.
struct TStripPart {
    int First = 0;
    int Last = -1;
    int Selected = -1;
};
TStripPart WholePlan(const TFeedingPlan& plan);

// The strip's layout on a device: where its plot and its bar lie and where a point of the line goes.
class TStripLayout {
public:
    TStripLayout(const QRectF& area, const TFeedingPlan& plan, const TStripLine& line, const TStripPart& part,
                 const TStripStyle& style, const QPaintDevice* device);

    QRectF Plot() const { return plot_; }
    QRectF Bar() const { return bar_; }
    double X(double along) const;
    double Y(double volts) const;
    double TopVolts() const { return top_; }
    // The stretch of line shown, km or regenerators.
    double From() const { return from_; }
    double To() const { return to_; }
    // The chain (0-based) whose stretch holds device x, within the part shown; -1 for none.
    int ChainAt(double x) const;
    // The device span of chain i.
    std::pair<double, double> Span(int chain) const;

private:
    const TFeedingPlan& plan_;
    const TStripLine& line_;
    TStripPart part_;
    QRectF plot_;
    QRectF bar_;
    double from_ = 0.0; // the stretch of line shown
    double to_ = 1.0;
    double top_ = 1.0; // V at the plot's top
};

// Draws the strip into area of the painter's device.
void PaintPlanStrip(QPainter& painter, const QRectF& area, const TFeedingPlan& plan, const TStripLine& line,
                    const TStripPart& part, const TStripStyle& style);

} // namespace dp
