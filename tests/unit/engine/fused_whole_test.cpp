// The double form of add, subtract and multiply that fused updates use for
// whole operands must give the very double that the extended step rounded
// to a double gives. Whole numbers of every size up to and past the limits,
// both signs, and the operands just outside, where the extended path runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "engine/fused.h"
#include "values/stores.h"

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
    for (int bits = 1; bits <= std::min(Bits + 2, 64); ++bits) {  // past the limit too
        for (int n = 0; n < 4000; ++n) {
            const double x = draw(bits), y = draw(n % 2 ? bits : 1 + int(random() % uint64_t(bits)));
            const double expected = static_cast<double>(S(x, y));
            const double got = keptResult<S, W, Bits>(x, y);
            ASSERT_TRUE(sameBits(got, expected)) << name << " " << x << ", " << y;
        }
    }
}

TEST(FusedWhole, DoubleFormGivesTheExtendedResultRounded) {
    expectExtendedResults<extendedAdd, wholeAdd, 63>("add");
    expectExtendedResults<extendedSubtract, wholeSubtract, 63>("subtract");
    expectExtendedResults<extendedMultiply, wholeMultiply, 31>("multiply");
}

// Sums that the extended step rounds twice: its result differs from the
// double sum, so these must not take the double form.
TEST(FusedWhole, TwiceRoundedSumsKeepTheExtendedResult) {
    const auto add = keptResult<extendedAdd, wholeAdd, 63>;
    const double big = std::ldexp(1.0, 64);
    EXPECT_EQ(add(big, 2049), big);
    EXPECT_NE(wholeAdd(big, 2049), big);
    EXPECT_TRUE(std::isnan(add(NAN, 1)));
    EXPECT_TRUE(std::signbit(keptResult<extendedSubtract, wholeSubtract, 63>(-0.0, 0.0)));
    EXPECT_EQ(add(INFINITY, 1), INFINITY);
    // At the edge of the range: -2^63 is whole and in range, 2^63 is not.
    const double edge = std::ldexp(1.0, 63);
    for (const double y : {-edge, -edge + 2048, -1.0, 1.0, edge - 1024, 3.0 * 1024 * 1024 * 1024 * 1024 * 1024})
        for (const double x : {-edge, edge}) {
            EXPECT_TRUE(sameBits(add(x, y), static_cast<double>(extendedAdd(x, y)))) << x << " + " << y;
        }
}

// x = op(x, c) with a whole constant c that the compiler checked once: the
// handler checks x alone, and must store what the extended step rounded
// gives, for x of every size, fractions and values past the limit included.
template <Step S, WholeStep W, int Bits>
void expectUpdatesByWhole(const char* name, std::initializer_list<double> constants) {
    auto& store = values::storeOf<double>();
    const int32_t slot = store.appendValue(0);
    std::mt19937_64 random(Bits + 1);
    for (const double c : constants) {
        ASSERT_TRUE(wholeOne<Bits>(c)) << c;
        for (int bits = 1; bits <= 66; ++bits) {
            for (int n = 0; n < 200; ++n) {
                double x = std::ldexp(double(random() >> 11), bits - 53);  // fractions below 2^53
                if (n % 2) x = std::trunc(x);
                if (n % 3 == 0) x = -x;
                Item item[2];
                item[0].a = slot;
                item[0].setSecondConstant(c);
                store[slot] = x;
                ip = item + 1;
                updateByWhole<S, W, Bits, kGlobal>();
                ASSERT_TRUE(sameBits(store[slot], static_cast<double>(S(x, c)))) << name << " " << x << ", " << c;
            }
        }
    }
    store.removeLast(1);
}

TEST(FusedWhole, UpdateByAWholeConstantChecksTheVariable) {
    const double big = std::ldexp(1.0, 62);
    expectUpdatesByWhole<extendedAdd, wholeAdd, 63>("add", {1, -1, 3, big, -big});
    expectUpdatesByWhole<extendedSubtract, wholeSubtract, 63>("subtract", {1, 2048, -big});
    expectUpdatesByWhole<extendedMultiply, wholeMultiply, 31>("multiply", {2, -3, 2147483647, -2147483648.0});
}

}  // namespace
}  // namespace kesto::engine::fused
