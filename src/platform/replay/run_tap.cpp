// The run tap: input lines of a recording, frame and sound hashes, every
// Nth frame as a screenshot, and the check of a replay against the hashes
// stored with its recording.
#include "platform/replay/run_tap.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "host/atomic_file.h"
#include "host/exit.h"

namespace kesto::platform {
namespace {

// As the run options take them.
constexpr int64_t kLongestRecording = int64_t(1) << 40;
constexpr int32_t kLargestScreen = 8192;

const char* buttonName(MouseButton b) {
    switch (b) {
        case MouseButton::Left: return "left";
        case MouseButton::Right: return "right";
        case MouseButton::Middle: return "middle";
        case MouseButton::None: break;
    }
    return "";
}

std::string keyLine(const Event& e) {
    std::string line = std::string("key ") + (e.kind == EventKind::KeyDown ? "down " : "up ") + std::to_string(e.key) +
                       " scan " + std::to_string(e.scanCode);
    if (e.extended) line += " extended";
    return line;
}

// Gives lines such as "nc button down left 10 20". Whatever is not a move, a press or a release is
// written as "double", so only the four mouse kinds may come here, as scriptLineFor() ensures.
std::string mouseLine(const Event& e) {
    const std::string at = std::to_string(e.position.x) + " " + std::to_string(e.position.y);
    if (e.kind == EventKind::MouseMove) return "mouse move " + at;
    const char* how = e.kind == EventKind::ButtonDown ? "down" : e.kind == EventKind::ButtonUp ? "up" : "double";
    return std::string(e.nonClient ? "nc " : "") + "button " + how + " " + buttonName(e.button) + " " + at;
}

bool writeText(const std::string& path, const std::string& text, std::string& error) {
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return host::writeFileAtomically(path, bytes, error);
}

// The one text form of a hash, such as "120 frame" and 16 digits, used in recordings, hash files
// and messages; parseHashLine() reads it back.
std::string hashLineText(const HashLine& h) { return std::to_string(h.tick) + " " + h.what + " " + h.hash; }

bool parseHashLine(std::istringstream& in, HashLine& h) {
    // The size test matches the fixed 16 digits that hashText() writes.
    return bool(in >> h.tick >> h.what >> h.hash) && (h.what == "frame" || h.what == "sound") && h.hash.size() == 16;
}

// Takes the rest of the line as the value, so a file name may contain spaces. std::stoll throws on
// text that is no number or is too large; readRecording() catches that and reports a bad line.
bool readHeaderLine(const std::string& name, std::istringstream& in, RecordingHeader& header) {
    std::string rest;
    std::getline(in >> std::ws, rest);
    if (name == "program") header.program = rest;
    else if (name == "seed") header.seed = rest;
    else if (name == "clock") header.clock = rest;
    else if (name == "backend") header.backend = rest;
    else if (name == "file") header.file = rest;
    else if (name == "max-ticks") {
        size_t used = 0;
        header.maxTicks = std::stoll(rest, &used);
        // std::stoll stops at the first character it cannot use, so "100x" is caught by comparing
        // the count of characters used.
        if (used != rest.size() || header.maxTicks < 0 || header.maxTicks > kLongestRecording) return false;
    } else if (name == "screen") {
        std::istringstream s(rest);
        char x = 0;
        Size& z = header.screen;
        if (!(s >> z.width >> x >> z.height) || x != 'x' || z.width < 1 || z.height < 1 || z.width > kLargestScreen ||
            z.height > kLargestScreen)
            return false;
    }
    return true;  // unknown names are left for later versions
}

// The display cell of a client pixel, as the mouse input reads it (x to the
// right, y upward from the bottom-left corner).
std::string cellText(const DisplayPlacement& p, Point client) {
    // A cell is 32 pixels at zoom 1. With zoom 2, offset 0 and a zoomed height of 480, client
    // pixel (96, 415) gives x = 96 / 64 = 1.5 and y = (480 - 1 - 415) / 64 = 1.
    const double cell = 32 * p.zoom;
    // Written as a negation so that a zoom that is not a number is turned away along with zero and
    // negative ones.
    if (!(cell > 0)) return {};
    const double x = (client.x - p.offset.x) / cell;
    const double y = (p.offset.y + p.zoomed.height - 1 - client.y) / cell;
    char text[64];
    std::snprintf(text, sizeof text, "cell %.6g %.6g", x, y);
    return text;
}

}  // namespace

// The 64-bit FNV-1a step for each byte. Passing an earlier result as `hash` continues it, so two
// chained calls give the same value as one call over the joined bytes.
uint64_t hashBytes(const void* data, size_t size, uint64_t hash) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 0x100000001b3ull;
    return hash;
}

