// The run-time's own window icon and arrow cursor (its resources ICON 1 and
// CURSOR 4), and region cursors made on the backend from icon cursor planes.
#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include "graphics/icons.h"
#include "platform/window.h"

namespace kesto::gfx {

// The planes and hot spot the window system takes.
platform::CursorImage cursorImageOf(const CursorPlanes& planes);

// The resources, parsed; nothing when missing or of the wrong size.
std::optional<std::array<uint8_t, kIconPixels>> ownIconPixels();
std::optional<platform::CursorImage> ownCursorImage();

// At window creation: shows the own icon on the window and makes the own
// arrow cursor; sets the hook that makes region cursors on this window.
void loadWindowImages(platform::MainWindow& window);
// The own arrow cursor of the current window (full screen shows it); no
// handle before loadWindowImages or without the resource.
platform::CursorHandle ownArrowCursor();

}  // namespace kesto::gfx
