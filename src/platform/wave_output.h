// Wave output in two layers.
//
// PcmStream is what a backend provides: one stream of 16-bit interleaved
// stereo PCM at a rate fixed at open, written from the main thread and
// consumed by the device at its own pace (SDL's queue on the desktop, the
// virtual clock headless). Nothing runs on another thread of ours; the
// caller polls how much has been played. A backend has two of them: one for
// sound output (the mixer and direct mode) and one for music, which the
// device plays side by side (headless recordings mix them).
//
// WaveOutput is the wave output device as the sound output needs it: opened
// with a wave format (PCM of any shape, or a compressed format that this
// layer decodes the way the system's wave mapper would), fed with up to
// three buffers whose done state is polled (no callbacks), paused,
// restarted, reset and asked for its position. makeWaveOutput builds it over
// a backend's sound stream.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace kesto::platform {

inline constexpr uint32_t kStreamChannels = 2;  // every PcmStream is stereo, 16 bits

class PcmStream {
public:
    virtual ~PcmStream() = default;

    // False when no device can be opened (no sound hardware, refused).
    virtual bool open(uint32_t samplesPerSecond) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual uint32_t rate() const = 0;

    // Appends frames (left, right) to the device's queue. The bytes are
    // copied before the call returns.
    virtual void write(const int16_t* frames, uint32_t frameCount) = 0;
    // Frames written since open.
    virtual uint64_t writtenFrames() const = 0;
    // Frames the device has played (or dropped by clear) since open; never
    // more than writtenFrames(). Stops growing while paused.
    virtual uint64_t playedFrames() = 0;

    virtual void setPaused(bool on) = 0;
    virtual bool paused() const = 0;
    // Drops everything queued and not yet played.
    virtual void clear() = 0;
};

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

    // From the standard 18-byte header and its extra bytes; false when the
    // bytes are too few for the extra size they declare.
    static bool parse(const uint8_t* header, uint32_t length, WaveFormat& out);
};

// The mixer's output format: PCM, stereo, 16 bits, 22050 Hz.
WaveFormat mixerFormat();

class WaveOutput {
public:
    virtual ~WaveOutput() = default;

    // False when the device cannot play this format (the caller backs off).
    virtual bool open(const WaveFormat& format) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Queues buffer `slot` (0-2) to play `loops` times. The bytes are taken
    // (copied or decoded) before the call returns. A slot is done from open
    // until it is queued, and again once the device has played it or was
    // reset. False (slot stays done) when nothing could be queued.
    virtual bool queue(int32_t slot, const uint8_t* bytes, uint32_t length, uint32_t loops) = 0;
    virtual bool done(int32_t slot) = 0;

    virtual void pause() = 0;
    virtual void restart() = 0;
    virtual void reset() = 0;  // stops at once; every slot becomes done
    // Samples (at the opened format's rate) played since open or the last
    // reset.
    virtual uint64_t position() = 0;
};

class AudioDecoder;
// The wave output over a sound stream; compressed formats go through the
// decoder (null: they fail to open).
std::unique_ptr<WaveOutput> makeWaveOutput(PcmStream& stream, AudioDecoder* decoder);

}  // namespace kesto::platform
