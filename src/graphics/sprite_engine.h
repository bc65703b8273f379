// The sprite engine: the visible, moving and rest-animation lists of the
// sprite table, walking and animation on the timer tick, the draw queue in
// depth order, drawing into the frame inside the sprite window, and the
// status gauge. Sprites are named by their index in the sprite table;
// objects 0 and 1 are the two figures.
#pragma once
#include <cstdint>

#include "graphics/drawing_area.h"
#include "graphics/sprites.h"

namespace kesto::gfx {

inline constexpr int32_t kFigure1 = 0;
inline constexpr int32_t kFigure2 = 1;
inline constexpr int32_t kSpriteWindowLimit = 32000000;

// Ticks of a phase: (delay + 22) / 55, the nominal 55 ms tick.
int32_t ticksOfDelay(int32_t delayMs);
// Nearest direction index of an angle, brought into 0..directions - 1.
int32_t directionIndex(double angle, int32_t directions);

// The picture shown now: pictures[phase + phases x direction].
const Picture& currentPicture(const Sprite& s);
// Marks the cells under a visible sprite dirty (picture 0's size).
void markSpriteDirty(const Sprite& s);

// --- state changes --------------------------------------------------------
// An index outside the sprite table is ignored by all of these.
void setSpritePosition(int32_t s, double x, double y);
void setSpriteDirection(int32_t s, double angle);
void setSpriteVisible(int32_t s, bool on);
void setSpriteData(int32_t s, const SpriteDataHandle& data);
void setRequestedPhase(int32_t s, double number);
void setSpriteStatus(int32_t s, double number);
// The phase the program sees: what the next phase change will show.
int32_t effectivePhase(const Sprite& s);
// True while a walk has steps left.
inline bool spriteWalking(const Sprite& s) { return s.stepsLeft > 0; }

void startRestAnimation(int32_t s);
void stopRestAnimation(int32_t s);

// One tick: walking sprites from the last to the first, then the sprites
// of the rest-animation list likewise.
void advanceSprites();

// Adds cells (horizontally or vertically) to every sprite's position.
void shiftAllSprites(bool vertical, double cells);

// --- sprite window ----------------------------------------------------------
enum SpriteWindowEdge { kWindowLeft, kWindowBottom, kWindowRight, kWindowTop };
struct SpriteWindow {
    int32_t edge[4] = {0, 0, kSpriteWindowLimit, kSpriteWindowLimit};  // display pixels
};
extern SpriteWindow gSpriteWindow;
void setSpriteWindowEdge(SpriteWindowEdge e, double cells);
double spriteWindowEdge(SpriteWindowEdge e);

// --- drawing ----------------------------------------------------------------
void queueSprite(int32_t s);
// Redraw: queues the visible sprites over a dirty cell (and marks the
// cells they cover).
void queueSpritesOverCell(int32_t column, int32_t row);
// Draws the queued sprites of negative (behind) or other levels, from the
// end of the queue to its front; drawing those in front empties the queue.
void drawQueuedSprites(bool behind);
bool anySpriteQueuedBehind();
// Draws one sprite into the frame, clipped to the sprite window and the
// frame, and extends the dirty rectangle by what it drew.
void drawSprite(int32_t s, const ImageBuffer& frame);
// The queue's sprite indices from its front to its end (tests).
int32_t queuedCount();
int32_t queuedSprite(int32_t position);

// Installs the engine: its redraw and tick hooks and the assignment of
// sprite data. Makes figure 1 visible at the start of a run.
void installSpriteEngine();
// Forgets the lists and the queue and restores the sprite window (tests).
void resetSpriteEngine();

// --- sprite records in data files ----------------------------------------------
// Reads a record at the read position; a bad one sets fileError, puts the
// position back and yields the default sprite data.
SpriteDataHandle readSpriteRecord();
// Writes the record of the data at the write position.
void writeSpriteRecord(const SpriteDataHandle& data);

// Figure and sprite element handlers (called by registerSpriteHandlers).
void registerFigureHandlers();
void registerSpriteElementHandlers();

}  // namespace kesto::gfx
