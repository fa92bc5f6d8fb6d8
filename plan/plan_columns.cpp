/*
 * Supplies the headings, explanations and cell texts of the feeding plan's two tables, one row per
 * planned chain and one per feeding point. Each column's words come from a constant table indexed
 * by the column enum's value. Each cell is built on demand from the plan's Chains or Points, using
 * a 1-based row number. The Bare form drops units from the cells and moves them into the heading,
 * for figures meant to be read as numbers. The Shown functions hide the columns that matter only
 * when the plan's settings feed both ways.
 */
#include "plan/plan_columns.h"

#include "calc/limits.h"
#include "calc/plan_words.h"
#include "calc/verdict_words.h"

namespace dp {

namespace {

// Reads the std::string as UTF-8, so the Russian words from the calc helpers come through intact.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// A column's short heading, its longer explanation, and optionally the heading used when cells
// carry bare figures; a null Bare keeps the normal heading.
struct TColumnWords {
    const char* Heading;
    const char* Words;
    const char* Bare = nullptr; // the heading over bare figures, where it names a unit
};

// Indexed by static_cast<int>(TPlanColumn), so the rows must stay in the enum's order and number
// exactly kPlanColumnCount.
constexpr TColumnWords kChainColumns[kPlanColumnCount] = {
    {"№", "Номер цепочки вдоль линии"},
    {"Пункт питания", "Пункт питания: где стоит источник и на каком расстоянии от начала линии"},
    {"Питает", "В какую сторону источник питает цепочку"},
    {"Регенераторы", "Регенераторы цепочки, номера вдоль линии"},
    {"Число", "Число регенераторов в цепочке"},
    {"Длина", "Длина кабеля от пункта питания до дальнего регенератора цепочки", "Длина, км"},
    {"Потребление", "Мощность, которую потребляют все регенераторы цепочки", "Потребление, Вт"},
    {"Uдп", "Наименьшее напряжение ДП, при котором источник питает цепочку", "Uдп, В"},
    {"Ток источника", "Ток источника при этом напряжении, из 210 мА", "Ток источника, мА (из 210)"},
    {"Мощность источника", "Мощность источника при этом напряжении, из номинальной",
     "Мощность источника, Вт (из номинальной)"},
    {"Ограничивает", "Что не дает цепочке взять следующий регенератор"},
    {"Наименьшее напряжение", "Наименьшее напряжение на регенераторе цепочки и регенератор, у которого оно",
     "Наименьшее напряжение, В"},
};

// Same rule as above, in TPointColumn's order and kPointColumnCount long.
constexpr TColumnWords kPointColumns[kPointColumnCount] = {
    {"№", "Номер пункта питания вдоль линии"},
    {"Пункт питания", "Где стоит пункт питания и на каком расстоянии от начала линии"},
    {"К началу линии", "Цепочка, которую пункт питает в сторону начала линии"},
    {"Uдп к началу", "Напряжение ДП источника цепочки к началу линии", "Uдп к началу, В"},
    {"К концу линии", "Цепочка, которую пункт питает в сторону конца линии"},
    {"Uдп к концу", "Напряжение ДП источника цепочки к концу линии", "Uдп к концу, В"},
};

QString Heading(const TColumnWords& c, TPlanFigures figures) {
    return QString::fromUtf8(figures == TPlanFigures::Bare && c.Bare != nullptr ? c.Bare : c.Heading);
}

// A single regenerator prints as "R5", a range as "R3–R7" with an en dash.
QString Regenerators(const TPlannedChain& c) {
    return c.First == c.Last ? QStringLiteral("R") + QString::number(c.First)
                             : QStringLiteral("R") + QString::number(c.First) + QStringLiteral("–R") +
                                   QString::number(c.Last);
}

} // namespace

QString PlanColumnHeading(TPlanColumn column, TPlanFigures figures) {
    return Heading(kChainColumns[static_cast<int>(column)], figures);
}

QString PlanColumnWords(TPlanColumn column) {
    return QString::fromUtf8(kChainColumns[static_cast<int>(column)].Words);
}

QString PointColumnHeading(TPointColumn column, TPlanFigures figures) {
    return Heading(kPointColumns[static_cast<int>(column)], figures);
}

QString PointColumnWords(TPointColumn column) {
    return QString::fromUtf8(kPointColumns[static_cast<int>(column)].Words);
}

QString PlanCellText(const TFeedingPlan& plan, int number, TPlanColumn column, TPlanFigures figures) {
    // number is 1-based; at() throws std::out_of_range for 0 or for anything past the last chain.
    const TPlannedChain& c = plan.Chains.at(static_cast<size_t>(number - 1));
    const bool bare = figures == TPlanFigures::Bare;
    switch (column) {
    case TPlanColumn::Number:
        return QString::number(number);
    case TPlanColumn::Point: // the report's points table gives the distance
        return Q((bare ? PlaceName : PlaceText)(plan.Points.at(static_cast<size_t>(c.Point))));
    case TPlanColumn::Direction:
        return Q(DirectionText(c.Direction));
    case TPlanColumn::Regenerators:
        return Regenerators(c);
    case TPlanColumn::Count:
        return QString::number(c.Count());
    case TPlanColumn::Length:
        // A chain without a known length shows an em dash in either form.
        return c.Length ? Q(RoundedNumber(*c.Length, 1) + (bare ? "" : " км")) : QStringLiteral("—");
    case TPlanColumn::Power:
        return Q(RoundedNumber(c.TotalPower, 1) + (bare ? "" : " Вт"));
    case TPlanColumn::Voltage:
        return QString::number(c.U_RP) + (bare ? QString() : QStringLiteral(" В"));
    case TPlanColumn::Current:
        // Bare current is SupplyCurrent times 1000, rounded to one decimal, so 0.1234 gives 123.4;
        // the worded form appends " из " and kCurrentLimit_mA instead.
        return Q(
            (bare ? RoundedNumber(c.Verdict.SupplyCurrent * 1000.0, 1)
                  : MilliamperesText(c.Verdict.SupplyCurrent) + " из " + std::to_string(kCurrentLimit_mA)));
    case TPlanColumn::SourcePower:
        return bare ? QString::number(c.Verdict.SupplyPower) + QStringLiteral(" из ") +
                          QString::number(PowerLimit(plan.Settings.Is75W))
                    : Q(WattsText(c.Verdict.SupplyPower) + " из " +
                        std::to_string(PowerLimit(plan.Settings.Is75W)));
    case TPlanColumn::Limit:
        return Q(LimitText(c.Limit));
    case TPlanColumn::Lowest:
        return Q((bare ? RoundedNumber(c.LowestVoltage, 1) : VoltsText(c.LowestVoltage)) + " у R" +
                 std::to_string(c.LowestRegenerator));
    }
    // Reached only for a value outside the enum, and yields an empty string.
    return {};
}

QString PointCellText(const TFeedingPlan& plan, int number, TPointColumn column, TPlanFigures figures) {
    const TFeedingPlace& p = plan.Points.at(static_cast<size_t>(number - 1));
    // A negative index in ChainBefore or ChainAfter means there is no chain on that side; the
    // lambda then returns null and the cell shows a dash.
    const auto chain = [&](int index) -> const TPlannedChain* {
        return index < 0 ? nullptr : &plan.Chains.at(static_cast<size_t>(index));
    };
    const auto voltage = [&](const TPlannedChain* c) {
        if (c == nullptr) return QStringLiteral("—");
        return QString::number(c->U_RP) + (figures == TPlanFigures::Bare ? QString() : QStringLiteral(" В"));
    };
    switch (column) {
    case TPointColumn::Number:
        return QString::number(number);
    case TPointColumn::Place:
        return Q(PlaceText(p));
    case TPointColumn::Before:
        return chain(p.ChainBefore) ? Regenerators(*chain(p.ChainBefore)) : QStringLiteral("—");
    case TPointColumn::BeforeVoltage:
        return voltage(chain(p.ChainBefore));
    case TPointColumn::After:
        return chain(p.ChainAfter) ? Regenerators(*chain(p.ChainAfter)) : QStringLiteral("—");
    case TPointColumn::AfterVoltage:
        return voltage(chain(p.ChainAfter));
    }
    return {};
}

bool PlanColumnShown(const TFeedingPlan& plan, TPlanColumn column) {
    // Only the Direction column depends on the settings, and it is shown just when BothWays is
    // set.
    return column != TPlanColumn::Direction || plan.Settings.BothWays;
}

bool PointColumnShown(const TFeedingPlan& plan, TPointColumn column) {
    // Without BothWays, both columns about the chain toward the line's start are hidden.
    return (column != TPointColumn::Before && column != TPointColumn::BeforeVoltage) ||
           plan.Settings.BothWays;
}

QString OpenChainStepText(const TFeedingPlan& plan, int number) {
    // ChainCaption takes the 0-based index, hence number - 1.
    return QStringLiteral("План: цепочка ") + QString::number(number) + QStringLiteral(" (") +
           Q(ChainCaption(plan, number - 1)) + u')';
}

} // namespace dp
