// The desktop main window: widgets, geometry and states, full screen, the
// client image with its palette, cursors and icons.
#include "platform/desktop/desktop_window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "host/code_page.h"
#include "host/locale.h"

namespace kesto::platform::desktop {
namespace {

// Handles from here on index cursors_: 100 is its first entry, 101 the second. Lower ones are the
// standard cursors, numbered from 1, so the standard range must stay below this value.
constexpr uint32_t kFirstCustomCursor = 100;
// Icon handles count from here in the same way: 1000 is icons_[0].
constexpr uint32_t kFirstIcon = 1000;
constexpr int kIconSide = 32;
// The longest flushDrawing waits for a draw, so a window that gets no draw signal cannot stall the
// program for good.
constexpr auto kMostDrawWait = std::chrono::milliseconds(500);

// Modes offered in full screen: the usual 8-bit ones that fit the monitor
// and the monitor's own size; any of them is shown at a whole scale.
constexpr Size kUsualModes[] = {{320, 200},  {320, 240},  {400, 300},   {512, 384},   {640, 400},  {640, 480},
                                {800, 600},  {1024, 768}, {1152, 864},  {1280, 960},  {1280, 1024}, {1600, 1200}};

std::string toUtf8(const char* bytes, int32_t n) {
    if (!bytes || n <= 0) return {};
    std::string text(bytes, size_t(n));
    text.resize(std::strlen(text.c_str()));  // a NUL ends it, as a window text would
    // One byte of a Windows code page becomes at most three bytes of UTF-8, plus one for the
    // terminator: 4 characters get 13 bytes. The unused tail is cut off after the conversion.
    std::string out(text.size() * 3 + 1, '\0');
    host::codePageToUtf8(text.c_str(), host::localeState().codePage, out.data(), out.size());
    out.resize(std::strlen(out.c_str()));
    return out;
}

// Packs a colour as 0x00RRGGBB, the pixel layout of CAIRO_FORMAT_RGB24, so that present can store
// table values straight into the image. Red 255, green 128, blue 0 gives 0xFF8000.
uint32_t rgb(PaletteEntry e) { return uint32_t(e.red) << 16 | uint32_t(e.green) << 8 | e.blue; }

Size atLeastZero(Size s) { return {std::max(s.width, 0), std::max(s.height, 0)}; }

// These are the CSS cursor names that gdk_cursor_new_from_name looks up in the cursor theme.
const char* cursorName(StandardCursor which) {
    switch (which) {
        case StandardCursor::Arrow: return "default";
        case StandardCursor::Wait: return "wait";
        case StandardCursor::Cross: return "crosshair";
        case StandardCursor::Hand: return "pointer";
        case StandardCursor::IBeam: return "text";
    }
    return "default";
}

}  // namespace

DesktopWindow::~DesktopWindow() { destroy(); }

// Builds the window hidden and centred in the work area; show makes it visible. Without a display
// it returns false, after any earlier window has already been destroyed.
bool DesktopWindow::create(Size client, const char* title, int32_t titleLength) {
    destroy();
    if (!gdk_display_get_default()) return false;
    buildWidgets(toUtf8(title, titleLength));
    if (!window_) return false;
    // Reset before any geometry is computed, because windowSizeForClient and workArea answer with
    // the mode's numbers while fullScreen_ is set.
    visible_ = statusVisible_ = fullScreen_ = topmost_ = false;
    state_ = WindowState::Normal;
    const Size inner = atLeastZero(client);
    const Size outer = windowSizeForClient(inner);
    const Rect work = workArea();
    // In a work area 1920 wide starting at 0, a window 640 wide gets left = 640. One larger than
    // the work area would get a negative place, so it starts at 0 and keeps its top left corner on
    // the screen.
    const int32_t left = std::max(work.left + (work.width() - outer.width) / 2, 0);
    const int32_t top = std::max(work.top + (work.height() - outer.height) / 2, 0);
    normal_ = {left, top, left + outer.width, top + outer.height};
    lastFrame_ = normal_;
    gtk_window_move(GTK_WINDOW(window_), left, top);
    requestContentSize(inner);
    applyClientSize(inner);
    return true;
}

// Cursor and icon handles given out earlier end here too, since the lists they index are emptied.
// It may be called with no window, as create and the destructor do.
void DesktopWindow::destroy() {
    if (window_) gtk_widget_destroy(window_);
    window_ = area_ = controls_ = status_ = statusLabel_ = nullptr;
    visible_ = false;
    keys_ = {};
    buttons_ = 0;
    // Entries can be null, because createCursor stores failed cursors as well; icons_ holds only
    // pictures that were made.
    for (GdkCursor* c : cursors_)
        if (c) g_object_unref(c);
    cursors_.clear();
    for (GdkCursor*& c : standard_) {
        if (c) g_object_unref(c);
        c = nullptr;
    }
    if (blank_) g_object_unref(blank_);
    blank_ = nullptr;
    for (GdkPixbuf* p : icons_) g_object_unref(p);
    icons_.clear();
}

// --- geometry ---------------------------------------------------------------

GdkMonitor* DesktopWindow::monitor() const {
    // The monitor the window is on once it has a GDK window, before that the primary one, and the
    // first one where no primary is set. Callers must expect null when there is no display.
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return nullptr;
    GdkWindow* w = window_ ? gtk_widget_get_window(window_) : nullptr;
    if (w) return gdk_display_get_monitor_at_window(display, w);
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    return primary ? primary : gdk_display_get_monitor(display, 0);
}

Size DesktopWindow::screenSize() const {
    // In full screen the program is told the mode's size, not the monitor's; scaling up to the
    // monitor stays hidden from it.
    if (fullScreen_) return {mode_.width, mode_.height};
    GdkMonitor* m = monitor();
    if (!m) return {};
    GdkRectangle r;
    gdk_monitor_get_geometry(m, &r);
    return {r.width, r.height};
}

Rect DesktopWindow::workArea() const {
    if (fullScreen_) return {0, 0, mode_.width, mode_.height};
    GdkMonitor* m = monitor();
    if (!m) return {};
    GdkRectangle r;
    gdk_monitor_get_workarea(m, &r);
    return {r.x, r.y, r.x + r.width, r.y + r.height};
}

// What the window manager puts around the window (nothing without one).
Size DesktopWindow::decoration() const {
    GdkWindow* w = window_ ? gtk_widget_get_window(window_) : nullptr;
    if (!w || !gdk_window_is_visible(w)) return {};
    GdkRectangle frame;
    gdk_window_get_frame_extents(w, &frame);
    // A frame of 648 x 507 around a content of 640 x 480 gives 8 x 27. The content counted here
    // includes the status bar, which lies inside the window.
    return atLeastZero({frame.width - gdk_window_get_width(w), frame.height - gdk_window_get_height(w)});
}

Rect DesktopWindow::frameRect() const {
    GdkWindow* w = window_ ? gtk_widget_get_window(window_) : nullptr;
    // A window that is not on the screen has no frame to measure, so the remembered normal
    // rectangle stands in.
    if (!w || !gdk_window_is_visible(w)) return normal_;
    GdkRectangle frame;
    gdk_window_get_frame_extents(w, &frame);
    return {frame.x, frame.y, frame.x + frame.width, frame.y + frame.height};
}

// In the normal state the rectangle the run-time last knew of: while the
// user drags the frame the window system already has the new one, and the
// correction is computed from the old.
Rect DesktopWindow::windowRect() const {
    if (fullScreen_) return {0, 0, mode_.width, mode_.height};
    return state_ == WindowState::Normal ? lastFrame_ : frameRect();
}

// normal_ survives maximizing, minimizing and full screen as the place to return to; only in the
// normal state does lastFrame_ answer instead.
Rect DesktopWindow::normalRect() const {
    if (!fullScreen_ && state_ == WindowState::Normal) return lastFrame_;
    return normal_;
}

Size DesktopWindow::windowSizeForClient(Size client) const {
    if (fullScreen_) return client;
    const Size d = decoration();
    return {client.width + d.width, client.height + d.height};
}

void DesktopWindow::requestContentSize(Size content) {
    // Content means client area plus status bar. GTK takes no size below 1. The size is remembered
    // so that userConfigured can tell the window system's answer to this request from a change by
    // the user. The window must exist.
    requested_ = {std::max(content.width, 1), std::max(content.height, 1)};
    if (leftFullScreen_) askedSinceFullScreen_.push_back(requested_);
    gtk_window_resize(GTK_WINDOW(window_), requested_.width, requested_.height);
}

// Takes the outer rectangle, frame included. One whose right or bottom lies before its left or top
// becomes empty rather than negative.
void DesktopWindow::place(const Rect& window) {
    if (!window_) return;
    const Rect r{window.left, window.top, std::max(window.right, window.left), std::max(window.bottom, window.top)};
    // Compared before normal_ is overwritten on the next line; afterwards the old position would
    // be lost and no Move event posted.
    const bool moved = r.left != normal_.left || r.top != normal_.top;
    normal_ = r;
    if (fullScreen_ || state_ != WindowState::Normal) return;  // applies when restored
    const Size d = decoration();
    const Size content = atLeastZero({r.width() - d.width, r.height() - d.height});
    gtk_window_move(GTK_WINDOW(window_), r.left, r.top);
    requestContentSize(content);
    // Set before postMove, which reads the position through windowRect and so from lastFrame_.
    lastFrame_ = r;
    applyClientSize(atLeastZero({content.width, content.height - (statusVisible_ ? statusHeight_ : 0)}));
    if (moved) postMove();
}

void DesktopWindow::postSize() {
    Event e;
    e.kind = EventKind::Size;
    e.window = kMainWindowHandle;
    e.size = client_;
    e.windowState = state_;
    events_.post(e);
}

void DesktopWindow::postMove() {
    const Rect r = windowRect();
    Event e;
    e.kind = EventKind::Move;
    e.window = kMainWindowHandle;
    e.position = {r.left, r.top};
    events_.post(e);
}

void DesktopWindow::applyClientSize(Size client) {
    // An unchanged size posts no event. The test of image_ lets the first call through even for an
    // empty client, so an image exists from then on.
    if (client == client_ && image_) return;
    resizeImage(client);
    // Must come before postSize, which copies client_ into the event.
    client_ = client;
    postSize();
}

// The window system changed the window's size: a drag of the frame is
// corrected by the sizing callback, anything else is taken as it is.
bool DesktopWindow::userConfigured(Size content, Rect frame) {
    const int32_t status = statusVisible_ ? statusHeight_ : 0;
    if (leftFullScreen_) {
        // Until the window has the size last asked for, the full-screen size
        // and sizes asked for since are the window system catching up.
        const bool asked = std::find(askedSinceFullScreen_.begin(), askedSinceFullScreen_.end(), content) !=
                           askedSinceFullScreen_.end();
        // With a full screen of 1920 x 1080 left for 640 x 480, a late report of 1920 x 1080 is
        // dropped here. A report of 640 x 480 ends the wait, and so does a size nobody asked for,
        // which is then handled below as a real change.
        if (content != requested_ && (content == fullScreenArea_ || asked)) return false;
        leftFullScreen_ = false;
        askedSinceFullScreen_.clear();
    }
    // The window system is confirming our own request, or the window is in full screen, where the
    // client has the mode's size whatever the window measures.
    if (content == requested_ || fullScreen_) return false;
    if (state_ == WindowState::Normal && callbacks_.sizing) {
        using E = SizingEdge;
        // The left edge was dragged if it moved while the right one stood still. From 100..740 to
        // 80..740 with top and bottom unchanged gives BottomLeft; dragging only the right edge
        // gives BottomRight. Only corners are passed on, even when a single side moved.
        const bool left = frame.left != lastFrame_.left && frame.right == lastFrame_.right;
        const bool top = frame.top != lastFrame_.top && frame.bottom == lastFrame_.bottom;
        const E edge = left ? (top ? E::TopLeft : E::BottomLeft) : (top ? E::TopRight : E::BottomRight);
        Rect corrected = frame;
        callbacks_.sizing(edge, corrected);
        const Size d = decoration();
        // Stored whether or not the callback changed anything, so that a further report of this
        // same size returns early instead of calling it again.
        requested_ = atLeastZero({corrected.width() - d.width, corrected.height() - d.height});
        // Ask the window system again only when the callback altered the rectangle; otherwise the
        // window already has the right frame.
        if (!(corrected == frame)) {
            gtk_window_move(GTK_WINDOW(window_), corrected.left, corrected.top);
            requestContentSize(requested_);
        }
        normal_ = lastFrame_ = corrected;
        applyClientSize(atLeastZero({requested_.width, requested_.height - status}));
        return true;
    }
    requested_ = content;
    lastFrame_ = frame;
    // A maximized size must not replace the rectangle to restore to.
    if (state_ == WindowState::Normal) normal_ = frame;
    // A minimized window keeps the empty client that stateChanged gave it.
    if (state_ != WindowState::Minimized) applyClientSize(atLeastZero({content.width, content.height - status}));
    return true;
}

void DesktopWindow::stateChanged(GdkWindowState now) {
    WindowState next = WindowState::Normal;
    // Both bits can be set at once, for a maximized window that was then minimized; minimized
    // wins.
    if (now & GDK_WINDOW_STATE_ICONIFIED) next = WindowState::Minimized;
    else if (now & GDK_WINDOW_STATE_MAXIMIZED) next = WindowState::Maximized;
    if (next == state_ || fullScreen_) return;
    // Set before the size is applied, because the Size event reports state_.
    state_ = next;
    const Size before = client_;
    // A minimized window has an empty client, as on Windows. The image shrinks to a single pixel
    // with it, so the picture is black after restoring until the program paints.
    if (next == WindowState::Minimized) applyClientSize({});
    else {
        const Size content{gtk_widget_get_allocated_width(window_), gtk_widget_get_allocated_height(window_)};
        // Adopting the size as requested makes userConfigured ignore a report of the same size.
        requested_ = content;
        applyClientSize(atLeastZero({content.width, content.height - (statusVisible_ ? statusHeight_ : 0)}));
    }
    // applyClientSize posts nothing for an unchanged size, so this gives one Size event for the
    // change of state in either case.
    if (client_ == before) postSize();  // the state itself is news
}

// Only asks the window manager. state_ changes in stateChanged, when the new state is reported, so
// it may still hold the old value on return.
void DesktopWindow::setState(WindowState state, bool activate) {
    if (!window_) return;
    GtkWindow* w = GTK_WINDOW(window_);
    if (!visible_) show(false);
    switch (state) {
        // Taken out of the minimized state first, since maximizing alone would leave a minimized
        // window an icon.
        case WindowState::Maximized: gtk_window_deiconify(w); gtk_window_maximize(w); break;
        case WindowState::Minimized: gtk_window_iconify(w); break;
        case WindowState::Normal: gtk_window_deiconify(w); gtk_window_unmaximize(w); break;
    }
    if (activate && state != WindowState::Minimized) gtk_window_present(w);
    if (activate && state != WindowState::Minimized && replaying_) replayFocus(true);
}

void DesktopWindow::setTopmost(bool on) {
    // Remembered apart from the window's own setting, because full screen forces the window above
    // others and leaveFullScreen has to put the program's choice back.
    topmost_ = on;
    if (window_) gtk_window_set_keep_above(GTK_WINDOW(window_), on);
}

void DesktopWindow::show(bool activate) {
    if (!window_) return;
    // The paint request belongs to becoming visible; calling show on a visible window can only
    // activate it.
    if (!visible_) {
        visible_ = true;
        gtk_widget_show(window_);
        events_.postPaint(kMainWindowHandle);
    }
    if (activate) gtk_window_present(GTK_WINDOW(window_));
    if (activate && replaying_) replayFocus(true);
}

void DesktopWindow::hide() {
    if (!window_ || !visible_) return;
    visible_ = false;
    gtk_widget_hide(window_);
    if (replaying_) replayFocus(false);
}

// --- title and status bar -----------------------------------------------------

void DesktopWindow::setTitle(const char* bytes, int32_t n) {
    if (window_) gtk_window_set_title(GTK_WINDOW(window_), toUtf8(bytes, n).c_str());
}

void DesktopWindow::setStatusText(const char* bytes, int32_t n) {
    if (statusLabel_) gtk_label_set_text(GTK_LABEL(statusLabel_), toUtf8(bytes, n).c_str());
}

// The window grows or shrinks around the bar; only a maximized window,
// which cannot grow, gives up client height instead.
void DesktopWindow::setStatusVisible(bool visible) {
    if (!status_ || visible == statusVisible_) return;
    statusVisible_ = visible;
    gtk_widget_set_visible(status_, visible);
    const int32_t change = visible ? statusHeight_ : -statusHeight_;
    // Adjusted in every state, full screen and minimized included, so that the window comes back
    // with room for the bar, or without it.
    normal_.bottom += change;
    if (fullScreen_) return;
    if (state_ == WindowState::Normal) {
        // With a bar 22 high and a content of 640 x 480, showing it asks for 640 x 502. The client
        // stays 640 x 480, so no Size event is posted.
        requestContentSize({requested_.width, requested_.height + change});
        lastFrame_.bottom += change;
    } else if (state_ == WindowState::Maximized) {
        // change is negative when the bar goes, so the client then gains the height.
        applyClientSize(atLeastZero({client_.width, client_.height - change}));
    }
}

// --- full screen ----------------------------------------------------------------

std::vector<DisplayMode> DesktopWindow::displayModes() {
    GdkMonitor* m = monitor();
    if (!m) return {};
    GdkRectangle r;
    gdk_monitor_get_geometry(m, &r);
    std::vector<DisplayMode> modes;
    // A monitor of 1366 x 768 offers the eight entries from 320 x 200 to 1024 x 768, then its own
    // size; 1152 x 864 is too high for it.
    for (const Size s : kUsualModes)
        if (s.width <= r.width && s.height <= r.height) modes.push_back({s.width, s.height, 8});
    modes.push_back({r.width, r.height, 8});
    return modes;
}

// Accepts just the modes displayModes lists at this moment, and changes nothing when it refuses.
// The monitor keeps its resolution: the window covers it and draw enlarges the picture.
bool DesktopWindow::enterFullScreen(DisplayMode mode) {
    if (!window_ || mode.bitsPerPixel != 8 || mode.width <= 0 || mode.height <= 0) return false;
    const std::vector<DisplayMode> modes = displayModes();
    if (std::find(modes.begin(), modes.end(), mode) == modes.end()) return false;
    GdkMonitor* m = monitor();
    GdkRectangle r{};
    if (m) gdk_monitor_get_geometry(m, &r);
    // Must run before fullScreen_ is set, since normalRect looks at it. Going from one mode
    // straight to another skips this, so the rectangle from before the first one is kept.
    if (!fullScreen_) normal_ = normalRect();
    fullScreen_ = true;
    mode_ = mode;
    GtkWindow* w = GTK_WINDOW(window_);
    gtk_window_set_keep_above(w, TRUE);
    gtk_window_fullscreen(w);
    // Without a window manager nobody makes the window cover the monitor.
    gtk_window_move(w, r.x, r.y);
    gtk_window_resize(w, r.width, r.height);
    fullScreenArea_ = {r.width, r.height};
    // Full screen can be entered again before the window has settled from leaving it; that wait is
    // then void.
    leftFullScreen_ = false;
    updateFullScreenPlacement();
    // The client gets the mode's size, not the window's.
    applyClientSize({mode.width, mode.height});
    events_.postPaint(kMainWindowHandle);
    return true;
}

void DesktopWindow::leaveFullScreen() {
    if (!fullScreen_) return;
    fullScreen_ = false;
    // Both this and the emptied list must come before requestContentSize, which adds to the list
    // the sizes userConfigured should wait for.
    leftFullScreen_ = true;
    askedSinceFullScreen_.clear();
    GtkWindow* w = GTK_WINDOW(window_);
    gtk_window_unfullscreen(w);
    gtk_window_set_keep_above(w, topmost_);
    const Size d = decoration();
    gtk_window_move(w, normal_.left, normal_.top);
    requestContentSize(atLeastZero({normal_.width() - d.width, normal_.height() - d.height}));
    lastFrame_ = normal_;
    applyClientSize(atLeastZero({requested_.width, requested_.height - (statusVisible_ ? statusHeight_ : 0)}));
    events_.postPaint(kMainWindowHandle);
}

void DesktopWindow::updateFullScreenPlacement() {
    if (!fullScreen_ || !area_) return;
    int32_t w = gtk_widget_get_allocated_width(area_), h = gtk_widget_get_allocated_height(area_);
    GdkMonitor* m = monitor();
    if (m) {
        GdkRectangle r;
        gdk_monitor_get_geometry(m, &r);
        // The drawing area may still have its old size just after full screen was asked for, so
        // the monitor's size counts if it is larger.
        w = std::max(w, r.width);
        h = std::max(h, r.height);
    }
    // The largest whole factor that fits both ways. For 640 x 480 on 1920 x 1080 the divisions
    // give 3 and 2, so the scale is 2 and the origin (320, 60), with black borders around it.
    modeScale_ = std::max(1, std::min(w / std::max(mode_.width, 1), h / std::max(mode_.height, 1)));
    modeOrigin_ = {std::max(0, (w - mode_.width * modeScale_) / 2), std::max(0, (h - mode_.height * modeScale_) / 2)};
}

Point DesktopWindow::clientFromArea(double x, double y) const {
    // Rounds down, not towards zero: with origin 320 and scale 2, x = 319 gives -1, outside the
    // picture, where truncation would give column 0. Points in the far border come out beyond the
    // mode's size; nothing is clamped.
    auto floorDiv = [](double v, int32_t k) { return int32_t(std::floor(v / k)); };
    if (!fullScreen_) return {int32_t(std::floor(x)), int32_t(std::floor(y))};
    return {floorDiv(x - modeOrigin_.x, modeScale_), floorDiv(y - modeOrigin_.y, modeScale_)};
}

Point DesktopWindow::clientOrigin() const {
    if (fullScreen_) return {0, 0};  // the mode's screen starts at the client area
    GdkWindow* w = area_ ? gtk_widget_get_window(area_) : nullptr;
    // Before the drawing area has a GDK window, the frame's corner is the nearest answer.
    if (!w) {
        const Rect r = frameRect();
        return {r.left, r.top};
    }
    int x = 0, y = 0;
    gdk_window_get_origin(w, &x, &y);
    return {x, y};
}

// --- the client image -------------------------------------------------------------

void DesktopWindow::setPalette(const PaletteEntry* entries) {
    if (!entries) return;
    // Kept in two forms: packed for present, and as entries for createIcon. The image already
    // holds true colours, so a new palette changes nothing on the screen until pixels are
    // presented again. The caller must supply as many entries as palette_ has.
    for (size_t i = 0; i < palette_.size(); ++i) {
        paletteEntries_[i] = entries[i];
        palette_[i] = rgb(entries[i]);
    }
}

// The image keeps what overlaps the old size; the rest is black until painted.
void DesktopWindow::resizeImage(Size client) {
    cairo_surface_t* next =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(client.width, 1), std::max(client.height, 1));
    cairo_t* cr = cairo_create(next);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    if (image_) {
        cairo_set_source_surface(cr, image_, 0, 0);
        cairo_paint(cr);
        // Released only after its picture has been copied into the new one.
        cairo_surface_destroy(image_);
    }
    cairo_destroy(cr);
    image_ = next;
}

