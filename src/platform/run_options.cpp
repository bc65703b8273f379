// Parsing of the run options, from a command line or from KESTO_OPTIONS.
#include "platform/run_options.h"

#include "host/decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kesto::platform {
namespace {

// Turns option words into fields of a RunOptions, from an argument list or from environment
// variables. takeRunOption handles one option: it settles plain flags itself, finds the value of
// the others and passes name and value to applyValue, which checks and stores it through the small
// parse functions. parseRunOptions repeats this over a whole list, and runOptionsFromEnvironment
// feeds it the words splitOptionsText cuts from KESTO_OPTIONS. Values are stored as they are met,
// so a later option replaces an earlier one, except that screenshots and control dumps add up. A
// failure returns at once with a message and leaves what was already stored.
constexpr int64_t kMaxTickOption = int64_t(1) << 40;
constexpr int64_t kMaxScreenSide = 8192;  // as large as any display mode the run-time accepts

// Accepts a whole decimal number within [low, high] and nothing around it: std::from_chars skips
// no blanks and takes no plus sign, and the check of r.ptr refuses trailing characters such as
// "12a". A number too large for int64_t fails through r.ec. `out` is written only on success, so a
// caller's default survives bad input.
bool parseCount(const std::string& s, int64_t low, int64_t high, int64_t& out) {
    int64_t v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || v < low || v > high) return false;
    out = v;
    return true;
}

// "WxH" or "WxHxBITS".
bool parseMode(const std::string& s, DisplayMode& mode) {
    const size_t x1 = s.find('x');
    if (x1 == std::string::npos) return false;
    // For "640x480x16", x1 is 3 and x2 is 7, so the height is the 3 characters from 4 and the bits
    // start at 8. Without a second x the height runs to the end and bits stays 8. A third x ends
    // up in the bits text, where parseCount refuses it.
    const size_t x2 = s.find('x', x1 + 1);
    int64_t w = 0, h = 0, bits = 8;
    if (!parseCount(s.substr(0, x1), 1, kMaxScreenSide, w)) return false;
    if (!parseCount(s.substr(x1 + 1, x2 == std::string::npos ? std::string::npos : x2 - x1 - 1), 1, kMaxScreenSide, h))
        return false;
    if (x2 != std::string::npos && !parseCount(s.substr(x2 + 1), 1, 32, bits)) return false;
    mode = {int32_t(w), int32_t(h), int32_t(bits)};
    return true;
}

