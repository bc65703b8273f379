// The sprite engine: walking with its step counts and phases, rest
// animation, directions, visibility and data changes, the draw queue's
// depth order, drawing behind and in front of the icons, the status gauge
// and the sprite window; sprite table entries that vanish under the lists.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "display_fixture.h"
#include "graphics/colour_tables.h"
#include "graphics/palette.h"
#include "graphics/sprite_engine.h"
#include "graphics/sprite_engine_lists.h"

namespace kesto::gfx::test {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Look {
    int32_t phases = 1, directions = 1, rest = 1, delay = 55, level = 1000;
    double steps = 8.0;
    int32_t side = 32;
};

// Picture i of the data is filled with colour base + i, so the frame tells
// which picture was drawn.
SpriteDataHandle makeData(const Look& l, uint8_t base = 2) {
    SpriteDataHandle h = SpriteDataHandle::create(l.phases, l.directions);
    SpriteData& d = h.edit();
    d.restPhases = l.rest;
    d.delay = l.delay;
    d.level = l.level;
    d.stepsPerCell = l.steps;
    for (int32_t i = 0; i < d.pictureCount(); ++i) {
        Picture p = Picture::create(l.side, l.side);
        std::fill_n(p.makePrivate(), l.side * l.side, uint8_t(base + i));
        d.pictures[i] = p;
    }
    return h;
}

class SpriteTest : public DisplayFixture {
protected:
    void SetUp() override {
        installSpriteEngine();
        resetSpriteEngine();
        while (values::spriteStore.count() < 4) values::spriteStore.appendEmpty();
    }
    void TearDown() override {
        resetSpriteEngine();
        values::spriteStore.removeLast(values::spriteStore.count());
        DisplayFixture::TearDown();
    }
    static Sprite& sprite(int32_t i) { return values::spriteStore[i]; }
    // A visible sprite i of look l standing at (x, y) cells.
    static void place(int32_t i, const Look& l, double x, double y, uint8_t base = 2) {
        setSpriteData(i, makeData(l, base));
        setSpritePosition(i, x, y);
        setSpriteVisible(i, true);
    }
    // Ticks until the walk has no steps left; -1 past the limit.
    static int ticksToArrive(int32_t i, int limit = 1000) {
        for (int t = 1; t <= limit; ++t) {
            advanceSprites();
            if (!spriteWalking(sprite(i))) return t;
        }
        return -1;
    }
    static void composeAll() {
        markAllCellsDirty();
        composeDirtyCells();
    }
};

TEST_F(SpriteTest, WalkTakesStepsPerCellTimesDistanceAndOneTickPerStep) {
    struct Case {
        double dx, dy, steps;
        int32_t delay;
        int32_t expectedSteps, expectedTicks;
    } cases[] = {
        {1, 0, 8, 55, 8, 8},      // one cell in 8 ticks
        {3, 4, 8, 55, 40, 40},    // round(8 x 5)
        {1, 0, 8, 110, 8, 15},    // the first step at once, then 2 ticks a step: (110 + 22) / 55
        {0.5, 0, 3, 55, 2, 2},    // round(1.5) = 2 (halves to even)
        {2.5, 0, 1, 55, 2, 2},    // round(2.5) = 2
        {1, 0, 0.01, 55, 0, 1},   // no steps: reaches the target on its next step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "walk " << c.dx << "," << c.dy << " at " << c.steps << " steps");
        resetSpriteEngine();
        values::spriteStore[0] = Sprite();
        Look l;
        l.steps = c.steps;
        l.delay = c.delay;
        place(0, l, 1, 1);
        setSpritePosition(0, 1 + c.dx, 1 + c.dy);
        EXPECT_EQ(sprite(0).stepsLeft, c.expectedSteps);
        EXPECT_TRUE(sprite(0).moving);
        if (c.expectedSteps > 0) {
            EXPECT_EQ(ticksToArrive(0), c.expectedTicks);
        }
        // The arrival tick leaves the walk at the target exactly.
        for (int t = 0; t < 3 * c.delay / 55 + 2 && sprite(0).moving; ++t) advanceSprites();
        EXPECT_FALSE(sprite(0).moving);
        EXPECT_EQ(sprite(0).currentX, 1 + c.dx);
        EXPECT_EQ(sprite(0).currentY, 1 + c.dy);
        EXPECT_EQ(sprite(0).x, std::lrint((1 + c.dx) * 32));
    }
}

TEST_F(SpriteTest, ZeroStepsPerCellJumpsAtOnce) {
    Look l;
    l.steps = 0;
    place(0, l, 0, 0);
    setSpritePosition(0, 2, 3);
    EXPECT_FALSE(sprite(0).moving);
    EXPECT_EQ(sprite(0).stepsLeft, -1);
    EXPECT_EQ(sprite(0).x, 64);
    EXPECT_EQ(sprite(0).y, 96);
}

TEST_F(SpriteTest, InvisibleSpriteMovesAtOnceAndShowsThere) {
    setSpriteData(2, makeData(Look{}));
    setSpritePosition(2, 3, 4);
    EXPECT_FALSE(sprite(2).moving);
    EXPECT_EQ(sprite(2).x, 96);
    EXPECT_EQ(sprite(2).y, 128);
    showMap(8, 8, solidIcon(215));
    setSpriteVisible(2, true);
    composeAll();
    EXPECT_EQ(framePixel(96, 128), 2);
    EXPECT_EQ(framePixel(95, 128), 215);
}

TEST_F(SpriteTest, WalkFacesTheNearestDirection) {
    struct Case {
        int32_t directions;
        double degrees;
        int32_t direction;
    } cases[] = {
        {4, 100, 1}, {4, 0, 0}, {4, 180, 2}, {4, -90, 3}, {4, 225, 2},  // 225: 2.5 sectors, halves to even
        {8, 45, 1},  {8, 350, 0}, {1, 123, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.directions << " directions, " << c.degrees << " degrees");
        resetSpriteEngine();
        values::spriteStore[0] = Sprite();
        Look l;
        l.directions = c.directions;
        place(0, l, 10, 10);
        const double a = c.degrees * kPi / 180;
        setSpritePosition(0, 10 + 3 * std::cos(a), 10 + 3 * std::sin(a));
        EXPECT_EQ(sprite(0).direction, c.direction);
        EXPECT_DOUBLE_EQ(sprite(0).angle, c.direction * 2 * kPi / c.directions);
    }
}

TEST_F(SpriteTest, FourLeftTurnsReturnToTheFirstDirection) {
    Look l;
    l.directions = 4;
    place(0, l, 0, 0);
    std::vector<int32_t> seen;
    for (int i = 0; i < 4; ++i) {
        setSpriteDirection(0, sprite(0).angle + kPi / 2);
        seen.push_back(sprite(0).direction);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 0}));
    EXPECT_EQ(sprite(0).angle, 0);
}

