// Colour matching of a 640 x 480 true-colour image into palette indices, with
// and without error diffusion, set against a memcpy of the same bytes (the
// true-colour records read), case truecolour640x480.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "baseline.h"
#include "graphics/colour_tables.h"
#include "graphics/true_colour.h"
#include "host/memory.h"

namespace {

constexpr int32_t kWidth = 640, kHeight = 480;
constexpr std::size_t kPixels = std::size_t{kWidth} * kHeight;
constexpr std::size_t kBytes = kPixels * sizeof(kesto::gfx::TrueColourPixel);

// Smooth gradients with some transparent and shadow pixels, like a
// photograph with a cut-out.
std::vector<kesto::gfx::TrueColourPixel> testImage() {
    std::vector<kesto::gfx::TrueColourPixel> img(kPixels);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            auto& p = img[std::size_t(y) * kWidth + x];
            p.red = static_cast<uint8_t>(x * 255 / kWidth);
            p.green = static_cast<uint8_t>(y * 255 / kHeight);
            p.blue = static_cast<uint8_t>((x + y) & 255);
            p.transparency = (x / 40 + y / 40) % 7 == 0 ? 255 : 0;
            p.shadow = (x / 40 + y / 40) % 11 == 0 ? 200 : 0;
        }
    return img;
}

bool colourTablesReady() {
    static const bool ready = kesto::mem::setUp() && kesto::gfx::initColourTables();
    return ready;
}

void matchImage(benchmark::State& state, bool diffuse) {
    if (!colourTablesReady()) {
        state.SkipWithError("colour tables not built");
        return;
    }
    const std::vector<kesto::gfx::TrueColourPixel> img = testImage();
    std::vector<uint8_t> out(kPixels);
    for (auto _ : state) {
        kesto::gfx::fromTrueColour(out.data(), img.data(), kWidth, kHeight, diffuse);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

void BM_colour_match(benchmark::State& state, bool diffuse) { matchImage(state, diffuse); }
void BM_colour_match_diffused(benchmark::State& state, bool diffuse) { matchImage(state, diffuse); }

}  // namespace

BENCHMARK_CAPTURE(BM_memcpy, truecolour640x480, kBytes);
BENCHMARK_CAPTURE(BM_colour_match, truecolour640x480, false);
BENCHMARK_CAPTURE(BM_colour_match_diffused, truecolour640x480, true);
