// Conversion of compressed sound data (a wave format header and its data
// bytes) to 16- or 8-bit PCM, where the system has a codec for the format.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/wave_output.h"

namespace kesto::platform {

struct PcmSound {
    WaveFormat format;           // a PCM format
    std::vector<uint8_t> samples;
};

class AudioDecoder {
public:
    virtual ~AudioDecoder() = default;

    // Whether a codec for this format tag is present.
    virtual bool canDecode(const WaveFormat& format) = 0;
    // Decodes the whole of `data`; false when the data is not decodable
    // (the sound then stays compressed). Never reads outside the bytes given.
    virtual bool decode(const WaveFormat& format, const uint8_t* data, uint32_t length, PcmSound& out) = 0;
};

}  // namespace kesto::platform