void DesktopWindow::invalidateClient(const Rect& r) {
    if (!area_ || r.empty()) return;
    // flushDrawing waits on this flag and draw clears it. It is set after the early return,
    // because an empty rectangle would bring no draw to clear it.
    drawPending_ = true;
    if (!fullScreen_) return gtk_widget_queue_draw_area(area_, r.left, r.top, r.width(), r.height());
    // Client pixels become window pixels: with origin (320, 60) and scale 2, a 5 x 5 area at (10,
    // 10) is queued as 10 x 10 at (340, 80).
    gtk_widget_queue_draw_area(area_, modeOrigin_.x + r.left * modeScale_, modeOrigin_.y + r.top * modeScale_,
                               r.width() * modeScale_, r.height() * modeScale_);
}

void DesktopWindow::present(const FrameRegion& region) {
    if (!image_ || !region.pixels || region.width <= 0 || region.height <= 0 || region.pitch < region.width) return;
    // Clip to the client, since the loop below writes to the image's memory unchecked.
    const int32_t x0 = std::max(region.destination.x, 0);
    const int32_t x1 = std::min(region.destination.x + region.width, client_.width);
    const int32_t y0 = std::max(region.destination.y, 0);
    const int32_t y1 = std::min(region.destination.y + region.height, client_.height);
    if (x0 >= x1 || y0 >= y1) return;
    // Cairo must finish its own drawing before the pixels are written directly, and be told
    // afterwards which rectangle changed.
    cairo_surface_flush(image_);
    uint8_t* data = cairo_image_surface_get_data(image_);
    const int stride = cairo_image_surface_get_stride(image_);
    for (int32_t y = y0; y < y1; ++y) {
        // Row r from the top is row height - 1 - r of the bottom-up source.
        const int32_t r = y - region.destination.y;
        // Shifted left by the destination so that src can be indexed by client column. With
        // destination.x = -5 the first column drawn is 0, and src[0] is the source's pixel 5.
        const uint8_t* src = region.pixels + ptrdiff_t(region.height - 1 - r) * region.pitch - region.destination.x;
        uint32_t* dst = reinterpret_cast<uint32_t*>(data + ptrdiff_t(y) * stride);
        for (int32_t x = x0; x < x1; ++x) dst[x] = palette_[src[x]];
    }
    cairo_surface_mark_dirty_rectangle(image_, x0, y0, x1 - x0, y1 - y0);
    invalidateClient({x0, y0, x1, y1});
}

