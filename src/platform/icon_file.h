// The icon file the system's shell reads: one 32 x 32 8-bit image with its
// colour table and transparency mask.
#pragma once

#include <array>
#include <cstdint>

namespace kesto::platform {

inline constexpr int32_t kIconFileSize = 2238;
using IconFile = std::array<uint8_t, kIconFileSize>;

// pixels: 1024 palette indices, bottom row first; index 0 is transparent.
// colourTable: 256 entries of (blue, green, red, 0); entry 0 is written black.
IconFile iconFile(const uint8_t* pixels, const uint8_t* colourTable);

}  // namespace kesto::platform
