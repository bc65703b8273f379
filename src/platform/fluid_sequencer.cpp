// FluidSynth as the sequencer device's synthesizer: made and its SoundFont
// loaded at the first open and kept for the run.
#include "platform/fluid_sequencer.h"

#include <fluidsynth.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/loading_sequencer.h"

namespace kesto::platform {

// A variable that is set but empty counts as unset and gives the default.
std::string soundFontPath() {
    const char* chosen = std::getenv("KESTO_SOUNDFONT");
    return chosen && *chosen ? chosen : kDefaultSoundFont;
}

struct FluidSequencer::Synth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    // Either pointer may be null after a failed setup. The synthesizer goes first because it still
    // refers to its settings.
    ~Synth() {
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
    }
};

namespace {

void quietLog() {
    // FluidSynth's own messages would go to standard output and error,
    // which belong to the program; the one message about the SoundFont is ours.
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
        fluid_set_log_function(level, nullptr, nullptr);
}

}  // namespace

// Deleted here because Synth is a complete type only in this file.
FluidSequencer::~FluidSequencer() { delete synth_; }

bool FluidSequencer::startSynth() {
    quietLog();
    auto s = std::make_unique<Synth>();
    s->settings = new_fluid_settings();
    if (s->settings) {
        fluid_settings_setnum(s->settings, "synth.sample-rate", double(kMusicRate));
        fluid_settings_setint(s->settings, "synth.threadsafe-api", 0);
        fluid_settings_setnum(s->settings, "synth.gain", 0.4);
        s->synth = new_fluid_synth(s->settings);
    }
    const std::string path = soundFontPath();
    if (!s->synth || fluid_synth_sfload(s->synth, path.c_str(), 1) == FLUID_FAILED) {
        std::fprintf(stderr, "kesto: no General MIDI SoundFont at %s (install timgm6mb-soundfont or set KESTO_SOUNDFONT); music does not play\n",
                     path.c_str());
        return false;
    }
    synth_ = s.release();
    return true;
}

void FluidSequencer::resetSynth() { fluid_synth_system_reset(synth_->synth); }

void FluidSequencer::soundsOff() { fluid_synth_all_sounds_off(synth_->synth, -1); }

void FluidSequencer::sendEvent(const MidiEvent& e, const MidiSong& song) {
    fluid_synth_t* s = synth_->synth;
    const int ch = e.status & 0x0F;
    switch (e.status & 0xF0) {
        case 0x80: fluid_synth_noteoff(s, ch, e.data1); break;
        case 0x90: fluid_synth_noteon(s, ch, e.data1, e.data2); break;
        case 0xA0: fluid_synth_key_pressure(s, ch, e.data1, e.data2); break;
        case 0xB0: fluid_synth_cc(s, ch, e.data1, e.data2); break;
        case 0xC0: fluid_synth_program_change(s, ch, e.data1); break;
        case 0xD0: fluid_synth_channel_pressure(s, ch, e.data1); break;
        case 0xE0: fluid_synth_pitch_bend(s, ch, e.data1 | e.data2 << 7); break;
        case 0xF0:
            if (e.sysexLength > 0)
                fluid_synth_sysex(s, reinterpret_cast<const char*>(song.sysex.data() + e.sysexStart),
                                  int(e.sysexLength), nullptr, nullptr, nullptr, 0);
            break;
    }
}

void FluidSequencer::renderFloat(uint32_t n, float* left, float* right) {
    fluid_synth_write_float(synth_->synth, int(n), left, 0, 1, right, 0, 1);
}

namespace {

std::unique_ptr<Sequencer> makeFluidSequencer(std::function<PcmStream*()> stream, int32_t leadMs) {
    return std::make_unique<FluidSequencer>(std::move(stream), leadMs);
}

// The backends' sequencers learn of this one as the program starts or as
// this module is loaded.
[[maybe_unused]] const bool registered = [] {
    setFluidSequencerFactory(&makeFluidSequencer);
    return true;
}();

}  // namespace
}  // namespace kesto::platform
