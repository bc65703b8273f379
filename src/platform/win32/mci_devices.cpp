// MCI command strings for the sequencer and the CD audio device.
#include "platform/win32/mci_devices.h"

#include <windows.h>

#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>

namespace kesto::platform::win32 {
namespace {

constexpr const char* kSong = "kesto_song";
constexpr const char* kDisc = "kesto_disc";

bool command(const std::string& text, std::string* answer = nullptr) {
    char buffer[128] = {};
    const MCIERROR e = mciSendStringA(text.c_str(), buffer, sizeof buffer, nullptr);
    if (answer) *answer = buffer;
    return e == 0;
}

bool number(const std::string& text, int32_t& out) {
    std::string answer;
    if (!command(text, &answer) || answer.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(answer.c_str(), &end, 10);
    if (end == answer.c_str()) return false;
    out = int32_t(v);
    return true;
}

std::string at(const char* alias, const char* verb) { return std::string(verb) + " " + alias; }

// "tt:mm:ss:ff" of the track/minute/second/frame time format.
std::string tmsf(const CdTrackTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%d:%d:%d:%d", int(t.track), int(t.minutes), int(t.seconds), int(t.frames));
    return text;
}

}  // namespace

bool MciSequencer::open(const std::string& midiFile) {
    close();
    if (!command("open \"" + midiFile + "\" type sequencer alias " + kSong)) return false;
    open_ = true;
    if (!command(at(kSong, "set") + " time format milliseconds")) {
        close();
        return false;
    }
    return true;
}

void MciSequencer::close() {
    if (open_) command(at(kSong, "close"));
    open_ = playing_ = false;
}

bool MciSequencer::play() {
    playing_ = open_ && command(at(kSong, "play"));
    return playing_;
}

bool MciSequencer::pause() {
    if (!open_ || !command(at(kSong, "pause"))) return false;
    playing_ = false;
    return true;
}

bool MciSequencer::stop() {
    if (!open_ || !command(at(kSong, "stop"))) return false;
    playing_ = false;
    return true;
}

bool MciSequencer::seek(int32_t ms) {
    playing_ = false;
    return open_ && command(at(kSong, "seek") + " to " + std::to_string(ms));
}

bool MciSequencer::length(int32_t& outMs) { return open_ && number(at(kSong, "status") + " length", outMs); }

bool MciSequencer::position(int32_t& outMs) { return open_ && number(at(kSong, "status") + " position", outMs); }

// A song that stopped by itself while playing has ended; at its length it
// played through, else the device gave up.
bool MciSequencer::service(int32_t& notifyCode) {
    if (!open_ || !playing_) return false;
    std::string mode;
    if (!command(at(kSong, "status") + " mode", &mode) || mode == "playing" || mode == "seeking") return false;
    playing_ = false;
    int32_t where = 0, end = 0;
    notifyCode = position(where) && length(end) && where >= end ? kMusicSuccessful : kMusicAborted;
    return true;
}

bool MciCdAudio::open() {
    if (open_) return true;
    open_ = command(std::string("open cdaudio shareable alias ") + kDisc);
    if (open_ && !timeFormat("milliseconds")) close();
    return open_;
}

void MciCdAudio::close() {
    if (open_) command(at(kDisc, "close"));
    open_ = false;
}

bool MciCdAudio::timeFormat(const char* format) { return command(at(kDisc, "set") + " time format " + format); }

bool MciCdAudio::mode(CdMode& out) {
    std::string m;
    if (!open_ || !command(at(kDisc, "status") + " mode", &m)) return false;
    out = m == "playing" ? CdMode::Playing : m == "paused" ? CdMode::Paused : m == "stopped" ? CdMode::Stopped
          : m == "open"  ? CdMode::Open    : m == "seeking" ? CdMode::Seeking : CdMode::NotReady;
    return true;
}

bool MciCdAudio::position(int32_t& outMs) { return open_ && number(at(kDisc, "status") + " position", outMs); }

bool MciCdAudio::trackPosition(CdTrackTime& out) {
    std::string answer;
    if (!open_ || !timeFormat("tmsf")) return false;
    const bool ok = command(at(kDisc, "status") + " position", &answer);
    timeFormat("milliseconds");
    int t = 0, m = 0, s = 0, f = 0;
    if (!ok || std::sscanf(answer.c_str(), "%d:%d:%d:%d", &t, &m, &s, &f) != 4) return false;
    out = {t, m, s, f};
    return true;
}

bool MciCdAudio::mediaStart(int32_t& outMs) { return open_ && number(at(kDisc, "status") + " position track 1", outMs); }

bool MciCdAudio::discLength(int32_t& outMs) { return open_ && number(at(kDisc, "status") + " length", outMs); }

bool MciCdAudio::trackCount(int32_t& out) { return open_ && number(at(kDisc, "status") + " number of tracks", out); }

bool MciCdAudio::trackLength(int32_t track, int32_t& outMs) {
    return open_ && number(at(kDisc, "status") + " length track " + std::to_string(track), outMs);
}

bool MciCdAudio::play(int32_t fromMs) { return open_ && command(at(kDisc, "play") + " from " + std::to_string(fromMs)); }

bool MciCdAudio::playTrack(const CdTrackTime& from) {
    if (!open_ || !timeFormat("tmsf")) return false;
    const bool ok = command(at(kDisc, "play") + " from " + tmsf(from));
    timeFormat("milliseconds");
    return ok;
}

bool MciCdAudio::resume() { return open_ && command(at(kDisc, "play")); }

bool MciCdAudio::seek(int32_t ms) { return open_ && command(at(kDisc, "seek") + " to " + std::to_string(ms)); }

bool MciCdAudio::seekTrack(const CdTrackTime& to) {
    if (!open_ || !timeFormat("tmsf")) return false;
    const bool ok = command(at(kDisc, "seek") + " to " + tmsf(to));
    timeFormat("milliseconds");
    return ok;
}

bool MciCdAudio::pause() { return open_ && command(at(kDisc, "pause")); }

bool MciCdAudio::stop() { return open_ && command(at(kDisc, "stop")); }

bool MciCdAudio::setDoorOpen(bool open) { return open_ && command(at(kDisc, "set") + (open ? " door open" : " door closed")); }

}  // namespace kesto::platform::win32
