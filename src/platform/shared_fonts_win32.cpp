// The font layer every backend serves on Windows: the system's own fonts
// (platform/win32/gdi_fonts.cpp), for the headless backend too.
#include "platform/fonts.h"
#include "platform/win32/gdi_fonts.h"

namespace kesto::platform {

void setSharedFontsFactory(Fonts& (*)()) {}  // nothing to load on Windows

Fonts& sharedFonts() { return win32::gdiFonts(); }

}  // namespace kesto::platform
