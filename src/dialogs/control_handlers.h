// The control commands and functions, and the standard dialogs' elements.
#pragma once

namespace kesto::dialogs {

// Attaches the handlers and installs the window table's hooks into the
// display and the input.
void registerControlHandlers();
void registerStandardDialogHandlers();

}  // namespace kesto::dialogs
