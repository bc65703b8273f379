// The music player's state machine, step by step as the run-time defines it.
#include "audio/music_player.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "host/termination_signals.h"
#include "host/tick_work.h"
#include "platform/backend.h"

namespace kesto::audio {

MusicPlayer gMusic;

namespace {

platform::Sequencer* chosenDevice = nullptr;
bool deviceChosen = false;

// Looked up at each play, so a changed choice leaves a song that is already open on the device
// kept in gMusic.device.
platform::Sequencer* sequencerDevice() {
    return deviceChosen ? chosenDevice : platform::backend().sequencer();
}

// Bounds the directory so that the fixed buffer below holds the whole path: 255 characters, 9 for
// the file name and the terminator make 265 of its 271 bytes.
constexpr size_t kTempDirLimit = 255;

// The temporary file's name as a second terminating signal's handler can
// read it: a fixed buffer, empty while there is no file.
char removeOnSignal[kTempDirLimit + 16] = {};

// Runs inside a signal handler, so it uses only the fixed buffer and unlink, never the std::string
// in gMusic.
void removeTemporaryFileAtOnce() {
    if (removeOnSignal[0]) unlink(removeOnSignal);
}

std::string temporaryDirectory() {
#ifdef _WIN32
    char buffer[MAX_PATH + 1];
    const DWORD n = GetTempPathA(sizeof buffer, buffer);  // with its trailing backslash
    // GetTempPathA returns 0 on failure and the needed size when the buffer is too small; both
    // fall back to the current directory.
    return n > 0 && n <= MAX_PATH ? std::string(buffer, n) : std::string(".\\");
#else
    const char* dir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, which also keeps d.back() valid below.
    std::string d = dir && *dir ? dir : "/tmp";
    if (d.back() != '/') d += '/';
    return d;
#endif
}

// Makes the temporary file (created empty by the system, private to this
// user) and writes the song into it. False when either fails; the name is
// then empty and no file is left.
bool writeTemporaryFile(const Music& music, std::string& name) {
    name.clear();
    const std::string dir = temporaryDirectory();
    if (dir.size() > kTempDirLimit) return false;
    std::string path = dir + "KESXXXXXX";
    // mkstemp replaces the six X characters in place, so path holds the real name afterwards.
    const int fd = mkstemp(path.data());
    if (fd < 0) return false;
    const uint8_t* p = music.data();
    size_t left = size_t(music.size());
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. Empty
    // music skips it and gives an empty file.
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n <= 0) break;
        p += n;
        left -= size_t(n);
    }
    // Closing can be the first place a write error shows, so its result counts as well.
    const bool closed = ::close(fd) == 0;
    if (left > 0 || !closed) {
        std::remove(path.c_str());
        return false;
    }
    name = path;
    std::snprintf(removeOnSignal, sizeof removeOnSignal, "%s", path.c_str());
    host::addImmediateExitHook(&removeTemporaryFileAtOnce);
    return true;
}

void deleteTemporaryFile() {
    if (gMusic.tempFile.empty()) return;
    // Cleared before the removal, so a signal arriving later cannot unlink a name that is no
    // longer ours.
    removeOnSignal[0] = 0;
    std::remove(gMusic.tempFile.c_str());
    gMusic.tempFile.clear();
}

}  // namespace

void setSequencerDevice(platform::Sequencer* device) {
    chosenDevice = device;
    deviceChosen = device != nullptr;
}

void closeMusic() {
    gMusic.open = false;
    gMusic.retry = -1;
    // Length and position are reset only if a device was open. A seek made while closed therefore
    // survives the closeMusic call in playMusic, and the song starts there. The file goes last,
    // after the device using it has closed.
    if (gMusic.device) {
        gMusic.device->stop();
        gMusic.device->close();
        gMusic.device = nullptr;
        gMusic.lengthMs = kMusicLengthClosed;
        gMusic.positionMs = 0;
    }
    deleteTemporaryFile();
}