void DesktopWindow::fillClient(const Rect& area, PaletteEntry colour) {
    if (!image_) return;
    const Rect r{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, client_.width),
                 std::min(area.bottom, client_.height)};
    if (r.empty()) return;
    cairo_t* cr = cairo_create(image_);
    cairo_set_source_rgb(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0);
    cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
    cairo_fill(cr);
    cairo_destroy(cr);
    invalidateClient(r);
}

void DesktopWindow::draw(cairo_t* cr) {
    drawPending_ = false;
    // Black fills the borders around a mode in full screen.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    if (!image_) return;
    if (fullScreen_) {
        // Moved before scaling, because the origin is in window pixels and would otherwise be
        // multiplied by the scale.
        cairo_translate(cr, modeOrigin_.x, modeOrigin_.y);
        cairo_scale(cr, modeScale_, modeScale_);
    }
    cairo_set_source_surface(cr, image_, 0, 0);
    // Each client pixel becomes a solid block, without blending. readClient depends on this when
    // it takes one pixel from each block.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, client_.width, client_.height);
    cairo_fill(cr);
}

void DesktopWindow::flushDrawing() {
    const auto until = std::chrono::steady_clock::now() + kMostDrawWait;
    // Runs the GTK main loop without blocking until draw has cleared the flag, the area is no
    // longer shown or the time is up. Other handlers can run inside this call, so callers must not
    // rely on window state staying the same across it.
    while (drawPending_ && visible_ && area_ && gtk_widget_get_mapped(area_) &&
           std::chrono::steady_clock::now() < until)
        g_main_context_iteration(nullptr, FALSE);
    if (GdkDisplay* d = gdk_display_get_default()) gdk_display_sync(d);
}

