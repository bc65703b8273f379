// The page's fonts as the font layer of the run (web_fonts.cpp).
#pragma once

namespace kesto::platform::web {

// Registers them; before anything asks for a font.
void useWebFonts();

}  // namespace kesto::platform::web