void playMusic(const Music& music, bool repeat) {
    host::tickWorkComing(host::kMusicWork);
    // While a back-off counts down a play is dropped, and whatever is open stays untouched.
    if (gMusic.retry >= 0) return;
    closeMusic();
    if (!writeTemporaryFile(music, gMusic.tempFile)) {
        gMusic.retry = kMusicRetryTicks;
        return;
    }
    platform::Sequencer* device = sequencerDevice();
    if (!device || !device->open(gMusic.tempFile)) {
        deleteTemporaryFile();
        gMusic.retry = kMusicRetryTicks;
        return;
    }
    gMusic.device = device;
    int32_t length = gMusic.lengthMs;
    device->length(length);
    // At least 1, so that seekMusic's upper bound of length - 1 cannot become negative.
    gMusic.lengthMs = std::clamp(length, 1, kMusicLengthClosed);
    const bool wasPaused = gMusic.paused;
    gMusic.open = true;
    // Marked paused so that the seek below goes straight to the device and the final toggle is
    // what starts it. If the player was paused before, the song stays open and silent.
    gMusic.paused = true;
    gMusic.repeat = repeat;
    gMusic.stall = kMusicStallTicks;
    if (gMusic.positionMs > 0) seekMusic(gMusic.positionMs);
    if (!wasPaused) toggleMusicPause();
}

void toggleMusicPause() {
    host::tickWorkComing(host::kMusicWork);
    gMusic.stall = kMusicStallTicks;
    gMusic.paused = !gMusic.paused;
    // With nothing open only the flag flips; the next playMusic honours it.
    if (!gMusic.open) return;
    gMusic.retry = -1;
    if (gMusic.paused) {
        gMusic.device->pause();
    } else if (!gMusic.device->play()) {
        // A failed start falls back to paused, and pollMusic tries again when the count reaches 0.
        gMusic.paused = true;
        gMusic.retry = kMusicRetryTicks;
    }
}

void seekMusic(int32_t ms) {
    if (ms < 0) ms = 0;
    // With a length of 3000, a seek to 5000 lands on 2999.
    if (ms >= gMusic.lengthMs) ms = gMusic.lengthMs - 1;
    gMusic.positionMs = ms;
    gMusic.stall = kMusicStallTicks;
    if (!gMusic.open) return;
    if (gMusic.paused) {
        gMusic.device->seek(ms);
    } else {
        toggleMusicPause();
        gMusic.device->seek(ms);
        toggleMusicPause();
    }
}

void musicEnded() {
    gMusic.stall = kMusicStallTicks;
    gMusic.retry = -1;
    if (!gMusic.open) return;
    if (!gMusic.repeat) {
        closeMusic();
        return;
    }
    // Set directly, without pausing the device, so that seekMusic only seeks and the toggle starts
    // the next pass.
    gMusic.paused = true;
    seekMusic(0);
    toggleMusicPause();
}

void pollMusic() {
    if (gMusic.retry >= 0) --gMusic.retry;  // -1 is as low as it needs to go
    if (gMusic.endPending) {
        gMusic.endPending = false;
        musicEnded();
    }
    if (!gMusic.open) return;
    int32_t position = gMusic.positionMs;
    gMusic.device->position(position);
    position = std::clamp(position, 0, gMusic.lengthMs);
    // Catches an end that was not notified: with a length of 3000, a position above 2980 that
    // stands still uses up the stall count, then the song is treated as ended. Any movement
    // refills the count.
    if (!gMusic.paused && position > gMusic.lengthMs - 20 && position == gMusic.positionMs) {
        if (--gMusic.stall < 0) musicEnded();
    } else {
        gMusic.positionMs = position;
        gMusic.stall = kMusicStallTicks;
    }
    if (gMusic.retry == 0 && gMusic.paused) toggleMusicPause();
}

void musicNotified(int32_t code) {
    host::tickWorkComing(host::kMusicWork);
    if (code != platform::kMusicSuccessful) return;
    // A second notification before the first was handled settles the first now and leaves itself
    // pending.
    if (gMusic.endPending) musicEnded();
    gMusic.endPending = true;
}

void musicTick() {
    // Nothing open, pending or counting down: a tick changes nothing, until
    // a play, a pause or a notification gives it work again.
    if (!gMusic.device && !gMusic.open && !gMusic.endPending && gMusic.retry < 0)
        return host::tickWorkDone(host::kMusicWork);
    int32_t code = 0;
    // Served before the poll, so an end notified in this tick is acted on in the same tick.
    if (gMusic.device && gMusic.device->service(code)) musicNotified(code);
    pollMusic();
}

void resetMusicPlayer() {
    host::tickWorkComing(host::kMusicWork);
    // Must come before the assignment, which would otherwise lose the open device and the
    // temporary file's name.
    closeMusic();
    gMusic = MusicPlayer{};
}

}  // namespace kesto::audio
