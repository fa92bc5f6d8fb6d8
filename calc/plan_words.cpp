#include "calc/plan_words.h"

#include "calc/limits.h"
#include "calc/verdict_words.h"

namespace dp {

namespace {

std::string Name(int regenerator) {
    return "R" + std::to_string(regenerator);
}

std::string Km(double km) {
    return RoundedNumber(km, 1) + " км";
}

} // namespace

std::string FeedingPointText(int point, int regenerators, const std::optional<double>& km) {
    std::string text = point == 0              ? std::string("в начале линии")
                       : point == regenerators ? std::string("в конце линии")
                                               : "после " + Name(point);
    if (km && point != 0) text += ", " + Km(*km);
    return text;
}

std::string DirectionText(TFeedDirection direction) {
    return direction == TFeedDirection::Forward ? "в сторону конца линии" : "в сторону начала линии";
}

std::string NoPlanText(const TFeedingPlan& plan) {
    using TRefusal = TFeedingPlan::TRefusal;
    switch (plan.Outcome) {
    case TFeedingPlan::TOutcome::Planned:
        return {};
    case TFeedingPlan::TOutcome::Unfeedable:
        return "Линию нельзя разделить на цепочки, которые питают источники до " +
               std::to_string(plan.Settings.HighestVoltage) + " В: " + Name(plan.Regenerator) +
               " не питает ни один из них. Даже один в цепочке, при " +
               std::to_string(plan.AloneAtHighest.U_RP) +
               " В: " + WhyNotFed(plan.AloneAtHighest, PowerLimit(plan.Settings.Is75W)) + ".";
    case TFeedingPlan::TOutcome::Refused:
        break;
    }
    switch (plan.Refusal) {
    case TRefusal::NoRegenerators:
        return "В линии нет ни одного регенератора: планировать нечего.";
    case TRefusal::TooLong:
        return "В линии больше " + std::to_string(kMaxLineRegenerators) + " " +
               RegeneratorsWord(kMaxLineRegenerators) + ": план для такой линии не строится.";
    case TRefusal::NotPhysical:
        return "У " + Name(plan.Regenerator) +
               " сопротивление участка (с дросселями) или мощность меньше нуля, а план строится только для "
               "физической линии.";
    case TRefusal::NoSupply:
        return "Наибольшее напряжение источников " + std::to_string(plan.Settings.HighestVoltage) +
               " В: оно должно быть не меньше 1 В.";
    case TRefusal::None:
        break;
    }
    return {};
}

std::vector<std::string> PlanSummaryLines(const TFeedingPlan& plan) {
    if (plan.Outcome != TFeedingPlan::TOutcome::Planned) return {NoPlanText(plan)};
    std::vector<std::string> lines;
    if (plan.Settings.BothWays) {
        lines.push_back("Пунктов питания: " + std::to_string(plan.FeedingPoints) + ", источников: " +
                        std::to_string(plan.Sources) + " (пункт питает линию в обе стороны).");
    } else {
        lines.push_back("Источников: " + std::to_string(plan.Sources) +
                        " (каждый питает цепочку после себя).");
    }
    lines.push_back("Наибольшее напряжение ДП в плане: " + std::to_string(plan.HighestU) +
                    " В (источники дают до " + std::to_string(plan.Settings.HighestVoltage) + " В).");
    if (plan.LineLengthKnown) lines.push_back("Длина линии: " + Km(plan.LineLength) + ".");
    return lines;
}

std::string ChainText(const TPlannedChain& chain, int regenerators, int64_t rating) {
    const std::string which =
        chain.First == chain.Last ? Name(chain.First) : Name(chain.First) + "–" + Name(chain.Last);
    std::string text = which + " (" + std::to_string(chain.Count()) + " " + RegeneratorsWord(chain.Count());
    if (chain.Length) text += ", " + Km(*chain.Length);
    text += ", " + RoundedNumber(chain.TotalPower, 1) + " Вт): пункт " +
            FeedingPointText(chain.FeedingPoint, regenerators, chain.PointDistance) + ", " +
            DirectionText(chain.Direction) + "; Uдп = " + std::to_string(chain.U_RP) + " В, ток " +
            MilliamperesText(chain.Verdict.SupplyCurrent) + " из " + std::to_string(kCurrentLimit_mA) +
            " мА, мощность " + WattsText(chain.Verdict.SupplyPower) + " из " + WattsText(rating) + ".";
    return text;
}

} // namespace dp
