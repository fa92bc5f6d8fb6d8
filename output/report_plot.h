#pragma once
// The plot of the report: the voltage along the line, from the source (the supply voltage the chain
// needs) through every regenerator, against the distance from the source where every section's length
// is known and against the regenerator's number otherwise; the supply voltage, the voltage the chain
// needs and the design answers' voltages marked as lines, the current and power against their limits
// in the legend.
#include "output/report.h"
#include "output/report_canvas.h"

#include <string>
#include <vector>

namespace dp::report {

// Whether the plot runs along the distance from the source: every section's length is known (none
// typed in ohms), none is below zero and the line has a length at all. Otherwise along the numbers.
bool PlotsAlongDistance(const TChainInputs& inputs);

// The values along the axes: "nice" steps (1, 2 or 5 times a power of ten) covering [low, high].
std::vector<double> AxisTicks(double low, double high, int most);

// The height the plot with its legend takes at the given width (points).
double PlotHeight(TCanvas& c, const TReport& report, double width);

// Draws the plot with its legend below it, its top-left at the canvas origin.
void DrawPlot(TCanvas& c, const TReport& report, double width);

} // namespace dp::report
