// Throughput of the packed-image codec on a picture-like 640x480 image and on
// a set of 32x32 icons, beside memcpy of the same bytes (see baseline.h).
#include "baseline.h"
#include "container/packing.h"

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Deterministic noise, so every run measures the same image.
struct Lcg {
    uint32_t state;
    // Advances the state modulo 2^32 and returns its top byte, 0 to 255. The low bits of such a
    // generator repeat after short periods, so callers get the high ones.
    uint32_t next() { return state = state * 1664525u + 1013904223u, state >> 24; }
};

// A scene as a program might draw it: a sky of grey bands, a flat backdrop
// in broad vertical bands with houses and windows on it, a textured ground
// and a photo-like block of noise.
Bytes picture(int width, int height) {
    // One byte per pixel, with row 0 at the bottom of the scene: ground below row 120, sky from
    // row 300. The generator is drawn from only in the noisy branches, so changing the loop order
    // or a branch changes the noise that follows.
    Bytes img(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    Lcg rng{12345};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t v;
            bool house = (x % 160) >= 20 && (x % 160) < 120 && y >= 120 && y < 260;
            bool window = house && (x % 20) >= 8 && (x % 20) < 14 && (y % 30) >= 10 && (y % 30) < 20;
            // Rows 300 to 479 give 212 to 223, each value filling 16 whole rows: long runs of
            // equal bytes.
            if (y >= 300) v = static_cast<uint8_t>(212 + (y - 300) / 16);         // sky
            else if (y < 120) v = static_cast<uint8_t>(2 + rng.next() % 6);      // grass
            else if (x >= 400 && x < 560 && y >= 150 && y < 280) v = static_cast<uint8_t>(2 + rng.next() % 222);
            else if (window) v = 100;
            else if (house) v = static_cast<uint8_t>(30 + 6 * ((x / 160) % 5));
            else v = static_cast<uint8_t>(150 + x / 64);                         // backdrop
            img[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = v;
        }
    }
    return img;
}

constexpr int kIcons = 64;

// Icons: transparent ground, a disc with a shadow and a few specks.
Bytes icons() {
    Bytes all;
    Lcg rng{777};
    for (int i = 0; i < kIcons; ++i) {
        // Centres lie in 8 to 23 and the squared radius in 30 to 89, so a large disc near an edge
        // is cut off by the 32 x 32 square.
        int cx = 8 + static_cast<int>(rng.next() % 16), cy = 8 + static_cast<int>(rng.next() % 16);
        int r2 = 30 + static_cast<int>(rng.next() % 60);
        uint8_t colour = static_cast<uint8_t>(2 + rng.next() % 210);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // Adding 2 to both distances puts the shadow's centre at (cx - 2, cy - 2). The
                // disc is tested first, so the shadow shows only where the disc leaves it
                // uncovered.
                int dx = x - cx, dy = y - cy, sx = dx + 2, sy = dy + 2;
                uint8_t v = 0;
                // About one disc pixel in 16 becomes a speck of the next colour, which breaks up
                // the runs.
                if (dx * dx + dy * dy <= r2) v = rng.next() % 16 ? colour : static_cast<uint8_t>(colour + 1);
                else if (sx * sx + sy * sy <= r2) v = 1;
                all.push_back(v);
            }
        }
    }
    return all;
}

// Images of equal size stored back to back: image i starts at i * size, and data holds count *
// size bytes. The size is in pixels, one byte each.
struct Images {
    Bytes data;
    int32_t count, size, width;
};

const Images& scene() {
    // Built on the first call, which the benchmarks make before their timed loop.
    static const Images s{picture(640, 480), 1, 640 * 480, 640};
    return s;
}

const Images& iconSet() {
    static const Images s{icons(), kIcons, 1024, 32};
    return s;
}

void BM_packImage(benchmark::State& state, const Images& (*images)()) {
    const Images& im = images();
    // Room for one image only: each packing overwrites the one before, and just the lengths are
    // added up.
    Bytes out(kesto::pack::packImageBound(im.size));
    std::size_t packed = 0;
    for (auto _ : state) {
        // Reset in each iteration, so that the ratio below describes one pass over the set and not
        // the sum of all passes.
        packed = 0;
        for (int32_t i = 0; i < im.count; ++i)
            packed += kesto::pack::packImage(out.data(), im.data.data() + i * im.size, im.size, im.width);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(im.data.size()));
    state.counters["packed_ratio"] = static_cast<double>(packed) / static_cast<double>(im.data.size());
}

// Packs every image once outside the timed loop, then times the unpacking alone.
void BM_unpackImage(benchmark::State& state, const Images& (*images)()) {
    const Images& im = images();
    std::vector<Bytes> streams;
    for (int32_t i = 0; i < im.count; ++i) {
        Bytes s(kesto::pack::packImageBound(im.size));
        // Cut to the length really written, because unpackImage is given the stream's size.
        s.resize(kesto::pack::packImage(s.data(), im.data.data() + i * im.size, im.size, im.width));
        streams.push_back(std::move(s));
    }
    Bytes out(im.data.size());
    for (auto _ : state) {
        for (int32_t i = 0; i < im.count; ++i)
            kesto::pack::unpackImage(out.data() + i * im.size, streams[static_cast<std::size_t>(i)].data(),
                                     streams[static_cast<std::size_t>(i)].size(), im.size, im.width);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Checked after timing, so the comparison costs nothing in the result. It sees the output of
    // the last pass.
    if (out != im.data) state.SkipWithError("unpacked image differs");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(im.data.size()));
}

}  // namespace

BENCHMARK_CAPTURE(BM_memcpy, picture640x480, 640 * 480);
BENCHMARK_CAPTURE(BM_packImage, picture640x480, scene);
BENCHMARK_CAPTURE(BM_unpackImage, picture640x480, scene);
// 64 icons of 1024 bytes make 65536 bytes, the same amount as the icon cases count.
BENCHMARK_CAPTURE(BM_memcpy, icons32x32, kIcons * 1024);
BENCHMARK_CAPTURE(BM_packImage, icons32x32, iconSet);
BENCHMARK_CAPTURE(BM_unpackImage, icons32x32, iconSet);