// Zeros fill the text up to 16 digits, the length parseHashLine() insists on.
std::string hashText(uint64_t hash) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// The script line for an event, without its tick. An empty result means the event has no script
// form, and RunTap::input() then leaves it out.
std::string scriptLineFor(const Event& e) {
    switch (e.kind) {
        case EventKind::KeyDown:
        case EventKind::KeyUp: return keyLine(e);
        case EventKind::Char: return "char " + std::to_string(e.character);
        case EventKind::MouseMove:
        case EventKind::ButtonDown:
        case EventKind::ButtonUp:
        case EventKind::DoubleClick: return mouseLine(e);
        case EventKind::Close: return "close";
        case EventKind::Size:
            // The window state goes before the size: a maximized or minimized window is recorded
            // as such and its pixel size is dropped.
            if (e.windowState == WindowState::Maximized) return "maximize";
            if (e.windowState == WindowState::Minimized) return "minimize";
            return "resize " + std::to_string(e.size.width) + " " + std::to_string(e.size.height);
        case EventKind::Move: return "move " + std::to_string(e.position.x) + " " + std::to_string(e.position.y);
        case EventKind::FocusGained: return "focus in";
        case EventKind::FocusLost: return "focus out";
        default: return {};
    }
}

// Picks the "#@" header lines and "#=" hash lines out of a recording; other lines, the script's
// events among them, are passed over. Hashes are appended to `stored` in file order, the order
// checkHashes() compares them in.
bool readRecording(const std::string& path, RecordingHeader& header, std::vector<HashLine>& stored,
                   std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return error = "cannot read the recording '" + path + "'", false;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        std::istringstream in(line);
        std::string mark, name;
        in >> mark;
        bool good = true;
        if (mark == "#@") {
            try {
                good = bool(in >> name) && readHeaderLine(name, in, header);
            } catch (const std::exception&) {
                good = false;
            }
        } else if (mark == "#=") {
            HashLine h;
            good = parseHashLine(in, h);
            if (good) stored.push_back(h);
        }
        if (!good) return error = path + ":" + std::to_string(number) + ": bad recording line", false;
    }
    return true;
}

// Starts again from a fresh tap, so lines, hashes, the Alt state and the finished flag of an
// earlier configuration do not carry over.
void RunTap::configure(const RunOptions& options, std::function<int64_t()> tick,
                       std::function<void(const std::string&)> screenshot) {
    *this = RunTap{};
    options_ = options;
    tick_ = std::move(tick);
    screenshot_ = std::move(screenshot);
}

void RunTap::input(int64_t tick, const Event& e) {
    if (!recording()) return;
    std::string line = scriptLineFor(e);
    if (line.empty()) return;
    if (e.kind == EventKind::KeyDown || e.kind == EventKind::KeyUp || e.kind == EventKind::Char) {
        // Written out only where the replay's own rule (Alt held, or the
        // key is Alt or F10) would say otherwise: AltGr, for one.
        constexpr int32_t kAlt = 18, kF10 = 121;
        // What the replay would assume without a suffix. An F10 press that is not a system key
        // differs from it and gets " nosystem"; a letter marked as a system key while Alt is up
        // gets " system".
        const bool rule = e.kind == EventKind::Char ? altDown_ : e.key == kAlt || e.key == kF10 || altDown_;
        if (e.system != rule) line += e.system ? " system" : " nosystem";
        // Alt is followed through the recorded key events themselves, because a replay has only
        // these to go by.
        if (e.kind != EventKind::Char && e.key == kAlt) altDown_ = e.kind == EventKind::KeyDown;
    }
    // The range test relies on the mouse kinds standing together in EventKind, from MouseMove to
    // DoubleClick.
    const bool clientMouse = e.kind >= EventKind::MouseMove && e.kind <= EventKind::DoubleClick && !e.nonClient;
    if (clientMouse && placementKnown_) line += "  # " + cellText(placement_, e.position);
    lines_.push_back(std::to_string(tick) + " " + line);
}

void RunTap::line(int64_t tick, const std::string& text) {
    if (recording()) lines_.push_back(std::to_string(tick) + " " + text);
}

// Needs 256 entries. The hash is kept and becomes the starting value of the frame hashes that
// follow, so equal pixels shown under another palette give another hash.
void RunTap::palette(const PaletteEntry* entries) { palette_ = hashBytes(entries, 256 * sizeof(PaletteEntry)); }

void RunTap::frame(const FrameRegion& region) {
    // Set before the test for hashing, since tickEnding() needs it for screenshots even when no
    // hashes are kept.
    framePresented_ = true;
    if (!hashing()) return;
    const int32_t geometry[4] = {region.destination.x, region.destination.y, region.width, region.height};
    uint64_t h = hashBytes(geometry, sizeof geometry, palette_);
    // Row by row over `width` bytes only, so whatever lies between the end of a row and the next
    // `pitch` does not change the hash.
    for (int32_t row = 0; row < region.height; ++row)
        h = hashBytes(region.pixels + int64_t(row) * region.pitch, size_t(region.width), h);
    hashes_.push_back({tick_(), "frame", hashText(h)});
}

