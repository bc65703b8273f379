// Writes an RGB image (top row first) as an 8-bit RGB PNG file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window.h"

namespace kesto::platform::headless {

bool writePng(const std::string& path, int32_t width, int32_t height, const std::vector<PaletteEntry>& pixels,
              std::string& error);

}  // namespace kesto::platform::headless
