#pragma once
// The schematic of the report: the window's drawing of the chain re-drawn as vectors from the inputs
// and the results value, wrapped into strips of a few regenerators each. The geometry is the
// schematic's own (schematic/layout/schematic_layout.h), scaled to points on the page: down the page at
// the window's look, along the wires as wide as the longest value needs, so that no text runs into a
// wire, a choke or another text however long the values are.
#include "output/report.h"
#include "output/report_canvas.h"

#include <utility>
#include <vector>

namespace dp::report {

// How the strips of a report's schematic are laid out on a page of a given width.
struct TStripLayout {
    int PerStrip = 1;     // regenerators in a full strip (the first one also holds the source)
    double Across = 0.75; // points per pixel of the window along the wires
    double Down = 0.75;   // points per pixel of the window across the wires (and the lines' width)
    double FontPt = 8.25; // the texts' size
    double AboveRoom = 0; // points above the things on wire A, for the texts written there
    double Overhang = 0;  // points the texts of a strip's last regenerator reach beyond its band
    double Height = 0;    // points, one strip with the gap below it
    int PerPage = 1;      // strips on a page
    int AboveMost = 1;    // lines a text above wire A takes at most
};

// The layout of the chain's schematic for pages with room for strips widthPt wide and heightPt high,
// its texts measured on c: the scale as large as the window shows the chain while a strip still holds
// a few regenerators (and never below a legible size), stretched along the wires where a value needs
// the room.
TStripLayout StripLayoutFor(TCanvas& c, const TReport& report, double widthPt, double heightPt);

// The first and last regenerator (1-based) of every strip, page by page: as few pages as hold the
// chain at stripsPerPage strips of at most perStrip regenerators, the regenerators shared evenly among
// the pages and, on each page, among its strips.
using TStrip = std::pair<int, int>;
std::vector<std::vector<TStrip>> ShareStrips(int count, int perStrip, int stripsPerPage);

// Draws the strip of regenerators first..last (1-based) with its top-left at the canvas origin.
void DrawStrip(TCanvas& c, const TReport& report, const TStripLayout& layout, int first, int last);

} // namespace dp::report
