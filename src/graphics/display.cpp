// Display buffers, zoom and zoom tables, the transfer of frame rectangles to
// the window, paint, and the window rectangle that follows the display.
#include "graphics/display.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/input.h"
#include "graphics/redraw.h"
#include "host/out_of_memory.h"
#include "platform/replay/run_tap.h"
#include "values/number_convert.h"

namespace kesto::gfx {

DisplayState gDisplay;
DisplayHooks displayHooks;

namespace {

// Both pointers are borrowed: attachWindow sets them, and resetDisplay forgets them without
// destroying anything.
platform::MainWindow* window = nullptr;
platform::EventQueue* events = nullptr;

constexpr double kLeastZoom = 1.0 / 32;

// The old block is released before the new one is allocated, so its contents are lost and the
// caller must refill the result. The size is checked in 64 bits before it is narrowed.
uint8_t* regrow(uint8_t* old, int64_t bytes) {
    if (bytes > INT32_MAX) mem::reportExhaustion();
    mem::release(old);
    return static_cast<uint8_t*>(mem::allocate(int32_t(bytes)));
}

// Buffers only grow. The three image buffers share one capacity, bufferPixels, so they must be
// regrown together; going from 640x480 (307200 pixels) to 320x320 (102400) keeps the larger
// blocks.
void growBuffers(int64_t pixels, int64_t cells) {
    if (pixels > gDisplay.bufferPixels) {
        gDrawingArea.pixels = regrow(gDrawingArea.pixels, pixels);
        gDisplay.frame.pixels = regrow(gDisplay.frame.pixels, pixels);
        gDisplay.scratch.pixels = regrow(gDisplay.scratch.pixels, pixels);
        // Every cell is recomposed next, but the bytes must not be undefined
        // before that (a paint can come first).
        std::memset(gDisplay.frame.pixels, kClearedDrawingAreaIndex, size_t(pixels));
        gDisplay.bufferPixels = pixels;
    }
    if (cells > gDisplay.dirtyCapacity) {
        gDisplay.dirtyCells = regrow(gDisplay.dirtyCells, cells);
        gDisplay.dirtyCapacity = cells;
    }
}

// Needed even when nothing was reallocated: a kept block may be larger than the display, and its
// rows are packed at the current width.
void setBufferSizes() {
    for (ImageBuffer* b : {&gDrawingArea, &gDisplay.frame, &gDisplay.scratch}) {
        b->width = gDisplay.width;
        b->height = gDisplay.height;
    }
}

int32_t zoomedLength(int32_t length, double zoom) { return values::roundToInt(length * zoom); }

// Client rectangle of the whole display, then the bands around it.
platform::Rect clipToClient(platform::Rect r, int32_t cw, int32_t ch) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, cw);
    r.bottom = std::min(r.bottom, ch);
    return r;
}

// The top and bottom bands span the whole client width, the side bands only the height between
// them, so none overlap. A 640x480 picture in an 800x600 client has offsets 80 and 60: the top
// band covers rows 0 to 60, the right one columns 720 to 800. Where the picture exceeds the
// client, the offset is negative and the band is skipped.
void fillBands() {
    const DisplayState& d = gDisplay;
    const int32_t cw = d.entry.clientWidth, ch = d.entry.clientHeight;
    const int32_t l = d.offsetX, t = d.offsetY, r = d.offsetX + d.zoomedWidth, b = d.offsetY + d.zoomedHeight;
    const platform::PaletteEntry colour = d.fullScreen ? platform::PaletteEntry{} : d.entry.background;
    const platform::Rect bands[] = {{0, 0, cw, t}, {0, b, cw, ch}, {0, t, l, b}, {r, t, cw, b}};
    for (const platform::Rect& band : bands) {
        const platform::Rect clipped = clipToClient(band, cw, ch);
        if (!clipped.empty()) window->fillClient(clipped, colour);
    }
}

// Called once zoom, zoomed size and offsets agree, and before painting, so the window and the run
// tap know the placement that the following frames use.
void publishPlacement() {
    if (!window) return;
    const DisplayState& d = gDisplay;
    const platform::DisplayPlacement placement{
        {d.width, d.height}, d.zoom, {d.zoomedWidth, d.zoomedHeight}, {d.offsetX, d.offsetY}};
    platform::runTap().setPlacement(placement);
    window->setDisplayPlacement(placement);
}

