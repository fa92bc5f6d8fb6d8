#pragma once
// The schematic of the report: the window's drawing of the chain re-drawn as vectors from the inputs
// and the results value, wrapped into strips of a few regenerators each. Geometry in the window's
// pixels (the schematic's own layout), scaled to points on the page.
#include "output/report.h"
#include "output/report_canvas.h"

namespace dp::report {

// How many regenerators a strip of the given width (points) holds, and the scale (points per pixel of
// the window) they are drawn at: as large as the window shows them, smaller rather than fewer than
// kPreferredPerStrip, never below kMinScale.
struct TStripLayout {
    int PerStrip = 1;
    double Scale = 0.75;
    double Height = 0.0; // points, one strip
};
TStripLayout StripLayoutFor(double widthPt);

// Draws the strip of regenerators first..last (1-based) with its top-left at the canvas origin.
void DrawStrip(TCanvas& c, const TReport& report, int first, int last, double scale);

} // namespace dp::report
