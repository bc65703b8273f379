// Mouse state of the run-time: positions in pixels and in cells, button
// states, the click flags that the program reads and clears, and the cursor
// regions that programs attach to rectangles of the display.
#pragma once
#include <cstdint>
#include <vector>

#include "graphics/icons.h"
#include "host/memory.h"
#include "platform/events.h"
#include "platform/geometry.h"
#include "platform/input.h"

namespace kesto::gfx {

struct MouseState {
    platform::Point screen;  // screen pixels
    platform::Point client;  // client pixels of the current window
    bool fresh = false;      // a mouse message came since the last tick
    // The position and cells were last read from the cursor, and what they
    // were computed from is remembered (input.cpp): a later update may
    // keep them while none of it changes.
    bool settled = false;
    double x = 0, y = 0;     // cells, y upward
    bool leftDown = false, rightDown = false;
    bool leftClick = false, rightClick = false;
    bool leftDoubleClick = false, rightDoubleClick = false;
};

extern MouseState gMouse;

// Where the display lies in the window the mouse is measured in. While a
// dialog or another window is current, cells count from that window's
// bottom-left corner without zoom (`plain`).
struct MouseFrame {
    bool plain = false;
    int32_t clientHeight = 0;  // of the current window, for the plain case
    double zoom = 1.0;
    int32_t offsetX = 0, offsetY = 0;
    int32_t zoomedWidth = 0, zoomedHeight = 0;
    bool fullScreen = false;
};

// Mouse x and y in cells for a client position; not rounded.
void mouseCellsAt(platform::Point client, const MouseFrame& frame, double& x, double& y);

// The effect of a mouse event on the state. `current` is the window the
// client position is measured in.
void mouseEvent(const platform::Event& event, platform::WindowHandle current, platform::InputDevices* system);

// End of a pump round: a stale position is read from the system cursor;
// then the cells follow the client position.
void updateMouseCells(const MouseFrame& frame, platform::WindowHandle current, platform::InputDevices* system);

// Reads and clears a click flag.
bool takeFlag(bool& flag);

// --- cursor regions ------------------------------------------------------

// A rectangle of display pixels (y upward; left and bottom inclusive) with
// the cursor made for it; a null cursor stands for the arrow. The region
// holds the icon because the icon's block owns the cursor: a program that
// drops its icon must not leave the region with a destroyed cursor.
struct CursorRegion {
    int64_t left = 0, bottom = 0, right = 0, top = 0;
    void* cursor = nullptr;
    Icon icon;
};

class CursorRegions {
public:
    static constexpr size_t kGrowth = 64;
    // Replaces the regions lying wholly inside the new one and appends it.
    void add(const CursorRegion& region);
    // The newest region containing the display pixel, or null.
    const CursorRegion* at(int64_t px, int64_t py) const;
    const std::vector<CursorRegion, mem::Allocator<CursorRegion>>& all() const { return regions_; }
    void clear() { regions_.clear(); }

private:
    std::vector<CursorRegion, mem::Allocator<CursorRegion>> regions_;
};

extern CursorRegions gCursorRegions;

// The display pixel under a client position: false when it lies outside
// the displayed area in window mode; in full screen it is clamped inside.
bool displayPixelAt(platform::Point client, const MouseFrame& frame, int64_t& px, int64_t& py);

// The region cursor for a client position; null for the class cursor. The
// arrow found in a region ends the search like no region at all.
void* regionCursorAt(platform::Point client, const MouseFrame& frame);

void resetMouse();

}  // namespace kesto::gfx
