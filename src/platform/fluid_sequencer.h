// The sequencer device over FluidSynth: SongSequencer sequences the song,
// FluidSynth makes its sound. The General MIDI SoundFont is
// KESTO_SOUNDFONT, else kDefaultSoundFont (Debian's timgm6mb-soundfont);
// without one, every open fails after a one-line message on standard error.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/song_sequencer.h"

namespace kesto::platform {

inline constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// The SoundFont a synthesizer loads: KESTO_SOUNDFONT when set, else the default.
std::string soundFontPath();

class FluidSequencer final : public SongSequencer {
public:
    FluidSequencer(std::function<PcmStream*()> stream, int32_t leadMs) : SongSequencer(std::move(stream), leadMs) {}
    ~FluidSequencer() override;

private:
    bool startSynth() override;
    void resetSynth() override;
    void soundsOff() override;
    void sendEvent(const MidiEvent& e, const MidiSong& song) override;
    void renderFloat(uint32_t n, float* left, float* right) override;

    struct Synth;
    Synth* synth_ = nullptr;
};

}  // namespace kesto::platform
