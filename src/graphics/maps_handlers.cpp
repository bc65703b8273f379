// Handlers of the map functions (new map, block copy, size, and the icon,
// values and flags of a cell) and the map type's variable handlers, whose
// plain global assignment tells the display when the main map changes.
#include "compiler/catalogue.h"
#include "engine/operands.h"
#include "engine/type_handlers.h"
#include "graphics/maps.h"
#include "values/number_convert.h"

namespace kesto::gfx {

namespace {

using compiler::Context;
using compiler::slot::kMain;
using engine::readInteger;

// Connects the map functions and the map variable type to the engine. Each handler takes its
// operands from the engine one after another, maps through readMap and numbers through readInteger
// or readNumber, so the order of the reads is the order of the parameters. The work on cells is
// left to the Map operations. registerMapHandlers enters the handlers under their function numbers
// and must run before they can be called.
Map readMap() {
    Map m;
    engine::runInto(m);
    return m;
}

void newMap(Map& out) {
    int32_t width = values::truncToInt(engine::readNumber());
    int32_t height = values::truncToInt(engine::readNumber());
    const Map& main = values::mapStore.get(0);
    // A size below 1 takes that of the main map, each direction on its own: with a 20 x 15 main
    // map, 0 and 8 give 20 x 8.
    if (width < 1) width = main.width();
    if (height < 1) height = main.height();
    Map m = Map::create(width, height);
    m.defaultFill();
    out = std::move(m);
}

void mapWithCopiedBlock(Map& out) {
    engine::runInto(out);
    // Declarators in one declaration are evaluated left to right. Reading x and y directly as
    // arguments of the copyMapBlock call would leave their order open.
    const int32_t x = readInteger(), y = readInteger();
    const Map source = readMap();
    const int32_t sourceX = readInteger(), sourceY = readInteger();
    const int32_t width = readInteger(), height = readInteger();
    copyMapBlock(out, x, y, source, sourceX, sourceY, width, height);
}

engine::Number mapWidth() { return readMap().width(); }
engine::Number mapHeight() { return readMap().height(); }

// The map, x and y parameters of the cell functions: the cell's parameter,
// or nothing outside the map.
struct CellRead {
    bool inside = false;
    uint32_t parameter = 0;
};
CellRead readCell() {
    const Map m = readMap();
    const int32_t x = readInteger(), y = readInteger();
    // The test comes after all three operands are read, and cell() may only be called inside the
    // map. The parameter is returned by value because m may hold the last reference to the block.
    if (!m.contains(x, y)) return {};
    return {true, m.cell(x, y).parameter};
}

void cellIcon(Icon& out) {
    const Map m = readMap();
    const int32_t x = readInteger(), y = readInteger();
    out = mapIcon(m, x, y);
}

// Parameter 5123 is 5 * 1024 + 3, so Which 0 gives 3 and Which 1 gives 5. Outside the map the
// value is 0.
template <int Which>
engine::Number cellValueOf() {
    const CellRead c = readCell();
    return c.inside ? cellValue(c.parameter, Which) : 0;
}

// Which counts from 0 and selects bit 27 + Which; outside the map the flag reads false.
template <int Which>
bool cellFlagOf() {
    const CellRead c = readCell();
    return c.inside && cellFlag(c.parameter, Which);
}

void assignMapGlobal() {
    const int32_t entry = engine::self().a;
    Map value = readMap();
    // The new map must be in the table before mainMapAssigned is called, since the display takes
    // its size from entry 0. Other entries do not concern the display.
    values::mapStore[entry] = std::move(value);
    if (entry == 0 && mainMapAssigned) mainMapAssigned();
}

}  // namespace

void registerMapHandlers() {
    // Only the plain global assignment differs from the generic handlers, and it is replaced
    // before h is copied into the table. Index 4 matches the number mapStore registers itself
    // under.
    engine::TypeHandlers h = engine::makeTypeHandlers<Map>();
    h.assign[0] = &assignMapGlobal;
    engine::typeHandlers[4] = h;
    compiler::attachHandler(746, Context::Map, kMain, &newMap);
    compiler::attachHandler(563, Context::Map, kMain, &mapWithCopiedBlock);
    compiler::attachHandler(549, Context::Number, kMain, &mapWidth);
    compiler::attachHandler(550, Context::Number, kMain, &mapHeight);
    compiler::attachHandler(554, Context::Icon, kMain, &cellIcon);
    // The context must fit what the handler yields: a number here, a logical value for the flags
    // below. Template arguments count from 0, so cell value 1 is cellValueOf<0>.
    compiler::attachHandler(555, Context::Number, kMain, &cellValueOf<0>);
    compiler::attachHandler(556, Context::Number, kMain, &cellValueOf<1>);
    compiler::attachHandler(557, Context::Number, kMain, &cellValueOf<2>);
    compiler::attachHandler(558, Context::Logic, kMain, &cellFlagOf<0>);
    compiler::attachHandler(559, Context::Logic, kMain, &cellFlagOf<1>);
    compiler::attachHandler(560, Context::Logic, kMain, &cellFlagOf<2>);
    compiler::attachHandler(561, Context::Logic, kMain, &cellFlagOf<3>);
    compiler::attachHandler(562, Context::Logic, kMain, &cellFlagOf<4>);
}

}  // namespace kesto::gfx
