// Sound output: playing, stopping, pausing and seeking; the refill of the
// three device buffers on every tick, by mixing (mixer mode) or by handing
// the next part of a compressed sound to the device (direct mode).
#include "audio/sound_output.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/redraw.h"
#include "host/tick_work.h"
#include "platform/backend.h"
#include "values/number_convert.h"

namespace kesto::audio {
namespace {

// Turns play requests into bytes queued on the wave device. A play either fills a mixer channel or
// sets up the direct stream, and opens the device when none is open; the sound itself is handed
// over later, when refill runs on a tick and finds headers that are done. The two modes exclude
// each other: mixerMode_ says which one holds, and changing it goes through stopAllSounds.
// activeCount_ has to equal the number of channels whose length is not 0, because searches and
// refills stop early on it. When a play cannot open the device, backOff_ starts; refill counts it
// down and playSound obeys it.
constexpr int32_t kDefaultDirectUnit = 1024;
constexpr uint16_t kFormatMsAdpcm = 2, kFormatMpegLayer3 = 85;

bool mpegFamily(int32_t tag) { return tag >= 80 && tag <= 95; }

int32_t frameBytesOf(const SoundData& d) { return (d.bits / 8) * d.channels; }

uint32_t read32(const SoundData& d, int32_t at) {
    uint32_t v = 0;
    if (at + 4 <= d.headerSize && at + 4 <= d.size) std::memcpy(&v, d.data + at, 4);
    return v;
}
uint16_t read16(const SoundData& d, int32_t at) {
    uint16_t v = 0;
    if (at + 2 <= d.headerSize && at + 2 <= d.size) std::memcpy(&v, d.data + at, 2);
    return v;
}

// Unsigned 32-bit, as the channel's end test takes a rounded read point.
uint32_t asUnsigned(double point) { return uint32_t(values::roundToInt(point)); }

// The channel has two read points, delay bytes either side of position, and has ended when both
// are outside the sound. As unsigned values, points before the start are outside too: -4 becomes
// 4294967292. One point still inside keeps the channel going.
bool pastEnd(const MixChannel& ch) {
    return asUnsigned(ch.position + ch.delay) >= uint32_t(ch.length) &&
           asUnsigned(ch.position - ch.delay) >= uint32_t(ch.length);
}

// Sets the same start as playSound, so a repeat begins like the first pass: forwards the leading
// point is at byte 0, backwards it is at the last frame.
void rewind(MixChannel& ch) {
    const int32_t F = frameBytesOf(*ch.sound.record());
    ch.position = ch.step >= 0 ? -std::fabs(ch.delay) : ch.length - F + std::fabs(ch.delay);
}

bool soundFormat(const SoundData& d, platform::WaveFormat& out) {
    return d.headerSize >= 18 && d.size >= d.headerSize && platform::WaveFormat::parse(d.data, uint32_t(d.headerSize), out);
}

}  // namespace

SoundOutput& soundOutput() {
    static SoundOutput output;
    return output;
}

SoundOutput::SoundOutput() { reset(); }

void SoundOutput::reset() {
    workComing();
    stopAllSounds();
    device_ = nullptr;
    mixerMode_ = true;
    backOff_ = -1;
    for (WaveHeader& h : headers_) h = WaveHeader{};
    std::memset(mixBuffers_, 0, sizeof mixBuffers_);
}

// --- the device and its headers ----------------------------------------------

bool SoundOutput::openDevice(const platform::WaveFormat& format) {
    platform::WaveOutput* out = platform::backend().waveOutput();
    if (out && out->open(format)) {
        device_ = out;
        return true;
    }
    device_ = nullptr;
    return false;
}

void SoundOutput::closeDevice() {
    if (!device_) return;
    device_->close();
    device_ = nullptr;
}

bool SoundOutput::headerDone(int32_t k) {
    WaveHeader& h = headers_[size_t(k)];
    if (!(h.flags & WaveHeader::kDone) && (!device_ || device_->done(k))) h.flags |= WaveHeader::kDone;
    return h.flags & WaveHeader::kDone;
}

void SoundOutput::unprepare(WaveHeader& h) { h.flags &= ~WaveHeader::kPrepared; }

// Prepares and writes header k. A buffer the device did not take is marked
// done, so the rotation goes on with the next one.
void SoundOutput::write(int32_t k) {
    WaveHeader& h = headers_[size_t(k)];
    h.flags |= WaveHeader::kPrepared;
    if (!device_ || !device_->queue(k, h.data, h.length, h.loops)) h.flags |= WaveHeader::kDone;
}

void SoundOutput::stopAllSounds() {
    workComing();
    if (device_) {
        device_->reset();
        for (int32_t k = 2; k >= 0; --k) {
            unprepare(headers_[size_t(k)]);
            headers_[size_t(k)].flags = WaveHeader::kDone;
        }
        closeDevice();
    }
    for (MixChannel& ch : channels_) {
        ch.length = 0;
        ch.sound.setEmpty();
    }
    // Released after the device is closed, because in direct mode the headers point into this
    // record's bytes.
    currentSound_.setEmpty();
    activeCount_ = 0;
    directRemaining_ = 0;
    directRepeats_ = 0;
    paused_ = false;
}

// --- playing -------------------------------------------------------------------

void SoundOutput::startDirect(const Sound& sound, int32_t repeats) {
    const SoundData& d = *sound.record();
    mixerMode_ = false;
    currentSound_ = sound;
    directUnit_ = kDefaultDirectUnit;
    // Counts 4 bits per sample: 44100 Hz stereo gives 44100 bytes per second. The MPEG tags take
    // the header's own figures instead.
    directBytesPerSecond_ = int32_t(int64_t(d.channels) * d.rate / 2);
    if (mpegFamily(d.formatTag)) {
        directBytesPerSecond_ = int32_t(read32(d, 8));
        directUnit_ = read16(d, 24);
    }
    if (directBytesPerSecond_ <= 2) directBytesPerSecond_ = 2;
    if (directUnit_ < 2) directUnit_ = 2;
    // Rounds 16384 up to whole units, so that full pieces end on a unit boundary: a unit of 1024
    // gives 16384, a unit of 1000 gives 17 * 1000 = 17000.
    directWriteSize_ = directUnit_ * ((directUnit_ + 16383) / directUnit_);
    platform::WaveFormat format;
    if (!soundFormat(d, format) || !openDevice(format)) {
        backOff_ = kBackOffTicks;
        return;
    }
    for (WaveHeader& h : headers_) h.flags = WaveHeader::kDone;
    directTimeOffset_ = 0;
    directRepeats_ = repeats;
    directPointer_ = d.data + d.headerSize;
    directRemaining_ = d.size - d.headerSize;
    if (directRemaining_ < 0) directRemaining_ = 0, directRepeats_ = 0;
}

int32_t SoundOutput::channelHolding(const Sound& sound) const {
    int32_t seen = 0;
    for (int32_t i = 0; i < kMixChannels && seen < activeCount_; ++i) {
        if (channels_[size_t(i)].length == 0) continue;
        ++seen;
        if (channels_[size_t(i)].sound.sameAs(sound)) return i;
    }
    return -1;
}

// A free channel (the lowest), else the one nearest to its end.
int32_t SoundOutput::chooseChannel(const Sound&) const {
    int32_t best = -1;
    int64_t bestLeft = 0;
    for (int32_t i = 0; i < kMixChannels; ++i) {
        const MixChannel& ch = channels_[size_t(i)];
        if (ch.length == 0) return i;
        const int64_t left = int64_t(ch.length) - values::roundToInt(ch.position);
        if (best < 0 || left < bestLeft) best = i, bestLeft = left;
    }
    return best;
}

void SoundOutput::playSound(const Sound& sound, double volume, double balance, double speed, int32_t repeats,
                            bool restart) {
    workComing();
    // Tested before anything is stopped, so a refused or empty play leaves the current sounds
    // alone.
    if (backOff_ > 0 || sound.size() <= 0) return;
    if (repeats < 1) repeats = kForever;
    const Sound keep = sound;  // the caller's value may be a channel's own
    if (!mixerMode_ || !keep.isPcm()) stopAllSounds();
    if (!keep.isPcm()) {
        startDirect(keep, repeats);
        return;
    }
    mixerMode_ = true;
    currentSound_ = keep;
    setPause(false);

    const SoundData& d = *keep.record();
    const double size = d.size;
    const double b = std::clamp(balance, -10.0, 10.0);
    // Balance 0 gives 0.8 on both sides, and balance 1 gives 0.6 and 1.0. Beyond 4 either way the
    // far side's gain turns negative, down to -1, which inverts that side.
    const double L = std::clamp(0.8 - 0.2 * b, -1.0, 1.0), R = std::clamp(0.8 + 0.2 * b, -1.0, 1.0);
    const int32_t F = frameBytesOf(d);
    const double step = std::clamp(double(d.rate) * F * speed / kMixRate, -size, size);
    // Balance also moves the two read points apart: at balance 1, R - L is 0.4, so delay is 8
    // steps; at balance 0 it is 0.
    const double delay = std::clamp((R - L) * step * 20, -size, size);
    const double start = step >= 0 ? -std::fabs(delay) : size - F + std::fabs(delay);

    for (int32_t i = 0; i < kMixChannels; ++i) {
        MixChannel& ch = channels_[size_t(i)];
        // A sound already on a channel is changed in place and takes no second one. Without
        // restart it goes on from where it is, with the position clamped to the range that the new
        // delay allows.
        if (ch.length == 0 || !ch.sound.sameAs(keep)) continue;
        if (restart) ch.position = start;
        ch.delay = delay;
        ch.position = std::clamp(ch.position, -std::fabs(delay), size - F + std::fabs(delay));
        ch.step = step;
        ch.leftGain = L * volume;
        ch.rightGain = R * volume;
        ch.repeats = repeats;
        return;
    }
    const int32_t chosen = chooseChannel(keep);
    MixChannel& ch = channels_[size_t(chosen)];
    // A channel taken over from another sound is already counted.
    if (ch.length == 0) ++activeCount_;
    ch.length = d.size;
    ch.data = d.data;
    ch.leftGain = L * volume;
    ch.rightGain = R * volume;
    ch.position = start;
    ch.step = step;
    ch.delay = delay;
    ch.repeats = repeats;
    // Holding the sound keeps the record, and with it the bytes behind ch.data, alive while the
    // channel plays.
    ch.sound = keep;
    if (device_) return;
    for (WaveHeader& h : headers_) h.flags = WaveHeader::kDone;
    if (!openDevice(platform::mixerFormat())) {
        ch.length = 0;
        ch.sound.setEmpty();
        // No device was open, so no other channel can be in use and 0 is the right count.
        activeCount_ = 0;
        backOff_ = kBackOffTicks;
    }
}

// For occupied channels only: a second call for the same one would lower activeCount_ again and
// cut the searches short.
void SoundOutput::freeChannel(MixChannel& ch) {
    ch.length = 0;
    ch.sound.setEmpty();
    --activeCount_;
}

void SoundOutput::stopSound(const Sound& sound) {
    workComing();
    if (!mixerMode_) {
        if (currentSound_.sameAs(sound)) stopAllSounds();
        return;
    }
    const int32_t i = channelHolding(sound);
    // The device stays open; if this was the last channel, refillMixer closes it once the buffers
    // already written are done.
    if (i >= 0) freeChannel(channels_[size_t(i)]);
}

bool SoundOutput::playing(const Sound& sound) const {
    if (!device_) return false;
    if (!mixerMode_) return currentSound_.sameAs(sound);
    if (activeCount_ <= 0) return false;
    for (const MixChannel& ch : channels_)
        if (ch.length != 0 && ch.sound.sameAs(sound)) return true;
    return false;
}

void SoundOutput::setPause(bool on) {
    workComing();
    if (!device_ || on == paused_) return;
    paused_ = on;
    if (on) device_->pause();
    else device_->restart();
}

// --- position ----------------------------------------------------------------------

void SoundOutput::setPosition(double seconds) {
    workComing();
    if (!device_ || paused_) return;
    // Written as a negation so that NaN also becomes 0.
    if (!(seconds >= 0)) seconds = 0;
    if (!mixerMode_) {
        setDirectPosition(seconds);
        return;
    }
    const int32_t i = channelHolding(currentSound_);
    if (i < 0) return;
    const SoundData& d = *currentSound_.record();
    const double B = double(frameBytesOf(d)) * d.rate;
    seconds = std::min(seconds, d.size / B);
    const double at = values::roundToInt(B * seconds);  // NaN and beyond 32 bits give the indefinite integer
    channels_[size_t(i)].position = std::min(double(d.size), std::max(0.0, at));
}

void SoundOutput::setDirectPosition(double seconds) {
    const SoundData& d = *currentSound_.record();
    if (d.formatTag != kFormatMsAdpcm && d.formatTag != kFormatMpegLayer3) return;
    const int32_t L = d.size - d.headerSize;
    seconds = std::min(seconds, double(L) / directBytesPerSecond_);
    // Goes to the nearest whole unit. With 8000 bytes per second and a unit of 1024, 1 second
    // gives 8512, cut down to 8192, and directTimeOffset_ becomes 1.024.
    int64_t m = values::roundToInt(directBytesPerSecond_ * seconds + directUnit_ / 2);
    m -= m % directUnit_;
    m = std::clamp<int64_t>(m, 0, std::max(L, 0));
    directPointer_ = d.data + d.headerSize + m;
    directRemaining_ = int32_t(L - m);
    if (directRemaining_ < 0) directRemaining_ = 0, directRepeats_ = 0;
    directTimeOffset_ = double(m) / directBytesPerSecond_;
    device_->reset();
    for (WaveHeader& h : headers_) unprepare(h), h.flags = WaveHeader::kDone;
    closeDevice();
    platform::WaveFormat format;
    // If the reopening fails, device_ stays null and refill hands over nothing more.
    if (soundFormat(d, format)) openDevice(format);
}

double SoundOutput::position() {
    workComing();
    if (!device_) return 0;
    const SoundData& d = *currentSound_.record();
    // The device's count is in samples, so it is divided by the rate; the offset adds the part
    // that a seek skipped.
    if (!mixerMode_) return double(device_->position()) / d.rate + directTimeOffset_;
    const int32_t i = channelHolding(currentSound_);
    if (i < 0) return 0;
    // This is where mixing has got to, which can be ahead of what is heard by the buffers still
    // queued. The clamp hides the negative start that a delay gives.
    const double at = std::clamp<double>(values::roundToInt(channels_[size_t(i)].position), 0, d.size);
    return at / (double(frameBytesOf(d)) * d.rate);
}

// --- the tick --------------------------------------------------------------------------

// Every public change may give the tick work: the bit is set, and the next
// tick finds out.
void SoundOutput::workComing() { host::tickWorkComing(host::kSoundWork); }

void SoundOutput::refill() {
    if (backOff_ > 0) --backOff_;  // at 0 or below a play may try the device again
    if (paused_ || (mixerMode_ && !device_ && activeCount_ <= 0)) {
        // Nothing to stop or mix: until a change, the tick would do nothing.
        // The bit is the run's output's (tests make others).
        if (backOff_ <= 0 && this == &soundOutput()) host::tickWorkDone(host::kSoundWork);
        return;
    }
    if (mixerMode_) refillMixer();
    else if (device_) refillDirect();
}

void SoundOutput::refillMixer() {
    if (activeCount_ <= 0) {
        // Closing waits for all three buffers, or the end of the last sound would be cut off.
        if (device_ && headerDone(0) && headerDone(1) && headerDone(2)) stopAllSounds();
        return;
    }
    // activeCount_ is tested again for each buffer because mixInto may free the last channel; the
    // buffers after that are not filled.
    for (int32_t k = 0; k < 3 && activeCount_ > 0; ++k) {
        if (!headerDone(k)) continue;
        WaveHeader& h = headers_[size_t(k)];
        unprepare(h);
        h = {reinterpret_cast<const uint8_t*>(mixBuffers_[k]), kMixBufferBytes, kMixBufferBytes, 0, 0, 0};
        std::memset(mixBuffers_[k], 0, sizeof mixBuffers_[k]);
        if (!gfx::paused()) mixInto(mixBuffers_[k]);
        write(k);
    }
}

// Every active channel, in index order, into one buffer; channels that end
// repeat or are freed.
void SoundOutput::mixInto(int16_t* buffer) {
    for (MixChannel& ch : channels_) {
        if (ch.length == 0) continue;
        int32_t done = mixChannel(ch, buffer, kMixFrames);
        // One buffer can hold several passes. With 4096 frames to fill, a 1000-frame sound that
        // advances one frame per step and has 3 repeats is mixed at frames 0, 1000 and 2000 and
        // then freed.
        while (pastEnd(ch)) {
            if (--ch.repeats <= 0) {
                freeChannel(ch);
                break;
            }
            rewind(ch);
            if (done >= kMixFrames) break;
            const int32_t more = mixChannel(ch, buffer + 2 * done, kMixFrames - done);
            // A sound that gives no frame at all would spin through every
            // repeat here: it ends at once instead.
            if (more == 0 && pastEnd(ch)) {
                freeChannel(ch);
                break;
            }
            done += more;
        }
    }
}

void SoundOutput::refillDirect() {
    const bool finished = directRemaining_ <= 0 && directRepeats_ <= 0;
    // Having handed over the last piece is not enough: the stop waits until the device is done
    // with all three headers.
    if (headerDone(0) && headerDone(1) && headerDone(2) && finished) {
        stopAllSounds();
        return;
    }
    const SoundData& d = *currentSound_.record();
    for (int32_t k = 2; k >= 0 && (directRemaining_ > 0 || directRepeats_ > 0); --k) {
        if (!headerDone(k)) continue;
        WaveHeader& h = headers_[size_t(k)];
        unprepare(h);
        const int32_t n = std::min(directRemaining_, directWriteSize_);
        h = {directPointer_, uint32_t(std::max(n, 0)), uint32_t(std::max(n, 0)), 0,
             WaveHeader::kBeginLoop | WaveHeader::kEndLoop, 1};
        if (n > 0) {
            directPointer_ += n;
            directRemaining_ -= n;
            write(k);
        } else {
            h.flags |= WaveHeader::kDone;
        }
        // The repeat count goes down when a pass is used up, not per piece. With 40000 bytes, a
        // write size of 16384 and 2 repeats, the pieces are 16384, 16384 and 7232; then 2 becomes
        // 1 and the data starts over, and after the second pass 0 ends it.
        if (directRemaining_ <= 0 && --directRepeats_ >= 1) {
            directPointer_ = d.data + d.headerSize;
            directRemaining_ = d.size - d.headerSize;
            directTimeOffset_ = 0;
        }
    }
}

}  // namespace kesto::audio
