// Fuzz target: MIDI files from outside. Whatever the reader accepts is
// played through the FluidSynth sequencer for a few ticks, from the start
// and from a position in the middle, on a stream that plays at once.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/fluid_sequencer.h"
#include "platform/midi_song.h"
#include "unit/platform/test_streams.h"

using namespace kesto::platform;

using kesto::test::InstantStream;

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
