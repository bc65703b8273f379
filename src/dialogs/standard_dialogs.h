// The three modal dialogs a program can show: the message box, the input
// dialog of resource 245 and the file open and save dialogs. The rules for
// captions, buttons, filters, directories and extensions live here; the
// backend's platform::Dialogs only shows what it is given.
#pragma once
#include <cstdint>

#include "platform/dialogs.h"
#include "values/text.h"

namespace kesto::dialogs {

// The request a message box is shown with (buttons, default and icon
// already brought into range).
platform::MessageBoxRequest messageBoxRequest(const values::Text& caption, const values::Text& message,
                                              int32_t icon, int32_t buttons, int32_t defaultButton);
int32_t messageBox(const values::Text& caption, const values::Text& message, int32_t icon, int32_t buttons,
                   int32_t defaultButton);

// The input dialog's request: texts, and resource 245 laid out in pixels,
// centred on the current window.
platform::InputDialogRequest inputDialogRequest(const values::Text& caption, const values::Text& line1,
                                                const values::Text& line2, const values::Text& line3,
                                                const values::Text& initialText);
values::Text inputDialog(const values::Text& caption, const values::Text& line1, const values::Text& line2,
                         const values::Text& line3, const values::Text& initialText);

platform::FileDialogRequest fileDialogRequest(bool save, const values::Text& title, const values::Text& descriptions,
                                              const values::Text& patterns, const values::Text& fileName);
values::Text fileDialog(bool save, const values::Text& title, const values::Text& descriptions,
                        const values::Text& patterns, const values::Text& fileName);

}  // namespace kesto::dialogs
