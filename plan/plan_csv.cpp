#include "plan/plan_csv.h"

#include "calc/limits.h"
#include "output/chain_csv.h"
#include "output/exported_chain.h"
#include "util/atomic_file.h"
#include "util/uStrUtils.h"

#include <array>
#include <string_view>

namespace dp {

namespace {

constexpr std::array<std::string_view, 17> kHeader = {
    "№ цепочки",
    "Первый регенератор",
    "Последний регенератор",
    "Наименьшее напряжение ДП, В",
    "Регенераторов в цепочке",
    "Пункт питания после регенератора",
    "Расстояние до пункта питания, км",
    "Направление питания",
    "Длина цепочки, км",
    "Мощность регенераторов, Вт",
    "Требуемое напряжение ДП, В",
    "Ток источника, мА",
    "Мощность источника, Вт",
    "Номинальная мощность источника, Вт",
    "Дроссель ДП, Ом",
    "Наибольшее напряжение источников, В",
    "Пункт питает в обе стороны",
};

} // namespace

std::string PlanCsv(const TFeedingPlan& plan) {
    const char point = DecimalSeparator();
    const char separator = CsvFieldSeparator(point);
    const auto number = [&](double v) { return CsvNumber(v, point); };
    std::string out;
    out += kCsvByteOrderMark;
    AppendCsvRow(out, kHeader, separator);
    int n = 0;
    for (const TPlannedChain& c : plan.Chains) {
        const std::array<std::string, kHeader.size()> fields = {
            std::to_string(++n),
            std::to_string(c.First),
            std::to_string(c.Last),
            std::to_string(c.U_RP),
            std::to_string(c.Count()),
            std::to_string(c.FeedingPoint),
            c.PointDistance ? number(*c.PointDistance) : std::string(),
            c.Direction == TFeedDirection::Forward ? "к концу линии" : "к началу линии",
            c.Length ? number(*c.Length) : std::string(),
            number(c.TotalPower),
            number(c.Verdict.U_Calc),
            number(ToMilli(c.Verdict.SupplyCurrent)),
            std::to_string(c.Verdict.SupplyPower),
            std::to_string(PowerLimit(plan.Settings.Is75W)),
            std::to_string(ChokeNominalOhms(plan.Settings.Choke)),
            std::to_string(plan.Settings.HighestVoltage),
            plan.Settings.BothWays ? "да" : "нет",
        };
        std::array<std::string_view, kHeader.size()> views;
        for (size_t i = 0; i < fields.size(); ++i) views[i] = fields[i];
        AppendCsvRow(out, views, separator);
    }
    return out;
}

bool SavePlanCsv(const std::string& path, const TFeedingPlan& plan, int* error) {
    return ReplaceFileAtomically(path, PlanCsv(plan), error);
}

} // namespace dp
