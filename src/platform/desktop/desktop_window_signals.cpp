// The desktop main window's widgets and what their GTK signals become: key,
// character, mouse, focus, close, size and state events in our queue, the
// draw from the client image, the window's cursor request and the
// correction of the size while the user drags the frame.
#include <cmath>

#include "host/locale.h"
#include "platform/desktop/desktop_keys.h"
#include "platform/desktop/desktop_window.h"

namespace kesto::platform::desktop {
namespace {

// Builds the widget tree and connects GTK's signals to static handlers, each of which gets the
// window object back as its last argument. Input handlers first bring the held keys and buttons up
// to date and then post an event to the shared queue, so both agree by the time the event is
// taken. Mouse positions pass through clientFromArea on the way. Configure, state and focus news
// is dropped while a recording is replayed. The building step also measures the status bar, whose
// height the size calculations elsewhere rely on.
constexpr int32_t kAltKey = 18, kF10Key = 121;

// The status bar keeps a fixed, plain look, so that its height is known
// before it is first shown.
constexpr const char* kStyle =
    "#kesto-status { padding: 2px 6px; border-top: 1px solid #a0a0a0; background: #f0f0f0; }"
    "#kesto-status label { color: #000000; }"
    "#kesto-client { background: #000000; }"
    // Controls take exactly the pixels the program gives them.
    "#kesto-controls * { min-width: 0; min-height: 0; padding: 0; margin: 0; }"
    "#kesto-controls button { padding: 0 2px; }"
    "#kesto-controls entry { padding: 0 2px; }"
    "#kesto-controls check, #kesto-controls radio { margin: 0 4px 0 0; min-width: 13px; min-height: 13px; }"
    "#kesto-controls scale slider { min-width: 11px; min-height: 21px; margin: 0; }"
    "#kesto-controls scale.vertical slider { min-width: 21px; min-height: 11px; margin: 0; }"
    "#kesto-controls progressbar trough, #kesto-controls progressbar progress { min-height: 14px; }"
    "#kesto-controls, #kesto-controls * { font-family: Arial; font-size: 13px; }";

// GDK numbers the middle button 2 and the right one 3, while our bits put right before middle.
// Left and right held together give 1 | 2 = 3; middle alone gives 16.
uint32_t buttonsFromState(guint state) {
    uint32_t bits = 0;
    if (state & GDK_BUTTON1_MASK) bits |= kLeftButtonBit;
    if (state & GDK_BUTTON3_MASK) bits |= kRightButtonBit;
    if (state & GDK_BUTTON2_MASK) bits |= kMiddleButtonBit;
    return bits;
}

// Side buttons and other higher numbers become None, which the button handler drops without an
// event.
MouseButton buttonOf(guint button) {
    switch (button) {
        case 1: return MouseButton::Left;
        case 2: return MouseButton::Middle;
        case 3: return MouseButton::Right;
        default: return MouseButton::None;
    }
}

}  // namespace

struct WindowSignals {
    static gboolean draw(GtkWidget*, cairo_t* cr, gpointer self) {
        static_cast<DesktopWindow*>(self)->draw(cr);
        return TRUE;
    }

    static gboolean close(GtkWidget*, GdkEvent*, gpointer self) {
        DesktopWindow& w = *static_cast<DesktopWindow*>(self);
        Event e;
        e.kind = EventKind::Close;
        e.window = kMainWindowHandle;
        w.events_.post(e);
        return TRUE;  // the run decides (canClose); the window stays
    }

    static gboolean configure(GtkWidget* widget, GdkEventConfigure* event, gpointer self) {
        DesktopWindow& w = *static_cast<DesktopWindow*>(self);
        // A replay has the window's changes from the recording; the window
        // system's answers to them come late and in pieces.
        if (w.replaying_) return FALSE;
        // The event's size is the content without the window manager's border and title bar; the
        // frame extents include them. The event's own rectangle only stands in while there is no
        // GdkWindow.
        GdkWindow* gw = gtk_widget_get_window(widget);
        GdkRectangle f{event->x, event->y, event->width, event->height};
        if (gw) gdk_window_get_frame_extents(gw, &f);
        const Rect frame{f.x, f.y, f.x + f.width, f.y + f.height};
        // Compared with the frame of the last configure, so it must be worked out before
        // lastFrame_ is changed below.
        const bool moved = frame.left != w.lastFrame_.left || frame.top != w.lastFrame_.top;
        // Gets both sizes: the content, status bar included, and the frame around it. Its answer
        // separates a sizing from a plain move.
        const bool sized = w.userConfigured({event->width, event->height}, frame);
        if (moved && !sized && !w.fullScreen_) {
            const Rect& was = w.lastFrame_;
            // A plain move keeps the old width and height and takes only the new corner: {100,
            // 100, 500, 400} seen at (120, 110) becomes {120, 110, 520, 410}. The restored
            // rectangle follows only in the Normal state, so moving a maximized window does not
            // overwrite it.
            w.lastFrame_ = {frame.left, frame.top, frame.left + was.width(), frame.top + was.height()};
            if (w.state_ == WindowState::Normal) w.normal_ = w.lastFrame_;
        }
        // Also reached when the window was sized by its left or top edge, since the corner then
        // moves too.
        if (moved && !w.fullScreen_) w.postMove();
        return FALSE;
    }