bool parseModes(const std::string& s, std::vector<DisplayMode>& modes) {
    modes.clear();
    // Succeeds with an empty list; applyValue sets displayModesGiven so that this differs from the
    // option not being given.
    if (s == "none") return true;  // no display driver
    size_t start = 0;
    for (;;) {
        const size_t comma = s.find(',', start);
        DisplayMode m;
        if (!parseMode(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start), m))
            return false;
        modes.push_back(m);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

// Splits at the first colon, so the file name may hold more of them: "120:a:b.png" is tick 120 and
// file "a:b.png". An empty file name is refused.
bool parseScreenshot(const std::string& s, Screenshot& shot) {
    const size_t colon = s.find(':');
    if (colon == std::string::npos || colon + 1 >= s.size()) return false;
    if (!parseCount(s.substr(0, colon), 0, kMaxTickOption, shot.tick)) return false;
    shot.file = s.substr(colon + 1);
    return true;
}

// Track lengths in seconds, "180,240.5,..."; the whole disc at most a day.
bool parseCdTracks(const std::string& s, std::vector<int32_t>& tracksMs) {
    tracksMs.clear();
    double total = 0;
    // The bound is <= so that a trailing comma still gets a round for the empty piece after it.
    // The last piece takes comma as s.size(), which moves start to size + 1 and ends the loop.
    for (size_t start = 0; start <= s.size();) {
        const size_t comma = std::min(s.find(',', start), s.size());
        double seconds = 0;
        // Written as !(>=) so that a NaN is refused too; the minimum keeps each track at 1 ms or
        // more after rounding.
        if (!host::parseDecimal(s.data() + start, s.data() + comma, seconds) || !(seconds >= 0.001)) return false;
        total += seconds;
        // Checked before the track is stored: a total of at most 86400 s keeps the milliseconds
        // (86,400,000) well inside int32_t.
        if (total > 86400 || tracksMs.size() >= 999) return false;
        tracksMs.push_back(int32_t(std::lround(seconds * 1000)));
        start = comma + 1;
    }
    return true;
}

bool applyCdOption(const std::string& name, const std::string& value, RunOptions& o, std::string& error) {
    if (name == "--cd") {
        // The comma operator sets the message and then yields false as the result; the option
        // functions below use the same form.
        if (value != "none") return error = "--cd takes only the value none (a disc is --cd-tracks)", false;
        o.cdTracksMs.clear();
    } else if (!parseCdTracks(value, o.cdTracksMs)) {
        return error = "--cd-tracks needs track lengths in seconds, SECONDS,SECONDS,... (1 to 999 tracks, a day at most)",
               false;
    }
    return true;
}

// Stores the value of one option; false with a message when it is bad.
bool applyValue(const std::string& name, const std::string& value, RunOptions& o, std::string& error) {
    if (name == "--cd" || name == "--cd-tracks") return applyCdOption(name, value, o, error);
    if (name == "--script") {
        if (value.empty()) return error = "--script needs a FILE", false;
        o.script = value;
    } else if (name == "--screenshot") {
        Screenshot shot;
        if (!parseScreenshot(value, shot)) return error = "--screenshot needs TICK:FILE", false;
        o.screenshots.push_back(shot);
    } else if (name == "--screenshot-at-exit") {
        if (value.empty()) return error = "--screenshot-at-exit needs a FILE", false;
        o.screenshotAtExit = value;
    } else if (name == "--dump-controls") {
        Screenshot dump;
        if (!parseScreenshot(value, dump)) return error = "--dump-controls needs TICK:FILE", false;
        o.controlDumps.push_back(dump);
    } else if (name == "--dump-controls-at-exit") {
        if (value.empty()) return error = "--dump-controls-at-exit needs a FILE", false;
        o.controlDumpAtExit = value;
    } else if (name == "--dialog-log") {
        if (value.empty()) return error = "--dialog-log needs a FILE", false;
        o.dialogLog = value;
    } else if (name == "--max-ticks") {
        if (!parseCount(value, 0, kMaxTickOption, o.maxTicks)) return error = "--max-ticks needs a whole number", false;
    } else if (name == "--display-modes") {
        if (!parseModes(value, o.displayModes))
            return error = "--display-modes needs WxH[xBITS],... or none", false;
        o.displayModesGiven = true;
    } else if (name == "--screen") {
        DisplayMode m;
        // parseMode would also take a bits part; differing first and last x positions reveal it,
        // as in "800x600x16" (3 and 7).
        if (!parseMode(value, m) || value.find('x') != value.rfind('x')) return error = "--screen needs WxH", false;
        o.screen = {m.width, m.height};
    } else if (name == "--record-audio") {
        if (value.empty()) return error = "--record-audio needs a FILE", false;
        o.recordAudio = value;
    } else if (name == "--record" || name == "--replay" || name == "--frame-hashes") {
        if (value.empty()) return error = name + " needs a FILE", false;
        (name == "--record" ? o.record : name == "--replay" ? o.replay : o.frameHashes) = value;
    } else if (name == "--screenshot-every") {
        // The value arrives as "N:DIR", either joined by takeRunOption from two words or written
        // that way after an equals sign.
        const size_t space = value.find(':');
        if (space == std::string::npos || space + 1 >= value.size() ||
            !parseCount(value.substr(0, space), 1, kMaxTickOption, o.screenshotEvery))
            return error = "--screenshot-every needs N:DIR (N at least 1)", false;
        o.screenshotDir = value.substr(space + 1);
    } else if (name == "--backend") {
        if (value != "headless" && value != "desktop") return error = "--backend needs headless or desktop", false;
        o.backend = value;
    }
    return true;
}

// Decides which names takeRunOption claims with a value; a name missing here is reported as
// NotMine even if applyValue has a branch for it.
bool takesValue(const std::string& name) {
    if (name == "--cd" || name == "--cd-tracks") return true;
    for (const char* n : {"--script", "--screenshot", "--screenshot-at-exit", "--max-ticks", "--display-modes",
                          "--screen", "--backend", "--record-audio", "--dump-controls", "--dump-controls-at-exit",
                          "--dialog-log", "--record", "--replay", "--frame-hashes", "--screenshot-every"}) {
        if (name == n) return true;
    }
    return false;
}

}  // namespace

