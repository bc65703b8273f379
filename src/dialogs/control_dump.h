// The window table as text (--dump-controls).
#pragma once
#include <string>

namespace kesto::dialogs {

std::string dumpWindowTable();

}  // namespace kesto::dialogs
