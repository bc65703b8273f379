// Handlers of the sprite elements: the properties of a sprite variable
// (position, direction, phase, status, visibility, movement) for its four
// kinds of reference, shifting all sprites, the sprite window, and sprite
// records in the data file.
#include "compiler/catalogue.h"
#include "engine/variables.h"
#include "graphics/sprite_engine.h"
#include "values/logic_functions.h"

namespace kesto::gfx {

namespace {

using compiler::Context;
using engine::self;

// The four references of a sprite variable, as the compiler emits them:
// global (a = entry), global list element (a = first entry, b = list),
// local (a = offset) and local list element (a = offset, b = ordinal).
enum Ref { kGlobal, kGlobalList, kLocal, kLocalList };

// The sprite an item refers to, before its list advances; -1 when a local
// lies outside the table.
template <Ref R>
int32_t target(const engine::Item& it) {
    // The index in the item is final here; no list or local frame takes part.
    if constexpr (R == kGlobal) return it.a;
    // The list's index is added to its first entry: with a = 40 and an index of 3 the target is
    // 43. Reading the index does not move the list; advanceList() does that later.
    if constexpr (R == kGlobalList) return it.a + values::listStore[it.b].index;
    if constexpr (R == kLocal) return engine::localIndex<Sprite>(it.a);
    // Local elements lie downwards: the index is subtracted from the offset, so a = 10 with an
    // index of 2 looks up offset 8. The global case adds instead.
    if constexpr (R == kLocalList) return engine::localIndex<Sprite>(it.a - engine::localList(it.b).index);
}

// Moves the list on after an access, and does nothing for the two plain references. Call it after
// target(), which reads the same index; the other way round the access would hit a different
// element.
template <Ref R>
void advanceList(const engine::Item& it) {
    if constexpr (R == kGlobalList) values::advance(values::listStore[it.b]);
    if constexpr (R == kLocalList) values::advance(engine::localList(it.b));
}

// Both getters and setX() and setY() read sprites through here, including with the -1 that
// target() gives for a local outside the table.
const Sprite& spriteOrDefault(int32_t index) { return values::spriteStore.get(index); }

// --- setting a property: the target is fixed before the operand runs ---------

template <Ref R, void (*Set)(int32_t, double)>
void setNumberProperty() {
    // The item is taken once, before the operand runs, and serves again at the end to find its
    // list.
    const engine::Item& it = self();
    // Fixed now because the operand may read through the same list and advance it. With a first
    // entry of 40 and an index of 2, the write goes to 42 whatever the operand does to the index.
    const int32_t s = target<R>(it);
    const double v = engine::runNumber();
    Set(s, v);
    // Comes last, so an operand using the same list has already moved it and this is a further
    // step.
    advanceList<R>(it);
}

// Same order as setNumberProperty(), but the operand is a logic value, which the double-taking Set
// parameter there cannot carry.
template <Ref R>
void setVisibleProperty() {
    const engine::Item& it = self();
    const int32_t s = target<R>(it);
    const bool v = engine::runLogic();
    setSpriteVisible(s, v);
    advanceList<R>(it);
}

// Position is set as a pair, so the other coordinate is filled in from the target, not from where
// the sprite is now. A sprite on its way to (100, 50) given x = 200 is sent to (200, 50); using
// currentY would drop the rest of its vertical way.
void setX(int32_t s, double v) { setSpritePosition(s, v, spriteOrDefault(s).targetY); }
void setY(int32_t s, double v) { setSpritePosition(s, spriteOrDefault(s).targetX, v); }

// --- reading a property -------------------------------------------------------

template <Ref R, double (*Get)(const Sprite&)>
engine::Number getNumberProperty() {
    // There is no operand to run here, so the list may advance before the value is read: s already
    // holds the element's index.
    const engine::Item& it = self();
    const int32_t s = target<R>(it);
    advanceList<R>(it);
    return Get(spriteOrDefault(s));
}

// Logic twin of getNumberProperty(), with the same order: target first, then the list, then the
// read.
template <Ref R, bool (*Get)(const Sprite&)>
bool getLogicProperty() {
    const engine::Item& it = self();
    const int32_t s = target<R>(it);
    advanceList<R>(it);
    return Get(spriteOrDefault(s));
}

// Reads the current position while setX() sets the target, so a value read back can differ from
// the one just set.
double currentX(const Sprite& s) { return s.currentX; }
double currentY(const Sprite& s) { return s.currentY; }
double angleOf(const Sprite& s) { return s.angle; }
// Goes through effectivePhase() and not a plain field; the setter under the same id is
// setRequestedPhase().
double phaseOf(const Sprite& s) { return effectivePhase(s); }
double statusOf(const Sprite& s) { return s.status; }
// Any nonzero value of the field counts as visible.
bool visibleOf(const Sprite& s) { return s.visible != 0; }
bool walkingOf(const Sprite& s) { return spriteWalking(s); }

// The Ref value serves twice, as template argument and as the slot number given to
// attachHandler(). The enum's order therefore has to stay in step with the slots the compiler
// emits.
template <void (*Set)(int32_t, double)>
void attachSetter(int id) {
    compiler::attachHandler(id, Context::Command, kGlobal, &setNumberProperty<kGlobal, Set>);
    compiler::attachHandler(id, Context::Command, kGlobalList, &setNumberProperty<kGlobalList, Set>);
    compiler::attachHandler(id, Context::Command, kLocal, &setNumberProperty<kLocal, Set>);
    compiler::attachHandler(id, Context::Command, kLocalList, &setNumberProperty<kLocalList, Set>);
}

// Number context takes the same four slots, so an id can carry a setter and a getter without a
// clash.
template <double (*Get)(const Sprite&)>
void attachNumberGetter(int id) {
    compiler::attachHandler(id, Context::Number, kGlobal, &getNumberProperty<kGlobal, Get>);
    compiler::attachHandler(id, Context::Number, kGlobalList, &getNumberProperty<kGlobalList, Get>);
    compiler::attachHandler(id, Context::Number, kLocal, &getNumberProperty<kLocal, Get>);
    compiler::attachHandler(id, Context::Number, kLocalList, &getNumberProperty<kLocalList, Get>);
}

template <bool (*Get)(const Sprite&)>
void attachLogicGetter(int id) {
    compiler::attachHandler(id, Context::Logic, kGlobal, &getLogicProperty<kGlobal, Get>);
    compiler::attachHandler(id, Context::Logic, kGlobalList, &getLogicProperty<kGlobalList, Get>);
    compiler::attachHandler(id, Context::Logic, kLocal, &getLogicProperty<kLocal, Get>);
    compiler::attachHandler(id, Context::Logic, kLocalList, &getLogicProperty<kLocalList, Get>);
}

// --- all sprites and the sprite window -----------------------------------------

void shiftX() { shiftAllSprites(false, engine::runNumber()); }
// The flag picks the axis: false in shiftX(), true here.
void shiftY() { shiftAllSprites(true, engine::runNumber()); }

// Handlers take no arguments, so the edge is a template argument and each edge gets a function of
// its own.
template <SpriteWindowEdge E>
void setWindowEdge() { setSpriteWindowEdge(E, engine::runNumber()); }
template <SpriteWindowEdge E>
engine::Number windowEdge() { return spriteWindowEdge(E); }

template <SpriteWindowEdge E>
void attachWindowEdge(int id) {
    compiler::attachHandler(id, Context::Command, compiler::slot::kMain, &setWindowEdge<E>);
    compiler::attachHandler(id, Context::Number, compiler::slot::kMain, &windowEdge<E>);
}

// --- data file ---------------------------------------------------------------------

void spriteFromFile(Sprite& out) {
    // Reset first, so that nothing of the variable's earlier state survives beside the data block
    // read next.
    out = Sprite();
    out.data = readSpriteRecord();
}

// The operand is evaluated into a local sprite and just its data block is written; position,
// status and visibility do not reach the file.
void saveSprite() {
    Sprite value;
    engine::runInto(value);
    writeSpriteRecord(value.data);
}

}  // namespace

// Sprite values compare by their data block (found by the comparisons of
// logic_functions.h).
bool sameRecord(const Sprite& a, const Sprite& b) { return a.sameAs(b); }
// Stands outside the unnamed namespace, like sameRecord(), so that the comparison templates
// instantiated for Sprite can reach it.
bool isEmptyRecord(const Sprite& s) { return s.isEmpty(); }

// An id is shared between contexts: 250 as a command runs setX(), and as a number reads
// currentX().
void registerSpriteElementHandlers() {
    attachSetter<&setX>(250);
    attachSetter<&setY>(251);
    attachSetter<&setSpriteDirection>(252);
    attachSetter<&setRequestedPhase>(636);
    attachSetter<&setSpriteStatus>(637);
    attachNumberGetter<&currentX>(250);
    attachNumberGetter<&currentY>(251);
    attachNumberGetter<&angleOf>(252);
    attachNumberGetter<&phaseOf>(636);
    attachNumberGetter<&statusOf>(637);
    // Spelled out by hand because attachSetter() accepts only setters with a number operand.
    compiler::attachHandler(254, Context::Command, kGlobal, &setVisibleProperty<kGlobal>);
    compiler::attachHandler(254, Context::Command, kGlobalList, &setVisibleProperty<kGlobalList>);
    compiler::attachHandler(254, Context::Command, kLocal, &setVisibleProperty<kLocal>);
    compiler::attachHandler(254, Context::Command, kLocalList, &setVisibleProperty<kLocalList>);
    attachLogicGetter<&visibleOf>(254);
    // Walking has a reader and no setter here.
    attachLogicGetter<&walkingOf>(253);

    compiler::attachHandler(570, Context::Command, compiler::slot::kMain, &shiftX);
    compiler::attachHandler(571, Context::Command, compiler::slot::kMain, &shiftY);
    attachWindowEdge<kWindowLeft>(572);
    attachWindowEdge<kWindowBottom>(573);
    attachWindowEdge<kWindowRight>(574);
    attachWindowEdge<kWindowTop>(575);

    // As a value, 632 reads the next record into the sprite it is handed; as a command it writes
    // one.
    compiler::attachHandler(632, Context::Sprite, compiler::slot::kMain, &spriteFromFile);
    compiler::attachHandler(632, Context::Command, compiler::slot::kMain, &saveSprite);
    compiler::attachHandler(645, Context::Logic, compiler::slot::kSeveral, &values::sameSeveral<Sprite>);
    compiler::attachHandler(645, Context::Logic, compiler::slot::kOne, &values::sameOne<Sprite>);
}

}  // namespace kesto::gfx
