// The Windows main window: class, messages, palette and bitmaps.
#include "platform/win32/win32_window.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "platform/win32/shell_icon.h"

namespace kesto::platform::win32 {
namespace {

// Runs the main window: it turns the system's messages into events for the queue and draws the
// program's 8-bit frames. What present and fillClient draw goes to the display and also into
// copy_, a 32-bit picture of the client area, from which paint redraws the window and which
// readClient falls back on. clientSize leaves out a visible status bar, and resizeCopy fits the
// picture to that size. In full screen the drawing goes through screen_ instead. Until create has
// succeeded, calls that need the window do nothing.
constexpr const char* kClassName = "KestoProgClass";
// windowSizeForClient measures the frame with this same style, so the window and its computed size
// stay in step.
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
constexpr int kStatusBarId = 1;

// The object's pointer arrives with WM_NCCREATE, from the last argument of CreateWindowExA. hwnd_
// is only set once that call returns, so messages sent during creation fail the comparison and go
// to DefWindowProcA; create therefore has to size the copy itself.
LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* window = reinterpret_cast<Win32Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (window && window->hwnd() == hwnd) return window->handleMessage(message, wParam, lParam);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool registerClass() {
    // A failed registration leaves this false, so the next call tries again; after a success,
    // registering the same name twice would fail.
    static bool registered = false;
    if (registered) return true;
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &windowProcedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = kClassName;
    registered = RegisterClassA(&wc) != 0;
    return registered;
}

Rect rectOf(const RECT& r) { return {int32_t(r.left), int32_t(r.top), int32_t(r.right), int32_t(r.bottom)}; }
RECT winRect(const Rect& r) { return {LONG(r.left), LONG(r.top), LONG(r.right), LONG(r.bottom)}; }

// 0x00RRGGBB is also how a 32-bit BI_RGB bitmap holds a pixel, so these values pass to and from
// GDI unchanged: red 255, green 128, blue 0 gives 0xFF8000.
uint32_t rgbOf(PaletteEntry e) { return (uint32_t(e.red) << 16) | (uint32_t(e.green) << 8) | e.blue; }
PaletteEntry entryOf(uint32_t v) { return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

// A 32-bit top-down bitmap of the given size that GDI draws into.
struct Capture {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
    Capture(HDC like, int32_t w, int32_t h) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        // A negative height puts the top row first in memory, so pixel (x, y) is bits[y * w + x].
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* p = nullptr;
        dc = CreateCompatibleDC(like);
        bitmap = dc ? CreateDIBSection(like, &info, DIB_RGB_COLORS, &p, nullptr, 0) : nullptr;
        bits = static_cast<uint32_t*>(p);
        if (bitmap) old = SelectObject(dc, bitmap);
    }
    ~Capture() {
        // GDI does not delete a bitmap properly while it is selected into a DC, so the former one
        // goes back first.
        if (old) SelectObject(dc, old);
        if (bitmap) DeleteObject(bitmap);
        if (dc) DeleteDC(dc);
    }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    bool ok() const { return bits != nullptr; }
};

SizingEdge edgeOf(WPARAM w) {
    switch (w) {
        case WMSZ_LEFT: return SizingEdge::Left;
        case WMSZ_RIGHT: return SizingEdge::Right;
        case WMSZ_TOP: return SizingEdge::Top;
        case WMSZ_TOPLEFT: return SizingEdge::TopLeft;
        case WMSZ_TOPRIGHT: return SizingEdge::TopRight;
        case WMSZ_BOTTOMLEFT: return SizingEdge::BottomLeft;
        case WMSZ_BOTTOMRIGHT: return SizingEdge::BottomRight;
        default: return SizingEdge::Bottom;
    }
}

// The halves are signed: left of the client area during a mouse capture, 0xFFFF must be read as
// -1, not as 65535.
Point pointOf(LPARAM l) { return {int32_t(short(LOWORD(l))), int32_t(short(HIWORD(l)))}; }

}  // namespace

Win32Window::~Win32Window() { destroy(); }

bool Win32Window::create(Size client, const char* title, int32_t titleLength) {
    if (hwnd_) return true;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    if (!registerClass()) return false;
    const Size outer = windowSizeForClient(client);
    // The length decides where the title ends, so the bytes need no closing NUL; a negative length
    // counts as 0.
    const std::string text(title, size_t(std::max(titleLength, 0)));
    hwnd_ = CreateWindowExA(0, kClassName, text.c_str(), kStyle, CW_USEDEFAULT, CW_USEDEFAULT, outer.width,
                            outer.height, nullptr, nullptr, GetModuleHandleA(nullptr), this);
    if (!hwnd_) return false;
    // The bar is created hidden and without a size; setStatusVisible sizes and shows it. If this
    // fails, create still succeeds: status_ stays null and the status methods do nothing.
    status_ = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD, 0, 0, 0, 0, hwnd_,
                              reinterpret_cast<HMENU>(kStatusBarId), GetModuleHandleA(nullptr), nullptr);
    resizeCopy(clientSize());
    return true;
}

