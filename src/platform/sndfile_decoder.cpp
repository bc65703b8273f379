// Decoding compressed sounds with libsndfile: the stored wave format header
// and data become a WAV image in memory, read through libsndfile's virtual
// I/O. MPEG sounds that libsndfile does not take in a WAV container are
// read as a raw MPEG stream.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio_decoder.h"
#include "platform/mpeg_stream.h"
#include "platform/wave_format.h"

namespace kesto::platform {
namespace {

constexpr uint16_t kFormatMsAdpcm = 2;
constexpr uint16_t kFormatImaAdpcm = 0x11;
constexpr sf_count_t kReadSamples = 8192;
// Decoded sound is at most this many samples per input byte (and a floor
// for tiny inputs), so damaged headers cannot make the decoder run away.
constexpr uint64_t kSamplesPerByteLimit = 256;
constexpr uint64_t kSampleFloor = 1u << 20;

struct MemoryFile {
    const std::vector<uint8_t>* bytes;
    sf_count_t at = 0;
};

sf_count_t fileLength(void* user) { return sf_count_t(static_cast<MemoryFile*>(user)->bytes->size()); }

sf_count_t fileSeek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    const sf_count_t size = sf_count_t(f->bytes->size());
    sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? f->at + offset : size + offset;
    f->at = std::clamp<sf_count_t>(to, 0, size);
    return f->at;
}

sf_count_t fileRead(void* out, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    const sf_count_t size = sf_count_t(f->bytes->size());
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, size - f->at);
    if (n > 0) std::memcpy(out, f->bytes->data() + f->at, size_t(n));
    f->at += n;
    return n;
}

sf_count_t fileWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t fileTell(void* user) { return static_cast<MemoryFile*>(user)->at; }

std::vector<uint8_t> wavImage(const WaveFormat& f, const uint8_t* data, uint32_t length) {
    std::vector<uint8_t> v = wavFileHeader(f, length);
    v.resize(v.size() + length + (length & 1));
    std::memcpy(v.data() + v.size() - length - (length & 1), data, length);
    return v;
}

// Frames an ADPCM stream truly holds: whole blocks, and the samples that
// the bytes of a short last block carry. 0 when the format gives no rule.
uint64_t adpcmFrames(const WaveFormat& f, uint32_t length) {
    const uint32_t ch = f.channels, block = f.blockAlign;
    if (ch == 0 || block == 0) return 0;
    uint32_t header = 0, leading = 0;  // block header bytes and the samples they hold
    if (f.formatTag == kFormatImaAdpcm) header = 4 * ch, leading = 1;
    else if (f.formatTag == kFormatMsAdpcm) header = 7 * ch, leading = 2;
    else return 0;
    if (block <= header) return 0;
    const auto framesIn = [&](uint32_t bytes) -> uint64_t {
        return bytes < header ? 0 : leading + uint64_t(bytes - header) * 2 / ch;
    };
    return uint64_t(length / block) * framesIn(block) + framesIn(length % block);
}

bool isFloatData(const SF_INFO& info) {
    const int sub = info.format & SF_FORMAT_SUBMASK;
    return sub == SF_FORMAT_FLOAT || sub == SF_FORMAT_DOUBLE;
}

// libsndfile gives floating-point samples to a 16-bit reader unscaled (so
// a sound of -1 .. 1 reads as silence) or scaled to the file's own peak;
// they are read as floats and scaled as 16-bit samples read as floats are,
// by 32768, clipped at the 16-bit range.
sf_count_t readFloatFrames(SNDFILE* file, int16_t* to, sf_count_t frames, uint32_t channels,
                           std::vector<float>& buffer) {
    buffer.resize(size_t(frames) * channels);
    const sf_count_t got = sf_readf_float(file, buffer.data(), frames);
    for (size_t i = 0; got > 0 && i < size_t(got) * channels; ++i)
        to[i] = int16_t(std::clamp(std::lrint(double(buffer[i]) * 32768.0), -32768L, 32767L));
    return got;
}

