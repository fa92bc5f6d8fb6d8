#pragma once
// The plan as tables: one row per chain, and one row per feeding point with the chains it feeds on
// either side. The plan window's tables and the plan report show the same texts under the same headings.
#include "calc/plan.h"

#include <QString>

namespace dp {

enum class TPlanColumn {
    Number,       // the chain's number along the line
    Point,        // where its source stands: a station, the line's end or after which regenerator; how far
    Direction,    // which way the source feeds (both ways only)
    Regenerators, // its regenerators along the line, "R51–R75"
    Count,        // how many
    Length,       // km of cable from its point to its far end, where every section's length is known
    Power,        // W, all its regenerators together
    Voltage,      // V, its lowest feeding voltage: the source's
    Current,      // the source's current against 210 mA
    SourcePower,  // the source's power against its rating
    Limit,        // what keeps it from the next regenerator
    Lowest,       // its lowest regenerator voltage and the regenerator that has it
};
inline constexpr int kPlanColumnCount = static_cast<int>(TPlanColumn::Lowest) + 1;

enum class TPointColumn {
    Number,        // the point's number along the line
    Place,         // where it stands, how far from the line's start
    Before,        // the chain it feeds towards the line's start (both ways only)
    BeforeVoltage, // its voltage
    After,         // the chain it feeds towards the line's end
    AfterVoltage,  // its voltage
};
inline constexpr int kPointColumnCount = static_cast<int>(TPointColumn::AfterVoltage) + 1;

// How a table shows its figures: each with its unit ("62,5 км", "128,2 мА из 210"), as the window does,
// or bare under a heading that names the unit ("Длина, км": "62,5"), as the printed report does (its
// chains name their point without the distance its points' table gives).
enum class TPlanFigures { WithUnits, Bare };

// A column's heading, and its full words for screen readers and tooltips.
QString PlanColumnHeading(TPlanColumn column, TPlanFigures figures = TPlanFigures::WithUnits);
QString PlanColumnWords(TPlanColumn column);
QString PointColumnHeading(TPointColumn column, TPlanFigures figures = TPlanFigures::WithUnits);
QString PointColumnWords(TPointColumn column);

// What the cell of chain number (1-based) of plan shows, with units and the decimal separator.
QString PlanCellText(const TFeedingPlan& plan, int number, TPlanColumn column,
                     TPlanFigures figures = TPlanFigures::WithUnits);
// What the cell of feeding point number (1-based) shows ("—" for no chain on that side).
QString PointCellText(const TFeedingPlan& plan, int number, TPointColumn column,
                      TPlanFigures figures = TPlanFigures::WithUnits);

// Whether the column says anything in this plan: the direction and the chains before the points only
// where points feed both ways.
bool PlanColumnShown(const TFeedingPlan& plan, TPlanColumn column);
bool PointColumnShown(const TFeedingPlan& plan, TPointColumn column);

// "План: цепочка 3 (R51–R75)": what opening chain number (1-based) of the plan is called, the chain's
// regenerators named from its source outward.
QString OpenChainStepText(const TFeedingPlan& plan, int number);

} // namespace dp
