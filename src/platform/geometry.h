// Plain geometry and handle types shared by the platform interfaces. Handles
// are opaque numbers that only the backend that issued them can interpret;
// 0 is "none" for every kind.
#pragma once
#include <cstdint>

namespace kesto::platform {

struct Point {
    int32_t x = 0, y = 0;
    friend constexpr bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int32_t width = 0, height = 0;
    friend constexpr bool operator==(const Size&, const Size&) = default;
};

// Left and top inclusive, right and bottom exclusive; y grows downward as in
// window coordinates (the display's own bottom-up rows are the core's business).
struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    constexpr int32_t width() const { return right - left; }
    constexpr int32_t height() const { return bottom - top; }
    constexpr bool empty() const { return right <= left || bottom <= top; }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// A distinct handle type per Tag, so that a font cannot be passed as a window.
template <class Tag>
struct Handle {
    uint32_t value = 0;
    constexpr explicit operator bool() const { return value != 0; }
    friend constexpr bool operator==(const Handle&, const Handle&) = default;
};

using WindowHandle = Handle<struct WindowTag>;    // a top-level window or a control
using CursorHandle = Handle<struct CursorTag>;
using IconHandle = Handle<struct IconTag>;        // a window-system icon made from icon pixels
using FontHandle = Handle<struct FontTag>;

}  // namespace kesto::platform
