// The mixing loops, one per source shape: 8 or 16 bits, mono or stereo, and
// a step of exactly one frame either way (a direct copy of the nearest
// frame) or any other step (linear interpolation between two frames).
#include "audio/mixer.h"

#include <cmath>
#include <cstring>

#include "values/number_convert.h"

namespace kesto::audio {
namespace {

constexpr int64_t kOutside = -1;
constexpr double kLimit = 2147483648.0;

// Round to nearest, ties to even, for |x| below 2^51: adding 1.5 x 2^52
// leaves no fraction bits, so the addition itself rounds. Inline, where
// nearbyint and floor are library calls on plain x86-64.
inline double roundNearEven(double x) {
    constexpr double kShift = 6755399441055744.0;
    return (x + kShift) - kShift;
}

// floor for values within 32 bits.
inline int64_t floorSmall(double x) {
    const int64_t t = int64_t(x);
    return t - (double(t) > x ? 1 : 0);
}

// A read point as a byte offset, rounded to nearest; points that no sound
// can hold (negative, NaN, beyond 32 bits) are outside.
inline int64_t roundedOffset(double point) {
    if (!(point > -0.5 && point < kLimit)) return kOutside;
    return int64_t(roundNearEven(point));
}

template <bool Bits16>
inline int32_t sampleAt(const uint8_t* data, int64_t offset) {
    if constexpr (Bits16) {
        int16_t v;
        std::memcpy(&v, data + offset, 2);
        return v;
    } else {
        return (int32_t(data[offset]) - 128) * 256;
    }
}

// Whether the sample at this byte offset lies wholly inside the sound.
template <bool Bits16>
inline bool inside(int64_t offset, int32_t length) {
    return offset >= 0 && offset < int64_t(length) - (Bits16 ? 1 : 0);
}

inline void addClamped(int16_t& out, double gain, double sample) {
    const double v = gain * sample;
    // Beyond 32 bits (or NaN) the contribution is the integer indefinite, as
    // the number rules round.
    const int64_t contribution = v > -kLimit && v < kLimit ? int64_t(roundNearEven(v)) : values::roundToInt(v);
    const int64_t sum = int64_t(out) + contribution;
    out = int16_t(sum > 32767 ? 32767 : sum < -32767 ? -32767 : sum);
}

// For gains below 32768 in size a contribution always fits 32 bits.
inline void addClampedSmall(int16_t& out, double gain, double sample) {
    const int64_t sum = int64_t(out) + int64_t(roundNearEven(gain * sample));
    out = int16_t(sum > 32767 ? 32767 : sum < -32767 ? -32767 : sum);
}

struct Side {
    bool in;
    double sample;
};

// One side's sample: `second` picks the right sample of a stereo frame.
template <bool Bits16, bool Stereo, bool Direct>
inline Side readSide(const MixChannel& ch, double point, int32_t F, bool second) {
    constexpr int32_t width = Bits16 ? 2 : 1;
    const int64_t within = Stereo && second ? width : 0;
    if constexpr (Direct) {
        int64_t offset = roundedOffset(point);
        if (offset == kOutside) return {false, 0};
        offset -= offset % F;
        if (!inside<Bits16>(offset + within, ch.length)) return {false, 0};
        return {true, double(sampleAt<Bits16>(ch.data, offset + within))};
    } else {
        const double frames = point / F;
        if (!(frames > -1.0 && frames < kLimit)) return {false, 0};
        const int64_t whole = floorSmall(frames);
        const double index = double(whole);
        const int64_t offset = whole * F + within;
        if (!inside<Bits16>(offset, ch.length)) return {false, 0};
        const double s = sampleAt<Bits16>(ch.data, offset);
        if (!inside<Bits16>(offset + F, ch.length)) return {true, s};
        return {true, s + (frames - index) * (sampleAt<Bits16>(ch.data, offset + F) - s)};
    }
}

// The same read for a point known to lie inside the sound with its next
// frame: no range or bounds checks.
template <bool Bits16, bool Stereo, bool Direct>
inline double readInside(const MixChannel& ch, double point, int32_t F, bool second) {
    constexpr int32_t width = Bits16 ? 2 : 1;
    const int64_t within = Stereo && second ? width : 0;
    if constexpr (Direct) {
        const int64_t offset = int64_t(roundNearEven(point)) & ~int64_t(F - 1);
        return sampleAt<Bits16>(ch.data, offset + within);
    } else {
        const double frames = point / F;
        const int64_t whole = int64_t(frames);  // not negative: truncation is floor
        const int64_t offset = whole * F + within;
        const double s = sampleAt<Bits16>(ch.data, offset);
        return s + (frames - double(whole)) * (sampleAt<Bits16>(ch.data, offset + F) - s);
    }
}

// How many frames from here on have both read points (and the frame after
// each) inside the sound, with a byte to spare either way for the rounding
// of the running position; 0 when the position is not a number.
inline int32_t framesInside(const MixChannel& ch, int32_t F, int32_t remaining) {
    const double spread = std::fabs(ch.delay);
    const double low = ch.position - spread, high = ch.position + spread;
    const double limit = double(ch.length) - 2.0 * F - 2.0;
    if (!(low >= 1.0 && high <= limit)) return 0;
    double run = remaining;
    if (ch.step > 0) run = std::floor((limit - high) / ch.step) + 1;
    else if (ch.step < 0) run = std::floor((low - 1.0) / -ch.step) + 1;
    return run >= remaining ? remaining : int32_t(run);
}

// Frames j to end, all inside the sound.
template <bool Bits16, bool Stereo, bool Direct, bool SmallGains>
void mixInside(MixChannel& ch, int16_t* out, int32_t j, int32_t end) {
    constexpr int32_t F = (Bits16 ? 2 : 1) * (Stereo ? 2 : 1);
    constexpr auto add = SmallGains ? &addClampedSmall : &addClamped;
    for (; j < end; ++j) {
        add(out[2 * j], ch.leftGain, readInside<Bits16, Stereo, Direct>(ch, ch.position - ch.delay, F, false));
        add(out[2 * j + 1], ch.rightGain, readInside<Bits16, Stereo, Direct>(ch, ch.position + ch.delay, F, true));
        ch.position += ch.step;
    }
}

template <bool Bits16, bool Stereo, bool Direct>
int32_t mixLoop(MixChannel& ch, int16_t* out, int32_t frames) {
    const int32_t F = (Bits16 ? 2 : 1) * (Stereo ? 2 : 1);
    const bool smallGains = std::fabs(ch.leftGain) < 32768 && std::fabs(ch.rightGain) < 32768;  // false for NaN
    int32_t j = 0;
    while (j < frames) {
        // Most frames lie well inside the sound: they are mixed without checks.
        const int32_t end = j + framesInside(ch, F, frames - j);
        if (smallGains) mixInside<Bits16, Stereo, Direct, true>(ch, out, j, end);
        else mixInside<Bits16, Stereo, Direct, false>(ch, out, j, end);
        j = end;
        if (j >= frames) break;
        const Side left = readSide<Bits16, Stereo, Direct>(ch, ch.position - ch.delay, F, false);
        const Side right = readSide<Bits16, Stereo, Direct>(ch, ch.position + ch.delay, F, true);
        if (!left.in && !right.in) break;
        if (left.in) addClamped(out[2 * j], ch.leftGain, left.sample);
        if (right.in) addClamped(out[2 * j + 1], ch.rightGain, right.sample);
        ch.position += ch.step;
        ++j;
    }
    return j;
}

template <bool Bits16, bool Stereo>
int32_t mixShape(MixChannel& ch, int16_t* out, int32_t frames) {
    const double F = (Bits16 ? 2 : 1) * (Stereo ? 2 : 1);
    if (ch.step == F || ch.step == -F) return mixLoop<Bits16, Stereo, true>(ch, out, frames);
    return mixLoop<Bits16, Stereo, false>(ch, out, frames);
}

}  // namespace

int32_t mixChannel(MixChannel& ch, int16_t* buffer, int32_t frames) {
    const SoundData& d = *ch.sound.record();
    const bool bits16 = d.bits != 8, stereo = d.channels == 2;
    if (bits16 && ch.length < 2) return 0;
    if (bits16) return stereo ? mixShape<true, true>(ch, buffer, frames) : mixShape<true, false>(ch, buffer, frames);
    return stereo ? mixShape<false, true>(ch, buffer, frames) : mixShape<false, false>(ch, buffer, frames);
}

}  // namespace kesto::audio
