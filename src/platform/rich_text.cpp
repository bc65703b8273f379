/*
 * Turns RTF into runs of equally formatted text and back, and edits such runs at byte offsets of
 * their plain-text form. Reading is one pass over the input: a stack of group states decides
 * whether a character is content, part of a colour table or dropped, and content ends up in
 * RichText::append. Writing collects the colours first, then gives out the text with only the
 * format changes between neighbouring runs. Inside the runs a paragraph end is one '\n', while
 * plain text has CR LF, so the plain-text functions convert between the two. Text bytes are not
 * converted between code pages; the writer only names the page in its header.
 */
#include "platform/rich_text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>

namespace kesto::platform {
namespace {

constexpr size_t kMaxDepth = 512;    // deeper groups share the innermost state
// A longer word is cut to this length but still consumed whole. The cut name is longer than each
// name compared here, so it matches none of them.
constexpr size_t kMaxWord = 32;      // control words are short; longer ones are not ours
// Parameters are capped after each digit, so the next step, at most 16777216 * 10 + 9, still fits
// in int32_t.
constexpr int32_t kMaxParameter = 1 << 24;
// Entries beyond this are dropped, and a \cf that points at one gives colour -1.
constexpr size_t kMaxColours = 4096;

enum class Destination : uint8_t { Text, Skip, Colours };

// What a brace group saves and restores: changes made inside the group end with it.
struct GroupState {
    RichFormat format;
    Destination destination = Destination::Text;
};

// Destinations whose text is not content.
constexpr std::array<std::string_view, 24> kSkipped = {
    "fonttbl", "stylesheet", "info", "pict", "object", "header", "footer", "headerl", "headerr", "headerf",
    "footerl", "footerr", "footerf", "footnote", "listtable", "listoverridetable", "rsidtbl", "xmlnstbl",
    "themedata", "colorschememapping", "latentstyles", "datastore", "fldinst", "filetbl"};

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads one input once, since read() moves the result out. The stack starts with a base state that
// is never popped, so state() is valid even with surplus closing braces.
class RtfReader {
public:
    explicit RtfReader(std::string_view in) : in_(in) { stack_.push_back({}); }

    RichText read() {
        while (at_ < in_.size()) step();
        return std::move(out_);
    }

private:
    GroupState& state() { return stack_.back(); }

    void step() {
        const char c = in_[at_++];
        switch (c) {
            case '{': return open();
            case '}': return close();
            case '\\': return escape();
            case '\r':
            case '\n': return;  // line breaks of the file are no content
            default: return text(c);
        }
    }

    void open() {
        // The copy hands down the destination as well as the format, so groups nested in a skipped
        // one are skipped too.
        if (stack_.size() < kMaxDepth) stack_.push_back(state());
        else ++overflow_;
        pendingSkip_ = false;
    }

    void close() {
        pendingSkip_ = false;
        // Uncounted groups are the innermost ones, so their closing braces come first and must not
        // pop a state that belongs to an outer group.
        if (overflow_ > 0) {
            --overflow_;
            return;
        }
        if (state().destination == Destination::Colours && colour_.given) endColour();  // an entry without its ;
        if (stack_.size() > 1) stack_.pop_back();
    }

    // Escaped characters and words that stand for characters come through here too, so they are
    // dropped in a skipped group like any other text.
    void text(char c) {
        switch (state().destination) {
            case Destination::Text: out_.append(state().format, std::string_view(&c, 1)); return;
            case Destination::Colours:
                if (c == ';') endColour();
                return;
            case Destination::Skip: return;
        }
    }

    void escape() {
        if (at_ >= in_.size()) return;
        const char c = in_[at_];
        if (isLetter(c)) return word();
        ++at_;
        switch (c) {
            case '\\':
            case '{':
            case '}': return text(c);
            case '\'': return hexByte();
            case '~': return text(char(0xA0));
            case '_': return text('-');
            case '*': pendingSkip_ = true; return;  // an ignorable destination follows
            case '\r':
            // With a backslash before CR LF, the CR gives the paragraph end and step() then drops
            // the LF, so only one break results.
            case '\n': return word("par", false, 0);
            default: return;  // \- optional hyphen and symbols we do not show
        }
    }

