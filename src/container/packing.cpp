// The packed-image codec (icons, pictures, sprite phases) and the XCD codec
// (the colour-match table). Both formats interleave 16-bit little-endian
// control words, consumed from bit 0 upward, with data bytes: a reader loads
// the next word only when it needs a bit and the current word is used up, so
// a word sits in the stream right after the data bytes read before it.
#include "container/packing.h"

#include "container/branch_free.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Eight codes at a time need BMI2's bit gather, chosen at run time; the
// build itself stays generic x86-64.
#define KESTO_PACK_GROUPS 1
#define KESTO_PACK_GROUPS_TARGET gnu::target("bmi2,popcnt")
#endif

namespace kesto::pack {
namespace {

// Reads control bits and data bytes from a bounded stream. Every read says
// whether the input had it; nothing past len is ever touched.
class BitReader {
public:
    BitReader(const uint8_t* src, std::size_t len) : src_(src), len_(len) {}

    bool bit(uint32_t& out) {
        if (left_ == 0) {
            if (len_ - pos_ < 2) return false;
            word_ = static_cast<uint32_t>(src_[pos_]) | static_cast<uint32_t>(src_[pos_ + 1]) << 8;
            pos_ += 2;
            left_ = 16;
        }
        out = word_ & 1;
        word_ >>= 1;
        --left_;
        return true;
    }

    // count bits, the first read becoming the lowest bit of out.
    bool bitsLowFirst(int count, uint32_t& out) {
        out = 0;
        for (int i = 0; i < count; ++i) {
            uint32_t b;
            if (!bit(b)) return false;
            out |= b << i;
        }
        return true;
    }

    // count bits, the first read becoming the highest bit of out.
    bool bitsHighFirst(int count, uint32_t& out) {
        out = 0;
        for (int i = 0; i < count; ++i) {
            uint32_t b;
            if (!bit(b)) return false;
            out = out << 1 | b;
        }
        return true;
    }

    bool byte(uint32_t& out) {
        if (pos_ >= len_) return false;
        out = src_[pos_++];
        return true;
    }

    std::size_t consumed() const { return pos_; }

private:
    const uint8_t* src_;
    std::size_t len_;
    std::size_t pos_ = 0;
    uint32_t word_ = 0;
    int left_ = 0;
};

// Writes control bits and data bytes in the order a BitReader takes them:
// a word's two bytes are reserved when its first bit is written, so the data
// bytes written meanwhile follow it.
class BitWriter {
public:
    explicit BitWriter(uint8_t* dst) : dst_(dst) {}

    // count (1..16) bits of value, bit 0 first (the packed-image codes);
    // the bits that do not fit the open word start the next one.
    void codeLowFirst(uint32_t value, int count) {
        value &= (1u << count) - 1;
        if (used_ == 16) open();
        const int room = 16 - used_;
        word_ |= value << used_;
        if (count <= room) {
            used_ += count;
        } else {
            store();
            open();  // stores the new word below
            word_ = value >> room;
            used_ = count - room;
        }
        store();
    }

    // count bits of value, most significant first (the XCD fields).
    void fieldHighFirst(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) bit(value >> i & 1);
    }

    void bit(uint32_t b) { codeLowFirst(b, 1); }

    // A 0 bit: the word is stored as it is opened, so nothing to write.
    void zeroBit() {
        if (used_ == 16) open();
        ++used_;
    }

    void byte(uint8_t b) { dst_[len_++] = b; }

    // A code of count (1..6) bits and, for a literal, its data byte, without
    // a branch: in fine texture the codes' kinds follow no pattern. Needs an
    // open word (used_ <= 16). A word that the code's bits run on into is
    // stored with the next code: flush() before any other write.
    [[gnu::always_inline]] void codeWithoutBranch(uint32_t value, int count, bool literal, uint8_t data) {
        const uint32_t combined = word_ | value << used_;
        storeAt(wordPos_, combined);
        // used_ + count is 1..22: 17 and more spill, and used_ becomes 1..16
        // by a mask, which keeps the chain from code to code short.
        const auto past = static_cast<unsigned>(used_ + count - 1);
        const unsigned spill = past >> 4;
        wordPos_ = pick(spill != 0, len_, wordPos_);
        len_ += 2 * spill;
        word_ = combined >> (16 * spill);
        used_ = static_cast<int>((past & 15) + 1);
        // The byte goes in either way; only a literal keeps it.
        dst_[len_] = data;
        len_ += literal;
    }

