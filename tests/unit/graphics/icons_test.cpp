// Icons: transparency classes, unpacking, copy on write, drawing into a
// frame cell, taking an icon from the drawing area, and the icon file and
// cursor planes made for the platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "container/packing.h"
#include "graphics/colour_tables.h"
#include "graphics/drawing_area.h"
#include "graphics/icons.h"

namespace kesto::gfx {
namespace {

using Pixels = std::vector<uint8_t>;

Icon iconOf(const Pixels& pixels) {
    Icon icon = Icon::create();
    std::copy(pixels.begin(), pixels.end(), icon.pixelsForOverwrite());
    return icon;
}
Icon filled(uint8_t value) { return iconOf(Pixels(kIconPixels, value)); }
Pixels pixelsOf(const Icon& icon) { return Pixels(icon.pixels(), icon.pixels() + kIconPixels); }

// A frame of w x h pixels of one value, with its buffer.
struct Frame {
    Pixels bytes;
    ImageBuffer buffer;
    Frame(int32_t w, int32_t h, uint8_t value) : bytes(size_t(w) * h, value) { buffer = {w, h, bytes.data()}; }
    uint8_t at(int32_t x, int32_t y) const { return bytes[size_t(y) * buffer.width + x]; }
};

TEST(IconClass, FollowsTheTransparentAndShadowPixels) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, uint8_t>> pixels;  // on a background of `background`
        uint8_t background;
        Transparency expected;
    } cases[] = {
        {"all transparent", {}, 0, kInvisible},
        {"all coloured", {}, 7, kOpaque},
        {"one shadow pixel alone", {{528, 1}}, 0, kSeeThrough},
        {"one transparent hole", {{1023, 0}}, 200, kSeeThrough},
        {"one shadow pixel among colours", {{0, 1}}, 200, kSeeThrough},
        {"one colour among transparent", {{5, 9}}, 0, kSeeThrough},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pixels p(kIconPixels, c.background);
        for (auto [i, v] : c.pixels) p[size_t(i)] = v;
        Icon icon = iconOf(p);
        EXPECT_EQ(icon->transparency, kUnclassified);
        EXPECT_EQ(icon.classify(), c.expected);
        EXPECT_EQ(icon->transparency, c.expected);
    }
}

TEST(IconRecord, UnpacksOnceForEveryHolder) {
    Pixels source(kIconPixels);
    for (int i = 0; i < kIconPixels; ++i) source[size_t(i)] = uint8_t(i / 32 + 2);  // equal rows
    std::vector<uint8_t> stored(4 + pack::packImageBound(kIconPixels));
    const size_t n = pack::packImage(stored.data() + 4, source.data(), kIconPixels, kIconSide);
    stored[0] = uint8_t(n), stored[1] = uint8_t(n >> 8);

    Icon a = Icon::fromPacked(stored.data());
    Icon b = a;
    EXPECT_EQ(b->refs, values::packedBias + 2);
    EXPECT_EQ(pixelsOf(b), source);
    EXPECT_EQ(a->refs, 2);
    EXPECT_EQ(a->transparency, kUnclassified);
    EXPECT_TRUE(a.sameAs(b));
    a.setEmpty();
    EXPECT_EQ(b->refs, 1);  // freed normally from now on
}

TEST(IconRecord, ShortStreamLeavesTheRestTransparent) {
    // One literal (control word 0, then the byte) and nothing more.
    const uint8_t stored[] = {3, 0, 0, 0, 0x00, 0x00, 42};
    Icon icon = Icon::fromPacked(stored);
    Pixels expected(kIconPixels, 0);
    expected[0] = 42;
    EXPECT_EQ(pixelsOf(icon), expected);
}

TEST(IconRecord, OverwritingOneHolderLeavesTheOthersAlone) {
    Icon original = filled(30);
    Icon copy = original;
    uint8_t* p = copy.pixelsForOverwrite();
    std::fill_n(p, kIconPixels, uint8_t(40));
    EXPECT_FALSE(copy.sameAs(original));
    EXPECT_EQ(pixelsOf(original), Pixels(kIconPixels, 30));
    EXPECT_EQ(pixelsOf(copy), Pixels(kIconPixels, 40));

    const IconData* before = copy.record();
    copy.pixelsForOverwrite();  // the only holder keeps its block
    EXPECT_EQ(copy.record(), before);

    Icon empty;
    empty.pixelsForOverwrite()[0] = 9;  // never into the empty icon
    EXPECT_FALSE(empty.isEmpty());
    EXPECT_EQ(Icon().pixels()[0], 0);
}

