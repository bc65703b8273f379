// Wave format headers and the conversion of PCM of any shape to the
// streams' 16-bit stereo frames.
#include "platform/wave_format.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kesto::platform {
namespace {
// Built byte by byte, low byte first, so neither the host's byte order nor the alignment of p
// matters: 0x22 0x56 gives 0x5622, which is 22050.
uint16_t read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t read32(const uint8_t* p) { return uint32_t(read16(p)) | uint32_t(read16(p + 2)) << 16; }
}  // namespace

bool WaveFormat::parse(const uint8_t* header, uint32_t length, WaveFormat& out) {
    if (!header || length < 18) return false;
    const uint32_t extra = read16(header + 16);
    // The check above guarantees at least 18 bytes, so the subtraction cannot wrap. With length
    // 20, an extra size of 2 passes and 3 fails. Both checks come before the first assignment, so
    // a refused header leaves out untouched.
    if (extra > length - 18) return false;
    out.formatTag = read16(header);
    out.channels = read16(header + 2);
    out.samplesPerSecond = read32(header + 4);
    out.averageBytesPerSecond = read32(header + 8);
    out.blockAlign = read16(header + 12);
    out.bitsPerSample = read16(header + 14);
    out.extra.assign(header + 18, header + 18 + extra);
    return true;
}

WaveFormat mixerFormat() { return WaveFormat{}; }

// The caller appends the data itself. For an odd dataBytes it also owes one pad byte, which the
// RIFF size counts but this header cannot hold. Without extra bytes the header is 46 bytes, so 100
// data bytes give a RIFF size of 138.
std::vector<uint8_t> wavFileHeader(const WaveFormat& f, uint32_t dataBytes) {
    const uint32_t fmtSize = 18 + uint32_t(f.extra.size());
    // Chunks start at even offsets: 3 extra bytes make fmtSize 21 and add one pad byte, which the
    // chunk's own size field leaves out.
    const uint32_t pad = fmtSize & 1;
    std::vector<uint8_t> v(12 + 8 + fmtSize + pad + 8, 0);
    uint8_t* p = v.data();
    // Each helper moves p past what it wrote, so the order of the calls below is the file layout.
    const auto tag = [&](const char* t) { std::memcpy(p, t, 4), p += 4; };
    const auto u16 = [&](uint32_t x) { p[0] = uint8_t(x), p[1] = uint8_t(x >> 8), p += 2; };
    const auto u32 = [&](uint32_t x) { u16(x & 0xFFFF), u16(x >> 16); };
    tag("RIFF");
    u32(uint32_t(v.size()) - 8 + dataBytes + (dataBytes & 1));
    tag("WAVE");
    tag("fmt ");
    u32(fmtSize);
    u16(f.formatTag);
    u16(f.channels);
    u32(f.samplesPerSecond);
    u32(f.averageBytesPerSecond);
    u16(f.blockAlign);
    u16(f.bitsPerSample);
    u16(uint32_t(f.extra.size()));
    if (!f.extra.empty()) std::memcpy(p, f.extra.data(), f.extra.size());
    p += f.extra.size() + pad;
    tag("data");
    u32(dataBytes);
    return v;
}

// A rate of zero is refused too. What passes meets the needs of pcmToStereo16.
bool isStreamablePcm(const WaveFormat& f) {
    return f.formatTag == 1 && (f.bitsPerSample == 8 || f.bitsPerSample == 16) && (f.channels == 1 || f.channels == 2) &&
           f.samplesPerSecond > 0;
}

// Bits must be 8 or 16 and channels 1 or 2; a zero in either would divide by zero.
void pcmToStereo16(const uint8_t* bytes, uint32_t length, uint16_t bits, uint16_t channels, std::vector<int16_t>& out) {
    const uint32_t bytesPerSample = bits / 8;
    const uint32_t frames = length / (bytesPerSample * channels);
    out.resize(size_t(frames) * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        for (uint32_t c = 0; c < 2; ++c) {
            const uint32_t s = i * channels + (channels == 2 ? c : 0);
            // Unsigned 8-bit sound is silent at 128: 0 becomes -32768, 128 becomes 0 and 255
            // becomes 32512.
            out[size_t(i) * 2 + c] = bits == 8 ? int16_t((int32_t(bytes[s]) - 128) * 256)
                                               : int16_t(read16(bytes + size_t(s) * 2));
        }
    }
}

// The vectors must be distinct when the rates differ, since out is resized before in is read.
void resampleStereo(const std::vector<int16_t>& in, uint32_t fromRate, uint32_t toRate, std::vector<int16_t>& out) {
    const size_t frames = in.size() / 2;
    if (fromRate == toRate || frames == 0 || fromRate == 0) {
        out = in;
        return;
    }
    const size_t outFrames = size_t(std::llround(double(frames) * toRate / fromRate));
    out.resize(outFrames * 2);
    const double step = double(fromRate) / toRate;
    for (size_t j = 0; j < outFrames; ++j) {
        const double t = step * double(j);
        const size_t p = std::min(size_t(t), frames - 1);
        // At the end the last frame is held rather than read past. Going from 11025 to 22050, 100
        // frames become 200; output 199 lies at t = 99.5, where p and q are both 99.
        const size_t q = std::min(p + 1, frames - 1);
        const double f = t - double(p);
        for (size_t c = 0; c < 2; ++c) {
            const double a = in[p * 2 + c], b = in[q * 2 + c];
            out[j * 2 + c] = int16_t(std::lround(a + (b - a) * f));
        }
    }
}

}  // namespace kesto::platform
