// The multimedia system's MCI devices through their command strings: the
// "sequencer" for MIDI files and "cdaudio" for the disc. Both are polled:
// the end of a song is seen when the device has stopped by itself.
#pragma once
#include <string>

#include "platform/cd_audio.h"
#include "platform/sequencer.h"

namespace kesto::platform::win32 {

class MciSequencer final : public Sequencer {
public:
    ~MciSequencer() override { close(); }

    bool open(const std::string& midiFile) override;
    void close() override;
    bool isOpen() const override { return open_; }
    bool play() override;
    bool pause() override;
    bool stop() override;
    bool seek(int32_t ms) override;
    bool length(int32_t& outMs) override;
    bool position(int32_t& outMs) override;
    bool service(int32_t& notifyCode) override;

private:
    bool open_ = false;
    bool playing_ = false;  // asked to play and not yet seen stopped
};

class MciCdAudio final : public CdAudio {
public:
    ~MciCdAudio() override { close(); }

    bool open() override;
    void close() override;
    bool isOpen() const override { return open_; }
    bool mode(CdMode& out) override;
    bool position(int32_t& outMs) override;
    bool trackPosition(CdTrackTime& out) override;
    bool mediaStart(int32_t& outMs) override;
    bool discLength(int32_t& outMs) override;
    bool trackCount(int32_t& out) override;
    bool trackLength(int32_t track, int32_t& outMs) override;
    bool play(int32_t fromMs) override;
    bool playTrack(const CdTrackTime& from) override;
    bool resume() override;
    bool seek(int32_t ms) override;
    bool seekTrack(const CdTrackTime& to) override;
    bool pause() override;
    bool stop() override;
    bool setDoorOpen(bool open) override;

private:
    bool timeFormat(const char* format);
    bool open_ = false;
};

}  // namespace kesto::platform::win32
