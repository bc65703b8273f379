// The page's fonts as the font layer of the run (web_fonts.cpp).
#pragma once
#include <string>

#include "platform/fonts.h"

namespace kesto::platform::web {

// Registers them; before anything asks for a font.
void useWebFonts();

// A font of the page's font layer as a CSS font shorthand (slant, weight,
// em size in pixels, the page's face); empty for a font it did not make.
std::string cssFontOf(FontHandle font);

}  // namespace kesto::platform::web
