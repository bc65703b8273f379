// Sprite state and movement: set position with the start of a walk, the
// walking and rest-animation steps of each tick, direction, visibility,
// sprite data assignment, requested phase, status, and shifting all
// sprites. Drawing is in sprite_engine_draw.cpp.
#include <algorithm>
#include <cmath>

#include "graphics/display.h"
#include "graphics/redraw.h"
#include "graphics/sprite_engine.h"
#include "graphics/sprite_engine_lists.h"
#include "values/number_convert.h"

namespace kesto::gfx {

namespace {

// Turns a new target position into a walk that later ticks carry out. For a visible sprite,
// setSpritePosition has startWalk set the direction, step count and step size; advanceSprites then
// counts down the delay between steps, moves the sprite and settles it on its target. Index lists
// tell the tick which sprites to visit and go with flags in the sprite, so both must change
// together. Phases below restPhases belong to rest, those from restPhases up to phases to walking.
// An area is marked dirty before the sprite leaves it, or its old image would stay in the frame.
constexpr double kTwoPi = 6.283185307179586476925286766559;

using values::roundToInt;

int32_t toPixels(double cells) { return roundToInt(cells * 32.0); }

// A steps-left count from outside the int32 range wraps as the 32-bit
// counter would instead of overflowing.
int32_t decremented(int32_t v) { return int32_t(uint32_t(v) - 1u); }

const SpriteData& dataOf(const Sprite& s) { return *s.data.record(); }

// The phase after a step: requested first, else the next walking phase.
void nextWalkingPhase(Sprite& s) {
    const SpriteData& d = dataOf(s);
    if (s.requestedPhase >= 0 && s.requestedPhase < d.phases) {
        s.phase = s.requestedPhase;
        s.requestedPhase = -1;
        return;
    }
    // With 6 phases of which 2 are rest phases, walking cycles 2, 3, 4, 5, 2. Data without walking
    // phases cycles through all its phases from 0.
    if (++s.phase >= d.phases) s.phase = d.restPhases >= d.phases ? 0 : d.restPhases;
}

void leaveMoving(int32_t index, Sprite& s) {
    s.moving = 0;
    leaveList(spriteLists().moving, index);
}

// The walk ends at its target at once.
void jumpToTarget(int32_t index, Sprite& s) {
    s.currentX = s.targetX;
    s.currentY = s.targetY;
    s.x = toPixels(s.targetX);
    s.y = toPixels(s.targetY);
    s.stepsLeft = -1;
    leaveMoving(index, s);
}

// Takes the target itself rather than the sum of the steps, so rounding in stepX and stepY leaves
// no drift.
void arrive(int32_t index, Sprite& s) {
    const SpriteData& d = dataOf(s);
    s.currentX = s.targetX;
    s.currentY = s.targetY;
    s.x = toPixels(s.targetX);
    s.y = toPixels(s.targetY);
    if (s.requestedPhase >= 0 && s.requestedPhase < d.phases) {
        s.phase = s.requestedPhase;
        s.requestedPhase = -1;
    } else {
        // A walking phase is brought down to its place among the rest phases, then advanced: with
        // 2 rest phases, phase 4 becomes 2, then 3 % 2 = 1.
        if (s.phase >= d.restPhases) s.phase -= d.restPhases;
        s.phase = (s.phase + 1) % d.restPhases;
    }
    if (d.restPhases > 1) spriteLists().rest.push_back(index);  // animating stays clear
    leaveMoving(index, s);
}

// One walking tick of sprite `index`; an arrival takes it off the moving list.
void walkOneTick(int32_t index, Sprite& s) {
    if (--s.countdown > 0) return;
    markSpriteDirty(s);
    // A walk of 4 steps counts 3, 2, 1, 0 while moving; the fifth turn gives -1 and arrives.
    s.stepsLeft = decremented(s.stepsLeft);
    if (s.stepsLeft >= 0) {
        s.currentX += s.stepX;
        s.currentY += s.stepY;
        s.x = toPixels(s.currentX);
        s.y = toPixels(s.currentY);
        s.countdown = ticksOfDelay(dataOf(s).delay);
        nextWalkingPhase(s);
    } else {
        arrive(index, s);
    }
    queueSprite(index);
}

void restOneTick(Sprite& s) {
    const SpriteData& d = dataOf(s);
    // A sprite that has just arrived is on the list with animating clear. Its first turn only
    // loads the full delay, so the phase chosen on arrival is not replaced at once.
    if (!s.animating) {
        s.animating = 1;
        s.countdown = ticksOfDelay(d.delay);
        return;
    }
    if (--s.countdown > 0) return;
    markSpriteDirty(s);
    if (s.requestedPhase >= 0 && s.requestedPhase < d.phases) {
        s.phase = s.requestedPhase;
        s.requestedPhase = -1;
    } else {
        s.phase = (s.phase + 1) % d.restPhases;
    }
    s.countdown = ticksOfDelay(d.delay);
}

void advanceWalking() {
    SpriteIndexList& moving = spriteLists().moving;
    // Runs backwards because an arrival erases its own entry during the loop; the entries that
    // shift down have already been visited.
    for (size_t i = moving.size(); i-- > 0;) {
        const int32_t index = moving[i];
        if (!inSpriteTable(index) || !spriteAt(index).moving) {  // a local sprite that is gone
            moving.erase(moving.begin() + std::ptrdiff_t(i));
            continue;
        }
        walkOneTick(index, spriteAt(index));
    }
}

void advanceRest() {
    SpriteIndexList& rest = spriteLists().rest;
    for (size_t i = rest.size(); i-- > 0;) {
        const int32_t index = rest[i];
        if (!inSpriteTable(index)) {
            rest.erase(rest.begin() + std::ptrdiff_t(i));
            continue;
        }
        restOneTick(spriteAt(index));
    }
}

// Walk of a visible sprite towards its target (target and pixels set).
void startWalk(int32_t index, Sprite& s, int32_t px, int32_t py) {
    const SpriteData& d = dataOf(s);
    // Rest and walking share s.countdown, so the sprite must leave the rest list before its walk
    // starts counting.
    stopRestAnimation(index);
    const double dx = s.targetX - s.currentX, dy = s.targetY - s.currentY;
    s.direction = directionIndex(std::atan2(dy, dx), d.directions);
    s.angle = s.direction * (kTwoPi / d.directions);
    // A sprite already walking keeps its countdown and list entry, so a new target changes its
    // course without disturbing its pace or listing it twice. A countdown of 1 lets a new walk
    // step on the next tick.
    if (!s.moving) {
        s.moving = 1;
        s.countdown = 1;
        spriteLists().moving.push_back(index);
    }
    // One below the first walking phase, as nextWalkingPhase increments before showing it.
    if (s.phase < d.restPhases && d.restPhases < d.phases) s.phase = d.restPhases - 1;
    // 8 steps per cell over a distance of 2.5 cells give 20 steps. Zero steps per cell means a
    // jump, done here without waiting for a tick.
    s.stepsLeft = roundToInt(d.stepsPerCell * std::sqrt(dx * dx + dy * dy));
    if (s.stepsLeft == 0 && d.stepsPerCell == 0) {
        markSpriteDirty(s);
        s.currentX = s.targetX;
        s.currentY = s.targetY;
        s.stepsLeft = -1;
        s.x = px;
        s.y = py;
        leaveMoving(index, s);
        queueSprite(index);
        startRestAnimation(index);
        return;
    }
    // A distance too short for one step still leaves a count of 0; the floor of 1 avoids dividing
    // by zero, and the next walking tick arrives directly.
    const double steps = std::max(s.stepsLeft, 1);
    s.stepX = dx / steps;
    s.stepY = dy / steps;
}

}  // namespace

SpriteLists& spriteLists() {
    static SpriteLists lists;
    return lists;
}

// Removes one entry, the last that matches; leaveListEverywhere also clears duplicates.
bool leaveList(SpriteIndexList& list, int32_t s) {
    for (size_t i = list.size(); i-- > 0;)
        if (list[i] == s) {
            list.erase(list.begin() + std::ptrdiff_t(i));
            return true;
        }
    return false;
}

void leaveListEverywhere(SpriteIndexList& list, int32_t s) { std::erase(list, s); }

// Rounds up from a remainder of 33: 100 gives 2, 33 gives 1 and 32 gives 0. A count of 0 acts like
// 1, since the steps decrement before testing. The 64-bit sum keeps large delays from overflowing.
int32_t ticksOfDelay(int32_t delayMs) { return int32_t((int64_t(delayMs) + 22) / 55); }

int32_t directionIndex(double angle, int32_t directions) {
    const int32_t n = std::max(directions, 1);
    const int32_t d = roundToInt(angle / (kTwoPi / n));
    // The second modulo brings negative angles into 0..n-1: with 4 directions, -pi/2 rounds to -1
    // and becomes 3.
    return ((d % n) + n) % n;
}

const Picture& currentPicture(const Sprite& s) {
    const SpriteData& d = dataOf(s);
    // Pictures lie direction by direction: with 6 phases, phase 1 of direction 2 is picture 13. An
    // index out of range falls back to picture 0.
    const int64_t i = s.phase + int64_t(d.phases) * s.direction;
    return d.pictures[i >= 0 && i < d.pictureCount() ? i : 0];
}

void markSpriteDirty(const Sprite& s) {
    if (!s.visible) return;
    // Picture 0 gives the size for every phase and direction.
    const Picture& p = dataOf(s).pictures[0];
    // Clamped so that a sprite far outside the display cannot overflow.
    auto clamp = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, -kSpriteWindowLimit, kSpriteWindowLimit)); };
    markPixelsDirty(clamp(s.x), clamp(s.y), clamp(int64_t(s.x) + p.width()), clamp(int64_t(s.y) + p.height()));
}

