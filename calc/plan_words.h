#pragma once
// The feeding plan in Russian words, with the locale's decimal separator: why a line has no plan, the
// plan's totals and one line per chain. The plan window, its exports and the report say the same words.
#include "calc/plan.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dp {

// A feeding point: "в начале линии", "в конце линии" or "после R25", with its distance where known
// ("после R25, 62,5 км").
std::string FeedingPointText(int point, int regenerators, const std::optional<double>& km);

// Which way a source feeds: "в сторону конца линии" or "в сторону начала линии".
std::string DirectionText(TFeedDirection direction);

// Why the line has no plan: the refusal, or the regenerator no source within the highest voltage feeds
// and the limit its calculation alone breaks there, in figures. Empty for a plan.
std::string NoPlanText(const TFeedingPlan& plan);

// The plan's totals: its sources (and feeding points), its highest voltage, the line's length.
std::vector<std::string> PlanSummaryLines(const TFeedingPlan& plan);

// One chain of the plan of a line of that many regenerators: which regenerators, how long, how much
// power, where and which way it is fed, and the calculation at its voltage against the limits.
std::string ChainText(const TPlannedChain& chain, int regenerators, int64_t rating);

} // namespace dp
