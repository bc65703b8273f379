// The wave output device as the sound output needs it: opened with a wave
// format, fed with up to three buffers whose done state is polled (no
// callbacks), paused, restarted, reset and asked for its play position.
#pragma once
#include <cstdint>
#include <vector>

namespace kesto::platform {

// A wave format header: tag 1 is PCM; other tags are compressed formats
// whose extra bytes follow the standard fields.
struct WaveFormat {
    uint16_t formatTag = 1;
    uint16_t channels = 2;
    uint32_t samplesPerSecond = 22050;
    uint32_t averageBytesPerSecond = 88200;
    uint16_t blockAlign = 4;
    uint16_t bitsPerSample = 16;
    std::vector<uint8_t> extra;
};

class WaveOutput {
public:
    virtual ~WaveOutput() = default;

    // False when the device cannot play this format (the caller backs off).
    virtual bool open(const WaveFormat& format) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Queues buffer `slot` (0-2) to play `loops` times; the bytes must stay
    // valid until done(slot). A slot is done from open until it is queued,
    // and again once it has played or the device was reset.
    virtual bool queue(int32_t slot, const uint8_t* bytes, uint32_t length, uint32_t loops) = 0;
    virtual bool done(int32_t slot) = 0;

    virtual void pause() = 0;
    virtual void restart() = 0;
    virtual void reset() = 0;  // stops at once; every slot becomes done
    // Samples played since open or the last reset.
    virtual uint64_t position() = 0;
};

}  // namespace kesto::platform
