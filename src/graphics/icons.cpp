// Icon records: the empty icon, new and packed blocks, unpacking on first
// read, classification and copy on write; the icon table.
#include "graphics/icons.h"

#include <new>

#include "graphics/packed_pixels.h"
#include "host/memory.h"

namespace kesto::values {
ValueStore<gfx::Icon> iconStore;
namespace {
struct Registration {
    Registration() { iconStore.registerAs(3); }
} registration;
}  // namespace
}  // namespace kesto::values

namespace kesto::gfx {

namespace {
// The record is built by placement new in memory from mem::allocate, and its pixels are a second
// allocation, so destroy has to run the destructor by hand and release both.
IconData* newBlock() {
    IconData* d = new (mem::allocate(sizeof(IconData))) IconData();
    d->pixels = static_cast<uint8_t*>(mem::allocate(kIconPixels));
    return d;
}
void dropSystemImages(IconData& d) {
    if (d.systemIcon && systemImageHooks.destroyIcon) systemImageHooks.destroyIcon(d.systemIcon);
    if (d.systemCursor && systemImageHooks.destroyCursor) systemImageHooks.destroyCursor(d.systemCursor);
    d.systemIcon = d.systemCursor = nullptr;
}
}  // namespace

// Shadow pixels (1) count as both visible and see-through: {0, 0} gives kInvisible, {1, 1} and {0,
// 5} give kSeeThrough, {5, 9} gives kOpaque. With n = 0 the result is kInvisible.
Transparency classifyPixels(const uint8_t* pixels, int32_t n) {
    bool seeThrough = false, visible = false;
    for (int32_t i = 0; i < n; ++i) {
        seeThrough |= pixels[i] <= 1;
        visible |= pixels[i] != 0;
    }
    return !visible ? kInvisible : seeThrough ? kSeeThrough : kOpaque;
}

IconData* IconData::emptyRecord() { return emptyPixelRecord<IconData>(); }

void IconData::destroy(IconData* d) {
    dropSystemImages(*d);
    mem::release(d->pixels);
    d->~IconData();
    mem::release(d);
}

Icon Icon::create() {
    Icon icon;
    // The default handle gives up its record before rec_ is overwritten; otherwise that reference
    // would never be given back.
    icon.drop();
    icon.rec_ = newBlock();
    return icon;
}

Icon Icon::fromPacked(const uint8_t* sizeWord) {
    IconData* d = new (mem::allocate(sizeof(IconData))) IconData();
    markPacked(*d, sizeWord);
    Icon icon;
    icon.drop();
    icon.rec_ = d;
    return icon;
}

void Icon::unpack() const { unpackPixels(*rec_, kIconPixels, kIconSide); }

const uint8_t* Icon::pixels() const {
    unpack();
    return rec_->pixels;
}

uint8_t* Icon::pixelsForOverwrite() {
    if (rec_->refs != 1 || isEmpty()) {
        drop();
        rec_ = newBlock();
    }
    dropSystemImages(*rec_);  // they show the pixels about to be replaced
    // The old class described the old pixels; resetting it makes the next classify scan the new
    // ones.
    rec_->transparency = kUnclassified;
    return rec_->pixels;
}

Transparency Icon::classify() const {
    // Unpacking comes first because a packed block carries kPacked, which the test below would let
    // through as if it were a finished class. The result is kept on the shared block, so its other
    // handles need no scan of their own.
    unpack();
    if (rec_->transparency == kUnclassified) rec_->transparency = classifyPixels(rec_->pixels, kIconPixels);
    return Transparency(rec_->transparency);
}

}  // namespace kesto::gfx
