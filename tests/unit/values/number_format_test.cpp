// Number formatting and parsing: the documented examples as tables, plus the
// precision-sensitive corners (rounding of the 15th digit, scaling limits).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>

#include "host/locale.h"
#include "values/number_format.h"

namespace kesto::values {
namespace {

// Copies by the stored length, so a wrong length shows up as a mismatch even when the characters
// are right.
std::string str(const Text& t) { return std::string(t.chars(), static_cast<size_t>(t.length())); }

struct FormatCase {
    double x;
    const char* expected;  // with the "," separator
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.x << " -> " << c.expected; }

// formatNumber writes whole numbers below the limit directly: each of them
// must read as the scaling algorithm makes it (a negative one is "-" and the
// same digits in both).
TEST(FormatNumberPlainIntegers, AreTheScaledDigitsForEveryOne) {
    char scaled[32], plain[16];
    int mismatches = 0;
    // Runs through every whole number from 1 to just below the limit, and gives up after five
    // mismatches so that a broken algorithm does not flood the log. Zero is left to the special
    // values.
    for (int32_t k = 1; k < static_cast<int32_t>(kPlainIntegerLimit) && mismatches < 5; ++k) {
        // The scaled digits are taken by the returned length, so nothing here relies on a
        // terminator in the buffer.
        const int n = formatNumberScaled(static_cast<double>(k), ',', scaled);
        const int m = std::snprintf(plain, sizeof plain, "%d", k);
        if (n != m || std::memcmp(scaled, plain, static_cast<size_t>(n)) != 0) {
            ADD_FAILURE() << k << ": scaled " << std::string(scaled, static_cast<size_t>(n));
            ++mismatches;
        }
    }
    // The loop above compares the scaling algorithm with snprintf; from here on formatNumber
    // itself is called, with negative numbers first and then values on either side of the limit.
    for (double x : {-1.0, -42.0, -9999999.0, -1234567.0}) {
        const int n = formatNumberScaled(x, ',', scaled);
        EXPECT_EQ(str(formatNumber(x, ',')), std::string(scaled, static_cast<size_t>(n)));
    }
    EXPECT_EQ(str(formatNumber(9999999.0, ',')), "9999999");
    EXPECT_EQ(str(formatNumber(-42.0, ',')), "-42");
    EXPECT_EQ(str(formatNumber(10000000.0, ',')), "10000000");  // at the limit: scaled
    EXPECT_EQ(str(formatNumber(2.5, ',')), "2,5");
}

class FormatNumberTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatNumberTest, MatchesWithCommaSeparator) {
    const FormatCase& c = GetParam();
    // The separator is passed in, so these rows do not depend on the current language.
    EXPECT_EQ(str(formatNumber(c.x, ',')), c.expected) << "x = " << c.x;
}

volatile double zero = 0.0;  // keeps 0/0 from being folded away

// At most 15 significant digits are shown, with trailing zeros dropped. 1234567890123456 has 16
// and rounds to 1,23456789012346e15; 0.1 + 0.2 is slightly above 0.3, but the excess lies beyond
// the 15th digit. In 99.99999999999999 the rounding carries through all the nines and adds a digit
// before the separator, giving 100.
INSTANTIATE_TEST_SUITE_P(
    Examples, FormatNumberTest,
    ::testing::Values(
        FormatCase{1000, "1000"}, FormatCase{12.5, "12,5"}, FormatCase{0.05, "0,05"},
        FormatCase{0.001, "0,001"}, FormatCase{0.0001, "1e-4"}, FormatCase{1.5e-5, "1,5e-5"},
        FormatCase{123456789012345.0, "123456789012345"}, FormatCase{1e15, "1e15"},
        FormatCase{1234567890123456.0, "1,23456789012346e15"}, FormatCase{0.1 + 0.2, "0,3"},
        FormatCase{-2.5, "-2,5"}, FormatCase{1e100, "1e100"}, FormatCase{99.99999999999999, "100"},
        FormatCase{std::numeric_limits<double>::denorm_min(), "4,94065645841247e-324"},
        FormatCase{1.0 / 3.0, "0,333333333333333"}, FormatCase{2.0 / 3.0, "0,666666666666667"},
        FormatCase{1e-300, "1e-300"}, FormatCase{DBL_MAX, "1,79769313486232e308"}));

// Both zeros and NaN of either sign print as a plain 0, so a minus sign is not kept for them.
// Infinity keeps its sign.
INSTANTIATE_TEST_SUITE_P(
    SpecialValues, FormatNumberTest,
    ::testing::Values(FormatCase{HUGE_VAL, "1#INF"}, FormatCase{-HUGE_VAL, "-1#INF"}, FormatCase{0.0, "0"},
                      FormatCase{-0.0, "0"}, FormatCase{std::numeric_limits<double>::quiet_NaN(), "0"},
                      FormatCase{-std::numeric_limits<double>::quiet_NaN(), "0"}));

// Form boundaries: the fixed form runs from e = -3 to e = 14.
INSTANTIATE_TEST_SUITE_P(
    FormBoundaries, FormatNumberTest,
    ::testing::Values(FormatCase{1, "1"}, FormatCase{-1, "-1"}, FormatCase{10, "10"}, FormatCase{9.5, "9,5"},
                      FormatCase{999999999999999.0, "999999999999999"}, FormatCase{1e14, "100000000000000"},
                      FormatCase{1.25e15, "1,25e15"}, FormatCase{0.00123, "0,00123"},
                      FormatCase{0.000999, "9,99e-4"}, FormatCase{1e16, "1e16"}, FormatCase{1e-5, "1e-5"},
                      FormatCase{-1e-10, "-1e-10"}, FormatCase{2147483648.0, "2147483648"},
                      FormatCase{1e308, "1e308"}, FormatCase{0.5, "0,5"}));

// Values whose last digit comes out differently when the scaling is done in
// double precision instead of the FPU's 64-bit mantissa.
INSTANTIATE_TEST_SUITE_P(
    ExtendedPrecision, FormatNumberTest,
    ::testing::Values(FormatCase{870506.2638860643, "870506,263886064"},
                      FormatCase{544809.9265021214, "544809,926502122"},
                      FormatCase{-767844.4522056413, "-767844,452205641"},
                      FormatCase{3.033098702454714e-76, "3,03309870245471e-76"},
                      FormatCase{2.2984847823425644e-49, "2,29848478234257e-49"}));

// The one-argument form takes its separator from the current language, which is shared state, so
// the locale is reset at both ends of the test.
TEST(FormatNumber, UsesTheLocaleSeparator) {
    host::resetLocaleForTests();
    host::selectLanguageRow(host::kEnglishRow);
    EXPECT_EQ(str(formatNumber(12.5)), "12.5");
    host::selectLanguageRow(3);  // German
    EXPECT_EQ(str(formatNumber(12.5)), "12,5");
    EXPECT_EQ(str(formatNumber(1.5e-5)), "1,5e-5");
    host::resetLocaleForTests();
}

// Every formatted number reads back to within the 15 digits it shows.
TEST(FormatNumber, ReadsBackThroughParse) {
    const double values[] = {3.14159265358979, -0.000123456, 6.02214076e23, 1.0 / 7.0, 42, 1e-320};
    for (double x : values) {
        double back = static_cast<double>(parseNumber(formatNumber(x, ',').chars()));
        // Rounding to 15 digits changes a value by at most 5 parts in 10^15, within the tolerance.
        // For 1e-320 the tolerance itself underflows to 0, so that value must come back exactly.
        EXPECT_NEAR(back, x, std::fabs(x) * 1e-14) << x;
    }
}

struct ParseCase {
    const char* text;
    double expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.text << "\" -> " << c.expected; }

class ParseNumberTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseNumberTest, ReadsValue) {
    const ParseCase& c = GetParam();
    // parseNumber returns extended precision; narrowing it here is what turns 1e600 into infinity
    // and 1e-400 into 0.
    double got = static_cast<double>(parseNumber(c.text));
    EXPECT_EQ(got, c.expected) << '"' << c.text << '"';
    // 0 and -0 compare equal, so this is what checks that a lone "-" reads as -0.
    EXPECT_EQ(std::signbit(got), std::signbit(c.expected)) << '"' << c.text << '"';
}