TEST(IconDrawing, CopiesBlendsOrSkipsByClass) {
    Pixels p(kIconPixels, 100);
    p[0] = 0;  // bottom-left: keeps the frame
    p[1] = 1;  // darkens it
    const Icon seeThrough = iconOf(p);
    const uint8_t background = 20;

    Frame f(64, 64, background);
    drawIconIntoCell(seeThrough, f.buffer, 1, 1);
    EXPECT_EQ(f.at(32, 32), background);
    EXPECT_EQ(f.at(33, 32), darken(background));
    EXPECT_EQ(f.at(34, 32), 100);
    EXPECT_EQ(f.at(63, 63), 100);
    EXPECT_EQ(f.at(31, 32), background);  // nothing outside the cell
    EXPECT_EQ(f.at(32, 31), background);
    EXPECT_EQ(seeThrough->transparency, kSeeThrough);

    const Icon opaque = filled(7);
    drawIconIntoCell(opaque, f.buffer, 0, 0);
    EXPECT_EQ(f.at(0, 0), 7);
    EXPECT_EQ(f.at(31, 31), 7);
    EXPECT_EQ(opaque->transparency, kOpaque);

    Frame g(32, 32, background);
    const Icon invisible = filled(0);
    drawIconIntoCell(invisible, g.buffer, 0, 0);
    EXPECT_EQ(g.bytes, Pixels(kIconPixels, background));
    EXPECT_EQ(invisible->transparency, kInvisible);
}

TEST(IconDrawing, ShadowPixelAloneDarkensOnlyItsPixel) {
    Pixels p(kIconPixels, 0);
    p[5 * 32 + 6] = 1;
    const Icon shadow = iconOf(p);
    Frame f(32, 32, 150);
    drawIconIntoCell(shadow, f.buffer, 0, 0);
    EXPECT_EQ(shadow->transparency, kSeeThrough);
    Pixels expected(kIconPixels, 150);
    expected[5 * 32 + 6] = darken(150);
    EXPECT_EQ(f.bytes, expected);
}

TEST(IconDrawing, CellsPartlyOutsideTheFrameAreClipped) {
    Pixels p(kIconPixels);
    for (int i = 0; i < kIconPixels; ++i) p[size_t(i)] = uint8_t(2 + i % 200);
    const Icon icon = iconOf(p);
    Frame f(48, 40, 9);  // cell (1, 1) has 16 columns and 8 rows inside
    drawIconIntoCell(icon, f.buffer, 1, 1);
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 48; ++x) {
            const bool inside = x >= 32 && y >= 32;
            EXPECT_EQ(f.at(x, y), inside ? p[size_t((y - 32) * 32 + x - 32)] : 9) << x << "," << y;
        }
    drawIconIntoCell(icon, f.buffer, -1, 0);  // wholly outside: nothing, and no stray write
    drawIconIntoCell(icon, f.buffer, 5, 0);
    EXPECT_EQ(f.at(0, 0), 9);
}

// See-through icons of every mix (transparent, shadow and coloured pixels in
// runs and alone, so that blocks of pixels with and without shadows meet)
// over a frame of varied pixels, in a whole cell and a clipped one: each
// pixel is the icon's, the frame's, or the frame's darkened.
TEST(IconDrawing, BlendsEachPixelByItsKind) {
    std::mt19937 rng(4242);
    for (int trial = 0; trial < 40; ++trial) {
        Pixels p(kIconPixels);
        const unsigned shadows = rng() % 4, holes = rng() % 4;
        for (auto& v : p) {
            const unsigned r = rng() % 8;
            v = r < holes ? 0 : r < holes + shadows ? 1 : uint8_t(2 + rng() % 222);
        }
        if (trial % 5 == 0) std::fill(p.begin() + 64, p.begin() + 96, uint8_t(1));  // a whole row of shadow
        const Icon icon = iconOf(p);
        Frame f(80, 72, 0);
        for (auto& v : f.bytes) v = uint8_t(rng());
        const Pixels before = f.bytes;
        // Over another image: as if that image's cells were copied in first.
        Frame over(80, 72, 0);
        for (auto& v : over.bytes) v = uint8_t(rng());
        Frame copied = over;
        copied.buffer.pixels = copied.bytes.data();
        const Pixels under = f.bytes;
        drawIconOverImage(icon, over.buffer, under.data(), 0, 0);
        drawIconOverImage(icon, over.buffer, under.data(), 2, 2);
        drawIconIntoCell(icon, f.buffer, 0, 0);
        drawIconIntoCell(icon, f.buffer, 2, 2);  // 16 columns and 8 rows inside
        for (int32_t y = 0; y < 72; ++y)
            for (int32_t x = 0; x < 80; ++x) {
                const bool inCell = (x < 32 && y < 32) || (x >= 64 && y >= 64);
                ASSERT_EQ(over.at(x, y), inCell ? f.at(x, y) : copied.at(x, y)) << "over an image, at " << x << "," << y;
            }
        for (int32_t y = 0; y < 72; ++y)
            for (int32_t x = 0; x < 80; ++x) {
                const uint8_t old = before[size_t(y) * 80 + x];
                uint8_t expected = old;
                const int32_t ix = x < 32 ? x : x - 64, iy = y < 32 ? y : y - 64;
                if ((x < 32 && y < 32) || (x >= 64 && y >= 64)) {
                    const uint8_t v = p[size_t(iy * 32 + ix)];
                    expected = v == 0 ? old : v == 1 ? darken(old) : v;
                }
                ASSERT_EQ(f.at(x, y), expected) << "trial " << trial << " at " << x << "," << y;
            }
    }
}