    static void allocated(GtkWidget*, GdkRectangle*, gpointer self) {
        static_cast<DesktopWindow*>(self)->updateFullScreenPlacement();
    }

    static gboolean stateEvent(GtkWidget*, GdkEventWindowState* event, gpointer self) {
        DesktopWindow& w = *static_cast<DesktopWindow*>(self);
        // The complete set of state flags is handed on, not the mask of changed ones, so
        // stateChanged has to find out itself what is new.
        if (!w.replaying_) w.stateChanged(event->new_window_state);
        return FALSE;
    }

    static gboolean focus(GtkWidget*, GdkEventFocus* event, gpointer self) {
        DesktopWindow& w = *static_cast<DesktopWindow*>(self);
        if (w.replaying_) return FALSE;  // the recording says when the focus changes
        // The focus a run-time dialog took comes back after it has closed.
        if (w.dialogOpen_ || bool(event->in) == w.focused_) return FALSE;
        w.focused_ = event->in;
        Event e;
        e.kind = event->in ? EventKind::FocusGained : EventKind::FocusLost;
        e.window = kMainWindowHandle;
        w.events_.post(e);
        if (!event->in) {
            // Keys let go elsewhere are never reported to us.
            w.keys_ = {};
            w.leftShift_ = w.rightShift_ = w.leftCtrl_ = w.rightCtrl_ = w.leftAlt_ = w.rightAlt_ = false;
        }
        return FALSE;
    }