void sizingCallback(platform::SizingEdge edge, platform::Rect& proposed) {
    if (!dialogModeOn()) correctSizing(edge, proposed);
}

}  // namespace

bool dialogModeOn() { return displayHooks.dialogMode && displayHooks.dialogMode(); }

void attachWindow(platform::MainWindow* w, platform::EventQueue* e) {
    window = w;
    events = e;
    if (window) window->setCallbacks({&sizingCallback, &inputCursorAt});
}
platform::MainWindow* attachedWindow() { return window; }
platform::EventQueue* attachedEvents() { return events; }

bool setDisplayCells(int32_t across, int32_t up) {
    across = std::max(across, 1);
    up = std::max(up, 1);
    // Limits each side to 2097151 cells so that the pixel sizes below fit in 32 bits. The product
    // of the sides is formed in 64 bits and checked again in regrow.
    if (int64_t(across) * kCellPixels > INT32_MAX / kCellPixels || int64_t(up) * kCellPixels > INT32_MAX / kCellPixels)
        mem::reportExhaustion();
    DisplayState& d = gDisplay;
    // Must be worked out before the new counts overwrite the old ones.
    const bool changed = across != d.cellsAcross || up != d.cellsUp;
    d.cellsAcross = across;
    d.cellsUp = up;
    d.width = across * kCellPixels;
    d.height = up * kCellPixels;
    growBuffers(int64_t(d.width) * d.height, int64_t(across) * up);
    setBufferSizes();
    // At a new width the rows are packed differently, so old pixels would appear scrambled. A call
    // with the same size keeps the drawing area.
    if (changed) {
        std::memset(gDrawingArea.pixels, kClearedDrawingAreaIndex, size_t(int64_t(d.width) * d.height));
        rebuildZoomTables();
    }
    // The display stays uncentred until recomputeZoom works out the offsets.
    d.offsetX = d.offsetY = 0;
    markAllCellsDirty();
    return changed;
}

// The tighter side decides, and the result is cut down to a whole step. A 1000x700 client for
// 640x480 gives min(1.569, 1.467), hence 46/32 = 1.4375 in a window and 5/4 = 1.25 in full screen.
double zoomForClient(platform::Size client, int32_t width, int32_t height, bool fullScreen) {
    // The +4 lets a client a few pixels short of the display keep its zoom.
    double z = std::min(double(client.width + 4) / width, double(client.height + 4) / height);
    const double steps = fullScreen ? 4 : 32;
    z = std::trunc(z * steps) / steps;
    // A tiny client would otherwise truncate to zero, and rebuildZoomTables divides by the zoom.
    return std::max(z, kLeastZoom);
}

void rebuildZoomTables() {
    DisplayState& d = gDisplay;
    d.zoomedWidth = zoomedLength(d.width, d.zoom);
    d.zoomedHeight = zoomedLength(d.height, d.zoom);
    d.zoomedPitch = (d.zoomedWidth + 3) & ~3;
    d.zoomActive = d.zoomedWidth != d.width || d.zoomedHeight != d.height;
    ZoomTables& t = d.tables;
    // The tables keep stale contents here, so readers must test zoomActive first.
    if (!d.zoomActive) return;
    t.forwardX.resize(size_t(d.width));
    t.forwardY.resize(size_t(d.height));
    t.inverseX.resize(size_t(d.zoomedWidth));
    t.inverseY.resize(size_t(d.zoomedHeight));
    // Rounding can land one past the end, hence the clamp: at zoom 0.5, column 639 of 640 gives
    // 319.5, which rounds to 320, while the last zoomed column is 319.
    for (int32_t i = 0; i < d.width; ++i) t.forwardX[size_t(i)] = std::min(values::roundToInt(i * d.zoom), d.zoomedWidth - 1);
    for (int32_t i = 0; i < d.height; ++i) t.forwardY[size_t(i)] = std::min(values::roundToInt(i * d.zoom), d.zoomedHeight - 1);
    for (int32_t i = 0; i < d.zoomedWidth; ++i) t.inverseX[size_t(i)] = std::min(values::roundToInt(i / d.zoom), d.width - 1);
    for (int32_t i = 0; i < d.zoomedHeight; ++i) {
        const int32_t row = std::min(values::roundToInt(i / d.zoom), d.height - 1);
        // The frame is stored bottom row first, so a row counted from the top becomes the offset
        // of its stored row. For 640x480, row 0 gives 479 x 640 = 306560.
        t.inverseY[size_t(i)] = (d.height - 1 - row) * d.width;
    }
}

