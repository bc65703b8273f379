// Start-up construction of the colour tables.
#include "graphics/colour_tables.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "container/packing.h"
#include "host/memory.h"
#include "host/resources.h"

namespace kesto::gfx {

ColourTables gColourTables;

namespace {

constexpr int32_t kLoaderResourceId = 54;
constexpr uint8_t kXcdMagic[4] = {27, 'X', 'C', 'D'};
constexpr std::size_t kXcdHeaderSize = 6;

// The table only counts as loaded when the stream fills every cell and ends
// at its end marker; a damaged resource must not leave cells undefined.
bool unpackLoaderResource(uint8_t* table) {
    const std::span<const uint8_t> res = host::findResource("LOADER", kLoaderResourceId);
    if (res.size() < kXcdHeaderSize || !std::equal(kXcdMagic, kXcdMagic + 4, res.begin())) return false;
    const pack::XcdResult r =
        pack::unpackXcd(table, kColourMatchSize, res.data() + kXcdHeaderSize, res.size() - kXcdHeaderSize);
    return r.written == kColourMatchSize && r.endMarker;
}

}  // namespace

bool initColourTables() {
    ColourTables& t = gColourTables;
    buildDisplayHeader(t.displayHeader);
    if (!t.colourMatch) t.colourMatch = static_cast<uint8_t*>(mem::allocate(kColourMatchSize));
    if (!unpackLoaderResource(t.colourMatch)) {
        releaseColourTables();
        return false;
    }
    if (!t.foreignMap) t.foreignMap = static_cast<uint8_t*>(mem::allocate(256));
    std::memset(t.foreignMap, kBlackIndex, 256);
    buildLogicalPalette(t.logicalPalette);
    buildRgbValueTable(t.rgbValues);
    buildDarkeningTable(t.darkening);
    return true;
}

void releaseColourTables() {
    mem::release(gColourTables.colourMatch);
    mem::release(gColourTables.foreignMap);
    gColourTables.colourMatch = nullptr;
    gColourTables.foreignMap = nullptr;
}

}  // namespace kesto::gfx
