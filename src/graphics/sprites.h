// Sprite values and sprite objects as records. A sprite value's look is a
// shared SpriteData block (pictures by phase and direction, timing, level,
// speed); a Sprite object adds the state of one sprite variable (position,
// direction, phase, movement). The movement, animation and drawing engine
// works on these records.
#pragma once
#include <cstdint>

#include "graphics/pictures.h"
#include "values/shared.h"
#include "values/stores.h"

namespace kesto::gfx {

struct SpriteData : values::SharedRecord {
    int32_t phases = 1;       // per direction, at least 1
    int32_t directions = 1;   // at least 1; direction k points at k x 2 pi / directions
    int32_t restPhases = 1;   // 1..phases: phases shown while standing
    int32_t delay = 55;       // milliseconds per phase
    int32_t level = 1000;     // below 0: behind the map icons
    double stepsPerCell = 8.0;
    Picture* pictures = nullptr;  // phases x directions, (p, d) at p + phases x d

    int32_t pictureCount() const { return phases * directions; }

    // The default sprite data: one phase and direction showing the empty picture.
    static SpriteData* emptyRecord();
    static void destroy(SpriteData* d);
};

class SpriteDataHandle : public values::SharedHandle<SpriteData> {
public:
    SpriteDataHandle() = default;

    // phases and directions below 1 become 1; rest phases 1, the default
    // timing, level and speed; every picture the empty picture.
    static SpriteDataHandle create(int32_t phases, int32_t directions);

    const Picture& picture(int32_t phase, int32_t direction) const {
        return rec_->pictures[phase + rec_->phases * direction];
    }
    // For filling a block this handle holds alone (a new one).
    SpriteData& edit() { return *rec_; }

    // Gives this handle a copy of the block (picture handles copied) when
    // another handle shares it.
    void makePrivate();
};

// One sprite variable. Copying copies the whole state; the data block is
// shared.
class Sprite {
public:
    SpriteDataHandle data;
    uint8_t visible = 0;
    uint8_t moving = 0;
    uint8_t queued = 0;
    uint8_t animating = 0;
    int32_t x = 0, y = 0;  // pixels: bottom-left corner of the current picture
    int32_t countdown = 0;
    int32_t stepsLeft = 0;
    int32_t phase = 0;
    int32_t direction = 0;
    double targetX = 0, targetY = 0;  // cells
    double currentX = 0, currentY = 0;
    double stepX = 0, stepY = 0;
    double angle = 0;
    int32_t requestedPhase = -1;
    uint8_t gaugeShown = 0;
    double status = -1.0;

    // Sprite values compare by their data block.
    bool sameAs(const Sprite& o) const { return data.sameAs(o.data); }
    bool isEmpty() const { return data.isEmpty(); }
};

// Assigning a sprite value to a sprite variable: takes over the value's data
// block and brings phase and direction into its ranges. The sprite engine
// replaces it with the full assignment, which also updates the display.
extern void (*assignSpriteData)(Sprite& target, const Sprite& value);
// The record part of that assignment, for the engine to build on.
void adoptSpriteData(Sprite& target, const SpriteDataHandle& value);

void registerSpriteHandlers();

}  // namespace kesto::gfx

namespace kesto::values {
// The sprite table: objects 0 and 1 are the two figures.
extern ValueStore<gfx::Sprite> spriteStore;
template <>
inline ValueStore<gfx::Sprite>& storeOf<gfx::Sprite>() { return spriteStore; }
}  // namespace kesto::values