    void flush() { store(); }

#if defined(KESTO_PACK_GROUPS)
    // Up to eight single-byte codes at once: their bits (count of them, the
    // first code's at bit 0), where among those bits the literals' 0 bits
    // stand, and the literals' bytes in order (literalCount of them). The
    // bits may fill the open word and three more; each literal's byte goes
    // after the word its bit lands in, so the bytes are stored in up to four
    // pieces with two bytes left between for the words, the words last. The
    // pieces of words not opened land past the new end and are overwritten
    // by later writes. Needs an open word; writes up to 22 bytes from the
    // end.
    [[gnu::always_inline, KESTO_PACK_GROUPS_TARGET]] void singleCodes(uint64_t bits, int count, uint64_t literalBits,
                                                                      uint64_t data, int literalCount) {
        const uint64_t combined = word_ | bits << used_;
        const uint64_t literalsAt = literalBits << used_;
        // Literals in the open word, in it and the next, in the next two.
        const auto in1 = static_cast<int>(std::popcount(literalsAt & 0xFFFFu));
        const auto in2 = static_cast<int>(std::popcount(literalsAt & 0xFFFFFFFFu));
        const auto in3 = static_cast<int>(std::popcount(literalsAt & 0xFFFFFFFFFFFFu));
        const std::size_t word1 = len_ + static_cast<std::size_t>(in1), word2 = len_ + 2 + static_cast<std::size_t>(in2),
                          word3 = len_ + 4 + static_cast<std::size_t>(in3);
        storeAt(wordPos_, static_cast<uint32_t>(combined));
        store64(len_, data);
        store64(word1 + 2, data >> (8 * in1 & 63));  // in1 = 8 puts its copy past the end
        store64(word2 + 2, data >> (8 * in2 & 63));
        store64(word3 + 2, data >> (8 * in3 & 63));
        storeAt(word1, static_cast<uint32_t>(combined >> 16));
        storeAt(word2, static_cast<uint32_t>(combined >> 32));
        storeAt(word3, static_cast<uint32_t>(combined >> 48));
        // used_ is 1..16, so the bits end in the open word and opened more.
        const auto past = static_cast<unsigned>(used_ + count - 1);
        const unsigned opened = past >> 4;
        const std::size_t positions[4] = {wordPos_, word1, word2, word3};
        wordPos_ = positions[opened];
        word_ = static_cast<uint32_t>(combined >> (16 * opened));
        used_ = static_cast<int>(past - 16 * opened + 1);
        len_ += static_cast<std::size_t>(literalCount) + 2 * opened;
    }
#endif

    // count literals: their 0 bits and their bytes, a word's share at a time.
    void literals(const uint8_t* bytes, int32_t count) {
        store();  // the open word may hold bits not yet stored
        while (count > 0) {
            if (used_ == 16) open();
            const int32_t take = std::min(count, 16 - used_);
            used_ += take;
            std::memcpy(dst_ + len_, bytes, static_cast<std::size_t>(take));
            len_ += static_cast<std::size_t>(take);
            bytes += take;
            count -= take;
        }
    }

    std::size_t length() const { return len_; }

private:
    // A word's two bytes are reserved where its first bit is written.
    void open() {
        wordPos_ = len_;
        len_ += 2;
        word_ = 0;
        used_ = 0;
        store();
    }
    void store() { storeAt(wordPos_, word_); }
    void store64(std::size_t at, uint64_t bytes) {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(dst_ + at, &bytes, 8);
        } else {
            for (int k = 0; k < 8; ++k) dst_[at + static_cast<std::size_t>(k)] = static_cast<uint8_t>(bytes >> (8 * k));
        }
    }
    void storeAt(std::size_t at, uint32_t word) {
        if constexpr (std::endian::native == std::endian::little) {
            const auto low = static_cast<uint16_t>(word);
            std::memcpy(dst_ + at, &low, 2);
        } else {
            dst_[at] = static_cast<uint8_t>(word);
            dst_[at + 1] = static_cast<uint8_t>(word >> 8);
        }
    }

    uint8_t* dst_;
    std::size_t len_ = 0;
    std::size_t wordPos_ = 0;
    uint32_t word_ = 0;
    int used_ = 16;  // no word open yet
};

// ---------------------------------------------------------------- images

int32_t effectiveWidth(int32_t n, int32_t w) { return (w <= 1 || w > n) ? n : w; }

#if defined(__SSE2__)
constexpr int32_t kMaskSpan = 64;

