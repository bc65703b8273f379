// The simulated disc: track layout, a head that advances with the clock
// while playing and stops at the end of the disc, and the door.
#include "platform/headless/simulated_cd.h"

#include <algorithm>

namespace kesto::platform::headless {

// Simulates a CD drive whose disc is a list of track lengths in milliseconds. The lengths become
// starts_, which holds each track's start after the lead-in and, as its last entry, the end of the
// disc; it is empty without a disc. Playing needs no timer: head works out the position from the
// clock when asked, and the other methods call it before they report or change the mode. Inserting
// a disc closes the device, so open has to be called again.
void SimulatedCd::insert(const std::vector<int32_t>& trackMs) {
    starts_.clear();
    open_ = doorOpen_ = false;
    mode_ = CdMode::Stopped;
    headMs_ = kLeadInMs;
    if (trackMs.empty()) return;
    int32_t at = kLeadInMs;
    for (int32_t length : trackMs) {
        starts_.push_back(at);
        at += length;
    }
    starts_.push_back(at);
}

bool SimulatedCd::open() {
    if (starts_.empty()) return false;
    open_ = true;
    return true;
}

int32_t SimulatedCd::head() {
    const int64_t now = clock_();
    if (mode_ == CdMode::Playing) {
        const int64_t moved = (now - headTime_) / 1000;
        headMs_ = int32_t(std::min<int64_t>(headMs_ + moved, endMs()));
        // Advances by whole milliseconds only, so the remainder counts next time. After 2500 clock
        // units the head moves 2 ms and 500 units stay pending; frequent polling therefore loses
        // no time.
        headTime_ += moved * 1000;
        if (headMs_ >= endMs()) mode_ = CdMode::Stopped;
    }
    // While the head stands still its time stamp follows the clock, so a pause is not counted as
    // playing time.
    if (mode_ != CdMode::Playing) headTime_ = now;
    return headMs_;
}

bool SimulatedCd::mode(CdMode& out) {
    if (!open_) return false;
    if (starts_.empty()) return out = CdMode::NotReady, true;
    if (doorOpen_) return out = CdMode::Open, true;
    // Called for its side effect: a disc that has played to its end turns to Stopped before the
    // mode is read.
    head();
    out = mode_;
    return true;
}

bool SimulatedCd::position(int32_t& outMs) {
    if (!ready()) return false;
    outMs = head();
    return true;
}

bool SimulatedCd::trackPosition(CdTrackTime& out) {
    if (!ready()) return false;
    const int32_t at = head();
    const size_t tracks = starts_.size() - 1;
    // starts_[t] is the start of track t + 1, so a head exactly on a boundary belongs to the later
    // track. At the end of the disc the last track is reported.
    size_t t = 1;
    while (t < tracks && starts_[t] <= at) ++t;
    const int32_t within = std::max(0, at - starts_[t - 1]);
    out.track = int32_t(t);
    out.minutes = within / 60000;
    out.seconds = within / 1000 % 60;
    // There are 75 frames to a second. 61500 ms into a track gives 1 minute, 1 second and 37
    // frames.
    out.frames = within % 1000 * 75 / 1000;
    return true;
}

bool SimulatedCd::mediaStart(int32_t& outMs) {
    if (!ready()) return false;
    outMs = starts_.front();
    return true;
}

bool SimulatedCd::discLength(int32_t& outMs) {
    if (!ready()) return false;
    outMs = endMs() - starts_.front();
    return true;
}

bool SimulatedCd::trackCount(int32_t& out) {
    if (!ready()) return false;
    out = int32_t(starts_.size() - 1);
    return true;
}

bool SimulatedCd::trackLength(int32_t track, int32_t& outMs) {
    if (!ready() || track < 1 || size_t(track) >= starts_.size()) return false;
    outMs = starts_[size_t(track)] - starts_[size_t(track) - 1];
    return true;
}

// Frames count 1000/75 ms each, so a frame count of 75 reaches into the
// next second, as the drive would address it.
bool SimulatedCd::absolute(const CdTrackTime& t, int32_t& ms) const {
    // The last entry of starts_ is the end of the disc, not a track, hence >=.
    if (t.track < 1 || size_t(t.track) >= starts_.size() || t.minutes < 0 || t.seconds < 0 || t.frames < 0)
        return false;
    const int64_t at = starts_[size_t(t.track) - 1] + int64_t(t.minutes) * 60000 + int64_t(t.seconds) * 1000 +
                       int64_t(t.frames) * 1000 / 75;
    // Only the end of the disc limits the time; one longer than its track reaches into the next.
    if (at >= endMs()) return false;
    ms = int32_t(at);
    return true;
}

bool SimulatedCd::moveTo(int32_t ms, bool playing) {
    if (!ready() || ms < 0 || ms >= endMs()) return false;
    head();
    // A position inside the lead-in is accepted and moved to the start of the first track.
    headMs_ = std::max(ms, starts_.front());
    headTime_ = clock_();
    mode_ = playing ? CdMode::Playing : CdMode::Stopped;
    return true;
}

bool SimulatedCd::play(int32_t fromMs) { return moveTo(fromMs, true); }
bool SimulatedCd::seek(int32_t ms) { return moveTo(ms, false); }

bool SimulatedCd::playTrack(const CdTrackTime& from) {
    int32_t ms;
    return ready() && absolute(from, ms) && moveTo(ms, true);
}

bool SimulatedCd::seekTrack(const CdTrackTime& to) {
    int32_t ms;
    return ready() && absolute(to, ms) && moveTo(ms, false);
}

// Plays on from the current position after a stop or seek too, not only after a pause; at the end
// of the disc it fails.
bool SimulatedCd::resume() {
    if (!ready()) return false;
    head();
    if (headMs_ >= endMs()) return false;
    mode_ = CdMode::Playing;
    headTime_ = clock_();
    return true;
}

bool SimulatedCd::pause() {
    if (!ready()) return false;
    head();
    // Without playback this changes nothing and still succeeds.
    if (mode_ == CdMode::Playing) mode_ = CdMode::Paused;
    return true;
}

bool SimulatedCd::stop() {
    if (!ready()) return false;
    head();
    mode_ = CdMode::Stopped;
    return true;
}

bool SimulatedCd::setDoorOpen(bool open) {
    if (!open_ || starts_.empty()) return false;
    // Only the change from closed to open resets the head; closing the door leaves the disc
    // stopped at its start.
    if (open && !doorOpen_) {
        head();
        mode_ = CdMode::Stopped;
        headMs_ = starts_.front();  // the disc is taken out and put back at its start
    }
    doorOpen_ = open;
    return true;
}

}  // namespace kesto::platform::headless
