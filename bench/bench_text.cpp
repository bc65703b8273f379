// Graphic text: one long line (120 characters of 16-pixel Arial) written into
// a 20 x 15 cell drawing area, straight and turned by 30 degrees. Each call
// renders into a one-bit image of the display's size and copies its ink, so
// it is set against a memcpy of one 640 x 480 frame (case frame640x480); the
// goal is a few milliseconds a call at most (the time column).
#include <benchmark/benchmark.h>

#include <cstring>
#include <numbers>

#include "baseline.h"
#include "graphics/colour_tables.h"
#include "graphics/display.h"
#include "graphics/drawing.h"
#include "host/memory.h"

namespace {

using namespace kesto;

constexpr int32_t kAcross = 20, kUp = 15;
constexpr std::size_t kFrameBytes = std::size_t{kAcross} * kUp * 32 * 32;

bool setUpArea() {
    static const bool ready = mem::setUp() && gfx::initColourTables();
    if (!ready) return false;
    gfx::setDisplayCells(kAcross, kUp);
    std::memset(gfx::gDrawingArea.pixels, 223, kFrameBytes);
    return !gfx::gDrawingArea.empty();
}

void BM_drawText(benchmark::State& state, double angle) {
    if (!setUpArea()) {
        state.SkipWithError("no drawing area");
        return;
    }
    gfx::GraphicText t;
    const char* line = "The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs. 0123456789 ABCDEFGHIJKLMNOPQRSTU";
    t.text = values::Text::fromChars(line, int32_t(std::strlen(line)));
    t.x = 4, t.y = 200, t.height = 0.5, t.angle = angle;
    for (auto _ : state) {
        gfx::drawGraphicText(t, 80);
        benchmark::DoNotOptimize(gfx::gDrawingArea.pixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameBytes));
}

void BM_drawTextTurned(benchmark::State& state, double angle) { BM_drawText(state, angle); }

BENCHMARK_CAPTURE(BM_drawText, frame640x480, 0.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_drawTextTurned, frame640x480, std::numbers::pi / 6)->Unit(benchmark::kMillisecond);

}  // namespace
