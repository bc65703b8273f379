// An icon made by the system shell from an icon file.
#pragma once

#include <windows.h>

#include "platform/icon_file.h"

namespace kesto::platform::win32 {

// Written to a temporary file that the shell extracts icon 0 of and that is
// deleted again; null when the file cannot be written or holds no icon.
HICON shellIcon(const IconFile& file);

}  // namespace kesto::platform::win32
