/*
 * Turns a feeding plan into Russian text. Small local helpers name regenerators ("R" plus the
 * number), ranges, kilometres, percentages and places. The public functions build captions,
 * refusals, unfed-stretch explanations, settings pairs, summary lines and one line per chain from
 * those helpers. Chains and points are looked up with at() by the given index, so an index outside
 * Chains or Points throws std::out_of_range. NoPlanText and UnfedStretchText both explain a
 * failing chain through WhyNotFedHere. PlanSummaryLines hands over to NoPlanText whenever the
 * outcome is not Planned.
 */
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

std::string Percent(double percent) {
    return RoundedNumber(percent, 1) + " %";
}

std::string Range(int from, int to) {
    // A single regenerator gives just its name, so Range(7, 7) is "R7". Otherwise the two names
    // are joined by an en dash in the order passed, as in "R7–R12", so each caller decides which
    // end comes first.
    return from == to ? Name(from) : Name(from) + "–" + Name(to);
}

// A place as a name ("начало линии", "новый пункт после R7"), or after "от" ("начала линии", "нового
// пункта после R7"); a station's name as it is.
std::string Place(const TFeedingPlace& place, bool afterFrom) {
    switch (place.Kind) {
    case TPlaceKind::LineStart:
        return afterFrom ? "начала линии" : "начало линии";
    case TPlaceKind::LineEnd:
        return afterFrom ? "конца линии" : "конец линии";
    case TPlaceKind::Station:
        return place.Name;
    case TPlaceKind::Regenerator:
        // A regenerator place leaves the switch and is worded below from New and After.
        break;
    }
    // There are four wordings: new or existing point, each either as a name or in the genitive
    // after "от". An existing point used as a name is only "после", which gives "после R7".
    const char* what = place.New ? (afterFrom ? "нового пункта после " : "новый пункт после ")
                                 : (afterFrom ? "пункта после " : "после ");
    return what + Name(place.After);
}

// What a chain tried at the highest voltage breaks there, in figures.
std::string WhyNotFedHere(const TUnfedStretch::TTry& t, const TPlanSettings& settings) {
    // Every figure below comes from the calculation made at the plan's highest voltage.
    const TFeedVerdict& v = t.AtHighest;
    switch (t.Broken) {
    case TChainLimit::Regenerators:
        return "в ней больше " + std::to_string(MaxRegs) + " " + RegeneratorsWord(MaxRegs);
    case TChainLimit::PowerMargin:
        // The power is recomputed as SupplyCurrent times U_Calc and set against PowerWithMargin of
        // the settings, with the margin's percentage quoted.
        return "источник отдает " + RoundedNumber(v.SupplyCurrent * v.U_Calc, 1) + " Вт, а с запасом " +
               Percent(settings.PowerMargin) + " допустимо не больше " +
               RoundedNumber(PowerWithMargin(settings), 1) + " Вт";
    case TChainLimit::CurrentMargin:
        // The supply current is compared with CurrentWithMargin, which is printed in mA with one
        // decimal.
        return "ток источника " + MilliamperesText(v.SupplyCurrent) + ", а с запасом " +
               Percent(settings.CurrentMargin) + " допустимо не больше " +
               RoundedNumber(CurrentWithMargin(settings), 1) + " мА";
    case TChainLimit::StretchEnd:
        return "питание возможно, но линия до этого места пунктами питания не питается";
    default:
        // Every other limit falls back to WhyNotFed on the verdict, measured against the rated
        // source power.
        return WhyNotFed(v, PowerLimit(settings.Is75W));
    }
}

} // namespace

std::string PlaceName(const TFeedingPlace& place) {
    return Place(place, false);
}

std::string PlaceText(const TFeedingPlace& place) {
    std::string text = PlaceName(place);
    // Places with no known distance add nothing. The line start also adds nothing even when a
    // distance is known.
    if (place.Distance && place.Kind != TPlaceKind::LineStart) text += ", " + Km(*place.Distance);
    return text;
}

std::string DirectionText(TFeedDirection direction) {
    return direction == TFeedDirection::Forward ? "к концу линии" : "к началу линии";
}