// On Taken, i rests on the last word used, not after it, because the loop in parseRunOptions does
// the final step. Flags are compared as whole words, so "--headless=1" is NotMine.
OptionResult takeRunOption(const std::vector<std::string>& args, size_t& i, RunOptions& options,
                           std::string& error) {
    const std::string& a = args[i];
    if (a == "--headless") {
        options.backend = "headless";
        return OptionResult::Taken;
    }
    if (a == "--no-audio-device") {
        options.noAudioDevice = true;
        return OptionResult::Taken;
    }
    if (a == "--force" || a == "--check-hashes") {
        (a == "--force" ? options.force : options.checkHashes) = true;
        return OptionResult::Taken;
    }
    if (a == "--real-clock") {
        options.realClock = true;
        return OptionResult::Taken;
    }
    if (a == "--screenshot-every") {
        // This form uses two following words: with i at 0, "--screenshot-every 10 out" needs 3
        // words, becomes "10:out" and leaves i at 2. The form with an equals sign doesn't match
        // here and goes the general way below.
        if (i + 2 >= args.size()) return error = "--screenshot-every needs N DIR", OptionResult::Error;
        const std::string value = args[i + 1] + ":" + args[i + 2];
        i += 2;
        return applyValue(a, value, options, error) ? OptionResult::Taken : OptionResult::Error;
    }
    // Only the first equals sign separates, so "--script=a=b" gives the value "a=b". Without one,
    // eq is npos and substr returns the whole word as the name.
    const size_t eq = a.find('=');
    const std::string name = a.substr(0, eq);
    if (!takesValue(name)) return OptionResult::NotMine;
    std::string value;
    if (eq != std::string::npos) {
        value = a.substr(eq + 1);
    } else if (i + 1 < args.size()) {
        // The next word is taken whatever it looks like, even when it starts with dashes.
        value = args[++i];
    } else {
        error = name + " needs a value";
        return OptionResult::Error;
    }
    return applyValue(name, value, options, error) ? OptionResult::Taken : OptionResult::Error;
}

bool parseRunOptions(const std::vector<std::string>& args, RunOptions& options, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        switch (takeRunOption(args, i, options, error)) {
            case OptionResult::Taken: break;
            case OptionResult::Error: return false;
            case OptionResult::NotMine: error = "unknown run option '" + args[i] + "'"; return false;
        }
    }
    return true;
}

bool splitOptionsText(const std::string& text, std::vector<std::string>& words, std::string& error) {
    words.clear();
    std::string word;
    // Kept apart from word being empty, so that '' or "" yields an empty word while a run of
    // blanks yields none.
    bool inWord = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else if (c == '\'') {
            const size_t close = text.find('\'', i + 1);
            if (close == std::string::npos) return error = "unterminated ' quote", false;
            // Quoted text joins what is already in the word: a'b c'd becomes the single word "ab
            // cd". Setting i to the closing quote lets the outer loop step over it.
            word.append(text, i + 1, close - i - 1);
            i = close;
            inWord = true;
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i >= text.size()) return error = "unterminated \" quote", false;
                if (text[i] == '"') break;
                // Before any other character the backslash stays in the word, and so does the
                // character after it.
                const bool escape = text[i] == '\\' && i + 1 < text.size() &&
                                    (text[i + 1] == '"' || text[i + 1] == '\\' || text[i + 1] == '$' ||
                                     text[i + 1] == '`');
                if (escape) ++i;
                word += text[i];
            }
            inWord = true;
        } else if (c == '\\') {
            if (i + 1 < text.size()) word += text[++i];  // a trailing backslash is dropped, as the shell does
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word has no blank after it to push it.
    if (inWord) words.push_back(word);
    return true;
}

// Applies KESTO_BACKEND, then the tick limit, then KESTO_OPTIONS, each storing over the one
// before. For the first two, an empty variable counts as unset.
bool runOptionsFromEnvironment(RunOptions& options, std::string& error) {
    if (const char* backend = std::getenv("KESTO_BACKEND"); backend && *backend) {
        const std::string b(backend);
        if (b != "headless" && b != "desktop") return error = "KESTO_BACKEND: use headless or desktop", false;
        options.backend = b;
    }
    // The run limit on its own, as tests and scripts set it; KESTO_OPTIONS
    // and the command line come later and win.
    if (const char* ticks = std::getenv("KESTO_QUIT_AFTER_TICKS"); ticks && *ticks) {
        if (!parseCount(ticks, 0, kMaxTickOption, options.maxTicks))
            return error = "KESTO_QUIT_AFTER_TICKS needs a whole number", false;
    }
    const char* text = std::getenv("KESTO_OPTIONS");
    if (!text) return true;
    std::vector<std::string> words;
    // Parsing runs only if splitting succeeded; whichever fails has set error, which then gets the
    // variable's name in front. Empty text gives no words and succeeds.
    if (!splitOptionsText(text, words, error) || !parseRunOptions(words, options, error)) {
        error = "KESTO_OPTIONS: " + error;
        return false;
    }
    return true;
}

}  // namespace kesto::platform