// For the 64 bytes from p: bit j of each mask is set where byte p + j equals
// the byte one back, a row back, two back and a row less one back (any is
// their union). p must lie w bytes into the data and 65 bytes must follow it.
struct SpanMasks {
    uint64_t one = 0, row = 0, any = 0;
};

// The six comparisons the encoder's choice for each of the 16 bytes from q
// rests on: this byte and the next against the one before, this byte and the
// next against the row above, this byte against two back and a row less one
// back (0xFF where equal).
struct Compares {
    __m128i one, oneNext, row, rowNext, two, rowLess;
};

__m128i loadBytes(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
uint64_t maskOf(__m128i equal, int k) {
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(equal))) << (16 * k);
}

Compares compares(const uint8_t* q, int32_t w) {
    const __m128i here = loadBytes(q), next = loadBytes(q + 1);
    return {_mm_cmpeq_epi8(here, loadBytes(q - 1)),       _mm_cmpeq_epi8(next, here),
            _mm_cmpeq_epi8(here, loadBytes(q - w)),       _mm_cmpeq_epi8(next, loadBytes(q + 1 - w)),
            _mm_cmpeq_epi8(here, loadBytes(q - 2)),       _mm_cmpeq_epi8(here, loadBytes(q - (w - 1)))};
}

void addMasks(SpanMasks& m, const Compares& c, int k) {
    m.one |= maskOf(c.one, k);
    m.row |= maskOf(c.row, k);
    m.any |= maskOf(_mm_or_si128(_mm_or_si128(c.one, c.row), _mm_or_si128(c.two, c.rowLess)), k);
}

// Where a run of two or more starts.
uint64_t runStarts(const SpanMasks& m) { return (m.one & m.one >> 1) | (m.row & m.row >> 1); }

// Where eight bytes that repeat nothing start: they go out as a block of
// literals.
uint64_t literalBlocks(const SpanMasks& m) {
    const uint64_t quiet = ~m.any, quiet2 = quiet & quiet >> 1, quiet4 = quiet2 & quiet2 >> 2;
    return quiet4 & quiet4 >> 4;
}

// The masks and, in kinds[j], the six comparisons for byte p + j (bits 0-5 in
// the order of Compares; see kRestChoices).
struct EqualMasks : SpanMasks {
    uint8_t kinds[kMaskSpan];
};

EqualMasks equalMasks(const uint8_t* p, int32_t w) {
    EqualMasks m;
    for (int k = 0; k < 4; ++k) {
        const Compares c = compares(p + 16 * k, w);
        auto bit = [](__m128i equal, int b) { return _mm_and_si128(equal, _mm_set1_epi8(static_cast<char>(1 << b))); };
        const __m128i kinds = _mm_or_si128(_mm_or_si128(_mm_or_si128(bit(c.one, 0), bit(c.oneNext, 1)), _mm_or_si128(bit(c.row, 2), bit(c.rowNext, 3))),
                                           _mm_or_si128(bit(c.two, 4), bit(c.rowLess, 5)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(m.kinds + 16 * k), kinds);
        addMasks(m, c, k);
    }
    return m;
}

#if defined(KESTO_PACK_GROUPS)
// The masks and, for every byte that is not the start of a run, its code as
// three lanes: the value, a mask of its length in bits (1, 3 or 6 bits) and
// 1 for a literal. The choice is kRestChoices' without the table.
struct CodeLanes : SpanMasks {
    uint8_t values[kMaskSpan], lengths[kMaskSpan], literals[kMaskSpan];
};

CodeLanes codeLanes(const uint8_t* p, int32_t w) {
    CodeLanes m;
    auto set = [](uint8_t v) { return _mm_set1_epi8(static_cast<char>(v)); };
    // equal ? v : otherwise
    auto choose = [](__m128i equal, __m128i v, __m128i otherwise) {
        return _mm_or_si128(_mm_and_si128(equal, v), _mm_andnot_si128(equal, otherwise));
    };
    for (int k = 0; k < 4; ++k) {
        const Compares c = compares(p + 16 * k, w);
        const __m128i near = _mm_or_si128(c.one, c.row), far = _mm_or_si128(c.two, c.rowLess);
        const __m128i values =
            choose(c.one, set(1), choose(c.row, set(3), choose(c.two, set(13), _mm_and_si128(c.rowLess, set(15)))));
        const __m128i lengths = choose(near, set(7), choose(far, set(63), set(1)));
        const __m128i literals = _mm_andnot_si128(_mm_or_si128(near, far), set(1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(m.values + 16 * k), values);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(m.lengths + 16 * k), lengths);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(m.literals + 16 * k), literals);
        addMasks(m, c, k);
    }
    return m;
}

