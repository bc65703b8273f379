// The MIDI sequencer device: opens a standard MIDI file by name, plays it
// from a position with an end notification (a MusicNotify event whose code
// is kMusicSuccessful when it played to its end), pauses, seeks and reports
// position and length in milliseconds. Calls complete before they return.
#pragma once
#include <cstdint>
#include <string>

namespace kesto::platform {

inline constexpr int32_t kMusicSuccessful = 1;
inline constexpr int32_t kMusicAborted = 4;

class Sequencer {
public:
    virtual ~Sequencer() = default;

    virtual bool open(const std::string& midiFile) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    virtual bool play(int32_t fromMs) = 0;  // notifies when it reaches the end
    virtual bool pause() = 0;
    virtual bool stop() = 0;
    virtual bool seek(int32_t ms) = 0;
    // False when the device cannot say; `out` is then unchanged.
    virtual bool length(int32_t& outMs) = 0;
    virtual bool position(int32_t& outMs) = 0;
};

}  // namespace kesto::platform
