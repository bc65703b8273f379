// Fuzzes the asset importers (PNG images and sprite sheets, WAV, MIDI, text
// maps) with any bytes. The first byte picks the importer; an import either
// fails with a message or gives an item whose size words match its length.
#include <cstdlib>
#include <string_view>

#include "asm/assets.h"

namespace {

using kesto::assets::AssetResult;
using kesto::assets::Bytes;

uint32_t u32(const Bytes& b, std::size_t at) {
    if (at + 4 > b.size()) std::abort();
    return b[at] | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

void require(bool ok) {
    if (!ok) std::abort();
}

void checkOutcome(const AssetResult& r) {
    if (!r.ok()) require(r.error.message.find(": ") != std::string::npos);
    else require(!r.item.empty());
}

// Each packed block of an image item (u32 size + stream) lies inside the item.
std::size_t skipBlock(const Bytes& item, std::size_t at) {
    std::size_t size = u32(item, at);
    require(at + 4 + size <= item.size());
    return at + 4 + size;
}

int32_t anyIcon(std::string_view name) { return name.size() < 4 ? int32_t(name.size()) : -1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    std::span<const uint8_t> in(data + 1, size - 1);
    AssetResult r;
    switch (data[0] % 6) {
    case 0:
        r = kesto::assets::iconFromPng(in, "f.png");
        if (r.ok()) require(skipBlock(r.item, 0) == r.item.size());
        break;
    case 1:
        r = kesto::assets::pictureFromPng(in, "f.png");
        if (r.ok()) require(skipBlock(r.item, 8) == r.item.size());
        break;
    case 2: {
        kesto::assets::SpriteOptions o;
        o.phases = 1 + (data[0] >> 3 & 3);
        o.directions = 1 + (data[0] >> 5);
        r = kesto::assets::spriteFromSheetPng(in, "f.png", o);
        if (r.ok()) {
            std::size_t at = 32;
            for (int k = 0; k < o.phases * o.directions; ++k) at = skipBlock(r.item, at);
            require(at == r.item.size());
        }
        break;
    }
    case 3:
        r = kesto::assets::soundFromWav(in, "f.wav");
        if (r.ok()) require(u32(r.item, 0) + 12 == r.item.size());
        break;
    case 4:
        r = kesto::assets::musicFromMidi(in, "f.mid");
        if (r.ok()) require(u32(r.item, 0) + 4 == r.item.size());
        break;
    default: {
        std::string_view text(reinterpret_cast<const char*>(in.data()), in.size());
        r = kesto::assets::parseMapGrid(text, anyIcon, "f.map");
        if (r.ok()) require(8 + std::size_t(u32(r.item, 0)) * u32(r.item, 4) * 8 == r.item.size());
        else require(r.error.line >= 1 && r.error.column >= 1);
        break;
    }
    }
    checkOutcome(r);
    return 0;
}