// codeLanes with AVX-512BW: the 64 bytes in one go, its compares giving the
// masks themselves.
[[gnu::target("avx512bw,bmi2,popcnt")]] CodeLanes codeLanesAvx512(const uint8_t* p, int32_t w) {
    // (Lambdas would not take the function's target.)
    const __m512i here = _mm512_loadu_si512(p);
    const __mmask64 one = _mm512_cmpeq_epi8_mask(here, _mm512_loadu_si512(p - 1));
    const __mmask64 row = _mm512_cmpeq_epi8_mask(here, _mm512_loadu_si512(p - w));
    const __mmask64 two = _mm512_cmpeq_epi8_mask(here, _mm512_loadu_si512(p - 2));
    const __mmask64 rowLess = _mm512_cmpeq_epi8_mask(here, _mm512_loadu_si512(p - (w - 1)));
    const __mmask64 near = one | row, far = two | rowLess;
    __m512i values = _mm512_maskz_mov_epi8(rowLess, _mm512_set1_epi8(15));
    values = _mm512_mask_mov_epi8(values, two, _mm512_set1_epi8(13));
    values = _mm512_mask_mov_epi8(values, row, _mm512_set1_epi8(3));
    values = _mm512_mask_mov_epi8(values, one, _mm512_set1_epi8(1));
    const __m512i lengths =
        _mm512_mask_mov_epi8(_mm512_mask_mov_epi8(_mm512_set1_epi8(1), far, _mm512_set1_epi8(63)), near, _mm512_set1_epi8(7));
    CodeLanes m;
    _mm512_storeu_si512(m.values, values);
    _mm512_storeu_si512(m.lengths, lengths);
    _mm512_storeu_si512(m.literals, _mm512_maskz_mov_epi8(~(near | far), _mm512_set1_epi8(1)));
    m.one = one;
    m.row = row;
    m.any = near | far;
    return m;
}

uint64_t load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
#endif

// The rest phase's choice for one byte from six bits: equal to the byte one
// back (this byte, the next), a row back (this, the next), two back, a row
// less one back. Bits 0-5 the code's value, 8-11 its length in bits. Where
// a run of two or more starts the masks have found it, and the entry (0) is
// not read.
constexpr uint32_t kLiteralChoice = 1u << 12;
constexpr auto kRestChoices = [] {
    std::array<uint32_t, 64> table{};
    for (uint32_t c = 0; c < 64; ++c) {
        const bool one = c & 1, oneNext = c & 2, row = c & 4, rowNext = c & 8, two = c & 16, rowLess = c & 32;
        auto code = [](uint32_t value, uint32_t bits) { return value | bits << 8; };
        if ((one && oneNext) || (row && rowNext)) table[c] = 0;
        else if (one) table[c] = code(1, 3);  // r = 1 >= u
        else if (row) table[c] = code(3, 3);
        else if (two) table[c] = code(13, 6);
        else if (rowLess) table[c] = code(15, 6);
        else table[c] = code(0, 1) | kLiteralChoice;
    }
    return table;
}();
#endif

// The encoder's staging of packed-image codes.
class ImagePacker {
public:
    ImagePacker(uint8_t* dst, const uint8_t* src, int32_t n, int32_t w)
        : out_(dst), src_(src), n_(n), w_(w) {}

    std::size_t run(ImagePackPath path) {
        literal();
        for (int32_t codes = 1; codes < w_ && i_ < n_; ++codes) firstRowCode();
#if defined(KESTO_PACK_GROUPS)
        if (path == ImagePackPath::Groups) restCodesByGroups<codeLanes>();
        if (path == ImagePackPath::Groups512) restCodesByGroups<codeLanesAvx512>();
#endif
#if defined(__SSE2__)
        // Without vector compares, working out the masks costs more than
        // it saves.
        if (path == ImagePackPath::Masks) restCodesByMasks();
#endif
        while (i_ < n_) restCode();
        return out_.length();
    }

private:
    void literal() {
        out_.zeroBit();
        out_.byte(src_[i_++]);
    }

