// The two figures (sprites 0 and 1): stepping, turning, showing and placing
// them, and the cells of the main map under and in front of them (icons,
// cell values and flags). Commands that change what the figure does first
// wait until it has finished its current step.
#include <cmath>

#include "compiler/catalogue.h"
#include "engine/flow.h"
#include "engine/items.h"
#include "graphics/maps.h"
#include "graphics/redraw.h"
#include "graphics/sprite_engine.h"
#include "values/number_convert.h"

namespace kesto::gfx {

namespace {

using compiler::Context;
using compiler::slot::kMain;

// Turns are made in radians, so these are a quarter and a half turn. They are written out with
// more digits than a double holds, which leaves the rounding to the compiler.
constexpr double kHalfPi = 1.5707963267948966192313216916398;
constexpr double kPi = 3.1415926535897932384626433832795;

const Sprite& figure(int32_t f) { return values::spriteStore.get(f); }

// While the figure has steps left and no flag is set, one tick passes.
void waitForFigure(int32_t f) {
    while (figure(f).stepsLeft > 0 && engine::flags == 0) engine::pump.waitTicks(1);
}

// A cell of the main map with the answer to whether it exists. The coordinates are kept even when
// valid is false, so callers must test valid before they touch the map.
struct Cell {
    int32_t x, y;
    bool valid;
};

// The count is tested first because mapStore[0] may only be indexed when the store holds a map.
Cell validated(int32_t x, int32_t y) {
    return {x, y, values::mapStore.count() > 0 && values::mapStore[0].contains(x, y)};
}

// Taken from the target, not from currentX and currentY, so during a step this is the cell the
// figure is heading for.
Cell cellUnder(int32_t f) {
    const Sprite& s = figure(f);
    return validated(values::roundToInt(s.targetX), values::roundToInt(s.targetY));
}

// One cell further by the figure's direction sector (16 sectors a turn).
Cell cellInFront(int32_t f) {
    const Sprite& s = figure(f);
    // Scales the direction number to 16 sectors: direction 3 of 4 gives 3 * 16 / 4 = 12, which the
    // tables turn into a step of (0, -1). The product is 64-bit so that it cannot overflow, and
    // the divisor is at least 1 so that a sprite without directions does not divide by zero.
    const int64_t sector = int64_t(s.direction) * 16 / std::max(s.data->directions, 1);
    // Only sectors 0, 4, 8 and 12 step straight; the three sectors between each pair step
    // diagonally. With 16 directions, direction 1 already moves by (1, 1).
    static constexpr int8_t kStepX[16] = {1, 1, 1, 1, 0, -1, -1, -1, -1, -1, -1, -1, 0, 1, 1, 1};
    static constexpr int8_t kStepY[16] = {0, 1, 1, 1, 1, 1, 1, 1, 0, -1, -1, -1, -1, -1, -1, -1};
    const int32_t x = values::roundToInt(s.targetX), y = values::roundToInt(s.targetY);
    // A sector outside 0..15 would read past the tables, so it yields an invalid cell instead.
    if (sector < 0 || sector > 15) return {x, y, false};
    return validated(int32_t(int64_t(x) + kStepX[sector]), int32_t(int64_t(y) + kStepY[sector]));
}

// The main map's block is written in place so that every holder sees the
// change; the static empty map is never written.
MapCell& mainMapCell(const Cell& c) {
    // Callers must have checked c.valid, since neither the map's presence nor the coordinates are
    // tested again here.
    Map& main = values::mapStore[0];
    if (main.isEmpty()) main.makePrivate();
    return main.cellInPlace(c.x, c.y);
}

// --- moving and turning -------------------------------------------------------

template <int32_t F>
void stepForward() {
    waitForFigure(F);
    // Looked up after the wait, so it starts from the target and direction that hold once the
    // earlier step is over.
    const Cell c = cellInFront(F);
    if (!c.valid) return;
    setSpritePosition(F, c.x, c.y);
    // Figure 1 also waits for the new step to end before the next command runs; figure 2 returns
    // at once and walks on meanwhile.
    if (F == kFigure1) waitForFigure(F);
}

// Quarters is 1 for the left command and -1 for the right one. The sum is passed on without being
// brought back into one turn.
template <int32_t F, int Quarters>
void turnBy() {
    waitForFigure(F);
    setSpriteDirection(F, figure(F).angle + Quarters * kHalfPi);
}

template <int32_t F>
void turnBack() {
    waitForFigure(F);
    setSpriteDirection(F, figure(F).angle + kPi);
}

template <int32_t F>
void setVisible() {
    // The argument is evaluated before the wait, so it reflects the state when the command began,
    // not when the step ended.
    const bool on = engine::runLogic();
    waitForFigure(F);
    setSpriteVisible(F, on);
}

template <int32_t F>
bool visible() { return figure(F).visible != 0; }

template <int32_t F>
void setAngle() {
    const double angle = engine::runNumber();
    waitForFigure(F);
    setSpriteDirection(F, angle);
}

template <int32_t F>
engine::Number angle() { return figure(F).angle; }

// Does not wait for a step under way. The other coordinate is taken from the target, so a pending
// move in y keeps its destination; setY mirrors this.
template <int32_t F>
void setX() {
    const double x = engine::runNumber();
    setSpritePosition(F, x, figure(F).targetY);
}

template <int32_t F>
void setY() {
    const double y = engine::runNumber();
    setSpritePosition(F, figure(F).targetX, y);
}

// Reads the current position, whereas setX, setY and the cell lookups work with the target, so the
// two can differ while the figure is moving.
template <int32_t F>
engine::Number currentX() { return figure(F).currentX; }
template <int32_t F>
engine::Number currentY() { return figure(F).currentY; }

// --- cells under and in front ----------------------------------------------------

template <int32_t F, Cell (*Where)(int32_t)>
void putIcon() {
    Icon icon;
    engine::runInto(icon);
    // An empty icon changes nothing, so this command cannot be used to clear a cell.
    if (icon.isEmpty()) return;
    const Cell c = Where(F);  // chosen before the wait, from the target
    // An icon that is already there ends the command before the wait, so repeating it costs no
    // ticks and no redraw.
    if (!c.valid || values::mapStore[0].cell(c.x, c.y).icon.sameAs(icon)) return;
    waitForFigure(F);
    mainMapCell(c).icon = icon;
    markCellsDirty(c.x, c.y, c.x, c.y);
}

template <int32_t F, Cell (*Where)(int32_t)>
void iconAt(Icon& out) {
    const Cell c = Where(F);
    // Without a valid cell the result is an empty icon, which also overwrites whatever out held.
    out = c.valid ? values::mapStore[0].cell(c.x, c.y).icon : Icon();
}

// Neither this nor setFlagUnder waits for the figure or marks cells dirty, unlike putIcon.
template <int32_t F, int Which>
void setValueUnder() {
    const int32_t v = values::roundToInt(engine::runNumber());
    const Cell c = cellUnder(F);
    if (!c.valid) return;
    MapCell& cell = mainMapCell(c);
    // The values and the flags of a cell share one parameter, so the new parameter is built from
    // the old one rather than assigned afresh.
    cell.parameter = withCellValue(cell.parameter, Which, v);
}

template <int32_t F, int Which>
engine::Number valueUnder() {
    const Cell c = cellUnder(F);
    // Off the map, or with no map loaded, the value reads as 0; flagUnder likewise gives false.
    return c.valid ? cellValue(values::mapStore[0].cell(c.x, c.y).parameter, Which) : 0;
}

template <int32_t F, int Which>
void setFlagUnder() {
    const bool on = engine::runLogic();
    const Cell c = cellUnder(F);
    if (!c.valid) return;
    MapCell& cell = mainMapCell(c);
    cell.parameter = withCellFlag(cell.parameter, Which, on);
}

template <int32_t F, int Which>
bool flagUnder() {
    const Cell c = cellUnder(F);
    return c.valid && cellFlag(values::mapStore[0].cell(c.x, c.y).parameter, Which);
}

// Element ids of one figure's elements; figure 2 repeats those of figure 1.
struct FigureIds {
    // One id can serve both a command and the matching query. quick is tied to visibility, turn to
    // the angle and takePos to the icon of the cell under the figure.
    int step, left, right, back, quick, turn, posx, posy, iconAhead, takePos;
    int values[3];
    int flags[5];
};
// Indexed by the figure number, so the row order matters. The position inside values and flags
// becomes the Which argument: id 271 is flags[2] of the second row and reaches setFlagUnder<1, 2>.
constexpr FigureIds kFigureIds[2] = {
    {58, 59, 60, 61, 72, 77, 78, 79, 76, 385, {260, 262, 264}, {266, 268, 270, 272, 274}},
    {68, 69, 70, 71, 74, 81, 82, 83, 80, 386, {261, 263, 265}, {267, 269, 271, 273, 275}},
};

// The folds expand to one attachment per index W, where W picks both the id and the handler
// instance. For the first figure, W = 1 binds id 262 to setValueUnder<0, 1> and valueUnder<0, 1>.
template <int32_t F, int... W>
void attachCellValues(const FigureIds& ids, std::integer_sequence<int, W...>) {
    (compiler::attachHandler(ids.values[W], Context::Command, kMain, &setValueUnder<F, W>), ...);
    (compiler::attachHandler(ids.values[W], Context::Number, kMain, &valueUnder<F, W>), ...);
}

template <int32_t F, int... W>
void attachCellFlags(const FigureIds& ids, std::integer_sequence<int, W...>) {
    (compiler::attachHandler(ids.flags[W], Context::Command, kMain, &setFlagUnder<F, W>), ...);
    (compiler::attachHandler(ids.flags[W], Context::Logic, kMain, &flagUnder<F, W>), ...);
}

// Handlers are attached as plain functions without a figure argument, so the figure is fixed as a
// template parameter and each figure gets its own set.
template <int32_t F>
void attachFigure() {
    const FigureIds& ids = kFigureIds[F];
    compiler::attachHandler(ids.step, Context::Command, kMain, &stepForward<F>);
    compiler::attachHandler(ids.left, Context::Command, kMain, &turnBy<F, 1>);
    compiler::attachHandler(ids.right, Context::Command, kMain, &turnBy<F, -1>);
    compiler::attachHandler(ids.back, Context::Command, kMain, &turnBack<F>);
    compiler::attachHandler(ids.quick, Context::Command, kMain, &setVisible<F>);
    compiler::attachHandler(ids.quick, Context::Logic, kMain, &visible<F>);
    compiler::attachHandler(ids.turn, Context::Command, kMain, &setAngle<F>);
    compiler::attachHandler(ids.turn, Context::Number, kMain, &angle<F>);
    compiler::attachHandler(ids.posx, Context::Command, kMain, &setX<F>);
    compiler::attachHandler(ids.posx, Context::Number, kMain, &currentX<F>);
    compiler::attachHandler(ids.posy, Context::Command, kMain, &setY<F>);
    compiler::attachHandler(ids.posy, Context::Number, kMain, &currentY<F>);
    compiler::attachHandler(ids.iconAhead, Context::Command, kMain, &putIcon<F, &cellInFront>);
    compiler::attachHandler(ids.iconAhead, Context::Icon, kMain, &iconAt<F, &cellInFront>);
    compiler::attachHandler(ids.takePos, Context::Command, kMain, &putIcon<F, &cellUnder>);
    compiler::attachHandler(ids.takePos, Context::Icon, kMain, &iconAt<F, &cellUnder>);
    // The sequence lengths must equal the sizes of values and flags in FigureIds; a longer one
    // would index past the arrays.
    attachCellValues<F>(ids, std::make_integer_sequence<int, 3>{});
    attachCellFlags<F>(ids, std::make_integer_sequence<int, 5>{});
}

}  // namespace

void registerFigureHandlers() {
    attachFigure<kFigure1>();
    attachFigure<kFigure2>();
}

}  // namespace kesto::gfx
