// Sprite drawing: the draw queue ordered by level and height, the redraw's
// queueing of sprites over dirty cells, drawing a sprite into the frame
// inside the sprite window with its status gauge, the sprite window's
// edges, and the hooks through which the redraw and the tick reach the
// engine.
#include <algorithm>

#include "graphics/display.h"
#include "graphics/palette.h"
#include "graphics/colour_tables.h"
#include "graphics/redraw.h"
#include "graphics/sprite_engine.h"
#include "graphics/sprite_engine_lists.h"
#include "values/number_convert.h"

namespace kesto::gfx {

// Turns the visible list into pixels in two stages. For a dirty cell, queueSpritesOverCell queues
// the sprites that overlap it and marks the other cells they cover. drawQueuedSprites then runs
// twice, first for negative levels and then for the rest, and each drawSprite call clips to the
// window, copies palette indices into the frame and widens the dirty rectangle. The queue and the
// queued flag of each sprite must change together: the flag keeps a sprite from entering twice,
// and the pass in front clears both.
SpriteWindow gSpriteWindow;

namespace {

struct PixelRect {
    int64_t left, bottom, right, top;  // bottom-up display pixels, right and top exclusive
    bool empty() const { return left >= right || bottom >= top; }
    int32_t width() const { return int32_t(right - left); }
    int32_t height() const { return int32_t(top - bottom); }
};

// Rectangles that do not meet give left >= right or bottom >= top, so callers test empty() before
// they use the width or height.
PixelRect intersect(const PixelRect& a, const PixelRect& b) {
    return {std::max(a.left, b.left), std::max(a.bottom, b.bottom), std::min(a.right, b.right),
            std::min(a.top, b.top)};
}

// The sprite window limited to the frame, its edges put in order.
PixelRect clipRectangle(const ImageBuffer& frame) {
    const int32_t* e = gSpriteWindow.edge;
    int64_t left = std::clamp<int64_t>(e[kWindowLeft], 0, frame.width);
    int64_t right = std::clamp<int64_t>(e[kWindowRight], 0, frame.width);
    int64_t bottom = std::clamp<int64_t>(e[kWindowBottom], 0, frame.height);
    int64_t top = std::clamp<int64_t>(e[kWindowTop], 0, frame.height);
    // Edges may be set in either order: a left edge of 300 and a right edge of 100 clip to
    // 100..300.
    if (left > right) std::swap(left, right);
    if (bottom > top) std::swap(bottom, top);
    return {left, bottom, right, top};
}

// v must lie inside both the picture and the frame, since nothing is checked here. px and py are
// the picture's lower left corner: with px = -10 and v.left = 0, each row is copied from picture
// column 10 on.
void copyOpaque(const Picture& p, const PixelRect& v, int64_t px, int64_t py, const ImageBuffer& frame) {
    const uint8_t* src = p.pixels();
    for (int64_t y = v.bottom; y < v.top; ++y)
        std::copy_n(src + (y - py) * p.width() + (v.left - px), v.width(), frame.row(int32_t(y)) + v.left);
}

// 0 keeps the frame, 1 darkens it, anything else replaces it.
void copySeeThrough(const Picture& p, const PixelRect& v, int64_t px, int64_t py, const ImageBuffer& frame) {
    const uint8_t* src = p.pixels();
    for (int64_t y = v.bottom; y < v.top; ++y) {
        const uint8_t* from = src + (y - py) * p.width() + (v.left - px);
        uint8_t* to = frame.row(int32_t(y)) + v.left;
        for (int32_t i = 0; i < v.width(); ++i) {
            const uint8_t c = from[i];
            // Darkening works on what the frame already holds, so sprites further back must be
            // drawn first.
            if (c == kShadowIndex) to[i] = darken(to[i]);
            else if (c != kTransparentIndex) to[i] = c;
        }
    }
}

uint8_t gaugeColour(double status) {
    if (status >= 0.5) return kGreenIndex;
    if (status >= 0.25) return kYellowIndex;
    return kRedIndex;
}

// A white frame on the bottom and the sides, the bar in the top 3 rows.
void drawGauge(double status, const PixelRect& v, const ImageBuffer& frame) {
    const int32_t w = v.width(), h = v.height();
    // Five rows are the least that hold the bottom line, one row of sides and the three bar rows.
    if (w < 3 || h < 5) return;
    // The width is that of the clipped sprite, so the gauge spans only the part in view. A status
    // of 0.25 over 40 columns fills 10 in yellow and leaves 30 black.
    const int32_t filled = status <= 0 ? 0 : status >= 1 ? w : std::clamp(values::roundToInt(status * w), 0, w);
    const int32_t left = int32_t(v.left), bottom = int32_t(v.bottom);
    std::fill_n(frame.row(bottom) + left, w, kWhiteIndex);
    for (int32_t r = 1; r <= h - 4; ++r) {
        uint8_t* row = frame.row(bottom + r) + left;
        row[0] = kWhiteIndex;
        row[w - 1] = kWhiteIndex;
    }
    const uint8_t colour = gaugeColour(status);
    for (int32_t r = h - 3; r < h; ++r) {
        uint8_t* row = frame.row(bottom + r) + left;
        std::fill_n(row, filled, colour);
        std::fill_n(row + filled, w - filled, kBlackIndex);
    }
}

// Sprite rectangles count rows from the bottom, the dirty rectangle from the top: in a frame 480
// high, rows 100 to 150 become 330 to 380.
void extendDirtyRectangle(const PixelRect& v, const ImageBuffer& frame) {
    DirtyRect& r = gDisplay.dirty;
    r.left = std::min(r.left, int32_t(v.left));
    r.right = std::max(r.right, int32_t(v.right));
    r.top = std::min(r.top, int32_t(frame.height - v.top));
    r.bottom = std::max(r.bottom, int32_t(frame.height - v.bottom));
}

// Touching edges do not overlap: a sprite at x = 32, 32 pixels wide, meets column 1 only. The sums
// are 64-bit so that a far-off position cannot overflow.
bool overlapsCell(const Sprite& s, int32_t column, int32_t row) {
    const Picture& p = currentPicture(s);
    const int64_t cx = int64_t(column) * kCellPixels, cy = int64_t(row) * kCellPixels;
    return s.x < cx + kCellPixels && int64_t(s.x) + p.width() > cx && s.y < cy + kCellPixels &&
           int64_t(s.y) + p.height() > cy;
}

// Columns x div 32 (at least 0) to (x + width) div 32, rows likewise.
void markCoveredCells(const Sprite& s) {
    const Picture& p = currentPicture(s);
    const int32_t c0 = std::max(s.x / kCellPixels, 0), r0 = std::max(s.y / kCellPixels, 0);
    // The last column is included, so a sprite ending exactly on a cell edge also marks the next
    // cell: x = 0 and width 32 give columns 0 and 1.
    const int32_t c1 = int32_t(std::min<int64_t>((int64_t(s.x) + p.width()) / kCellPixels, gDisplay.cellsAcross - 1));
    const int32_t r1 = int32_t(std::min<int64_t>((int64_t(s.y) + p.height()) / kCellPixels, gDisplay.cellsUp - 1));
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c) markCoveredCell(c, r);
}

void drawBehind() { drawQueuedSprites(true); }
void drawInFront() { drawQueuedSprites(false); }
void showFigure1() { setSpriteVisible(kFigure1, true); }

void assignData(Sprite& target, const Sprite& value) {
    // Only a reference arrives, so the index is worked out from the target's place in the table. A
    // target outside the table has no index and takes the data alone.
    values::ValueStore<Sprite>& table = values::spriteStore;
    const int64_t index = &target - table.data();
    if (index >= 0 && index < table.count()) setSpriteData(int32_t(index), value.data);
    else adoptSpriteData(target, value.data);
}

}  // namespace

