// Conversion of compressed sound data (a wave format header and its data
// bytes) to 16-bit PCM, in place of the system's audio compression manager.
// The data comes from outside: a decoder never reads outside the bytes it
// is given and fails cleanly on damaged data.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/wave_output.h"

namespace kesto::platform {

struct PcmSound {
    uint32_t rate = 22050;
    uint16_t channels = 1;          // 1 or 2 (more source channels are mixed to one)
    std::vector<int16_t> samples;   // interleaved
};

// Decoding one stream buffer after buffer, as a device plays it: a frame
// cut by the end of one buffer is finished with the next.
class StreamDecoder {
public:
    virtual ~StreamDecoder() = default;
    // The PCM of this buffer (out is replaced); false when nothing came of it.
    virtual bool decode(const uint8_t* data, uint32_t length, PcmSound& out) = 0;
};

class AudioDecoder {
public:
    virtual ~AudioDecoder() = default;

    // Whether a codec for this format is present (the wave mapper's open).
    virtual bool canDecode(const WaveFormat& format) = 0;
    // Decodes the whole of `data` to 16-bit PCM at the source's rate, cut to
    // the true length; false when the format is not decodable or the data
    // is damaged (the sound then stays compressed).
    virtual bool decode(const WaveFormat& format, const uint8_t* data, uint32_t length, PcmSound& out) = 0;
    // A stream of this format; null when nothing decodes it.
    virtual std::unique_ptr<StreamDecoder> openStream(const WaveFormat& format) = 0;
};

// libsndfile: MS ADPCM, IMA ADPCM, GSM 6.10, MPEG layer 3 and the other
// formats it reads from a WAV container; streams of the MPEG family go
// through mpg123's feed decoder, the others buffer by buffer (their blocks
// stand alone). One instance for the process, linked in or loaded as the
// module kesto-sound.so on the first use.
AudioDecoder& sndfileDecoder();
// Called by the decoder's implementation as it is linked in or loaded.
void setSndfileDecoderFactory(AudioDecoder& (*factory)());

}  // namespace kesto::platform
