#pragma once
// The summary above the table in words: which limit a calculation breaks and by how much, and the
// design answers of the chain (the lowest feeding voltage and where the verdict changes again, the
// nose point, how many more regenerators the source feeds). Numbers with the locale's separator.
#include "calc/design.h"
#include "calc/results.h"

#include <QString>

#include <vector>

namespace dp {

// "1 регенератор", "2 регенератора", "5 регенераторов", "21 регенератор", ...
QString RegeneratorCount(int64_t n);

// One line per broken limit (the current against 210 mA, the power against the rating, the supply
// voltage against the voltage the chain needs), or one line saying that the limits are kept and with
// what margin. Empty when the results hold no verdict (a calculation that faulted before judging).
std::vector<QString> LimitWords(const TResults& results);

// What a verdict at one voltage breaks, in words ("ток 215 мА больше 210 мА, мощность 160 Вт больше
// номинала 150 Вт"); the rating in watts is the source's.
QString VerdictWords(const TFeedVerdict& verdict, int64_t rating);

// The design answers, a line each: the feeding voltages, the nose point, further regenerators at the
// supply voltage uRP from the source of the given rating.
std::vector<QString> DesignWords(const TDesignAnswers& answers, int32_t uRP, bool is75W);

} // namespace dp