void queueSprite(int32_t index) {
    if (!inSpriteTable(index)) return;
    Sprite& s = spriteAt(index);
    if (s.queued) return;
    s.queued = 1;
    auto& queue = spriteLists().queue;
    const int32_t level = s.data->level;
    size_t at = queue.size();
    // Pass over entries drawn before s: lower levels, and higher sprites of its level.
    while (at > 0 && (queue[at - 1].level < level || (queue[at - 1].level == level && queue[at - 1].y > s.currentY)))
        --at;
    // With level 0 sprites at y 3 and 5 queued in that order, one at y 4 goes between them and is
    // drawn after 5 and before 3. At equal level and y the newcomer goes nearer the end, so it is
    // drawn first. Level and y are copies; a later move does not reorder the queue.
    queue.insert(queue.begin() + std::ptrdiff_t(at), QueueEntry{index, level, s.currentY});
}

void queueSpritesOverCell(int32_t column, int32_t row) {
    const SpriteIndexList& visible = spriteLists().visible;
    for (size_t i = 0; i < visible.size(); ++i) {
        const int32_t index = visible[i];
        if (!inSpriteTable(index)) continue;
        const Sprite& s = spriteAt(index);
        if (!s.visible || s.queued || !overlapsCell(s, column, row)) continue;
        queueSprite(index);
        markCoveredCells(s);
    }
}

