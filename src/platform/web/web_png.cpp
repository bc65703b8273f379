// The browser build has no libpng: the headless screenshots it would write
// are made by the page instead (the canvas), so asking for one is an error.
#include "platform/headless/png_writer.h"

namespace kesto::platform::headless {

bool writePng(const std::string& path, int32_t, int32_t, const std::vector<PaletteEntry>&, std::string& error) {
    error = path + ": PNG files are not written by the web run-time";
    return false;
}

}  // namespace kesto::platform::headless
