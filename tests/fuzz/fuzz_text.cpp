// Texts under arbitrary byte input: a program of edits run on two texts that
// share blocks, checked against std::string models after every step, plus
// number parsing and formatting of the raw input.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "values/number_format.h"
#include "values/text.h"

using kesto::values::Text;

namespace {

// Hands out the input byte by byte. Once the input is used up, byte() returns 0 without moving p,
// so a step that starts on the last bytes still runs to its end.
struct Reader {
    const uint8_t* p;
    size_t n;
    uint8_t byte() { return n ? (--n, *p++) : 0; }
    int32_t small() { return static_cast<int32_t>(static_cast<int8_t>(byte())); }  // -128..127
};

// Aborts instead of using assert, so a failed check stops the run in builds with NDEBUG too.
void check(bool ok) {
    if (!ok) std::abort();
}

// The lengths have to agree first, since the model's size bounds the memcmp. Zero bytes inside the
// text are compared like any others, and the terminator behind the last byte is checked
// separately.
void same(const Text& t, const std::string& model) {
    check(t.length() == static_cast<int32_t>(model.size()));
    check(std::memcmp(t.chars(), model.data(), model.size()) == 0);
    check(t.chars()[t.length()] == 0);
}

// Start is clamped before n, so n is cut to what follows the start and substr cannot throw. With 5
// bytes, start -3 and n 10 give 0 and 5; start 4 and n 3 give 4 and 1. A negative start does not
// shorten n.
std::string clampedMid(const std::string& s, int32_t start, int32_t n) {
    int32_t len = static_cast<int32_t>(s.size());
    start = start < 0 ? 0 : start > len ? len : start;
    n = n < 0 ? 0 : n > len - start ? len - start : n;
    return s.substr(static_cast<size_t>(start), static_cast<size_t>(n));
}

void step(Reader& r, Text* texts, std::string* models) {
    int which = r.byte() & 1;
    Text& t = texts[which];
    std::string& m = models[which];
    switch (r.byte() % 12) {
    case 0: {  // share the other text's block
        t = texts[1 - which];
        m = models[1 - which];
        break;
    }
    case 1: {
        uint8_t c = r.byte();
        t.appendChar(c);
        m += static_cast<char>(c);
        break;
    }
    case 2: {
        t.append(texts[1 - which]);
        m += models[1 - which];
        break;
    }
    case 3: {
        int32_t start = r.small(), n = r.small();
        std::string cut = clampedMid(m, start, n);
        same(t.midPart(start, n), cut);
        // clampedMid returns only the bytes, so the clamped start is worked out again; erase
        // throws on a position behind the end.
        int32_t s = start < 0 ? 0 : start > static_cast<int32_t>(m.size()) ? static_cast<int32_t>(m.size()) : start;
        t.deleteRange(start, n);
        m.erase(static_cast<size_t>(s), cut.size());
        break;
    }
    case 4: {
        int32_t n = r.small();
        if (n >= 0 && n <= t.length()) {
            t.setLength(n);
            m.resize(static_cast<size_t>(n));
        }
        break;
    }
    case 5: {
        // The two trims treat zero bytes differently: the left one stops at them, the right one
        // removes them. Bytes 0, 32, 'a', 32, 0 end up as 0, 32, 'a'.
        t.trimLeft();
        size_t i = 0;
        while (i < m.size() && static_cast<uint8_t>(m[i]) >= 1 && static_cast<uint8_t>(m[i]) <= 32) ++i;
        m.erase(0, i);
        t.trimRight();
        while (!m.empty() && static_cast<uint8_t>(m.back()) <= 32) m.pop_back();
        break;
    }
    case 6: {
        int32_t pos = r.small();
        // The result is pos moved left by the removed characters before it: "a*b?c" with pos 4
        // becomes "abc" and 2.
        int32_t got = t.stripFileNameChars(pos);
        std::string kept;
        int32_t before = 0;
        for (size_t i = 0; i < m.size(); ++i) {
            uint8_t c = static_cast<uint8_t>(m[i]);
            if (c < 32 || std::strchr("\"*/<>?|", c)) {
                if (static_cast<int32_t>(i) < pos) ++before;
            } else {
                kept += m[i];
            }
        }
        check(got == pos - before);
        m = kept;
        break;
    }
    case 7: {
        const Text& sub = texts[1 - which];
        size_t at = m.find(models[1 - which]);
        int32_t got = t.find(sub);
        // Byte-exact for needles of two bytes or more; a one-byte needle
        // stops at the first zero byte.
        if (sub.length() != 1) check(got == (at == std::string::npos ? -1 : static_cast<int32_t>(at)));
        else check(got == -1 || t.charAt(got) == sub.charAt(0));
        break;
    }
    case 8: {
        uint8_t b = r.byte();
        size_t at = m.rfind(static_cast<char>(b));
        check(t.findCharFromEnd(b) == (at == std::string::npos ? -1 : static_cast<int32_t>(at)));
        break;
    }
    case 9: {
        int32_t n = r.small();
        Text line = t.line(n);
        check(line.find(Text::fromChars("\r\n", 2)) < 0);
        check(t.lineCount() >= 0);
        break;
    }
    case 10: {
        uint8_t v = r.byte();
        t.appendTwoDigits(v);
        // Values above 99 count as 99: 7 adds "07", 200 adds "99".
        int32_t c = v > 99 ? 99 : v;
        m += static_cast<char>('0' + c / 10);
        m += static_cast<char>('0' + c % 10);
        break;
    }
    default: {
        t.toUpper();  // stays the same length
        check(t.length() == static_cast<int32_t>(m.size()));
        // Case mapping is not modelled: the result is taken over, but only after the length check,
        // which would otherwise compare the text with itself.
        m.assign(t.chars(), static_cast<size_t>(t.length()));
        break;
    }
    }
    // Both texts are compared, as an edit written into a shared block would show up in the one not
    // edited.
    same(texts[0], models[0]);
    same(texts[1], models[1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The copy supplies the terminating zero that the raw input lacks.
    std::string raw(reinterpret_cast<const char*>(data), size);
    long double v = kesto::values::parseNumber(raw.c_str());
    double x = static_cast<double>(v);
    Text formatted = kesto::values::formatNumber(x, ',');
    check(formatted.length() > 0 && formatted.length() <= 24);
    if (std::isfinite(x) && x != 0) {
        double back = static_cast<double>(kesto::values::parseNumber(formatted.chars()));
        // 15 digits hold every double but the denormals; the largest ones may
        // read back as infinity (1,79769313486232e308 is above the maximum).
        bool extreme = std::fabs(x) < 1e-300 || (std::isinf(back) && std::fabs(x) > 1.7e308);
        check(extreme || std::fabs(back - x) <= std::fabs(x) * 1e-14);
    }

    Text texts[2];
    std::string models[2];
    Reader r{data, size};
    for (int i = 0; i < 64 && r.n; ++i) step(r, texts, models);
    return 0;
}