    void hexByte() {
        const int hi = at_ < in_.size() ? hexValue(in_[at_]) : -1;
        const int lo = at_ + 1 < in_.size() ? hexValue(in_[at_ + 1]) : -1;
        // Nothing is consumed here, so the characters after a malformed escape are read as
        // ordinary input. A good one such as \'e4 gives 14 * 16 + 4 = 228.
        if (hi < 0 || lo < 0) return;
        at_ += 2;
        text(char(hi * 16 + lo));
    }

    void word() {
        std::string name;
        while (at_ < in_.size() && isLetter(in_[at_])) {
            if (name.size() < kMaxWord) name += in_[at_];
            ++at_;
        }
        bool negative = false, hasValue = false;
        int32_t value = 0;
        // A minus counts only with a digit after it; otherwise it stays in the input and is read
        // as text.
        if (at_ < in_.size() && in_[at_] == '-' && at_ + 1 < in_.size() && isDigit(in_[at_ + 1])) {
            negative = true;
            ++at_;
        }
        while (at_ < in_.size() && isDigit(in_[at_])) {
            hasValue = true;
            value = std::min(value * 10 + (in_[at_] - '0'), kMaxParameter);
            ++at_;
        }
        if (at_ < in_.size() && in_[at_] == ' ') ++at_;  // the delimiter belongs to the word
        word(name, hasValue, negative ? -value : value);
    }

    void word(std::string_view name, bool hasValue, int32_t value) {
        GroupState& s = state();
        if (pendingSkip_ || std::find(kSkipped.begin(), kSkipped.end(), name) != kSkipped.end()) {
            pendingSkip_ = false;
            // Only this group's state changes, so content resumes when its closing brace restores
            // the outer state.
            s.destination = Destination::Skip;
            return;
        }
        if (name == "colortbl") {
            s.destination = Destination::Colours;
            colour_ = {};
            return;
        }
        if (s.destination == Destination::Colours) return colourWord(name, value);
        if (s.destination == Destination::Skip) return;
        // A bare \b switches on and \b0 switches off, which is why a missing parameter must be
        // told apart from a zero.
        const bool on = !hasValue || value != 0;
        RichFormat& f = s.format;
        if (name == "b") f.bold = on;
        else if (name == "i") f.italic = on;
        else if (name == "ul" || name == "uld" || name == "uldb" || name == "ulw" || name == "uldash") f.underline = on;
        else if (name == "ulnone") f.underline = false;
        else if (name == "plain") f = {};
        else if (name == "cf") f.colour = value > 0 && size_t(value) < colours_.size() ? colours_[size_t(value)] : -1;
        else if (name == "fs") f.halfPoints = std::clamp(value, 0, 3276);
        else if (name == "par" || name == "line" || name == "sect") text('\n');
        else if (name == "tab") text('\t');
        else if (name == "emdash" || name == "endash") text('-');
        else if (name == "lquote" || name == "rquote") text('\'');
        else if (name == "ldblquote" || name == "rdblquote") text('"');
    }

    // The table entry being read. An entry with no component given stands for no colour of its own
    // and is stored as -1.
    struct PendingColour {
        int32_t red = 0, green = 0, blue = 0;
        bool given = false;
    };

    void colourWord(std::string_view name, int32_t value) {
        // Each component has to fit in 8 bits, or it would spill into its neighbour when
        // endColour() packs them.
        const int32_t v = std::clamp(value, 0, 255);
        if (name == "red") colour_.red = v;
        else if (name == "green") colour_.green = v;
        else if (name == "blue") colour_.blue = v;
        else return;
        colour_.given = true;
    }

