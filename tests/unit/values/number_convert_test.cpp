// Number to 32-bit integer conversions: rounding direction, ties, and the
// -2147483648 given for NaN and for results outside the 32-bit range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "values/number_convert.h"

namespace kesto::values {
namespace {

// Both a valid result and the mark for failure, so a row expecting it cannot tell the two apart:
// -2147483648.0 converts exactly, while 2147483648.0 is out of range.
constexpr int32_t kMin = INT32_MIN;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct ConvertCase {
    double x;
    int32_t round, trunc, ceil, floor;
};

// Makes a failing row show its input; it has to be in the namespace of ConvertCase for the test
// library to find it.
void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.x; }

class NumberConvertTest : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(NumberConvertTest, AllFourDirections) {
    const ConvertCase& c = GetParam();
    EXPECT_EQ(roundToInt(c.x), c.round);
    EXPECT_EQ(truncToInt(c.x), c.trunc);
    EXPECT_EQ(ceilToInt(c.x), c.ceil);
    EXPECT_EQ(floorToInt(c.x), c.floor);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NumberConvertTest,
    ::testing::Values(
        //          x           round  trunc  ceil   floor
        ConvertCase{0.0, 0, 0, 0, 0}, ConvertCase{-0.0, 0, 0, 0, 0}, ConvertCase{2.5, 2, 2, 3, 2},
        ConvertCase{3.5, 4, 3, 4, 3}, ConvertCase{-2.5, -2, -2, -2, -3}, ConvertCase{-3.5, -4, -3, -3, -4},
        ConvertCase{0.5, 0, 0, 1, 0}, ConvertCase{1.5, 2, 1, 2, 1}, ConvertCase{-0.5, 0, 0, 0, -1},
        ConvertCase{2.4999999999999996, 2, 2, 3, 2}, ConvertCase{-2.7, -3, -2, -2, -3},
        ConvertCase{7.0, 7, 7, 7, 7},
        // Range edges: the rounded result decides.
        ConvertCase{2147483647.0, 2147483647, 2147483647, 2147483647, 2147483647},
        ConvertCase{2147483647.4, 2147483647, 2147483647, kMin, 2147483647},
        ConvertCase{2147483647.5, kMin, 2147483647, kMin, 2147483647},
        ConvertCase{2147483648.0, kMin, kMin, kMin, kMin},
        ConvertCase{-2147483648.0, kMin, kMin, kMin, kMin},
        ConvertCase{-2147483648.5, kMin, kMin, kMin, kMin},
        ConvertCase{-2147483648.7, kMin, kMin, kMin, kMin},
        ConvertCase{-2147483647.5, kMin, -2147483647, -2147483647, kMin},
        ConvertCase{4294967296.0, kMin, kMin, kMin, kMin}, ConvertCase{1e300, kMin, kMin, kMin, kMin},
        ConvertCase{-1e300, kMin, kMin, kMin, kMin}, ConvertCase{HUGE_VAL, kMin, kMin, kMin, kMin},
        ConvertCase{-HUGE_VAL, kMin, kMin, kMin, kMin}, ConvertCase{kNaN, kMin, kMin, kMin, kMin},
        ConvertCase{5e-324, 0, 0, 1, 0}, ConvertCase{-5e-324, 0, 0, 0, -1}));

}  // namespace
}  // namespace kesto::values