void updateClientSize() {
    if (!window) return;
    DisplayState& d = gDisplay;
    const platform::Rect r = window->windowRect();
    d.entry.x = r.left;
    d.entry.y = r.top;
    d.entry.width = r.width();
    d.entry.height = r.height();
    platform::Size client = d.screen;
    // In full screen the client is the whole screen, and the window centre is left alone so that
    // windowRectForDisplay can still place the window where it was.
    if (!d.fullScreen) {
        d.windowCentre = {r.left + r.width() / 2, r.top + r.height() / 2};
        client = window->clientSize();
    }
    d.entry.clientWidth = client.width;
    d.entry.clientHeight = client.height;
}

void recomputeZoom() {
    DisplayState& d = gDisplay;
    if (!window) return;
    updateClientSize();
    d.zoom = zoomForClient({d.entry.clientWidth, d.entry.clientHeight}, d.width, d.height, d.fullScreen);
    // A maximised or full-screen zoom must not replace the one that windowRectForDisplay uses to
    // size the normal window.
    if (!d.fullScreen && window->state() == platform::WindowState::Normal) d.savedZoom = d.zoom;
    // Comparing sizes is enough: sides are multiples of 32 and zoomForClient yields multiples of
    // 1/32, so another zoom always gives another size.
    if (zoomedLength(d.width, d.zoom) != d.zoomedWidth || zoomedLength(d.height, d.zoom) != d.zoomedHeight)
        rebuildZoomTables();
    // May be negative: a client 638 wide still gets zoom 1 for a width of 640, and the offset of
    // -1 cuts one column off each side.
    d.offsetX = (d.entry.clientWidth - d.zoomedWidth) / 2;
    d.offsetY = (d.entry.clientHeight - d.zoomedHeight) / 2;
    publishPlacement();
    paint();
}

platform::Rect windowRectForDisplay() {
    const DisplayState& d = gDisplay;
    platform::Size client{values::ceilToInt(d.width * d.savedZoom), values::ceilToInt(d.height * d.savedZoom)};
    client.width = std::min(client.width, d.screen.width);
    client.height = std::min(client.height, d.screen.height);
    platform::Size outer = window ? window->windowSizeForClient(client) : client;
    if (window && window->statusVisible()) outer.height += window->statusBarHeight();
    outer.width = std::min(outer.width, d.screen.width);
    outer.height = std::min(outer.height, d.screen.height);
    const int32_t left = std::max(d.windowCentre.x - outer.width / 2, 0);
    const int32_t top = std::max(d.windowCentre.y - outer.height / 2, 0);
    return {left, top, left + outer.width, top + outer.height};
}

// Snaps the mean of both axis zooms to the nearest step, then moves edges to fit. A proposed
// 1000x700 client for 640x480 averages 1.51, which snaps to 1.5 or 960x720, so dx is 40 and dy is
// -20.
void correctSizing(platform::SizingEdge edge, platform::Rect& proposed) {
    if (!window) return;
    const DisplayState& d = gDisplay;
    const platform::Rect now = window->windowRect();
    const platform::Size client = window->clientSize();  // the status bar counts as frame
    const int32_t pcw = proposed.width() - (now.width() - client.width);
    const int32_t pch = proposed.height() - (now.height() - client.height);
    double z = (double(pch) / d.height + double(pcw) / d.width) / 2;
    const double steps = d.fullScreen ? 4 : 32;
    z = std::max(std::nearbyint(z * steps) / steps, kLeastZoom);
    const int32_t dx = pcw - values::truncToInt(d.width * z + 0.01);
    const int32_t dy = pch - values::truncToInt(d.height * z + 0.01);
    using E = platform::SizingEdge;
    // The opposite edges stay put. Dragging a single edge must also change the other axis to keep
    // the proportions: Left and Top move the left and top edges, Right and Bottom the other two.
    switch (edge) {
        case E::Left: case E::Top: case E::TopLeft: case E::BottomLeft: proposed.left += dx; break;
        case E::Right: case E::Bottom: case E::TopRight: case E::BottomRight: proposed.right -= dx; break;
    }
    switch (edge) {
        case E::Left: case E::Top: case E::TopLeft: case E::TopRight: proposed.top += dy; break;
        case E::Right: case E::Bottom: case E::BottomLeft: case E::BottomRight: proposed.bottom -= dy; break;
    }
}

