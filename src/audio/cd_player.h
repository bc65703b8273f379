// The CD player: one global state machine over the CD audio device. It
// refreshes what it knows of the disc from the device at most every 18
// ticks, moves its positions by 55 ms per tick in between, closes the
// device by itself 48 ticks after the last refresh, and backs off for 54
// ticks when the device does not open.
#pragma once
#include <cstdint>

#include "platform/cd_audio.h"

namespace kesto::audio {

inline constexpr int32_t kCdBackOffTicks = 54;
inline constexpr int32_t kCdRefreshTicks = 18;

struct CdPlayer {
    platform::CdAudio* device = nullptr;  // open device, null when closed
    int32_t openBackOff = -1;
    int32_t refreshCountdown = 0;
    bool discInfoValid = false;
    int32_t firstTrackStart = 2000;
    int32_t discLength = 3600000;
    int32_t trackCount = 1;
    int32_t currentTrack = 1;
    int32_t currentTrackLength = 3600000;
    int32_t cdPosition = 0;
    int32_t trackPosition = 0;
    bool playing = false;
    bool paused = false;
};
extern CdPlayer gCd;

// The device the player opens: the backend's unless a test set another
// (null restores the backend's).
void setCdDevice(platform::CdAudio* device);

bool refreshCd();
void cdTick();

void cdPlayTrack(int32_t n);
void cdSetTrack(int32_t n);
void cdStop();
void cdPauseToggle();
void cdPauseSet(bool paused);
void cdSetPosition(int32_t ms);       // from the first track
void cdSetTrackPosition(int32_t ms);  // within the current track
// Open (true) or close the door; without a choice, open when the disc
// information is valid.
void cdDoor(bool open);
void cdDoorToggle();

// n wrapped into 1 ... count.
int32_t wrapTrack(int64_t n, int32_t count);
// The track/minute/second/frame target of a position within a track: the
// track in the low byte, then minutes, seconds and frames.
uint32_t trackPositionTarget(int32_t track, int32_t ms);

// Back to the initial state (closing the device), for tests.
void resetCdPlayer();

}  // namespace kesto::audio