TEST_F(SpriteTest, PhasesCycleThroughRestPhasesStandingAndWalkingPhasesMoving) {
    Look l;
    l.phases = 6;
    l.rest = 2;
    l.steps = 6;
    place(0, l, 0, 0);
    std::vector<int32_t> standing;
    for (int t = 0; t < 5; ++t) {
        advanceSprites();
        standing.push_back(sprite(0).phase);
    }
    // The first rest tick only arms the countdown when the sprite joined
    // by becoming visible; then one phase a tick.
    EXPECT_EQ(standing, (std::vector<int32_t>{1, 0, 1, 0, 1}));

    setSpritePosition(0, 1, 0);
    std::vector<int32_t> walking;
    while (sprite(0).moving) {
        advanceSprites();
        walking.push_back(sprite(0).phase);
    }
    // Six steps through 2..5 and round again, then the arrival's rest phase.
    ASSERT_EQ(walking.size(), 7u);
    EXPECT_EQ(std::vector<int32_t>(walking.begin(), walking.end() - 1), (std::vector<int32_t>{2, 3, 4, 5, 2, 3}));
    EXPECT_LT(walking.back(), 2);
    EXPECT_EQ(walking.back(), 0);  // from 3: 3 - 2 = 1, then (1 + 1) mod 2
    // And it rests again: the arrival joined the rest list, whose pass in
    // the same tick armed the countdown.
    advanceSprites();
    EXPECT_EQ(sprite(0).phase, 1);
}

