// Map records: the default 1 x 1 map, new maps, default fill, copy on
// write, cell reads and block copies; the map table.
#include "graphics/maps.h"

#include <algorithm>
#include <new>

#include "host/memory.h"
#include "host/out_of_memory.h"

namespace kesto::values {
// Holds the map table and the operations that create, share and change blocks of cells. Handles
// share a reference-counted record, so defaultFill and copyMapBlock call makePrivate before they
// write. Records made by newBlock are taken apart by destroy, while the default 1 x 1 map is a
// static record that is copied before any such write.
ValueStore<gfx::Map> mapStore;
namespace {
struct Registration {
    Registration() { mapStore.registerAs(4); }
} registration;
}  // namespace
}  // namespace kesto::values

namespace kesto::gfx {

void (*mainMapAssigned)() = nullptr;

namespace {

// A block of width x height empty cells (sizes already at least 1).
MapData* newBlock(int32_t width, int32_t height) {
    // The product needs 64 bits: 65536 x 65536 would wrap to 0 in 32. The limit also keeps the
    // byte count within the int32_t passed to allocate.
    const int64_t n = int64_t(width) * height;
    if (n > INT32_MAX / int64_t(sizeof(MapCell))) mem::reportExhaustion();
    MapData* d = new (mem::allocate(sizeof(MapData))) MapData();
    d->width = width;
    d->height = height;
    d->cells = static_cast<MapCell*>(mem::allocate(int32_t(n * int64_t(sizeof(MapCell)))));
    for (int64_t i = 0; i < n; ++i) new (d->cells + i) MapCell();
    return d;
}

int64_t cellCount(const MapData* d) { return int64_t(d->width) * d->height; }

}  // namespace

MapData* MapData::emptyRecord() {
    static MapCell cell;
    static MapData empty = [] {
        MapData d;
        d.cells = &cell;
        return d;
    }();
    return &empty;
}

void MapData::destroy(MapData* d) {
    // The cells were built by placement new, so each destructor must run before the memory is
    // released; this gives up the icons the cells hold.
    for (int64_t i = cellCount(d); i-- > 0;) d->cells[i].~MapCell();
    mem::release(d->cells);
    d->~MapData();
    mem::release(d);
}

Map Map::create(int32_t width, int32_t height) {
    Map map;
    map.drop();
    map.rec_ = newBlock(std::max(width, 1), std::max(height, 1));
    return map;
}

void Map::makePrivate() {
    // The empty record is copied whatever its count, since writing to it would change the default
    // map itself.
    if (rec_->refs < 2 && !isEmpty()) return;
    MapData* copy = newBlock(width(), height());
    const int64_t n = cellCount(rec_);
    for (int64_t i = 0; i < n; ++i) copy->cells[i] = rec_->cells[i];
    drop();
    rec_ = copy;
}

void Map::defaultFill() {
    makePrivate();
    const Icon& first = values::iconStore.get(0);
    const int64_t n = cellCount(rec_);
    for (int64_t i = 0; i < n; ++i) rec_->cells[i] = MapCell{first, 0};
}

Icon mapIcon(const Map& map, int32_t x, int32_t y) { return map.contains(x, y) ? map.cell(x, y).icon : Icon(); }

void copyMapBlock(Map& target, int32_t x0, int32_t y0, const Map& source, int32_t sourceX0, int32_t sourceY0,
                  int32_t width0, int32_t height0) {
    // 64 bits: the clipping adds and subtracts coordinates of any size.
    int64_t x = x0, y = y0, sx = sourceX0, sy = sourceY0, w = width0, h = height0;
    const int64_t tw = target.width(), th = target.height();
    if (x >= tw || y >= th) return;
    // Cutting the left or bottom edge moves the source start along: x = -2, sx = 3, w = 5 becomes
    // x = 0, sx = 5, w = 3.
    if (x < 0) sx -= x, w += x, x = 0;
    if (x + w > tw) w = tw - x;
    if (y < 0) sy -= y, h += y, y = 0;
    if (y + h > th) h = th - y;
    // This extra reference makes makePrivate give target a new block when both share one, so
    // overlapping areas still read the old cells.
    const Map src = source;  // keeps the old cells if target shares them
    const int64_t sw = src.width(), sh = src.height();
    if (sx >= sw || sy >= sh) return;
    if (sx < 0) x -= sx, w += sx, sx = 0;
    if (sx + w > sw) w = sw - sx;
    if (sy < 0) y -= sy, h += sy, sy = 0;
    if (sy + h > sh) h = sh - sy;
    // Clipping to the source can push x or y past the target's edge or leave no width or height,
    // so both are tested again before target is copied needlessly.
    if (x >= tw || y >= th || w <= 0 || h <= 0) return;
    target.makePrivate();
    for (int64_t row = 0; row < h; ++row)
        for (int64_t col = 0; col < w; ++col)
            target.cellInPlace(int32_t(x + col), int32_t(y + row)) = src.cell(int32_t(sx + col), int32_t(sy + row));
}

}  // namespace kesto::gfx