void setSpritePosition(int32_t index, double x, double y) {
    if (!inSpriteTable(index)) return;
    Sprite& s = spriteAt(index);
    s.targetX = x;
    s.targetY = y;
    const int32_t px = toPixels(x), py = toPixels(y);
    // A hidden sprite does not walk; it takes the new place at once.
    if (!s.visible) {
        s.currentX = x;
        s.currentY = y;
        s.x = px;
        s.y = py;
        return;
    }
    // Compared in whole pixels: from 1.0, a target of 1.01 is still pixel 32, so no walk starts
    // and one under way ends here.
    if (px != s.x || py != s.y) return startWalk(index, s, px, py);
    markSpriteDirty(s);
    s.currentX = x;
    s.currentY = y;
    if (s.moving) {
        s.stepsLeft = -1;
        leaveMoving(index, s);
    }
    if (dataOf(s).restPhases == 1) s.phase = 0;
    queueSprite(index);
    startRestAnimation(index);
}

void startRestAnimation(int32_t index) {
    if (!inSpriteTable(index)) return;
    Sprite& s = spriteAt(index);
    if (s.animating || dataOf(s).restPhases < 2) return;
    s.animating = 1;
    spriteLists().rest.push_back(index);
    // A delay still running is kept, not restarted.
    if (s.countdown <= 0) s.countdown = ticksOfDelay(dataOf(s).delay);
}

