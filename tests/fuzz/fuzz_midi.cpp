// Fuzz target: MIDI files from outside. Whatever the reader accepts is
// played through the FluidSynth sequencer for a few ticks, from the start
// and from a position in the middle, on a stream that plays at once.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/fluid_sequencer.h"
#include "platform/midi_song.h"

using namespace kesto::platform;

namespace {

class InstantStream final : public PcmStream {
public:
    bool open(uint32_t r) override { return rate_ = r, open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    uint32_t rate() const override { return rate_; }
    void write(const int16_t*, uint32_t n) override { written_ += n; }
    uint64_t writtenFrames() const override { return written_; }
    uint64_t playedFrames() override { return written_; }
    void setPaused(bool) override {}
    bool paused() const override { return false; }
    void clear() override {}

private:
    bool open_ = false;
    uint32_t rate_ = 0;
    uint64_t written_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MidiSong song;
    std::string error;
    if (!song.parse(data, size, error)) return 0;
    static InstantStream stream;
    static FluidSequencer sequencer([] { return &stream; }, 20);
    if (!sequencer.openBytes(data, size)) return 0;
    int32_t length = 0, code = 0;
    sequencer.length(length);
    for (int32_t from : {0, length / 2}) {
        sequencer.seek(from);
        sequencer.play();
        for (int i = 0; i < 4 && !sequencer.service(code); ++i) {
        }
    }
    sequencer.close();
    return 0;
}
