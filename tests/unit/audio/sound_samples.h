// Sounds for the audio tests: PCM records from sample values, their bytes
// back, and compressed container records made from a WAV's chunks.
#pragma once
#include <cstring>
#include <vector>

#include "audio/sounds.h"
#include "unit/platform/compressed_wav.h"

namespace kesto::audio::testing {

inline Sound pcm(const std::vector<int16_t>& words, int32_t rate = 22050, int32_t channels = 1) {
    Sound s = Sound::create({rate, kFormatPcm, channels, 16, 0}, int32_t(words.size() * 2));
    std::memcpy(s.writableData(), words.data(), words.size() * 2);
    return s;
}

inline Sound pcm8(const std::vector<uint8_t>& bytes, int32_t rate = 22050, int32_t channels = 1) {
    Sound s = Sound::create({rate, kFormatPcm, channels, 8, 0}, int32_t(bytes.size()));
    std::memcpy(s.writableData(), bytes.data(), bytes.size());
    return s;
}

inline std::vector<int16_t> words(const Sound& s) {
    std::vector<int16_t> w(size_t(s.size() / 2));
    std::memcpy(w.data(), s.data(), w.size() * 2);
    return w;
}
inline std::vector<uint8_t> bytes(const Sound& s) { return {s.data(), s.data() + s.size()}; }

// A container record of compressed data: the format header, then the data;
// `frames` is what the data holds decoded (whole blocks).
struct Stored {
    std::vector<uint8_t> bytes;
    Sound sound;
    size_t frames = 0;
};

inline Stored stored(const kesto::testing::CompressedWav& wav, int32_t rate, int32_t channels, size_t encodedFrames) {
    Stored s;
    s.bytes = wav.header;
    s.bytes.insert(s.bytes.end(), wav.data.begin(), wav.data.end());
    s.sound = Sound::fromContainer({rate, wav.header.at(0), channels, wav.header.at(14), int32_t(wav.header.size())},
                                   s.bytes.data(), int32_t(s.bytes.size()));
    const size_t perBlock = size_t(wav.header.at(18) | wav.header.at(19) << 8);
    s.frames = (encodedFrames + perBlock - 1) / perBlock * perBlock;
    return s;
}

}  // namespace kesto::audio::testing
