// The portable 128-bit multiply-divide of 32-bit targets against the
// compiler's 128-bit arithmetic, over the signs and the extremes that
// triangle edges produce.
#include <gtest/gtest.h>

#include <cstdint>

#include "host/wide_math.h"

namespace kesto::host {
namespace {

TEST(WideMath, PortableMulDivMatchesThe128BitProduct) {
    const int64_t big = int64_t(1) << 33;  // differences of 32-bit coordinates
    const int64_t values[] = {0, 1, -1, 7, -7, 4294967295, -4294967296, big - 1, -(big - 1), 123456789012, -98765432109};
    for (int64_t x : values)
        for (int64_t num : values)
            for (int64_t den : values) {
                if (den == 0) continue;
                const __int128 exact = static_cast<__int128>(x) * num / den;
                if (exact > INT64_MAX || exact < INT64_MIN) continue;  // only quotients that fit are asked for
                EXPECT_EQ(mulDivPortable(x, num, den), int64_t(exact)) << x << " * " << num << " / " << den;
                EXPECT_EQ(mulDiv(x, num, den), int64_t(exact));
            }
}

}  // namespace
}  // namespace kesto::host
