// Program windows of the desktop backend: GTK windows transient for the
// window that was current when they were opened, modal because the
// run-time disables that window (and so every window before it) while they
// are open, with the frame styles the window table gives turned into what
// GTK can ask of a window manager: a title bar or none, a close box only
// with the system menu, resizable only with the thick frame, the window
// type by minimize and maximize boxes or the tool-window style.
#include <algorithm>

#include "platform/desktop/desktop_controls.h"

namespace kesto::platform::desktop {
namespace {

constexpr const char* kRaisesWindows = "kesto-raises-windows";

// The window manager hints of a frame style.
struct FrameHints {
    bool decorated, deletable, resizable;
    GdkWindowTypeHint type;
};

FrameHints hintsOf(uint32_t s, uint32_t x) {
    FrameHints h;
    h.decorated = (s & style::kCaption) == style::kCaption;
    h.deletable = (s & style::kSystemMenu) != 0;
    h.resizable = (s & style::kThickFrame) != 0;
    if (x & style::kToolWindow) h.type = GDK_WINDOW_TYPE_HINT_UTILITY;
    else if (s & (style::kMinimizeBox | style::kMaximizeBox)) h.type = GDK_WINDOW_TYPE_HINT_NORMAL;
    else h.type = GDK_WINDOW_TYPE_HINT_DIALOG;
    return h;
}

void applyHints(GtkWindow* window, const FrameHints& h) {
    gtk_window_set_decorated(window, h.decorated);
    gtk_window_set_deletable(window, h.deletable);
    gtk_window_set_resizable(window, h.resizable);
    if (gtk_window_get_type_hint(window) == h.type) return;
    // The manager reads the type when the window is mapped.
    const bool shown = gtk_widget_get_mapped(GTK_WIDGET(window));
    if (shown) gtk_widget_hide(GTK_WIDGET(window));
    gtk_window_set_type_hint(window, h.type);
    if (shown) gtk_widget_show(GTK_WIDGET(window));
}

}  // namespace

struct ProgramWindowSignals {
    static gboolean mainMapped(GtkWidget*, GdkEvent*, gpointer self) {
        static_cast<DesktopControls*>(self)->raiseWindows();
        return FALSE;
    }
};

// Its client area is a fixed container of the controls' style.
GtkWidget* DesktopControls::makeWindow(Shown& s, const ControlSpec& spec) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* parent = spec.parent == window_.handle() ? window_.toplevel() : widgetOf(spec.parent);
    if (!parent || !GTK_IS_WINDOW(parent)) parent = window_.toplevel();
    if (parent) gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(parent));
    if (GtkWidget* main = window_.toplevel()) {
        // The main window may first show after its program windows; they stay above it.
        if (!g_object_get_data(G_OBJECT(main), kRaisesWindows)) {
            g_object_set_data(G_OBJECT(main), kRaisesWindows, GUINT_TO_POINTER(1));
            g_signal_connect(main, "map-event", G_CALLBACK(ProgramWindowSignals::mainMapped), this);
        }
    }
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    applyHints(GTK_WINDOW(window), hintsOf(spec.style, spec.extendedStyle));
    gtk_window_set_destroy_with_parent(GTK_WINDOW(window), TRUE);
    s.layer = gtk_fixed_new();
    gtk_widget_set_name(s.layer, "kesto-controls");
    gtk_container_add(GTK_CONTAINER(window), s.layer);
    gtk_widget_show(s.layer);
    return window;
}

void DesktopControls::raiseWindows() {
    for (const auto& [value, s] : shown_)
        if (s.layer && gtk_widget_get_visible(s.widget))
            if (GdkWindow* w = gtk_widget_get_window(s.widget)) gdk_window_raise(w);
}

// The client size follows the frame (the table's frame metrics), so the
// window is placed again.
void DesktopControls::setStyle(WindowHandle h, uint32_t s, uint32_t x) {
    ControlStore::setStyle(h, s, x);
    GtkWidget* widget = widgetOf(h);
    if (!widget || !GTK_IS_WINDOW(widget)) return;
    applyHints(GTK_WINDOW(widget), hintsOf(s, x));
    place(h);
}

void DesktopControls::setTopmost(WindowHandle h, bool on) {
    ControlStore::setTopmost(h, on);
    if (GtkWidget* widget = widgetOf(h); widget && GTK_IS_WINDOW(widget)) gtk_window_set_keep_above(GTK_WINDOW(widget), on);
}

}  // namespace kesto::platform::desktop
