// Sprite records ("KSPR") in the data files: a 40-byte header, a palette,
// and the pixels of every picture, packed as one stream. Records come from
// outside, so every field is checked and every length is bounded by what
// the file really holds before anything large is allocated.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "container/packing.h"
#include "files/data_files.h"
#include "files/file_error.h"
#include "graphics/colour_tables.h"
#include "graphics/foreign_palette.h"
#include "graphics/sprite_engine.h"
#include "host/memory.h"

namespace kesto::gfx {

namespace {

using Bytes = std::vector<uint8_t, mem::Allocator<uint8_t>>;

constexpr int32_t kHeaderSize = 40;
constexpr int32_t kWrittenPaletteEntries = 224;
constexpr int32_t kChunk = 1 << 20;
// The packed codec yields at most 22 bytes for a 6-bit code, so no stream
// fills more than this many bytes per packed byte.
constexpr int64_t kMaxExpansion = 32;

uint32_t u32At(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t u16At(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void putU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void putU16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

struct Header {
    int32_t phases, directions, restPhases, width, height, delay, level;
    double stepsPerCell;
    int32_t paletteEntries;
    bool packed;
};

bool inRange(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

bool parseHeader(const uint8_t* h, Header& out) {
    if (std::memcmp(h, "KSPR", 4) != 0) return false;
    out.phases = int32_t(u32At(h + 4));
    out.directions = int32_t(u32At(h + 8));
    out.restPhases = int32_t(u32At(h + 12));
    out.width = u16At(h + 16);
    out.height = u16At(h + 18);
    out.delay = int32_t(u32At(h + 20));
    out.level = int32_t(u32At(h + 24));
    std::memcpy(&out.stepsPerCell, h + 28, 8);
    out.paletteEntries = u16At(h + 36);
    const int16_t packing = int16_t(u16At(h + 38));
    out.packed = packing == 1;
    return inRange(out.phases, 1, 2048) && inRange(out.directions, 1, 1024) && inRange(out.restPhases, 1, 1024) &&
           out.restPhases <= out.phases && out.phases - out.restPhases <= 1024 && inRange(out.width, 1, 32768) &&
           inRange(out.height, 1, 32768) && inRange(out.delay, 0, 3600000) &&
           out.stepsPerCell >= 0 && out.stepsPerCell <= 1000000 &&  // false for NaN
           inRange(out.paletteEntries, 10, 256) && packing <= 1;
}

// Exactly n bytes from the read file, taken in chunks so that a length the
// file does not hold costs no more memory than the file has; false when the
// file ends first.
bool readExactly(Bytes& out, int64_t n) {
    out.clear();
    while (int64_t(out.size()) < n) {
        const int32_t want = int32_t(std::min<int64_t>(n - int64_t(out.size()), kChunk));
        const size_t at = out.size();
        out.resize(at + size_t(want));
        if (files::readBlock(out.data() + at, want) != want) return false;
    }
    return true;
}

// The record's palette with our two marker entries, as the foreign-palette map.
bool readPalette(int32_t n) {
    Bytes palette;
    if (!readExactly(palette, int64_t(n) * 4)) return false;
    const uint8_t* ours = gColourTables.displayHeader.bytes.data() + kBitmapHeaderSize;
    std::copy_n(ours, 4, palette.data());
    if (n >= kWrittenPaletteEntries) std::copy_n(ours + 4, 4, palette.data() + 4);
    buildForeignPaletteMap(palette, n);
    return true;
}

bool readPixels(const Header& h, int64_t total, Bytes& pixels) {
    if (!h.packed) return readExactly(pixels, total);
    uint8_t word[4];
    if (files::readBlock(word, 4) != 4) return false;
    const uint32_t length = u32At(word);
    if (total > int64_t(length) * kMaxExpansion + 64) return false;  // no stream of that length fills it
    Bytes stream;
    if (!readExactly(stream, length)) return false;
    pixels.assign(size_t(total), 0);
    pack::unpackImage(pixels.data(), stream.data(), stream.size(), int32_t(total), h.width);
    return true;
}

SpriteDataHandle buildSprite(const Header& h, const Bytes& pixels) {
    SpriteDataHandle result = SpriteDataHandle::create(h.phases, h.directions);
    SpriteData& d = result.edit();
    d.restPhases = h.restPhases;
    d.delay = h.delay;
    d.level = h.level;
    d.stepsPerCell = h.stepsPerCell;
    const int64_t size = int64_t(h.width) * h.height;
    for (int32_t i = 0; i < d.pictureCount(); ++i) {
        Picture p = Picture::create(h.width, h.height);
        uint8_t* out = p.makePrivate();
        std::copy_n(pixels.data() + i * size, size, out);
        applyForeignPaletteMap(out, size_t(size));
        d.pictures[i] = p;
    }
    return result;
}

// The pixels of every picture at the size of picture 0, one after another.
Bytes gatherPixels(const SpriteData& d) {
    const int32_t w = d.pictures[0].width(), h = d.pictures[0].height();
    const int64_t size = int64_t(w) * h;
    Bytes all(size_t(size * d.pictureCount()), 0);
    for (int32_t i = 0; i < d.pictureCount(); ++i) {
        const Picture& p = d.pictures[i];
        const uint8_t* src = p.pixels();
        const int32_t cw = std::min(w, p.width()), ch = std::min(h, p.height());
        for (int32_t y = 0; y < ch; ++y)
            std::copy_n(src + int64_t(y) * p.width(), cw, all.data() + i * size + int64_t(y) * w);
    }
    return all;
}

}  // namespace

SpriteDataHandle readSpriteRecord() {
    const int32_t start = files::readPosition();
    auto damaged = [start] {
        files::setReadPosition(start);
        files::setFileError();
        return SpriteDataHandle();
    };
    uint8_t raw[kHeaderSize];
    Header h{};
    if (files::readBlock(raw, kHeaderSize) != kHeaderSize || !parseHeader(raw, h)) return damaged();
    const int64_t total = int64_t(h.phases) * h.directions * h.width * h.height;
    if (total > INT32_MAX) return damaged();  // more than the memory manager can hold
    if (!readPalette(h.paletteEntries)) return damaged();
    Bytes pixels;
    if (!readPixels(h, total, pixels)) return damaged();
    return buildSprite(h, pixels);
}

void writeSpriteRecord(const SpriteDataHandle& handle) {
    const SpriteData& d = *handle.record();
    const Bytes pixels = gatherPixels(d);
    const int32_t w = d.pictures[0].width(), h = d.pictures[0].height();
    const int32_t n = int32_t(pixels.size());
    Bytes out(size_t(kHeaderSize + 4 * kWrittenPaletteEntries + 4) + pack::packImageBound(n), 0);
    uint8_t* p = out.data();
    std::memcpy(p, "KSPR", 4);
    putU32(p + 4, uint32_t(d.phases));
    putU32(p + 8, uint32_t(d.directions));
    putU32(p + 12, uint32_t(d.restPhases));
    putU16(p + 16, uint16_t(w));
    putU16(p + 18, uint16_t(h));
    putU32(p + 20, uint32_t(d.delay));
    putU32(p + 24, uint32_t(d.level));
    std::memcpy(p + 28, &d.stepsPerCell, 8);
    putU16(p + 36, kWrittenPaletteEntries);
    putU16(p + 38, 1);
    std::copy_n(gColourTables.displayHeader.bytes.data() + kBitmapHeaderSize, 4 * kWrittenPaletteEntries,
                p + kHeaderSize);
    uint8_t* lengthWord = p + kHeaderSize + 4 * kWrittenPaletteEntries;
    const size_t length = pack::packImage(lengthWord + 4, pixels.data(), n, w);
    putU32(lengthWord, uint32_t(length));
    files::writeBlock(out.data(), int32_t(lengthWord + 4 + length - out.data()));
}

}  // namespace kesto::gfx