TEST_F(SpriteTest, RequestedPhaseIsTakenAtTheNextPhaseChange) {
    Look l;
    l.phases = 6;
    l.rest = 2;
    place(0, l, 0, 0);
    setRequestedPhase(0, 4.4);
    EXPECT_EQ(effectivePhase(sprite(0)), 4);
    advanceSprites();  // showing it armed the rest countdown
    EXPECT_EQ(sprite(0).phase, 4);
    EXPECT_EQ(sprite(0).requestedPhase, -1);
    setRequestedPhase(0, 6);  // not a phase: ignored by the phase changes
    advanceSprites();
    EXPECT_EQ(sprite(0).phase, 1);  // (4 + 1) mod 2
}

TEST_F(SpriteTest, EffectivePhaseForeseesTheNextChange) {
    struct Case {
        int32_t phase, stepsLeft;
        bool moving;
        int32_t expected;
    } cases[] = {
        {0, -1, false, 1}, {1, -1, false, 0},  // standing: next rest phase
        {3, 4, true, 4},   {5, 4, true, 2},    // walking: next walking phase, wrapping to the first
        {4, 0, true, 1},   {1, 0, true, 0},    // the arrival's rest phase
    };
    Look l;
    l.phases = 6;
    l.rest = 2;
    setSpriteData(0, makeData(l));
    for (const Case& c : cases) {
        Sprite& s = sprite(0);
        s.phase = c.phase;
        s.stepsLeft = c.stepsLeft;
        s.moving = c.moving;
        EXPECT_EQ(effectivePhase(s), c.expected) << "phase " << c.phase << " steps left " << c.stepsLeft;
    }
}

TEST_F(SpriteTest, HidingEndsTheWalkAtItsTargetInARestPhase) {
    Look l;
    l.phases = 6;
    l.rest = 2;
    place(0, l, 0, 0);
    setSpritePosition(0, 4, 0);
    for (int t = 0; t < 3; ++t) advanceSprites();
    ASSERT_GE(sprite(0).phase, 2);
    setSpriteVisible(0, false);
    EXPECT_FALSE(sprite(0).moving);
    EXPECT_EQ(sprite(0).currentX, 4);
    EXPECT_EQ(sprite(0).x, 128);
    EXPECT_LT(sprite(0).phase, 2);
    EXPECT_EQ(spriteLists().moving.size(), 0u);
}

TEST_F(SpriteTest, NewDataKeepsThePlaceAmongWalkingPhasesAndRequantisesTheDirection) {
    Look before;
    before.phases = 6;
    before.rest = 2;
    before.directions = 8;
    place(0, before, 0, 0);
    setSpriteDirection(0, 3 * kPi / 4);  // direction 3 of 8
    sprite(0).phase = 4;
    Look after;
    after.phases = 4;
    after.rest = 1;
    after.directions = 4;
    setSpriteData(0, makeData(after));
    EXPECT_EQ(sprite(0).phase, 3);        // 4 + (1 - 2)
    EXPECT_EQ(sprite(0).direction, 2);    // 135 degrees: 1.5 sectors, halves to even
    sprite(0).phase = 5 + 1;              // beyond the new walking phases after the shift
    setSpriteData(0, makeData(before));
    EXPECT_LT(sprite(0).phase, before.phases);
}

TEST_F(SpriteTest, EqualLevelsDrawTheLowerSpriteInFront) {
    showMap(6, 6, solidIcon(0));
    Look l;
    place(0, l, 1, 1.25, 10);  // higher, queued first
    place(1, l, 1.25, 1, 20);  // lower: covers it
    place(2, l, 3, 3, 30);
    place(3, l, 3, 3, 40);     // equal keys: the first queued (2) ends in front
    queueSprite(0);
    queueSprite(1);
    queueSprite(2);
    queueSprite(3);
    composeAll();
    EXPECT_EQ(framePixel(45, 45), 20);
    EXPECT_EQ(framePixel(34, 60), 10);   // only the higher one there
    EXPECT_EQ(framePixel(100, 100), 30);
    EXPECT_EQ(queuedCount(), 0);
}

