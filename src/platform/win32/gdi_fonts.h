// The font layer on Windows: fonts of the system's font mapper made from
// the logical description, extents measured in a memory device context, and
// text drawn without antialiasing into a one-bit bitmap.
#pragma once
#include <windows.h>

#include "platform/fonts.h"

namespace kesto::platform::win32 {

Fonts& gdiFonts();
// The system's font behind a handle of gdiFonts(), for controls; null for none.
HFONT gdiFontHandle(FontHandle font);

}  // namespace kesto::platform::win32
