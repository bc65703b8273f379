// The double form of add, subtract and multiply that fused updates use for
// whole operands must give the very double that the extended step rounded
// to a double gives. Whole numbers of every size up to and past the limits,
// both signs, and the operands just outside, where the extended path runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "engine/fused.h"

namespace kesto::engine::fused {
namespace {

Number extendedAdd(Number a, Number b) { return a + b; }
Number extendedSubtract(Number a, Number b) { return a - b; }
Number extendedMultiply(Number a, Number b) { return a * b; }
double wholeAdd(double a, double b) { return a + b; }
double wholeSubtract(double a, double b) { return a - b; }
double wholeMultiply(double a, double b) { return a * b; }

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

template <Step S, WholeStep W, int Bits>
void expectExtendedResults(const char* name) {
    std::mt19937_64 random(Bits);
    // A whole number of exactly `bits` bits (rounded to a double beyond 53).
    const auto draw = [&](int bits) {
        const uint64_t m = (random() >> (64 - bits)) | (uint64_t(1) << (bits - 1));
        const double v = double(m);
        return random() & 1 ? -v : v;
    };
    for (int bits = 1; bits <= Bits + 2; ++bits) {  // past the limit too
        for (int n = 0; n < 4000; ++n) {
            const double x = draw(bits), y = draw(n % 2 ? bits : 1 + int(random() % uint64_t(bits)));
            const double expected = static_cast<double>(S(x, y));
            const double got = keptResult<S, W, Bits>(x, y);
            ASSERT_TRUE(sameBits(got, expected)) << name << " " << x << ", " << y;
        }
    }
}

TEST(FusedWhole, DoubleFormGivesTheExtendedResultRounded) {
    expectExtendedResults<extendedAdd, wholeAdd, 62>("add");
    expectExtendedResults<extendedSubtract, wholeSubtract, 62>("subtract");
    expectExtendedResults<extendedMultiply, wholeMultiply, 31>("multiply");
}

// Sums that the extended step rounds twice: its result differs from the
// double sum, so these must not take the double form.
TEST(FusedWhole, TwiceRoundedSumsKeepTheExtendedResult) {
    const auto add = keptResult<extendedAdd, wholeAdd, 62>;
    const double big = std::ldexp(1.0, 64);
    EXPECT_EQ(add(big, 2049), big);
    EXPECT_NE(wholeAdd(big, 2049), big);
    EXPECT_TRUE(std::isnan(add(NAN, 1)));
    EXPECT_TRUE(std::signbit(keptResult<extendedSubtract, wholeSubtract, 62>(-0.0, 0.0)));
    EXPECT_EQ(add(INFINITY, 1), INFINITY);
}

}  // namespace
}  // namespace kesto::engine::fused
