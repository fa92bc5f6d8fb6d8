#include "plan/plan_columns.h"

#include "calc/limits.h"
#include "calc/plan_words.h"
#include "calc/verdict_words.h"

namespace dp {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

struct TColumnWords {
    const char* Heading;
    const char* Words;
    const char* Bare = nullptr; // the heading over bare figures, where it names a unit
};

constexpr TColumnWords kColumns[kPlanColumnCount] = {
    {"№", "Номер цепочки вдоль линии"},
    {"Пункт питания", "Пункт питания: после какого регенератора и на каком расстоянии от начала линии"},
    {"Питает", "В какую сторону источник питает цепочку"},
    {"Регенераторы", "Регенераторы цепочки, номера вдоль линии"},
    {"Число", "Число регенераторов в цепочке"},
    {"Длина", "Длина цепочки", "Длина, км"},
    {"Потребление", "Мощность, которую потребляют все регенераторы цепочки", "Потребление, Вт"},
    {"Uдп", "Наименьшее напряжение ДП, при котором источник питает цепочку", "Uдп, В"},
    {"Ток источника", "Ток источника при этом напряжении, из 210 мА", "Ток источника, мА (из 210)"},
    {"Мощность источника", "Мощность источника при этом напряжении, из номинальной",
     "Мощность источника, Вт (из номинальной)"},
};

QString Range(int first, int last, const QString& dash) {
    return first == last ? QString::number(first) : QString::number(first) + dash + QString::number(last);
}

} // namespace

QString PlanColumnHeading(TPlanColumn column, TPlanFigures figures) {
    const TColumnWords& c = kColumns[static_cast<int>(column)];
    return QString::fromUtf8(figures == TPlanFigures::Bare && c.Bare != nullptr ? c.Bare : c.Heading);
}

QString PlanColumnWords(TPlanColumn column) {
    return QString::fromUtf8(kColumns[static_cast<int>(column)].Words);
}

QString PlanCellText(const TFeedingPlan& plan, int number, TPlanColumn column, int regenerators,
                     TPlanFigures figures) {
    const TPlannedChain& c = plan.Chains.at(static_cast<size_t>(number - 1));
    if (figures == TPlanFigures::Bare) {
        switch (column) {
        case TPlanColumn::Length:
            return c.Length ? Q(RoundedNumber(*c.Length, 1)) : QStringLiteral("—");
        case TPlanColumn::Power:
            return Q(RoundedNumber(c.TotalPower, 1));
        case TPlanColumn::Voltage:
            return QString::number(c.U_RP);
        case TPlanColumn::Current:
            return Q(RoundedNumber(c.Verdict.SupplyCurrent * 1000.0, 1));
        case TPlanColumn::SourcePower:
            return QString::number(c.Verdict.SupplyPower) + QStringLiteral(" из ") +
                   QString::number(PowerLimit(plan.Settings.Is75W));
        default:
            break;
        }
    }
    switch (column) {
    case TPlanColumn::Number:
        return QString::number(number);
    case TPlanColumn::Point:
        return Q(FeedingPointText(c.FeedingPoint, regenerators, c.PointDistance));
    case TPlanColumn::Direction:
        return c.Direction == TFeedDirection::Forward ? QStringLiteral("к концу линии")
                                                      : QStringLiteral("к началу линии");
    case TPlanColumn::Regenerators:
        return c.First == c.Last ? QStringLiteral("R") + QString::number(c.First)
                                 : QStringLiteral("R") + QString::number(c.First) + QStringLiteral("–R") +
                                       QString::number(c.Last);
    case TPlanColumn::Count:
        return QString::number(c.Count());
    case TPlanColumn::Length:
        return c.Length ? Q(RoundedNumber(*c.Length, 1) + " км") : QStringLiteral("—");
    case TPlanColumn::Power:
        return Q(RoundedNumber(c.TotalPower, 1) + " Вт");
    case TPlanColumn::Voltage:
        return QString::number(c.U_RP) + QStringLiteral(" В");
    case TPlanColumn::Current:
        return Q(MilliamperesText(c.Verdict.SupplyCurrent) + " из " + std::to_string(kCurrentLimit_mA));
    case TPlanColumn::SourcePower:
        return Q(WattsText(c.Verdict.SupplyPower) + " из " + std::to_string(PowerLimit(plan.Settings.Is75W)));
    }
    return {};
}

bool PlanColumnShown(const TFeedingPlan& plan, TPlanColumn column) {
    return column != TPlanColumn::Direction || plan.Settings.BothWays;
}

QString OpenChainStepText(const TPlannedChain& chain, int number) {
    return QStringLiteral("План: цепочка ") + QString::number(number) +
           (chain.First == chain.Last ? QStringLiteral(" (регенератор ")
                                      : QStringLiteral(" (регенераторы ")) +
           Range(chain.First, chain.Last, QStringLiteral("–")) + u')';
}

} // namespace dp
