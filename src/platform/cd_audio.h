// The CD audio device: a shareable open, the mode, the disc's layout and
// the head's position, play and seek in two time formats, pause, stop and
// the door. Milliseconds count from the start of the disc (the first track
// starts after its lead-in); a track position is track, minutes, seconds
// and frames (75 per second) within that track. Calls complete before they
// return; false means the device refused or could not say.
#pragma once
#include <cstdint>

namespace kesto::platform {

enum class CdMode : uint8_t { NotReady, Open, Stopped, Playing, Paused, Seeking };

struct CdTrackTime {
    int32_t track = 1;
    int32_t minutes = 0;
    int32_t seconds = 0;
    int32_t frames = 0;
};

class CdAudio {
public:
    virtual ~CdAudio() = default;

    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    virtual bool mode(CdMode& out) = 0;
    virtual bool position(int32_t& outMs) = 0;
    virtual bool trackPosition(CdTrackTime& out) = 0;
    virtual bool mediaStart(int32_t& outMs) = 0;  // where the first track begins
    virtual bool discLength(int32_t& outMs) = 0;
    virtual bool trackCount(int32_t& out) = 0;
    virtual bool trackLength(int32_t track, int32_t& outMs) = 0;

    // Play to the end of the disc.
    virtual bool play(int32_t fromMs) = 0;
    virtual bool playTrack(const CdTrackTime& from) = 0;
    virtual bool resume() = 0;  // play from the current position
    virtual bool seek(int32_t ms) = 0;
    virtual bool seekTrack(const CdTrackTime& to) = 0;
    virtual bool pause() = 0;
    virtual bool stop() = 0;
    virtual bool setDoorOpen(bool open) = 0;
};

}  // namespace kesto::platform
