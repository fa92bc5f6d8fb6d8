#pragma once
// The columns of a plan as a table, one row per chain: the plan window's table and the plan report
// show the same texts under the same headings.
#include "calc/plan.h"

#include <QString>

namespace dp {

enum class TPlanColumn {
    Number,       // the chain's number along the line
    Point,        // where its source stands: after which regenerator, how far from the line's start
    Direction,    // which way the source feeds (both ways only)
    Regenerators, // its regenerators along the line, "R51–R75"
    Count,        // how many
    Length,       // km, where every section's length is known
    Power,        // W, all its regenerators together
    Voltage,      // V, its lowest feeding voltage: the source's
    Current,      // the source's current against 210 mA
    SourcePower,  // the source's power against its rating
};
inline constexpr int kPlanColumnCount = static_cast<int>(TPlanColumn::SourcePower) + 1;

// How a table shows its figures: each with its unit ("62,5 км", "128,2 мА из 210"), as the window does,
// or bare under a heading that names the unit ("Длина, км": "62,5"), as the printed report does.
enum class TPlanFigures { WithUnits, Bare };

// A column's heading, and its full words for screen readers and tooltips.
QString PlanColumnHeading(TPlanColumn column, TPlanFigures figures = TPlanFigures::WithUnits);
QString PlanColumnWords(TPlanColumn column);

// What the cell of chain number (1-based) of plan shows, with units and the decimal separator.
QString PlanCellText(const TFeedingPlan& plan, int number, TPlanColumn column, int regenerators,
                     TPlanFigures figures = TPlanFigures::WithUnits);

// Whether the column says anything in this plan: the direction only where points feed both ways.
bool PlanColumnShown(const TFeedingPlan& plan, TPlanColumn column);

// "План: цепочка 3 (регенераторы 51–75)": what opening chain number (1-based) of the plan is called.
QString OpenChainStepText(const TPlannedChain& chain, int number);

} // namespace dp