void stopRestAnimation(int32_t index) {
    if (!inSpriteTable(index)) return;
    Sprite& s = spriteAt(index);
    if (!s.animating) return;
    s.animating = 0;
    leaveListEverywhere(spriteLists().rest, index);
}

namespace {
// Out of line: the tick of a run without sprites only tests the lists.
[[gnu::noinline]] void advanceWalkingAndRest() {
    advanceWalking();
    advanceRest();
}
}  // namespace

void advanceSprites() {
    const SpriteLists& lists = spriteLists();
    if (lists.moving.empty() && lists.rest.empty()) return;  // every tick of a run without sprites
    advanceWalkingAndRest();
}

void setSpriteDirection(int32_t index, double angle) {
    if (!inSpriteTable(index)) return;
    Sprite& s = spriteAt(index);
    const int32_t n = dataOf(s).directions;
    const int32_t d = directionIndex(angle, n);
    if (d == s.direction) return;
    s.direction = d;
    s.angle = d * (kTwoPi / n);
    markSpriteDirty(s);
}

void setSpriteVisible(int32_t index, bool on) {
    if (!inSpriteTable(index)) return;
    Sprite& s = spriteAt(index);
    if (bool(s.visible) == on) return;
    if (on) {
        s.visible = 1;
        spriteLists().visible.push_back(index);
        startRestAnimation(index);
        markSpriteDirty(s);
        return;
    }
    // Must come before visible is cleared, as markSpriteDirty ignores hidden sprites.
    markSpriteDirty(s);
    s.visible = 0;
    leaveListEverywhere(spriteLists().visible, index);
    stopRestAnimation(index);
    if (s.moving) jumpToTarget(index, s);
    const int32_t rest = dataOf(s).restPhases;
    if (s.phase >= rest) s.phase %= rest;  // reduced by rest phases until below them
}

