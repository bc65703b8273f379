// Sound conversions, resampling, concatenation, tones and durations, one
// pass over the samples each. Round means to nearest, ties to even.
#include "audio/sound_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/audio_decoder.h"
#include "platform/backend.h"

namespace kesto::audio {
namespace {

constexpr int32_t kMinRate = 100, kMaxRate = 200000;
constexpr double kMinFactor = 0.01, kMaxFactor = 100;
// The top frequency is half of kToneRate, the highest that this rate can represent.
constexpr double kMaxToneSeconds = 3600, kMaxToneFrequency = 11025;
constexpr int32_t kToneRate = 22050;

// Copied with memcpy because the bytes need not be aligned for a 16-bit read.
int16_t word(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
void putWord(uint8_t* p, int32_t v) {
    const int16_t w = int16_t(v);
    std::memcpy(p, &w, 2);
}

// Ties go to even in the default rounding mode, which nearbyint follows.
double roundEven(double v) { return std::nearbyint(v); }

// A new record of n bytes in s's format with one field changed by the caller.
Sound like(const Sound& s, int32_t n) {
    SoundFormat f = s.format();
    f.formatTag = kFormatPcm;
    f.headerSize = 0;
    return Sound::create(f, n);
}

uint8_t* bytesOf(Sound& s) { return s.writableData(); }

// The width in bytes of one sample: 1 for 8-bit PCM, 2 for any other.
int32_t sampleWidth(const SoundData& d) { return d.bits == 8 ? 1 : 2; }

// Frame bytes (bits / 8 x channels), or 0 when a frame cannot hold one
// sample of each channel (a damaged header).
int32_t frameBytes(const SoundData& d) {
    // With 12 bits and two channels this gives 1 x 2 = 2 bytes, less than the 4 that two 16-bit
    // samples need, so the result is 0.
    const int32_t f = (d.bits / 8) * d.channels;
    return d.channels > 0 && f >= sampleWidth(d) * d.channels ? f : 0;
}

// False means the sound could not be decoded; the conversions then return and leave it as it was.
bool pcmAfterDecoding(Sound& s) {
    ensurePcm(s);
    return s.isPcm();
}

}  // namespace

// Replaces a compressed sound by 16-bit PCM. The data starts with the format header and the coded
// bytes follow it. On any failure s is left untouched, so callers must test isPcm afterwards.
void ensurePcm(Sound& s) {
    if (s.isPcm()) return;
    const SoundData& d = *s.record();
    platform::AudioDecoder* decoder = platform::backend().audioDecoder();
    platform::WaveFormat format;
    if (!decoder || d.headerSize < 18 || d.size < d.headerSize ||
        !platform::WaveFormat::parse(d.data, uint32_t(d.headerSize), format))
        return;
    platform::PcmSound pcm;
    if (!decoder->decode(format, d.data + d.headerSize, uint32_t(d.size - d.headerSize), pcm)) return;
    // Keeps the byte count, twice the number of samples, within int32_t.
    if (pcm.samples.size() > size_t(INT32_MAX / 2)) return;
    const int32_t bytes = int32_t(pcm.samples.size() * 2);
    Sound out = Sound::create({int32_t(pcm.rate), kFormatPcm, pcm.channels == 2 ? 2 : 1, 16, 0}, bytes);
    if (bytes > 0) std::memcpy(bytesOf(out), pcm.samples.data(), size_t(bytes));
    s = out;
}

void toBits8(Sound& s) {
    if (!pcmAfterDecoding(s) || s->bits == 8) return;
    const int32_t n = s.size() / 2;
    Sound out = like(s, n);
    out.record()->bits = 8;
    const uint8_t* in = s.data();
    uint8_t* o = bytesOf(out);
    for (int32_t i = 0; i < n; ++i) {
        // Adding 0x8000 moves the signed range to start at zero, and the further 0x80 is half an
        // output step, so the shift rounds: 127 gives 128 and 128 gives 129.
        const int16_t v = word(in + 2 * i);
        // The high byte of v + 0x8080, except where that sum wraps past 0xFFFF.
        o[i] = v >= 0x7F80 ? 255 : uint8_t(uint16_t(uint16_t(v) + 0x8080) >> 8);
    }
    s = out;
}

void toBits16(Sound& s) {
    if (!pcmAfterDecoding(s) || s->bits == 16) return;
    const int32_t n = s.size();
    Sound out = like(s, int32_t(std::min<int64_t>(2 * int64_t(n), INT32_MAX)));
    out.record()->bits = 16;
    const uint8_t* in = s.data();
    uint8_t* o = bytesOf(out);
    // Bounded by the output size, which may have been capped. Byte 0 becomes -32768, 128 becomes 0
    // and 255 becomes 32512.
    for (int32_t i = 0; i < out.size() / 2; ++i) putWord(o + 2 * i, (int32_t(in[i]) - 128) * 256);
    s = out;
}

void toStereo(Sound& s) {
    if (!pcmAfterDecoding(s) || s->channels == 2) return;
    const int32_t n = s.size();
    Sound out = like(s, int32_t(std::min<int64_t>(2 * int64_t(n), INT32_MAX)));
    out.record()->channels = 2;
    const int32_t w = sampleWidth(*s.record());
    const uint8_t* in = s.data();
    uint8_t* o = bytesOf(out);
    std::memset(o, 0, size_t(out.size()));  // a partial sample at the end stays silent
    // Whole samples only: 5 bytes of 16-bit mono give 10 bytes of output and 10 / 4 = 2 samples,
    // leaving the last two bytes zero.
    const int32_t samples = out.size() / (2 * w);
    for (int32_t i = 0; i < samples; ++i) {
        std::memcpy(o + 2 * i * w, in + i * w, size_t(w));
        std::memcpy(o + (2 * i + 1) * w, in + i * w, size_t(w));
    }
    s = out;
}

void toMono(Sound& s) {
    if (!pcmAfterDecoding(s) || s->channels == 1) return;
    const int32_t n = s.size() / 2;
    Sound out = like(s, n);
    out.record()->channels = 1;
    const uint8_t* in = s.data();
    uint8_t* o = bytesOf(out);
    std::memset(o, 0, size_t(n));
    if (s->bits == 8) {
        // Adding i & 1 rounds halves down in even frames and up in odd ones, which avoids a
        // constant bias: 10 and 11 give 10, then 11.
        for (int32_t i = 0; i < n; ++i) o[i] = uint8_t((in[2 * i] + in[2 * i + 1] + (i & 1)) >> 1);
    } else {
        for (int32_t i = 0; i < n / 2; ++i) putWord(o + 2 * i, (word(in + 4 * i) + word(in + 4 * i + 2)) / 2);
    }
    s = out;
}

// Resamples by linear interpolation and keeps the rate field, so a factor of 2 halves the length
// and raises the pitch. The reference d points into s's record, so s is replaced only once the
// result is complete.
void changeSpeed(Sound& s, double factor) {
    if (!pcmAfterDecoding(s) || factor == 1.0) return;
    // Written as a negation so that NaN also ends up at kMinFactor.
    if (!(factor >= kMinFactor)) factor = kMinFactor;
    if (factor > kMaxFactor) factor = kMaxFactor;
    const SoundData& d = *s.record();
    const int32_t F = frameBytes(d);
    const int32_t S = d.size;
    if (F <= 0 || S < 1) return;
    // round(S / factor), kept within the 32-bit sizes the record holds
    const double wanted = std::min(roundEven(double(S) / factor), double(INT32_MAX));
    const int32_t size = int32_t(wanted) & -F;
    Sound out = Sound::create({d.rate, kFormatPcm, d.channels, d.bits, 0}, size);
    const int64_t N = S / F, M = size / F;
    const int32_t w = sampleWidth(d);
    const uint8_t* in = d.data;
    uint8_t* o = bytesOf(out);
    std::memset(o, 0, size_t(size));
    // Less than one whole frame leaves nothing to interpolate, so the result is silence of the
    // computed size.
    if (N < 1) {
        s = out;
        return;
    }
    for (int64_t i = 0; i < M; ++i) {
        const double t = factor * double(i);
        // At factor 0.5, output frame 3 reads t = 1.5, halfway between frames 1 and 2. Past the
        // last frame p and q are both N - 1, so the difference is zero and frac no longer matters.
        const int64_t p = std::min<int64_t>(int64_t(std::floor(t)), N - 1);
        const int64_t q = std::min<int64_t>(p + 1, N - 1);
        const double frac = t - double(p);
        for (int32_t c = 0; c < d.channels; ++c) {
            const uint8_t* a = in + p * F + c * w;
            const uint8_t* b = in + q * F + c * w;
            uint8_t* dst = o + i * F + c * w;
            if (w == 1) {
                *dst = uint8_t(*a + int32_t(roundEven((double(*b) - *a) * frac)));
            } else {
                putWord(dst, word(a) + int32_t(roundEven((double(word(b)) - word(a)) * frac)));
            }
        }
    }
    s = out;
}

void setRate(Sound& s, int32_t newRate) {
    // Decoding comes first because it can change the rate that is compared and divided below.
    ensurePcm(s);
    if (newRate == s->rate || newRate < kMinRate || newRate > kMaxRate || !s.isPcm()) return;
    // The factor is old rate over new: 44100 to 22050 gives 2 and half the frames, so the duration
    // stays the same once the new rate is stored.
    changeSpeed(s, double(s->rate) / newRate);
    s.makeUnique();  // an empty sound gets a record of its own
    if (s.isEmpty()) s = Sound::create(s.format(), 0);
    s.record()->rate = newRate;
}

// b is a handle of its own, so converting it leaves the caller's sound alone. Both sounds are
// raised to the larger width and channel count before the rates are matched.
void appendSound(Sound& a, Sound b) {
    ensurePcm(a);
    ensurePcm(b);
    if (!a.isPcm() || !b.isPcm()) return;
    if (b->bits == 16) toBits16(a);
    if (a->bits == 16) toBits16(b);
    if (b->channels == 2) toStereo(a);
    if (a->channels == 2) toStereo(b);
    if (a->rate != b->rate) {
        const int32_t r = std::max(a->rate, b->rate);
        // The higher rate picks the nearest standard step: 8000 with 11025 gives 11025, while
        // 48000 with 44100 gives 44100.
        const int32_t target = r <= 11050 ? 11025 : r <= 22100 ? 22050 : 44100;
        setRate(a, target);
        setRate(b, target);
    }
    const int32_t F = std::max(1, frameBytes(*a.record()));
    // Drops a partial frame at the end of a so that b starts on a frame boundary: 10 bytes of
    // 16-bit stereo keep 8. F is at least 1, so the remainder is always defined.
    const int32_t kept = a.size() - a.size() % F;
    const int32_t extra = b.size();
    const int64_t total = int64_t(kept) + extra;
    // Too long to join: a stays in its converted form, without b.
    if (total > INT32_MAX) return;
    a.resize(int32_t(total));
    if (extra > 0) std::memcpy(bytesOf(a) + kept, b.data(), size_t(extra));
}

Sound makeTone(double frequency, double seconds) {
    if (!(seconds >= 0)) seconds = 0;
    if (seconds > kMaxToneSeconds) seconds = kMaxToneSeconds;
    double f = std::fabs(frequency);
    if (!(f >= 1)) f = 1;
    if (f > kMaxToneFrequency) f = kMaxToneFrequency;
    // A whole number of periods, at least one, makes the tone end near a zero crossing. 441 Hz for
    // 0.1 s is 44.1 periods, rounded to 44, which gives 2200 samples.
    const double periods = std::max(1.0, roundEven(f * seconds));
    const int32_t n = int32_t(roundEven(periods / f * kToneRate));
    Sound out = Sound::create({kToneRate, kFormatPcm, 1, 16, 0}, 2 * n);
    uint8_t* o = bytesOf(out);
    const double step = std::numbers::pi * f * (2.0 / kToneRate);
    // The phase counts down from n to 1, so the wave starts near zero and goes negative first.
    for (int32_t j = 0; j < n; ++j) putWord(o + 2 * j, int32_t(roundEven(std::sin(double(n - j) * step) * 32767)));
    return out;
}

double soundDuration(const Sound& s) {
    const SoundData& d = *s.record();
    // Bytes per second for whole-byte samples: 44100 Hz, 16 bits and stereo give 176400. Bits
    // below 8 make this zero, and the fallback then assumes half a byte per sample.
    int64_t B = int64_t(d.rate) * (d.bits / 8) * d.channels;
    if (B == 0) {
        B = int64_t(d.channels) * d.rate / 2;
        if (d.formatTag >= 80 && d.formatTag <= 95 && d.headerSize >= 12 && d.size >= 12) {
            int32_t average;  // the format header's average bytes per second
            std::memcpy(&average, d.data + 8, 4);
            B = average;
        }
    }
    // Guards the division against a zero or negative rate, including one read from the header.
    if (B <= 0) B = 1;
    return double(d.size - d.headerSize) / double(B);
}

}  // namespace kesto::audio
