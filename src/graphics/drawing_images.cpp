// Drawing whole images into the drawing area: a rectangle of a picture, the
// screen capture, and reading the colour of one pixel back.
#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/colour_tables.h"
#include "graphics/display.h"
#include "graphics/drawing.h"
#include "graphics/drawing_pixels.h"
#include "graphics/input.h"
#include "graphics/pictures.h"
#include "host/memory.h"
#include "values/number_convert.h"

namespace kesto::gfx {

namespace {

// Transparent source pixels keep the area, shadow pixels darken it.
void blendRow(uint8_t* dst, const uint8_t* src, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t p = src[i];
        if (p == kTransparentIndex) continue;
        // The shadow is worked out from the pixel already in the area, so earlier drawing remains
        // visible beneath it.
        dst[i] = p == kShadowIndex ? darken(dst[i]) : p;
    }
}

// Limits one axis of the source rectangle to the picture and of the
// destination to the display; false when nothing is left.
bool clipAxis(int32_t& dest, int32_t& source, int32_t& length, int32_t pictureLength, int32_t displayLength) {
    // For a picture 100 long, source 90 and length 30 leave 10. A destination of -4 then gives
    // source 94, length 6, destination 0, and a display only 3 long cuts the length to 3. A
    // negative source is moved to 0 without shifting the destination.
    source = std::clamp(source, 0, pictureLength);
    length = std::min(length, pictureLength - source);
    if (length <= 0) return false;
    if (dest < 0) {
        // Widened before negating, because the lowest 32-bit value has no positive counterpart.
        const int64_t cut = std::min<int64_t>(-int64_t(dest), length);
        source += int32_t(cut);
        length -= int32_t(cut);
        dest = 0;
    }
    // A destination beyond the display makes the difference zero or negative, which the return
    // value reports as nothing left.
    length = int32_t(std::min<int64_t>(length, int64_t(displayLength) - dest));
    return length > 0;
}

}  // namespace

void drawPicture(const Picture& picture, int32_t x, int32_t y, int32_t sourceX, int32_t sourceY, int32_t width,
                 int32_t height) {
    const ImageBuffer& a = gDrawingArea;
    if (a.empty()) return;
    // Both axes are clipped in place before any pixel is touched, so the row loop needs no bounds
    // tests of its own.
    if (!clipAxis(x, sourceX, width, picture.width(), a.width)) return;
    if (!clipAxis(y, sourceY, height, picture.height(), a.height)) return;
    const Transparency cls = picture.classify();
    const uint8_t* pixels = picture.pixels();
    if (cls != kInvisible)
        for (int32_t row = 0; row < height; ++row) {
            // Picture and area both store the bottom row first, so rows are copied without
            // flipping.
            const uint8_t* src = pixels + int64_t(sourceY + row) * picture.width() + sourceX;
            uint8_t* dst = a.row(y + row) + x;
            if (cls == kOpaque) std::memcpy(dst, src, size_t(width));
            else blendRow(dst, src, width);
        }
    drawing::markDirty(x, y, int64_t(x) + width - 1, int64_t(y) + height - 1);
}

uint32_t pointColour(int32_t x, int32_t y) {
    if (!drawing::inside(x, y)) return 0;
    return rgbValue(gDrawingArea.pixels[int64_t(y) * gDrawingArea.width + x]);
}

platform::Rect captureClientRect() {
    const DisplayState& d = gDisplay;
    // Half of the extra zoomed width goes to the left: at zoom 2 a display 400 wide starts 200
    // past the offset. Below zoom 1 the shift is negative.
    const int32_t left = d.offsetX + values::roundToInt((d.zoom - 1) * d.width / 2);
    const int32_t top = d.offsetY + values::roundToInt((d.zoom - 1) * d.height / 2);
    return {left, top, left + d.width, top + d.height};
}

void storeCapturedPixels(const platform::PaletteEntry* topRowFirst) {
    const ImageBuffer& a = gDrawingArea;
    if (a.empty()) return;
    for (int32_t row = 0; row < a.height; ++row) {
        // Turns the image over: with height 3, area row 0 takes captured row 2.
        const platform::PaletteEntry* src = topRowFirst + int64_t(a.height - 1 - row) * a.width;
        uint8_t* dst = a.row(row);
        for (int32_t x = 0; x < a.width; ++x) dst[x] = matchComponents(src[x].red, src[x].green, src[x].blue);
    }
    markAllCellsDirty();
}

void captureScreen() {
    platform::MainWindow* window = attachedWindow();
    const ImageBuffer& a = gDrawingArea;
    if (!window || a.empty()) return;
    const platform::Rect client = captureClientRect();
    platform::Point origin{client.left, client.top};
    if (platform::InputDevices* devices = inputDevices()) origin = devices->clientToScreen(window->handle(), origin);
    const platform::Rect screen{origin.x, origin.y, origin.x + a.width, origin.y + a.height};
    // Remembered so that a window hidden beforehand is neither waited for nor shown at the end.
    const bool shown = window->visible();
    if (shown) {
        window->hide();
        waitTicks(9);  // lets what lies beneath repaint
    }
    std::vector<platform::PaletteEntry, mem::Allocator<platform::PaletteEntry>> shot(size_t(a.width) * a.height);
    // A failed capture leaves the drawing area as it was, and the window is still brought back
    // below.
    if (window->captureScreen(screen, shot.data())) storeCapturedPixels(shot.data());
    if (shown) window->show(false);
}

}  // namespace kesto::gfx
