#include "calc/limits.h"

#include "util/math_errors.h"

#include <cmath>

namespace dp {

int64_t SupplyPower(double current, double voltage) {
    const double rounded = std::nearbyint(CheckedMul(current, voltage)); // ties to even
    if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)) RaiseInvalidOp();
    return static_cast<int64_t>(rounded);
}

double ToMilli(double amperes) {
    return CheckedMul(amperes, 1000.0);
}

TLimitVerdict JudgeLimits(double supplyCurrent, double uCalc, int32_t stepCount, bool is75W) {
    TLimitVerdict v;
    v.PowerBroken = SupplyPower(supplyCurrent, uCalc) > PowerLimit(is75W);
    v.VoltageBroken = stepCount == 1;
    // Compared before rounding: 210.4 mA is shown as 210 mA and is still above the limit.
    v.CurrentBroken = ToMilli(supplyCurrent) > kCurrentLimit_mA;
    return v;
}

} // namespace dp