TEST_F(SpriteTest, QueueOrdersByLevelThenHeight) {
    struct Entry {
        int32_t level;
        double y;
    } entries[] = {{5, 1}, {-1, 9}, {5, 3}, {7, 0}, {5, 1}};
    for (int32_t i = 0; i < 5; ++i) {
        if (values::spriteStore.count() <= i) values::spriteStore.appendEmpty();
        Look l;
        l.level = entries[i].level;
        setSpriteData(i, makeData(l));
        setSpritePosition(i, 0, entries[i].y);
        queueSprite(i);
    }
    // Drawn from the end: the level -1 one, then level 5 from high to low
    // (of the equal pair the later queued first), then level 7.
    std::vector<int32_t> drawOrder;
    for (int32_t k = queuedCount(); k-- > 0;) drawOrder.push_back(queuedSprite(k));
    EXPECT_EQ(drawOrder, (std::vector<int32_t>{1, 2, 4, 0, 3}));
}

TEST_F(SpriteTest, NegativeLevelHidesBehindOpaqueIconsAndShowsThroughTransparentPixels) {
    // Left half of the icon transparent, right half grey.
    showMap(4, 4, iconOf([](int x, int) { return uint8_t(x < 16 ? 0 : 215); }));
    Look behind;
    behind.level = -1;
    place(0, behind, 1, 1, 50);
    Look front;
    front.level = 0;
    place(1, front, 2, 2, 60);
    composeAll();
    EXPECT_EQ(framePixel(32 + 5, 40), 50);    // through the transparent half
    EXPECT_EQ(framePixel(32 + 20, 40), 215);  // hidden by the opaque half
    EXPECT_EQ(framePixel(64 + 20, 70), 60);   // level 0 covers the icon
}

TEST_F(SpriteTest, ShadowPixelsDarkenWhatIsBelow) {
    showMap(2, 2, solidIcon(212));
    SpriteDataHandle h = makeData(Look{});
    uint8_t* p = h.edit().pictures[0].makePrivate();
    p[0] = kShadowIndex;
    p[1] = kTransparentIndex;
    setSpriteData(0, h);
    setSpriteVisible(0, true);
    composeAll();
    EXPECT_EQ(framePixel(0, 0), darken(212));
    EXPECT_EQ(framePixel(1, 0), 212);
    EXPECT_EQ(framePixel(2, 0), 2);
}

TEST_F(SpriteTest, StatusGaugeFramesTheSpriteAndFillsItsTopRows) {
    struct Case {
        double status;
        int32_t filled;
        uint8_t colour;
    } cases[] = {{0.3, 10, kYellowIndex}, {0.5, 16, kGreenIndex}, {0.2, 6, kRedIndex},
                 {0, 0, kRedIndex},       {1.5, 32, kGreenIndex}};
    showMap(4, 4, solidIcon(0));
    Look l;
    place(0, l, 1, 1, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "status " << c.status);
        setSpriteStatus(0, c.status);
        EXPECT_TRUE(sprite(0).gaugeShown);
        composeAll();
        for (int x = 0; x < 32; ++x) {
            EXPECT_EQ(framePixel(32 + x, 32), kWhiteIndex) << "bottom row " << x;
            for (int y = 29; y < 32; ++y)
                EXPECT_EQ(framePixel(32 + x, 32 + y), x < c.filled ? c.colour : kBlackIndex) << x << "," << y;
        }
        for (int y = 1; y <= 28; ++y) {
            EXPECT_EQ(framePixel(32, 32 + y), kWhiteIndex);
            EXPECT_EQ(framePixel(63, 32 + y), kWhiteIndex);
            EXPECT_EQ(framePixel(40, 32 + y), 100);
        }
    }
    setSpriteStatus(0, -1);
    EXPECT_FALSE(sprite(0).gaugeShown);
    composeAll();
    for (int y = 0; y < 32; ++y) EXPECT_EQ(framePixel(32, 32 + y), 100);
}