void setSpriteData(int32_t index, const SpriteDataHandle& value) {
    if (!inSpriteTable(index)) return;
    Sprite& s = spriteAt(index);
    if (s.data.sameAs(value)) return;
    const SpriteData& before = dataOf(s);
    const SpriteData& after = *value.record();
    if (s.visible) {
        if (before.restPhases > 1 && after.restPhases == 1) stopRestAnimation(index);
        markSpriteDirty(s);
    }
    if (s.phase >= before.restPhases) {  // walking: keep the place among the walking phases
        // Going from 2 rest phases to 3 moves walking phase 3 to 4. If the new data has only 5
        // phases, phase 5 would become 6 and restarts at 3.
        s.phase += after.restPhases - before.restPhases;
        if (s.phase >= after.phases) s.phase = after.restPhases;
    } else if (s.phase >= after.restPhases) {
        s.phase = 0;
    }
    // The phase is adjusted first because this assignment gives up the sprite's hold on the old
    // data, and before must not be used afterwards.
    s.data = value;
    // Catches data without walking phases, where the restart above lands on phases itself.
    if (s.phase >= after.phases || s.phase < 0) s.phase = 0;
    // Fits the kept angle to the new number of directions: pi/2 is direction 1 of 4 but 2 of 8.
    setSpriteDirection(index, s.angle);
    if (s.visible) startRestAnimation(index);
}

void setRequestedPhase(int32_t index, double number) {
    if (!inSpriteTable(index)) return;
    Sprite& s = spriteAt(index);
    // Stored unchecked; the range is tested at each phase change, and a request outside it stays
    // pending without effect.
    s.requestedPhase = roundToInt(number);
    markSpriteDirty(s);
}

void setSpriteStatus(int32_t index, double number) {
    if (!inSpriteTable(index)) return;
    Sprite& s = spriteAt(index);
    if (number == s.status) return;
    s.status = number;
    s.gaugeShown = number > -1;
    markSpriteDirty(s);
}

// Foretells the phase the next step will give without changing the sprite, so its cases must stay
// in line with nextWalkingPhase, arrive and restOneTick.
int32_t effectivePhase(const Sprite& s) {
    const SpriteData& d = dataOf(s);
    if (s.requestedPhase >= 0 && s.requestedPhase < d.phases) return s.requestedPhase;
    if (!s.moving) return d.restPhases > 1 ? (s.phase + 1) % d.restPhases : s.phase;
    // With no steps left the next step is the arrival, which returns to the rest phases.
    if (s.stepsLeft <= 0)
        return s.phase < d.restPhases ? (s.phase + 1) % d.restPhases : (s.phase - d.restPhases + 1) % d.restPhases;
    if (s.phase + 1 < d.phases) return s.phase + 1;
    return d.restPhases >= d.phases ? 0 : d.restPhases;
}

void shiftAllSprites(bool vertical, double cells) {
    if (cells == 0) return;
    values::ValueStore<Sprite>& table = values::spriteStore;
    for (int32_t i = 0; i < table.count(); ++i) {
        Sprite& s = table[i];
        if (vertical) {
            // Target and current position shift together, so a walk under way keeps its remaining
            // distance and its step size stays right.
            s.targetY += cells;
            s.currentY += cells;
            s.y = toPixels(s.currentY);
        } else {
            s.targetX += cells;
            s.currentX += cells;
            s.x = toPixels(s.currentX);
        }
    }
    markAllCellsDirty();
}

}  // namespace kesto::gfx
