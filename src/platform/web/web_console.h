// The page's console panel (see web_console.cpp).
#pragma once
#include "platform/console.h"

namespace kesto::platform::web {

Console& panelConsole();

}  // namespace kesto::platform::web
