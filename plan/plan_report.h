#pragma once
// The report of a line's feeding plan on paged devices (a PDF file), drawn as vectors and text: the
// line and the plan's settings; the plan's totals, or why the line has no plan; the strip of the line
// with its feeding points and each chain's voltage profile, a part of the line per strip; the table
// of the chains, its header repeated on each page. Every page carries the line's name, the date and
// "страница n из N".
#include "calc/line.h"
#include "calc/plan.h"
#include "output/report_canvas.h"

#include <QDateTime>
#include <QString>

#include <string>
#include <utility>
#include <vector>

class QPagedPaintDevice;

namespace dp {

struct TPlanReport {
    TLine Line;
    TFeedingPlan Plan; // the plan of Line
    QString LineName;  // on every page
    QDateTime Made;    // the date on every page
};

// The chains of the plan shown on each strip of the report (0-based, first and last): whole chains,
// as many as hold at most perStrip regenerators together (a longer chain alone). None without chains.
std::vector<std::pair<int, int>> PlanStrips(const TFeedingPlan& plan, int perStrip);

// Draws the report on a device not painted on yet; returns the number of pages. Throws
// std::runtime_error when the device cannot be painted on. With drawn, keeps the texts drawn through
// the canvas there (output/report_canvas.h).
int PaintPlanReport(QPagedPaintDevice& device, const TPlanReport& report,
                    std::vector<report::TDrawn>* drawn = nullptr);

// The report as PDF bytes (A4 portrait, fonts embedded, text searchable), and as a file replaced at
// once or not at all (false with the errno value in *error when it could not be written).
QByteArray PlanReportPdf(const TPlanReport& report);
bool SavePlanReportPdf(const std::string& path, const TPlanReport& report, int* error = nullptr);

} // namespace dp
