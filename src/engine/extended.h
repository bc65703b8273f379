// The x87's extended precision where long double is wider.
//
// Natively long double is the x87's 80-bit type and a number handler's
// result is already what the processor gives. In the WebAssembly build long
// double is IEEE binary128 (113 significant bits), so every extended result
// is rounded to the x87's 64 significant bits where it is delivered or kept;
// both formats have the same exponent range and the same subnormal quantum
// (2^-16445), so the one rounding of the fraction is the whole difference.
#pragma once
#include <cstdint>
#include <cstring>

namespace kesto::engine {

// A binary128 value as its bits: sign, 15-bit exponent and the top 48
// fraction bits in hi, the low 64 fraction bits in lo.
struct Binary128Bits {
    uint64_t hi = 0;
    uint64_t lo = 0;
    friend constexpr bool operator==(const Binary128Bits&, const Binary128Bits&) = default;
};

// Rounds to 63 fraction bits (64 significant bits with the leading one),
// to nearest, ties to even: the low 49 fraction bits are dropped. A carry
// out of the fraction steps the exponent up, which is the right result, up
// to infinity past the largest finite value; a subnormal keeps the same
// quantum as the x87's. Infinities and NaNs are left alone. An input that
// was itself rounded to 113 bits (a product of two 64-bit significands, a
// quotient) is rounded twice, which differs from the x87's single rounding
// when the first rounding landed exactly on a tie.
constexpr Binary128Bits roundToExtended64(Binary128Bits v) {
    constexpr uint64_t kExponentMask = 0x7fffULL << 48;
    if ((v.hi & kExponentMask) == kExponentMask) return v;
    constexpr int kDropped = 49;
    constexpr uint64_t kDroppedMask = (uint64_t(1) << kDropped) - 1;
    const uint64_t kept = v.lo >> kDropped & 1;  // the last bit kept, for ties
    const uint64_t bias = (kDroppedMask >> 1) + kept;
    const uint64_t lo = v.lo + bias;
    const uint64_t carry = lo < v.lo ? 1 : 0;
    return {v.hi + carry, lo & ~kDroppedMask};
}

#if defined(__wasm__)
static_assert(sizeof(long double) == 16 && __LDBL_MANT_DIG__ == 113, "long double is binary128 here");

// v as the x87 would hold it.
inline long double toExtended(long double v) {
    Binary128Bits b;
    static_assert(sizeof b == sizeof v);
    // wasm is little-endian: the low 64 bits come first.
    std::memcpy(&b.lo, reinterpret_cast<const char*>(&v), 8);
    std::memcpy(&b.hi, reinterpret_cast<const char*>(&v) + 8, 8);
    b = roundToExtended64(b);
    std::memcpy(reinterpret_cast<char*>(&v), &b.lo, 8);
    std::memcpy(reinterpret_cast<char*>(&v) + 8, &b.hi, 8);
    return v;
}
#else
// long double is the x87's type (or a double, which it is then too).
inline long double toExtended(long double v) { return v; }
#endif

}  // namespace kesto::engine
