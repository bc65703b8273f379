// Picture functions on a 640 x 480 picture (case picture640x480, set against
// a memcpy of its bytes): the filtered shrink with its passes in either
// order, so the gain of shrinking vertically first shows as the ratio of
// the two; nearest-pixel resizing; sampled and smooth rotation.
#include <benchmark/benchmark.h>

#include "baseline.h"
#include "graphics/colour_tables.h"
#include "graphics/picture_functions.h"
#include "host/memory.h"

namespace {

using kesto::gfx::Picture;

constexpr int32_t kWidth = 640, kHeight = 480;
constexpr int64_t kBytes = int64_t{kWidth} * kHeight;

bool tablesReady() {
    static const bool ready = kesto::mem::setUp() && kesto::gfx::initColourTables();
    return ready;
}

// Bands of colour with a transparent cut-out, like a title picture.
Picture scene() {
    Picture p = Picture::create(kWidth, kHeight);
    uint8_t* px = p.makePrivate();
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const bool cut = (x - 320) * (x - 320) + (y - 240) * (y - 240) < 80 * 80;
            px[y * kWidth + x] = cut ? 0 : uint8_t(2 + (x / 16 + y / 24) % 210);
        }
    return p;
}

template <class Operation>
void run(benchmark::State& state, Operation operation) {
    if (!tablesReady()) {
        state.SkipWithError("colour tables not built");
        return;
    }
    const Picture source = scene();
    for (auto _ : state) {
        Picture p = source;
        operation(p);
        benchmark::DoNotOptimize(p.pixels());
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

// To a quarter of the height and three quarters of the width.
void BM_picture_shrink_vertical_first(benchmark::State& state) {
    run(state, [](Picture& p) { kesto::gfx::resizeSmoothInOrder(p, 480, 120, true, true); });
}
void BM_picture_shrink_horizontal_first(benchmark::State& state) {
    run(state, [](Picture& p) { kesto::gfx::resizeSmoothInOrder(p, 480, 120, true, false); });
}
void BM_picture_enlarge_smooth(benchmark::State& state) {
    run(state, [](Picture& p) { kesto::gfx::resizePictureTo(p, 960, 720, true, true); });
}
void BM_picture_resize_nearest(benchmark::State& state) {
    run(state, [](Picture& p) { kesto::gfx::resizePictureTo(p, 960, 720, false, true); });
}
void BM_picture_rotate(benchmark::State& state) {
    run(state, [](Picture& p) { kesto::gfx::rotatePicture(p, 0.5, false, true); });
}
void BM_picture_rotate_smooth(benchmark::State& state) {
    run(state, [](Picture& p) { kesto::gfx::rotatePicture(p, 0.5, true, true); });
}

}  // namespace

BENCHMARK(BM_picture_shrink_vertical_first)->Name("BM_picture_shrink_vertical_first/picture640x480");
BENCHMARK(BM_picture_shrink_horizontal_first)->Name("BM_picture_shrink_horizontal_first/picture640x480");
BENCHMARK(BM_picture_enlarge_smooth)->Name("BM_picture_enlarge_smooth/picture640x480");
BENCHMARK(BM_picture_resize_nearest)->Name("BM_picture_resize_nearest/picture640x480");
BENCHMARK(BM_picture_rotate)->Name("BM_picture_rotate/picture640x480");
BENCHMARK(BM_picture_rotate_smooth)->Name("BM_picture_rotate_smooth/picture640x480");
