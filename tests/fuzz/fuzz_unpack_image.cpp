// Fuzzes the packed-image decoder with any stream, size and width, and checks
// that packing the input and unpacking it gives the input back.
#include "container/packing.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// n is 1..65536 and w any 16-bit signed value: widths <= 1, in range and > n.
int32_t readInt16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

void checkDecoder(const uint8_t* stream, std::size_t len, int32_t n, int32_t w) {
    auto dst = std::make_unique<uint8_t[]>(static_cast<std::size_t>(n));  // exact, so overruns are caught
    kesto::pack::unpackImage(dst.get(), stream, len, n, w);
}

void checkRoundTrip(const uint8_t* src, int32_t n, int32_t w) {
    std::size_t bound = kesto::pack::packImageBound(n);
    auto packed = std::make_unique<uint8_t[]>(bound);
    std::size_t len = kesto::pack::packImage(packed.get(), src, n, w);
    if (len > bound) std::abort();
    auto out = std::make_unique<uint8_t[]>(static_cast<std::size_t>(n));
    kesto::pack::unpackImage(out.get(), packed.get(), len, n, w);
    if (std::memcmp(out.get(), src, static_cast<std::size_t>(n)) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    int32_t n = static_cast<uint16_t>(readInt16(data)) + 1;
    int32_t w = readInt16(data + 2);
    // libFuzzer hands the input over in an exactly sized heap block, so the
    // stream ends where the block does and reading past it is caught.
    const uint8_t* stream = data + 4;
    std::size_t len = size - 4;
    checkDecoder(stream, len, n, w);
    if (len > 0) checkRoundTrip(stream, static_cast<int32_t>(len), w);
    return 0;
}
