// x * num / den of 64-bit integers through a 128-bit product, truncating
// towards zero as integer division does. Compilers for 64-bit targets have
// a 128-bit type; 32-bit targets take the portable form, which the tests
// compare with it.
#pragma once
#include <cstdint>

namespace kesto::host {

// The product of the magnitudes from 32-bit halves, then long division.
// The quotient must fit in 64 bits (it does when |num| <= |den|).
inline int64_t mulDivPortable(int64_t x, int64_t num, int64_t den) {
    const bool negative = ((x < 0) != (num < 0)) != (den < 0);
    const uint64_t a = x < 0 ? 0 - uint64_t(x) : uint64_t(x), b = num < 0 ? 0 - uint64_t(num) : uint64_t(num);
    const uint64_t d = den < 0 ? 0 - uint64_t(den) : uint64_t(den);
    const uint64_t al = a & 0xFFFFFFFFu, ah = a >> 32, bl = b & 0xFFFFFFFFu, bh = b >> 32;
    const uint64_t ll = al * bl, lh = al * bh, hl = ah * bl, hh = ah * bh;
    const uint64_t mid = (ll >> 32) + (lh & 0xFFFFFFFFu) + (hl & 0xFFFFFFFFu);
    const uint64_t high = hh + (lh >> 32) + (hl >> 32) + (mid >> 32);
    const uint64_t low = (mid << 32) | (ll & 0xFFFFFFFFu);
    uint64_t quotient = 0, remainder = 0;
    for (int bit = 127; bit >= 0; --bit) {
        const uint64_t next = bit >= 64 ? (high >> (bit - 64)) & 1 : (low >> bit) & 1;
        const bool carry = remainder >> 63;
        remainder = (remainder << 1) | next;
        quotient <<= 1;
        if (carry || remainder >= d) {
            remainder -= d;
            quotient |= 1;
        }
    }
    return negative ? int64_t(0 - quotient) : int64_t(quotient);
}

inline int64_t mulDiv(int64_t x, int64_t num, int64_t den) {
#ifdef __SIZEOF_INT128__
    return int64_t(static_cast<__int128>(x) * num / den);
#else
    return mulDivPortable(x, num, den);
#endif
}

}  // namespace kesto::host
