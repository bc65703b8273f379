// Packed-image and XCD codecs: the encoder's exact choices against bytes
// worked out by hand, round trips over random and structured data, and the
// decoders' stops on short, damaged and oversized streams. Buffers are sized
// exactly on the heap so that the address sanitizer sees any overrun.
#include "container/packing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace kesto::pack {
namespace {

using Bytes = std::vector<uint8_t>;

// A heap block of exactly the given bytes: reading one past it is an error
// the sanitizer reports (a vector might carry spare capacity).
struct ExactBuffer {
    explicit ExactBuffer(const Bytes& bytes) : size(bytes.size()), data(new uint8_t[size == 0 ? 1 : size]) {
        std::copy(bytes.begin(), bytes.end(), data.get());
    }
    ExactBuffer(std::size_t n, uint8_t fill) : size(n), data(new uint8_t[n == 0 ? 1 : n]) {
        std::fill_n(data.get(), n, fill);
    }
    Bytes bytes() const { return Bytes(data.get(), data.get() + size); }
    // Must stay declared before data: members are initialised in declaration order, and both
    // constructors take the length of the allocation from size.
    std::size_t size;
    std::unique_ptr<uint8_t[]> data;
};

// Packs into a heap block of packImageBound(n) bytes, so an encoder that writes past its own bound
// is caught by the sanitizer, then cuts the copy down to the length the encoder returned. Callers
// get the stream without the unused tail.
Bytes packImageBytes(const Bytes& src, int32_t w) {
    int32_t n = static_cast<int32_t>(src.size());
    ExactBuffer out(packImageBound(n), 0);
    std::size_t len = packImage(out.data.get(), src.data(), n, w);
    EXPECT_LE(len, packImageBound(n));
    Bytes packed = out.bytes();
    packed.resize(len);
    return packed;
}

// Returns the whole destination, so bytes that the decoder left alone still show the fill value;
// the stop tests depend on that. A negative n gives an empty block but reaches the decoder
// unchanged.
Bytes unpackImageBytes(const Bytes& packed, int32_t n, int32_t w, uint8_t fill = 0xCD) {
    ExactBuffer in(packed);
    ExactBuffer out(static_cast<std::size_t>(std::max(n, 0)), fill);
    unpackImage(out.data.get(), in.data.get(), in.size, n, w);
    return out.bytes();
}

// Lists the codes of a packed-image stream: "L<byte>" literal, "P<k>" k copies
// of the previous byte, "B" the byte two back, "R<k>" k row copies, "W" the
// byte w - 1 back. Tells the encoder's choices apart where bytes would hide them.
std::vector<std::string> imageCodes(const Bytes& s) {
    std::vector<std::string> codes;
    std::size_t pos = 0;
    uint32_t word = 0;
    int left = 0;
    // Takes the next control bit, low bit first. A fresh 16-bit word is read from the current
    // position when the last is used up, so words and data bytes share one position and lie in the
    // order in which the codes need them.
    auto bit = [&]() -> int {
        if (left == 0) {
            if (pos + 2 > s.size()) throw std::runtime_error("stream ends inside a code");
            word = s[pos] | s[pos + 1] << 8;
            pos += 2;
            left = 16;
        }
        --left;
        int b = word & 1;
        word >>= 1;
        return b;
    };
    for (;;) {
        // The stream may end with the last word fully used, as with 16 literals, where no padding
        // bit is left to signal the end.
        if (left == 0 && pos >= s.size()) break;
        if (bit() == 0) {
            if (pos >= s.size()) break;  // padding zeros of the last word
            codes.push_back("L" + std::to_string(s[pos++]));
            continue;
        }
        int row = bit(), longer = bit();
        std::string kind = row ? "R" : "P";
        if (!longer) {
            codes.push_back(kind + "1");
            continue;
        }
        int k = bit() | bit() << 1 | bit() << 2;
        // A run of one has its own three-bit code, so the value 1 is free to mean a single copy
        // from another distance: W for rows, B otherwise. The value 0 stands for 22, and 2 to 7
        // stand for themselves.
        if (k == 1) codes.push_back(row ? "W" : "B");
        else codes.push_back(kind + std::to_string(k == 0 ? 22 : k));
    }
    return codes;
}

std::vector<std::string> repeat(const std::string& code, int times) { return std::vector<std::string>(times, code); }

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes ascending(int n, int start = 0) {
    Bytes b(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) b[static_cast<std::size_t>(i)] = static_cast<uint8_t>(start + i);
    return b;
}

// ------------------------------------------------------- packImage bytes

struct HandPacked {
    const char* what;
    Bytes src;
    int32_t w;
    Bytes expected;
};

// The first case traced: one literal bit 0, twice 1 0 1 000 for a run of 22, then 1 0 1 101 for a
// run of 5. Sixteen of the 19 bits fill the word 0xA28A, stored as 0x8A, 0xA2; the data byte 0xAB
// follows, and the last bits 1 0 1 form the second word 0x0005.
TEST(PackImage, WritesTheEncodersCodesBitForBit) {
    const HandPacked cases[] = {
        // literal, runs of 22, 22, then 5 (its code straddles two words)
        {"one repeated byte", Bytes(50, 0xAB), 50, {0x8A, 0xA2, 0xAB, 0x05, 0x00}},
        {"run of exactly 8 is 7 and 1", Bytes(9, 0x11), 0, {0xFA, 0x00, 0x11}},
        {"two back", {1, 2, 1}, 3, {0x34, 0x00, 0x01, 0x02}},
        {"w - 1 back once the first row is done", {1, 2, 3, 4, 2}, 4, {0xF0, 0x00, 0x01, 0x02, 0x03, 0x04}},
        {"row run of 4", {1, 2, 1, 2, 1, 2}, 2, {0x9C, 0x00, 0x01, 0x02}},
        {"single row copy, then literal", {1, 2, 1, 3}, 2, {0x0C, 0x00, 0x01, 0x02, 0x03}},
        {"row run of 22", {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2}, 2,
         {0x1C, 0x00, 0x01, 0x02}},
        // 15 literal bits, then the 6-bit code splits: 1 bit closes the word
        {"two back across a word boundary", [] { Bytes b = ascending(15); b.push_back(13); return b; }(), 0,
         [] { Bytes e = {0x00, 0x80}; Bytes l = ascending(15); e.insert(e.end(), l.begin(), l.end());
              // The code for two back is 1 0 1 1 0 0. Its first bit is bit 15 of the first word,
              // hence 0x80, and the remaining 0 1 1 0 0 give 6 in a second word that follows the
              // 15 data bytes.
              e.insert(e.end(), {0x06, 0x00}); return e; }()},
        // the 17th literal opens a word after the 16 queued data bytes
        {"second word after the first word's data", ascending(17), 0,
         [] { Bytes e = {0x00, 0x00}; Bytes l = ascending(16); e.insert(e.end(), l.begin(), l.end());
              e.insert(e.end(), {0x00, 0x00, 16}); return e; }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(packImageBytes(c.src, c.w), c.expected);
        // Decodes the hand-worked bytes instead of the encoder's output, so an error shared by
        // encoder and decoder cannot cancel out.
        EXPECT_EQ(unpackImageBytes(c.expected, static_cast<int32_t>(c.src.size()), c.w), c.src);
    }
}

// 15 literals and a 6-bit code need one byte more than n + 2 * ceil(n / 16).
TEST(PackImage, BoundCoversTheOneByteOverAllLiterals) {
    Bytes src = ascending(15);
    src.push_back(13);
    Bytes packed = packImageBytes(src, 0);
    EXPECT_EQ(packed.size(), 19u);
    // For 16 source bytes the plain formula gives 16 + 2 * 1 = 18, while this stream holds 15 data
    // bytes and two control words, 15 + 4 = 19.
    EXPECT_GT(packed.size(), src.size() + 2 * ((src.size() + 15) / 16));
    EXPECT_LE(packed.size(), packImageBound(16));
}

TEST(PackImage, AllLiteralsTakeNPlusTwoBytesPerSixteen) {
    // Ascending bytes repeat no neighbour and nothing two back.
    for (int n : {1, 2, 15, 16, 17, 31, 32, 33, 255, 256, 1000}) {
        SCOPED_TRACE(n);
        Bytes packed = packImageBytes(ascending(n), n);
        std::vector<std::string> codes = imageCodes(packed);
        EXPECT_EQ(packed.size(), static_cast<std::size_t>(n) + 2 * ((n + 15) / 16));
        EXPECT_TRUE(std::all_of(codes.begin(), codes.end(), [](const std::string& c) { return c[0] == 'L'; }));
    }
}

// ------------------------------------------------------ packImage choices

struct CodeCase {
    const char* what;
    Bytes src;
    int32_t w;
    std::vector<std::string> codes;
};

// Thirty-two identical rows of 32 bytes, values 40 to 71: 32 literals, then 992 row copies, which
// is 45 runs of 22 and one of 2.
Bytes equalRowsIcon() {
    Bytes icon;
    for (int row = 0; row < 32; ++row) {
        Bytes r = ascending(32, 40);
        icon.insert(icon.end(), r.begin(), r.end());
    }
    return icon;
}

std::vector<std::string> literalsOf(const Bytes& b) {
    std::vector<std::string> codes;
    for (uint8_t x : b) codes.push_back("L" + std::to_string(x));
    return codes;
}

// Runs are split greedily: 22 while that many repeats remain, otherwise at most 7. The 1023
// repeats of the first case are 46 * 22 = 1012, then 7 and 4; 21 repeats do not reach the long
// code and become three sevens. Where the previous byte and the row back match equally far, the
// previous byte wins, and B or W appears where neither gives a run.
TEST(PackImage, ChoosesCodesAsTheRunTimeEncoder) {
    // In the last case byte 4 is reached after three codes, L7, P2 and L2, so a row run is not yet
    // open to it and B is chosen; with four codes done, R3 covers the remaining bytes. Counting
    // bytes instead would give R4 there.
    const CodeCase cases[] = {
        {"1024 equal bytes: literal and runs of 22", Bytes(1024, 9), 32,
         concat({{"L9"}, repeat("P22", 46), {"P7", "P4"}})},
        {"8 repeats: 7 then a single", Bytes(9, 9), 0, {"L9", "P7", "P1"}},
        {"21 repeats: 7, 7, 7", Bytes(22, 9), 0, {"L9", "P7", "P7", "P7"}},
        {"23 repeats: 22 then a single", Bytes(24, 9), 0, {"L9", "P22", "P1"}},
        {"equal rows: first row literal, then row runs", equalRowsIcon(), 32,
         concat({literalsOf(ascending(32, 40)), repeat("R22", 45), {"R2"}})},
        {"equal runs go to the previous byte", {3, 1, 3, 3, 5}, 3, {"L3", "L1", "B", "P1", "L5"}},
        {"longer row run wins", {3, 1, 3, 3, 1}, 3, {"L3", "L1", "B", "R2"}},
        {"two back is tried before w - 1 back", {1, 2, 2, 4, 2}, 4, {"L1", "L2", "P1", "L4", "B"}},
        // The first row ends after w codes, not w bytes: byte 4 is still
        // coded without row references.
        {"a run counts as one code of the first row", {7, 7, 7, 2, 7, 7, 7, 2}, 4, {"L7", "P2", "L2", "B", "R3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes packed = packImageBytes(c.src, c.w);
        EXPECT_EQ(imageCodes(packed), c.codes);
        EXPECT_EQ(unpackImageBytes(packed, static_cast<int32_t>(c.src.size()), c.w), c.src);
    }
}

TEST(PackImage, WidthsWithoutRowsUseNoRowCodes) {
    Bytes rows;
    for (int r = 0; r < 8; ++r) {
        Bytes row = {5, 1, 7, 2, 8, 3};
        rows.insert(rows.end(), row.begin(), row.end());
    }
    int32_t n = static_cast<int32_t>(rows.size());
    // Guards against an empty comparison: with width 6 the repeats are found as row copies, with
    // width n the data is 48 plain literals.
    ASSERT_NE(imageCodes(packImageBytes(rows, 6)), imageCodes(packImageBytes(rows, n)));  // rows do help
    // The listed widths are at most 1 or at least n, and they must be treated alike, giving the
    // same bytes as width n. Such a width must not be used as a distance to look back.
    for (int32_t w : {-5, 0, 1, n, n + 1, 100000}) {
        SCOPED_TRACE(w);
        Bytes packed = packImageBytes(rows, w);
        EXPECT_EQ(packed, packImageBytes(rows, n));
        for (const std::string& c : imageCodes(packed)) EXPECT_TRUE(c[0] != 'R' && c[0] != 'W') << c;
        EXPECT_EQ(unpackImageBytes(packed, n, w), rows);
    }
}

TEST(PackImage, NothingToPack) {
    uint8_t dst[4] = {7, 7, 7, 7};
    uint8_t src[1] = {1};
    EXPECT_EQ(packImage(dst, src, 0, 5), 0u);
    EXPECT_EQ(packImage(dst, src, -3, 5), 0u);
    EXPECT_EQ(dst[0], 7);
}

// ------------------------------------------------------------ round trips

// Picture-like data: flat areas, gradients, noise and repeated rows.
Bytes structured(std::mt19937& rng, int n, int w) {
    Bytes b(static_cast<std::size_t>(n));
    int kind = static_cast<int>(rng() % 4);
    for (int i = 0; i < n; ++i) {
        int x = w > 0 ? i % w : i, y = w > 0 ? i / w : 0;
        uint8_t v = 0;
        switch (kind) {
            case 0: v = static_cast<uint8_t>(rng() % 3); break;               // few values
            case 1: v = static_cast<uint8_t>((x / 5 + y / 3) % 7); break;     // blocks
            case 2: v = static_cast<uint8_t>(x * 3); break;                   // equal rows
            default: v = static_cast<uint8_t>(rng() % 8 ? x / 4 : rng()); break;  // rows with noise
        }
        b[static_cast<std::size_t>(i)] = v;
    }
    return b;
}

TEST(PackImage, RoundTripsAnyBytesWithAnyWidth) {
    std::mt19937 rng(20240611);
    const int sizes[] = {1, 2, 3, 4, 5, 7, 16, 17, 31, 32, 33, 64, 100, 1024, 4097};
    for (int n : sizes) {
        // The last width is drawn from 0 to n + 1. For small n some entries coincide, as n - 1 and
        // 0 do for n = 1; with 15 sizes, 11 widths and 6 trials this makes 990 round trips.
        const int32_t widths[] = {-1, 0, 1, 2, 3, 4, 32, n - 1, n, n + 1, static_cast<int32_t>(rng() % (n + 2))};
        for (int32_t w : widths) {
            for (int trial = 0; trial < 6; ++trial) {
                Bytes src(static_cast<std::size_t>(n));
                if (trial == 0) {
                    for (auto& b : src) b = static_cast<uint8_t>(rng());
                } else {
                    src = structured(rng, n, w);
                }
                SCOPED_TRACE(testing::Message() << "n=" << n << " w=" << w << " trial=" << trial);
                ASSERT_EQ(unpackImageBytes(packImageBytes(src, w), n, w), src);
            }
        }
    }
}

// ------------------------------------------------------ unpackImage stops

// The encoder as its rules read, one code and one comparison at a time; the
// real one decides most bytes from masks of 64 comparisons and writes blocks
// of literals at once.
Bytes packImagePlainly(const Bytes& src, int32_t w) {
    const auto n = static_cast<int32_t>(src.size());
    Bytes out;
    if (n <= 0) return out;
    if (w <= 1 || w > n) w = n;
    std::size_t wordAt = 0;
    int used = 16;
    auto bits = [&](uint32_t value, int count) {
        for (int k = 0; k < count; ++k) {
            if (used == 16) {
                wordAt = out.size();
                out.insert(out.end(), {0, 0});
                used = 0;
            }
            if (value >> k & 1) out[wordAt + static_cast<std::size_t>(used / 8)] |= static_cast<uint8_t>(1 << (used % 8));
            ++used;
        }
    };
    int32_t i = 0;
    auto literal = [&] {
        bits(0, 1);
        out.push_back(src[static_cast<std::size_t>(i++)]);
    };
    auto at = [&](int32_t k) { return src[static_cast<std::size_t>(k)]; };
    auto run = [&](int32_t back) {
        int32_t r = 0;
        while (i + r < n && at(i + r) == at(i + r - back)) ++r;
        return r;
    };
    auto writeRun = [&](int32_t count, uint32_t single, uint32_t longCode) {
        i += count;
        while (count > 0) {
            if (count == 1) {
                bits(single, 3);
                return;
            }
            const int32_t m = count >= 22 ? 22 : std::min(count, 7);
            bits(m == 22 ? longCode : longCode + 8 * static_cast<uint32_t>(m), 6);
            count -= m;
        }
    };
    literal();
    for (int32_t codes = 1; codes < w && i < n; ++codes) {
        if (const int32_t r = run(1); r >= 1) writeRun(r, 1, 5);
        else if (i >= 2 && at(i) == at(i - 2)) bits(13, 6), ++i;
        else literal();
    }
    while (i < n) {
        const int32_t r = run(1), u = run(w);
        if (r == 0 && u == 0) {
            if (at(i) == at(i - 2)) bits(13, 6), ++i;
            else if (at(i) == at(i - (w - 1))) bits(15, 6), ++i;
            else literal();
        } else if (r >= u) {
            writeRun(r, 1, 5);
        } else {
            writeRun(u, 3, 7);
        }
    }
    return out;
}

Bytes packImageOnBytes(ImagePackPath path, const Bytes& src, int32_t w) {
    const auto n = static_cast<int32_t>(src.size());
    ExactBuffer in(src), out(packImageBound(n), 0);
    Bytes packed = out.bytes();
    packed.resize(packImageOn(path, out.data.get(), in.data.get(), n, w));
    std::copy_n(out.data.get(), packed.size(), packed.begin());
    return packed;
}

// Byte for byte the plain encoder's stream on every way of packing this
// machine has, on textures of few shades (where a byte's code is looked up
// from its comparisons, or eight codes are gathered at once), noise (blocks
// of literals), flat areas and equal rows (runs, also past the 64 bytes
// compared at once), at widths from none to wider than the data.
TEST(PackImage, WritesWhatThePlainEncoderWrites) {
    std::vector<ImagePackPath> paths;
    for (ImagePackPath path :
         {ImagePackPath::Bytes, ImagePackPath::Masks, ImagePackPath::Groups, ImagePackPath::Groups512})
        if (imagePackPathAvailable(path)) paths.push_back(path);
    std::mt19937 rng(4242);
    for (int trial = 0; trial < 600; ++trial) {
        const int32_t n = 1 + static_cast<int32_t>(rng() % (trial % 3 == 0 ? 6000 : 400));
        const int32_t w = trial % 7 == 0   ? static_cast<int32_t>(rng() % 5)
                          : trial % 5 == 0 ? static_cast<int32_t>(rng() % 800)
                                           : static_cast<int32_t>(rng() % 130);
        Bytes src(static_cast<std::size_t>(n));
        const uint32_t shades = 1 + rng() % 7;
        const int kind = static_cast<int>(rng() % 4);
        for (int32_t k = 0; k < n; ++k) {
            uint8_t v;
            switch ((kind + k / 500) % 4) {  // areas of different kinds in one image
                case 0: v = static_cast<uint8_t>(rng() % shades); break;
                case 1: v = static_cast<uint8_t>(rng()); break;
                case 2: v = static_cast<uint8_t>(w > 0 ? (k % w) / 9 : k / 40); break;
                default: v = static_cast<uint8_t>(rng() % 16 ? 3 : rng() % shades); break;
            }
            src[static_cast<std::size_t>(k)] = v;
        }
        const Bytes expected = packImagePlainly(src, w);
        SCOPED_TRACE(testing::Message() << "trial=" << trial << " n=" << n << " w=" << w << " kind=" << kind);
        ASSERT_EQ(packImageBytes(src, w), expected);
        for (ImagePackPath path : paths) {
            SCOPED_TRACE(testing::Message() << "path=" << static_cast<int>(path));
            ASSERT_EQ(packImageOnBytes(path, src, w), expected);
        }
    }
}

TEST(UnpackImage, TruncatedStreamFillsAPrefixAndLeavesTheRest) {
    std::mt19937 rng(7);
    Bytes src = structured(rng, 300, 20);
    // Masking keeps values at 127 or below, so the first 0xCD (205) in the output marks where
    // decoding stopped.
    for (auto& b : src) b &= 0x7F;  // never the fill byte
    Bytes packed = packImageBytes(src, 20);
    std::size_t lastFilled = 0;
    for (std::size_t len = 0; len <= packed.size(); ++len) {
        SCOPED_TRACE(len);
        Bytes out = unpackImageBytes(Bytes(packed.begin(), packed.begin() + static_cast<long>(len)), 300, 20);
        auto filled = static_cast<std::size_t>(std::find(out.begin(), out.end(), 0xCD) - out.begin());
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + static_cast<long>(filled), src.begin()));
        EXPECT_TRUE(std::all_of(out.begin() + static_cast<long>(filled), out.end(), [](uint8_t b) { return b == 0xCD; }));
        EXPECT_GE(filled, lastFilled);  // more stream never yields less output
        lastFilled = filled;
    }
    EXPECT_EQ(lastFilled, src.size());
}

TEST(UnpackImage, ReferenceBeforeTheStartEndsDecoding) {
    struct Case {
        const char* what;
        Bytes stream;
        int32_t n, w;
        Bytes expected;
    };
    const uint8_t F = 0xCD;
    // Bits run from the low end of the first word. 0x1A is a literal, then 1 0 1 1 0 0 for two
    // back: after one byte there is nothing there, so decoding ends and the zero bits behind it do
    // not turn 0xBB into a literal. 0x7A is a literal and a run of 7, of which 3 copies fit when n
    // is 4.
    const Case cases[] = {
        {"previous byte with no output yet", {0x01, 0x00}, 4, 0, {F, F, F, F}},
        {"run of 22 with no output yet", {0x05, 0x00}, 4, 0, {F, F, F, F}},
        {"two back after one byte", {0x1A, 0x00, 0xAA, 0xBB}, 4, 0, {0xAA, F, F, F}},
        {"row back inside the first row", {0x06, 0x00, 0xAA}, 8, 4, {0xAA, F, F, F, F, F, F, F}},
        {"w - 1 back inside the first row", {0x1E, 0x00, 0xAA}, 8, 4, {0xAA, F, F, F, F, F, F, F}},
        {"w - 1 back without rows", {0x1E, 0x00, 0xAA}, 4, 0, {0xAA, F, F, F}},
        {"run of 7 cut at n", {0x7A, 0x00, 0xAA}, 4, 0, {0xAA, 0xAA, 0xAA, 0xAA}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(unpackImageBytes(c.stream, c.n, c.w), c.expected);
    }
    EXPECT_NO_FATAL_FAILURE(unpackImage(nullptr, nullptr, 0, 0, 0));
}

// The decoder as the format states it, one bit at a time with every read
// checked; the real one takes whole words and blocks of literals.
void unpackImagePlainly(uint8_t* dst, const Bytes& s, int32_t n, int32_t w) {
    if (w <= 1 || w > n) w = n;
    std::size_t at = 0;
    uint32_t word = 0;
    int left = 0;
    auto bit = [&](uint32_t& b) {
        if (left == 0) {
            if (s.size() - at < 2) return false;
            word = s[at] | s[at + 1] << 8;
            at += 2;
            left = 16;
        }
        b = word & 1;
        word >>= 1;
        --left;
        return true;
    };
    int32_t pos = 0;
    while (pos < n) {
        uint32_t b, row, longer;
        if (!bit(b)) return;
        if (b == 0) {
            if (at >= s.size()) return;
            dst[pos++] = s[at++];
            continue;
        }
        if (!bit(row) || !bit(longer)) return;
        int32_t back = row ? w : 1, count = 1;
        if (longer) {
            uint32_t k = 0;
            for (int i = 0; i < 3; ++i) {
                if (!bit(b)) return;
                k |= b << i;
            }
            if (k == 0) count = 22;
            else if (k == 1) back = row ? w - 1 : 2;
            else count = static_cast<int32_t>(k);
        }
        if (back <= 0 || back > pos) return;
        for (int32_t i = 0; i < count && pos < n; ++i, ++pos) dst[pos] = dst[pos - back];
    }
}

// Random streams (well formed or not, cut anywhere) decode as the plain
// decoder decodes them, down to the bytes left untouched after a stop.
TEST(UnpackImage, AgreesWithThePlainDecoderOnAnyStream) {
    std::mt19937 rng(991);
    for (int trial = 0; trial < 3000; ++trial) {
        const int32_t n = 1 + static_cast<int32_t>(rng() % (trial % 4 == 0 ? 5000 : 300));
        const int32_t w = static_cast<int32_t>(rng() % 70) - 2;
        Bytes stream;
        if (trial % 2 == 0) {
            // Packed data with a damaged byte or a cut, so that references
            // and literal blocks meet every boundary.
            stream = packImageBytes(structured(rng, n, w), w);
            if (!stream.empty() && trial % 3 == 0) stream[rng() % stream.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
            if (trial % 5 == 0) stream.resize(rng() % (stream.size() + 1));
        } else {
            // Bits weighted towards references, with literal runs between.
            stream.resize(rng() % 400);
            const uint32_t mask = rng() % 2 ? 0xFFu : rng() % 3 ? 0x55u : 0x01u;
            for (auto& b : stream) b = static_cast<uint8_t>(rng() & 0xFF) | static_cast<uint8_t>(rng() & mask);
        }
        SCOPED_TRACE(testing::Message() << "trial=" << trial << " n=" << n << " w=" << w);
        Bytes expected(static_cast<std::size_t>(n), 0xCD);
        unpackImagePlainly(expected.data(), stream, n, w);
        ASSERT_EQ(unpackImageBytes(stream, n, w), expected);
    }
}

// Wide images of fine texture, where literals go out in blocks whose spare
// bytes later codes overwrite: cut or damaged anywhere, the bytes past the
// stop must still be the ones the buffer held.
TEST(UnpackImage, AgreesWithThePlainDecoderOnWideTexturedImages) {
    std::mt19937 rng(515);
    for (int trial = 0; trial < 120; ++trial) {
        const int32_t w = std::array<int32_t, 4>{64, 97, 320, 640}[static_cast<std::size_t>(trial % 4)];
        const int32_t n = w * (8 + static_cast<int32_t>(rng() % 24));
        Bytes src(static_cast<std::size_t>(n));
        const uint32_t shades = 2 + rng() % 6;
        for (auto& b : src) b = static_cast<uint8_t>(rng() % 5 ? rng() % shades : rng());  // textured, some noise
        Bytes stream = packImageBytes(src, w);
        if (trial % 3 == 1) stream.resize(stream.size() / 4 + rng() % (stream.size() / 2));
        if (trial % 3 == 2) stream[stream.size() / 8 + rng() % (stream.size() / 2)] ^= static_cast<uint8_t>(1 + rng() % 255);
        SCOPED_TRACE(testing::Message() << "trial=" << trial << " n=" << n << " w=" << w << " len=" << stream.size());
        Bytes expected(static_cast<std::size_t>(n), 0xCD);
        unpackImagePlainly(expected.data(), stream, n, w);
        ASSERT_EQ(unpackImageBytes(stream, n, w), expected);
        if (trial % 3 == 0) {
            EXPECT_EQ(expected, src);
        }
    }
    // Cut at every length: some cuts stop the stream right after a block
    // whose spare bytes no later code covers.
    for (const int32_t w : {64, 640}) {
        const int32_t n = w * 12;
        Bytes src(static_cast<std::size_t>(n));
        for (auto& b : src) b = static_cast<uint8_t>(rng() % 3 ? rng() % 4 : rng());
        const Bytes stream = packImageBytes(src, w);
        for (std::size_t len = 0; len <= stream.size(); ++len) {
            const Bytes cut(stream.begin(), stream.begin() + static_cast<long>(len));
            Bytes expected(static_cast<std::size_t>(n), 0xCD);
            unpackImagePlainly(expected.data(), cut, n, w);
            ASSERT_EQ(unpackImageBytes(cut, n, w), expected) << "w=" << w << " len=" << len;
        }
    }
}

// ------------------------------------------------------------ XCD streams

// Builds XCD streams from the bits and bytes in the order a reader takes
// them; a control word goes in where its first bit is needed.
class XcdStream {
public:
    // Starts a new word when a bit finds the current one full, not when the sixteenth bit is
    // written, so data bytes added in between come first in the stream. The position is kept as an
    // index because growth of out_ would invalidate a pointer.
    XcdStream& bits(const std::string& text) {
        for (char ch : text) {
            if (ch == ' ') continue;
            if (used_ == 16) {
                wordPos_ = out_.size();
                out_.insert(out_.end(), {0, 0});
                used_ = 0;
            }
            if (ch == '1') out_[wordPos_ + used_ / 8] |= static_cast<uint8_t>(1 << (used_ % 8));
            ++used_;
        }
        return *this;
    }
    XcdStream& byte(uint8_t b) {
        out_.push_back(b);
        return *this;
    }
    // The bit goes in first: it may open a new control word, which must precede the data byte.
    XcdStream& literal(uint8_t b) { return bits("0").byte(b); }
    // A match flag, the escape code of the length and the escape byte 255, which ends the stream
    // instead of giving a length; no distance follows.
    XcdStream& end() { return bits("1 1110").byte(255); }
    const Bytes& bytes() const { return out_; }

private:
    Bytes out_;
    std::size_t wordPos_ = 0;
    int used_ = 16;
};

struct XcdRun {
    XcdResult result;
    Bytes out;
};

XcdRun runXcd(const Bytes& stream, std::size_t dstSize, uint8_t fill = 0xEE) {
    ExactBuffer in(stream);
    ExactBuffer out(dstSize, fill);
    XcdResult r = unpackXcd(out.data.get(), dstSize, in.data.get(), in.size);
    return {r, out.bytes()};
}

TEST(UnpackXcd, LengthClasses) {
    struct Case {
        const char* bits;
        int escape;  // the data byte after the escape, or -1
        std::size_t length;
    };
    // A code is one bit and then ones closed by 0: with ten ones the length is 2 * 10 + 1 plus the
    // first bit, 21 or 22. Eleven ones need no closing 0, and 1110 is the escape, giving 25 plus
    // the next byte: 254 gives 279, while 255 is kept for the end marker.
    const Case cases[] = {
        {"00", -1, 2},          {"10", -1, 3},          {"010", -1, 4},         {"110", -1, 5},
        {"0110", -1, 6},        {"01110", -1, 7},       {"11110", -1, 8},       {"0 1111111111 0", -1, 21},
        {"1 1111111111 0", -1, 22}, {"0 11111111111", -1, 23}, {"1 11111111111", -1, 24},
        {"1110", 0, 25},        {"1110", 100, 125},     {"1110", 254, 279},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " escape " << c.escape);
        XcdStream s;
        s.literal('A').bits("1").bits(c.bits);
        if (c.escape >= 0) s.byte(static_cast<uint8_t>(c.escape));
        // Length 2 carries no high part of the distance, so its low byte comes straight after the
        // length code.
        if (c.length != 2) s.bits("1");  // h = 0
        s.byte(1).literal('B').end();
        XcdRun run = runXcd(s.bytes(), 400);
        Bytes expected(c.length + 1, 'A');
        expected.push_back('B');
        ASSERT_TRUE(run.result.endMarker);
        EXPECT_EQ(run.result.written, expected.size());
        EXPECT_EQ(run.result.consumed, s.bytes().size());
        EXPECT_EQ(Bytes(run.out.begin(), run.out.begin() + static_cast<long>(expected.size())), expected);
    }
}

TEST(UnpackXcd, HighPartPrefixCode) {
    struct Case {
        uint32_t h;
        const char* bits;
    };
    // Read as a binary number, first bit highest, the seven-bit codes are h + 32: 0101110 is 46
    // for 14 and 0111111 is 63 for 31.
    const Case cases[] = {
        {0, "1"},           {1, "0000"},        {2, "0001"},        {3, "00100"},
        {4, "00101"},       {6, "00111"},       {7, "010000"},      {13, "010110"},
        {14, "0101110"},    {15, "0101111"},    {16, "0110000"},    {31, "0111111"},
    };
    // Earlier output that differs at every multiple of 256 back, so a wrong
    // high part copies other bytes.
    const std::size_t prefix = 8192;
    // Going back 256 leaves i * 31 unchanged modulo 256 and lowers the other term by 7, so the
    // values of h from 0 to 31 lead to 32 different bytes.
    auto earlier = [](std::size_t i) { return static_cast<uint8_t>(i * 31 + (i >> 8) * 7); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.h);
        XcdStream s;
        for (std::size_t i = 0; i < prefix; ++i) s.literal(earlier(i));
        s.bits("1").bits("10").bits(c.bits).byte(0x25).literal('Z').end();  // length 3
        XcdRun run = runXcd(s.bytes(), prefix + 4);
        // The largest distance is 31 * 256 + 37 = 7973, inside the 8192 earlier bytes; the
        // smallest is 37, so the three copied bytes do not overlap their source.
        std::size_t d = c.h * 256 + 0x25;
        ASSERT_TRUE(run.result.endMarker);
        ASSERT_EQ(run.result.written, prefix + 4);
        for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(run.out[prefix + j], earlier(prefix - d + j)) << j;
        EXPECT_EQ(run.out[prefix + 3], 'Z');
    }
}

struct StopCase {
    const char* what;
    Bytes stream;
    std::size_t dstSize;
    Bytes out;  // the whole destination afterwards (fill 0xEE)
    // What the decoder reports, which can exceed the bytes that visibly changed: a match of
    // distance 0 counts its 3 bytes though each is copied onto itself.
    std::size_t written;
    std::size_t consumed;
    bool endMarker;
};

TEST(UnpackXcd, StopConditions) {
    const uint8_t E = 0xEE;
    auto twelveLiterals = [] {
        XcdStream s;
        for (int i = 0; i < 12; ++i) s.literal(static_cast<uint8_t>('a' + i));
        return s;
    };
    const Bytes abc12 = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l'};
    // Consumed counts the control words and data bytes taken so far. For the literal that finds
    // the output full that is one word, A and B, hence 4: C is not taken. A match that overshoots
    // is different: 3 of its 7 bytes are written, and the end marker is still read, for 2 + 1 + 1
    // + 1 = 5.
    const StopCase cases[] = {
        {"empty input", {}, 2, {E, E}, 0, 0, false},
        {"one byte is no control word", {0x00}, 2, {E, E}, 0, 0, false},
        {"literal without its byte", XcdStream().bits("0").bytes(), 2, {E, E}, 0, 2, false},
        {"match without its low byte", XcdStream().literal('A').bits("1 10 1").bytes(), 4, {'A', E, E, E}, 1, 3, false},
        {"escape without its byte", XcdStream().literal('A').bits("1 1110").bytes(), 4, {'A', E, E, E}, 1, 3, false},
        {"distance before the start",
         XcdStream().literal('A').bits("1 10 1").byte(2).literal('B').end().bytes(), 4, {'A', E, E, E}, 1, 4, false},
        {"distance of the whole output",
         XcdStream().literal('A').literal('B').bits("1 10 1").byte(2).end().bytes(), 6, {'A', 'B', 'A', 'B', 'A', E},
         5, 6, true},
        {"literal finds the output full",
         XcdStream().literal('A').literal('B').literal('C').end().bytes(), 2, {'A', 'B'}, 2, 4, false},
        {"match cut at the end of the output, decoding goes on",
         XcdStream().literal('A').bits("1 01110 1").byte(1).end().bytes(), 4, {'A', 'A', 'A', 'A'}, 4, 5, true},
        {"end marker leaves what follows",
         XcdStream().literal('A').end().literal('B').bytes(), 3, {'A', E, E}, 1, 4, true},
        {"distance 0 copies the destination onto itself",
         XcdStream().literal('A').bits("1 10 1").byte(0).end().bytes(), 5, {'A', E, E, E, E}, 4, 5, true},
        // The 16 bits of the word are used up as the length reaches 7; the
        // continuation bit would need a new word, so it counts as 0 and the
        // last byte is read as the escape byte: the end marker.
        {"missing continuation bit counts as 0",
         twelveLiterals().bits("1 111").byte(255).bytes(), 12, abc12, 12, 15, true},
        {"missing continuation bit, then no byte", twelveLiterals().bits("1 111").bytes(), 12, abc12, 12, 14, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        XcdRun run = runXcd(c.stream, c.dstSize);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.result.written, c.written);
        EXPECT_EQ(run.result.consumed, c.consumed);
        EXPECT_EQ(run.result.endMarker, c.endMarker);
    }
}

// ---------------------------------------------------------------- packXcd

Bytes packXcdBytes(const Bytes& src) {
    ExactBuffer out(xcdBound(src.size()), 0);
    std::size_t len = packXcd(out.data.get(), src.data(), src.size());
    EXPECT_LE(len, xcdBound(src.size()));
    Bytes packed = out.bytes();
    packed.resize(std::min(len, packed.size()));
    return packed;
}

// The shape of the colour-match table: each cell of a 64 x 64 x 64 cube holds
// the nearest of a few dozen palette colours (sum of absolute differences).
Bytes nearestColourCube() {
    std::mt19937 rng(3);
    std::vector<std::array<int, 3>> palette(40);
    for (auto& p : palette) p = {static_cast<int>(rng() % 64), static_cast<int>(rng() % 64), static_cast<int>(rng() % 64)};
    Bytes cube(64 * 64 * 64);
    for (int b = 0; b < 64; ++b)
        for (int g = 0; g < 64; ++g)
            for (int r = 0; r < 64; ++r) {
                int best = 0, bestDist = 1 << 30;
                for (int i = 0; i < 40; ++i) {
                    int d = std::abs(palette[i][0] - r) + std::abs(palette[i][1] - g) + std::abs(palette[i][2] - b);
                    if (d < bestDist) bestDist = d, best = i;
                }
                // Red runs fastest, which puts cells that differ by one step of red side by side,
                // often with the same colour; the stored value is at most 2 + 39 * 5 = 197 and
                // fits a byte.
                cube[static_cast<std::size_t>(b * 4096 + g * 64 + r)] = static_cast<uint8_t>(2 + best * 5);
            }
    return cube;
}

Bytes randomBytes(std::size_t n, uint32_t seed, int values = 256) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(rng() % static_cast<uint32_t>(values));
    return b;
}

// A random block repeated with the given period, so matches lie that far back. The codes in
// HighPartPrefixCode go up to h = 31, a distance of 31 * 256 + 255 = 8191: a period of 8000 is in
// range, 9000 is not.
Bytes repeatedBlock(std::size_t n, std::size_t period, uint32_t seed) {
    Bytes block = randomBytes(period, seed);
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = block[i % period];
    return b;
}

TEST(PackXcd, RoundTripsEndingWithTheEndMarker) {
    struct Case {
        const char* what;
        Bytes src;
        std::size_t maxPacked;  // 0: no claim beyond xcdBound
    };
    const Case cases[] = {
        {"empty", {}, 0},
        {"one byte", {42}, 0},
        {"two equal bytes", {42, 42}, 0},
        {"three bytes", {1, 2, 1}, 0},
        {"random", randomBytes(20000, 1), 0},
        {"few values", randomBytes(20000, 2, 3), 0},
        {"one value, longest matches", Bytes(262144, 77), 262144 / 64},
        {"block repeated within reach", repeatedBlock(60000, 8000, 4), 12000},
        {"block repeated out of reach", repeatedBlock(30000, 9000, 5), 0},
        {"colour cube", nearestColourCube(), 262144 / 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes packed = packXcdBytes(c.src);
        ASSERT_FALSE(packed.empty());
        EXPECT_EQ(packed.back(), 255);
        if (c.maxPacked) {
            EXPECT_LT(packed.size(), c.maxPacked);
        }
        XcdRun run = runXcd(packed, c.src.size());
        EXPECT_TRUE(run.result.endMarker);
        EXPECT_EQ(run.result.consumed, packed.size());
        EXPECT_EQ(run.result.written, c.src.size());
        EXPECT_TRUE(run.out == c.src);
        // A larger destination still ends at the marker with the same bytes.
        XcdRun roomy = runXcd(packed, c.src.size() + 10);
        EXPECT_TRUE(roomy.result.endMarker);
        EXPECT_EQ(roomy.result.written, c.src.size());
    }
}

}  // namespace
}  // namespace kesto::pack
