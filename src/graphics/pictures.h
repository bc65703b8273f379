// Pictures: images of palette indices of any size up to 32768 x 32768,
// shared and reference-counted. Like icons, a block made by the loader stays
// packed in the container until its pixels are first read.
#pragma once
#include <cstdint>

#include "graphics/icons.h"
#include "values/shared.h"
#include "values/stores.h"

namespace kesto::gfx {

inline constexpr int32_t kMaxPictureSide = 32768;

struct PictureData : values::SharedRecord {
    int32_t transparency = kUnclassified;
    int32_t width = kIconSide;   // 1..kMaxPictureSide
    int32_t height = kIconSide;
    uint8_t* pixels = nullptr;        // width x height, bottom row first; null while packed
    const uint8_t* stored = nullptr;  // while packed: the u32 length, then the stream

    int32_t pixelCount() const { return width * height; }

    // The empty picture: 32 x 32 transparent pixels.
    static PictureData* emptyRecord();
    static void destroy(PictureData* d);
};

class Picture : public values::SharedHandle<PictureData> {
public:
    Picture() = default;

    // Sides limited to 1..kMaxPictureSide; pixels uninitialised.
    static Picture create(int32_t width, int32_t height);
    // Loader: a packed block (sides limited as above) over the stored size
    // word and stream, which stay valid for the whole run.
    static Picture fromPacked(int32_t width, int32_t height, const uint8_t* sizeWord);

    int32_t width() const { return rec_->width; }
    int32_t height() const { return rec_->height; }

    // Pixels for reading, unpacked first.
    const uint8_t* pixels() const;
    void unpack() const;
    // Releases this handle's block for a new one of the given size (every
    // pixel is about to be written); returns its pixels.
    uint8_t* replaceWithNew(int32_t width, int32_t height);
    // Unpacks, then copies the block (pixels and class) unless this handle
    // is its only holder; returns the pixels for writing in place.
    uint8_t* makePrivate();

    Transparency classify() const;
};

void registerPictureHandlers();

}  // namespace kesto::gfx

namespace kesto::values {
extern ValueStore<gfx::Picture> pictureStore;
template <>
inline ValueStore<gfx::Picture>& storeOf<gfx::Picture>() { return pictureStore; }
}  // namespace kesto::values
