// Picture records: the empty picture, new and packed blocks, unpacking on
// first read, copy on write; the picture table and the picture type's
// variable handlers.
#include "graphics/pictures.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/type_handlers.h"
#include "graphics/packed_pixels.h"
#include "host/memory.h"

namespace kesto::values {
// Makes the blocks behind picture handles and settles when they are unpacked, copied or released.
// A block starts either with pixels allocated but not yet filled, or packed, holding only a
// pointer to its stored stream. Reads go through unpack, which fills the record in place for all
// its holders; writes go through makePrivate, which unpacks first and then parts the handle from
// other holders.
ValueStore<gfx::Picture> pictureStore;
namespace {
struct Registration {
    Registration() { pictureStore.registerAs(5); }
} registration;
}  // namespace
}  // namespace kesto::values

namespace kesto::gfx {

namespace {

// Turns 0 into 1 and 40000 into 32768; the largest pixelCount, 32768 * 32768 = 2^30, therefore
// still fits int32.
int32_t side(int32_t n) { return std::clamp(n, 1, kMaxPictureSide); }

PictureData* newRecord(int32_t width, int32_t height) {
    PictureData* d = new (mem::allocate(sizeof(PictureData))) PictureData();
    d->width = side(width);
    d->height = side(height);
    return d;
}

PictureData* newBlock(int32_t width, int32_t height) {
    PictureData* d = newRecord(width, height);
    d->pixels = static_cast<uint8_t*>(mem::allocate(d->pixelCount()));
    return d;
}

void emptyPicture(Picture& out) { out.setEmpty(); }

}  // namespace

PictureData* PictureData::emptyRecord() { return emptyPixelRecord<PictureData>(); }

void PictureData::destroy(PictureData* d) {
    mem::release(d->pixels);
    d->~PictureData();
    mem::release(d);
}

Picture Picture::create(int32_t width, int32_t height) {
    Picture p;
    p.drop();
    p.rec_ = newBlock(width, height);
    return p;
}

Picture Picture::fromPacked(int32_t width, int32_t height, const uint8_t* sizeWord) {
    PictureData* d = newRecord(width, height);
    markPacked(*d, sizeWord);
    Picture p;
    p.drop();
    p.rec_ = d;
    return p;
}

void Picture::unpack() const { unpackPixels(*rec_, rec_->pixelCount(), rec_->width); }

const uint8_t* Picture::pixels() const {
    unpack();
    return rec_->pixels;
}

uint8_t* Picture::replaceWithNew(int32_t width, int32_t height) {
    // The old block is given up first, so a pixel pointer taken earlier from this handle may no
    // longer be valid.
    drop();
    rec_ = newBlock(width, height);
    return rec_->pixels;
}

uint8_t* Picture::makePrivate() {
    unpack();
    // The empty record is copied whatever its count, since it stands for empty pictures in
    // general; the copy is finished before drop gives up its source.
    if (rec_->refs >= 2 || isEmpty()) {
        PictureData* copy = newBlock(width(), height());
        std::memcpy(copy->pixels, rec_->pixels, size_t(copy->pixelCount()));
        copy->transparency = rec_->transparency;
        drop();
        rec_ = copy;
    }
    return rec_->pixels;
}

Transparency Picture::classify() const {
    unpack();
    // The class is worked out once and kept in the record, so other holders of the block reuse it.
    if (rec_->transparency == kUnclassified) rec_->transparency = classifyPixels(rec_->pixels, rec_->pixelCount());
    return Transparency(rec_->transparency);
}

void registerPictureHandlers() {
    engine::typeHandlers[5] = engine::makeTypeHandlers<Picture>(engine::Handler(&emptyPicture));
}

}  // namespace kesto::gfx