TEST_F(SpriteTest, SpriteWindowClipsEverySprite) {
    showMap(8, 8, solidIcon(215));
    setSpriteWindowEdge(kWindowRight, 5);
    setSpriteWindowEdge(kWindowTop, 5);
    EXPECT_EQ(spriteWindowEdge(kWindowRight), 5);
    Look l;
    place(0, l, 4.7, 4.7, 70);  // from pixel 150: 10 pixels inside
    place(1, l, 6, 6, 80);      // wholly outside
    setSpriteStatus(0, 1);      // the gauge follows the visible part
    composeAll();
    EXPECT_EQ(framePixel(150, 150), kWhiteIndex);   // bottom row of the 10 x 10 visible part
    EXPECT_EQ(framePixel(155, 152), 70);
    EXPECT_EQ(framePixel(159, 159), kGreenIndex);
    EXPECT_EQ(framePixel(160, 155), 215);
    EXPECT_EQ(framePixel(155, 160), 215);
    EXPECT_EQ(framePixel(200, 200), 215);
    // Reversed edges are put in order.
    setSpriteWindowEdge(kWindowLeft, 5);
    setSpriteWindowEdge(kWindowRight, 0);
    setSpriteStatus(0, -1);
    composeAll();
    EXPECT_EQ(framePixel(155, 152), 70);
}

TEST_F(SpriteTest, SpriteWindowEdgesAreLimited) {
    setSpriteWindowEdge(kWindowTop, 2000000);
    EXPECT_EQ(spriteWindowEdge(kWindowTop), 1000000);
    setSpriteWindowEdge(kWindowLeft, -2000000);
    EXPECT_EQ(spriteWindowEdge(kWindowLeft), -1000000);
    // Beyond the integer range the pixels are the integer indefinite.
    setSpriteWindowEdge(kWindowRight, 1e12);
    EXPECT_EQ(spriteWindowEdge(kWindowRight), -1000000);
    setSpriteWindowEdge(kWindowBottom, std::nan(""));
    EXPECT_EQ(spriteWindowEdge(kWindowBottom), -1000000);
}

TEST_F(SpriteTest, SpriteStraddlingCellsIsRedrawnWholeWhenOneCellIsDirty) {
    showMap(4, 4, solidIcon(215));
    Look l;
    place(0, l, 1.5, 1.5, 90);
    composeAll();
    // Cover it with the icon in the frame, then dirty only one cell it touches.
    std::fill_n(gDisplay.frame.pixels, gDisplay.frame.width * gDisplay.frame.height, uint8_t(0));
    markCellsDirty(2, 2, 2, 2);
    composeDirtyCells();
    EXPECT_EQ(framePixel(50, 50), 90);  // cell (1, 1): recomposed for the sprite
    EXPECT_EQ(framePixel(40, 40), 215);
}

TEST_F(SpriteTest, ShiftMovesEverySpriteAndItsTarget) {
    Look l;
    place(0, l, 1, 1);
    setSpritePosition(0, 3, 1);
    setSpriteData(1, makeData(l));
    setSpritePosition(1, 2, 2);
    shiftAllSprites(false, 0.5);
    shiftAllSprites(true, -1);
    EXPECT_EQ(sprite(0).targetX, 3.5);
    EXPECT_EQ(sprite(0).currentX, 1.5);
    EXPECT_EQ(sprite(0).x, 48);
    EXPECT_EQ(sprite(0).currentY, 0);
    EXPECT_EQ(sprite(1).x, 80);
    EXPECT_EQ(sprite(1).y, 32);
}

TEST_F(SpriteTest, EntriesThatLeaveTheTableAreDroppedFromTheLists) {
    showMap(4, 4, solidIcon(215));
    Look l;
    l.phases = 4;
    l.rest = 2;
    place(3, l, 0, 0);
    setSpritePosition(3, 2, 2);  // walking, visible, queued
    queueSprite(3);
    values::spriteStore.removeLast(1);  // a local sprite whose function returned
    advanceSprites();
    composeAll();
    EXPECT_EQ(spriteLists().moving.size(), 0u);
    values::spriteStore.appendEmpty();  // a new local in the same place
    advanceSprites();
    composeAll();
    EXPECT_FALSE(sprite(3).visible);
    EXPECT_EQ(framePixel(70, 70), 215);
}

TEST_F(SpriteTest, StartOfRunShowsFigureOne) {
    showMap(2, 2);
    startDisplayRun();
    EXPECT_TRUE(sprite(kFigure1).visible);
    EXPECT_FALSE(sprite(kFigure2).visible);
    stopDisplayRun();
}

}  // namespace
}  // namespace kesto::gfx::test