    void endColour() {
        // Red is in the low byte: red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023.
        if (colours_.size() < kMaxColours)
            colours_.push_back(colour_.given ? colour_.red | colour_.green << 8 | colour_.blue << 16 : -1);
        colour_ = {};
    }

    std::string_view in_;
    size_t at_ = 0;
    std::vector<GroupState> stack_;
    size_t overflow_ = 0;  // groups opened beyond kMaxDepth
    bool pendingSkip_ = false;
    std::vector<int32_t> colours_;
    PendingColour colour_;
    RichText out_;
};

// --- writer ------------------------------------------------------------------

class RtfWriter {
public:
    RtfWriter(const RichText& text, int32_t codePage) : text_(text), codePage_(codePage) {}

    std::string write() {
        // Must come first: the table is written ahead of the text, and colourIndex() looks colours
        // up in the finished list.
        collectColours();
        out_ = "{\\rtf1\\ansi\\ansicpg" + std::to_string(codePage_) + "\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\r\n";
        if (!colours_.empty()) {
            // The lone semicolon makes entry 0 an empty one, so the collected colours are numbered
            // from 1 and \cf0 means no colour.
            out_ += "{\\colortbl ;";
            for (int32_t c : colours_)
                out_ += "\\red" + std::to_string(c & 0xFF) + "\\green" + std::to_string(c >> 8 & 0xFF) + "\\blue" +
                        std::to_string(c >> 16 & 0xFF) + ";";
            out_ += "}\r\n";
        }
        out_ += "\\uc1\\pard\\plain\\f0 ";
        // The default format matches the \plain just written, so a first run without formatting
        // needs no words.
        RichFormat current;
        for (const RichRun& run : text_.runs) {
            change(current, run.format);
            current = run.format;
            for (char c : run.text) put(c);
        }
        out_ += "}";
        return std::move(out_);
    }

private:
    void collectColours() {
        for (const RichRun& run : text_.runs)
            if (run.format.colour >= 0 && std::find(colours_.begin(), colours_.end(), run.format.colour) == colours_.end())
                colours_.push_back(run.format.colour & 0xFFFFFF);
    }

    int32_t colourIndex(int32_t colour) const {
        if (colour < 0) return 0;
        return int32_t(std::find(colours_.begin(), colours_.end(), colour & 0xFFFFFF) - colours_.begin()) + 1;
    }

    // Going back to the editor's size or colour has no word of its own:
    // \plain resets everything, then the rest is set again.
    void change(const RichFormat& from, const RichFormat& to) {
        if (from == to) return;
        RichFormat base = from;
        if ((from.halfPoints && !to.halfPoints) || (from.colour >= 0 && to.colour < 0)) {
            out_ += "\\plain\\f0";
            // After the reset the comparisons start from the defaults, so whatever stays on is
            // written again: bold at size 24 to bold at size 0 gives \plain\f0\b.
            base = {};
        }
        if (base.bold != to.bold) out_ += to.bold ? "\\b" : "\\b0";
        if (base.italic != to.italic) out_ += to.italic ? "\\i" : "\\i0";
        if (base.underline != to.underline) out_ += to.underline ? "\\ul" : "\\ulnone";
        if (base.colour != to.colour) out_ += "\\cf" + std::to_string(colourIndex(to.colour));
        if (base.halfPoints != to.halfPoints) out_ += "\\fs" + std::to_string(to.halfPoints);
        // The space ends the last control word and is consumed with it; without it, text starting
        // with a letter, digit or space would be taken into that word.
        out_ += ' ';
    }

    void put(char c) {
        // char may be signed, so the range tests and the hex digits need the unsigned value.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            out_ += "\\par\r\n";
        } else if (c == '\t') {
            out_ += "\\tab ";
        } else if (c == '\\' || c == '{' || c == '}') {
            out_ += '\\';
            out_ += c;
        } else if (byte < 0x20 || byte >= 0x80) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\'%02x", byte);
            out_ += hex;
        } else {
            out_ += c;
        }
    }

