// Keyboard navigation between controls (Tab, Shift+Tab, the arrow keys in
// button runs and radio groups), radio selection, the dialog keys, and the
// user's actions on controls turned into the flags the program tests.
#pragma once
#include <cstdint>

#include "platform/events.h"

namespace kesto::dialogs {

void focusNext();
void focusPrevious();
void groupNext();
void groupPrevious();
// Checks radio button n and unchecks the rest of its group.
void selectRadio(int32_t n);
// Focuses entry n (model and widget).
void setFocusTo(int32_t n);

// Tab, Enter, Esc and the arrows while dialog mode is on or a program window
// is current; true when the key was handled.
bool dialogKeyDown(int32_t key);

// Notifications, scrolls and closes of program windows; key downs go to
// dialogKeyDown. Installed as the display's handler for other events.
void dispatchControlEvent(const platform::Event& event);

}  // namespace kesto::dialogs
