// The packed state that icon and picture records share: a block made by the
// loader points at its stored size word and stream and carries packedBias in
// its count until the first read unpacks it; and the static empty record
// over 32 x 32 transparent pixels. Data is IconData or PictureData.
#pragma once
#include <cstdint>
#include <cstring>

#include "container/format.h"
#include "container/packing.h"
#include "graphics/icons.h"
#include "host/memory.h"
#include "values/shared.h"

namespace kesto::gfx {

template <class Data>
Data* emptyPixelRecord() {
    static uint8_t transparent[kIconPixels] = {};
    static Data empty = [] {
        Data d;
        d.pixels = transparent;
        return d;
    }();
    return &empty;
}

template <class Data>
void markPacked(Data& d, const uint8_t* sizeWord) {
    d.refs = values::packedBias + 1;  // the new handle's reference
    d.transparency = kPacked;
    d.stored = sizeWord;
}

// n pixels in rows of width; no-op unless still packed.
template <class Data>
void unpackPixels(Data& d, int32_t n, int32_t width) {
    if (d.transparency != kPacked) return;
    d.pixels = static_cast<uint8_t*>(mem::allocate(n));
    std::memset(d.pixels, 0, size_t(n));  // a stream that ends early leaves the rest transparent
    pack::unpackImage(d.pixels, d.stored + 4, container::readU32(d.stored), n, width);
    d.refs -= values::packedBias;
    d.transparency = kUnclassified;
}

}  // namespace kesto::gfx
