// The headless main window: geometry, states and the client image.
#include "platform/headless/headless_window.h"

#include <algorithm>
#include <cstdio>

#include "host/exit.h"

namespace kesto::platform::headless {
namespace {

// Simulates a main window in memory: program and script calls change a rectangle, a state and a
// few flags, and the client size is derived from those. normal_ holds the restored rectangle with
// frame and status bar; clientForState turns it, the state and the full-screen mode into a client
// size, and applyClientSize fits image_ to that size and posts the Size event. Callers therefore
// set their fields first and apply the size last. Frames and fills write into image_, clipped to
// client_, and pixel and captureScreen read it back.
constexpr PaletteEntry kBlack{};
// Custom cursors are numbered from 100 and standard ones from 1, so the standard shapes have to
// stay below 100 for cursorImage to tell them apart.
constexpr uint32_t kFirstCustomCursor = 100;
constexpr uint32_t kFirstIcon = 1000;

Size atLeastZero(Size s) { return {std::max(s.width, 0), std::max(s.height, 0)}; }

}  // namespace

// enterFullScreen accepts only 8-bit modes, so the two 32-bit entries are listed but refused
// there.
std::vector<DisplayMode> defaultDisplayModes() {
    return {{320, 200, 8},  {320, 240, 8},  {640, 400, 8},   {640, 480, 8},   {800, 600, 8},
            {1024, 768, 8}, {1152, 864, 8}, {1280, 1024, 8}, {1024, 768, 32}, {1920, 1080, 32}};
}

void HeadlessWindow::configure(Size screen, std::vector<DisplayMode> modes) {
    ++changes_;
    // One bad dimension discards both. The centring in create and the limits on user sizes rely on
    // a positive screen.
    screen_ = screen.width > 0 && screen.height > 0 ? screen : kDefaultScreen;
    modes_ = std::move(modes);
}

bool HeadlessWindow::create(Size client, const char* title, int32_t titleLength) {
    ++changes_;
    created_ = true;
    // fullScreen_ has to be off before windowSizeForClient runs below, or the frame would be left
    // out of the outer size.
    visible_ = focused_ = fullScreen_ = statusVisible_ = topmost_ = false;
    state_ = WindowState::Normal;
    statusText_.clear();
    setTitle(title, titleLength);
    // Emptying the old size makes applyClientSize see a change, so a new window gets a black image
    // and a Size event even when it is as large as the previous one.
    client_ = {};
    image_.clear();
    const Size outer = windowSizeForClient(atLeastZero(client));
    // On a 1024x768 screen a 640x480 client has a 648x510 window, placed at (188, 129). A window
    // larger than the screen starts at 0 instead of a negative position.
    const int32_t left = std::max((screen_.width - outer.width) / 2, 0);
    const int32_t top = std::max((screen_.height - outer.height) / 2, 0);
    normal_ = {left, top, left + outer.width, top + outer.height};
    applyClientSize(clientForState());
    return true;
}

// The last image stays readable: the screenshot at exit may come after the
// window is gone.
void HeadlessWindow::destroy() {
    // Focus is dropped directly, not through setFocus, so no FocusLost event is posted.
    ++changes_;
    created_ = visible_ = focused_ = false;
}

// Posts no events and does not call the change observer. The screen, mode list, palette and
// observer survive, and changes_ keeps counting so that a value remembered earlier cannot match
// again.
void HeadlessWindow::clear() {
    ++changes_;
    destroy();
    image_.clear();
    client_ = {};
    statusVisible_ = fullScreen_ = topmost_ = placementKnown_ = false;
    state_ = WindowState::Normal;
    title_.clear();
    statusText_.clear();
    placement_ = {};
    callbacks_ = {};
    // Handles index these lists, so numbering restarts here and a handle kept from before would
    // name a later image.
    cursorImages_.clear();
    iconPixels_.clear();
    cursor_ = {};
    icon_ = {};
    cursorCount_ = 0;
}

void HeadlessWindow::endForMissingDisplay() const {
    std::fprintf(stderr,
                 "kesto: the program shows its window, but there is no display; to run it without one, "
                 "use `kesto run --headless` (or --script, --max-ticks), or KESTO_BACKEND=headless for a "
                 "stand-alone program\n");
    host::exitRuntime(host::kExitMainWindow);
}

void HeadlessWindow::show(bool activate) {
    ++changes_;
    if (standIn_ && !visible_) endForMissingDisplay();
    // Paint is requested only on the step from hidden to visible, and ahead of any FocusGained
    // event.
    if (!visible_) {
        visible_ = true;
        events_.postPaint();
    }
    if (activate) setFocus(true);
}

void HeadlessWindow::hide() {
    ++changes_;
    visible_ = false;
    setFocus(false);
}

void HeadlessWindow::setFocus(bool focused) {
    // Repeated calls with the same value post nothing, so focus events strictly alternate.
    if (focused == focused_) return;
    focused_ = focused;
    Event e;
    e.kind = focused ? EventKind::FocusGained : EventKind::FocusLost;
    e.window = kMainWindowHandle;
    events_.post(e);
}

void HeadlessWindow::setTitle(const char* bytes, int32_t n) {
    // The length decides, not a terminator: "abc" with 2 gives "ab". A null pointer or a length of
    // 0 or less gives an empty title.
    title_.assign(bytes && n > 0 ? bytes : "", bytes && n > 0 ? size_t(n) : 0);
}

void HeadlessWindow::setStatusText(const char* bytes, int32_t n) {
    statusText_.assign(bytes && n > 0 ? bytes : "", bytes && n > 0 ? size_t(n) : 0);
}

void HeadlessWindow::setStatusVisible(bool visible) {
    // normal_ is adjusted in every state, even full screen, so the client height is right once the
    // window is restored.
    ++changes_;
    if (visible == statusVisible_) return;
    statusVisible_ = visible;
    // The window grows or shrinks around the bar; only a maximized window,
    // which cannot grow, gives up client height instead.
    normal_.bottom += visible ? kStatusBarHeight : -kStatusBarHeight;
    if (state_ == WindowState::Maximized && !fullScreen_) applyClientSize(clientForState());
}

Size HeadlessWindow::windowSizeForClient(Size client) const {
    if (fullScreen_) return client;  // a pop-up without frame
    // The status bar is not included; callers that need it add kStatusBarHeight themselves.
    return {client.width + 2 * kFrameBorder, client.height + 2 * kFrameBorder + kCaptionHeight};
}

Rect HeadlessWindow::windowRect() const {
    if (fullScreen_) return {0, 0, mode_.width, mode_.height};
    if (state_ == WindowState::Maximized) return workArea();
    // A minimized window also reports its restored rectangle.
    return normal_;
}

Rect HeadlessWindow::workArea() const {
    const Size s = screenSize();
    return {0, 0, s.width, s.height};
}

Point HeadlessWindow::clientOrigin() const {
    if (fullScreen_) return {0, 0};
    const Rect r = windowRect();
    return {r.left + kFrameBorder, r.top + kFrameBorder + kCaptionHeight};
}

Size HeadlessWindow::clientForState() const {
    // Full screen is tested first because it overrides the stored state, even Minimized.
    if (fullScreen_) return {mode_.width, mode_.height};
    if (state_ == WindowState::Minimized) return {};
    const Rect r = windowRect();
    // The size for an empty client is the frame alone, 8x30. Maximized on 1024x768 with the status
    // bar, the client is 1016 wide and 768 - 30 - 20 = 718 high.
    const Size frame = windowSizeForClient({0, 0});
    const int32_t status = statusVisible_ ? kStatusBarHeight : 0;
    return atLeastZero({r.width() - frame.width, r.height() - frame.height - status});
}

// Reads client_ and state_ as they are now, so both have to be updated before the call.
void HeadlessWindow::postSize() {
    Event e;
    e.kind = EventKind::Size;
    e.window = kMainWindowHandle;
    e.size = client_;
    e.windowState = state_;
    events_.post(e);
}

// The image keeps what overlaps the old size; the rest is black until painted.
void HeadlessWindow::applyClientSize(Size client) {
    ++changes_;
    // An unchanged size posts nothing; setState and userResize compare sizes themselves and post
    // the event in that case.
    if (client == client_) return;
    // Both dimensions must be zero or more, since a negative one would become a huge size_t.
    // clientForState ensures this.
    std::vector<PaletteEntry> image(size_t(client.width) * size_t(client.height), kBlack);
    const int32_t w = std::min(client.width, client_.width), h = std::min(client.height, client_.height);
    for (int32_t y = 0; y < h; ++y) {
        const auto from = image_.begin() + ptrdiff_t(y) * client_.width;
        std::copy(from, from + w, image.begin() + ptrdiff_t(y) * client.width);
    }
    // Image and size change together, before the observer and the event, because pixel indexes
    // image_ by client_.width.
    image_.swap(image);
    client_ = client;
    if (onChange_) onChange_({0, 0, client.width, client.height});
    postSize();
}

void HeadlessWindow::place(const Rect& window) {
    ++changes_;
    const Rect r{window.left, window.top, std::max(window.right, window.left), std::max(window.bottom, window.top)};
    // Compared before normal_ is overwritten. Only a new top-left corner counts as a move; a pure
    // resize posts Size alone, and when both change Size comes first.
    const bool moved = r.left != normal_.left || r.top != normal_.top;
    normal_ = r;
    if (fullScreen_ || state_ != WindowState::Normal) return;  // applies when restored
    applyClientSize(clientForState());
    if (moved) {
        Event e;
        e.kind = EventKind::Move;
        e.window = kMainWindowHandle;
        e.position = {r.left, r.top};
        events_.post(e);
    }
}

void HeadlessWindow::setState(WindowState state, bool activate) {
    ++changes_;
    const bool changed = state != state_;
    state_ = state;
    if (!visible_) {
        visible_ = true;
        events_.postPaint();
    }
    // In full screen the state is only recorded; leaveFullScreen derives the client size from it
    // later.
    if (!fullScreen_) {
        const Size before = client_;
        applyClientSize(clientForState());
        if (changed && client_ == before) postSize();  // the state itself is news
    }
    if (activate && state != WindowState::Minimized) setFocus(true);
}

bool HeadlessWindow::enterFullScreen(DisplayMode mode) {
    ++changes_;
    if (standIn_) endForMissingDisplay();
    if (fullScreen_ || mode.bitsPerPixel != 8 || std::find(modes_.begin(), modes_.end(), mode) == modes_.end())
        return false;
    fullScreen_ = true;
    // clientForState and screenSize take their size from mode_ while fullScreen_ is set, so both
    // are assigned before the size is applied.
    mode_ = mode;
    topmost_ = true;
    applyClientSize(clientForState());
    events_.postPaint();
    return true;
}

void HeadlessWindow::leaveFullScreen() {
    ++changes_;
    if (!fullScreen_) return;
    // Cleared first so that clientForState uses the stored state and normal_ again, including any
    // placement made during full screen.
    fullScreen_ = false;
    topmost_ = false;
    applyClientSize(clientForState());
    events_.postPaint();
}

// The user cannot make a window larger than the screen (and its frame), as
// on the desktop; it also keeps a scripted size from demanding a huge image.
Rect HeadlessWindow::limitToScreen(Rect r) const {
    // For a 1024x768 screen the limit is 1032x798, plus 20 for a visible status bar. Left and top
    // stay put; an edge dragged past its opposite gives a zero size.
    const Size most = windowSizeForClient(screen_);
    const int32_t status = statusVisible_ ? kStatusBarHeight : 0;
    r.right = std::clamp(r.right, r.left, r.left + most.width);
    r.bottom = std::clamp(r.bottom, r.top, r.top + most.height + status);
    return r;
}

void HeadlessWindow::userResize(Size client) {
    ++changes_;
    if (fullScreen_) return;
    state_ = WindowState::Normal;
    client = {std::min(client.width, screen_.width), std::min(client.height, screen_.height)};
    const Size outer = windowSizeForClient(atLeastZero(client));
    const int32_t status = statusVisible_ ? kStatusBarHeight : 0;
    normal_.right = normal_.left + outer.width;
    // The bar is added outside the requested client: 480 rows need 480 + 30 + 20 = 530, and
    // clientForState subtracts the same 50 again.
    normal_.bottom = normal_.top + outer.height + status;
    const Size before = client_;
    applyClientSize(clientForState());
    if (client_ == before) postSize();
}

void HeadlessWindow::userMove(Point topLeft) {
    ++changes_;
    if (fullScreen_) return;
    // When maximized or minimized, place only stores the new position for the restore.
    place({topLeft.x, topLeft.y, topLeft.x + normal_.width(), topLeft.y + normal_.height()});
}

void HeadlessWindow::userDrag(SizingEdge edge, int32_t dx, int32_t dy) {
    ++changes_;
    if (fullScreen_ || state_ != WindowState::Normal) return;
    using E = SizingEdge;
    Rect r = normal_;
    if (edge == E::Left || edge == E::TopLeft || edge == E::BottomLeft) r.left += dx;
    if (edge == E::Right || edge == E::TopRight || edge == E::BottomRight) r.right += dx;
    if (edge == E::Top || edge == E::TopLeft || edge == E::TopRight) r.top += dy;
    if (edge == E::Bottom || edge == E::BottomLeft || edge == E::BottomRight) r.bottom += dy;
    // Limited twice: the callback gets a rectangle already in bounds, and what it returns in r is
    // limited again.
    r = limitToScreen(r);
    if (callbacks_.sizing) callbacks_.sizing(edge, r);
    place(limitToScreen(r));
}

void HeadlessWindow::setPalette(const PaletteEntry* entries) {
    // Pixels already in image_ keep their colours, as present stores looked-up colours and not
    // indices.
    if (entries) std::copy(entries, entries + palette_.size(), palette_.begin());
}

void HeadlessWindow::present(const FrameRegion& region) {
    if (!region.pixels || region.width <= 0 || region.height <= 0 || region.pitch < region.width) return;
    // Clipping is in client coordinates and the source index subtracts the destination: with
    // destination.x at -5, drawing starts at x 0 and reads source column 5.
    const int32_t x0 = std::max(region.destination.x, 0);
    const int32_t x1 = std::min(region.destination.x + region.width, client_.width);
    for (int32_t r = 0; r < region.height; ++r) {
        const int32_t y = region.destination.y + r;
        if (y < 0 || y >= client_.height || x0 >= x1) continue;
        // Row r from the top is row height - 1 - r of the bottom-up source.
        const uint8_t* src = region.pixels + ptrdiff_t(region.height - 1 - r) * region.pitch;
        PaletteEntry* dst = image_.data() + ptrdiff_t(y) * client_.width;
        for (int32_t x = x0; x < x1; ++x) dst[x] = palette_[src[x - region.destination.x]];
    }
    const int32_t y0 = std::max(region.destination.y, 0);
    const int32_t y1 = std::min(region.destination.y + region.height, client_.height);
    if (onChange_ && x0 < x1 && y0 < y1) onChange_({x0, y0, x1, y1});
}

void HeadlessWindow::fillClient(const Rect& area, PaletteEntry colour) {
    const int32_t x0 = std::max(area.left, 0), x1 = std::min(area.right, client_.width);
    const int32_t y0 = std::max(area.top, 0), y1 = std::min(area.bottom, client_.height);
    for (int32_t y = y0; y < y1; ++y) {
        PaletteEntry* row = image_.data() + ptrdiff_t(y) * client_.width;
        // std::fill needs an end not before its start, so an area clipped away entirely becomes an
        // empty range.
        std::fill(row + std::max(x0, 0), row + std::max(x1, x0), colour);
    }
    if (onChange_ && x0 < x1 && y0 < y1) onChange_({x0, y0, x1, y1});
}

PaletteEntry HeadlessWindow::pixel(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= client_.width || y >= client_.height) return kBlack;
    return image_[size_t(y) * size_t(client_.width) + size_t(x)];
}

