// What the user does with the desktop controls, as the store's user
// actions (which post the notifications and let a recording see them):
// clicks, picks, moves and focus here, the texts of edits and editors in
// desktop_control_edits.cpp. Each runs only for the user's own changes (not
// while the run-time shows its state, `syncing_`), brings the focus
// notification first as the window system does, and leaves the store and
// the widget showing the same.
#include <gtk/gtk.h>

#include "platform/desktop/desktop_controls.h"

namespace kesto::platform::desktop {

void DesktopControls::userClicked(WindowHandle h) {
    if (syncing_) return;
    userClick(h);
    // GTK toggled the widget on its own; the store says what it shows.
    if (const StoredWidget* w = find(h)) showChecks(w->spec.parent);
}

void DesktopControls::userFocused(WindowHandle h) {
    if (syncing_ || focus() == h) return;
    userFocus(h);
}

void DesktopControls::userSelected(WindowHandle h, int32_t index) {
    if (syncing_ || selection(h) == index) return;
    userFocused(h);
    userSelect(h, index);
    showText(h);  // a simple combo box's field shows the item
}

void DesktopControls::userMoved(WindowHandle h, int32_t position) {
    if (syncing_) return;
    userFocused(h);
    if (position != ControlStore::position(h)) userTrack(h, position);
    showPosition(h);  // the store's clamped position
}

void DesktopControls::userActivated(WindowHandle h) {
    if (!syncing_) userDoubleClick(h);
}

}  // namespace kesto::platform::desktop