// Gives the client as colours, top row first, at the program's resolution even when full screen
// enlarges it. An empty client succeeds with no pixels.
bool DesktopWindow::readClient(std::vector<PaletteEntry>& out, Size& size) {
    size = client_;
    out.assign(size_t(std::max(client_.width, 0)) * size_t(std::max(client_.height, 0)), PaletteEntry{});
    if (out.empty()) return true;
    flushDrawing();
    GdkWindow* w = area_ && gtk_widget_get_mapped(area_) ? gtk_widget_get_window(area_) : nullptr;
    const int32_t k = fullScreen_ ? modeScale_ : 1;
    const Point at = fullScreen_ ? modeOrigin_ : Point{};
    GdkPixbuf* shot = w ? gdk_pixbuf_get_from_window(w, at.x, at.y, client_.width * k, client_.height * k) : nullptr;
    if (!shot) {
        // Not on the screen (hidden, or in console mode): the image it would show.
        if (!image_) return false;
        cairo_surface_flush(image_);
        const uint8_t* data = cairo_image_surface_get_data(image_);
        const int stride = cairo_image_surface_get_stride(image_);
        for (int32_t y = 0; y < client_.height; ++y)
            for (int32_t x = 0; x < client_.width; ++x) {
                // The reverse of rgb: red is in bits 16 to 23, green in 8 to 15, blue in the
                // lowest eight.
                const uint32_t v = reinterpret_cast<const uint32_t*>(data + ptrdiff_t(y) * stride)[x];
                out[size_t(y) * size_t(client_.width) + size_t(x)] = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
            }
        return true;
    }
    const int channels = gdk_pixbuf_get_n_channels(shot), rowstride = gdk_pixbuf_get_rowstride(shot);
    const guchar* px = gdk_pixbuf_read_pixels(shot);
    for (int32_t y = 0; y < client_.height; ++y)
        for (int32_t x = 0; x < client_.width; ++x) {
            // Takes the top left pixel of each enlarged block: at scale 2, client pixel (3, 1) is
            // read from (6, 2) of the shot.
            const guchar* p = px + ptrdiff_t(y * k) * rowstride + ptrdiff_t(x * k) * channels;
            out[size_t(y) * size_t(client_.width) + size_t(x)] = {p[0], p[1], p[2]};
        }
    g_object_unref(shot);
    return true;
}