// The screen is black but for the client area of the visible window.
bool HeadlessWindow::captureScreen(const Rect& area, PaletteEntry* out) {
    // The caller provides room for width times height entries, written row by row from the top. On
    // failure nothing is written.
    if (!out || area.empty()) return false;
    const Point origin = clientOrigin();
    for (int32_t y = area.top; y < area.bottom; ++y) {
        for (int32_t x = area.left; x < area.right; ++x) {
            *out++ = visible_ ? pixel(x - origin.x, y - origin.y) : kBlack;
        }
    }
    return true;
}

CursorHandle HeadlessWindow::createCursor(const CursorImage& image) {
    cursorImages_.push_back(image);
    // The first cursor gets 100, the second 101; cursorImage subtracts 100 to find the index.
    return CursorHandle{kFirstCustomCursor + uint32_t(cursorImages_.size()) - 1};
}

const CursorImage* HeadlessWindow::cursorImage(CursorHandle cursor) const {
    const size_t i = size_t(cursor.value) - kFirstCustomCursor;
    // For a smaller handle the subtraction wraps around, so the lower bound is tested too. The
    // pointer is valid only until another cursor is created or the window is cleared.
    return cursor.value >= kFirstCustomCursor && i < cursorImages_.size() ? &cursorImages_[i] : nullptr;
}

