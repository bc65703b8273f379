// Sprite scene: 100 walking, animated sprites (4 phases, 2 of them rest
// phases, 4 directions, see-through 32 x 32 pictures) over the 20 x 15 map
// of mixed icons, on the headless window. One iteration is one timer tick:
// sprites advance, and every fourth tick the dirty cells are recomposed and
// sent. Bytes per tick are a quarter frame, so that against BM_memcpy (and
// BM_redraw_zoom1, the plain full redraw of the same map, in the same run)
// the ratio compares automatic redraws of the scene with full redraws.
#include <benchmark/benchmark.h>

#include <cstring>

#include "graphics/colour_tables.h"
#include "graphics/display.h"
#include "graphics/maps.h"
#include "graphics/redraw.h"
#include "graphics/sprite_engine.h"
#include "host/memory.h"
#include "platform/headless/headless_events.h"
#include "platform/headless/headless_window.h"

namespace {

using namespace kesto;

constexpr int32_t kAcross = 20, kUp = 15, kSprites = 100;
constexpr std::size_t kFrameBytes = std::size_t{kAcross} * kUp * 32 * 32;

gfx::Icon patternIcon(int32_t i) {
    gfx::Icon icon = gfx::Icon::create();
    uint8_t* p = icon.pixelsForOverwrite();
    const bool seeThrough = i % 2 == 1;
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) p[y * 32 + x] = seeThrough && x + y < 10 ? 0 : uint8_t(2 + (x + y + i * 40) % 210);
    return icon;
}

gfx::SpriteDataHandle walkerData() {
    gfx::SpriteDataHandle h = gfx::SpriteDataHandle::create(4, 4);
    gfx::SpriteData& d = h.edit();
    d.restPhases = 2;
    for (int32_t i = 0; i < d.pictureCount(); ++i) {
        gfx::Picture pic = gfx::Picture::create(32, 32);
        uint8_t* p = pic.makePrivate();
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x) {
                const int32_t dx = x - 16, dy = y - 16;
                p[y * 32 + x] = dx * dx + dy * dy > 200 ? 0 : dy < -12 ? 1 : uint8_t(20 + i * 6);
            }
        d.pictures[i] = pic;
    }
    return h;
}

// Deterministic targets all over the map.
uint32_t nextRandom(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

void sendSomewhere(int32_t s, uint32_t& seed) {
    gfx::setSpritePosition(s, double(nextRandom(seed) % (kAcross - 1)), double(nextRandom(seed) % (kUp - 1)));
}

bool setUpScene(platform::headless::HeadlessEvents& events, platform::headless::HeadlessWindow& window) {
    static const bool ready = mem::setUp() && gfx::initColourTables();
    if (!ready) return false;
    gfx::resetDisplay();
    gfx::resetSpriteEngine();
    gfx::installSpriteEngine();
    if (values::mapStore.count() == 0) values::mapStore.appendEmpty();
    gfx::Map map = gfx::Map::create(kAcross, kUp);
    for (int32_t c = 0; c < kAcross * kUp; ++c) map.cellInPlace(c % kAcross, c / kAcross).icon = patternIcon(c % 4);
    values::mapStore[0] = map;
    gfx::attachWindow(&window, &events);
    gfx::setDisplayCells(kAcross, kUp);
    if (!gfx::createMainWindow(values::Text::fromChars("bench", 5))) return false;
    gfx::redraw();  // shows the window
    std::memset(gfx::gDrawingArea.pixels, 212, kFrameBytes);
    values::spriteStore.removeLast(values::spriteStore.count());
    const gfx::SpriteDataHandle look = walkerData();
    uint32_t seed = 7;
    for (int32_t s = 0; s < kSprites; ++s) {
        values::spriteStore.appendEmpty();
        gfx::setSpriteData(s, look);
        sendSomewhere(s, seed);
        gfx::setSpriteVisible(s, true);
        sendSomewhere(s, seed);
    }
    return true;
}

void BM_sprite_scene(benchmark::State& state) {
    static platform::headless::HeadlessEvents events;
    static platform::headless::HeadlessWindow window(events);
    if (!setUpScene(events, window)) {
        state.SkipWithError("display not set up");
        return;
    }
    uint32_t seed = 11;
    int64_t ticks = 0;
    for (auto _ : state) {
        gfx::tick();
        if (++ticks % 16 == 0)  // keep everyone walking
            for (int32_t s = 0; s < kSprites; ++s)
                if (!values::spriteStore[s].moving) sendSomewhere(s, seed);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFrameBytes / 4));
    state.counters["ticks_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    gfx::resetSpriteEngine();
    values::spriteStore.removeLast(values::spriteStore.count());
}

}  // namespace

BENCHMARK(BM_sprite_scene)->Name("BM_sprite_scene/frame640x480");
