// Sprite records: the default sprite data, new data blocks, copy on write,
// the record part of assigning a sprite value; the sprite table and the
// sprite type's variable handlers, whose assignments set the sprite data.
#include "graphics/sprites.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/type_handlers.h"
#include "graphics/sprite_engine.h"
#include "host/memory.h"
#include "host/out_of_memory.h"
#include "values/number_convert.h"

namespace kesto::values {
ValueStore<gfx::Sprite> spriteStore;
namespace {
struct Registration {
    Registration() { spriteStore.registerAs(6); }
} registration;
}  // namespace
}  // namespace kesto::values

namespace kesto::gfx {

void (*assignSpriteData)(Sprite& target, const Sprite& value) = [](Sprite& target, const Sprite& value) {
    adoptSpriteData(target, value.data);
};

namespace {

constexpr double kTwoPi = 6.283185307179586;

SpriteData* newBlock(int32_t phases, int32_t directions) {
    phases = std::max(phases, 1);
    directions = std::max(directions, 1);
    const int64_t n = int64_t(phases) * directions;
    if (n > INT32_MAX / int64_t(sizeof(Picture))) mem::reportExhaustion();
    SpriteData* d = new (mem::allocate(sizeof(SpriteData))) SpriteData();
    d->phases = phases;
    d->directions = directions;
    d->pictures = static_cast<Picture*>(mem::allocate(int32_t(n * int64_t(sizeof(Picture)))));
    for (int64_t i = 0; i < n; ++i) new (d->pictures + i) Picture();
    return d;
}

// Direction index nearest to angle, for a sprite of n directions.
int32_t directionOf(double angle, int32_t n) {
    const int32_t d = values::roundToInt(angle / (kTwoPi / n));
    if (d == INT32_MIN) return 0;  // not a finite angle
    return ((d % n) + n) % n;
}

}  // namespace

SpriteData* SpriteData::emptyRecord() {
    static Picture picture;
    static SpriteData empty = [] {
        SpriteData d;
        d.pictures = &picture;
        return d;
    }();
    return &empty;
}

void SpriteData::destroy(SpriteData* d) {
    for (int32_t i = d->pictureCount(); i-- > 0;) d->pictures[i].~Picture();
    mem::release(d->pictures);
    d->~SpriteData();
    mem::release(d);
}

SpriteDataHandle SpriteDataHandle::create(int32_t phases, int32_t directions) {
    SpriteDataHandle h;
    h.drop();
    h.rec_ = newBlock(phases, directions);
    return h;
}

void SpriteDataHandle::makePrivate() {
    if (rec_->refs < 2 && !isEmpty()) return;
    const SpriteData& old = *rec_;
    SpriteData* copy = newBlock(old.phases, old.directions);
    copy->restPhases = old.restPhases;
    copy->delay = old.delay;
    copy->level = old.level;
    copy->stepsPerCell = old.stepsPerCell;
    for (int32_t i = 0; i < old.pictureCount(); ++i) copy->pictures[i] = old.pictures[i];
    drop();
    rec_ = copy;
}

void adoptSpriteData(Sprite& s, const SpriteDataHandle& value) {
    if (s.data.sameAs(value)) return;
    const SpriteData& before = *s.data.record();
    const SpriteData& after = *value.record();
    if (s.phase >= before.restPhases) {  // walking: keep the place in the walking phases
        s.phase += after.restPhases - before.restPhases;
        if (s.phase >= after.phases) s.phase = after.restPhases;
    } else if (s.phase >= after.restPhases) {
        s.phase = 0;
    }
    s.data = value;
    if (s.phase >= after.phases || s.phase < 0) s.phase = 0;
    // The angle follows even when the index stays, so that it remains
    // direction x 2 pi / directions for the new number of directions.
    s.direction = directionOf(s.angle, after.directions);
    s.angle = s.direction * (kTwoPi / after.directions);
}

// --- variable handlers ---------------------------------------------------------

namespace {

using engine::self;
using values::spriteStore;

Sprite readSprite() {
    Sprite s;
    engine::runInto(s);
    return s;
}

void assignGlobal() {
    const int32_t entry = self().a;
    const Sprite value = readSprite();
    assignSpriteData(spriteStore[entry], value);
}

void assignGlobalList() {
    const engine::Item& it = self();
    const int32_t list = it.b;
    const int32_t entry = it.a + values::listStore[list].index;
    const Sprite value = readSprite();
    assignSpriteData(spriteStore[entry], value);
    values::advance(values::listStore[list]);
}

// Locals a program names wrongly fall outside the frame and are not written.
void assignLocalEntry(int32_t offset, const Sprite& value) {
    const int32_t i = engine::localIndex<Sprite>(offset);
    if (i >= 0 && i < spriteStore.count()) assignSpriteData(spriteStore[i], value);
}

void assignLocal() {
    const int32_t offset = self().a;
    assignLocalEntry(offset, readSprite());
}

void assignLocalList() {
    const engine::Item& it = self();
    const int32_t a = it.a, ordinal = it.b;
    const int32_t offset = a - engine::localList(ordinal).index;
    const Sprite value = readSprite();
    assignLocalEntry(offset, value);
    values::advance(engine::localList(ordinal));
}

// A sprite argument is a sprite value: the callee's local gets a fresh
// object with the value's data, not the caller's movement and flags (a copy
// of a walking sprite would stay "moving" in no engine list for ever).
void pushArgument() {
    if (engine::flags & engine::flagQuit) [[unlikely]] {
        engine::ip += self().b;
        spriteStore.appendEmpty();
        return;
    }
    const Sprite value = readSprite();
    const int32_t i = spriteStore.appendEmpty();
    assignSpriteData(spriteStore[i], value);
}

}  // namespace

void registerSpriteHandlers() {
    engine::TypeHandlers h = engine::makeTypeHandlers<Sprite>();
    h.assign[0] = &assignGlobal;
    h.assign[1] = &assignGlobalList;
    h.assign[2] = &assignLocal;
    h.assign[3] = &assignLocalList;
    h.pushArgument = &pushArgument;
    engine::typeHandlers[6] = h;
    installSpriteEngine();
    registerSpriteElementHandlers();
    registerFigureHandlers();
}

}  // namespace kesto::gfx
