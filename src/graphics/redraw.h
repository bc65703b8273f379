// Redraw, timer tick and message pump: dirty cells and the dirty rectangle,
// the composition of drawing area, sprites behind, map icons and sprites in
// front into the frame, the tick with its fixed order of services, and the
// pump through which waits and loops let time pass.
#pragma once
#include <cstdint>

#include "platform/events.h"

namespace kesto::gfx {

inline constexpr int32_t kRedrawPeriod = 4;  // ticks between automatic redraws

// --- dirty cells ----------------------------------------------------------

// Columns a..c and rows b..d inclusive, clipped to the main map.
void markCellsDirty(int32_t a, int32_t b, int32_t c, int32_t d);
// Display pixels x1, y1, x2, y2 (bottom-up), each divided by 32.
void markPixelsDirty(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void markAllCellsDirty();
// During composition: a cell covered by a queued sprite. A cell not yet
// dirty is marked and processed at once (its square joins the rectangle,
// and sprites over it are queued in turn).
void markCoveredCell(int32_t column, int32_t row);
bool cellDirty(int32_t column, int32_t row);

// --- hooks of the later layers and services --------------------------------

// The sprite engine's part of the composition and of the tick. Empty
// entries draw and move nothing.
struct SpriteHooks {
    // Queue every visible sprite not yet queued whose picture overlaps the
    // cell, calling markCoveredCell for each cell its picture covers.
    void (*queueOverCell)(int32_t column, int32_t row) = nullptr;
    void (*drawBehind)() = nullptr;   // queued sprites with a negative level, in queue order
    bool (*anyQueuedBehind)() = nullptr;  // whether drawBehind has anything to draw
    void (*drawInFront)() = nullptr;  // the others, in queue order; then empty the queue
    void (*advance)() = nullptr;      // tick: move moving sprites, then animate those at rest
    void (*startOfRun)() = nullptr;   // make sprite 0 visible
};
extern SpriteHooks spriteHooks;

// Services the tick calls, in this order. Empty entries are skipped; the
// data-file idle counter is wired by default.
struct TickHooks {
    void (*markMouseStale)() = nullptr;
    void (*joysticks)() = nullptr;  // count down each polling counter, mark readings stale
    void (*sound)() = nullptr;
    void (*music)() = nullptr;
    void (*cdAudio)() = nullptr;
    void (*dataFiles)() = nullptr;
    // host::TickWork bits of the entries above whose services keep their
    // bit of host::tickWork: while it is clear the tick skips them. An
    // entry without its bit here is called every tick.
    uint32_t gated = 0;
};
extern TickHooks tickHooks;

// What the pump asks of the keyboard and mouse code.
struct InputHooks {
    void (*applyLockKeys)() = nullptr;
    // True when the filter consumed the event.
    bool (*filter)(const platform::Event& event) = nullptr;
    // When the mouse position is stale: read the cursor and compute the
    // position in cells.
    void (*refreshMouse)() = nullptr;
};
extern InputHooks inputHooks;

// --- redraw, tick, pump -----------------------------------------------------

void redraw();
// Composes the dirty cells into the frame (step 3 of the redraw); exposed
// for the benchmark and tests.
void composeDirtyCells();
void tick();
void pumpMessages(bool wait);
void waitTicks(int32_t n);
bool timerPending();

int32_t redrawCountdown();
void setRedrawCountdown(int32_t n);
// The pause state: on while the user has pressed the Pause key.
bool paused();
void setPaused(bool on);

// Start of the run: buffers for the main map, all cells dirty, the pump
// hooks of the engine, the timer. stopDisplayRun stops the timer and leaves
// full screen; both need a window attached to reach the platform.
void startDisplayRun();
void stopDisplayRun();

}  // namespace kesto::gfx
