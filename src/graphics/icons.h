// Icons: 32 x 32 images of palette indices, shared and reference-counted.
// A block made by the loader stays packed in the container (class packed,
// count biased by packedBias) until something reads its pixels. The pixels
// of a block never change once it exists; new pixels mean a new block.
#pragma once
#include <array>
#include <cstdint>

#include "platform/icon_file.h"
#include "values/shared.h"
#include "values/stores.h"

namespace kesto::gfx {

struct ImageBuffer;

inline constexpr int32_t kIconSide = 32;
inline constexpr int32_t kIconPixels = kIconSide * kIconSide;

// Transparency class of an icon or picture.
enum Transparency : int32_t {
    kOpaque = 0,         // no pixel is 0 or 1
    kSeeThrough = 1,     // some transparent or shadow pixels
    kInvisible = 2,      // every pixel 0
    kUnclassified = 3,   // not drawn yet
    kPacked = 4,         // still packed in the container
};

// Classes of n pixels (0, 1 or 2).
Transparency classifyPixels(const uint8_t* pixels, int32_t n);

struct IconData : values::SharedRecord {
    int32_t transparency = kUnclassified;
    void* systemIcon = nullptr;    // backend handles, made on first request
    void* systemCursor = nullptr;
    uint8_t* pixels = nullptr;     // kIconPixels, bottom row first; null while packed
    const uint8_t* stored = nullptr;  // while packed: the u32 length, then the stream

    static IconData* emptyRecord();
    static void destroy(IconData* d);
};

class Icon : public values::SharedHandle<IconData> {
public:
    Icon() = default;

    // New block (count 1, unclassified) with a fresh pixel buffer that the
    // caller fills.
    static Icon create();
    // Loader: a packed block over the stored size word and stream, which
    // must stay valid for the whole run (they live in the container).
    static Icon fromPacked(const uint8_t* sizeWord);

    // Pixels for reading, unpacked first.
    const uint8_t* pixels() const;
    // Unpacks a packed block in place (every handle of it sees the result).
    void unpack() const;
    // Gives this handle a block of its own unless it is the only holder;
    // the pixels are not copied (every one is about to be replaced).
    uint8_t* pixelsForOverwrite();

    // The class, computed from the pixels when still unclassified.
    Transparency classify() const;
};

// Draws the icon into the 32 x 32 square of cell (column, row) of an 8-bit
// frame (bottom row first): opaque icons are copied, see-through ones keep
// the frame where a pixel is 0 and darken it where a pixel is 1, invisible
// ones draw nothing. Classifies an unclassified icon on the way. The part of
// the square outside the frame is skipped.
void drawIconIntoCell(const Icon& icon, const ImageBuffer& frame, int32_t column, int32_t row);
// The same over `under`, an image of the frame's size, in place of what the
// frame holds: the cell ends as if `under`'s cell had been copied into the
// frame first, in one pass.
void drawIconOverImage(const Icon& icon, const ImageBuffer& frame, const uint8_t* under, int32_t column,
                       int32_t row);

// The 32 x 32 square of the drawing area with its bottom-left corner at
// pixel (x, y); the visible part is centred in an otherwise transparent
// icon, and nothing visible gives the empty icon.
Icon iconFromDrawingArea(const ImageBuffer& area, int32_t x, int32_t y);

// --- system icon and cursor ----------------------------------------------
// The pixels as plain data in the shapes the platform asks for; the backend
// turns them into handles.

inline constexpr int32_t kIconFileSize = platform::kIconFileSize;
using IconFile = platform::IconFile;
// An icon file of one 32 x 32 8-bit image with its palette and mask.
IconFile iconFileBytes(const Icon& icon);

struct CursorPlanes {
    std::array<uint8_t, 128> andPlane{};  // top row first, leftmost pixel in the high bit
    std::array<uint8_t, 128> xorPlane{};
    int32_t hotX = 16, hotY = 16;         // from the left and from the top
};
CursorPlanes cursorPlanes(const Icon& icon);

// Backend hooks; null (the default) means the platform makes no handles.
struct SystemImageHooks {
    void* (*makeIcon)(const IconFile& file) = nullptr;
    void* (*makeCursor)(const CursorPlanes& planes) = nullptr;
    void (*destroyIcon)(void* handle) = nullptr;
    void (*destroyCursor)(void* handle) = nullptr;
};
extern SystemImageHooks systemImageHooks;

// Cached on the block; null when the platform cannot make one.
void* systemIcon(const Icon& icon);
void* systemCursor(const Icon& icon);

// Element handlers of icon expressions and the icon type's variable handlers.
void registerIconHandlers();

}  // namespace kesto::gfx

namespace kesto::values {
// The icon table: the container's icons, then global and local variables.
extern ValueStore<gfx::Icon> iconStore;
template <>
inline ValueStore<gfx::Icon>& storeOf<gfx::Icon>() { return iconStore; }
}  // namespace kesto::values
