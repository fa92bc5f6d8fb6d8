#pragma once
// A chain's verdict and design answers in Russian words, with the locale's decimal separator: which
// limit is broken and by how much, and the lowest feeding voltage, the nose point and the
// regenerators the source still feeds. The chain table's summary and the report say the same words.
#include "calc/design.h"
#include "calc/results.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dp {

// A value rounded as the schematic rounds (RoundToStr); a value too large for that rounding in the
// general number format instead.
std::string RoundedNumber(double value, int digits);

// A voltage, a current (given in amperes, shown in milliamperes) and a power with their units:
// "554,6 В", "218,5 мА", "76 Вт".
std::string VoltsText(double volts, int digits = 1);
std::string MilliamperesText(double amperes);
std::string WattsText(long long watts);

// The choke as its radio button names it: "24 РЛ", "16 SM", "6", "0 (без дросселя)".
std::string ChokeName(TChoke choke);

// "регенератор", "регенератора" or "регенераторов" after the count n.
std::string RegeneratorsWord(long long n);

// One line per broken limit with its figures and by how much it is broken (the supply voltage against
// what the chain needs, the current against 210 mA, the power against the rating), or one line saying
// the limits are kept and with what margin, or why nothing was calculated (a supply voltage of 0 V
// or below). Empty when the results hold no verdict (a calculation that faulted before judging).
std::vector<std::string> LimitLines(const TResults& results);

// What a verdict at one voltage breaks, in the words of LimitLines without the limits' names
// ("источник отдает 160 Вт при номинале 150 Вт, на 10 Вт больше; ...").
std::string WhyNotFed(const TFeedVerdict& verdict, int64_t rating);

// The design answers, one paragraph each: the feeding voltages, the nose point, the regenerators the
// source still feeds at the supply voltage U_RP. The highest voltage that can be entered is named in
// words, never by its figure.
std::vector<std::string> DesignAnswerLines(const TDesignAnswers& answers, int32_t U_RP);

} // namespace dp
