// Recording and replay of a run: every input the program receives, stamped
// with its tick, is written as an event script (docs/replay.md), together
// with the settings that make the run repeatable; every presented frame and
// queued sound buffer can be hashed, written and checked against a
// recording's stored hashes. The backends and the display feed one tap per
// process.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/run_options.h"
#include "platform/window.h"

namespace kesto::platform {

inline constexpr uint64_t kHashStart = 0xcbf29ce484222325ull;

// 64-bit FNV-1a, continued from `hash`.
uint64_t hashBytes(const void* data, size_t size, uint64_t hash = kHashStart);
std::string hashText(uint64_t hash);  // 16 hexadecimal digits

// The settings a recording starts with ("#@ NAME VALUE" lines).
struct RecordingHeader {
    std::string program;  // hash of the program's container
    std::string file;     // the program's file as the recording run had it
    std::string seed, clock, backend;
    Size screen;
    int64_t maxTicks = kNoTickLimit;
};

// A frame or sound hash ("TICK frame HASH"; in a recording "#= TICK frame HASH").
struct HashLine {
    int64_t tick = 0;
    std::string what, hash;
    friend bool operator==(const HashLine&, const HashLine&) = default;
};

// Reads the header and the stored hashes of a recording; false with a
// message when the file cannot be read or a header line is bad.
bool readRecording(const std::string& path, RecordingHeader& header, std::vector<HashLine>& stored,
                   std::string& error);

// The event-script line that plays `e` again, or empty when it is no input.
std::string scriptLineFor(const Event& e);

class RunTap {
public:
    // tick: the backend's current tick; screenshot: writes the client area.
    void configure(const RunOptions& options, std::function<int64_t()> tick,
                   std::function<void(const std::string&)> screenshot);
    bool recording() const { return !options_.record.empty(); }
    // Hashes are kept only for a recording, a hash file or a check, so
    // that other runs pay nothing for them.
    bool hashing() const {
        return tick_ && (recording() || !options_.frameHashes.empty() || options_.checkHashes);
    }

    // An input the program received at the start of `tick`.
    void input(int64_t tick, const Event& e);
    // A line of the event script (control actions, dialog answers).
    void line(int64_t tick, const std::string& text);
    void palette(const PaletteEntry* entries);
    // Where the display lies: mouse lines note their display cell with it.
    void setPlacement(const DisplayPlacement& placement) {
        placement_ = placement;
        placementKnown_ = true;
    }
    void frame(const FrameRegion& region);
    void sound(const uint8_t* bytes, uint32_t length, uint32_t loops);
    // As a tick ends: the screenshot of every Nth frame.
    void tickEnding(int64_t tick);

    // Writes the recording and the hash file, and with a check compares the
    // hashes; false with a message (the check failing, a file not written).
    bool finish(std::string& message);
    const std::vector<HashLine>& hashes() const { return hashes_; }
    bool checkPassed() const { return checkPassed_; }

private:
    bool checkHashes(std::string& message) const;

    RunOptions options_;
    std::function<int64_t()> tick_;
    std::function<void(const std::string&)> screenshot_;
    std::vector<std::string> lines_;
    std::vector<HashLine> hashes_;
    uint64_t palette_ = kHashStart;
    DisplayPlacement placement_;
    bool placementKnown_ = false;
    bool altDown_ = false;  // as the recorded keys leave it
    int64_t framesTaken_ = 0;
    bool framePresented_ = false;
    bool finished_ = false;
    bool checkPassed_ = true;
};

RunTap& runTap();

inline constexpr int kExitReplayDiffers = 1;

// The backends' end of the run: finishes the tap, tells what went wrong on
// standard error and, when a replay check failed, ends with kExitReplayDiffers.
void finishRunTap();

}  // namespace kesto::platform
