// Parser of the headless event script: one event per line, "TICK WHAT ...",
// with # comments. Every fault is reported with its line; nothing in the
// file can make the parser read outside it.
#include "platform/headless/event_script.h"

#include "host/decimal.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

namespace kesto::platform::headless {
namespace {

// Turns script text into a list of entries ordered by tick, and some entries back into text.
// parseScript cuts the text into lines, parseLine splits each into tokens and reads the tick, and
// LineParser walks the remaining tokens and fills the entry. Functions that can fail return false
// with a message in `error`, to which parseScript adds the name and line number. The format
// functions write joystick, control and answer events in the syntax the parser reads, so a change
// to either side has to be made in both. scriptClientPosition later converts an entry's stored
// position to client pixels.
struct Token {
    std::string text;
    // Separates text from words and numbers of the same spelling: a quoted "7" after char is that
    // character, a bare 7 is the code 7.
    bool quoted = false;
};

// Names in the table have to be lower case, because lookUpKeyName lowers its argument before
// comparing. Several rows can share a key: shift and rshift differ in the scan code only, ctrl and
// rctrl in the extended flag only.
struct KeyName {
    const char* name;
    int32_t key;
    uint8_t scan;
    bool extended;
};

// Scan codes of the usual PC keyboard (set 1); keys of the navigation
// cluster and the arrows are extended, the keypad's are not.
constexpr KeyName kKeyNames[] = {
    {"backspace", 8, 0x0E, false}, {"tab", 9, 0x0F, false},       {"enter", 13, 0x1C, false},
    {"return", 13, 0x1C, false},   {"shift", 16, 0x2A, false},    {"rshift", 16, 0x36, false},
    {"ctrl", 17, 0x1D, false},     {"rctrl", 17, 0x1D, true},     {"alt", 18, 0x38, false},
    {"ralt", 18, 0x38, true},      {"pause", 19, 0x45, false},    {"capslock", 20, 0x3A, false},
    {"escape", 27, 0x01, false},   {"esc", 27, 0x01, false},      {"space", 32, 0x39, false},
    {"pageup", 33, 0x49, true},    {"pagedown", 34, 0x51, true},  {"end", 35, 0x4F, true},
    {"home", 36, 0x47, true},      {"left", 37, 0x4B, true},      {"up", 38, 0x48, true},
    {"right", 39, 0x4D, true},     {"down", 40, 0x50, true},      {"insert", 45, 0x52, true},
    {"delete", 46, 0x53, true},    {"numlock", 144, 0x45, true},  {"scrolllock", 145, 0x46, false},
    {"kp0", 96, 0x52, false},      {"kp1", 97, 0x4F, false},      {"kp2", 98, 0x50, false},
    {"kp3", 99, 0x51, false},      {"kp4", 100, 0x4B, false},     {"kp5", 101, 0x4C, false},
    {"kp6", 102, 0x4D, false},     {"kp7", 103, 0x47, false},     {"kp8", 104, 0x48, false},
    {"kp9", 105, 0x49, false},     {"kpmultiply", 106, 0x37, false}, {"kpplus", 107, 0x4E, false},
    {"kpminus", 109, 0x4A, false}, {"kpdecimal", 110, 0x53, false}, {"kpdivide", 111, 0x35, true},
    {"kpenter", 13, 0x1C, true},   {"f11", 122, 0x57, false},     {"f12", 123, 0x58, false},
};

// Scan codes of A-Z in alphabetical order.
constexpr uint8_t kLetterScans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                      0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                      0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast matters for bytes from 0x80 up: where char is signed they would be negative, which
    // tolower does not accept.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Resolves the escape at s[i] (just after the backslash) into out; i moves
// past it.
bool takeEscape(std::string_view s, size_t& i, std::string& out, std::string& error) {
    // The comma expression stores the message and returns false; the same form is used for errors
    // throughout the parser.
    if (i >= s.size()) return error = "a backslash ends the line", false;
    const char c = s[i++];
    switch (c) {
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case '"': case '\\': case '#': out += c; return true;
        case 'x': {
            // Both digits are checked against the end of the line before i moves; a missing one
            // counts as -1, like a character that is not a digit. \x41 gives 4 * 16 + 1 = 65, the
            // letter A.
            const int hi = i < s.size() ? hexDigit(s[i]) : -1;
            const int lo = i + 1 < s.size() ? hexDigit(s[i + 1]) : -1;
            if (hi < 0 || lo < 0) return error = "\\x needs two hexadecimal digits", false;
            out += char(hi * 16 + lo);
            i += 2;
            return true;
        }
        default: return error = std::string("unknown escape \\") + c, false;
    }
}

// Splits a line at blanks; a # outside quotes ends it, even directly after a word. A carriage
// return counts as a blank, so files with CR LF line ends read the same. A blank or comment line
// gives no tokens and is no error.
bool tokenize(std::string_view line, std::vector<Token>& tokens, std::string& error) {
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') { ++i; continue; }
        if (c == '#') break;
        Token t;
        if (c == '"') {
            t.quoted = true;
            ++i;
            // Inside quotes blanks and # are ordinary text. The closing quote must be on the same
            // line, so a line break in the text has to be written as \n. Empty quotes still give a
            // token, which the callers accept or refuse themselves.
            for (;;) {
                if (i >= line.size()) return error = "the quoted text has no closing quote", false;
                const char q = line[i++];
                if (q == '"') break;
                if (q != '\\') t.text += q;
                else if (!takeEscape(line, i, t.text, error)) return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#')
                t.text += line[i++];
        }
        tokens.push_back(std::move(t));
    }
    return true;
}

// Accepts decimal, or hexadecimal after 0x, within low to high inclusive; "0x1F" gives 31. On
// failure `out` keeps its value, which the caret event relies on.
bool parseInteger(const std::string& s, int64_t low, int64_t high, int64_t& out) {
    int base = 10;
    const char* p = s.data();
    const char* end = p + s.size();
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) { base = 16; p += 2; }
    int64_t v = 0;
    const auto r = std::from_chars(p, end, v, base);
    // Comparing r.ptr with the end refuses trailing characters such as "12px". Empty text and
    // numbers too large for 64 bits are reported through r.ec.
    if (r.ec != std::errc() || r.ptr != end || v < low || v > high) return false;
    out = v;
    return true;
}

bool parseNumber(const std::string& s, double& out) {
    double v = 0;
    // Infinities and NaN are refused here, so later arithmetic on positions starts from finite
    // values.
    if (!host::parseDecimal(s.data(), s.data() + s.size(), v) || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Reads the words of one line after the tick; `at` walks through them.
class LineParser {
public:
    // Keeps references only, so the tokens and the entry must outlive the parser; parseLine uses
    // it as a temporary within one expression.
    LineParser(const std::vector<Token>& tokens, ScriptEntry& entry) : tokens_(tokens), entry_(entry) {}

    // The first word after the tick picks the method that reads the rest. Each fills in only the
    // fields its event needs, the others keep the initial values of ScriptEntry.
    bool parse(std::string& error) {
        const std::string what = word();
        if (what.empty()) return fail("the tick is not followed by an event", error);
        if (what == "key") return key(error);
        if (what == "char") return chars(error);
        if (what == "mouse") return mouseMove(error);
        if (what == "nc") return nonClient(error);
        if (what == "button" || what == "click" || what == "double") return button(what, error);
        if (what == "resize") return size(ScriptOp::Resize, 1, error);
        if (what == "move") return size(ScriptOp::Move, -(int64_t(1) << 20), error);
        if (what == "drag") return drag(error);
        if (what == "focus") return focus(error);
        if (what == "close") return simple(ScriptOp::Close, error);
        if (what == "quit") return simple(ScriptOp::Quit, error);
        if (what == "maximize") return simple(ScriptOp::Maximize, error);
        if (what == "minimize") return simple(ScriptOp::Minimize, error);
        if (what == "restore") return simple(ScriptOp::Restore, error);
        if (what == "joystick") return joystick(error);
        if (what == "control") return control(error);
        if (what == "answer") return answer(error);
        return fail("unknown event '" + what + "'", error);
    }

private:
    bool more() const { return at_ < tokens_.size(); }
    // Gives an empty string at the end of the line, so a missing word ends up in the caller's
    // error branch without a check of its own. Text whose case matters is read from tokens_
    // directly, because this lowers it.
    std::string word() { return more() ? lower(tokens_[at_++].text) : std::string(); }
    bool fail(const std::string& message, std::string& error) { return error = message, false; }
    // Closes an event by refusing leftover words, so that a misplaced or misspelt option is
    // reported instead of ignored.
    bool done(std::string& error) {
        if (!more()) return true;
        return fail("unexpected '" + tokens_[at_].text + "'", error);
    }
    bool simple(ScriptOp op, std::string& error) {
        entry_.op = op;
        return done(error);
    }

    bool key(std::string& error) {
        const std::string how = word();
        if (how == "down") entry_.op = ScriptOp::KeyDown;
        else if (how == "up") entry_.op = ScriptOp::KeyUp;
        else if (how == "press") entry_.op = ScriptOp::KeyPress;
        else return fail("key needs down, up or press", error);
        if (!more()) return fail("key " + how + " needs a key code or name", error);
        const std::string name = tokens_[at_++].text;
        int64_t code = 0;
        // Codes are tried before names, so a lone digit is a key code. A code leaves the scan code
        // and the extended flag at their initial values; a name fills in all three from the table.
        if (parseInteger(name, 0, 255, code)) {
            entry_.key = int32_t(code);
        } else if (!lookUpKeyName(name, entry_.key, entry_.scanCode, entry_.extended)) {
            return fail("unknown key '" + name + "' (a code 0-255 or a key name)", error);
        }
        // The options come after the name lookup so that they can override the scan code and the
        // extended flag it set. They may come in any order, and the last of a repeated one counts.
        while (more()) {
            const std::string flag = word();
            if (flag == "extended") {
                entry_.extended = true;
            } else if (flag == "system" || flag == "nosystem") {
                entry_.system = flag == "system" ? 1 : 0;
            } else if (flag == "scan") {
                int64_t scan = 0;
                if (!more() || !parseInteger(tokens_[at_++].text, 0, 255, scan))
                    return fail("scan needs a code 0-255", error);
                entry_.scanCode = uint8_t(scan);
            } else {
                return fail("unexpected '" + flag + "' after the key", error);
            }
        }
        return true;
    }

    bool chars(std::string& error) {
        entry_.op = ScriptOp::Chars;
        if (!more()) return fail("char needs a quoted text or a code 0-255", error);
        const Token& t = tokens_[at_++];
        int64_t code = 0;
        if (t.quoted) {
            if (t.text.empty()) return fail("char needs at least one character", error);
            entry_.bytes = t.text;
        } else if (parseInteger(t.text, 0, 255, code)) {
            // The length is given explicitly, so code 0 makes a text of one zero byte and not an
            // empty one.
            entry_.bytes.assign(1, char(code));
        } else {
            return fail("char needs a quoted text or a code 0-255", error);
        }
        if (more()) {
            const std::string flag = word();
            if (flag != "system" && flag != "nosystem") return fail("unexpected '" + flag + "' after the character", error);
            entry_.system = flag == "system" ? 1 : 0;
        }
        return done(error);
    }

    // X Y in pixels, or "cell X Y" in display cells (not for the frame).
    bool position(bool allowCells, std::string& error) {
        // Only looked at, not taken: if the word is not "cell" it has to be the X coordinate read
        // below.
        if (more() && lower(tokens_[at_].text) == "cell") {
            if (!allowCells) return fail("positions on the window frame are screen pixels, not cells", error);
            ++at_;
            entry_.cells = true;
            // The count is tested first, which keeps both lookups inside the token list. Cells may
            // be fractions, unlike pixels.
            if (at_ + 2 > tokens_.size() || !parseNumber(tokens_[at_].text, entry_.x) ||
                !parseNumber(tokens_[at_ + 1].text, entry_.y))
                return fail("cell needs two numbers", error);
            at_ += 2;
            return done(error);
        }
        int64_t x = 0, y = 0;
        constexpr int64_t limit = int64_t(1) << 20;
        if (at_ + 2 > tokens_.size() || !parseInteger(tokens_[at_].text, -limit, limit, x) ||
            !parseInteger(tokens_[at_ + 1].text, -limit, limit, y))
            return fail("a position needs two whole pixel numbers or 'cell X Y'", error);
        at_ += 2;
        entry_.x = double(x);
        entry_.y = double(y);
        return done(error);
    }

    bool mouseMove(std::string& error) {
        if (word() != "move") return fail("mouse needs move", error);
        entry_.op = ScriptOp::MouseMove;
        return position(true, error);
    }

    bool nonClient(std::string& error) {
        // Has to be set before button runs, which reads it to refuse cell positions on the frame.
        entry_.nonClient = true;
        const std::string what = word();
        if (what != "button" && what != "click" && what != "double")
            return fail("nc needs button, click or double", error);
        return button(what, error);
    }

    bool button(const std::string& what, std::string& error) {
        if (what == "click") {
            entry_.op = ScriptOp::Click;
        } else if (what == "double") {
            entry_.op = ScriptOp::DoubleClick;
        } else {
            // "button" takes an extra word before the button's name, as in "button down left 10
            // 20", while "click left 10 20" goes straight to it. The nc form shares this code.
            const std::string how = word();
            if (how == "down") entry_.op = ScriptOp::ButtonDown;
            else if (how == "up") entry_.op = ScriptOp::ButtonUp;
            else if (how == "double") entry_.op = ScriptOp::DoubleDown;
            else return fail("button needs down, up or double", error);
        }
        const std::string which = word();
        if (which == "left") entry_.button = MouseButton::Left;
        else if (which == "right") entry_.button = MouseButton::Right;
        else if (which == "middle") entry_.button = MouseButton::Middle;
        else return fail(what + " needs left, right or middle", error);
        return position(!entry_.nonClient, error);
    }

    // Shared by resize, move and drag, which differ in the lower bound: 1 for a size, negative
    // values for a position or a distance. The message is picked by the operation, so a new caller
    // needs its own text here.
    bool size(ScriptOp op, int64_t low, std::string& error) {
        entry_.op = op;
        int64_t w = 0, h = 0;
        constexpr int64_t limit = 1 << 14;
        const char* what = op == ScriptOp::Resize ? "resize needs a width and a height of 1-16384 pixels"
                           : op == ScriptOp::Move ? "move needs a screen position"
                                                  : "drag needs how far across and down, in pixels";
        if (at_ + 2 > tokens_.size() || !parseInteger(tokens_[at_].text, low, limit, w) ||
            !parseInteger(tokens_[at_ + 1].text, low, limit, h))
            return fail(what, error);
        at_ += 2;
        entry_.width = int32_t(w);
        entry_.height = int32_t(h);
        return done(error);
    }

    bool drag(std::string& error) {
        static constexpr std::pair<const char*, SizingEdge> kEdges[] = {
            {"left", SizingEdge::Left},         {"right", SizingEdge::Right},
            {"top", SizingEdge::Top},           {"bottom", SizingEdge::Bottom},
            {"topleft", SizingEdge::TopLeft},   {"topright", SizingEdge::TopRight},
            {"bottomleft", SizingEdge::BottomLeft}, {"bottomright", SizingEdge::BottomRight},
        };
        const std::string name = word();
        const auto* found = std::find_if(std::begin(kEdges), std::end(kEdges),
                                         [&](const auto& e) { return name == e.first; });
        if (found == std::end(kEdges)) return fail("drag needs an edge: left, right, top, bottom, topleft, topright, bottomleft or bottomright", error);
        // The edge is stored first; the distances then go into width and height like a size, and
        // may be negative down to -16384.
        entry_.edge = found->second;
        return size(ScriptOp::Drag, -(1 << 14), error);
    }

    bool joystick(std::string& error) {
        entry_.op = ScriptOp::Joystick;
        // Passes on the remaining words with their case unchanged. They are all consumed here, so
        // there is nothing left for done to check, and parseJoystickWords decides whether they are
        // valid.
        std::vector<std::string> words;
        while (more()) words.push_back(tokens_[at_++].text);
        return parseJoystickWords(words, entry_.joystick, error);
    }

    // Tests the quotes before taking the token. Empty text is accepted here, so a control or a
    // dialog can be given "", while char refuses it.
    bool quotedText(const char* what, std::string& error) {
        if (!more() || !tokens_[at_].quoted) return fail(std::string(what) + " needs a quoted text", error);
        entry_.bytes = tokens_[at_++].text;
        return true;
    }

    bool control(std::string& error) {
        entry_.op = ScriptOp::Control;
        int64_t n = 0;
        if (!more() || !parseInteger(tokens_[at_++].text, 1, INT32_MAX, n))
            return fail("control needs the number of a control or window (1 or more)", error);
        entry_.control = int32_t(n);
        const std::string how = word();
        int64_t v = 0;
        if (how == "click") entry_.action = ControlAction::Click;
        else if (how == "double") entry_.action = ControlAction::DoubleClick;
        else if (how == "focus") entry_.action = ControlAction::Focus;
        else if (how == "close") entry_.action = ControlAction::Close;
        else if (how == "type") {
            entry_.action = ControlAction::Type;
            if (!quotedText("control type", error)) return false;
        } else if (how == "select" || how == "track") {
            entry_.action = how == "select" ? ControlAction::Select : ControlAction::Track;
            if (!more() || !parseInteger(tokens_[at_++].text, 0, INT32_MAX, v))
                return fail("control " + how + " needs a whole number 0 or more", error);
            entry_.value = int32_t(v);
        } else if (how == "caret") {
            entry_.action = ControlAction::Caret;
            if (!more() || !parseInteger(tokens_[at_++].text, 0, INT32_MAX, v))
                return fail("control caret needs a byte offset 0 or more", error);
            entry_.value = entry_.valueEnd = int32_t(v);
            // The start is the lower bound for the end, so a reversed range is refused. Without a
            // second number v still holds the start: "caret 3" gives 3 to 3, "caret 3 7" gives 3
            // to 7.
            if (more() && !parseInteger(tokens_[at_++].text, entry_.value, INT32_MAX, v))
                return fail("control caret needs its end at or after its start", error);
            entry_.valueEnd = int32_t(v);
        } else {
            return fail("control needs click, double, type, select, track, focus, caret or close", error);
        }
        return done(error);
    }

    bool answer(std::string& error) {
        entry_.op = ScriptOp::Answer;
        const std::string kind = word();
        if (kind == "message") return messageAnswer(error);
        if (kind != "input" && kind != "file") return fail("answer needs message, input or file", error);
        entry_.dialog = kind == "input" ? DialogKind::Input : DialogKind::File;
        // A bare word is a command and a quoted one is text, so the text cancel can still be
        // entered by quoting it. Only an input dialog takes ok, which sets keepText instead of
        // supplying a text.
        if (more() && !tokens_[at_].quoted) {
            const std::string how = word();
            if (how == "cancel") entry_.cancel = true;
            else if (how == "ok" && entry_.dialog == DialogKind::Input) entry_.keepText = true;
            else return fail("answer " + kind + " needs a quoted text" + (entry_.dialog == DialogKind::Input ? ", ok" : "") + " or cancel", error);
            return done(error);
        }
        if (!quotedText(kind == "input" ? "answer input" : "answer file", error)) return false;
        return done(error);
    }

    bool messageAnswer(std::string& error) {
        static constexpr std::pair<const char*, int32_t> kButtons[] = {
            {"enter", 0}, {"ok", 1}, {"cancel", 2}, {"abort", 3}, {"retry", 4}, {"ignore", 5}, {"yes", 6}, {"no", 7}};
        entry_.dialog = DialogKind::Message;
        const std::string name = word();
        int64_t code = 0;
        const auto* found = std::find_if(std::begin(kButtons), std::end(kButtons),
                                         [&](const auto& b) { return name == b.first; });
        if (found != std::end(kButtons)) entry_.answerButton = found->second;
        else if (parseInteger(name, 1, 7, code)) entry_.answerButton = int32_t(code);
        else return fail("answer message needs a button: enter, ok, cancel, abort, retry, ignore, yes, no or 1-7", error);
        return done(error);
    }

    bool focus(std::string& error) {
        const std::string how = word();
        if (how == "in") entry_.op = ScriptOp::FocusIn;
        else if (how == "out") entry_.op = ScriptOp::FocusOut;
        else return fail("focus needs in or out", error);
        return done(error);
    }

    const std::vector<Token>& tokens_;
    ScriptEntry& entry_;
    // Starts at 1 because token 0 is the tick, already read by parseLine.
    size_t at_ = 1;
};

// Succeeds with `empty` set for a line without tokens, so the caller must test it before keeping
// the entry. A quoted tick is refused even if it holds a number.
bool parseLine(std::string_view line, ScriptEntry& entry, bool& empty, std::string& error) {
    std::vector<Token> tokens;
    if (!tokenize(line, tokens, error)) return false;
    empty = tokens.empty();
    if (empty) return true;
    if (tokens[0].quoted || !parseInteger(tokens[0].text, 0, kLastScriptTick, entry.tick))
        return error = "a line starts with its tick, a whole number 0-" + std::to_string(kLastScriptTick), false;
    return LineParser(tokens, entry).parse(error);
}

}  // namespace

namespace {

// Quoted, with the escapes the parser reads back; bytes outside printable
// ASCII as \xHH.
std::string quoted(const std::string& bytes) {
    std::string out = "\"";
    for (const char c : bytes) {
        // Unsigned, so that a byte such as 0xE9 gives the digits 14 and 9, written \xe9; a
        // negative value would index outside kHex. The parser takes exactly two digits after \x,
        // so a following letter cannot be read as part of the escape.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\' || c == '#') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u >= 0x7F) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string formatControl(const ScriptEntry& e) {
    std::string line = "control " + std::to_string(e.control) + " ";
    switch (e.action) {
        case ControlAction::Click: return line + "click";
        case ControlAction::DoubleClick: return line + "double";
        case ControlAction::Type: return line + "type " + quoted(e.bytes);
        case ControlAction::Select: return line + "select " + std::to_string(e.value);
        case ControlAction::Track: return line + "track " + std::to_string(e.value);
        case ControlAction::Focus: return line + "focus";
        case ControlAction::Close: return line + "close";
        case ControlAction::Caret:
            line += "caret " + std::to_string(e.value);
            // The end is written only when it differs from the start, matching the parser, which
            // takes a single number for both.
            return e.valueEnd == e.value ? line : line + " " + std::to_string(e.valueEnd);
    }
    return {};
}

std::string formatAnswer(const ScriptEntry& e) {
    if (e.dialog == DialogKind::Message)
        return "answer message " + (e.answerButton == 0 ? std::string("enter") : std::to_string(e.answerButton));
    const std::string line = e.dialog == DialogKind::Input ? "answer input " : "answer file ";
    // cancel is tested first, then keepText, and the text is written only if neither is set; an
    // empty text therefore comes out as "" and not as one of the two words.
    if (e.cancel) return line + "cancel";
    if (e.keepText) return line + "ok";
    return line + quoted(e.bytes);
}

std::string formatJoystick(const JoystickScript& j) {
    std::string line = "joystick " + std::to_string(j.number);
    // An absent joystick has no values to write, so the line ends here.
    if (!j.present) return line + " absent";
    const JoystickReading& r = j.reading;
    return line + " " + std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.z) + " buttons " +
           std::to_string(r.buttons) + " range " + std::to_string(r.xMin) + " " + std::to_string(r.xMax);
}

}  // namespace

// The result has no tick in front; one has to be added before parseScript can read the line.
// Operations other than these three give an empty string.
std::string formatUserAction(const ScriptEntry& entry) {
    if (entry.op == ScriptOp::Joystick) return formatJoystick(entry.joystick);
    if (entry.op == ScriptOp::Control) return formatControl(entry);
    if (entry.op == ScriptOp::Answer) return formatAnswer(entry);
    return {};
}

Point scriptClientPosition(const ScriptEntry& entry, const DisplayPlacement& p) {
    static constexpr double kLimit = double(1 << 20);
    // Clamping comes before the cast, since converting a double outside the range of int32_t is
    // undefined.
    const auto pixel = [](double v) { return int32_t(std::clamp(v, -kLimit, kLimit)); };
    if (!entry.cells) return {pixel(entry.x), pixel(entry.y)};
    // The small subtraction keeps rounding noise from pushing ceil one pixel too far:
    // 48.0000000001 gives 48, not 49. At zoom 1, x = 1.5 is 1.5 * 32 = 48.
    const double px = std::ceil(std::clamp(entry.x * 32 * p.zoom, -kLimit, kLimit) - 1e-9);
    const double py = std::ceil(std::clamp(entry.y * 32 * p.zoom, -kLimit, kLimit) - 1e-9);
    // Cell rows count upward from the bottom of the display, window rows downward, hence the flip.
    // With no offset and a zoomed height of 480, y = 0 is row 479 and y = 1 is row 447.
    return {pixel(p.offset.x + px), pixel(p.offset.y + p.zoomed.height - 1 - py)};
}

// Tries single letters, then F1 to F10, then the table, ignoring case. The three outputs are
// written only when the name is found.
bool lookUpKeyName(std::string_view name, int32_t& key, uint8_t& scanCode, bool& extended) {
    const std::string n = lower(name);
    if (n.size() == 1 && n[0] >= 'a' && n[0] <= 'z') {
        key = 'A' + (n[0] - 'a');
        scanCode = kLetterScans[n[0] - 'a'];
        extended = false;
        return true;
    }
    if (n.size() >= 2 && n.size() <= 3 && n[0] == 'f') {
        int64_t f = 0;
        if (parseInteger(n.substr(1), 1, 10, f)) {  // F11 and F12 are in the table
            // F5 gives key 116 and scan code 0x3F. F1 to F10 have consecutive scan codes; F11 and
            // F12 do not follow on from them, so they fail the range and are found in the table.
            key = int32_t(111 + f);
            scanCode = uint8_t(0x3A + f);
            extended = false;
            return true;
        }
    }
    for (const KeyName& k : kKeyNames) {
        if (n == k.name) {
            key = k.key;
            scanCode = k.scan;
            extended = k.extended;
            return true;
        }
    }
    return false;
}

bool parseScript(std::string_view text, const std::string& name, std::vector<ScriptEntry>& out,
                 std::string& error) {
    out.clear();
    int32_t lineNumber = 0;
    size_t start = 0;
    // The comparison includes the end of the text, so a last line without a newline is read; after
    // a final newline this reads one more empty line, which adds no entry.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        ++lineNumber;
        ScriptEntry entry;
        entry.line = lineNumber;
        bool empty = false;
        std::string message;
        if (!parseLine(text.substr(start, end - start), entry, empty, message)) {
            error = name + ":" + std::to_string(lineNumber) + ": " + message;
            // The first fault ends the parse and drops the entries read before it, so a caller
            // never gets half a script.
            out.clear();
            return false;
        }
        if (!empty) out.push_back(std::move(entry));
        start = end + 1;
    }
    // Ticks may appear in any order in the file. The sort must be stable, because events of the
    // same tick have to keep the order they were written in.
    std::stable_sort(out.begin(), out.end(),
                     [](const ScriptEntry& a, const ScriptEntry& b) { return a.tick < b.tick; });
    return true;
}

bool loadScript(const std::string& path, std::vector<ScriptEntry>& out, std::string& error) {
    // Opened in binary so that the bytes arrive unchanged; tokenize deals with carriage returns.
    // An empty file is a valid script without events. If the file cannot be opened, `out` is left
    // as it was.
    std::ifstream in(path, std::ios::binary);
    if (!in) return error = "cannot read the event script '" + path + "'", false;
    std::ostringstream text;
    text << in.rdbuf();
    return parseScript(text.str(), path, out, error);
}

}  // namespace kesto::platform::headless