bool anySpriteQueuedBehind() {
    for (const auto& entry : spriteLists().queue)
        if (entry.level < 0) return true;
    return false;
}

void drawQueuedSprites(bool behind) {
    auto& queue = spriteLists().queue;
    for (size_t i = queue.size(); i-- > 0;)
        if ((queue[i].level < 0) == behind && inSpriteTable(queue[i].sprite))
            drawSprite(queue[i].sprite, gDisplay.frame);
    // The pass behind leaves queue and flags alone, because the pass in front still needs the
    // remaining entries.
    if (behind) return;
    // The flags go first, while the queue still tells which sprites carry them; a flag left set
    // would make queueSprite refuse that sprite.
    for (const QueueEntry& e : queue)
        if (inSpriteTable(e.sprite)) spriteAt(e.sprite).queued = 0;
    queue.clear();
}

void drawSprite(int32_t index, const ImageBuffer& frame) {
    if (!inSpriteTable(index) || frame.empty()) return;
    Sprite& s = spriteAt(index);
    if (!s.visible) return;
    const PixelRect clip = clipRectangle(frame);
    if (clip.empty()) return;
    const SpriteData& d = *s.data.record();
    // A requested phase is taken up here only when the sprite is idle, and before the picture is
    // fetched so that it shows at once. A request outside the phases stays pending.
    if (s.countdown <= 0 && !s.moving && !s.animating && s.requestedPhase >= 0 && s.requestedPhase < d.phases) {
        s.phase = s.requestedPhase;
        s.requestedPhase = -1;
    }
    const Picture& p = currentPicture(s);
    const PixelRect v = intersect({s.x, s.y, int64_t(s.x) + p.width(), int64_t(s.y) + p.height()}, clip);
    if (v.empty()) return;
    // A picture of any other class copies no pixels, yet its gauge is still drawn and its area
    // still counts as dirty.
    const Transparency cls = p.classify();
    if (cls == kOpaque) copyOpaque(p, v, s.x, s.y, frame);
    else if (cls == kSeeThrough) copySeeThrough(p, v, s.x, s.y, frame);
    if (s.gaugeShown) drawGauge(s.status, v, frame);
    extendDirtyRectangle(v, frame);
}

int32_t queuedCount() { return int32_t(spriteLists().queue.size()); }
// The position must be from 0 to queuedCount() - 1; it is not checked.
int32_t queuedSprite(int32_t position) { return spriteLists().queue[size_t(position)].sprite; }

void setSpriteWindowEdge(SpriteWindowEdge e, double cells) {
    // Cells become pixels here: 2.5 cells give 80. Negative edges are kept as set and limited to
    // the frame only when drawing.
    const int32_t v = std::clamp(values::roundToInt(cells * 32.0), -kSpriteWindowLimit, kSpriteWindowLimit);
    if (v == gSpriteWindow.edge[e]) return;
    gSpriteWindow.edge[e] = v;
    markAllCellsDirty();
}

double spriteWindowEdge(SpriteWindowEdge e) { return gSpriteWindow.edge[e] / 32.0; }

void installSpriteEngine() {
    spriteHooks.queueOverCell = &queueSpritesOverCell;
    spriteHooks.drawBehind = &drawBehind;
    spriteHooks.anyQueuedBehind = &anySpriteQueuedBehind;
    spriteHooks.drawInFront = &drawInFront;
    spriteHooks.advance = &advanceSprites;
    spriteHooks.startOfRun = &showFigure1;
    // Until this runs, assigning a sprite value only adopts the data; afterwards sprites in the
    // table go through setSpriteData.
    assignSpriteData = &assignData;
}

// The flags inside the sprites are not touched, and no cells are marked dirty.
void resetSpriteEngine() {
    SpriteLists& l = spriteLists();
    l.visible.clear();
    l.moving.clear();
    l.rest.clear();
    l.queue.clear();
    gSpriteWindow = SpriteWindow{};
}

}  // namespace kesto::gfx
