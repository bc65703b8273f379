// The run-time's own window icon and arrow cursor, and the hook through
// which icons become cursors on the main window's backend.
#include "graphics/window_images.h"

#include <cstring>

#include "host/resources.h"
#include "platform/backend.h"

namespace kesto::gfx {

namespace {

// Supplies the window's icon and arrow cursor from resources and turns icon cursor planes into
// backend cursors. loadWindowImages() has to run first: it stores the window and the made cursor
// in the two variables here, which cursorFromPlanes() and ownArrowCursor() then use.
platform::CursorHandle gOwnCursor;
platform::MainWindow* gCursorWindow = nullptr;

// One plane of 32 x 32 pixels at one bit each: 1024 / 8 = 128.
constexpr size_t kPlaneBytes = 128;

// Handles are numbers; the icon block keeps them as its cached cursor.
void* cursorFromPlanes(const CursorPlanes& planes) {
    // The window is borrowed, not owned, and must outlive the use of this hook.
    if (!gCursorWindow) return nullptr;
    const platform::CursorHandle h = gCursorWindow->createCursor(cursorImageOf(planes));
    return reinterpret_cast<void*>(static_cast<uintptr_t>(h.value));
}

}  // namespace

platform::CursorImage cursorImageOf(const CursorPlanes& planes) {
    platform::CursorImage image;
    image.andPlane = planes.andPlane;
    image.xorPlane = planes.xorPlane;
    image.hotSpot = {planes.hotX, planes.hotY};
    return image;
}

std::optional<std::array<uint8_t, kIconPixels>> ownIconPixels() {
    const std::span<const uint8_t> r = host::findResource("ICON", 1);
    if (r.size() != size_t(kIconPixels)) return std::nullopt;
    std::array<uint8_t, kIconPixels> pixels;
    std::memcpy(pixels.data(), r.data(), pixels.size());
    return pixels;
}

std::optional<platform::CursorImage> ownCursorImage() {
    const std::span<const uint8_t> r = host::findResource("CURSOR", 4);
    // Two hot spot bytes and two planes: 2 + 2 * 128 = 258.
    if (r.size() != 2 + 2 * kPlaneBytes) return std::nullopt;
    platform::CursorImage image;
    // The remainder keeps the hot spot inside the image: 33 becomes 1.
    image.hotSpot = {r[0] % 32, r[1] % 32};
    std::memcpy(image.andPlane.data(), r.data() + 2, kPlaneBytes);
    std::memcpy(image.xorPlane.data(), r.data() + 2 + kPlaneBytes, kPlaneBytes);
    return image;
}

void loadWindowImages(platform::MainWindow& window) {
    gCursorWindow = &window;
    systemImageHooks.makeCursor = &cursorFromPlanes;
    if (const auto pixels = ownIconPixels()) window.setIcon(window.createIcon(pixels->data()));
    const auto cursor = ownCursorImage();
    // A missing resource resets the handle, so none from an earlier window remains.
    gOwnCursor = cursor ? window.createCursor(*cursor) : platform::CursorHandle{};
}

platform::CursorHandle ownArrowCursor() { return gOwnCursor; }

}  // namespace kesto::gfx
