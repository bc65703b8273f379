// Packed formats of the run-time's own make: the packed-image codec for the
// 8-bit pixels of icons, pictures and sprite phases, and the XCD stream in
// which the colour-match table travels as the "LOADER" resource.
// Plain functions on buffers; no state between calls, no allocation.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kesto::pack {

// Fills exactly n bytes of dst from the packed stream src of srcLen bytes
// (rows of width w). Never reads past srcLen: when the stream ends early the
// rest of dst is left as it was.
void unpackImage(uint8_t* dst, const uint8_t* src, std::size_t srcLen, int32_t n, int32_t w);

// Worst-case packed length of n bytes (all literals).
constexpr std::size_t packImageBound(int32_t n) {
    return n <= 0 ? 0 : static_cast<std::size_t>(n) + 2 * ((static_cast<std::size_t>(n) + 15) / 16);
}

// Packs n bytes with row width w into dst (at least packImageBound(n) bytes);
// returns the packed length, without the 4-byte size field.
std::size_t packImage(uint8_t* dst, const uint8_t* src, int32_t n, int32_t w);

// Unpacks an XCD stream (after its 6-byte header) into dst; stops at the end
// marker or on exhausted input. Returns the number of bytes written and
// whether the end marker was reached.
struct XcdResult {
    std::size_t written = 0;
    std::size_t consumed = 0;  // input bytes used up to and including the end marker
    bool endMarker = false;
};
XcdResult unpackXcd(uint8_t* dst, std::size_t dstSize, const uint8_t* src, std::size_t srcLen);

// Build-time encoder: returns the packed stream (without header) that
// unpackXcd reads back to the n bytes of src, ending with the end marker.
// Written to a caller buffer of at least xcdBound(n) bytes; returns length.
constexpr std::size_t xcdBound(std::size_t n) { return n + n / 8 + 16; }
std::size_t packXcd(uint8_t* dst, const uint8_t* src, std::size_t n);

}  // namespace kesto::pack