    const RichText& text_;
    int32_t codePage_;
    std::vector<int32_t> colours_;
    std::string out_;
};

}  // namespace

// Skips empty text and extends the last run when the format is equal. Runs built only through here
// are therefore never empty, and neighbours always differ in format.
void RichText::append(const RichFormat& format, std::string_view text) {
    if (text.empty()) return;
    if (!runs.empty() && runs.back().format == format) runs.back().text += text;
    else runs.push_back({format, std::string(text)});
}

// No header is required: input without control words or braces comes back as text in the default
// format, less its line breaks.
RichText readRtf(std::string_view rtf) { return RtfReader(rtf).read(); }

std::string writeRtf(const RichText& text, int32_t codePage) { return RtfWriter(text, codePage).write(); }

std::string plainText(const RichText& text) {
    std::string out;
    for (const RichRun& run : text.runs)
        for (char c : run.text) {
            if (c == '\n') out += '\r';
            out += c;
        }
    return out;
}

namespace {

// Where a plain-text byte offset falls in the runs' text, whose paragraph
// ends are one '\n' where the plain text has two bytes.
size_t runOffset(const std::string& flat, size_t plainOffset) {
    size_t plain = 0, at = 0;
    while (at < flat.size() && plain + (flat[at] == '\n' ? 2 : 1) <= plainOffset) plain += flat[at++] == '\n' ? 2 : 1;
    return at;
}

}  // namespace

// Replaces the plain-text range from start to end with the typed text, which takes one format
// throughout. The runs are flattened to one format per byte, edited and rebuilt.
void replacePlain(RichText& text, size_t start, size_t end, std::string_view typed) {
    std::string flat;
    std::vector<RichFormat> formats;  // of each character of flat
    for (const RichRun& run : text.runs) {
        flat += run.text;
        formats.insert(formats.end(), run.text.size(), run.format);
    }
    // An end before the start is raised to it, which makes the call a pure insertion.
    const size_t from = runOffset(flat, start), to = std::max(from, runOffset(flat, end));
    // At the start of a paragraph, the format of its first character.
    const bool lineStart = from == 0 || flat[from - 1] == '\n';
    // Within a line the byte before the range decides. At a line start it is the first byte left
    // after the range, then the preceding line break, and the default when neither exists. Typing
    // at offset 3 of "a\r\nb" with a bold b gives bold text.
    const RichFormat format = !lineStart ? formats[from - 1] : to < flat.size() ? formats[to]
                              : from > 0 ? formats[from - 1] : RichFormat{};
    const RichText typedRuns = richFromPlain(typed);
    // The typed text has a single format, so it forms one run at most, and none when it is empty.
    const std::string inserted = typedRuns.runs.empty() ? std::string() : typedRuns.runs[0].text;
    flat.replace(from, to - from, inserted);
    // formats must stay as long as flat, so the same range is erased and refilled in both.
    formats.erase(formats.begin() + std::ptrdiff_t(from), formats.begin() + std::ptrdiff_t(to));
    formats.insert(formats.begin() + std::ptrdiff_t(from), inserted.size(), format);
    RichText out;
    // Going through append() joins bytes of equal format again, also across the edges of the edit.
    for (size_t i = 0; i < flat.size(); ++i) out.append(formats[i], std::string_view(&flat[i], 1));
    text = std::move(out);
}

// CR LF and a lone CR each become one '\n', and a lone LF stays as it is. Empty input gives no
// runs.
RichText richFromPlain(std::string_view plain) {
    std::string text;
    text.reserve(plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        if (plain[i] == '\r') {
            text += '\n';
            if (i + 1 < plain.size() && plain[i + 1] == '\n') ++i;
        } else {
            text += plain[i];
        }
    }
    RichText out;
    out.append({}, text);
    return out;
}

}  // namespace kesto::platform
