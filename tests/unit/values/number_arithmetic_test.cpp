// Arithmetic operators folded over their operands, the single-operand
// arithmetic functions, and the factorial table.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "number_case.h"

namespace kesto::testing {
namespace {

// Element ids that call() looks up in the catalogue, so they must match it. An id without a number
// form gives an empty expression, which fails when it is run.
enum : int { Add = 39, Subtract = 40, Multiply = 41, Divide = 42, Modulo = 89, Power = 111 };
enum : int { IntPart = 99, FracPart = 100, Abs = 101, Sqrt = 102, Factorial = 103 };
enum : int { Square = 424, Inc = 683, Dec = 684 };

// NumberHandlers already derives from ::testing::Test and attaches the handlers before the suite
// runs, so only the parameter interface is added here; TestWithParam would bring in a second Test
// base.
class ArithmeticTest : public NumberHandlers, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(ArithmeticTest, Value) { expectNumber(runCase(GetParam()), GetParam()); }

// 1 + 2^-53 lies exactly between 1 and the next double, 1 + 2^-52, and the tie goes to the even
// neighbour, 1.
const double kTiny = std::ldexp(1.0, -53);  // half an ulp of 1

// With one operand, subtract negates and divide gives the reciprocal, while add, multiply, modulo
// and power return it unchanged. Longer lists fold from the left: modulo 29, 8, 3 goes 29 -> 5 ->
// 2, where folding from the right would give 1, and 2 ^ 3 ^ 2 is 8 ^ 2 = 64, not 512. In a
// division chain, an equal or NaN step yields 1 and the fold goes on from there, so 0 / 0 / 4 is 1
// / 4.
INSTANTIATE_TEST_SUITE_P(
    Operators, ArithmeticTest,
    ::testing::Values(
        NumberCase{"7 - 2 - 1", Subtract, {7, 2, 1}, 4}, NumberCase{"-(5)", Subtract, {5}, -5},
        NumberCase{"add of one operand", Add, {2.5}, 2.5}, NumberCase{"1 + 2 + 3.5", Add, {1, 2, 3.5}, 6.5},
        // The running result is a double after each step: each half-ulp
        // addition rounds back to 1 instead of accumulating to a whole ulp.
        NumberCase{"1 + tiny + tiny", Add, {1, kTiny, kTiny}, 1},
        NumberCase{"multiply of one operand", Multiply, {3}, 3}, NumberCase{"2 * 3 * 4", Multiply, {2, 3, 4}, 24},
        NumberCase{"1 / (4)", Divide, {4}, 0.25}, NumberCase{"1 / (0)", Divide, {0}, kInf},
        NumberCase{"0 / 0", Divide, {0, 0}, 1}, NumberCase{"5 / 0", Divide, {5, 0}, kInf},
        NumberCase{"-5 / 0", Divide, {-5, 0}, -kInf}, NumberCase{"6 / 3 / 2", Divide, {6, 3, 2}, 1},
        NumberCase{"inf / inf", Divide, {kInf, kInf}, 1}, NumberCase{"-0 / 0", Divide, {-0.0, 0}, 1},
        NumberCase{"NaN / 2", Divide, {kNaN, 2}, 1}, NumberCase{"2 / NaN", Divide, {2, kNaN}, 1},
        NumberCase{"0 / 0 / 4: the equal step gives 1", Divide, {0, 0, 4}, 0.25},
        NumberCase{"1 / 3", Divide, {1, 3}, 1.0 / 3},
        NumberCase{"modulo 7, 3", Modulo, {7, 3}, 1}, NumberCase{"modulo -7, 3", Modulo, {-7, 3}, -1},
        NumberCase{"modulo 7, -3", Modulo, {7, -3}, 1}, NumberCase{"modulo 7.5, 2", Modulo, {7.5, 2}, 1.5},
        NumberCase{"modulo 5, 0", Modulo, {5, 0}, kNaN}, NumberCase{"modulo of one operand", Modulo, {-4.5}, -4.5},
        NumberCase{"modulo folds from the left", Modulo, {29, 8, 3}, 2},
        NumberCase{"modulo of a huge value is exact", Modulo, {1e300, 7}, std::fmod(1e300, 7.0)},
        NumberCase{"2 ^ 3 ^ 2", Power, {2, 3, 2}, 64}, NumberCase{"power of one operand", Power, {5}, 5},
        NumberCase{"0 ^ 0", Power, {0, 0}, 1}, NumberCase{"-8 ^ (1/3)", Power, {-8, 1.0 / 3}, kNaN},
        NumberCase{"2 ^ -1", Power, {2, -1}, 0.5}, NumberCase{"10 ^ 400", Power, {10, 400}, kInf}));

// int_part truncates toward zero and keeps the low 32 bits as a signed number: 3000000000 - 2^32 =
// -1294967296. frac_part subtracts that wrapped value, so 3000000000.5 gives 3000000000.5 +
// 1294967296 = 4294967296.5 rather than 0.5. NaN and values beyond 64 bits have an integer part of
// 0.
INSTANTIATE_TEST_SUITE_P(
    Functions, ArithmeticTest,
    ::testing::Values(
        NumberCase{"int_part -2.7", IntPart, {-2.7}, -2}, NumberCase{"int_part 2.9999", IntPart, {2.9999}, 2},
        NumberCase{"int_part 3000000000", IntPart, {3000000000.0}, -1294967296},
        NumberCase{"int_part 2147483648", IntPart, {2147483648.0}, -2147483648.0},
        NumberCase{"int_part 4294967296", IntPart, {4294967296.0}, 0},
        NumberCase{"int_part -4294967297.5", IntPart, {-4294967297.5}, -1},
        NumberCase{"int_part 1e19 (beyond 64 bits)", IntPart, {1e19}, 0},
        NumberCase{"int_part NaN", IntPart, {kNaN}, 0},
        NumberCase{"frac_part 2.25", FracPart, {2.25}, 0.25}, NumberCase{"frac_part -2.75", FracPart, {-2.75}, -0.75},
        NumberCase{"frac_part uses the wrapped integer part", FracPart, {3000000000.5}, 4294967296.5},
        NumberCase{"abs -3", Abs, {-3}, 3}, NumberCase{"abs -inf", Abs, {-kInf}, kInf},
        NumberCase{"sqrt 16", Sqrt, {16}, 4}, NumberCase{"sqrt 2", Sqrt, {2}, std::sqrt(2.0)},
        NumberCase{"sqrt -1", Sqrt, {-1}, kNaN}, NumberCase{"square -3", Square, {-3}, 9},
        NumberCase{"square 1e200", Square, {1e200}, kInf}, NumberCase{"inc 1.5", Inc, {1.5}, 2.5},
        NumberCase{"dec 0", Dec, {0}, -1}));

// The operand is rounded to an integer with ties to even, so 2.5 gives 2! and 3.5 gives 4!. A
// negative operand gives the product of the negative integers from -1 down to it: -3 is
// (-1)(-2)(-3) = -6 and -4 is 24. Past 170 in size the result is infinite, negative for negative
// operands whether odd or even. NaN and 1e12 give the same result as -2147483648.
INSTANTIATE_TEST_SUITE_P(
    Factorials, ArithmeticTest,
    ::testing::Values(
        NumberCase{"0!", Factorial, {0}, 0}, NumberCase{"1!", Factorial, {1}, 1}, NumberCase{"5!", Factorial, {5}, 120},
        NumberCase{"2.5 rounds to 2", Factorial, {2.5}, 2}, NumberCase{"3.5 rounds to 4", Factorial, {3.5}, 24},
        NumberCase{"20!", Factorial, {20}, 2432902008176640000.0},
        NumberCase{"170!", Factorial, {170}, 7.257415615307994e306},
        NumberCase{"171!", Factorial, {171}, kInf}, NumberCase{"200!", Factorial, {200}, kInf},
        NumberCase{"beyond the integer range", Factorial, {1e12}, -kInf},
        NumberCase{"NaN", Factorial, {kNaN}, -kInf},
        NumberCase{"-1", Factorial, {-1}, -1}, NumberCase{"-3", Factorial, {-3}, -6},
        NumberCase{"-4", Factorial, {-4}, 24}, NumberCase{"-5", Factorial, {-5}, -120},
        NumberCase{"-170", Factorial, {-170}, 7.257415615307994e306},
        NumberCase{"-171", Factorial, {-171}, -kInf}, NumberCase{"-200", Factorial, {-200}, -kInf},
        NumberCase{"-2147483648", Factorial, {-2147483648.0}, -kInf}));

TEST(FactorialTable, EachEntryIsTheProductWithThePreviousOne) {
    // This test does not use the NumberHandlers fixture, so it builds the table itself.
    values::buildFactorialTable();
    const double* t = values::factorialTable();
    EXPECT_EQ(t[0], 0.0);
    EXPECT_EQ(t[1], 1.0);
    // The recurrence starts at 2 because entry 0 holds 0, and multiplying on from it would make
    // the whole table zero. Each product is formed in long double and rounded to double before it
    // feeds the next one, so the comparison can be exact.
    for (int n = 2; n < values::kFactorialEntries; ++n)
        EXPECT_EQ(t[n], static_cast<double>(static_cast<long double>(n) * t[n - 1])) << n;
}

// The items lie as Divide, Subtract, 10, Multiply, 2, 3, Add, 1, 1. Each handler has to leave ip
// just after its own operands, or the next one would start on the wrong item.
TEST_F(NumberHandlers, NestedOperandsRunInElementOrder) {
    // (10 - (2 * 3)) / (1 + 1): every operand item is consumed once, depth first.
    const double v = run(call(Divide, {call(Subtract, {num(10), call(Multiply, {num(2), num(3)})}),
                                       call(Add, {num(1), num(1)})}));
    EXPECT_EQ(v, 2);
}

// Integer operands take a remainder without the FPU's; it must be fmod's to
// the bit, the sign of a zero result included, and everything else must
// still go to fmod.
TEST_F(NumberHandlers, ModuloIsFmodToTheBit) {
    const double big = 9007199254740992.0;  // 2^53: no longer taken as an integer
    // big - 1 is the largest whole number still below the integer limit, so the first pairs
    // straddle the switch to fmod. The others cover fractions, a zero divisor, signed zeros,
    // infinities and NaN on either side.
    std::vector<std::pair<double, double>> pairs = {
        {big, 3}, {big - 1, 3}, {-(big - 1), 7}, {big * 4, 3}, {1e300, 7}, {7.5, 2}, {-7.5, 2}, {7, 0.5},
        {5, 0}, {-0.0, 3}, {0.0, -3}, {kInf, 3}, {3, kInf}, {kNaN, 3}, {3, kNaN}, {-6, 3}, {6, -3}};
    // Includes d = 0, where fmod gives NaN, and negative multiples such as -6 mod 3, whose result
    // is -0.
    for (int r = -20; r <= 20; ++r)
        for (int d = -7; d <= 7; ++d) pairs.push_back({double(r), double(d)});
    for (const auto& [r, d] : pairs) {
        // Takes the value before it is narrowed to double, since rounding could hide a difference
        // in the extended result.
        const long double got = runDelivered(call(Modulo, {num(r), num(d)}));
        const long double want = std::fmod(static_cast<long double>(r), static_cast<long double>(d));
        // NaN is unequal even to itself, so it needs its own check.
        if (std::isnan(want)) {
            EXPECT_TRUE(std::isnan(got)) << r << " mod " << d;
        } else {
            EXPECT_EQ(got, want) << r << " mod " << d;
            // 0 and -0 compare equal, so the sign bit is compared separately.
            EXPECT_EQ(std::signbit(got), std::signbit(want)) << r << " mod " << d;
        }
    }
}

TEST(IntPartHelper, IsTheRunTimesIntegerWrap) {
    EXPECT_EQ(values::intPart(-9223372036854775808.0), 0);  // INT64_MIN has zero low bits
    EXPECT_EQ(values::intPart(9223372036854774784.0), -1024);  // 2^63 - 1024, the largest below 2^63
    // Truncation gives 4294967295, whose low 32 bits are all ones: -1 when read as signed.
    EXPECT_EQ(values::intPart(4294967295.9), -1);
}

// Infinities of the same sign compare equal and so give 1 without being divided; NaN takes the
// same path because it is unordered with everything, itself included.
TEST(DivideStep, EqualOrUnorderedStepsGiveOneOthersTheQuotient) {
    EXPECT_EQ(values::divideStep(-kInf, -kInf), 1);
    EXPECT_EQ(values::divideStep(kNaN, kNaN), 1);
    EXPECT_TRUE(std::isnan(values::divideStep(kInf, -kInf)));  // unequal: the plain quotient
}

}  // namespace
}  // namespace kesto::testing
