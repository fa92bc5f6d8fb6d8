#pragma once
// The feeding plan in Russian words, with the locale's decimal separator: why a line has no plan, where
// the stations fall short, the plan's totals, its points and one line per chain. The plan window, its
// exports and the report say the same words.
#include "calc/plan.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dp {

// Where a point stands: the station's name, "начало линии", "конец линии", "после R25" or, where the
// plan takes sources only at stations, "новый пункт после R25".
std::string PlaceName(const TFeedingPlace& place);
// The same with its distance from the line's start where known: "ОУП Тверь, 62,5 км" (the start, at
// 0 km, without it).
std::string PlaceText(const TFeedingPlace& place);

// Which way a source feeds: "к концу линии" or "к началу линии".
std::string DirectionText(TFeedDirection direction);

// What keeps a chain from the next regenerator, as the plan's table names it: "мощность источника",
// "ток источника", "требуемое напряжение", "наибольшее Uдп плана", "запас по мощности", "запас по
// току", "200 регенераторов", "конец участка".
std::string LimitText(TChainLimit limit);

// "R173–R148, от ОУП Тверь": a chain of the plan by its regenerators from its source outward and the
// point that feeds it, as a chain opened from the plan is called.
std::string ChainCaption(const TFeedingPlan& plan, int chain);

// Why the line has no plan: the refusal, or the regenerator no source within the highest voltage feeds
// and the limit its calculation alone breaks there, in figures. Empty for a plan.
std::string NoPlanText(const TFeedingPlan& plan);

// Where the stations alone cannot feed the line, in figures: the stretch, the regenerator they do not
// reach and what the chains from its two ends break at the highest voltage. Empty where they can.
std::string UnfedStretchText(const TFeedingPlan& plan);

// The plan's settings as the report and the window name them: (name, value) pairs for the rating, the
// choke, the highest voltage, the feeding, where sources stand and the margins.
std::vector<std::pair<std::string, std::string>> PlanSettingsLines(const TFeedingPlan& plan);

// The plan's totals: its sources (and feeding points, and new points), its highest voltage, the
// sources' power, the line's length.
std::vector<std::string> PlanSummaryLines(const TFeedingPlan& plan);

// One chain of the plan: which regenerators, how long, how much power, where and which way it is fed,
// the calculation at its voltage against the limits, what limits it and its lowest regenerator voltage.
std::string ChainText(const TFeedingPlan& plan, int chain);

} // namespace dp
