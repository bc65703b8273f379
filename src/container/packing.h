// Packed formats of the run-time's own make: the packed-image codec for the
// 8-bit pixels of icons, pictures and sprite phases, and the XCD stream in
// which the colour-match table travels as the "LOADER" resource.
// Plain functions on buffers, no state between calls. The decoders allocate
// nothing; packXcd (build time only) keeps its match tables in std vectors,
// so this file needs nothing beyond the standard library.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kesto::pack {

// Fills exactly n bytes of dst from the packed stream src of srcLen bytes
// (rows of width w). Never reads past srcLen: when the stream ends early the
// rest of dst is left as it was. A code that refers to bytes before the start
// of the output ends decoding the same way (only a damaged stream has one).
void unpackImage(uint8_t* dst, const uint8_t* src, std::size_t srcLen, int32_t n, int32_t w);

// Room packImage may need for n bytes. All literals take n + 2 * ceil(n / 16)
// bytes; one 6-bit code among literals can push the bits into one more
// control word than that and cost a single extra byte (15 literals and a
// "two back" code make 19 bytes of 16), hence the + 1.
constexpr std::size_t packImageBound(int32_t n) {
    return n <= 0 ? 0 : static_cast<std::size_t>(n) + 2 * ((static_cast<std::size_t>(n) + 15) / 16) + 1;
}

// Packs n bytes with row width w into dst (at least packImageBound(n) bytes);
// returns the packed length, without the 4-byte size field. Bytes of dst
// past that length, within the bound, may be overwritten.
std::size_t packImage(uint8_t* dst, const uint8_t* src, int32_t n, int32_t w);

// The ways packImage can work, all writing the same stream: a byte at a
// time; past the first row with masks of 16-byte compares (SSE2); with
// those masks writing eight codes at a time (x86-64 with BMI2, chosen at run
// time); and the same with the masks from 64-byte compares (AVX-512BW).
// packImage takes the fastest this machine has; tests hold the others to the
// same output. An unavailable path packs a byte at a time.
enum class ImagePackPath { Bytes, Masks, Groups, Groups512 };
bool imagePackPathAvailable(ImagePackPath path);
std::size_t packImageOn(ImagePackPath path, uint8_t* dst, const uint8_t* src, int32_t n, int32_t w);

// The resource around an XCD stream: the byte 0x1B, "XCD", two bytes that are
// not interpreted (0 in ours).
inline constexpr std::size_t kXcdHeaderSize = 6;
inline constexpr uint8_t kXcdHeader[kXcdHeaderSize] = {0x1B, 'X', 'C', 'D', 0, 0};

// Unpacks an XCD stream (after its 6-byte header) into dst; stops at the end
// marker, on exhausted input, when a literal finds dst full, and when a
// distance points before the start of dst.
struct XcdResult {
    std::size_t written = 0;   // output bytes produced
    std::size_t consumed = 0;  // input bytes read, up to and including the end marker
    bool endMarker = false;
};
XcdResult unpackXcd(uint8_t* dst, std::size_t dstSize, const uint8_t* src, std::size_t srcLen);

// Build-time encoder: writes the stream (without header) that unpackXcd reads
// back to the n bytes of src, ending with the end marker as its last byte.
// dst must hold xcdBound(n) bytes; returns the stream length.
constexpr std::size_t xcdBound(std::size_t n) { return n + n / 8 + 16; }
std::size_t packXcd(uint8_t* dst, const uint8_t* src, std::size_t n);

}  // namespace kesto::pack
