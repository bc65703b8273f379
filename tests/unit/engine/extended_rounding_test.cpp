// Rounding a binary128 result to the x87's 64 significant bits, checked
// against the x87 itself: the binary128 operation (GCC's __float128) rounded
// by roundToExtended64 must give the very value the x87's long double
// operation gives, for boundary cases and for random operands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "engine/extended.h"

#if defined(__SIZEOF_FLOAT128__) && __LDBL_MANT_DIG__ == 64 && (defined(__x86_64__) || defined(__i386__))

namespace kesto::engine {
namespace {

using Quad = __float128;

Binary128Bits bitsOf(Quad q) {
    Binary128Bits b;
    std::memcpy(&b.lo, reinterpret_cast<const char*>(&q), 8);  // little-endian
    std::memcpy(&b.hi, reinterpret_cast<const char*>(&q) + 8, 8);
    return b;
}
Quad quadOf(Binary128Bits b) {
    Quad q;
    std::memcpy(reinterpret_cast<char*>(&q), &b.lo, 8);
    std::memcpy(reinterpret_cast<char*>(&q) + 8, &b.hi, 8);
    return q;
}

// 2^e, exactly (the x87 holds every power of two that the cases need).
Quad pow2(int e) { return static_cast<Quad>(std::ldexp(1.0L, e)); }

// Both as binary128 bits: every x87 value converts exactly.
void expectRoundsTo(Quad input, long double x87, const char* what) {
    const Binary128Bits got = roundToExtended64(bitsOf(input));
    if (std::isnan(x87)) {
        EXPECT_TRUE(__builtin_isnan(quadOf(got))) << what;
        return;
    }
    const Binary128Bits want = bitsOf(static_cast<Quad>(x87));
    EXPECT_EQ(got, want) << what << ": got hi " << std::hex << got.hi << " lo " << got.lo << ", x87 hi "
                         << want.hi << " lo " << want.lo;
}

TEST(ExtendedRounding, BoundaryCases) {
    const Quad one = 1;
    const Quad tiny = Quad(1) * pow2(-16445);  // the x87's smallest subnormal
    const long double x87Tiny = std::ldexp(1.0L, -16445);
    const long double inf = std::numeric_limits<long double>::infinity();
    const long double maxX87 = std::numeric_limits<long double>::max();
    struct Case {
        const char* what;
        Quad input;
        long double x87;
    } cases[] = {
        {"exact", one + Quad(1) * pow2(-63), 1.0L + 0x1p-63L},
        {"tie to even, down", one + Quad(1) * pow2(-64), 1.0L},
        {"tie to even, up", one + Quad(3) * pow2(-64), 1.0L + 0x1p-62L},
        {"just above a tie", one + Quad(1) * pow2(-64) + Quad(1) * pow2(-112), 1.0L + 0x1p-63L},
        {"just below a tie", one + Quad(1) * pow2(-64) - Quad(1) * pow2(-112), 1.0L},
        {"carry into the exponent", 2 - Quad(1) * pow2(-65), 2.0L},
        {"negative", -(one + Quad(3) * pow2(-64)), -(1.0L + 0x1p-62L)},
        {"zero", 0, 0.0L},
        {"negative zero", -Quad(0), -0.0L},
        {"largest finite stays", static_cast<Quad>(maxX87), maxX87},
        {"past the largest finite", static_cast<Quad>(maxX87) + Quad(1) * pow2(16383 - 64), inf},
        {"infinity", static_cast<Quad>(inf), inf},
        {"negative infinity", -static_cast<Quad>(inf), -inf},
        {"NaN", static_cast<Quad>(std::numeric_limits<long double>::quiet_NaN()), std::numeric_limits<long double>::quiet_NaN()},
        {"smallest subnormal", tiny, x87Tiny},
        {"half the smallest subnormal: tie to zero", tiny / 2, 0.0L},
        {"three quarters of it: up", tiny * 3 / 4, x87Tiny},
        {"a tie between subnormals, up to even", tiny * 3 / 2, 2 * x87Tiny},
        {"the largest subnormal rounds up to the smallest normal", Quad(1) * pow2(-16382) - tiny / 4,
         std::ldexp(1.0L, -16382)},
    };
    for (const Case& c : cases) expectRoundsTo(c.input, c.x87, c.what);
}

// A double with random bits, its exponent kept within `spread` of 1 so that
// the sums are not mostly one operand (and within the double range).
double randomDouble(std::mt19937_64& random, int spread) {
    spread = std::min(spread, 1000);
    const uint64_t bits = random();
    const int exponent = static_cast<int>(random() % (2 * spread + 1)) - spread;
    double d = std::ldexp(1.0 + static_cast<double>(bits >> 12) * 0x1p-52, exponent);
    return (bits & 1) ? -d : d;
}
// A long double with a random full 64-bit mantissa.
long double randomExtended(std::mt19937_64& random, int spread) {
    const uint64_t mantissa = random() | uint64_t(1) << 63;
    const int exponent = static_cast<int>(random() % (2 * spread + 1)) - spread;
    const long double v = std::ldexp(static_cast<long double>(mantissa), exponent - 63);
    return (random() & 1) ? -v : v;
}

template <typename Draw>
void expectOperationsMatch(Draw draw, const char* kind) {
    std::mt19937_64 random(20270104);
    for (int i = 0; i < 100000; ++i) {
        // A small spread gives operands that overlap, a large one the far
        // ends of the range, where results overflow and go subnormal.
        const int spread = (i % 4 == 3) ? 16000 : 70;
        const long double a = draw(random, spread), b = draw(random, spread);
        const Quad qa = a, qb = b;
        SCOPED_TRACE(testing::Message() << kind << " a=" << std::hexfloat << a << " b=" << b);
        expectRoundsTo(qa * qb, a * b, "product");
        expectRoundsTo(qa + qb, a + b, "sum");
        expectRoundsTo(qa - qb, a - b, "difference");
        expectRoundsTo(qa / qb, a / b, "quotient");
        if (testing::Test::HasFailure()) return;
    }
}

TEST(ExtendedRounding, MatchesTheX87OnDoubles) {
    expectOperationsMatch([](std::mt19937_64& r, int spread) -> long double { return randomDouble(r, spread); },
                          "doubles");
}

TEST(ExtendedRounding, MatchesTheX87OnExtendedValues) {
    expectOperationsMatch(randomExtended, "extended");
}

}  // namespace
}  // namespace kesto::engine

#endif
