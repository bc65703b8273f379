// A table row for number functions: an element applied to constant
// operands, and the value it must give.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

#include "number_expression.h"

namespace kesto::testing {

inline const double kNaN = std::numeric_limits<double>::quiet_NaN();
inline const double kInf = HUGE_VAL;

struct NumberCase {
    const char* what;
    int id;
    std::vector<double> operands;
    double expected;
    double tolerance = 0;  // relative; 0: exactly (NaN matches NaN)
};

inline void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.what; }

inline double runCase(const NumberCase& c) {
    std::vector<Expr> operands;
    for (double v : c.operands) operands.push_back(num(v));
    return run(call(c.id, std::move(operands)));
}

inline void expectNumber(double actual, const NumberCase& c) {
    if (std::isnan(c.expected)) {
        EXPECT_TRUE(std::isnan(actual)) << c.what << " gave " << actual;
    } else if (c.tolerance == 0) {
        EXPECT_EQ(actual, c.expected) << c.what;
    } else {
        EXPECT_NEAR(actual, c.expected, std::fabs(c.expected) * c.tolerance) << c.what;
    }
}

}  // namespace kesto::testing