// Each minus flips the sign, so "--3" is 3, but a sign before $ or % has no effect: "-$10" is 16.
// #INF counts after a 1 or after no digits at all, and gives positive infinity even behind a
// minus; after a 2 it is ignored as trailing text. Either separator is accepted, whatever the
// language.
INSTANTIATE_TEST_SUITE_P(
    Examples, ParseNumberTest,
    ::testing::Values(ParseCase{"  -12,5", -12.5}, ParseCase{"--3", 3}, ParseCase{"$ff", 255},
                      ParseCase{"-$10", 16}, ParseCase{"%101", 5}, ParseCase{"1.5e3", 1500},
                      ParseCase{"2 E -2", 0.02}, ParseCase{"12abc", 12}, ParseCase{"", 0}, ParseCase{"abc", 0},
                      ParseCase{"-", -0.0}, ParseCase{"1#INF", HUGE_VAL}, ParseCase{"-1#INF", HUGE_VAL},
                      ParseCase{"#INF", HUGE_VAL}, ParseCase{"2#INF", 2}, ParseCase{"0,5", 0.5},
                      ParseCase{"0.5", 0.5}, ParseCase{"1e600", HUGE_VAL}));

// Reading stops at the first character that does not fit and keeps what came before: "%12" is 1,
// "1,5,5" is 1.5 and "4 2" is 4. Signs in an exponent flip as they do in front of the number, so
// "3e+-+-2" is 3e2. The #INF test looks at the value read so far, so 1.0 and 1e0 qualify, but the
// lower-case "#inf" does not. The exponent 4294967296 is 2^32, whose low 32 bits are zero, and it
// acts as an exponent of 0.
INSTANTIATE_TEST_SUITE_P(
    Details, ParseNumberTest,
    ::testing::Values(ParseCase{"+ \t+7", 7}, ParseCase{"$ \t1A", 26}, ParseCase{"$", 0}, ParseCase{"%  11", 3},
                      ParseCase{"%12", 1}, ParseCase{"-%1", 1}, ParseCase{"1,5,5", 1.5}, ParseCase{".25", 0.25},
                      ParseCase{"3e", 3}, ParseCase{"3e ", 3}, ParseCase{"3e+-+-2", 300},
                      ParseCase{"3e--2", 300}, ParseCase{"5e0", 5},
                      ParseCase{"1e-400", 0}, ParseCase{"1 #INF", HUGE_VAL}, ParseCase{"1#inf", 1},
                      ParseCase{"1.0#INF", HUGE_VAL}, ParseCase{"1e0#INF", HUGE_VAL},
                      ParseCase{"1e4294967296", 1}, ParseCase{"- 4", -4}, ParseCase{"4 2", 4}));

