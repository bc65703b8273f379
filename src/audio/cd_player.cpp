// The CD player's refresh, tick and commands, step by step as the run-time
// defines them.
#include "audio/cd_player.h"

#include <algorithm>

#include "host/tick_work.h"
#include "platform/backend.h"

namespace kesto::audio {

// The state that refreshes, ticks and commands share. Commands other than the door ones first call
// refreshCd, which reads the device only once refreshCountdown has run out; they then act on the
// device and zero the countdown. Between reads cdTick moves the positions on by estimate, and it
// closes a device that has gone unrefreshed for long enough.
CdPlayer gCd;

namespace {

using platform::CdMode;
using platform::CdTrackTime;

platform::CdAudio* chosenDevice = nullptr;
bool deviceChosen = false;

platform::CdAudio* cdDevice() { return deviceChosen ? chosenDevice : platform::backend().cdAudio(); }

constexpr int32_t kMaxMs = 86400000;
// Counters that run down on every tick stop here; nothing happens below -30.
constexpr int32_t kCounterFloor = -1000;

// Forgets the disc but keeps the device open and both counters running, so losing the disc neither
// leaks the open device nor restarts the waits.
void resetDiscFields() {
    CdPlayer fresh;
    fresh.device = gCd.device;
    fresh.openBackOff = gCd.openBackOff;
    fresh.refreshCountdown = gCd.refreshCountdown;
    gCd = fresh;
}

bool openDevice() {
    host::tickWorkComing(host::kCdWork);
    if (gCd.device) return true;
    platform::CdAudio* d = cdDevice();
    if (!d || !d->open()) return false;
    gCd.device = d;
    return true;
}

void closeDevice() {
    if (!gCd.device) return;
    gCd.device->close();
    gCd.device = nullptr;
}

void readDiscInfo(platform::CdAudio& d) {
    gCd.discInfoValid = true;
    int32_t start = 0;
    if (d.mediaStart(start) && start > 0) {
        // cdPosition was worked out from the provisional start, so it is rebased on the real one:
        // 8000 with a start of 2000 is 10000 absolute, which a start of 2500 turns into 7500.
        const int64_t absolute = int64_t(gCd.cdPosition) + gCd.firstTrackStart;
        gCd.firstTrackStart = std::min(start, kMaxMs);
        gCd.cdPosition = int32_t(std::max<int64_t>(0, absolute - gCd.firstTrackStart));
    }
    int32_t length = 0;
    if (d.discLength(length) && length > 0) gCd.discLength = std::min(length, kMaxMs);
    int32_t tracks = 0;
    if (d.trackCount(tracks) && tracks > 0) gCd.trackCount = std::min(tracks, 999);
    gCd.currentTrack = 0;  // the track length is read below
}

// Track under the head and the position within it.
int32_t readTrack(platform::CdAudio& d) {
    CdTrackTime t;
    if (!d.trackPosition(t)) return std::max(gCd.currentTrack, 1);
    // There are 75 frames to a second, and adding 37 rounds to the nearest millisecond: 74 frames
    // give 74037 / 75 = 987.
    const int64_t ms = int64_t(t.minutes) * 60000 + int64_t(t.seconds) * 1000 + (int64_t(t.frames) * 1000 + 37) / 75;
    gCd.trackPosition = int32_t(std::clamp<int64_t>(ms, 0, INT32_MAX));
    return t.track < 1 || t.track > gCd.trackCount ? 1 : t.track;
}

void followTrack(platform::CdAudio& d, int32_t t) {
    // The track number can change before the position does. With track 3 current and 200000 ms
    // long, a report of track 4 at 195000 keeps 3, while track 4 at 300 is accepted. The t > 1
    // test lets track 1 through after readDiscInfo has set currentTrack to 0.
    if (t == gCd.currentTrack + 1 && t > 1 && gCd.trackPosition > 5000 &&
        gCd.trackPosition > gCd.currentTrackLength - 10000)
        --t;  // the head is still in the old track
    if (t == gCd.currentTrack) return;
    gCd.currentTrack = t;
    int32_t length = 0;
    if (d.trackLength(t, length) && length > 0) gCd.currentTrackLength = length;
}

// Every command that reached the device makes the next refresh read it.
void commanded() {
    host::tickWorkComing(host::kCdWork);
    gCd.refreshCountdown = 0;
}

void playOrSeekTrack(const CdTrackTime& t) {
    if (gCd.playing) gCd.device->playTrack(t);
    else gCd.device->seekTrack(t);
    commanded();
}

// Undoes the packing of trackPositionTarget: track in the low byte, then minutes, seconds and
// frames.
CdTrackTime unpackTarget(uint32_t target) {
    return {int32_t(target & 0xFF), int32_t(target >> 8 & 0xFF), int32_t(target >> 16 & 0xFF), int32_t(target >> 24)};
}

// The refresh every command starts with; commands go on only with a device.
bool refreshed() { return refreshCd() && gCd.device; }

}  // namespace

// Null goes back to the backend's device. A device already open stays in use until it is closed,
// since the choice is consulted only on opening.
void setCdDevice(platform::CdAudio* device) {
    chosenDevice = device;
    deviceChosen = device != nullptr;
}

bool refreshCd() {
    host::tickWorkComing(host::kCdWork);
    if (gCd.refreshCountdown > 0) return true;
    if (!gCd.discInfoValid) {
        // Provisional values, in milliseconds, which stand wherever readDiscInfo fails to get a
        // real one.
        gCd.firstTrackStart = 2000;
        gCd.discLength = 3600000;
        gCd.trackCount = 1;
        gCd.currentTrack = 1;
        gCd.currentTrackLength = 3600000;
    }
    gCd.cdPosition = gCd.trackPosition = 0;
    gCd.playing = gCd.paused = false;
    if (!gCd.device) {
        // After a failed open, refreshes fail at once until cdTick has run the back-off down.
        if (gCd.openBackOff > 0) return false;
        if (!openDevice()) {
            gCd.openBackOff = kCdBackOffTicks;
            return false;
        }
    }
    platform::CdAudio& d = *gCd.device;
    // Set ahead of the mode check, and kept by resetDiscFields, so a drive that is not ready also
    // waits out the countdown before it is read again.
    gCd.refreshCountdown = kCdRefreshTicks;
    int32_t position = gCd.firstTrackStart;
    if (d.position(position)) gCd.cdPosition = std::max(0, position - gCd.firstTrackStart);
    CdMode mode = CdMode::NotReady;
    if (!d.mode(mode) || mode == CdMode::NotReady || mode == CdMode::Open) {
        resetDiscFields();
        return false;
    }
    if (mode == CdMode::Playing) gCd.playing = true;
    else if (mode == CdMode::Paused) gCd.paused = true;
    else gCd.paused = gCd.cdPosition > 800;
    if (!gCd.discInfoValid) readDiscInfo(d);
    followTrack(d, readTrack(d));
    // The track length is cut to the disc length first, because the next line limits the track
    // position by it.
    gCd.currentTrackLength = std::min(gCd.currentTrackLength, gCd.discLength);
    gCd.trackPosition = std::min(gCd.trackPosition, gCd.currentTrackLength);
    gCd.cdPosition = std::min(gCd.cdPosition, gCd.discLength);
    return true;
}

void cdTick() {
    // Without a device and with both counters run out, a tick changes
    // nothing until a command or a refresh.
    if (!gCd.device && gCd.openBackOff == kCounterFloor && gCd.refreshCountdown == kCounterFloor)
        return host::tickWorkDone(host::kCdWork);
    gCd.openBackOff = std::max(gCd.openBackOff - 1, kCounterFloor);
    const int32_t before = gCd.refreshCountdown;
    gCd.refreshCountdown = std::max(before - 1, kCounterFloor);
    // True once per run-down, as the countdown passes from -29 to -30. The disc data is dropped
    // with the device, so the next successful refresh reads the disc afresh.
    if (before == -29) {
        closeDevice();
        gCd.discInfoValid = false;
    }
    // Estimates the positions between reads, 55 ms a tick, and stops just before the countdown
    // runs out.
    if (gCd.device && gCd.playing && gCd.refreshCountdown > 1) {
        gCd.cdPosition = std::min(gCd.cdPosition + 55, gCd.discLength);
        gCd.trackPosition = std::min(gCd.trackPosition + 55, gCd.currentTrackLength);
    }
}

// Tracks count from 1 and wrap both ways: with 10 tracks, 11 gives 1, 0 gives 10 and -1 gives 9.
// The 64-bit n keeps n - 1 from overflowing.
int32_t wrapTrack(int64_t n, int32_t count) {
    if (count < 1) return 1;
    const int64_t r = (n - 1) % count;
    return int32_t((r < 0 ? r + count : r) + 1);
}

uint32_t trackPositionTarget(int32_t track, int32_t ms) {
    const uint32_t minutes = uint32_t(ms / 60000) & 0xFF, seconds = uint32_t(ms / 1000 % 60);
    // Milliseconds to 75ths of a second, rounded: 3 / 40 equals 75 / 1000. Track 2 at 61500 ms has
    // minute 1, second 1 and frame 1520 / 40 = 38, packed as 0x26010102.
    const uint32_t frames = uint32_t((ms % 1000 * 3 + 20) / 40);
    return (uint32_t(track) & 0xFF) | minutes << 8 | seconds << 16 | frames << 24;
}

void cdPlayTrack(int32_t n) {
    if (!refreshed()) return;
    gCd.device->playTrack({wrapTrack(n, gCd.trackCount), 0, 0, 0});
    commanded();
}

void cdSetTrack(int32_t n) {
    if (!refreshed()) return;
    playOrSeekTrack({wrapTrack(n, gCd.trackCount), 0, 0, 0});
}

void cdStop() {
    if (!refreshed() || (!gCd.playing && !gCd.paused)) return;
    gCd.device->stop();
    // Going back to the first track's start makes the next refresh see a stopped disc rather than
    // a paused one.
    gCd.device->seek(gCd.firstTrackStart);
    commanded();
}

void cdPauseToggle() {
    if (!refreshed()) return;
    if (gCd.playing) gCd.device->pause();
    else if (gCd.paused) gCd.device->resume();
    else return;
    commanded();
}

void cdPauseSet(bool paused) {
    if (!refreshed()) return;
    // On a stopped disc, asking for a pause does nothing, as the toggle acts only when playing or
    // paused.
    if (paused != gCd.paused) cdPauseToggle();
}

void cdSetPosition(int32_t ms) {
    if (!refreshed()) return;
    int64_t m = int64_t(ms) % gCd.discLength;  // adding the length while negative, then the remainder
    if (m < 0) m += gCd.discLength;
    const int32_t target = int32_t(gCd.firstTrackStart + m);
    if (gCd.playing) gCd.device->play(target);
    else gCd.device->seek(target);
    commanded();
}

void cdSetTrackPosition(int32_t ms) {
    if (!refreshed()) return;
    ms = std::clamp(ms, 0, gCd.currentTrackLength - 1);
    playOrSeekTrack(unpackTarget(trackPositionTarget(gCd.currentTrack, ms)));
}

// Skips refreshCd, which fails while the door is open and would keep this command from closing it.
// It also ignores the back-off.
void cdDoor(bool open) {
    if (!openDevice()) return;
    gCd.device->setDoorOpen(open);
    commanded();
}

// Goes by the last known state without a refresh: valid disc data opens the door, otherwise it is
// closed.
void cdDoorToggle() { cdDoor(gCd.discInfoValid); }

void resetCdPlayer() {
    host::tickWorkComing(host::kCdWork);
    // Must precede the assignment, which overwrites the pointer to the open device.
    closeDevice();
    gCd = CdPlayer{};
}

}  // namespace kesto::audio
