// The software mixer: one channel of a PCM sound is resampled, scaled and
// added into 16-bit stereo frames, each addition clamped to -32767..32767.
#pragma once
#include <cstdint>

#include "audio/sounds.h"

namespace kesto::audio {

inline constexpr int32_t kMixChannels = 32;
inline constexpr int32_t kMixFrames = 4096;               // frames in one mix buffer
inline constexpr int32_t kMixBufferBytes = kMixFrames * 4;  // 16384
inline constexpr int32_t kMixRate = 22050;

struct MixChannel {
    int32_t length = 0;           // bytes of the sound's data; 0: a free channel
    const uint8_t* data = nullptr;
    double leftGain = 0, rightGain = 0;
    double position = 0;  // byte offset of the channel's centre in the sound
    double step = 0;      // bytes of sound per output frame; negative plays backwards
    double delay = 0;     // the left side reads at position - delay, the right at position + delay
    int32_t repeats = 0;  // passes left, this one included
    Sound sound;          // keeps the bytes alive while the channel plays
};

// Adds up to `frames` frames of the channel into buffer (left, right words
// that already hold the other channels' sum), advancing its position; stops
// before the first frame whose two read points are both outside the sound.
// Returns the frames written.
int32_t mixChannel(MixChannel& channel, int16_t* buffer, int32_t frames);

}  // namespace kesto::audio