TEST(ParseNumber, NullReadsAsZero) { EXPECT_EQ(parseNumber(nullptr), 0.0L); }

// The exponent scales in steps of at most 10^511, in extended precision, so
// a value that overflows a double is still finite before the caller rounds.
TEST(ParseNumber, ExponentCapsAt511AndStaysFiniteInExtendedPrecision) {
    long double big = parseNumber("1e600");
    EXPECT_TRUE(std::isfinite(big));
    EXPECT_EQ(big, parseNumber("1e511"));
    // Shows that the cap is not already reached at 510.
    EXPECT_NE(big, parseNumber("1e510"));
    EXPECT_TRUE(std::isinf(static_cast<double>(big)));
}

// Accumulation stays in extended precision: the 64-bit mantissa holds
// 2^63 + 1, which a double cannot.
TEST(ParseNumber, AccumulatesInExtendedPrecision) {
    // Doubles near 2^63 are 2048 apart, so if the digits were gathered in a double the added 1
    // would be lost and the difference would be 0.
    long double v = parseNumber("9223372036854775809");
    EXPECT_EQ(v - 9223372036854775808.0L, 1.0L);
}

// INT32_MIN has its own row because its magnitude does not fit in an int32_t, so negating it
// before writing the digits would overflow.
TEST(FormatInteger, Table) {
    const struct {
        int32_t v;
        const char* expected;
    } cases[] = {{0, "0"}, {7, "7"}, {-7, "-7"}, {2147483647, "2147483647"}, {INT32_MIN, "-2147483648"},
                 {1000, "1000"}};
    for (const auto& c : cases) EXPECT_EQ(str(formatInteger(c.v)), c.expected) << c.v;
}

// The result has eight upper-case digits, padded with zeros on the left, and the value is
// unsigned: 0xFFFFFFFF gives FFFFFFFF, without a sign.
TEST(FormatHex8, Table) {
    const struct {
        uint32_t v;
        const char* expected;
    } cases[] = {{255, "000000FF"}, {0, "00000000"}, {0xFFFFFFFFu, "FFFFFFFF"}, {0xDEADBEEFu, "DEADBEEF"}};
    for (const auto& c : cases) EXPECT_EQ(str(formatHex8(c.v)), c.expected) << c.v;
}

}  // namespace
}  // namespace kesto::values
