// Mouse positions and buttons, click flags, and the cursor regions.
#include "graphics/input_mouse.h"

#include <algorithm>
#include <cmath>

namespace kesto::gfx {

// Keeps the mouse state that programs read and finds the cursor region under a position. Mouse
// events go through mouseEvent, which updates the buttons and click flags and records the position
// in screen and client pixels; updateMouseCells later turns the client position into cells.
// Regions are searched in display pixels, so regionCursorAt first converts the client position
// with displayPixelAt.
MouseState gMouse;
CursorRegions gCursorRegions;

namespace {

constexpr double kCell = 32.0;

void takePosition(platform::Point screen, platform::WindowHandle current, platform::InputDevices* system) {
    gMouse.screen = screen;
    gMouse.client = system ? system->screenToClient(current, screen) : screen;
    gMouse.fresh = true;
}

// Outside the client area only the button named by the event changes, and no click flag is set.
// The position is taken as screen pixels already.
void nonClientButton(const platform::Event& e, platform::WindowHandle current, platform::InputDevices* system) {
    const bool down = e.kind != platform::EventKind::ButtonUp;
    if (e.button == platform::MouseButton::Left) gMouse.leftDown = down;
    if (e.button == platform::MouseButton::Right) gMouse.rightDown = down;
    takePosition(e.position, current, system);
}

void clientMouse(const platform::Event& e, platform::WindowHandle current, platform::InputDevices* system) {
    using platform::EventKind;
    using platform::MouseButton;
    const bool left = e.button == MouseButton::Left, right = e.button == MouseButton::Right;
    if (e.kind == EventKind::DoubleClick) {  // a double-click is also a press
        gMouse.leftDoubleClick |= left;
        gMouse.rightDoubleClick |= right;
    }
    // The flags are only ever set here, so a click outlasts the release and later moves until
    // takeFlag clears it.
    if (e.kind == EventKind::DoubleClick || e.kind == EventKind::ButtonDown) {
        gMouse.leftClick |= left;
        gMouse.rightClick |= right;
    }
    // Both states come from the event's button mask, so even a mouse move corrects a press or
    // release that was not seen.
    gMouse.leftDown = (e.buttons & platform::kLeftButtonBit) != 0;
    gMouse.rightDown = (e.buttons & platform::kRightButtonBit) != 0;
    // The position is relative to the event's window, which need not be the current one, hence the
    // way through screen pixels.
    const platform::Point screen = system ? system->clientToScreen(e.window, e.position) : e.position;
    takePosition(screen, current, system);
}

}  // namespace

void mouseCellsAt(platform::Point client, const MouseFrame& frame, double& x, double& y) {
    if (frame.plain) {
        x = client.x / kCell;
        y = (double(frame.clientHeight) - client.y - 1) / kCell;
        return;
    }
    // With zoom 2 and offsetX 10, client x 74 gives 64 / 2 / 32 = 1 cell. The - 1 in y makes the
    // bottom pixel row 0: with height 480, no offset and zoom 1, client y 479 gives 0.
    x = (double(client.x) - frame.offsetX) / frame.zoom / kCell;
    y = (double(frame.zoomedHeight) + frame.offsetY - client.y - 1) / frame.zoom / kCell;
}

void mouseEvent(const platform::Event& event, platform::WindowHandle current, platform::InputDevices* system) {
    using platform::EventKind;
    switch (event.kind) {
        case EventKind::ButtonDown:
        case EventKind::ButtonUp:
        case EventKind::DoubleClick:
            if (event.nonClient) return nonClientButton(event, current, system);
            return clientMouse(event, current, system);
        case EventKind::MouseMove: return clientMouse(event, current, system);
        default: return;
    }
}

void updateMouseCells(const MouseFrame& frame, platform::WindowHandle current, platform::InputDevices* system) {
    // Without a system the last known position is kept. The fresh flag is not cleared here.
    if (!gMouse.fresh && system) {
        gMouse.screen = system->cursorPosition();
        gMouse.client = system->screenToClient(current, gMouse.screen);
    }
    mouseCellsAt(gMouse.client, frame, gMouse.x, gMouse.y);
}

bool takeFlag(bool& flag) {
    const bool was = flag;
    flag = false;
    return was;
}

void CursorRegions::add(const CursorRegion& r) {
    // Regions that only partly overlap the new one stay; at() searches from the back, so the new
    // one wins where they meet. Adding can move the storage, so a pointer from at() must not be
    // kept across an add or a clear.
    std::erase_if(regions_, [&](const CursorRegion& old) {
        return old.left >= r.left && old.right <= r.right && old.bottom >= r.bottom && old.top <= r.top;
    });
    if (regions_.size() == regions_.capacity()) regions_.reserve(regions_.size() + kGrowth);
    regions_.push_back(r);
}

const CursorRegion* CursorRegions::at(int64_t px, int64_t py) const {
    for (auto it = regions_.rbegin(); it != regions_.rend(); ++it)
        if (it->left <= px && px < it->right && it->bottom <= py && py < it->top) return &*it;
    return nullptr;
}

bool displayPixelAt(platform::Point client, const MouseFrame& frame, int64_t& px, int64_t& py) {
    const int32_t right = frame.offsetX + frame.zoomedWidth, bottom = frame.offsetY + frame.zoomedHeight;
    const bool inside = client.x >= frame.offsetX && client.x < right && client.y >= frame.offsetY && client.y < bottom;
    if (!inside) {
        // An empty display area is refused even in full screen, because std::clamp needs an upper
        // limit that is not below the lower one; a width of 0 would make right - 1 smaller than
        // offsetX.
        if (!frame.fullScreen || frame.zoomedWidth <= 0 || frame.zoomedHeight <= 0) return false;
        client.x = std::clamp(client.x, frame.offsetX, right - 1);
        client.y = std::clamp(client.y, frame.offsetY, bottom - 1);
    }
    px = int64_t(std::nearbyint((double(client.x) - frame.offsetX) / frame.zoom));
    py = int64_t(std::nearbyint((double(frame.zoomedHeight) + frame.offsetY - client.y) / frame.zoom));
    return true;
}

void* regionCursorAt(platform::Point client, const MouseFrame& frame) {
    int64_t px = 0, py = 0;
    if (!displayPixelAt(client, frame, px, py)) return nullptr;
    const CursorRegion* r = gCursorRegions.at(px, py);
    return r ? r->cursor : nullptr;
}

void resetMouse() {
    gMouse = MouseState{};
    gCursorRegions.clear();
}

}  // namespace kesto::gfx
