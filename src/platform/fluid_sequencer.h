// The sequencer device over FluidSynth. The song is read with MidiSong (so
// the synthesizer only ever sees well-formed events) and sequenced here:
// each service() renders the song on the main thread into the music stream,
// a little ahead of what the device has played. The position is what the
// stream has played, so it follows the device's clock (the virtual one
// headless). The General MIDI SoundFont is KESTO_SOUNDFONT, else
// kDefaultSoundFont (Debian's timgm6mb-soundfont); without one, every open
// fails after a one-line message on standard error.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/midi_song.h"
#include "platform/sequencer.h"
#include "platform/wave_output.h"

namespace kesto::platform {

inline constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
inline constexpr uint32_t kMusicRate = 44100;

// The SoundFont a synthesizer loads: KESTO_SOUNDFONT when set, else the default.
std::string soundFontPath();

class FluidSequencer final : public Sequencer {
public:
    // `stream` gives the stream to render into at open (it may change from
    // run to run: a recording tee); `leadMs` is how far ahead of the device
    // rendering goes.
    FluidSequencer(std::function<PcmStream*()> stream, int32_t leadMs);
    ~FluidSequencer() override;
    FluidSequencer(const FluidSequencer&) = delete;
    FluidSequencer& operator=(const FluidSequencer&) = delete;

    bool open(const std::string& midiFile) override;
    // The same from bytes in memory.
    bool openBytes(const uint8_t* bytes, size_t size);
    void close() override;
    bool isOpen() const override { return state_ != State::Closed; }

    bool play() override;
    bool pause() override;
    bool stop() override;
    bool seek(int32_t ms) override;
    bool length(int32_t& outMs) override;
    bool position(int32_t& outMs) override;
    bool service(int32_t& notifyCode) override;

private:
    enum class State { Closed, Stopped, Playing };

    bool ensureSynth();
    void silence();
    void send(const MidiEvent& e);
    void chaseTo(double ms);
    void renderAhead();
    void renderFrames(uint32_t frames);
    double playedMs();

    std::function<PcmStream*()> streamSource_;
    int32_t leadMs_;
    struct Synth;
    Synth* synth_ = nullptr;
    bool synthFailed_ = false;
    PcmStream* stream_ = nullptr;
    MidiSong song_;
    State state_ = State::Closed;
    size_t nextEvent_ = 0;
    double positionMs_ = 0;     // while stopped
    double startMs_ = 0;        // while playing: song time at baseFrame_
    uint64_t baseFrame_ = 0;
};

}  // namespace kesto::platform