// out must hold width x height entries of the area asked for, even where that reaches past the
// screen.
bool DesktopWindow::captureScreen(const Rect& area, PaletteEntry* out) {
    if (!out || area.empty()) return false;
    std::fill(out, out + ptrdiff_t(area.width()) * area.height(), PaletteEntry{});
    GdkWindow* root = gdk_get_default_root_window();
    if (!root) return false;
    flushDrawing();
    const int32_t rw = gdk_window_get_width(root), rh = gdk_window_get_height(root);
    const Rect clip{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, rw), std::min(area.bottom, rh)};
    // An area wholly off the screen counts as captured, with the default entries filled in above.
    if (clip.empty()) return true;
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, clip.left, clip.top, clip.width(), clip.height());
    if (!shot) return false;
    const int channels = gdk_pixbuf_get_n_channels(shot), rowstride = gdk_pixbuf_get_rowstride(shot);
    const guchar* px = gdk_pixbuf_read_pixels(shot);
    for (int32_t y = clip.top; y < clip.bottom; ++y)
        for (int32_t x = clip.left; x < clip.right; ++x) {
            const guchar* p = px + ptrdiff_t(y - clip.top) * rowstride + ptrdiff_t(x - clip.left) * channels;
            // The shot is indexed from the clipped corner, the result from the requested one. With
            // area.left = -10, screen column 0 lands in column 10 and the ten before it keep their
            // default.
            out[ptrdiff_t(y - area.top) * area.width() + (x - area.left)] = {p[0], p[1], p[2]};
        }
    g_object_unref(shot);
    return true;
}