const std::vector<uint8_t>* HeadlessWindow::iconPixels(IconHandle icon) const {
    const size_t i = size_t(icon.value) - kFirstIcon;
    return icon.value >= kFirstIcon && i < iconPixels_.size() ? &iconPixels_[i] : nullptr;
}

// Adding 1 keeps an enumerator of 0 from producing handle value 0.
CursorHandle HeadlessWindow::standardCursor(StandardCursor which) { return CursorHandle{1 + uint32_t(which)}; }

IconHandle HeadlessWindow::createIcon(const uint8_t* pixels) {
    // Copies 32 * 32 = 1024 bytes. Null pixels still yield a handle, whose stored pixel list is
    // empty.
    iconPixels_.emplace_back(pixels ? pixels : nullptr, pixels ? pixels + 32 * 32 : nullptr);
    return IconHandle{kFirstIcon + uint32_t(iconPixels_.size()) - 1};
}

void HeadlessWindow::cursorRequest(Point client) {
    const bool inside = client.x >= 0 && client.y >= 0 && client.x < client_.width && client.y < client_.height;
    // Outside the client, without a callback or when it returns an empty handle, the arrow is
    // used.
    const CursorHandle chosen = inside && callbacks_.cursorAt ? callbacks_.cursorAt(client) : CursorHandle{};
    cursor_ = chosen ? chosen : standardCursor(StandardCursor::Arrow);
}

void HeadlessWindow::setDisplayPlacement(const DisplayPlacement& placement) {
    ++changes_;
    placement_ = placement;
    placementKnown_ = true;
}

}  // namespace kesto::platform::headless
