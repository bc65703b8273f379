// Dirty cells and the dirty rectangle, composition of the dirty cells into
// the frame, and the redraw that carries the title, the status line and the
// changed rectangle over to the window.
#include "graphics/redraw.h"

#include <algorithm>
#include <cstring>

#include "dialogs/console.h"
#include "graphics/display.h"
#include "graphics/maps.h"

namespace kesto::gfx {

// Tracks which map cells need repainting and turns them into a changed rectangle of the frame for
// the window. Callers only set cell flags; composeDirtyCells later joins the flagged cells to the
// rectangle, lets the sprite hooks queue what lies over them, and paints in layers from back to
// front. redraw then transfers the rectangle and empties it. Flags, rectangle and frame all live
// in gDisplay, and cell rows count from the bottom while the rectangle counts from the top.
SpriteHooks spriteHooks;

namespace {

bool insideDisplay(int32_t column, int32_t row) {
    return column >= 0 && column < gDisplay.cellsAcross && row >= 0 && row < gDisplay.cellsUp;
}
uint8_t& dirtyFlag(int32_t column, int32_t row) {
    return gDisplay.dirtyCells[column + int64_t(row) * gDisplay.cellsAcross];
}

// Joins the cell's square to the dirty rectangle (top-down rows).
void extendRectangle(int32_t column, int32_t row) {
    DirtyRect& r = gDisplay.dirty;
    const int32_t left = column * kCellPixels;
    // Flips the row: with a height of 640, row 0 covers 608 to 640 and row 19 covers 0 to 32.
    const int32_t top = gDisplay.height - (row + 1) * kCellPixels;
    r.left = std::min(r.left, left);
    r.right = std::max(r.right, left + kCellPixels);
    r.top = std::min(r.top, top);
    r.bottom = std::max(r.bottom, top + kCellPixels);
}

void processCell(int32_t column, int32_t row) {
    extendRectangle(column, row);
    if (spriteHooks.queueOverCell) spriteHooks.queueOverCell(column, row);
}

// The bounds are inside out, so the first square joined sets all four edges by itself.
void emptyRectangle() { gDisplay.dirty = {gDisplay.width, 0, gDisplay.height, 0}; }

// Icons still packed or unclassified may have see-through pixels.
bool mayShowBackground(const Icon& icon) { return icon->transparency != kOpaque; }

void copyBackground(int32_t column, int32_t row) {
    const ImageBuffer& f = gDisplay.frame;
    // The offset comes from the frame's width but indexes both buffers, so the drawing area must
    // share the frame's layout.
    const int64_t offset = int64_t(row) * kCellPixels * f.width + int64_t(column) * kCellPixels;
    for (int32_t y = 0; y < kCellPixels; ++y)
        std::memcpy(f.pixels + offset + int64_t(y) * f.width, gDrawingArea.pixels + offset + int64_t(y) * f.width,
                    kCellPixels);
}

// The icon a cell shows; the main map always has the display's size, but a
// cell it lacks shows nothing rather than reading past it.
const Icon* cellIcon(const Map& map, int32_t column, int32_t row) {
    return map.contains(column, row) ? &map.cell(column, row).icon : nullptr;
}

}  // namespace

void markCellsDirty(int32_t a, int32_t b, int32_t c, int32_t d) {
    if (!gDisplay.dirtyCells) return;
    a = std::max(a, 0);
    b = std::max(b, 0);
    c = std::min(c, gDisplay.cellsAcross - 1);
    d = std::min(d, gDisplay.cellsUp - 1);
    for (int32_t row = b; row <= d; ++row)
        for (int32_t column = a; column <= c; ++column) dirtyFlag(column, row) = 1;
}

void markPixelsDirty(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // The end pixel counts too: x from 40 to 72 marks columns 1 and 2, and 0 to 32 marks columns 0
    // and 1.
    markCellsDirty(x1 / kCellPixels, y1 / kCellPixels, x2 / kCellPixels, y2 / kCellPixels);
}

void markAllCellsDirty() {
    if (gDisplay.dirtyCells)
        std::memset(gDisplay.dirtyCells, 1, size_t(int64_t(gDisplay.cellsAcross) * gDisplay.cellsUp));
}

bool cellDirty(int32_t column, int32_t row) { return insideDisplay(column, row) && dirtyFlag(column, row); }

void markCoveredCell(int32_t column, int32_t row) {
    if (!insideDisplay(column, row) || dirtyFlag(column, row)) return;
    // The flag is set before processing because the sprite hook can come back here for the same
    // cell; the flag is what ends that recursion.
    dirtyFlag(column, row) = 1;
    processCell(column, row);
}

void composeDirtyCells() {
    DisplayState& d = gDisplay;
    if (!d.dirtyCells || !d.frame.pixels) return;
    const int32_t across = d.cellsAcross, up = d.cellsUp;
    // From the last cell back, as the sprites over them are queued in this order.
    for (int32_t row = up; row-- > 0;)
        for (int32_t column = across; column-- > 0;)
            if (dirtyFlag(column, row)) processCell(column, row);
    const Map& map = values::mapStore.get(0);
    const bool nothingBehind =
        !spriteHooks.drawBehind || (spriteHooks.anyQueuedBehind && !spriteHooks.anyQueuedBehind());
    if (nothingBehind) {
        // Nothing goes between the background and the icons: one pass a cell.
        for (int32_t row = 0; row < up; ++row)
            for (int32_t column = 0; column < across; ++column) {
                uint8_t& flag = dirtyFlag(column, row);
                if (!flag) continue;
                flag = 0;
                if (const Icon* icon = cellIcon(map, column, row))
                    drawIconOverImage(*icon, d.frame, gDrawingArea.pixels, column, row);
                else
                    copyBackground(column, row);
            }
        if (spriteHooks.drawInFront) spriteHooks.drawInFront();
        return;
    }
    for (int32_t row = 0; row < up; ++row)
        for (int32_t column = 0; column < across; ++column) {
            if (!dirtyFlag(column, row)) continue;
            const Icon* icon = cellIcon(map, column, row);
            if (!icon || mayShowBackground(*icon)) copyBackground(column, row);
        }
    if (spriteHooks.drawBehind) spriteHooks.drawBehind();
    for (int32_t row = 0; row < up; ++row)
        for (int32_t column = 0; column < across; ++column) {
            uint8_t& flag = dirtyFlag(column, row);
            if (!flag) continue;
            flag = 0;
            if (const Icon* icon = cellIcon(map, column, row)) drawIconIntoCell(*icon, d.frame, column, row);
        }
    if (spriteHooks.drawInFront) spriteHooks.drawInFront();
}

void redraw() {
    DisplayState& d = gDisplay;
    if (dialogs::consoleMode()) {
        if (d.titleChanged) {
            d.titleChanged = false;
            dialogs::applyConsoleTitle();
        }
        setRedrawCountdown(kRedrawPeriod);
        return;
    }
    if (!d.windowShown) return firstShow();
    const bool dialog = dialogModeOn();
    // While dialog mode is on, cell flags and rectangle are kept, so the changes appear with a
    // later redraw.
    if (!dialog) composeDirtyCells();
    if (d.titleChanged) applyTitleChange();
    if (d.statusChanged) applyStatusChange();
    if (!d.dirty.empty() && !dialog) {
        transferRectangle(d.dirty);
        emptyRectangle();
    }
    // Restarts the count after any redraw that gets here, so the next automatic one comes on the
    // fourth tick from now.
    setRedrawCountdown(kRedrawPeriod);
}

}  // namespace kesto::gfx
