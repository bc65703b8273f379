// The sequencing half of a sequencer device, whatever synthesizer makes the
// sound: the song is read with MidiSong (so the synthesizer only ever sees
// well-formed events) and each service() renders it on the main thread into
// the music stream, a little ahead of what the device has played, every
// event at its own frame. The position is what the stream has played, so it
// follows the device's clock (the virtual one headless). A synthesizer
// derives from it and makes the sound of the events it is sent.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/midi_song.h"
#include "platform/sequencer.h"
#include "platform/wave_output.h"

namespace kesto::platform {

inline constexpr uint32_t kMusicRate = 44100;

class SongSequencer : public Sequencer {
public:
    // `stream` gives the stream to render into at open (it may change from
    // run to run: a recording tee); `leadMs` is how far ahead of the device
    // rendering goes.
    SongSequencer(std::function<PcmStream*()> stream, int32_t leadMs);
    SongSequencer(const SongSequencer&) = delete;
    SongSequencer& operator=(const SongSequencer&) = delete;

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

protected:
    // The synthesizer: made at the first open (false: every open fails),
    // reset to its power-on state, silenced at once, sent one event, and
    // asked for the next n frames of each side in -1..1.
    virtual bool startSynth() = 0;
    virtual void resetSynth() = 0;
    virtual void soundsOff() = 0;
    virtual void sendEvent(const MidiEvent& e, const MidiSong& song) = 0;
    virtual void renderFloat(uint32_t n, float* left, float* right) = 0;

private:
    enum class State { Closed, Stopped, Playing };

    void silence();
    void chaseTo(double ms);
    void renderAhead();
    void renderFrames(uint32_t frames);
    double playedMs();

    std::function<PcmStream*()> streamSource_;
    int32_t leadMs_;
    bool synthReady_ = false, synthFailed_ = false;
    PcmStream* stream_ = nullptr;
    MidiSong song_;
    State state_ = State::Closed;
    size_t nextEvent_ = 0;
    double positionMs_ = 0;     // while stopped
    double startMs_ = 0;        // while playing: song time at baseFrame_
    uint64_t baseFrame_ = 0;
    std::vector<float> left_, right_;
    std::vector<int16_t> frames_;
};

}  // namespace kesto::platform