// Drawing area 64 x 64 whose pixel (x, y) is 2 + (x + 3y) mod 200.
struct Area : Frame {
    Area() : Frame(64, 64, 0) {
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x) bytes[size_t(y * 64 + x)] = uint8_t(2 + (x + 3 * y) % 200);
    }
};

TEST(IconFromDrawingArea, CentresTheVisiblePart) {
    const Area area;
    struct Case {
        int32_t x, y;               // pixels
        int32_t across, up;         // visible extent
        int32_t fromX, fromY;       // first area pixel copied
    } cases[] = {
        {0, 0, 32, 32, 0, 0},
        {20, 10, 32, 32, 20, 10},
        {-16, 0, 16, 32, 0, 0},    // half a cell left of the area
        {48, 0, 16, 32, 48, 0},    // half past the right edge
        {0, -31, 32, 1, 0, 0},
        {10, 50, 32, 14, 10, 50},  // past the top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        const Icon icon = iconFromDrawingArea(area.buffer, c.x, c.y);
        ASSERT_FALSE(icon.isEmpty());
        const uint8_t* p = icon.pixels();
        const int32_t column = (32 - c.across) / 2, row = (32 - c.up) / 2;
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x) {
                const bool inside = x >= column && x < column + c.across && y >= row && y < row + c.up;
                const uint8_t want = inside ? area.at(c.fromX + x - column, c.fromY + y - row) : 0;
                ASSERT_EQ(p[y * 32 + x], want) << x << "," << y;
            }
    }
}

TEST(IconFromDrawingArea, NothingVisibleGivesTheEmptyIcon) {
    const Area area;
    for (auto [x, y] :
         std::initializer_list<std::pair<int32_t, int32_t>>{{-32, 0}, {64, 0}, {0, 64}, {0, -40}, {INT32_MIN, 0}, {INT32_MAX, 5}})
        EXPECT_TRUE(iconFromDrawingArea(area.buffer, x, y).isEmpty()) << x << "," << y;
    EXPECT_TRUE(iconFromDrawingArea(ImageBuffer{}, 0, 0).isEmpty());  // no drawing area yet
}

