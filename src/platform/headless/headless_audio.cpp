// The headless sound device, paced by the backend's clock.
#include "platform/headless/headless_audio.h"

#include <algorithm>
#include <cmath>

namespace kesto::platform::headless {

bool HeadlessPcmStream::open(uint32_t rate) {
    if (!available_ || rate == 0) return false;
    open_ = true;
    paused_ = false;
    rate_ = rate;
    written_ = played_ = 0;
    credit_ = 0;
    lastTime_ = clock_();
    return true;
}

void HeadlessPcmStream::catchUp() {
    const int64_t now = clock_();
    if (open_ && !paused_ && now > lastTime_) {
        // Fractions of a frame stay in credit_ for the next call: at 22050 Hz, 1000 microseconds
        // earn 22.05 frames, of which 22 are taken and 0.05 remains.
        credit_ += double(now - lastTime_) * rate_ / 1e6;
        const double whole = std::floor(credit_);
        const uint64_t playable = std::min<uint64_t>(uint64_t(whole), written_ - played_);
        played_ += playable;
        credit_ -= whole;  // time with nothing queued is not kept for later
    }
    // Moves on even while paused or closed, so that this time is not played afterwards.
    lastTime_ = now;
}

void HeadlessPcmStream::write(const int16_t*, uint32_t n) {
    if (!open_) return;
    catchUp();
    written_ += n;
}

uint64_t HeadlessPcmStream::playedFrames() {
    catchUp();
    return played_;
}

void HeadlessPcmStream::setPaused(bool on) {
    // Settles the elapsed time under the old state; with paused_ changed first, it would be
    // counted under the new one.
    catchUp();
    paused_ = on;
}

void HeadlessPcmStream::clear() {
    catchUp();
    played_ = written_;
}

}  // namespace kesto::platform::headless