    // Bytes from i on that each equal the byte back positions before them.
    int32_t runLength(int32_t back) const { return runLength(i_, back); }
    int32_t runLength(int32_t i, int32_t back) const {
        if (src_[i] != src_[i - back]) return 0;  // the usual case in noise
        int32_t j = i + 1;
        for (; std::endian::native == std::endian::little && j + 8 <= n_; j += 8) {
            uint64_t here, before;
            std::memcpy(&here, src_ + j, 8);
            std::memcpy(&before, src_ + j - back, 8);
            if (here != before) return j - i + std::countr_zero(here ^ before) / 8;
        }
        while (j < n_ && src_[j] == src_[j - back]) ++j;
        return j - i;
    }

    void writeRun(int32_t count, uint32_t single, uint32_t longCode) {
        i_ += count;
        writeRun(out_, count, single, longCode);
    }

    // A run of count copies at distance 1 (single 1, long 5) or w (3, 7);
    // lengths 8..21 go out as 7s and the rest.
    static void writeRun(BitWriter& out, int32_t count, uint32_t single, uint32_t longCode) {
        while (count > 0) {
            if (count == 1) {
                out.codeLowFirst(single, 3);
                return;
            }
            int32_t m = count >= 22 ? 22 : std::min(count, 7);
            out.codeLowFirst(m == 22 ? longCode : longCode + 8 * static_cast<uint32_t>(m), 6);
            count -= m;
        }
    }

    void firstRowCode() {
        int32_t r = runLength(1);
        if (r >= 1) {
            writeRun(r, 1, 5);
        } else if (i_ >= 2 && src_[i_] == src_[i_ - 2]) {
            out_.codeLowFirst(13, 6);
            ++i_;
        } else {
            literal();
        }
    }

    void restCode() {
        int32_t r = runLength(1);
        int32_t u = runLength(w_);
        if (r == 0 && u == 0) {
            if (src_[i_] == src_[i_ - 2]) {
                out_.codeLowFirst(13, 6);
                ++i_;
            } else if (src_[i_] == src_[i_ - (w_ - 1)]) {
                out_.codeLowFirst(15, 6);
                ++i_;
            } else {
                literal();
            }
        } else if (r >= u) {
            writeRun(r, 1, 5);
        } else {
            writeRun(u, 3, 7);
        }
    }

#if defined(__SSE2__)
    // The rest phase while 65 bytes are left: the comparisons of 64 bytes at
    // once, as bit masks and as the six bits of each byte; runs and blocks of
    // literals found in the masks, every other byte's code a table look-up.
    // The state lives in locals while this runs (stores of bytes could alias
    // members).
    void restCodesByMasks() {
        BitWriter out = out_;
        int32_t i = i_;
        while (n_ - i > kMaskSpan) {
            const EqualMasks m = equalMasks(src_ + i, w_);
            // The choice for a byte also looks at the next one.
            const int32_t from = i, end = from + kMaskSpan - 8;
            // The bytes between runs and blocks take one single-byte code
            // each, with no test of their own.
            const uint64_t blocks = literalBlocks(m), special = runStarts(m) | blocks;
            while (i < end) {
                int at = i - from;
                const int32_t plain = std::min(end - i, std::countr_zero(special >> at));
#pragma GCC unroll 4
                for (const int stop = at + plain; at < stop; ++at) {
                    const uint32_t choice = kRestChoices[m.kinds[at]];
                    out.codeWithoutBranch(choice & 63, static_cast<int>(choice >> 8 & 15), choice & kLiteralChoice,
                                          src_[from + at]);
                }
                i += plain;
                if (i >= end) break;
                i += runOrBlock(out, m, blocks, from, at);
            }
        }
        out.flush();
        out_ = out;
        i_ = i;
    }