bool bitAt(const uint8_t* plane, int32_t x, int32_t row) { return (plane[row * 4 + x / 8] >> (7 - x % 8)) & 1; }
uint32_t u32At(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

TEST(IconForPlatform, IconFileHoldsPixelsPaletteAndMask) {
    Pixels p(kIconPixels, 50);
    p[0] = 0;          // bottom-left transparent
    p[31 * 32 + 31] = 0;
    const IconFile file = iconFileBytes(iconOf(p));
    const uint8_t* f = file.data();
    EXPECT_EQ(f[2], 1);
    EXPECT_EQ(f[4], 1);
    EXPECT_EQ(f[6], 32);
    EXPECT_EQ(f[7], 32);
    EXPECT_EQ(u32At(f + 14), 2216u);
    EXPECT_EQ(u32At(f + 18), 22u);
    EXPECT_EQ(u32At(f + 22), 40u);
    EXPECT_EQ(u32At(f + 26), 32u);
    EXPECT_EQ(u32At(f + 30), 64u);  // image and mask
    EXPECT_EQ(f[36], 8);
    EXPECT_EQ(u32At(f + 42), 1024u);
    EXPECT_EQ(u32At(f + 62), 0u);  // entry 0 black
    const Rgb c = palette()[50];
    EXPECT_EQ(f[62 + 4 * 50], c.blue);
    EXPECT_EQ(f[62 + 4 * 50 + 1], c.green);
    EXPECT_EQ(f[62 + 4 * 50 + 2], c.red);
    EXPECT_EQ(Pixels(f + 1086, f + 2110), p);
    const uint8_t* mask = f + 2110;  // bottom row first, like the pixels
    EXPECT_TRUE(bitAt(mask, 0, 0));
    EXPECT_FALSE(bitAt(mask, 1, 0));
    EXPECT_TRUE(bitAt(mask, 31, 31));
    EXPECT_FALSE(bitAt(mask, 30, 31));
}

TEST(IconForPlatform, CursorPlanesByColourRange) {
    Pixels p(kIconPixels, 0);
    auto set = [&](int32_t x, int32_t yFromTop, uint8_t v) { p[size_t((31 - yFromTop) * 32 + x)] = v; };
    set(0, 0, kWhiteIndex);
    set(1, 0, kBlackIndex);
    set(2, 0, 217);  // last white-ish grey
    set(3, 0, 218);  // first black-ish grey
    set(4, 0, 70);   // 63..127, (70 - 2) mod 6 = 2: white
    set(5, 0, 73);   // (73 - 2) mod 6 = 5: black
    set(6, 0, 150);  // 128..211: transparent
    set(7, 0, 30);   // below 50: inverted, not a hot spot
    set(10, 20, kYellowIndex);  // inverted and the hot spot
    const CursorPlanes c = cursorPlanes(iconOf(p));
    struct Want {
        int32_t x, y;
        bool andBit, xorBit;
    } wants[] = {
        {0, 0, false, true}, {1, 0, false, false}, {2, 0, false, true}, {3, 0, false, false},
        {4, 0, false, true}, {5, 0, false, false}, {6, 0, true, false}, {7, 0, true, true},
        {10, 20, true, true}, {11, 20, true, false},
    };
    for (const Want& w : wants) {
        EXPECT_EQ(bitAt(c.andPlane.data(), w.x, w.y), w.andBit) << w.x << "," << w.y;
        EXPECT_EQ(bitAt(c.xorPlane.data(), w.x, w.y), w.xorBit) << w.x << "," << w.y;
    }
    // Scanned bottom row upward: the yellow pixel, lower down, comes before
    // the top row, where 150 is the last pixel of 50..211.
    EXPECT_EQ(c.hotX, 6);
    EXPECT_EQ(c.hotY, 0);
}

TEST(IconForPlatform, CursorHotSpotIsTheLastQualifyingPixel) {
    Pixels p(kIconPixels, kBlackIndex);
    p[size_t((31 - 20) * 32 + 10)] = kYellowIndex;
    const CursorPlanes c = cursorPlanes(iconOf(p));
    EXPECT_EQ(c.hotX, 10);
    EXPECT_EQ(c.hotY, 20);
    EXPECT_TRUE(bitAt(c.andPlane.data(), 10, 20));  // the yellow pixel inverts
    EXPECT_TRUE(bitAt(c.xorPlane.data(), 10, 20));
    EXPECT_EQ(cursorPlanes(filled(kWhiteIndex)).hotX, 16);  // no qualifying pixel
    EXPECT_EQ(cursorPlanes(filled(kWhiteIndex)).hotY, 16);
}

// Backend stand-in counting what it makes and destroys.
int made = 0, destroyed = 0;
void* makeIconStub(const IconFile&) { return &++made; }
void destroyStub(void*) { ++destroyed; }

TEST(IconForPlatform, SystemIconIsMadeOnceAndDestroyedWithTheBlock) {
    systemImageHooks.makeIcon = &makeIconStub;
    systemImageHooks.destroyIcon = &destroyStub;
    made = destroyed = 0;
    {
        Icon icon = filled(60);
        Icon other = icon;
        void* handle = systemIcon(icon);
        EXPECT_NE(handle, nullptr);
        EXPECT_EQ(systemIcon(other), handle);
        EXPECT_EQ(made, 1);
        icon.setEmpty();
        EXPECT_EQ(destroyed, 0);
        other.pixelsForOverwrite();  // new pixels: the old handle goes
        EXPECT_EQ(destroyed, 1);
    }
    EXPECT_EQ(destroyed, 1);
    systemImageHooks = {};
    EXPECT_EQ(systemIcon(filled(60)), nullptr);  // a platform that makes none
}

}  // namespace
}  // namespace kesto::gfx