std::string LimitText(TChainLimit limit) {
    switch (limit) {
    case TChainLimit::StretchEnd:
        return "конец участка";
    case TChainLimit::Regenerators:
        return std::to_string(MaxRegs) + " " + RegeneratorsWord(MaxRegs);
    case TChainLimit::SourcePower:
        return "мощность источника";
    case TChainLimit::SourceCurrent:
        return "ток источника";
    case TChainLimit::NeededVoltage:
        return "требуемое напряжение";
    case TChainLimit::HighestVoltage:
        return "наибольшее Uдп плана";
    case TChainLimit::PowerMargin:
        return "запас по мощности";
    case TChainLimit::CurrentMargin:
        return "запас по току";
    }
    // This is reached only for a value outside the listed enumerators, and it gives an empty
    // string.
    return {};
}

std::string ChainCaption(const TFeedingPlan& plan, int chain) {
    const TPlannedChain& c = plan.Chains.at(static_cast<size_t>(chain));
    // Unlike ChainText, which orders by First and Last, the caption uses Near() and Far(). The
    // point is given in its genitive form because it follows "от".
    return Range(c.Near(), c.Far()) + ", от " + Place(plan.Points.at(static_cast<size_t>(c.Point)), true);
}

std::string NoPlanText(const TFeedingPlan& plan) {
    using TRefusal = TFeedingPlan::TRefusal;
    // Planned gives an empty text and Unfeedable is explained right here. Refused falls through to
    // the refusal switch below.
    switch (plan.Outcome) {
    case TFeedingPlan::TOutcome::Planned:
        return {};
    case TFeedingPlan::TOutcome::Unfeedable:
        return "Линию нельзя разделить на цепочки, которые питают источники до " +
               std::to_string(plan.Settings.HighestVoltage) + " В: " + Name(plan.Regenerator) +
               " не питает ни один из них. Даже один в цепочке, при " +
               std::to_string(plan.AloneAtHighest.U_RP) + " В: " +
               WhyNotFedHere({.AtHighest = plan.AloneAtHighest,
                              .Broken = BrokenLimit(plan.AloneAtHighest, plan.Settings)},
                             plan.Settings) +
               ".";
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
        // A positive Regenerator names the regenerator whose section or power is at fault.
        // Otherwise the fault lies in the section up to the named station.
        return (plan.Regenerator > 0 ? "У " + Name(plan.Regenerator) + " сопротивление участка или мощность"
                                     : "У участка до пункта " + plan.StationName + " сопротивление") +
               " меньше нуля (или сопротивление вне допустимого диапазона), а план строится только для "
               "физической линии.";
    case TRefusal::NoSupply:
        return "Наибольшее напряжение источников " + std::to_string(plan.Settings.HighestVoltage) +
               " В: оно должно быть не меньше 1 В.";
    case TRefusal::BadMargin:
        return "Запас по мощности и по току задается от 0 до 100 % (не включая 100), а не " +
               Percent(plan.Settings.PowerMargin) + " и " + Percent(plan.Settings.CurrentMargin) + ".";
    case TRefusal::None:
        break;
    }
    // A refusal of None, or any value not listed, gives an empty text.
    return {};
}

std::string UnfedStretchText(const TFeedingPlan& plan) {
    // A plan with no unfed stretch gives an empty text, which PlanSummaryLines would still add as
    // a line.
    if (!plan.Unfed) return {};
    const TUnfedStretch& u = *plan.Unfed;
    // A negative From or To stands for the line's start or end, written in the instrumental case
    // after "между".
    const std::string from = u.From >= 0 ? u.FromName : std::string("началом линии");
    const std::string to = u.To >= 0 ? u.ToName : std::string("концом линии");
    const std::string at = " при " + std::to_string(plan.Settings.HighestVoltage) + " В: ";
    std::string text = "Пункты питания не питают линию между " + from + " и " + to + ": " +
                       Name(u.Regenerator) + " не питает ни один из них.";
    // A First of zero or less means there is no forward try to report. The backward try below is
    // printed Last before First, the reverse order of the forward one.
    if (u.Forward.First > 0)
        text += " Цепочка " + Range(u.Forward.First, u.Forward.Last) + " от " +
                (u.From >= 0 ? u.FromName : std::string("начала линии")) + at +
                WhyNotFedHere(u.Forward, plan.Settings) + ".";
    if (u.Backward.First > 0)
        text += " Цепочка " + Range(u.Backward.Last, u.Backward.First) + " от " +
                (u.To >= 0 ? u.ToName : std::string("конца линии")) + at +
                WhyNotFedHere(u.Backward, plan.Settings) + ".";
    return text;
}