// --- cursors and icons ---------------------------------------------------------------

namespace {

// A 32 x 32 RGBA picture, top row first; fill(x, y, p) writes the four
// bytes of pixel (x, y).
template <class Fill>
GdkPixbuf* iconSizedPixbuf(Fill fill) {
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, kIconSide, kIconSide);
    if (!pb) return nullptr;
    guchar* dst = gdk_pixbuf_get_pixels(pb);
    const int rowstride = gdk_pixbuf_get_rowstride(pb);
    for (int y = 0; y < kIconSide; ++y)
        for (int x = 0; x < kIconSide; ++x) fill(x, y, dst + y * rowstride + x * 4);
    return pb;
}

// Icon pixels (bottom row first) through the palette: transparent stays
// transparent, shadow is half-transparent black.
GdkPixbuf* pixbufFromIcon(const uint8_t* pixels, const std::array<PaletteEntry, 256>& palette) {
    return iconSizedPixbuf([&](int x, int y, guchar* p) {
        // Picture row 0 comes from source row 31, so its first pixel is at index 992. Without
        // pixels the whole icon is transparent. Values 0 and 1 never reach the palette, whatever
        // colours it has there.
        const uint8_t v = pixels ? pixels[(kIconSide - 1 - y) * kIconSide + x] : 0;
        const PaletteEntry c = v > 1 ? palette[v] : PaletteEntry{};
        p[0] = c.red;
        p[1] = c.green;
        p[2] = c.blue;
        p[3] = v == 0 ? 0 : v == 1 ? 128 : 255;
    });
}

