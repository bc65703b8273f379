// The CD audio device: shareable open, mode, disc and track information,
// play ranges and the door. Times are milliseconds from the start of the disc.
#pragma once
#include <cstdint>

namespace kesto::platform {

enum class CdMode : uint8_t { NotReady, Open, Stopped, Playing, Paused, Seeking };

class CdAudio {
public:
    virtual ~CdAudio() = default;

    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    virtual CdMode mode() = 0;
    virtual bool mediaPresent() = 0;
    virtual int32_t trackCount() = 0;
    // Start and length of track n (1-based); false when there is no such track.
    virtual bool track(int32_t n, int32_t& startMs, int32_t& lengthMs) = 0;
    virtual int32_t discLength() = 0;
    virtual int32_t position() = 0;

    virtual bool play(int32_t fromMs, int32_t toMs) = 0;
    virtual bool stop() = 0;
    virtual bool pause() = 0;
    virtual bool setDoorOpen(bool open) = 0;
};

}  // namespace kesto::platform