bool readAll(SNDFILE* file, const SF_INFO& info, uint64_t limit, PcmSound& out) {
    const uint32_t ch = uint32_t(info.channels);
    const sf_count_t frames = std::max<sf_count_t>(1, kReadSamples / ch);  // many channels: fewer frames a read
    std::vector<int16_t> chunk(size_t(frames) * ch);
    std::vector<float> floats;
    const bool floatData = isFloatData(info);
    out.channels = ch == 2 ? 2 : 1;
    out.rate = uint32_t(info.samplerate);
    out.samples.clear();
    for (;;) {
        const sf_count_t got = floatData ? readFloatFrames(file, chunk.data(), frames, ch, floats)
                                         : sf_readf_short(file, chunk.data(), frames);
        if (got <= 0) break;
        for (sf_count_t i = 0; i < got; ++i) {
            if (ch <= 2) {
                for (uint32_t c = 0; c < ch; ++c) out.samples.push_back(chunk[size_t(i) * ch + c]);
            } else {  // more channels than a sound holds: their mean, in one
                int64_t sum = 0;
                for (uint32_t c = 0; c < ch; ++c) sum += chunk[size_t(i) * ch + c];
                out.samples.push_back(int16_t(sum / int64_t(ch)));
            }
        }
        if (out.samples.size() > limit) return false;
    }
    return sf_error(file) == SF_ERR_NO_ERROR || !out.samples.empty();
}

bool decodeImage(const std::vector<uint8_t>& image, int format, uint64_t limit, PcmSound& out) {
    SF_VIRTUAL_IO io{&fileLength, &fileSeek, &fileRead, &fileWrite, &fileTell};
    MemoryFile mem{&image};
    SF_INFO info{};
    info.format = format;
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &mem);
    if (!file) return false;
    // Decoders that work in floating point (MPEG) overshoot a full-scale
    // sound a little; without clipping those samples wrap to the other end.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    bool ok = info.channels > 0 && info.samplerate > 0 && readAll(file, info, limit, out);
    sf_close(file);
    return ok && !out.samples.empty();
}

// The WAV codecs of libsndfile, and the MPEG family.
bool knownTag(uint16_t tag) {
    switch (tag) {
        case 3: case 6: case 7: case kFormatMsAdpcm: case kFormatImaAdpcm: case 0x31: return true;
        default: return tag >= 80 && tag <= 95;
    }
}

// Blocks that stand alone (ADPCM, GSM): each buffer decodes by itself.
// Formats of blocks that stand alone (ADPCM, GSM): each buffer decodes by
// itself, whole blocks only; a block that the buffer's end cuts is kept and
// finished with the next buffer. Formats without a block size decode as
// they come.
class BufferStream final : public StreamDecoder {
public:
    BufferStream(AudioDecoder& decoder, const WaveFormat& format) : decoder_(decoder), format_(format) {}
    bool decode(const uint8_t* data, uint32_t length, PcmSound& out) override {
        const uint32_t block = format_.blockAlign;
        if (block <= 1 && carry_.empty()) return decoder_.decode(format_, data, length, out);
        carry_.insert(carry_.end(), data, data + length);
        const size_t whole = block <= 1 ? carry_.size() : carry_.size() / block * block;
        out.samples.clear();
        if (whole == 0) return false;
        const bool ok = decoder_.decode(format_, carry_.data(), uint32_t(whole), out);
        carry_.erase(carry_.begin(), carry_.begin() + long(whole));
        return ok;
    }

private:
    AudioDecoder& decoder_;
    WaveFormat format_;
    std::vector<uint8_t> carry_;
};

class SndfileDecoder final : public AudioDecoder {
public:
    std::unique_ptr<StreamDecoder> openStream(const WaveFormat& format) override {
        if (!knownTag(format.formatTag)) return nullptr;
        if (format.formatTag >= 80 && format.formatTag <= 95) return openMpegStream();
        return std::make_unique<BufferStream>(*this, format);
    }

    bool canDecode(const WaveFormat& format) override { return knownTag(format.formatTag); }
    bool decode(const WaveFormat& format, const uint8_t* data, uint32_t length, PcmSound& out) override {
        if (format.formatTag == 1 || !data || length == 0) return false;
        const uint64_t limit = std::max<uint64_t>(kSampleFloor, uint64_t(length) * kSamplesPerByteLimit);
        bool ok = decodeImage(wavImage(format, data, length), 0, limit, out);
        if (!ok && format.formatTag >= 80 && format.formatTag <= 95) {
            const std::vector<uint8_t> raw(data, data + length);
            ok = decodeImage(raw, 0, limit, out);
        }
        if (!ok) return false;
        const uint64_t frames = adpcmFrames(format, length);
        if (frames > 0 && format.channels == out.channels && frames * out.channels < out.samples.size())
            out.samples.resize(size_t(frames * out.channels));
        return true;
    }
};

}  // namespace

namespace {
AudioDecoder& sndfileDecoderItself() {
    static SndfileDecoder decoder;
    return decoder;
}
// The platform layer learns of the decoder as the program starts or as this
// module is loaded.
[[maybe_unused]] const bool registered = [] {
    setSndfileDecoderFactory(&sndfileDecoderItself);
    return true;
}();
}  // namespace

}  // namespace kesto::platform
