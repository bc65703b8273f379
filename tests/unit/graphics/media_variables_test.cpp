// Variables of the media types through the compiler and the engine: the
// main map assignment that the display follows, sprite assignment, and the
// record part of setting a sprite's data.
#include <cmath>

#include "graphics/maps.h"
#include "graphics/media_registry.h"
#include "graphics/sprites.h"
#include "unit/engine/program_builder.h"

namespace kesto::gfx {
namespace {

using container::Section;
using testing::el;
using testing::global;
using testing::Node;

// Runs small programs that assign map and sprite variables, and calls adoptSpriteData directly on
// sprites built by hand. The fixture registers the media handlers and hooks a counter into the
// main map notification; a test then adds media and global variables to the builder, and runMain
// adds the statements and runs them. Results are read from the global map and sprite stores. The
// sprite data tests need no program: lookOf builds a record with given counts, and the test
// compares phase, direction and angle before and after the change.
constexpr double kPi = 3.141592653589793;
// Node types for the program trees; 747 is nested inside 746 to give the width of the new map.
constexpr int32_t tMapVar = 48, tSpriteVar = 49, tMapNew = 746, tMapNewWidth = 747;

// Kept outside the fixture because the hook is a free function; SetUp sets it back to 0 for each
// test.
int mainMapChanges = 0;
void countMainMapChange() { ++mainMapChanges; }

class MediaVariables : public ::testing::Test {
protected:
    void SetUp() override {
        registerMediaHandlers();
        mainMapChanges = 0;
        mainMapAssigned = &countMainMapChange;
    }
    void TearDown() override {
        // The hook is global and would otherwise keep counting after this test.
        mainMapAssigned = nullptr;
        loader::unloadProgram();
    }
    // A variable declared in GLOBAL holding item `item` of its section.
    static Node variable(int32_t type, int32_t section, int32_t item) { return Node{type, {}, 0, 0, section, item}; }
    // Global variables and media must be in the builder before this call, because it ends by
    // running the program. Node 47 is declared in Local and holds the statements in Program.
    void runMain(std::vector<Node> statements) {
        p.add(Section::Local, {Node{47, {}, 0, 0, 4, 0}});
        p.add(Section::Program, {el(47, std::move(statements))});
        p.run();
    }
    testing::ProgramBuilder p;
};

TEST_F(MediaVariables, OnlyAssigningMapEntryZeroChangesTheMainMap) {
    const container::MapCell cell{0, 0};
    p.out.addMap(1, 1, std::span(&cell, 1));
    p.out.addMap(1, 1, std::span(&cell, 1));
    p.add(Section::Global, {variable(tMapVar, 10, 0), variable(tMapVar, 10, 1)});
    // Only a width is given, so the height has to come from the main map when the expression is
    // evaluated.
    const Node wide = el(tMapNew, {el(tMapNewWidth, {testing::digit(4)})});
    // Three assignments: a new map to entry 1, a new map to entry 0, then entry 0 to entry 1. Only
    // the second has entry 0 as its target; reading entry 0 in the third must not count.
    runMain({global(tMapVar, 1, {wide}), global(tMapVar, 0, {wide}), global(tMapVar, 1, {global(tMapVar, 0)})});
    EXPECT_EQ(mainMapChanges, 1);
    EXPECT_EQ(values::mapStore[0].width(), 4);
    EXPECT_EQ(values::mapStore[0].height(), 1);  // the main map's height at the time
    EXPECT_TRUE(values::mapStore[1].sameAs(values::mapStore[0]));
}

TEST_F(MediaVariables, SpriteAssignmentSharesTheData) {
    std::vector<std::vector<uint8_t>> phases(2, std::vector<uint8_t>{0, 0});
    p.out.addSprite({2, 1, 1, 1, 1, 55, 0, 8}, phases);
    // This sprite uses just the first of the two phases, so a phase count of 2 in entry 1 after
    // the run shows that its data was replaced.
    p.out.addSprite({1, 1, 1, 1, 1, 55, 0, 8}, std::span(phases.data(), 1));
    p.add(Section::Global, {variable(tSpriteVar, 12, 0), variable(tSpriteVar, 12, 1)});
    runMain({global(tSpriteVar, 1, {global(tSpriteVar, 0)})});
    ASSERT_EQ(values::spriteStore.count(), 2);
    EXPECT_TRUE(values::spriteStore[1].sameAs(values::spriteStore[0]));
    EXPECT_EQ(values::spriteStore[1].data.record()->phases, 2);
}

struct Look {
    int32_t phases, directions, rest;
};
SpriteDataHandle lookOf(Look l) {
    SpriteDataHandle h = SpriteDataHandle::create(l.phases, l.directions);
    h.edit().restPhases = l.rest;
    return h;
}

TEST(SpriteData, NewDataKeepsThePhaseInItsPart) {
    // Phases below the rest count are standing phases, the others walking. A walking sprite keeps
    // its distance from the first walking phase: phase 4 with 2 rest phases is 2 steps in, so with
    // 3 rest phases it becomes 5. In the second case 3 steps in would give phase 4, past the last
    // phase 3, and the result is 1. A standing phase that no longer fits becomes 0.
    struct Case {
        const char* name;
        Look before, after;
        int32_t phase, expected;
    } cases[] = {
        {"walking stays walking", {6, 1, 2}, {8, 1, 3}, 4, 5},
        {"walking past the new phases", {6, 1, 2}, {4, 1, 1}, 5, 1},
        {"standing past the new rest phases", {6, 1, 3}, {6, 1, 1}, 2, 0},
        {"standing inside the new rest phases", {6, 1, 3}, {6, 1, 2}, 1, 1},
        {"standing beyond the new phases", {9, 1, 9}, {3, 1, 3}, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite s;
        s.data = lookOf(c.before);
        s.phase = c.phase;
        adoptSpriteData(s, lookOf(c.after));
        EXPECT_EQ(s.phase, c.expected);
        EXPECT_EQ(s.data.record()->phases, c.after.phases);
    }
}

TEST(SpriteData, NewDataRequantisesTheDirection) {
    // With n directions the step is 360 / n degrees, and the angle snaps to the nearest one. For 3
    // directions 90 / 120 = 0.75 rounds to direction 1, so the angle itself moves to 120 degrees.
    struct Case {
        int32_t directions;
        int32_t expected;
        double angle;
    } cases[] = {
        {4, 1, kPi / 2},
        {8, 2, kPi / 2},
        {3, 1, 2 * kPi / 3},  // 90 degrees is nearest to direction 1 of 3, at 120
        {1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directions);
        Sprite s;
        s.data = lookOf({1, 4, 1});
        s.direction = 1;
        s.angle = kPi / 2;
        adoptSpriteData(s, lookOf({1, c.directions, 1}));
        EXPECT_EQ(s.direction, c.expected);
        EXPECT_NEAR(s.angle, c.angle, 1e-12);
    }
}

TEST(SpriteData, SameDataChangesNothing) {
    Sprite s;
    s.data = lookOf({4, 2, 2});
    s.phase = 3;
    s.direction = 1;
    s.angle = 0.5;  // not on a direction: only new data requantises it
    // The sprite's own handle is passed back, so old and new data are one record and the odd angle
    // must survive.
    adoptSpriteData(s, s.data);
    EXPECT_EQ(s.phase, 3);
    EXPECT_EQ(s.angle, 0.5);
}

TEST(SpriteData, PrivateCopySharesPictures) {
    SpriteDataHandle a = lookOf({2, 1, 1});
    // With one direction, slot 1 is phase 1 in direction 0, the picture read back below.
    a.edit().pictures[1] = Picture::create(3, 3);
    SpriteDataHandle b = a;
    b.makePrivate();
    EXPECT_FALSE(b.sameAs(a));
    EXPECT_TRUE(b.picture(1, 0).sameAs(a.picture(1, 0)));
    EXPECT_EQ(b.record()->restPhases, 1);
    // One reference comes from each record: the copy duplicates the list of pictures, not their
    // pixels.
    EXPECT_EQ(a.picture(1, 0)->refs, 2);
}

}  // namespace
}  // namespace kesto::gfx