    static gboolean key(GtkWidget* window, GdkEventKey* event, gpointer self) {
        DesktopWindow& w = *static_cast<DesktopWindow*>(self);
        const bool down = event->type == GDK_KEY_PRESS;
        KeySource source;
        source.keyval = event->keyval;
        source.evdevCode = event->hardware_keycode >= 8 ? event->hardware_keycode - 8u : 0u;
        guint base = 0;
        GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
        if (gdk_keymap_translate_keyboard_state(keymap, event->hardware_keycode, GdkModifierType(0), event->group,
                                                &base, nullptr, nullptr, nullptr))
            source.baseKeyval = base;
        const KeyCode code = translateKey(source);
        if (w.keyFocusHook_)
            if (GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window))) w.keyFocusHook_(focus);
        const bool alt = (event->state & GDK_MOD1_MASK) != 0;
        const bool control = (event->state & GDK_CONTROL_MASK) != 0;
        // Keys typed with Alt held (and Alt and F10 themselves) are system keys.
        const bool system = code.key == kAltKey || code.key == kF10Key || (alt && !control);
        if (code.key) {
            w.noteKey(code.key, code.extended, code.scanCode, down);
            Event e;
            e.kind = down ? EventKind::KeyDown : EventKind::KeyUp;
            e.window = kMainWindowHandle;
            e.key = code.key;
            e.extended = code.extended;
            e.scanCode = code.scanCode;
            e.system = system;
            w.events_.post(e);
        }
        w.typed_.clear();
        if (down) {
            const int32_t c = typedCharacter(event->keyval, {control, alt}, host::localeState().codePage);
            if (c >= 32 && !(alt && !control)) w.typed_ = std::string(1, char(c));
            if (c >= 0) {
                Event e;
                e.kind = EventKind::Char;
                e.window = kMainWindowHandle;
                e.character = uint8_t(c);
                e.system = alt && !control;
                w.events_.post(e);
            }
        }
        // A text field with the focus also takes the key, as the window
        // system delivers it there; Tab, Enter and Esc stay with the run-time,
        // which moves the focus and presses buttons itself.
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
        const bool textField = focus && (GTK_IS_ENTRY(focus) || GTK_IS_TEXT_VIEW(focus));
        // Enter also reaches a multi-line editor, which starts a line, and
        // Tab an editor that takes it (a writable plain-text editor).
        const bool editor = focus && GTK_IS_TEXT_VIEW(focus);
        const bool tabTyped = editor && !(event->state & GDK_SHIFT_MASK) && gtk_text_view_get_accepts_tab(GTK_TEXT_VIEW(focus));
        const bool kept = (code.key == 9 && !tabTyped) || (code.key == 13 && !editor) || code.key == 27 || system;
        if (textField && kept && down && code.key != 0 && !system) w.events_.holdAfterKeptKey();
        return !(textField && !kept);  // otherwise no mnemonics, no F10 menu
    }

    static void postMouse(DesktopWindow& w, EventKind kind, MouseButton button, double x, double y, uint32_t buttons) {
        Event e;
        e.kind = kind;
        e.window = kMainWindowHandle;
        e.button = button;
        e.buttons = buttons;
        e.position = w.clientFromArea(x, y);
        w.events_.post(e);
    }

    // A second press of the same button soon enough and near enough is a
    // double click, reported instead of the press (as the system does: down,
    // up, double click, up); GDK's own double-press events are not used.
    static bool isDoubleClick(DesktopWindow& w, const GdkEventButton* event) {
        // These values hold only if the settings do not supply their own.
        gint time = 400, distance = 5;
        g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &time, "gtk-double-click-distance",
                     &distance, nullptr);
        // A press that completed a double click cannot start another: quick presses at 1000, 1200,
        // 1400 and 1600 ms give down, double, down, double. The unsigned difference survives the
        // wrap of the 32-bit clock: from 4294967290 to 94 is 100 ms. The first press never
        // matches, as the remembered button starts at 0.
        const bool dbl = !w.lastPressWasDouble_ && event->button == w.lastPressButton_ &&
                         event->time - w.lastPressTime_ <= guint32(time) &&
                         std::fabs(event->x - w.lastPressX_) <= distance && std::fabs(event->y - w.lastPressY_) <= distance;
        w.lastPressTime_ = event->time;
        w.lastPressButton_ = event->button;
        w.lastPressX_ = event->x;
        w.lastPressY_ = event->y;
        w.lastPressWasDouble_ = dbl;
        return dbl;
    }

    static gboolean button(GtkWidget*, GdkEventButton* event, gpointer self) {
        DesktopWindow& w = *static_cast<DesktopWindow*>(self);
        // GDK sends its double and triple press events in addition to the plain presses; letting
        // them through would count a press twice.
        if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return TRUE;
        const MouseButton b = buttonOf(event->button);
        if (b == MouseButton::None) return TRUE;
        const bool down = event->type == GDK_BUTTON_PRESS;
        // GDK reports the buttons as they were before this event, so the one concerned is added or
        // removed by hand. Pressing right with left held: 1 becomes 3; releasing it: 3 becomes 1.
        const uint32_t before = buttonsFromState(event->state);
        const uint32_t held = down ? before | buttonBit(b) : before & ~buttonBit(b);
        w.buttons_ = held;
        EventKind kind = EventKind::ButtonUp;
        // Only presses go through isDoubleClick, since it overwrites the remembered press each
        // time.
        if (down) kind = isDoubleClick(w, event) ? EventKind::DoubleClick : EventKind::ButtonDown;
        postMouse(w, kind, b, event->x, event->y, held);
        return TRUE;
    }

    static gboolean motion(GtkWidget*, GdkEventMotion* event, gpointer self) {
        DesktopWindow& w = *static_cast<DesktopWindow*>(self);
        // Taken afresh from each motion, which also corrects the held buttons if a release went
        // unseen.
        w.buttons_ = buttonsFromState(event->state);
        postMouse(w, EventKind::MouseMove, MouseButton::None, event->x, event->y, w.buttons_);
        if (w.callbacks_.cursorAt) {
            const CursorHandle c = w.callbacks_.cursorAt(w.clientFromArea(event->x, event->y));
            // Motion events come in great numbers, so the cursor is applied only when the
            // requested handle differs from the last one.
            if (!(c == w.shownCursor_)) {
                w.shownCursor_ = c;
                w.applyCursor();
            }
        }
        return TRUE;
    }

    // A cursor is set on a GdkWindow, which the area has only once realized; one chosen earlier
    // takes effect here.
    static void realized(GtkWidget*, gpointer self) { static_cast<DesktopWindow*>(self)->applyCursor(); }
};