    // At byte from + at a run of two or more starts, or a block of literals
    // (one of blocks): writes it and returns the bytes it took. Runs that
    // reach the end of the masks are followed on from there.
    [[gnu::always_inline]] int32_t runOrBlock(BitWriter& out, const SpanMasks& m, uint64_t blocks, int32_t from, int at) {
        if (blocks >> at & 1) {
            const int32_t count = std::countr_zero(m.any >> at | 1ull << (63 - at));
            out.literals(src_ + from + at, count);
            return count;
        }
        int32_t r = std::countr_one(m.one >> at), u = std::countr_one(m.row >> at);
        if (at + r == kMaskSpan) r += runLength(from + kMaskSpan, 1);
        if (at + u == kMaskSpan) u += runLength(from + kMaskSpan, w_);
        out.flush();
        if (r >= u) writeRun(out, r, 1, 5);
        else writeRun(out, u, 3, 7);
        return std::max(r, u);
    }
#endif

#if defined(KESTO_PACK_GROUPS)
    // As restCodesByMasks, but the bytes between runs and blocks go out
    // eight at a time: their codes' bits, the literals' places among them
    // and the literals' bytes gathered from lanes by BMI2's pext. lanes
    // works out each 64 bytes' masks and lanes.
    template <CodeLanes (*lanes)(const uint8_t*, int32_t)>
    [[KESTO_PACK_GROUPS_TARGET]] void restCodesByGroups() {
        BitWriter out = out_;
        int32_t i = i_;
        while (n_ - i > kMaskSpan) {
            const CodeLanes m = lanes(src_ + i, w_);
            const int32_t from = i, end = from + kMaskSpan - 8;
            const uint64_t blocks = literalBlocks(m), special = runStarts(m) | blocks;
            while (i < end) {
                int at = i - from;
                int32_t plain = std::min(end - i, std::countr_zero(special >> at));
                if (plain <= 2) {
                    // Between close runs (icons, flat areas) a code at a
                    // time is cheaper than gathering lanes.
                    for (const int stop = at + plain; at < stop; ++at)
                        out.codeWithoutBranch(m.values[at], std::popcount(m.lengths[at]), m.literals[at], src_[from + at]);
                    i += plain;
                    plain = 0;
                }
                while (plain > 0) {
                    const int take = std::min(plain, 8);
                    singleCodes(out, m, at, take, src_ + i);
                    at += take;
                    i += take;
                    plain -= take;
                }
                if (i >= end) break;
                i += runOrBlock(out, m, blocks, from, at);
            }
        }
        out.flush();
        out_ = out;
        i_ = i;
    }

    // The codes of the count (1..8) bytes from bytes, the masks' byte at.
    [[gnu::always_inline, KESTO_PACK_GROUPS_TARGET]] static void singleCodes(BitWriter& out, const CodeLanes& m, int at,
                                                                             int count, const uint8_t* bytes) {
        const auto lanes = static_cast<unsigned>(8 * count);
        const uint64_t values = _bzhi_u64(load64(m.values + at), lanes);
        const uint64_t lengths = _bzhi_u64(load64(m.lengths + at), lanes);
        const uint64_t literals = _bzhi_u64(load64(m.literals + at), lanes);
        out.singleCodes(_pext_u64(values, lengths), std::popcount(lengths), _pext_u64(literals, lengths),
                        _pext_u64(load64(bytes), literals * 0xFF), std::popcount(literals));
    }
#endif

    BitWriter out_;
    const uint8_t* src_;
    int32_t n_;
    int32_t w_;
    int32_t i_ = 0;
};

// ------------------------------------------------------------------- XCD

constexpr std::size_t kXcdMaxLength = 279;
constexpr std::size_t kXcdMaxDistance = 8191;
constexpr std::size_t kXcdShortMaxDistance = 255;  // length 2 carries no high part
constexpr uint32_t kXcdEndByte = 255;

// The coded length n: 2 plus one bit, then 2 more for each 1 bit; a 1 read at
// n >= 22 completes it at once. A missing continuation bit counts as 0.
bool readXcdCodedLength(BitReader& in, uint32_t& n) {
    uint32_t b;
    if (!in.bit(b)) return false;
    n = 2 + b;
    for (;;) {
        if (!in.bit(b) || b == 0) return true;
        bool last = n >= 22;
        n += 2;
        if (last) return true;
    }
}

bool readXcdHigh(BitReader& in, uint32_t& h) {
    uint32_t b, x;
    if (!in.bit(b)) return false;
    if (b) {
        h = 0;
        return true;
    }
    if (!in.bitsHighFirst(3, x)) return false;
    if (x <= 1) {
        h = x + 1;
        return true;
    }
    if (!in.bit(b)) return false;
    uint32_t y = 2 * x + b - 1;
    if (y <= 6) {
        h = y;
        return true;
    }
    if (!in.bit(b)) return false;
    uint32_t z = 2 * y + b - 7;
    if (z <= 13) {
        h = z;
        return true;
    }
    if (!in.bit(b)) return false;
    h = 2 * z + b - 14;
    return true;
}

enum class XcdStep { Continue, Stop, End };

