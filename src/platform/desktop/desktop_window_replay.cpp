// The desktop main window following a replayed recording's window lines.
// The window system answers a request some time later, or (without a window
// manager) not at all, so the run-time takes the change at once, with the
// events and sizes the headless window gives, and asks the window system to
// follow; its answers are no news to the program.
#include <algorithm>

#include "platform/desktop/desktop_window.h"

namespace kesto::platform::desktop {

Size DesktopWindow::clientOfContent(Size content) const {
    return {std::max(content.width, 0), std::max(content.height - (statusVisible_ ? statusHeight_ : 0), 0)};
}

void DesktopWindow::requestFrame(const Rect& frame) {
    const Size d = decoration();
    gtk_window_move(GTK_WINDOW(window_), frame.left, frame.top);
    requestContentSize({frame.width() - d.width, frame.height() - d.height});
    lastFrame_ = frame;
}

// The client area becomes that size, restored first, as a window manager
// sizing it would (at most the screen's size).
void DesktopWindow::replayResize(Size client) {
    if (!window_ || fullScreen_) return;
    const Size screen = screenSize();
    client = {std::clamp(client.width, 0, screen.width), std::clamp(client.height, 0, screen.height)};
    if (state_ != WindowState::Normal) {
        gtk_window_deiconify(GTK_WINDOW(window_));
        gtk_window_unmaximize(GTK_WINDOW(window_));
        state_ = WindowState::Normal;
    }
    const Size outer = windowSizeForClient(client);
    normal_ = {normal_.left, normal_.top, normal_.left + outer.width,
               normal_.top + outer.height + (statusVisible_ ? statusHeight_ : 0)};
    requestFrame(normal_);
    const Size before = client_;
    applyClientSize(client);
    if (client_ == before) postSize();
}

void DesktopWindow::replayMove(Point topLeft) {
    if (!window_ || fullScreen_) return;
    const Rect was = normalRect();
    place({topLeft.x, topLeft.y, topLeft.x + was.width(), topLeft.y + was.height()});
}

// The user's drag of an edge of the frame, as headless: the run-time may
// correct the proposed frame (a whole zoom); the window is never larger
// than for a client area of the screen's size.
void DesktopWindow::replayDrag(SizingEdge edge, int32_t dx, int32_t dy) {
    if (!window_ || fullScreen_ || state_ != WindowState::Normal) return;
    using E = SizingEdge;
    Rect r = normalRect();
    if (edge == E::Left || edge == E::TopLeft || edge == E::BottomLeft) r.left += dx;
    if (edge == E::Right || edge == E::TopRight || edge == E::BottomRight) r.right += dx;
    if (edge == E::Top || edge == E::TopLeft || edge == E::TopRight) r.top += dy;
    if (edge == E::Bottom || edge == E::BottomLeft || edge == E::BottomRight) r.bottom += dy;
    const auto limited = [this](Rect f) {
        const Size most = windowSizeForClient(screenSize());
        const int32_t status = statusVisible_ ? statusHeight_ : 0;
        f.right = std::clamp(f.right, f.left, f.left + most.width);
        f.bottom = std::clamp(f.bottom, f.top, f.top + most.height + status);
        return f;
    };
    r = limited(r);
    if (callbacks_.sizing) callbacks_.sizing(edge, r);
    place(limited(r));
}

// Maximized covers the work area; without a window manager nobody else
// would make it do so.
void DesktopWindow::replayState(WindowState state, bool activate) {
    if (!window_) return;
    GtkWindow* w = GTK_WINDOW(window_);
    if (!visible_) show(false);
    const bool changed = state != state_;
    if (state_ == WindowState::Normal) normal_ = normalRect();
    state_ = state;
    if (!fullScreen_) {
        const Size before = client_;
        switch (state) {
            case WindowState::Maximized:
                gtk_window_deiconify(w);
                gtk_window_maximize(w);
                requestFrame(workArea());
                applyClientSize(clientOfContent(requested_));
                break;
            case WindowState::Minimized:
                gtk_window_iconify(w);
                applyClientSize({});
                break;
            case WindowState::Normal:
                gtk_window_deiconify(w);
                gtk_window_unmaximize(w);
                requestFrame(normal_);
                applyClientSize(clientOfContent(requested_));
                break;
        }
        if (changed && client_ == before) postSize();  // the state itself is news
    }
    if (activate && state != WindowState::Minimized) {
        gtk_window_present(w);
        replayFocus(true);
    }
}

// The program is told; the window system's keyboard focus is asked for on
// focus in and stays where it is on focus out (there is no other window to
// give it to without a window manager).
void DesktopWindow::replayFocus(bool focused) {
    if (focused == focused_) return;
    focused_ = focused;
    if (focused && window_ && visible_) gtk_window_present(GTK_WINDOW(window_));
    Event e;
    e.kind = focused ? EventKind::FocusGained : EventKind::FocusLost;
    e.window = kMainWindowHandle;
    events_.post(e);
}

}  // namespace kesto::platform::desktop
