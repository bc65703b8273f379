// The music player: one global state machine over the sequencer device.
// A music value is written to a temporary file (prefix "KES" in the
// temporary directory) that the device opens; the player follows the device
// by polling on each timer tick, ends a song that stalls in its last 20 ms,
// repeats, pauses, seeks, and backs off for 91 ticks after a failed start.
#pragma once
#include <cstdint>
#include <string>

#include "audio/music.h"
#include "platform/sequencer.h"

namespace kesto::audio {

inline constexpr int32_t kMusicLengthClosed = 86400000;
inline constexpr int32_t kMusicStallTicks = 72;
inline constexpr int32_t kMusicRetryTicks = 90;

struct MusicPlayer {
    platform::Sequencer* device = nullptr;  // open sequencer, null when closed
    bool open = false;
    bool paused = false;
    bool repeat = false;
    int32_t lengthMs = kMusicLengthClosed;
    int32_t positionMs = 0;
    int32_t stall = kMusicStallTicks;
    int32_t retry = -1;
    bool endPending = false;
    std::string tempFile;
};
extern MusicPlayer gMusic;

// The device playMusic opens: the backend's sequencer unless a test set
// another (null restores the backend's).
void setSequencerDevice(platform::Sequencer* device);

void playMusic(const Music& music, bool repeat);
void closeMusic();
void toggleMusicPause();
void seekMusic(int32_t ms);
void musicEnded();
void pollMusic();
// The device's notification for the main window.
void musicNotified(int32_t code);
// The music step of the timer tick: the device renders and may notify,
// then pollMusic.
void musicTick();
// Back to the initial state (closing what is open), for tests.
void resetMusicPlayer();

}  // namespace kesto::audio
