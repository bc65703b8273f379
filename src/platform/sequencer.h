// The MIDI sequencer device: opens a standard MIDI file by name, plays it
// from its current position, pauses, stops, seeks and reports position and
// length in milliseconds. Calls complete before they return. The device
// works on the main thread: service() runs once per timer tick, renders
// what is played next and reports the end notification (kMusicSuccessful
// when the song played to its last event).
#pragma once
#include <cstdint>
#include <string>

namespace kesto::platform {

inline constexpr int32_t kMusicSuccessful = 1;
inline constexpr int32_t kMusicAborted = 4;

class Sequencer {
public:
    virtual ~Sequencer() = default;

    // False when the file cannot be read or is not a playable MIDI file, or
    // when the device has no synthesizer.
    virtual bool open(const std::string& midiFile) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    virtual bool play() = 0;  // from the current position; notifies at the end
    virtual bool pause() = 0;
    virtual bool stop() = 0;
    virtual bool seek(int32_t ms) = 0;  // stops playing
    // False when the device cannot say; `out` is then unchanged.
    virtual bool length(int32_t& outMs) = 0;
    virtual bool position(int32_t& outMs) = 0;

    // True with the code when the device has a notification for its owner.
    virtual bool service(int32_t& notifyCode) = 0;
};

}  // namespace kesto::platform
