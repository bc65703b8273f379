// Mixing 32 active channels into the sound output's 22050 Hz stereo
// buffers: the shapes a program plays (16-bit mono at 22050 Hz copied
// directly, 8-bit stereo at 11025 Hz and 16-bit mono at odd speeds
// interpolated, 16-bit stereo at 44100 Hz, balances that split the sides),
// every sound repeating forever. One iteration refills the three buffers
// on the headless device until a second of output has been queued.
// cpu_per_output_second is the CPU time per second of sound produced: the
// ratio to real time (the goal is below 0.01).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/sound_ops.h"
#include "audio/sound_output.h"
#include "platform/headless/headless_backend.h"

namespace {

using namespace kesto;

audio::Sound shaped(int32_t i) {
    audio::Sound s = audio::makeTone(200 + 37 * i, 0.7 + 0.05 * i);
    switch (i % 4) {
        case 1: audio::toBits8(s), audio::toStereo(s), audio::setRate(s, 11025); break;
        case 2: audio::toStereo(s), audio::setRate(s, 44100); break;
        case 3: audio::setRate(s, 16000); break;
        default: break;
    }
    return s;
}

void BM_mix32Channels(benchmark::State& state) {
    platform::headless::HeadlessBackend& backend = platform::headless::headlessBackend();
    backend.reset();
    audio::SoundOutput& out = audio::soundOutput();
    out.reset();
    std::vector<audio::Sound> sounds;
    for (int32_t i = 0; i < audio::kMixChannels; ++i) {
        sounds.push_back(shaped(i));
        out.playSound(sounds.back(), 0.1, (i % 7) - 3, i % 5 == 4 ? 1.37 : 1.0, 0, true);
    }
    platform::PcmStream& device = backend.soundDevice();
    const uint64_t first = device.writtenFrames();
    for (auto _ : state) {
        const uint64_t start = device.writtenFrames();
        for (int tick = 0; tick < 1000 && device.writtenFrames() - start < uint64_t(audio::kMixRate); ++tick) {
            backend.headlessEvents().advance();
            out.refill();
        }
    }
    const double seconds = double(device.writtenFrames() - first) / audio::kMixRate;
    if (out.activeCount() != audio::kMixChannels) state.SkipWithError("a channel stopped");
    state.counters["cpu_per_output_second"] =
        benchmark::Counter(seconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    out.reset();
}
BENCHMARK(BM_mix32Channels)->Unit(benchmark::kMillisecond);

}  // namespace
