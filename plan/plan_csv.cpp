/*
 * Builds the feeding plan and its variants as CSV text in memory, then writes either text to a
 * file through ReplaceFileAtomically. Each builder reads the program's decimal separator and picks
 * the field separator from it. It starts the text with the byte-order mark and a fixed header row,
 * then adds one row per chain or per variant through AppendRow. The header arrays and the field
 * lists in the builders match by position, so a column added to one must go at the same place in
 * the other. A field list longer than its header does not compile; a shorter one leaves the last
 * cells empty.
 */
#include "plan/plan_csv.h"

#include "calc/chain_columns.h"
#include "calc/limits.h"
#include "calc/plan_words.h"
#include "output/chain_csv.h"
#include "output/exported_chain.h"
#include "util/atomic_file.h"
#include "util/uStrUtils.h"

#include <array>
#include <string_view>

namespace dp {

namespace {

// Takes the heading from the chain's CSV columns, so the plan's file and the chain's file name
// these columns alike.
std::string_view Named(TChainColumn column) {
    return ChainColumn(column).Name;
}

// Holds one heading per field of a PlanCsv row, in the same order; inserting one here shifts every
// later column unless the row in PlanCsv changes with it.
const std::array<std::string_view, 24> kHeader = {
    "№ цепочки",
    "Первый регенератор",
    "Последний регенератор",
    "Наименьшее напряжение ДП, В",
    "Регенераторов в цепочке",
    "Пункт питания",
    "Пункт питания после регенератора",
    "Расстояние до пункта питания, км",
    "Направление питания",
    "Длина цепочки, км",
    "Мощность регенераторов, Вт",
    Named(TChainColumn::NeededVoltage),
    Named(TChainColumn::SupplyCurrent),
    Named(TChainColumn::SupplyPower),
    "Ограничивает",
    "Наименьшее напряжение на регенераторе, В",
    "Регенератор с наименьшим напряжением",
    Named(TChainColumn::Rating),
    Named(TChainColumn::Choke),
    "Наибольшее напряжение источников, В",
    "Пункт питает в обе стороны",
    "Только на пунктах питания",
    "Запас по мощности, %",
    "Запас по току, %",
};

// Holds one heading per field of a VariantsCsv row, in the same order.
const std::array<std::string_view, 9> kVariantsHeader = {
    Named(TChainColumn::Rating),
    Named(TChainColumn::Choke),
    "Пункт питает в обе стороны",
    "Источников",
    "Пунктов питания",
    "Новых пунктов",
    "Наибольшее напряжение ДП, В",
    "Мощность источников всего, Вт",
    "Плана нет",
};

template <size_t N>
void AppendRow(std::string& out, const std::array<std::string, N>& fields, char separator) {
    // The views point into fields, which the caller passes as a temporary that lives until
    // AppendRow returns, so AppendCsvRow reads strings that are still alive.
    std::array<std::string_view, N> views;
    for (size_t i = 0; i < N; ++i) views[i] = fields[i];
    AppendCsvRow(out, views, separator);
}

std::string YesNo(bool yes) {
    return yes ? "да" : "нет";
}

} // namespace

// Makes n the 1-based chain number, counted in the order of plan.Chains. Looks up each chain's
// place by index in plan.Points through at(), which throws std::out_of_range for an index outside
// it. An unknown point distance or chain length leaves its cell empty rather than zero. The last
// seven fields repeat the plan's settings on every row, so any single row shows the settings it
// was made with.
std::string PlanCsv(const TFeedingPlan& plan) {
    const char point = DecimalSeparator();
    const char separator = CsvFieldSeparator(point);
    const auto number = [&](double v) { return CsvNumber(v, point); };
    std::string out;
    out += kCsvByteOrderMark;
    AppendCsvRow(out, kHeader, separator);
    int n = 0;
    for (const TPlannedChain& c : plan.Chains) {
        const TFeedingPlace& place = plan.Points.at(static_cast<size_t>(c.Point));
        // Giving the size as a template argument fixes the array to the header's 24 fields.
        AppendRow<kHeader.size()>(out,
                                  {
                                      std::to_string(++n),
                                      std::to_string(c.First),
                                      std::to_string(c.Last),
                                      std::to_string(c.U_RP),
                                      std::to_string(c.Count()),
                                      PlaceName(place),
                                      std::to_string(place.After),
                                      place.Distance ? number(*place.Distance) : std::string(),
                                      DirectionText(c.Direction),
                                      c.Length ? number(*c.Length) : std::string(),
                                      number(c.TotalPower),
                                      number(c.Verdict.U_Calc),
                                      number(ToMilli(c.Verdict.SupplyCurrent)),
                                      std::to_string(c.Verdict.SupplyPower),
                                      LimitText(c.Limit),
                                      number(c.LowestVoltage),
                                      "R" + std::to_string(c.LowestRegenerator),
                                      std::to_string(PowerLimit(plan.Settings.Is75W)),
                                      std::to_string(ChokeNominalOhms(plan.Settings.Choke)),
                                      std::to_string(plan.Settings.HighestVoltage),
                                      YesNo(plan.Settings.BothWays),
                                      YesNo(plan.AtStations),
                                      number(plan.Settings.PowerMargin),
                                      number(plan.Settings.CurrentMargin),
                                  },
                                  separator);
    }
    return out;
}

// Builds the whole text first, so a failure to write leaves the old file as it was.
bool SavePlanCsv(const std::string& path, const TFeedingPlan& plan, int* error) {
    return ReplaceFileAtomically(path, PlanCsv(plan), error);
}

// Uses the same separators and byte-order mark as PlanCsv, so both files open alike in a
// spreadsheet.
std::string VariantsCsv(const std::vector<TFeedingPlan>& variants) {
    const char point = DecimalSeparator();
    const char separator = CsvFieldSeparator(point);
    std::string out;
    out += kCsvByteOrderMark;
    AppendCsvRow(out, kVariantsHeader, separator);
    for (const TFeedingPlan& v : variants) {
        const bool planned = v.Outcome == TFeedingPlan::TOutcome::Planned;
        // Leaves the five counts empty for a variant without a plan, so its row shows only its
        // equipment, its feeding and the NoPlanText reason.
        const auto figure = [&](long long value) { return planned ? std::to_string(value) : std::string(); };
        AppendRow<kVariantsHeader.size()>(out,
                                          {
                                              std::to_string(PowerLimit(v.Settings.Is75W)),
                                              std::to_string(ChokeNominalOhms(v.Settings.Choke)),
                                              YesNo(v.Settings.BothWays),
                                              figure(v.Sources),
                                              figure(v.FeedingPoints),
                                              figure(v.NewPoints),
                                              figure(v.HighestU),
                                              figure(v.SourcePower),
                                              NoPlanText(v),
                                          },
                                          separator);
    }
    return out;
}

bool SaveVariantsCsv(const std::string& path, const std::vector<TFeedingPlan>& variants, int* error) {
    return ReplaceFileAtomically(path, VariantsCsv(variants), error);
}

} // namespace dp