void RunTap::sound(const uint8_t* bytes, uint32_t length, uint32_t loops) {
    if (!hashing()) return;
    // The loop count is hashed after the bytes, so the same sound played with another number of
    // loops counts as different.
    const uint64_t h = hashBytes(&loops, sizeof loops, hashBytes(bytes, length));
    hashes_.push_back({tick_(), "sound", hashText(h)});
}

// Counts ticks in which a frame was presented, not the frames: several in one tick count once.
// With screenshotEvery 3, the third, sixth and ninth such ticks give a picture.
void RunTap::tickEnding(int64_t tick) {
    if (!framePresented_ || options_.screenshotEvery <= 0) return;
    framePresented_ = false;
    if (++framesTaken_ % options_.screenshotEvery != 0 || !screenshot_) return;
    char name[32];
    // The tick is padded to six digits, so tick 42 gives "/frame-000042.png" and names sort by
    // time up to tick 999999.
    std::snprintf(name, sizeof name, "/frame-%06lld.png", static_cast<long long>(tick));
    screenshot_(options_.screenshotDir + name);
}

// Does its work once; later calls return true without writing or checking anything. A failed step
// does not stop the next ones, and each adds its own line to `message`.
bool RunTap::finish(std::string& message) {
    if (finished_) return true;
    finished_ = true;
    bool ok = true;
    std::string error;
    if (recording()) {
        std::string text = "# Kesto recording: an event script (docs/headless.md, docs/replay.md)\n";
        // Header lines first, then the input lines, then the hashes. The marks "#@" and "#=" are
        // what readRecording() looks for, and the names must match those in readHeaderLine().
        text += "#@ program " + options_.programHash + "\n#@ file " + options_.programFile + "\n#@ seed " + options_.seed + "\n#@ clock " + options_.clock +
                "\n#@ backend " + options_.recordBackend + "\n#@ screen " + std::to_string(options_.screen.width) +
                "x" + std::to_string(options_.screen.height) + "\n";
        // A negative limit is left out, as readHeaderLine() would refuse it.
        if (options_.maxTicks >= 0) text += "#@ max-ticks " + std::to_string(options_.maxTicks) + "\n";
        for (const std::string& l : lines_) text += l + "\n";
        for (const HashLine& h : hashes_) text += "#= " + hashLineText(h) + "\n";
        if (!writeText(options_.record, text, error)) ok = false, message += "recording not written: " + error + "\n";
    }
    if (!options_.frameHashes.empty()) {
        std::string text;
        for (const HashLine& h : hashes_) text += hashLineText(h) + "\n";
        if (!writeText(options_.frameHashes, text, error)) ok = false, message += "hashes not written: " + error + "\n";
    }
    if (options_.checkHashes) {
        checkPassed_ = checkHashes(message);
        // The check has already run at this point, so a failed write above does not suppress it,
        // and a passed check does not hide the failed write.
        ok = checkPassed_ && ok;
        if (checkPassed_)
            std::fprintf(stderr, "kesto: the replay of '%s' agrees with its %zu recorded hashes\n", options_.replay.c_str(),
                         hashes_.size());
    }
    return ok;
}

// The first hash that differs, or a count that does, fails the check.
bool RunTap::checkHashes(std::string& message) const {
    RecordingHeader header;
    std::vector<HashLine> stored;
    std::string error;
    if (options_.replay.empty()) return message += "--check-hashes needs --replay\n", false;
    if (!readRecording(options_.replay, header, stored, error)) return message += error + "\n", false;
    // The common part is compared first, so a difference is reported where it occurs and not
    // merely as a wrong count. With 5 recorded and 3 replayed hashes that agree so far, the
    // message names both counts and says that the first 3 agree.
    const size_t n = std::min(stored.size(), hashes_.size());
    for (size_t i = 0; i < n; ++i) {
        if (stored[i] == hashes_[i]) continue;
        message += "replay differs at " + stored[i].what + " hash " + std::to_string(i + 1) + ": recorded '" +
                   hashLineText(stored[i]) + "', replayed '" + hashLineText(hashes_[i]) + "'\n";
        return false;
    }
    if (stored.size() != hashes_.size()) {
        message += "replay gave " + std::to_string(hashes_.size()) + " hashes, the recording " +
                   std::to_string(stored.size()) + " (the first " + std::to_string(n) + " agree)\n";
        return false;
    }
    return true;
}

void finishRunTap() {
    std::string message;
    // After the first call finish() returns true, so calling this again does nothing.
    if (runTap().finish(message)) return;
    std::fprintf(stderr, "kesto: %s", message.c_str());
    if (!runTap().checkPassed()) {
        // A null argument flushes all open output streams, so buffered text is handed over before
        // the exit.
        std::fflush(nullptr);
        host::exitRuntime(kExitReplayDiffers);
    }
}

RunTap& runTap() {
    // Made at the first call and shared by all callers; configure() resets this same object, so
    // references to it stay valid.
    static RunTap tap;
    return tap;
}

}  // namespace kesto::platform