void DesktopWindow::buildWidgets(const std::string& titleUtf8) {
    // The style belongs to the whole screen, not to one window, so it is added once per process
    // however often widgets are built.
    static bool styled = false;
    if (!styled) {
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(css, kStyle, -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(css);
        styled = true;
    }
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), titleUtf8.c_str());
    // With this gravity a move request places the top-left corner of the frame, which is what
    // requestFrame passes.
    gtk_window_set_gravity(GTK_WINDOW(window_), GDK_GRAVITY_NORTH_WEST);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    area_ = gtk_drawing_area_new();
    gtk_widget_set_name(area_, "kesto-client");
    // Only a minimum. Asking for the real client size here would keep the user from making the
    // window smaller.
    gtk_widget_set_size_request(area_, 1, 1);
    gtk_widget_set_hexpand(area_, TRUE);
    gtk_widget_set_vexpand(area_, TRUE);
    gtk_widget_set_can_focus(area_, TRUE);
    // A drawing area does not receive these events by default; without the masks the mouse
    // handlers would not be called.
    gtk_widget_add_events(area_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
    status_ = gtk_event_box_new();
    // kStyle finds the widget by this name. It has to be set before the measuring below, as
    // padding and border count towards the height.
    gtk_widget_set_name(status_, "kesto-status");
    statusLabel_ = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(statusLabel_), 0.0f);
    // A long text is cut with an ellipsis instead of forcing the window wider; single-line mode
    // keeps the height independent of the text.
    gtk_label_set_ellipsize(GTK_LABEL(statusLabel_), PANGO_ELLIPSIZE_END);
    gtk_label_set_single_line_mode(GTK_LABEL(statusLabel_), TRUE);
    gtk_container_add(GTK_CONTAINER(status_), statusLabel_);
    // Controls lie in a fixed layer over the client area; where there is
    // none, the pointer reaches the area below.
    GtkWidget* overlay = gtk_overlay_new();
    controls_ = gtk_fixed_new();
    gtk_widget_set_name(controls_, "kesto-controls");
    gtk_container_add(GTK_CONTAINER(overlay), area_);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), controls_);
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), controls_, TRUE);
    gtk_widget_show(overlay);
    gtk_widget_show(controls_);
    gtk_box_pack_start(GTK_BOX(box), overlay, TRUE, TRUE, 0);
    gtk_box_pack_end(GTK_BOX(box), status_, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window_), box);
    gtk_widget_show(box);
    gtk_widget_show(area_);
    gtk_widget_show(statusLabel_);
    // Measured while shown: a hidden widget asks for no room.
    gtk_widget_show(status_);
    // Measured with an empty label, then hidden again to match statusVisible_, which starts false.
    // The height is at least 1 and is then requested as the bar's minimum.
    gint minimum = 0, natural = 0;
    gtk_widget_get_preferred_height(status_, &minimum, &natural);
    gtk_widget_hide(status_);
    statusHeight_ = std::max(natural, 1);
    gtk_widget_set_size_request(status_, 1, statusHeight_);

    // The handlers keep a bare pointer to this object, so it must outlive the widgets or they must
    // be destroyed first. Mouse signals are taken from the area, which makes their coordinates
    // relative to it.
    g_signal_connect(area_, "draw", G_CALLBACK(WindowSignals::draw), this);
    g_signal_connect(area_, "size-allocate", G_CALLBACK(WindowSignals::allocated), this);
    g_signal_connect(area_, "button-press-event", G_CALLBACK(WindowSignals::button), this);
    g_signal_connect(area_, "button-release-event", G_CALLBACK(WindowSignals::button), this);
    g_signal_connect(area_, "motion-notify-event", G_CALLBACK(WindowSignals::motion), this);
    g_signal_connect(area_, "realize", G_CALLBACK(WindowSignals::realized), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(WindowSignals::close), this);
    g_signal_connect(window_, "configure-event", G_CALLBACK(WindowSignals::configure), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(WindowSignals::stateEvent), this);
    g_signal_connect(window_, "focus-in-event", G_CALLBACK(WindowSignals::focus), this);
    g_signal_connect(window_, "focus-out-event", G_CALLBACK(WindowSignals::focus), this);
    // Connected on the top-level window, this runs before GtkWindow's own key handling, so the
    // handler can hold a key back from the focused widget.
    g_signal_connect(window_, "key-press-event", G_CALLBACK(WindowSignals::key), this);
    g_signal_connect(window_, "key-release-event", G_CALLBACK(WindowSignals::key), this);
}

void DesktopWindow::takeKeysOf(GtkWidget* toplevel) {
    g_signal_connect(toplevel, "key-press-event", G_CALLBACK(WindowSignals::key), this);
    g_signal_connect(toplevel, "key-release-event", G_CALLBACK(WindowSignals::key), this);
}

}  // namespace kesto::platform::desktop