// The cursor's planes. X cursors (core and ARGB alike) cannot invert the
// screen beneath them: inverting pixels become a black and white
// checkerboard, which stays visible on any background as an inverted pixel
// does (docs/desktop.md).
GdkPixbuf* pixbufFromCursor(const CursorImage& image) {
    return iconSizedPixbuf([&](int x, int y, guchar* p) {
        // The planes combine as on Windows: AND 0 gives black or white by the XOR bit, AND 1 with
        // XOR 0 is transparent, and both set asks for inversion.
        const bool andBit = image.andBit(x, y), xorBit = image.xorBit(x, y);
        const bool white = andBit ? (x + y) % 2 == 0 : xorBit;
        p[0] = p[1] = p[2] = white ? 255 : 0;
        p[3] = andBit && !xorBit ? 0 : 255;
    });
}

}  // namespace

CursorHandle DesktopWindow::createCursor(const CursorImage& image) {
    GdkDisplay* display = gdk_display_get_default();
    GdkPixbuf* pb = display ? pixbufFromCursor(image) : nullptr;
    // GDK wants the hot spot inside the picture, so it is held to 0..31.
    GdkCursor* c = pb ? gdk_cursor_new_from_pixbuf(display, pb, std::clamp(image.hotSpot.x, 0, kIconSide - 1),
                                                   std::clamp(image.hotSpot.y, 0, kIconSide - 1))
                      : nullptr;
    if (pb) g_object_unref(pb);
    // A cursor that could not be made is stored as null and still gets a handle; cursorFor returns
    // null for it later.
    cursors_.push_back(c);
    return CursorHandle{kFirstCustomCursor + uint32_t(cursors_.size()) - 1};
}

// Counted from 1, because cursorFor takes an empty handle for the arrow.
CursorHandle DesktopWindow::standardCursor(StandardCursor which) { return CursorHandle{1 + uint32_t(which)}; }