// One match after its leading 1 bit.
XcdStep unpackXcdMatch(BitReader& in, uint8_t* dst, std::size_t dstSize, std::size_t& pos) {
    uint32_t n, x, h = 0, low;
    if (!readXcdCodedLength(in, n)) return XcdStep::Stop;
    if (n == 7) {
        if (!in.byte(x)) return XcdStep::Stop;
        if (x == kXcdEndByte) return XcdStep::End;
        n = x + 25;
    } else if (n >= 8) {
        n -= 1;
    }
    if (n != 2 && !readXcdHigh(in, h)) return XcdStep::Stop;
    if (!in.byte(low)) return XcdStep::Stop;
    std::size_t d = h * 256 + low;
    if (d > pos) return XcdStep::Stop;
    std::size_t count = std::min<std::size_t>(n, dstSize - pos);
    uint8_t* out = dst + pos;
    const uint8_t* from = out - d;  // d <= pos
    if (d == 1) {
        std::memset(out, out[-1], count);
    } else if (d >= count) {
        std::memcpy(out, from, count);
    } else {
        for (std::size_t i = 0; i < count; ++i) out[i] = from[i];  // d = 0 leaves the bytes as they are
    }
    pos += count;
    return XcdStep::Continue;
}

// The coded length (2..25) as readXcdCodedLength takes it.
void writeXcdCodedLength(BitWriter& out, uint32_t coded) {
    uint32_t odd = coded & 1;
    out.bit(odd);
    for (uint32_t ones = (coded - 2 - odd) / 2; ones > 0; --ones) out.bit(1);
    if (coded <= 23) out.bit(0);  // 24 and 25 end without a stop bit
}

void writeXcdHigh(BitWriter& out, uint32_t h) {
    if (h == 0) {
        out.bit(1);
    } else if (h <= 2) {
        out.fieldHighFirst(0b0000 | (h - 1), 4);
    } else if (h <= 6) {
        out.fieldHighFirst(0b00100 | (h - 3), 5);
    } else if (h <= 13) {
        out.fieldHighFirst(0b010000 | (h - 7), 6);
    } else if (h <= 15) {
        out.fieldHighFirst(0b0101110 | (h - 14), 7);
    } else {
        out.fieldHighFirst(0b0110000 | (h - 16), 7);
    }
}

void writeXcdMatch(BitWriter& out, std::size_t len, std::size_t dist) {
    out.bit(1);
    if (len <= 6) {
        writeXcdCodedLength(out, static_cast<uint32_t>(len));
    } else if (len <= 24) {
        writeXcdCodedLength(out, static_cast<uint32_t>(len + 1));
    } else {
        writeXcdCodedLength(out, 7);
        out.byte(static_cast<uint8_t>(len - 25));
    }
    if (len != 2) writeXcdHigh(out, static_cast<uint32_t>(dist >> 8));
    out.byte(static_cast<uint8_t>(dist));
}

void writeXcdEnd(BitWriter& out) {
    out.bit(1);
    writeXcdCodedLength(out, 7);
    out.byte(kXcdEndByte);
}

struct Match {
    std::size_t len = 0;
    std::size_t dist = 0;
};

// Hash chains over 3-byte prefixes for matches of 3 and more, and the latest
// position of each byte pair for matches of exactly 2 (which must lie within
// 255 bytes).
class XcdMatcher {
public:
    XcdMatcher(const uint8_t* src, std::size_t n)
        : src_(src), n_(n), head_(kHashSize, kNone), prev_(n, kNone), pairHead_(65536, kNone) {}

    void insert(std::size_t pos) {
        if (pos + 1 < n_) pairHead_[pair(pos)] = static_cast<int32_t>(pos);
        if (pos + 2 >= n_) return;
        uint32_t h = hash(pos);
        prev_[pos] = head_[h];
        head_[h] = static_cast<int32_t>(pos);
    }

    // Longest match for pos among earlier inserted positions; ties go to the
    // nearest. Call before insert(pos).
    Match find(std::size_t pos) const {
        Match best;
        std::size_t maxLen = std::min(kXcdMaxLength, n_ - pos);
        if (maxLen < 2) return best;
        if (maxLen >= 3) best = longest(pos, maxLen);
        if (best.len < 2) {
            int32_t p = pairHead_[pair(pos)];
            if (p != kNone && pos - static_cast<std::size_t>(p) <= kXcdShortMaxDistance) best = {2, pos - p};
        }
        return best;
    }

private:
    static constexpr int32_t kNone = -1;
    static constexpr uint32_t kHashBits = 15;
    static constexpr std::size_t kHashSize = std::size_t{1} << kHashBits;
    static constexpr int kMaxChain = 256;

