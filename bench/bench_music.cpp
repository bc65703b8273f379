// CPU time of the FluidSynth sequencer per second of music it renders,
// as a ratio to real time (counter cpu_per_real_s: 0.05 means a second of
// music costs 50 ms of one core). Cases: the garden example's tune (one
// voice), a dense piece (8 channels of 4-note chords, 16th notes, with
// drums) and a song of rests (the synthesizer's fixed cost).
#include <benchmark/benchmark.h>

#include <fstream>
#include <vector>

#include "platform/fluid_sequencer.h"
#include "unit/audio/midi_builder.h"
#include "unit/platform/test_streams.h"

namespace {

using kesto::platform::FluidSequencer;
using kesto::test::MidiTrack;

using kesto::test::InstantStream;

std::vector<uint8_t> gardenTune() {
    std::ifstream in(KESTO_SOURCE_DIR "/examples/garden/assets/tune.mid", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> densePiece() {
    std::vector<MidiTrack> tracks(9);
    tracks[0].tempo(0, 500000).end(480 * 64);
    for (uint8_t ch = 0; ch < 8; ++ch) {
        MidiTrack& t = tracks[ch + 1];
        t.event(0, {uint8_t(0xC0 | ch), uint8_t(ch * 8)});
        for (int step = 0; step < 256; ++step) {
            const uint8_t root = uint8_t(48 + (step * 5 + ch * 3) % 24);
            for (uint8_t k : {0, 4, 7, 12}) t.event(0, {uint8_t(0x90 | ch), uint8_t(root + k), 90});
            for (uint8_t k : {0, 4, 7, 12}) t.event(k == 0 ? 120 : 0, {uint8_t(0x80 | ch), uint8_t(root + k), 0});
        }
        t.end();
    }
    MidiTrack drums;
    for (int step = 0; step < 256; ++step) drums.note(0, step % 4 ? 42 : 36, 120, 9);
    tracks.push_back(drums.end());
    return kesto::test::midiFile(1, 480, tracks);
}

std::vector<uint8_t> rests() {
    MidiTrack t;
    return kesto::test::midiFile(0, 480, {t.tempo(0, 500000).end(480 * 120)});
}

void BM_Synthesizer(benchmark::State& state, std::vector<uint8_t> (*song)()) {
    InstantStream stream;
    FluidSequencer sequencer([&] { return &stream; }, 1000);
    const std::vector<uint8_t> bytes = song();
    if (!sequencer.openBytes(bytes.data(), bytes.size())) {
        state.SkipWithError("no SoundFont or the song does not open");
        return;
    }
    sequencer.play();
    double seconds = 0;
    for (auto _ : state) {
        const uint64_t before = stream.writtenFrames();
        int32_t code = 0;
        if (sequencer.service(code)) {  // the end: from the start again
            sequencer.seek(0);
            sequencer.play();
        }
        seconds += double(stream.writtenFrames() - before) / stream.rate();
    }
    state.counters["cpu_per_real_s"] =
        benchmark::Counter(seconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(BM_Synthesizer, garden_tune, &gardenTune)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Synthesizer, dense_chords, &densePiece)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Synthesizer, rests, &rests)->Unit(benchmark::kMillisecond);

}  // namespace
