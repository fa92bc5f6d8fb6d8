#pragma once
// The plan as a CSV table for a spreadsheet, one row per chain: its number, its first and last
// regenerator along the line (the lower number first, whichever way it is fed), its lowest feeding
// voltage in whole volts, then where and which way it is fed, its length and power, the source's
// current and power there, what limits it and its lowest regenerator voltage, and the plan's settings
// on every row. The variants of equipment as a CSV table, one row per variant. Written as the chain's
// CSV is (output/chain_csv.h): the decimal separator of the program, ";" beside the comma, UTF-8 with a
// byte-order mark, CR LF.
#include "calc/plan.h"

#include <string>
#include <vector>

namespace dp {

std::string PlanCsv(const TFeedingPlan& plan);

// Writes PlanCsv to path at once or not at all; false with the errno value in *error when it could not.
bool SavePlanCsv(const std::string& path, const TFeedingPlan& plan, int* error = nullptr);

// The variants (PlanVariants): the rating, the choke and the feeding of each, then its sources, points,
// new points, highest voltage and the sources' power together, or why it has no plan.
std::string VariantsCsv(const std::vector<TFeedingPlan>& variants);
bool SaveVariantsCsv(const std::string& path, const std::vector<TFeedingPlan>& variants,
                     int* error = nullptr);

} // namespace dp