void Win32Window::destroy() {
    // Full screen ends first, while the window still exists for its style and place to be put
    // back.
    leaveFullScreen();
    if (hwnd_) DestroyWindow(hwnd_);
    // The status bar is a child window and has been destroyed with its parent.
    hwnd_ = status_ = nullptr;
    if (palette_) DeleteObject(palette_);
    palette_ = nullptr;
    // ownCursor_ runs parallel to cursors_ and spares the system's shared cursors. Cursor and icon
    // handles given out before are invalid from here on, as they are positions in these lists.
    for (size_t i = 0; i < cursors_.size(); ++i)
        if (ownCursor_[i]) DestroyCursor(cursors_[i]);
    cursors_.clear();
    ownCursor_.clear();
    for (HICON icon : icons_) DestroyIcon(icon);
    icons_.clear();
    iconOfFile_.clear();
}

void Win32Window::show(bool activate) {
    if (!hwnd_) return;
    ShowWindow(hwnd_, activate ? SW_SHOW : SW_SHOWNA);
    UpdateWindow(hwnd_);
}

void Win32Window::hide() {
    if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
}

void Win32Window::setTitle(const char* bytes, int32_t n) {
    if (hwnd_) SetWindowTextA(hwnd_, std::string(bytes, size_t(std::max(n, 0))).c_str());
}

void Win32Window::setStatusText(const char* bytes, int32_t n) {
    if (status_) SendMessageA(status_, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(std::string(bytes, size_t(std::max(n, 0))).c_str()));
}

int32_t Win32Window::statusBarHeight() const {
    RECT r{};
    if (!status_ || !GetWindowRect(status_, &r)) return 0;
    return int32_t(r.bottom - r.top);
}

