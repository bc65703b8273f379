// Number <-> text conversions. The arithmetic is done in long double, the
// x87 format with a 64-bit mantissa in which the run-time keeps the FPU; the
// scaling factors are double constants, so that results match digit for
// digit what that precision gives. Each step is rounded by toExtended, to
// the x87's 64 significant bits where long double is wider.
#include "values/number_format.h"

#include <cmath>
#include <cstring>

#include "engine/extended.h"
#include "values/text_locale.h"

namespace kesto::values {
namespace {

using engine::toExtended;

// Scaling steps shared by formatting (x >= 1) and exponent parsing.
constexpr int kSteps = 9;
constexpr int kPowers[kSteps] = {256, 128, 64, 32, 16, 8, 4, 2, 1};
constexpr double kUp[kSteps] = {1e256, 1e128, 1e64, 1e32, 1e16, 1e8, 1e4, 100.0, 10.0};
constexpr double kDown[kSteps] = {1e-256, 1e-128, 1e-64, 1e-32, 1e-16, 1e-8, 1e-4, 0.01, 0.1};

// Scaling steps for x < 1: a test against 10^-k, then a factor 10^(k+1).
constexpr int kSmallSteps = 10;
constexpr double kSmallLimit[kSmallSteps] = {1e-256, 1e-128, 1e-64, 1e-32, 1e-16, 1e-8, 1e-4, 0.01, 0.1, 1.0};
constexpr double kSmallFactor[kSmallSteps] = {1e257, 1e129, 1e65, 1e33, 1e17, 1e9, 1e5, 1000.0, 100.0, 10.0};
constexpr int kSmallPowers[kSmallSteps] = {257, 129, 65, 33, 17, 9, 5, 3, 2, 1};

constexpr int kDigits = 15;

// "00" to "99": two digits a step halve the divisions.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes v's decimal digits backwards from end; returns the first digit.
char* writeUnsigned(char* end, uint32_t v) {
    // Four digits a step: the two pairs of each come from the remainder, so
    // only one division a step waits for the one before.
    while (v >= 10000) {
        const uint32_t low = v % 10000;
        v /= 10000;
        const uint32_t high = (low / 100) * 2, rest = (low % 100) * 2;
        end -= 4;
        end[0] = kDigitPairs[high];
        end[1] = kDigitPairs[high + 1];
        end[2] = kDigitPairs[rest];
        end[3] = kDigitPairs[rest + 1];
    }
    while (v >= 100) {
        const uint32_t pair = (v % 100) * 2;
        v /= 100;
        *--end = kDigitPairs[pair + 1];
        *--end = kDigitPairs[pair];
    }
    if (v >= 10) {
        *--end = kDigitPairs[v * 2 + 1];
        *--end = kDigitPairs[v * 2];
    } else {
        *--end = static_cast<char>('0' + v);
    }
    return end;
}

void writeFixedDigits(char* out, uint32_t v, int count) {
    for (int i = count - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
}

// x > 0 and finite: the scaled value v (about 1 <= v < 10) and exponent e.
long double scaleToOneDigit(long double v, int& e) {
    e = 0;
    if (v >= 1) {
        for (int i = 0; i < kSteps; ++i) {
            if (v >= static_cast<long double>(kUp[i])) {
                v = toExtended(v * static_cast<long double>(kDown[i]));
                e += kPowers[i];
            }
        }
    } else {
        for (int i = 0; i < kSmallSteps; ++i) {
            if (v < static_cast<long double>(kSmallLimit[i])) {
                v = toExtended(v * static_cast<long double>(kSmallFactor[i]));
                e -= kSmallPowers[i];
            }
        }
    }
    return v;
}

// The 15 significant digits of v (1 <= v < 10), rounded so that the binary
// error of decimal fractions does not show; may bump e.
void significantDigits(long double v, int& e, char* digits) {
    long double m = toExtended(toExtended(v * static_cast<long double>(1e7)) + static_cast<long double>(6e-8));
    if (m >= static_cast<long double>(1e8)) {
        m = toExtended(m * static_cast<long double>(0.1));
        e += 1;
    }
    auto high = static_cast<uint32_t>(m);
    auto low = static_cast<uint32_t>(toExtended((m - high) * static_cast<long double>(1e7)));
    writeFixedDigits(digits, high, 8);
    writeFixedDigits(digits + 8, low, 7);
}

int significantCount(const char* digits) {
    int n = kDigits;
    while (n > 1 && digits[n - 1] == '0') --n;
    return n;
}

// Lays out sign, digits and exponent; returns the text length.
int layOut(char* out, bool negative, const char* d, int n, int e, char sep) {
    char* p = out;
    if (negative) *p++ = '-';
    if (e >= 0 && e <= 14) {
        std::memcpy(p, d, static_cast<size_t>(e + 1));
        p += e + 1;
        if (n > e + 1) {
            *p++ = sep;
            std::memcpy(p, d + e + 1, static_cast<size_t>(n - e - 1));
            p += n - e - 1;
        }
    } else if (e >= -3 && e <= -1) {
        *p++ = '0';
        *p++ = sep;
        for (int i = 0; i < -e - 1; ++i) *p++ = '0';
        std::memcpy(p, d, static_cast<size_t>(n));
        p += n;
    } else {
        *p++ = d[0];
        if (n > 1) {
            *p++ = sep;
            std::memcpy(p, d + 1, static_cast<size_t>(n - 1));
            p += n - 1;
        }
        *p++ = 'e';
        if (e < 0) *p++ = '-';
        char digits[12];
        char* end = digits + sizeof digits;
        char* first = writeUnsigned(end, static_cast<uint32_t>(e < 0 ? -e : e));
        std::memcpy(p, first, static_cast<size_t>(end - first));
        p += end - first;
    }
    return static_cast<int>(p - out);
}

bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

long double parseHex(const char* s) {
    while (isSpaceOrTab(*s)) ++s;
    long double v = 0;
    for (int d; (d = hexValue(*s)) >= 0; ++s) v = toExtended(16 * v + d);
    return v;
}

long double parseBinary(const char* s) {
    while (isSpaceOrTab(*s)) ++s;
    long double v = 0;
    for (; *s == '0' || *s == '1'; ++s) v = toExtended(2 * v + (*s - '0'));
    return v;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads an exponent after "E"/"e" and scales v by it; returns the position
// after the exponent.
const char* applyExponent(const char* s, long double& v) {
    bool negative = false;
    for (;; ++s) {
        if (*s == '-') negative = !negative;
        else if (!isSpaceOrTab(*s) && *s != '+') break;
    }
    if (*s == 0) return s;  // the text ended: no exponent
    uint32_t digits = 0;    // wraps like the 32-bit accumulator it stands for
    for (; isDigit(*s); ++s) digits = digits * 10 + static_cast<uint32_t>(*s - '0');
    auto remaining = static_cast<int32_t>(digits);
    if (remaining == 0) return s;
    for (int i = 0; i < kSteps; ++i) {
        if (remaining >= kPowers[i]) {
            v = toExtended(v * static_cast<long double>(negative ? kDown[i] : kUp[i]));
            remaining -= kPowers[i];
        }
    }
    return s;
}

}  // namespace

Text formatInteger(int32_t v) {
    char buffer[12];
    char* end = buffer + sizeof buffer;
    uint32_t magnitude = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    char* first = writeUnsigned(end, magnitude);
    if (v < 0) *--first = '-';
    return Text::fromChars(first, static_cast<int32_t>(end - first));
}

Text formatHex8(uint32_t v) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    char buffer[8];
    for (int i = 7; i >= 0; --i, v >>= 4) buffer[i] = kHex[v & 15];
    return Text::fromChars(buffer, 8);
}

Text formatNumber(double x) {
    char buffer[kFormattedNumberMax];
    int32_t n;
    const char* first = formatNumberChars(x, buffer, n);
    return Text::fromChars(first, n);
}

int formatNumberScaled(double x, char sep, char* out) {
    const bool negative = x < 0;
    int e;
    long double v = scaleToOneDigit(std::fabs(static_cast<long double>(x)), e);
    char digits[kDigits];
    significantDigits(v, e, digits);
    return layOut(out, negative, digits, significantCount(digits), e, sep);
}

namespace {

// formatNumberChars for either separator source: the locale is asked only
// for numbers that may have a fraction.
template <class Separator>
const char* formatInto(double x, Separator separator, char* buffer, int32_t& n) {
    if (std::isinf(x)) {
        n = x > 0 ? 5 : 6;
        return x > 0 ? "1#INF" : "-1#INF";
    }
    if (x == 0 || std::isnan(x)) {
        n = 1;
        return "0";
    }
    // Whole numbers below 10^7 come out of the scaling as their plain digits
    // (the tests check every one), so they are written directly.
    const double magnitude = std::fabs(x);
    if (magnitude < kPlainIntegerLimit && static_cast<double>(static_cast<int32_t>(magnitude)) == magnitude) {
        char* end = buffer + kFormattedNumberMax;
        char* first = writeUnsigned(end, static_cast<uint32_t>(magnitude));
        if (x < 0) *--first = '-';
        n = static_cast<int32_t>(end - first);
        return first;
    }
    n = formatNumberScaled(x, separator(), buffer);
    return buffer;
}

}  // namespace

const char* formatNumberChars(double x, char sep, char* buffer, int32_t& n) {
    return formatInto(x, [sep] { return sep; }, buffer, n);
}

const char* formatNumberChars(double x, char* buffer, int32_t& n) {
    return formatInto(x, [] { return textlocale::decimalSeparator(); }, buffer, n);
}

Text formatNumber(double x, char sep) {
    char buffer[kFormattedNumberMax];
    int32_t n;
    const char* first = formatNumberChars(x, sep, buffer, n);
    return Text::fromChars(first, n);
}

long double parseNumber(const char* s) {
    if (!s) return 0;
    bool negative = false;
    for (;; ++s) {
        if (*s == '-') negative = !negative;
        else if (!isSpaceOrTab(*s) && *s != '+') break;
    }
    if (*s == '$') return parseHex(s + 1);  // the sign is not applied
    if (*s == '%') return parseBinary(s + 1);
    long double v = 0;
    for (; isDigit(*s); ++s) v = toExtended(toExtended(10 * v) + (*s - '0'));
    if (*s == '.' || *s == ',') {
        long double divisor = 1;
        for (++s; isDigit(*s); ++s) {
            divisor = toExtended(divisor * 10);
            v = toExtended(v + toExtended((*s - '0') / divisor));
        }
    }
    while (isSpaceOrTab(*s)) ++s;
    if (*s == 'E' || *s == 'e') s = applyExponent(s + 1, v);
    if (s[0] == '#' && s[1] == 'I' && s[2] == 'N' && s[3] == 'F' && (v == 1 || v == 0))
        return HUGE_VALL;  // "1#INF", "-1#INF" and "#INF" alike
    return negative ? -v : v;
}

}  // namespace kesto::values