// Every frame the window is given is also hashed for recordings and checks.
static void presentRegion(const platform::FrameRegion& region) {
    platform::runTap().frame(region);
    window->present(region);
}

void transferRectangle(const DirtyRect& r) {
    if (!window) return;
    const DisplayState& d = gDisplay;
    if (!d.zoomActive) {
        platform::FrameRegion region;
        // Unzoomed pixels are sent straight from the frame. A region starts at its lowest row
        // because storage is bottom-up: with bottom 32 in a 640x480 frame, that is row 448.
        region.pixels = d.frame.pixels + int64_t(d.height - r.bottom) * d.width + r.left;
        region.width = r.right - r.left;
        region.height = r.bottom - r.top;
        region.pitch = d.width;
        region.destination = {d.offsetX + r.left, d.offsetY + r.top};
        presentRegion(region);
        return;
    }
    const ZoomTables& t = d.tables;
    // One source pixel more on each side, so that rounding never leaves a
    // seam of stale pixels between two transfers.
    const int32_t left = r.left < 1 ? 0 : t.forwardX[size_t(r.left - 1)];
    // The right edge is exclusive and one more column is looked up, so from width - 1 onwards the
    // index would leave the table. At zoom 1.25, columns 32 to 64 become zoomed columns 39 to 81.
    const int32_t right = r.right >= d.width - 1 ? d.zoomedWidth : t.forwardX[size_t(r.right + 1)];
    const int32_t top = r.top < 1 ? 0 : t.forwardY[size_t(r.top - 1)];
    const int32_t bottom = r.bottom >= d.height - 1 ? d.zoomedHeight : t.forwardY[size_t(r.bottom + 1)];
    const int32_t w = right - left, h = bottom - top;
    if (w <= 0 || h <= 0) return;
    const int32_t pitch = (w + 3) & ~3;
    DisplayState& m = gDisplay;
    // The buffer is kept between transfers and grows only when a larger rectangle comes.
    if (int64_t(pitch) * h > m.zoomBufferSize) {
        m.zoomBuffer = regrow(m.zoomBuffer, int64_t(pitch) * h);
        m.zoomBufferSize = int64_t(pitch) * h;
    }
    for (int32_t y = top; y < bottom; ++y) {
        // Output rows are written bottom-up like the frame, while y counts from the top.
        uint8_t* out = m.zoomBuffer + int64_t(bottom - 1 - y) * pitch;
        const uint8_t* source = d.frame.pixels + t.inverseY[size_t(y)];
        const int32_t* columns = t.inverseX.data() + left;
        for (int32_t x = 0; x < w; ++x) out[x] = source[columns[x]];
    }
    platform::FrameRegion region{m.zoomBuffer, w, h, pitch, {d.offsetX + left, d.offsetY + top}};
    presentRegion(region);
}

void paint() {
    if (!window) return;
    fillBands();
    // The whole display is marked dirty because the bands and the picture are both repainted; the
    // fields run left, right, top, bottom.
    gDisplay.dirty = {0, gDisplay.width, 0, gDisplay.height};
    redraw();
}

void firstShow() {
    // Set first because recomputeZoom paints and so calls redraw, which must already find the
    // window marked as shown. The window itself appears last, after that paint.
    gDisplay.windowShown = true;
    recomputeZoom();
    if (window) window->show(true);
}

// The raw buffers have to be released before the state is destroyed, since only its vectors and
// texts free themselves. Rebuilding it in place returns the capacities to zero, so the next
// setDisplayCells allocates afresh.
void resetDisplay() {
    DisplayState& d = gDisplay;
    mem::release(gDrawingArea.pixels);
    mem::release(d.frame.pixels);
    mem::release(d.scratch.pixels);
    mem::release(d.dirtyCells);
    mem::release(d.zoomBuffer);
    gDrawingArea = {};
    d.~DisplayState();
    new (&d) DisplayState();
    window = nullptr;
    events = nullptr;
}

}  // namespace kesto::gfx
