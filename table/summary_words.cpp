/*
 * Turns the calculation's results and the design answers into the Russian sentences of the table
 * window's summary. LimitWords says which limits a result breaks and by how much. DesignWords
 * gives three lines in a fixed order: the lowest feeding voltage, the chain's limit point, and how
 * many more regenerators fit. Reals are rounded as the schematic rounds them, and amperes are
 * turned into milliamperes; when that conversion throws, the milliamp figure is left out instead
 * of failing the line. RegeneratorCount and VerdictWords are public because the design lines and
 * other callers build on them.
 */
#include "table/summary_words.h"

#include "calc/limits.h"
#include "util/math_errors.h"
#include "util/uStrUtils.h"

#include <QStringList>

#include <cstdint>
#include <limits>

namespace dp {

namespace {

// Every literal of this file passes through here as UTF-8, so the source must be saved in that
// encoding for the Cyrillic to show.
QString Words(const char* text) {
    return QString::fromUtf8(text);
}

// A real rounded to digits decimals as the schematic rounds it; the general format for a value too
// large for that.
QString Round(int digits, double value) {
    try {
        return QString::fromStdString(RoundToStr(digits, value));
    } catch (const EMathError&) {
        return QString::fromStdString(FormatGeneral(value));
    }
}

// ToMilli can throw EMathError; returning nullopt lets each caller drop or replace the milliamp
// figure while still saying the rest.
std::optional<double> Milli(double amperes) {
    try {
        return ToMilli(amperes);
    } catch (const EMathError&) {
        return std::nullopt;
    }
}

// "на 9 мА", or, for an excess that rounds to nothing at digits decimals, "менее чем на 0,1 мА".
QString ExcessText(double excess, int digits, const char* unit) {
    // An excess is spelt out only when its rounded text is not exactly "0". Otherwise the fallback
    // always quotes 0.1 at one decimal, whatever digits was, so a 0.3 V excess at 0 digits reads
    // as less than 0,1 V.
    const QString rounded = Round(digits, excess);
    if (rounded != QStringLiteral("0")) return Words("на ") + rounded + u' ' + Words(unit);
    return Words("менее чем на ") + Round(1, 0.1) + u' ' + Words(unit);
}

QString Volts(int64_t v) {
    return QString::number(v) + Words(" В");
}

// unphysical is used only for NotPhysical, as the number after R. None, or any value the switch
// does not name, falls through to the generic "no answer".
QString Refusal(TDesignRefusal refusal, int unphysical) {
    switch (refusal) {
    case TDesignRefusal::NoRegenerators:
        return Words("в цепочке нет регенераторов");
    case TDesignRefusal::NotPhysical:
        return Words("у регенератора R") + QString::number(unphysical) +
               Words(" отрицательное сопротивление участка (с дросселями) или мощность");
    case TDesignRefusal::NoSupply:
        return Words("напряжение ДП не больше 0 В");
    case TDesignRefusal::OutOfRange:
        return Words("величины цепочки вне диапазона вычислений");
    case TDesignRefusal::None:
        break;
    }
    return Words("ответа нет");
}

QString VoltageLine(const TFeedingVoltages& v) {
    // A Top equal to the int32 maximum means the search covered every voltage, so the "up to Top"
    // bound is left out of the sentences; the "even at Top" part of None still quotes it.
    const bool wholeRange = v.Top == std::numeric_limits<int32_t>::max();
    switch (v.Outcome) {
    case TFeedingVoltages::TLowest::Refused:
        return Words("Наименьшее напряжение ДП не подобрать: ") + Refusal(v.Refusal, v.Unphysical) + u'.';
    case TFeedingVoltages::TLowest::None: {
        QString line = Words("Ни при каком напряжении ДП") +
                       (wholeRange ? QString() : Words(" до ") + Volts(v.Top)) +
                       Words(" цепочка не питается: даже при ") + Volts(v.Top) + u' ' +
                       VerdictWords(v.AtTop, v.PowerRating) + u'.';
        // The drawn power is compared as a double against the integer rating, and is reported only
        // when it exceeds that rating.
        if (v.DrawnPower > static_cast<double>(v.PowerRating))
            line += Words(" Регенераторы потребляют ") + Round(1, v.DrawnPower) +
                    Words(" Вт, номинал источника ") + QString::number(v.PowerRating) + Words(" Вт.");
        return line;
    }
    case TFeedingVoltages::TLowest::Undetermined:
        return Words("До ") + Volts(v.CheckedUpTo) +
               Words(" цепочка не питается; при больших напряжениях не проверено (слишком долгий расчёт).");
    case TFeedingVoltages::TLowest::Found:
        break;
    }
    // Only the Found outcome reaches here; the Above outcome decides how the sentence ends.
    QString line = Words("Наименьшее напряжение ДП, при котором цепочка питается: ") + Volts(v.Lowest);
    switch (v.Above) {
    case TFeedingVoltages::TAbove::StaysFed:
        line += wholeRange ? Words("; питается и при любом большем.")
                           : Words("; питается и при всех больших до ") + Volts(v.Top) + u'.';
        break;
    case TFeedingVoltages::TAbove::StopsAt:
        line += Words("; с ") + Volts(v.FirstUnfedAbove) + Words(" снова не питается: ") +
                VerdictWords(v.AtFirstUnfedAbove, v.PowerRating) + u'.';
        break;
    case TFeedingVoltages::TAbove::Undetermined:
        line += Words("; питается по меньшей мере до ") + Volts(v.CheckedUpTo) +
                Words(", выше не проверено (слишком долгий расчёт).");
        break;
    case TFeedingVoltages::TAbove::NotApplicable:
        line += u'.';
        break;
    }
    return line;
}

QString NoseLine(const TNosePoint& n) {
    switch (n.Kind) {
    case TNosePoint::TKind::Refused:
        return Words("Предел цепочки не найден: ") + Refusal(n.Refusal, n.Unphysical) + u'.';
    case TNosePoint::TKind::Lossless:
        return Words("Потерь в линии нет: рабочая точка цепочки есть при любом напряжении ДП больше 0 В.");
    case TNosePoint::TKind::Found:
        break;
    }
    QString line = Words("Предел цепочки: ") + Round(1, n.SupplyVoltage) +
                   Words(" В, при меньшем напряжении ДП рабочей точки нет");
    // The supply current and power at the limit point are added only when the current converts to
    // milliamperes.
    if (const std::optional<double> mA = Milli(n.SupplyCurrent))
        line += Words(" (в этой точке ток источника ") + Round(0, *mA) + Words(" мА, мощность ") +
                Round(1, n.SupplyPower) + Words(" Вт)");
    return line + u'.';
}

QString MoreLine(const TMoreRegenerators& m, int32_t uRP, int64_t rating) {
    const QString at = Words("При Uдп = ") + Volts(uRP) + u' ';
    const QString like = Words(", таких же, как последний");
    switch (m.Outcome) {
    case TMoreRegenerators::TOutcome::Refused:
        return Words("Сколько ещё регенераторов можно добавить, не подсчитать: ") +
               Refusal(m.Refusal, m.Unphysical) + u'.';
    case TMoreRegenerators::TOutcome::NotFedNow:
        return at + Words("цепочка не питается: добавлять регенераторы некуда.");
    case TMoreRegenerators::TOutcome::Undetermined:
        return at + Words("можно добавить не меньше ") + RegeneratorCount(m.More) + like +
               Words("; дальше не проверено (слишком долгий расчёт).");
    case TMoreRegenerators::TOutcome::Counted:
        break;
    }
    // TableFull is tested before More == 0, so a chain that reaches MaxRegs always names that
    // ceiling instead of a verdict on a next regenerator.
    if (m.TableFull)
        return at + Words("можно добавить ещё ") + RegeneratorCount(m.More) + like +
               Words(", до предела в ") + QString::number(MaxRegs) + Words(" регенераторов.");
    if (m.More == 0)
        return at + Words("ещё один регенератор, такой же, как последний, добавить нельзя: ") +
               VerdictWords(m.AtFirstUnfed, rating) + u'.';
    return at + Words("можно добавить ещё ") + RegeneratorCount(m.More) + like + Words("; со следующим: ") +
           VerdictWords(m.AtFirstUnfed, rating) + u'.';
}

} // namespace

// Chooses the Russian plural from |n|. If the last two digits fall in 11..14, the genitive plural
// is used; otherwise a last digit of 1 gives the singular and 2..4 the paucal. For example, 21
// gives "регенератор", 12 gives "регенераторов" and 3 gives "регенератора".
QString RegeneratorCount(int64_t n) {
    const int64_t last2 = (n < 0 ? -n : n) % 100;
    const int64_t last = last2 % 10;
    const char* word = "регенераторов";
    if (last2 < 11 || last2 > 14) {
        if (last == 1)
            word = "регенератор";
        else if (last >= 2 && last <= 4)
            word = "регенератора";
    }
    return QString::number(n) + u' ' + Words(word);
}

QString VerdictWords(const TFeedVerdict& verdict, int64_t rating) {
    // An arithmetic fault outranks the limit flags: when the verdict carries one, nothing about
    // the limits is said.
    if (verdict.Fault != TCalcFault::None) return Words("расчёт невозможен (арифметическая ошибка)");
    QStringList parts;
    if (verdict.Limits.VoltageBroken)
        parts << Words("напряжения не хватает (цепочке нужно ") + Round(0, verdict.U_Calc) + Words(" В)");
    if (verdict.Limits.CurrentBroken) {
        const std::optional<double> mA = Milli(verdict.SupplyCurrent);
        // Without a milliamp figure, the sentence names the source's current instead of a number,
        // but still states the limit.
        parts << Words("ток ") + (mA ? Round(0, *mA) + Words(" мА") : Words("источника")) +
                     Words(" больше ") + QString::number(kCurrentLimit_mA) + Words(" мА");
    }
    if (verdict.Limits.PowerBroken)
        parts << Words("мощность ") + QString::number(verdict.SupplyPower) + Words(" Вт больше номинала ") +
                     QString::number(rating) + Words(" Вт");
    // With no broken limit the verdict reads as "limits kept", so a caller never gets an empty
    // string.
    if (parts.isEmpty()) return Words("ограничения соблюдены");
    return parts.join(QStringLiteral(", "));
}

std::vector<QString> LimitWords(const TResults& r) {
    // A result with no steps and a non-positive supply voltage was never calculated, so its single
    // line says that the voltage must be above 0 V.
    if (r.StepCount == 0 && r.U_RP <= 0)
        return {Words("При Uдп = ") + Volts(r.U_RP) +
                Words(" расчёт не выполняется: напряжение ДП должно быть больше 0 В.")};
    // Without a verdict or a supply power there is nothing to judge, and the summary shows no
    // limit lines.
    if (!r.Verdict || !r.SupplyPower) return {};
    const TLimitVerdict& v = *r.Verdict;
    const int64_t rating = PowerLimit(r.Is75W);
    const int64_t power = *r.SupplyPower;
    const std::optional<double> mA = Milli(r.SupplyCurrent);
    std::vector<QString> lines;
    if (v.VoltageBroken)
        lines.push_back(Words("Напряжения ДП ") + Volts(r.U_RP) + Words(" не хватает: цепочке нужно ") +
                        Round(0, r.U_Calc) + Words(" В, ") + ExcessText(r.U_Calc - r.U_RP, 0, "В") +
                        Words(" больше."));
    if (v.CurrentBroken && mA)
        lines.push_back(Words("Ток источника ") + Round(1, *mA) + Words(" мА превышает ограничение ") +
                        QString::number(kCurrentLimit_mA) + Words(" мА ") +
                        ExcessText(*mA - kCurrentLimit_mA, 1, "мА") + u'.');
    if (v.PowerBroken)
        lines.push_back(Words("Мощность источника ") + QString::number(power) +
                        Words(" Вт превышает номинал ") + QString::number(rating) + Words(" Вт на ") +
                        QString::number(power - rating) + Words(" Вт."));
    // The margins line appears only when no other line was added; it shows "?" for a current that
    // did not convert.
    if (lines.empty())
        lines.push_back(Words("Ограничения соблюдены: ток ") + (mA ? Round(0, *mA) : QStringLiteral("?")) +
                        Words(" мА из ") + QString::number(kCurrentLimit_mA) + Words(" мА, мощность ") +
                        QString::number(power) + Words(" Вт из ") + QString::number(rating) + Words(" Вт."));
    return lines;
}

// The rating comes from the chosen source (75 W or the other) and is passed to MoreLine for its
// verdicts.
std::vector<QString> DesignWords(const TDesignAnswers& a, int32_t uRP, bool is75W) {
    return {VoltageLine(a.Voltages), NoseLine(a.Nose), MoreLine(a.More, uRP, PowerLimit(is75W))};
}

} // namespace dp
