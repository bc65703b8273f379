// The standard dialogs as HTML on the page (web_dialogs.cpp).
#pragma once
#include "platform/dialogs.h"

namespace kesto::platform::web {

Dialogs& pageDialogs();

}  // namespace kesto::platform::web
