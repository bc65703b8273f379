// See text_runs.h. Bidirectional classes come from the Unicode blocks of the
// scripts the fonts' character sets reach and HarfBuzz's general categories.
#include "platform/fonts/text_runs.h"

#include <hb.h>

#include <algorithm>

namespace kesto::platform::fonts {

namespace {

// Turns a UTF-8 line into runs of one script and one level, in the order they are shown. textRuns
// decodes the line into Char records, takes the paragraph's direction from the first strong one
// and lets resolveLevels rewrite the types in place until each character has a level. Then scripts
// are filled in, equal neighbours are merged into runs and the runs are reordered. The passes
// depend on their order, since each reads the types the one before has left; the classes as first
// decoded are saved because the trailing white space step still needs them.
enum class Bidi : uint8_t { L, R, AL, EN, ES, ET, AN, CS, NSM, WS, S, B, ON };

// The type starts as the character's own class and is overwritten rule by rule; when levels are
// assigned only L, R, EN and AN are left. Offset and length are bytes of the input line, which is
// what the runs report.
struct Char {
    uint32_t cp;
    size_t offset, length;
    Bidi type;
    uint8_t level = 0;
    hb_script_t script;
};

bool in(uint32_t c, uint32_t lo, uint32_t hi) { return c >= lo && c <= hi; }

// The order of the tests matters. Digits and Arabic-Indic digits come before the block and
// category tests, which would make them AL or L, and marks come before the blocks, so that a
// Hebrew point is NSM and not R.
Bidi bidiClass(uint32_t c, hb_unicode_funcs_t* u) {
    if (in(c, '0', '9') || c == 0xB2 || c == 0xB3 || c == 0xB9 || in(c, 0x2070, 0x2079) || in(c, 0x2080, 0x2089) ||
        in(c, 0x06F0, 0x06F9))
        return Bidi::EN;
    if (in(c, 0x0660, 0x0669) || c == 0x066B || c == 0x066C) return Bidi::AN;
    if (c == '+' || c == '-' || c == 0x2212) return Bidi::ES;
    if (c == '#' || c == '$' || c == '%' || in(c, 0xA2, 0xA5) || c == 0xB0 || c == 0xB1 || in(c, 0x2030, 0x2034) ||
        in(c, 0x20A0, 0x20CF) || c == 0x066A)
        return Bidi::ET;
    if (c == ',' || c == '.' || c == '/' || c == ':' || c == 0xA0 || c == 0x060C || c == 0x2044) return Bidi::CS;
    if (c == ' ' || c == 0x0C || in(c, 0x2000, 0x200A) || c == 0x2028 || c == 0x205F || c == 0x3000) return Bidi::WS;
    if (c == '\t' || c == 0x0B || c == 0x1F) return Bidi::S;
    if (c == '\n' || c == '\r' || in(c, 0x1C, 0x1E) || c == 0x85 || c == 0x2029) return Bidi::B;
    const hb_unicode_general_category_t g = hb_unicode_general_category(u, c);
    // Format and control characters are treated like marks: they take the type of what precedes
    // them and so do not break a run. The two direction marks U+200E and U+200F are in the same
    // category but have to stay strong.
    if (g == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK || g == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK ||
        g == HB_UNICODE_GENERAL_CATEGORY_FORMAT || g == HB_UNICODE_GENERAL_CATEGORY_CONTROL)
        return c == 0x200E ? Bidi::L : c == 0x200F ? Bidi::R : Bidi::NSM;
    if (in(c, 0x0590, 0x05FF) || in(c, 0x07C0, 0x085F) || in(c, 0xFB1D, 0xFB4F)) return Bidi::R;
    if (in(c, 0x0600, 0x07BF) || in(c, 0x0860, 0x08FF) || in(c, 0xFB50, 0xFDFF) || in(c, 0xFE70, 0xFEFF)) return Bidi::AL;
    switch (g) {
        case HB_UNICODE_GENERAL_CATEGORY_UPPERCASE_LETTER:
        case HB_UNICODE_GENERAL_CATEGORY_LOWERCASE_LETTER:
        case HB_UNICODE_GENERAL_CATEGORY_TITLECASE_LETTER:
        case HB_UNICODE_GENERAL_CATEGORY_MODIFIER_LETTER:
        case HB_UNICODE_GENERAL_CATEGORY_OTHER_LETTER:
        case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_LETTER_NUMBER:
        case HB_UNICODE_GENERAL_CATEGORY_DECIMAL_NUMBER: return Bidi::L;
        default: return Bidi::ON;
    }
}

// Each byte of the input ends up in exactly one Char, malformed ones included, so the offsets and
// lengths cover the line without gaps and the runs can be cut from it.
std::vector<Char> decode(const char* utf8, size_t length, hb_unicode_funcs_t* u) {
    std::vector<Char> out;
    const auto* p = reinterpret_cast<const uint8_t*>(utf8);
    for (size_t i = 0; i < length;) {
        const uint8_t b = p[i];
        size_t n = b < 0x80 ? 1 : b >> 5 == 6 ? 2 : b >> 4 == 14 ? 3 : b >> 3 == 30 ? 4 : 1;
        // A sequence cut off by the end of the line is taken as a single byte, so the loop below
        // does not read past the end.
        if (i + n > length) n = 1;
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for two, three or
        // four bytes. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
        uint32_t c = n == 1 ? b : uint32_t(b & (0x7F >> n));
        for (size_t k = 1; k < n; ++k) c = (c << 6) | (p[i + k] & 0x3F);
        out.push_back({c, i, n, bidiClass(c, u), 0, hb_unicode_script(u, c)});
        i += n;
    }
    return out;
}

bool strongRtl(Bidi t) { return t == Bidi::R || t == Bidi::AL; }

// The opening bracket a closing one pairs with; 0 for none.
uint32_t openingOf(uint32_t c) {
    switch (c) {
        case ')': return '(';
        case ']': return '[';
        case '}': return '{';
        case 0x0F3B: return 0x0F3A;
        case 0x0F3D: return 0x0F3C;
        case 0x2046: return 0x2045;
        case 0x207E: return 0x207D;
        case 0x208E: return 0x208D;
        case 0x232A: return 0x2329;
        case 0x3009: return 0x3008;
        case 0x300B: return 0x300A;
        default: return 0;
    }
}

// Has to list the same characters that openingOf returns; an opener missing here would never reach
// the stack, and its closing bracket would find no partner.
bool isOpening(uint32_t c) {
    return c == '(' || c == '[' || c == '{' || c == 0x0F3A || c == 0x0F3C || c == 0x2045 || c == 0x207D || c == 0x208D ||
           c == 0x2329 || c == 0x3008 || c == 0x300A;
}

// Strong direction of a resolved type for the bracket rule; ON for none.
Bidi strongOf(Bidi t) { return t == Bidi::L ? Bidi::L : t == Bidi::R || t == Bidi::EN || t == Bidi::AN ? Bidi::R : Bidi::ON; }

// Paired brackets take the direction of what they enclose: the
// paragraph's when it is inside, else the opposite one when the text
// before the pair has it too.
void resolveBrackets(std::vector<Char>& cs, Bidi embedding, Bidi sos) {
    std::vector<std::pair<size_t, size_t>> pairs;
    std::vector<size_t> stack;
    for (size_t i = 0; i < cs.size(); ++i) {
        if (cs[i].type != Bidi::ON) continue;
        if (isOpening(cs[i].cp)) {
            // With 63 openers pending the search ends at the next one; pairs found up to then are
            // still resolved.
            if (stack.size() == 63) break;
            stack.push_back(i);
        } else if (const uint32_t open = openingOf(cs[i].cp)) {
            // The nearest matching opener wins, and the openers above it are dropped with it: in
            // "( [ )" the square bracket stays unpaired. A closer without a match leaves the stack
            // as it is.
            for (size_t k = stack.size(); k-- > 0;)
                if (cs[stack[k]].cp == open) {
                    pairs.emplace_back(stack[k], i);
                    stack.resize(k);
                    break;
                }
        }
    }
    // Pairs were recorded in the order they close. Sorted by opener, an outer pair is resolved
    // before the ones inside it, which may meet its bracket when they look back for a strong type.
    std::sort(pairs.begin(), pairs.end());
    for (const auto& [open, close] : pairs) {
        bool same = false, opposite = false;
        for (size_t k = open + 1; k < close; ++k) {
            const Bidi d = strongOf(cs[k].type);
            same |= d == embedding, opposite |= d != Bidi::ON && d != embedding;
        }
        // Nothing strong inside: the brackets stay ON and are settled with the other neutrals.
        if (!same && !opposite) continue;
        Bidi resolved = embedding;
        if (!same) {
            Bidi before = sos;
            for (size_t k = open; k-- > 0;)
                if (strongOf(cs[k].type) != Bidi::ON) {
                    before = strongOf(cs[k].type);
                    break;
                }
            if (before != embedding) resolved = before;
        }
        cs[open].type = cs[close].type = resolved;
    }
}

// The weak and neutral rules and the implicit levels of one paragraph.
void resolveLevels(std::vector<Char>& cs, uint8_t paragraph) {
    const Bidi sos = paragraph & 1 ? Bidi::R : Bidi::L;
    Bidi previous = sos, lastStrong = sos;
    for (Char& c : cs) {  // W1 (marks), W2 (numbers after Arabic letters), W3
        if (c.type == Bidi::NSM) c.type = previous;
        if (c.type == Bidi::EN && lastStrong == Bidi::AL) c.type = Bidi::AN;
        // Taken before AL becomes R below, so that a number after an Arabic letter can turn into
        // AN while one after a Hebrew letter stays EN.
        if (c.type == Bidi::L || c.type == Bidi::R || c.type == Bidi::AL) lastStrong = c.type;
        if (c.type == Bidi::AL) c.type = Bidi::R;
        previous = c.type;
    }
    for (size_t i = 1; i + 1 < cs.size(); ++i) {  // W4: one separator between numbers
        const Bidi a = cs[i - 1].type, b = cs[i + 1].type;
        if (cs[i].type == Bidi::ES && a == Bidi::EN && b == Bidi::EN) cs[i].type = Bidi::EN;
        // In "1,5" the comma becomes EN and the number stays whole; in "1,,5" neither comma has
        // numbers on both sides, so both stay separators.
        if (cs[i].type == Bidi::CS && a == b && (a == Bidi::EN || a == Bidi::AN)) cs[i].type = a;
    }
    for (size_t i = 0; i < cs.size();) {  // W5: terminators beside European numbers
        if (cs[i].type != Bidi::ET) { ++i; continue; }
        size_t j = i;
        while (j < cs.size() && cs[j].type == Bidi::ET) ++j;
        // One European number on either side is enough for the whole sequence, so both signs in
        // "$10%" become EN.
        if ((i > 0 && cs[i - 1].type == Bidi::EN) || (j < cs.size() && cs[j].type == Bidi::EN))
            for (size_t k = i; k < j; ++k) cs[k].type = Bidi::EN;
        i = j;
    }
    lastStrong = sos;
    for (Char& c : cs) {  // W6, W7
        if (c.type == Bidi::ES || c.type == Bidi::ET || c.type == Bidi::CS) c.type = Bidi::ON;
        // Runs after the terminators were resolved, so they follow their number here. In a
        // left-to-right paragraph leading digits become L too, as lastStrong starts from the
        // paragraph's direction.
        if (c.type == Bidi::EN && lastStrong == Bidi::L) c.type = Bidi::L;
        if (c.type == Bidi::L || c.type == Bidi::R) lastStrong = c.type;
    }
    resolveBrackets(cs, paragraph & 1 ? Bidi::R : Bidi::L, sos);
    auto direction = [](Bidi t) { return t == Bidi::L ? Bidi::L : Bidi::R; };  // numbers count as R
    auto neutral = [](Bidi t) { return t == Bidi::WS || t == Bidi::ON || t == Bidi::S || t == Bidi::B; };
    for (size_t i = 0; i < cs.size();) {  // N1, N2
        if (!neutral(cs[i].type)) { ++i; continue; }
        size_t j = i;
        while (j < cs.size() && neutral(cs[j].type)) ++j;
        const Bidi before = i > 0 ? direction(cs[i - 1].type) : sos, after = j < cs.size() ? direction(cs[j].type) : sos;
        // Neutrals between equal directions join them, otherwise they take the paragraph's: a
        // space between two Hebrew words is R, one between a Hebrew and a Latin word in a
        // left-to-right paragraph is L.
        const Bidi resolved = before == after ? before : sos;
        for (size_t k = i; k < j; ++k) cs[k].type = resolved;
        i = j;
    }
    for (Char& c : cs) {  // I1, I2
        const bool odd = paragraph & 1;
        // In a left-to-right paragraph L gets 0, R gets 1 and numbers 2; in a right-to-left one R
        // gets 1 and the rest 2.
        if (!odd) c.level = uint8_t(paragraph + (c.type == Bidi::R ? 1 : c.type == Bidi::AN || c.type == Bidi::EN ? 2 : 0));
        else c.level = uint8_t(paragraph + (c.type == Bidi::R ? 0 : 1));
    }
}

}  // namespace

std::vector<TextRun> textRuns(const char* utf8, size_t length) {
    hb_unicode_funcs_t* u = hb_unicode_funcs_get_default();
    std::vector<Char> cs = decode(utf8, length, u);
    if (cs.empty()) return {};
    std::vector<Bidi> original(cs.size());
    for (size_t i = 0; i < cs.size(); ++i) original[i] = cs[i].type;
    uint8_t paragraph = 0;
    // Digits are not strong, so "12" before a Hebrew word leaves the decision to the Hebrew. A
    // line without strong characters is left to right.
    for (const Char& c : cs)
        if (c.type == Bidi::L || strongRtl(c.type)) {
            paragraph = strongRtl(c.type) ? 1 : 0;
            break;
        }
    resolveLevels(cs, paragraph);
    // L1: trailing white space goes back to the paragraph's level.
    for (size_t i = cs.size(); i-- > 0 && (original[i] == Bidi::WS || original[i] == Bidi::S);) cs[i].level = paragraph;

    // Scripts: common and inherited characters take their run's script;
    // leading ones the first real script that follows.
    hb_script_t current = HB_SCRIPT_COMMON;
    for (Char& c : cs) {
        const bool common = c.script == HB_SCRIPT_COMMON || c.script == HB_SCRIPT_INHERITED || c.script == HB_SCRIPT_UNKNOWN;
        // True once at most, at the first real script; a line with none keeps the common script
        // throughout.
        if (!common && current == HB_SCRIPT_COMMON)
            for (Char& back : cs) {
                if (&back == &c) break;
                back.script = c.script;
            }
        if (!common) current = c.script;
        c.script = current;
    }

    std::vector<TextRun> runs;
    for (const Char& c : cs) {
        if (!runs.empty() && runs.back().level == c.level && runs.back().script == uint32_t(c.script)) {
            runs.back().length += c.length;
            continue;
        }
        runs.push_back({c.offset, c.length, uint32_t(c.script), c.level});
    }
    // L2: from the highest level to the lowest odd one, reverse every
    // sequence of runs at that level or higher.
    uint8_t highest = 0, lowestOdd = 255;
    for (const TextRun& r : runs) {
        highest = std::max(highest, r.level);
        if (r.level & 1) lowestOdd = std::min(lowestOdd, r.level);
    }
    // Runs at levels 0, 1, 2, 1 come out as first, fourth, third, second. Without an odd level
    // lowestOdd stays 255 and nothing moves. Only runs change places; the bytes within one stay in
    // logical order.
    for (int level = highest; level >= lowestOdd && level > 0; --level)
        for (size_t i = 0; i < runs.size();) {
            if (runs[i].level < level) { ++i; continue; }
            size_t j = i;
            while (j < runs.size() && runs[j].level >= level) ++j;
            std::reverse(runs.begin() + ptrdiff_t(i), runs.begin() + ptrdiff_t(j));
            i = j;
        }
    return runs;
}

}  // namespace kesto::platform::fonts
