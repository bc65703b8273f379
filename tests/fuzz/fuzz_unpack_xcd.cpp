// Fuzzes the XCD decoder with any stream and destination size, and checks
// that the encoder's stream of the input decodes back to it, ending exactly
// at its end marker.
#include "container/packing.h"

#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    std::size_t dstSize = static_cast<std::size_t>(data[0] | data[1] << 8) * 4;  // up to 256 KB
    // The input block is exactly sized, so the stream ends with it; the
    // destination is exact too.
    const uint8_t* stream = data + 2;
    std::size_t len = size - 2;
    auto dst = std::make_unique_for_overwrite<uint8_t[]>(dstSize);
    kesto::pack::XcdResult r = kesto::pack::unpackXcd(dst.get(), dstSize, stream, len);
    if (r.written > dstSize || r.consumed > len) std::abort();

    std::size_t bound = kesto::pack::xcdBound(len);
    auto packed = std::make_unique<uint8_t[]>(bound);
    std::size_t packedLen = kesto::pack::packXcd(packed.get(), stream, len);
    if (packedLen > bound || packed[packedLen - 1] != 255) std::abort();
    auto out = std::make_unique<uint8_t[]>(len);
    r = kesto::pack::unpackXcd(out.get(), len, packed.get(), packedLen);
    if (!r.endMarker || r.written != len || r.consumed != packedLen) std::abort();
    if (std::memcmp(out.get(), stream, len) != 0) std::abort();
    return 0;
}