std::vector<std::pair<std::string, std::string>> PlanSettingsLines(const TFeedingPlan& plan) {
    const TPlanSettings& s = plan.Settings;
    // The seven pairs come in a fixed order, and the report and the window show them in that
    // order.
    std::vector<std::pair<std::string, std::string>> lines = {
        {"Мощность источников", WattsText(PowerLimit(s.Is75W))},
        {"Дроссель ДП", ChokeName(s.Choke)},
        {"Наибольшее напряжение источников", std::to_string(s.HighestVoltage) + " В"},
        {"Питание", s.BothWays ? "пункт питает линию в обе стороны"
                               : "каждый источник питает цепочку после своего пункта"},
        {"Источники", plan.AtStations ? "только на пунктах питания и в концах линии" : "в любом месте линии"},
        {"Запас по мощности", Percent(s.PowerMargin)},
        {"Запас по току", Percent(s.CurrentMargin)},
    };
    return lines;
}

std::vector<std::string> PlanSummaryLines(const TFeedingPlan& plan) {
    // An unplanned outcome gives exactly one line, its NoPlanText.
    if (plan.Outcome != TFeedingPlan::TOutcome::Planned) return {NoPlanText(plan)};
    std::vector<std::string> lines;
    if (plan.Settings.BothWays) {
        lines.push_back("Пунктов питания: " + std::to_string(plan.FeedingPoints) + ", источников: " +
                        std::to_string(plan.Sources) + " (пункт питает линию в обе стороны).");
    } else {
        lines.push_back("Источников: " + std::to_string(plan.Sources) +
                        " (каждый питает цепочку после себя).");
    }
    // When there are new points, the explanation of where the stations fall short comes before
    // their count.
    if (plan.NewPoints > 0) {
        lines.push_back(UnfedStretchText(plan));
        lines.push_back("Новых пунктов в плане: " + std::to_string(plan.NewPoints) +
                        " (меньше нельзя), остальные источники на пунктах питания и в концах линии.");
    }
    lines.push_back("Наибольшее напряжение ДП в плане: " + std::to_string(plan.HighestU) +
                    " В (источники дают до " + std::to_string(plan.Settings.HighestVoltage) + " В).");
    lines.push_back("Мощность всех источников: " + WattsText(plan.SourcePower) + ".");
    // The length line appears only when the plan knows the line's length.
    if (plan.LineLengthKnown) lines.push_back("Длина линии: " + Km(plan.LineLength) + ".");
    return lines;
}

std::string ChainText(const TFeedingPlan& plan, int chain) {
    const TPlannedChain& c = plan.Chains.at(static_cast<size_t>(chain));
    std::string text =
        Range(c.First, c.Last) + " (" + std::to_string(c.Count()) + " " + RegeneratorsWord(c.Count());
    if (c.Length) text += ", " + Km(*c.Length);
    // One sentence per chain: the point with its distance and direction, U_RP, and the verdict's
    // current and power set against kCurrentLimit_mA and the rated power. It ends with the limit
    // that stopped the chain and the lowest voltage with its regenerator.
    text += ", " + RoundedNumber(c.TotalPower, 1) + " Вт): пункт " +
            PlaceText(plan.Points.at(static_cast<size_t>(c.Point))) + ", " + DirectionText(c.Direction) +
            "; Uдп = " + std::to_string(c.U_RP) + " В, ток " + MilliamperesText(c.Verdict.SupplyCurrent) +
            " из " + std::to_string(kCurrentLimit_mA) + " мА, мощность " + WattsText(c.Verdict.SupplyPower) +
            " из " + WattsText(PowerLimit(plan.Settings.Is75W)) + "; ограничивает: " + LimitText(c.Limit) +
            "; наименьшее напряжение " + VoltsText(c.LowestVoltage) + " у " + Name(c.LowestRegenerator) + ".";
    return text;
}

} // namespace dp
