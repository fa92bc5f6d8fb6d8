#pragma once
// One way to expect the error of a calculation: the text of the error the user would see, or an
// empty text when the calculation finished.
//
//     EXPECT_EQ(CalculationError([] { LineResistance(10, 0); }), kZeroDivideText);
#include "util/math_errors.h"

#include <string>
#include <utility>

namespace dp::test {

template <class Calculation> std::string CalculationError(Calculation&& calculation) {
    try {
        std::forward<Calculation>(calculation)();
    } catch (const EMathError& e) {
        return e.what();
    }
    return {};
}

} // namespace dp::test