GdkCursor* DesktopWindow::cursorFor(CursorHandle handle) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return nullptr;
    if (!handle) handle = standardCursor(StandardCursor::Arrow);
    if (handle.value >= kFirstCustomCursor) {
        const size_t i = handle.value - kFirstCustomCursor;
        return i < cursors_.size() ? cursors_[i] : nullptr;
    }
    const size_t i = handle.value - 1;
    if (i >= standard_.size()) return nullptr;
    // Looked up at first use and kept until destroy. The window owns the cursors returned here, so
    // callers must not release them.
    if (!standard_[i]) standard_[i] = gdk_cursor_new_from_name(display, cursorName(StandardCursor(i)));
    return standard_[i];
}

void DesktopWindow::applyCursor() {
    GdkWindow* w = area_ ? gtk_widget_get_window(area_) : nullptr;
    if (!w) return;
    // A counter, not a switch, like ShowCursor on Windows: two calls that hide need two that show
    // before the cursor returns.
    if (cursorCount_ < 0) {
        if (!blank_) blank_ = gdk_cursor_new_for_display(gdk_display_get_default(), GDK_BLANK_CURSOR);
        gdk_window_set_cursor(w, blank_);
        return;
    }
    gdk_window_set_cursor(w, cursorFor(shownCursor_));
}

void DesktopWindow::setCursor(CursorHandle cursor) {
    cursor_ = shownCursor_ = cursor;
    applyCursor();
}

void DesktopWindow::showCursor(bool show) {
    cursorCount_ += show ? 1 : -1;
    applyCursor();
}

IconHandle DesktopWindow::createIcon(const uint8_t* pixels) {
    // The colours are fixed now, from the current palette; later palette changes do not reach an
    // icon already made.
    GdkPixbuf* pb = pixbufFromIcon(pixels, paletteEntries_);
    if (!pb) return {};
    icons_.push_back(pb);
    return IconHandle{kFirstIcon + uint32_t(icons_.size()) - 1};
}

void DesktopWindow::setIcon(IconHandle icon) {
    // The lower bound is tested first, so the subtraction that follows cannot go below zero.
    if (!window_ || icon.value < kFirstIcon || icon.value - kFirstIcon >= icons_.size()) return;
    gtk_window_set_icon(GTK_WINDOW(window_), icons_[icon.value - kFirstIcon]);
}

// The picture still belongs to the window, and destroy releases it.
GdkPixbuf* DesktopWindow::iconPixbuf(IconHandle icon) const {
    return icon.value >= kFirstIcon && icon.value - kFirstIcon < icons_.size() ? icons_[icon.value - kFirstIcon] : nullptr;
}

// --- keys held ---------------------------------------------------------------------

void DesktopWindow::replayInput(const Event& e) {
    if (e.kind == EventKind::KeyDown || e.kind == EventKind::KeyUp)
        noteKey(e.key, e.extended, e.scanCode, e.kind == EventKind::KeyDown);
    // Held buttons are updated before they are copied into the event, so a press reports its own
    // button as down and a release no longer does.
    if (e.kind == EventKind::ButtonDown || e.kind == EventKind::DoubleClick) buttons_ |= buttonBit(e.button);
    if (e.kind == EventKind::ButtonUp) buttons_ &= ~buttonBit(e.button);
    Event posted = e;
    // Depends on the mouse kinds standing together in EventKind, from MouseMove to DoubleClick.
    if (e.kind >= EventKind::MouseMove && e.kind <= EventKind::DoubleClick) posted.buttons = buttons_;
    events_.postReplayed(posted);
}

void DesktopWindow::noteKey(int32_t key, bool extended, uint8_t scanCode, bool down) {
    if (key <= 0 || key > 255) return;
    switch (key) {
        // Each side is tracked alone and the common code is held while either is: with both Shift
        // keys down, releasing the right one leaves keys_[16] set. The right Shift is known by its
        // scan code, the right Ctrl and Alt by the extended flag.
        case 16: (scanCode == 0x36 ? rightShift_ : leftShift_) = down; keys_[16] = leftShift_ || rightShift_; return;
        case 17: (extended ? rightCtrl_ : leftCtrl_) = down; keys_[17] = leftCtrl_ || rightCtrl_; return;
        case 18: (extended ? rightAlt_ : leftAlt_) = down; keys_[18] = leftAlt_ || rightAlt_; return;
        case 45:
            // Repeated downs of a held key find keys_[45] already set and do not toggle again, so
            // this must run before the array is updated below.
            if (down && !keys_[45]) insertLock_ = !insertLock_;  // a toggle as it goes down
            break;
        default: break;
    }
    keys_[size_t(key)] = down;
}

bool DesktopWindow::keyDown(int32_t key) const {
    // Mouse buttons and the sided codes 160 to 165 are answered from their own fields; other codes
    // come from keys_, and those outside 0..255 read as up.
    switch (key) {
        case 1: return (buttons_ & kLeftButtonBit) != 0;
        case 2: return (buttons_ & kRightButtonBit) != 0;
        case 4: return (buttons_ & kMiddleButtonBit) != 0;
        case 160: return leftShift_;
        case 161: return rightShift_;
        case 162: return leftCtrl_;
        case 163: return rightCtrl_;
        case 164: return leftAlt_;
        case 165: return rightAlt_;
        default: return key >= 0 && key < 256 && keys_[size_t(key)];
    }
}

}  // namespace kesto::platform::desktop