    uint32_t hash(std::size_t p) const {
        uint32_t v = static_cast<uint32_t>(src_[p]) << 16 | static_cast<uint32_t>(src_[p + 1]) << 8 | src_[p + 2];
        return (v * 2654435761u) >> (32 - kHashBits);
    }
    uint32_t pair(std::size_t p) const { return static_cast<uint32_t>(src_[p]) << 8 | src_[p + 1]; }

    Match longest(std::size_t pos, std::size_t maxLen) const {
        Match best;
        int32_t cand = head_[hash(pos)];
        for (int chain = 0; cand != kNone && chain < kMaxChain; ++chain, cand = prev_[cand]) {
            std::size_t dist = pos - static_cast<std::size_t>(cand);
            if (dist > kXcdMaxDistance) break;
            const uint8_t* a = src_ + pos;
            const uint8_t* b = src_ + cand;
            if (b[best.len] != a[best.len]) continue;  // cannot beat the best so far
            std::size_t len = 0;
            while (len < maxLen && a[len] == b[len]) ++len;
            if (len > best.len) {
                best = {len, dist};
                if (len == maxLen) break;
            }
        }
        if (best.len < 3) best = {};
        return best;
    }

    const uint8_t* src_;
    std::size_t n_;
    std::vector<int32_t> head_;
    std::vector<int32_t> prev_;
    std::vector<int32_t> pairHead_;
};

}  // namespace

bool imagePackPathAvailable(ImagePackPath path) {
    switch (path) {
        case ImagePackPath::Bytes: return true;
#if defined(__SSE2__)
        case ImagePackPath::Masks: return true;
#endif
#if defined(KESTO_PACK_GROUPS)
        case ImagePackPath::Groups:
        case ImagePackPath::Groups512: {
            // Zen 1 and 2 have BMI2 but run pext in microcode, far slower
            // than the masks' table.
            static const bool fast = [] {
                __builtin_cpu_init();
                return __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt") &&
                       !__builtin_cpu_is("znver1") && !__builtin_cpu_is("znver2");
            }();
            static const bool wide = fast && __builtin_cpu_supports("avx512bw");
            return path == ImagePackPath::Groups ? fast : wide;
        }
#endif
        default: return false;
    }
}

std::size_t packImageOn(ImagePackPath path, uint8_t* dst, const uint8_t* src, int32_t n, int32_t w) {
    if (n <= 0) return 0;
    if (!imagePackPathAvailable(path)) path = ImagePackPath::Bytes;
    return ImagePacker(dst, src, n, effectiveWidth(n, w)).run(path);
}

std::size_t packImage(uint8_t* dst, const uint8_t* src, int32_t n, int32_t w) {
    static const ImagePackPath fastest = [] {
        for (ImagePackPath path : {ImagePackPath::Groups512, ImagePackPath::Groups, ImagePackPath::Masks})
            if (imagePackPathAvailable(path)) return path;
        return ImagePackPath::Bytes;
    }();
    return packImageOn(fastest, dst, src, n, w);
}

XcdResult unpackXcd(uint8_t* dst, std::size_t dstSize, const uint8_t* src, std::size_t srcLen) {
    BitReader in(src, srcLen);
    std::size_t pos = 0;
    XcdResult result;
    for (;;) {
        uint32_t b, data;
        if (!in.bit(b)) break;
        if (b == 0) {
            if (pos >= dstSize || !in.byte(data)) break;
            dst[pos++] = static_cast<uint8_t>(data);
            continue;
        }
        XcdStep step = unpackXcdMatch(in, dst, dstSize, pos);
        if (step == XcdStep::Continue) continue;
        result.endMarker = step == XcdStep::End;
        break;
    }
    result.written = pos;
    result.consumed = in.consumed();
    return result;
}

std::size_t packXcd(uint8_t* dst, const uint8_t* src, std::size_t n) {
    BitWriter out(dst);
    XcdMatcher matcher(src, n);
    std::size_t pos = 0;
    Match next = matcher.find(0);
    while (pos < n) {
        Match here = next;
        matcher.insert(pos);
        // One step of lazy matching: a longer match one byte on is worth a literal.
        next = pos + 1 < n ? matcher.find(pos + 1) : Match{};
        if (here.len < 2 || next.len > here.len) {
            out.bit(0);
            out.byte(src[pos++]);
            continue;
        }
        writeXcdMatch(out, here.len, here.dist);
        for (std::size_t end = pos + here.len; ++pos < end;) matcher.insert(pos);
        next = pos < n ? matcher.find(pos) : Match{};
    }
    writeXcdEnd(out);
    return out.length();
}

}  // namespace kesto::pack
