// Maps: grids of cells, each showing an icon and carrying a 32-bit cell
// parameter (three small values and five flags). Shared and
// reference-counted; every change makes the block private first, except the
// in-place writes to the main map that the figure commands make.
#pragma once
#include <cstdint>

#include "graphics/icons.h"
#include "values/shared.h"
#include "values/stores.h"

namespace kesto::gfx {

struct MapCell {
    Icon icon;
    uint32_t parameter = 0;
};

// Cell parameter fields: cell values 1-3 and flags 1-5.
struct CellField {
    int shift;
    uint32_t mask;  // of the field, before shifting
};
inline constexpr CellField kCellValues[3] = {{0, 0x3FF}, {10, 0x3FF}, {20, 0x7F}};
inline constexpr int kFirstCellFlagBit = 27;  // flags 1..5 are bits 27..31

inline uint32_t cellValue(uint32_t parameter, int which) {  // which: 0..2
    return (parameter >> kCellValues[which].shift) & kCellValues[which].mask;
}
// v's low bits replace the field; the other bits are kept.
inline uint32_t withCellValue(uint32_t parameter, int which, int32_t v) {
    const CellField f = kCellValues[which];
    return (parameter & ~(f.mask << f.shift)) | ((uint32_t(v) & f.mask) << f.shift);
}
inline bool cellFlag(uint32_t parameter, int which) {  // which: 0..4
    return (parameter >> (kFirstCellFlagBit + which)) & 1u;
}
inline uint32_t withCellFlag(uint32_t parameter, int which, bool on) {
    const uint32_t bit = 1u << (kFirstCellFlagBit + which);
    return on ? parameter | bit : parameter & ~bit;
}

struct MapData : values::SharedRecord {
    int32_t width = 1;   // at least 1
    int32_t height = 1;  // at least 1
    MapCell* cells = nullptr;  // cell (x, y) at x + y * width, row 0 at the bottom

    // The default 1 x 1 map: one empty cell.
    static MapData* emptyRecord();
    static void destroy(MapData* d);
};

class Map : public values::SharedHandle<MapData> {
public:
    Map() = default;

    // Sizes below 1 become 1; every cell the empty icon with parameter 0.
    // A map too large for the memory manager ends the run as out of memory.
    static Map create(int32_t width, int32_t height);

    int32_t width() const { return rec_->width; }
    int32_t height() const { return rec_->height; }
    bool contains(int32_t x, int32_t y) const { return x >= 0 && x < width() && y >= 0 && y < height(); }
    // For reading; (x, y) must be inside.
    const MapCell& cell(int32_t x, int32_t y) const { return rec_->cells[x + int64_t(y) * width()]; }
    // For writing in place, without making the block private: only for the
    // main map's figure commands, whose changes every holder must see.
    MapCell& cellInPlace(int32_t x, int32_t y) { return rec_->cells[x + int64_t(y) * width()]; }

    // Gives this handle a copy of the block when another handle shares it.
    void makePrivate();
    // Every cell shows icon table entry 0 with parameter 0.
    void defaultFill();
};

// The icon of cell (x, y); the empty icon outside the map.
Icon mapIcon(const Map& map, int32_t x, int32_t y);

// Copies the block of width x height cells at (sourceX, sourceY) of source
// into target at (x, y), clipped to both maps. target and source may share
// a block.
void copyMapBlock(Map& target, int32_t x, int32_t y, const Map& source, int32_t sourceX, int32_t sourceY,
                  int32_t width, int32_t height);

// Called after the program assigned a new main map (map entry 0); the
// display sets it to follow the new map's size.
extern void (*mainMapAssigned)();

// Element handlers of maps and the map type's variable handlers.
void registerMapHandlers();

}  // namespace kesto::gfx

namespace kesto::values {
// The map table: entry 0 is the main map.
extern ValueStore<gfx::Map> mapStore;
template <>
inline ValueStore<gfx::Map>& storeOf<gfx::Map>() { return mapStore; }
}  // namespace kesto::values
