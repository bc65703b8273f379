#include "platform/icon_file.h"

#include <cstring>

namespace kesto::platform {

namespace {

constexpr int32_t kSide = 32;
constexpr int32_t kPixels = kSide * kSide;
constexpr int32_t kDirectoryEnd = 22;  // icon directory and its one entry
constexpr int32_t kPaletteOffset = kDirectoryEnd + 40;
constexpr int32_t kPixelsOffset = kPaletteOffset + 256 * 4;
constexpr int32_t kMaskOffset = kPixelsOffset + kPixels;
static_assert(kMaskOffset + kSide * 4 == kIconFileSize);

void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

void writeHeaders(uint8_t* f) {
    put16(f + 2, 1);  // an icon
    put16(f + 4, 1);  // one image
    f[6] = kSide;
    f[7] = kSide;
    put32(f + 14, kIconFileSize - kDirectoryEnd);
    put32(f + 18, kDirectoryEnd);
    uint8_t* bmp = f + kDirectoryEnd;
    put32(bmp, 40);
    put32(bmp + 4, kSide);
    put32(bmp + 8, 2 * kSide);  // image and mask
    put16(bmp + 12, 1);
    put16(bmp + 14, 8);
    put32(bmp + 20, kPixels);
}

}  // namespace

IconFile iconFile(const uint8_t* pixels, const uint8_t* colourTable) {
    IconFile file{};
    uint8_t* f = file.data();
    writeHeaders(f);
    std::memcpy(f + kPaletteOffset + 4, colourTable + 4, 255 * 4);
    std::memcpy(f + kPixelsOffset, pixels, kPixels);
    // A mask bit is set where the pixel is transparent; leftmost pixel in the high bit.
    for (int32_t i = 0; i < kPixels; ++i)
        if (pixels[i] == 0) f[kMaskOffset + i / 8] |= uint8_t(0x80 >> (i % 8));
    return file;
}

}  // namespace kesto::platform