// The window grows or shrinks by the bar, so that the client area above it
// keeps its size.
void Win32Window::setStatusVisible(bool on) {
    if (!status_ || on == statusVisible_) return;
    // Set before the window is resized, because the WM_SIZE sent by SetWindowPos asks clientSize,
    // which must already count the bar. With a client height of 480 and a bar of 20, the inner
    // height becomes 500 and clientSize still gives 480.
    statusVisible_ = on;
    // On WM_SIZE the bar fits itself to its parent, so its height can be measured before it is
    // shown.
    SendMessageA(status_, WM_SIZE, 0, 0);
    const int32_t bar = statusBarHeight();
    ShowWindow(status_, on ? SW_SHOWNA : SW_HIDE);
    const Rect w = windowRect();
    SetWindowPos(hwnd_, nullptr, 0, 0, w.width(), w.height() + (on ? bar : -bar), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

Size Win32Window::clientSize() const {
    if (fullScreen_) return {mode_.width, mode_.height};
    RECT r{};
    if (!hwnd_ || !GetClientRect(hwnd_, &r)) return {};
    // The bar lies over the bottom of the system's client area. The lower limit of 0 serves a
    // window that is lower than its bar.
    return {int32_t(r.right), std::max<int32_t>(0, int32_t(r.bottom) - (statusVisible_ ? statusBarHeight() : 0))};
}

Rect Win32Window::windowRect() const {
    RECT r{};
    if (hwnd_) GetWindowRect(hwnd_, &r);
    return rectOf(r);
}

Rect Win32Window::normalRect() const {
    WINDOWPLACEMENT p{};
    p.length = sizeof p;
    if (!hwnd_ || !GetWindowPlacement(hwnd_, &p)) return {};
    return rectOf(p.rcNormalPosition);
}

// The result has no room for a status bar; setStatusVisible adds that when the bar appears.
Size Win32Window::windowSizeForClient(Size client) const {
    RECT r{0, 0, LONG(client.width), LONG(client.height)};
    AdjustWindowRectEx(&r, kStyle, FALSE, 0);
    return {int32_t(r.right - r.left), int32_t(r.bottom - r.top)};
}

void Win32Window::place(const Rect& w) {
    if (hwnd_) SetWindowPos(hwnd_, nullptr, w.left, w.top, w.width(), w.height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

WindowState Win32Window::state() const {
    if (hwnd_ && IsIconic(hwnd_)) return WindowState::Minimized;
    if (hwnd_ && IsZoomed(hwnd_)) return WindowState::Maximized;
    return WindowState::Normal;
}

void Win32Window::setState(WindowState s, bool activate) {
    if (!hwnd_) return;
    const int show = s == WindowState::Maximized ? SW_MAXIMIZE
                     : s == WindowState::Minimized ? (activate ? SW_MINIMIZE : SW_SHOWMINNOACTIVE)
                                                   : (activate ? SW_RESTORE : SW_SHOWNOACTIVATE);
    ShowWindow(hwnd_, show);
}

void Win32Window::setTopmost(bool on) {
    if (hwnd_) SetWindowPos(hwnd_, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

Size Win32Window::screenSize() const { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

Rect Win32Window::workArea() const {
    RECT r{};
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0)) return {0, 0, screenSize().width, screenSize().height};
    return rectOf(r);
}

// Keeps the palette in three forms: as given, for the full screen driver; as a logical palette,
// for displays that need one; and as RGBQUADs in blue, green, red order, for bitmaps. The copy is
// not recoloured: its pixels keep the colours they were drawn with.
void Win32Window::setPalette(const PaletteEntry* entries) {
    struct {
        WORD version, count;
        PALETTEENTRY entries[256];
    } logical{0x300, 256, {}};
    for (int i = 0; i < 256; ++i) {
        paletteEntries_[size_t(i)] = entries[i];
        logical.entries[i] = {entries[i].red, entries[i].green, entries[i].blue, 0};
        colours_[size_t(i)] = {entries[i].blue, entries[i].green, entries[i].red, 0};
    }
    // present and the palette messages put the DC's former palette back after use, so this one is
    // no longer selected when it is deleted.
    if (palette_) DeleteObject(palette_);
    palette_ = CreatePalette(reinterpret_cast<LOGPALETTE*>(&logical));
    screen_.setPalette(entries);
}

// The window becomes a topmost pop-up over the screen, and the driver takes
// the screen in the mode; a failure leaves the window as it was.
bool Win32Window::enterFullScreen(DisplayMode mode) {
    // In full screen already, this answers true and keeps the current mode whatever mode is asked
    // for; a change of mode needs leaveFullScreen first.
    if (!hwnd_ || fullScreen_) return fullScreen_;
    savedStyle_ = GetWindowLongPtrA(hwnd_, GWL_STYLE);
    GetWindowRect(hwnd_, &savedRect_);
    // WS_VISIBLE is carried over so that the style still agrees with whether the window is shown.
    // The frame only follows the new style through SWP_FRAMECHANGED in the next call.
    SetWindowLongPtrA(hwnd_, GWL_STYLE, WS_POPUP | (savedStyle_ & WS_VISIBLE));
    SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, mode.width, mode.height, SWP_FRAMECHANGED | SWP_NOACTIVATE);
    if (!screen_.enter(hwnd_, mode, paletteEntries_.data())) {
        SetWindowLongPtrA(hwnd_, GWL_STYLE, savedStyle_);
        SetWindowPos(hwnd_, HWND_NOTOPMOST, savedRect_.left, savedRect_.top, savedRect_.right - savedRect_.left,
                     savedRect_.bottom - savedRect_.top, SWP_FRAMECHANGED | SWP_NOACTIVATE);
        return false;
    }
    mode_ = mode;
    // Set only once the driver has taken the screen, since clientSize, present and fillClient
    // choose their path by it.
    fullScreen_ = true;
    resizeCopy({mode.width, mode.height});
    return true;
}

void Win32Window::leaveFullScreen() {
    if (!fullScreen_) return;
    screen_.leave();
    // Cleared before the window is moved back, so that the WM_SIZE this causes makes clientSize
    // read the real client area and not the mode.
    fullScreen_ = false;
    SetWindowLongPtrA(hwnd_, GWL_STYLE, savedStyle_);
    SetWindowPos(hwnd_, HWND_NOTOPMOST, savedRect_.left, savedRect_.top, savedRect_.right - savedRect_.left,
                 savedRect_.bottom - savedRect_.top, SWP_FRAMECHANGED | SWP_NOACTIVATE);
    resizeCopy(clientSize());
}

// Keeps the top left part that both sizes share and makes the rest black. Pixels move one by one
// because the row length changes: when the width grows from 320 to 640, pixel (5, 2) goes from
// index 645 to 1285.
void Win32Window::resizeCopy(Size client) {
    if (client == copySize_) return;
    std::vector<uint32_t> next(size_t(std::max(client.width, 0)) * size_t(std::max(client.height, 0)), 0);
    for (int32_t y = 0; y < std::min(client.height, copySize_.height); ++y)
        for (int32_t x = 0; x < std::min(client.width, copySize_.width); ++x)
            next[size_t(y) * size_t(client.width) + size_t(x)] = copy_[size_t(y) * size_t(copySize_.width) + size_t(x)];
    copy_.swap(next);
    copySize_ = client;
}

// The region through the palette into the copy, and to the window as an
// 8-bit bitmap whose colour table is the palette.
void Win32Window::present(const FrameRegion& region) {
    if (!hwnd_ || !region.pixels || region.width <= 0 || region.height <= 0) return;
    for (int32_t row = 0; row < region.height; ++row) {
        // The region's rows run from the bottom up: at destination y 10 with height 3, row 0 lands
        // on y 12 and row 2 on y 10.
        const int32_t y = region.destination.y + region.height - 1 - row;
        if (y < 0 || y >= copySize_.height) continue;
        const uint8_t* src = region.pixels + size_t(row) * size_t(region.pitch);
        // Skips the columns left of the copy: at destination x -4 the loop starts with x 4, which
        // lands on column 0.
        for (int32_t x = std::max(0, -region.destination.x); x < region.width; ++x) {
            const int32_t cx = region.destination.x + x;
            if (cx >= copySize_.width) break;
            const RGBQUAD& c = colours_[src[x]];
            copy_[size_t(y) * size_t(copySize_.width) + size_t(cx)] = (uint32_t(c.rgbRed) << 16) | (uint32_t(c.rgbGreen) << 8) | c.rgbBlue;
        }
    }
    // The copy is already up to date here, so readClient and the window after full screen have the
    // picture too.
    if (fullScreen_) {
        screen_.present(region, colours_.data());
        return;
    }
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info{};
    info.header.biSize = sizeof info.header;
    // The pitch serves as the bitmap's width so that GDI steps over the unused end of each row;
    // region.width limits what is drawn. GDI expects 8-bit rows padded to four bytes, so the pitch
    // must be a multiple of four.
    info.header.biWidth = region.pitch;
    info.header.biHeight = region.height;  // bottom row first
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biCompression = BI_RGB;
    info.header.biClrUsed = 256;
    std::copy(colours_.begin(), colours_.end(), info.colours);
    HDC dc = GetDC(hwnd_);
    HPALETTE old = palette_ ? SelectPalette(dc, palette_, FALSE) : nullptr;
    if (palette_) RealizePalette(dc);
    SetDIBitsToDevice(dc, region.destination.x, region.destination.y, DWORD(region.width), DWORD(region.height), 0, 0,
                      0, UINT(region.height), region.pixels, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    if (old) SelectPalette(dc, old, FALSE);
    ReleaseDC(hwnd_, dc);
}

void Win32Window::fillClient(const Rect& area, PaletteEntry colour) {
    if (!hwnd_) return;
    // The clipping keeps the writes inside the copy; GDI and the driver are given the area as it
    // came. An area wholly outside gives no rows, or a width below 0 that counts as 0.
    const Rect r{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, copySize_.width),
                 std::min(area.bottom, copySize_.height)};
    for (int32_t y = r.top; y < r.bottom; ++y)
        std::fill_n(copy_.begin() + ptrdiff_t(y) * copySize_.width + r.left, std::max(0, r.width()), rgbOf(colour));
    if (fullScreen_) {
        screen_.fill(area, colour);
        return;
    }
    HDC dc = GetDC(hwnd_);
    HBRUSH brush = CreateSolidBrush(RGB(colour.red, colour.green, colour.blue));
    const RECT fill = winRect(area);
    FillRect(dc, &fill, brush);
    DeleteObject(brush);
    ReleaseDC(hwnd_, dc);
}

bool Win32Window::captureScreen(const Rect& area, PaletteEntry* out) {
    // An empty area succeeds without touching the output. Otherwise the caller must provide room
    // for width times height entries, which are filled from the top row down.
    if (area.empty()) return true;
    HDC screen = GetDC(nullptr);
    bool ok = false;
    {
        Capture shot(screen, area.width(), area.height());
        if (shot.ok()) {
            // Parts of the area that BitBlt does not write, such as those beyond the screen, read
            // as black.
            std::fill_n(shot.bits, size_t(area.width()) * size_t(area.height()), 0u);
            ok = BitBlt(shot.dc, 0, 0, area.width(), area.height(), screen, area.left, area.top, SRCCOPY);
            for (size_t i = 0; ok && i < size_t(area.width()) * size_t(area.height()); ++i) out[i] = entryOf(shot.bits[i]);
        }
    }
    ReleaseDC(nullptr, screen);
    return ok;
}

// Prefers the pixels on display, since the copy holds only what present and fillClient drew. The
// copy serves in full screen, while the window is hidden or minimized, and when the capture fails.
// The size is the copy's in either case.
bool Win32Window::readClient(std::vector<PaletteEntry>& out, Size& size) {
    size = copySize_;
    out.assign(copy_.size(), PaletteEntry{});
    if (out.empty()) return hwnd_ != nullptr;
    GdiFlush();
    bool fromScreen = false;
    if (!fullScreen_ && IsWindowVisible(hwnd_) && !IsIconic(hwnd_)) {  // in full screen: the copy
        HDC dc = GetDC(hwnd_);
        {
            Capture shot(dc, size.width, size.height);
            fromScreen = shot.ok() && BitBlt(shot.dc, 0, 0, size.width, size.height, dc, 0, 0, SRCCOPY);
            for (size_t i = 0; fromScreen && i < out.size(); ++i) out[i] = entryOf(shot.bits[i]);
        }
        ReleaseDC(hwnd_, dc);
    }
    for (size_t i = 0; !fromScreen && i < out.size(); ++i) out[i] = entryOf(copy_[i]);
    return true;
}

void Win32Window::paint(HDC dc, const RECT& area) {
    if (copy_.empty()) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = copySize_.width;
    // Negative because the copy starts with its top row, unlike the frames in present.
    info.bmiHeader.biHeight = -copySize_.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    (void)area;  // the paint's clip region keeps the drawing to the area asked for
    SetDIBitsToDevice(dc, 0, 0, DWORD(copySize_.width), DWORD(copySize_.height), 0, 0, 0, UINT(copySize_.height),
                      copy_.data(), &info, DIB_RGB_COLORS);
}

// Each plane needs one bit for a pixel: 32 rows of 4 bytes, 128 bytes in all.
CursorHandle Win32Window::createCursor(const CursorImage& image) {
    HCURSOR c = CreateCursor(GetModuleHandleA(nullptr), image.hotSpot.x, image.hotSpot.y, 32, 32, image.andPlane.data(),
                             image.xorPlane.data());
    if (!c) return {};
    cursors_.push_back(c);
    ownCursor_.push_back(true);
    // The handle is the position plus one, so the first cursor gets 1 and 0 can mean none.
    // Removing a single entry would shift the handles after it.
    return CursorHandle{uint32_t(cursors_.size())};
}

CursorHandle Win32Window::standardCursor(StandardCursor which) {
    LPCSTR id = reinterpret_cast<LPCSTR>(IDC_ARROW);
    switch (which) {
        case StandardCursor::Wait: id = reinterpret_cast<LPCSTR>(IDC_WAIT); break;
        case StandardCursor::Cross: id = reinterpret_cast<LPCSTR>(IDC_CROSS); break;
        case StandardCursor::Hand: id = reinterpret_cast<LPCSTR>(IDC_HAND); break;
        case StandardCursor::IBeam: id = reinterpret_cast<LPCSTR>(IDC_IBEAM); break;
        case StandardCursor::Arrow: break;
    }
    HCURSOR c = LoadCursorA(nullptr, id);
    if (!c) return {};
    cursors_.push_back(c);
    ownCursor_.push_back(false);  // shared: never destroyed
    return CursorHandle{uint32_t(cursors_.size())};
}

HCURSOR Win32Window::cursorOf(CursorHandle handle) const {
    return handle.value > 0 && handle.value <= cursors_.size() ? cursors_[handle.value - 1] : nullptr;
}

// Icon pixels through the palette the window shows, made by the shell once
// for each image.
IconHandle Win32Window::createIcon(const uint8_t* pixels) {
    const IconFile file = iconFile(pixels, reinterpret_cast<const uint8_t*>(colours_.data()));
    // The lookup goes by the icon file built from the pixels and the current colours, so asking
    // again for the same image returns the same handle and makes no second HICON.
    if (const auto known = iconOfFile_.find(file); known != iconOfFile_.end()) return known->second;
    HICON icon = shellIcon(file);
    if (!icon) return {};
    icons_.push_back(icon);
    const IconHandle handle{uint32_t(icons_.size())};
    iconOfFile_.emplace(file, handle);
    return handle;
}

void Win32Window::setIcon(IconHandle icon) {
    if (!hwnd_ || icon.value == 0 || icon.value > icons_.size()) return;
    SendMessageA(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icons_[icon.value - 1]));
    SendMessageA(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icons_[icon.value - 1]));
}

void Win32Window::setCursor(CursorHandle cursor) {
    cursor_ = cursor;
    POINT p;
    // Windows asks for the cursor when the mouse moves, so a pointer resting over the window would
    // keep the old one unless it is set here.
    if (hwnd_ && GetCursorPos(&p) && WindowFromPoint(p) == hwnd_) {
        HCURSOR c = cursorOf(cursor);
        SetCursor(c ? c : LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
    }
}

// ShowCursor keeps a count and shows the cursor while it is 0 or more: after two hides, it takes
// two shows to bring it back.
void Win32Window::showCursor(bool show) { ShowCursor(show); }

void Win32Window::postKey(EventKind kind, WPARAM wParam, LPARAM lParam, bool system) {
    Event e;
    e.kind = kind;
    e.window = kMainWindowHandle;
    e.key = int32_t(wParam & 0xFF);
    // Bits 16 to 23 hold the scan code and bit 24 the extended flag: 0x01480001 gives scan code
    // 0x48 with extended set, which tells the Up arrow from the keypad's 8.
    e.scanCode = uint8_t((lParam >> 16) & 0xFF);
    e.extended = (lParam >> 24) & 1;
    e.system = system;
    events_.post(e);
}

bool Win32Window::postKeyMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_KEYDOWN: postKey(EventKind::KeyDown, wParam, lParam, false); return true;
        case WM_KEYUP: postKey(EventKind::KeyUp, wParam, lParam, false); return true;
        case WM_SYSKEYDOWN: postKey(EventKind::KeyDown, wParam, lParam, true); return true;
        case WM_SYSKEYUP: postKey(EventKind::KeyUp, wParam, lParam, true); return true;
        case WM_CHAR:
        case WM_SYSCHAR: {
            Event e;
            e.kind = EventKind::Char;
            e.window = kMainWindowHandle;
            // The window class is an ANSI one, so the character is a byte in a code page, not a
            // Unicode value.
            e.character = uint8_t(wParam);
            e.system = message == WM_SYSCHAR;
            events_.post(e);
            return true;
        }
        default: return false;
    }
}

void Win32Window::postMouse(EventKind kind, MouseButton button, WPARAM wParam, LPARAM lParam) {
    Event e;
    e.kind = kind;
    e.window = kMainWindowHandle;
    e.button = button;
    e.buttons = uint32_t(wParam) & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
    e.position = pointOf(lParam);
    events_.post(e);
}

void Win32Window::postSize() {
    Event e;
    e.kind = EventKind::Size;
    e.window = kMainWindowHandle;
    e.size = clientSize();
    e.windowState = state();
    events_.post(e);
}

// A case that returns keeps the message from DefWindowProcA; one that breaks lets the system act
// on it as well. Events only join the queue here and are read later, whereas the callbacks run at
// once and can change the answer.
LRESULT Win32Window::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND || message == WM_HSCROLL || message == WM_VSCROLL || message == WM_CTLCOLORSTATIC ||
        message == WM_CTLCOLOREDIT || message == WM_CTLCOLORBTN || message == WM_CTLCOLORLISTBOX ||
        message == WM_DRAWITEM) {
        LRESULT result = 0;
        // lParam is the control's window, 0 for a menu command or the window's own scroll bars,
        // and for WM_DRAWITEM a pointer to its structure. What the handler does not take goes on
        // to the switch.
        if (childMessages_ && lParam && reinterpret_cast<HWND>(lParam) != status_ &&
            childMessages_(hwnd_, message, wParam, lParam, result))
            return result;
    }
    switch (message) {
        case WM_CLOSE: {
            Event e;
            e.kind = EventKind::Close;
            e.window = kMainWindowHandle;
            events_.post(e);
            return 0;  // the program decides
        }
        // Reports the background as erased, which avoids flicker; paint fills the client area from
        // the copy.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // BeginPaint also marks the area as valid; without it the system would keep sending
            // WM_PAINT.
            HDC dc = BeginPaint(hwnd_, &ps);
            paint(dc, ps.rcPaint);
            EndPaint(hwnd_, &ps);
            return 0;
        }
        case WM_SIZE:
            if (status_) SendMessageA(status_, WM_SIZE, 0, 0);
            // A minimized window has no client area, and fitting the copy to that would lose the
            // picture. The Size event is posted all the same, with the state Minimized.
            if (wParam != SIZE_MINIMIZED) resizeCopy(clientSize());
            postSize();
            return 0;
        case WM_MOVE: {
            Event e;
            e.kind = EventKind::Move;
            e.window = kMainWindowHandle;
            const Rect w = windowRect();
            e.position = {w.left, w.top};
            events_.post(e);
            return 0;
        }
        case WM_SIZING:
            if (callbacks_.sizing) {
                auto* r = reinterpret_cast<RECT*>(lParam);
                Rect proposed = rectOf(*r);
                // Runs while the user drags the frame. The callback may alter the rectangle, and
                // TRUE tells Windows that the message was handled with the one written back.
                callbacks_.sizing(edgeOf(wParam), proposed);
                *r = winRect(proposed);
                return TRUE;
            }
            break;
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT) {
                POINT p;
                GetCursorPos(&p);
                ScreenToClient(hwnd_, &p);
                const CursorHandle wanted = callbacks_.cursorAt ? callbacks_.cursorAt({int32_t(p.x), int32_t(p.y)}) : cursor_;
                // Falls back in steps: the cursor wanted at this point, then the window's own,
                // then the arrow if the handle leads to none.
                HCURSOR c = cursorOf(wanted ? wanted : cursor_);
                SetCursor(c ? c : LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
                return TRUE;
            }
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            Event e;
            e.kind = message == WM_SETFOCUS ? EventKind::FocusGained : EventKind::FocusLost;
            e.window = kMainWindowHandle;
            events_.post(e);
            return 0;
        }
        case WM_ACTIVATEAPP: {
            Event e;
            e.kind = EventKind::Activate;
            e.window = kMainWindowHandle;
            e.flag = wParam != 0;
            events_.post(e);
            return 0;
        }
        case WM_DISPLAYCHANGE: {
            Event e;
            e.kind = EventKind::DisplayChanged;
            events_.post(e);
            break;
        }
        case WM_QUERYNEWPALETTE:
        case WM_PALETTECHANGED:
            // Realizing the palette in answer to a change this window made itself could set off
            // the same message again without end.
            if (palette_ && !(message == WM_PALETTECHANGED && HWND(wParam) == hwnd_)) {
                HDC dc = GetDC(hwnd_);
                HPALETTE old = SelectPalette(dc, palette_, FALSE);
                if (RealizePalette(dc)) InvalidateRect(hwnd_, nullptr, FALSE);
                SelectPalette(dc, old, FALSE);
                ReleaseDC(hwnd_, dc);
            }
            return message == WM_QUERYNEWPALETTE ? TRUE : 0;
        case WM_KEYDOWN:
        case WM_KEYUP:
        // Releases are kept from DefWindowProcA too, which would turn a released Alt or F10 into
        // menu mode.
        case WM_SYSKEYUP:
        case WM_CHAR:
        case WM_SYSCHAR: postKeyMessage(message, wParam, lParam); return 0;
        case WM_SYSKEYDOWN:
            postKeyMessage(message, wParam, lParam);
            if (wParam == VK_F4) break;  // Alt+F4 asks to close, as everywhere
            return 0;
        case WM_MOUSEMOVE: postMouse(EventKind::MouseMove, MouseButton::None, wParam, lParam); return 0;
        case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN: {
            const MouseButton b = message == WM_LBUTTONDOWN ? MouseButton::Left
                                  : message == WM_RBUTTONDOWN ? MouseButton::Right : MouseButton::Middle;
            // With the capture, the release reaches this window even if the pointer has left it by
            // then.
            SetCapture(hwnd_);
            postMouse(EventKind::ButtonDown, b, wParam, lParam);
            return 0;
        }
        case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP: {
            const MouseButton b = message == WM_LBUTTONUP ? MouseButton::Left
                                  : message == WM_RBUTTONUP ? MouseButton::Right : MouseButton::Middle;
            // The flags tell which buttons are still down. If left and right are held and left is
            // released, MK_RBUTTON remains and so does the capture, until the last button is up.
            if (!(wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) ReleaseCapture();
            postMouse(EventKind::ButtonUp, b, wParam, lParam);
            return 0;
        }
        // With CS_DBLCLKS the second press arrives as this message instead of a button-down, so
        // the events are ButtonDown, ButtonUp, DoubleClick, ButtonUp.
        case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK: {
            const MouseButton b = message == WM_LBUTTONDBLCLK ? MouseButton::Left
                                  : message == WM_RBUTTONDBLCLK ? MouseButton::Right : MouseButton::Middle;
            postMouse(EventKind::DoubleClick, b, wParam, lParam);
            return 0;
        }
        case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN: {
            Event e;
            e.kind = EventKind::ButtonDown;
            e.window = kMainWindowHandle;
            e.button = message == WM_NCLBUTTONDOWN ? MouseButton::Left : MouseButton::Right;
            e.nonClient = true;
            // Non-client messages carry screen coordinates, while the mouse messages above carry
            // client ones; nonClient tells the two apart.
            e.position = pointOf(lParam);
            events_.post(e);
            break;  // the frame still moves and sizes the window
        }
        default: break;
    }
    return DefWindowProcA(hwnd_, message, wParam, lParam);
}

}  // namespace kesto::platform::win32
