// The packed-image decoder. While a whole code (and a group of up to 16
// literals) fits in what is left of both the stream and the output, it runs
// without per-bit checks: the literals of a control word are a run of 0 bits,
// found at once and copied as one block, and a reference's bits are read in
// one go from the current word and, where they straddle, the next word, which
// then sits at the read position (a reference carries no data byte). Near
// either end it reads bit by bit with every read checked.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "container/packing.h"

namespace kesto::pack {
namespace {

#ifdef __SIZEOF_INT128__
using Word16 = __uint128_t;
#else
struct Word16 {  // 32-bit targets: the same 16-byte moves
    uint8_t bytes[16];
};
#endif

uint32_t load16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }

template <class T>
void store(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}
template <class T>
T load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// count (1..32) bytes from `from` to `to`, which do not overlap; overlapping
// stores of whole words write exactly count bytes.
void copyDisjoint(uint8_t* to, const uint8_t* from, int32_t count) {
    if (count >= 16) {
        const auto a = load<Word16>(from), b = load<Word16>(from + count - 16);
        store(to, a);
        store(to + count - 16, b);
    } else if (count >= 8) {
        const auto a = load<uint64_t>(from), b = load<uint64_t>(from + count - 8);
        store(to, a);
        store(to + count - 8, b);
    } else if (count >= 4) {
        const auto a = load<uint32_t>(from), b = load<uint32_t>(from + count - 4);
        store(to, a);
        store(to + count - 4, b);
    } else if (count >= 2) {
        const auto a = load<uint16_t>(from), b = load<uint16_t>(from + count - 2);
        store(to, a);
        store(to + count - 2, b);
    } else {
        *to = *from;
    }
}

// count (1..22) copies of the byte before `to`.
void fillFromPrevious(uint8_t* to, int32_t count) {
    const uint64_t pattern = 0x0101010101010101ull * to[-1];
    if (count >= 8) {
        for (int32_t i = 0; i + 8 < count; i += 8) store(to + i, pattern);
        store(to + count - 8, pattern);
    } else if (count >= 4) {
        store(to, static_cast<uint32_t>(pattern));
        store(to + count - 4, static_cast<uint32_t>(pattern));
    } else if (count >= 2) {
        store(to, static_cast<uint16_t>(pattern));
        store(to + count - 2, static_cast<uint16_t>(pattern));
    } else {
        *to = to[-1];
    }
}

// count bytes, each a copy of the byte back positions before it, written in
// order in effect: a distance below the count repeats a pattern.
void copyBack(uint8_t* to, int32_t back, int32_t count) {
    if (back == 1) {
        fillFromPrevious(to, count);
    } else if (back >= count) {
        copyDisjoint(to, to - back, count);
    } else if (back >= 8) {
        // Each word reads only bytes already final.
        for (int32_t i = 0; i < count; i += 8) {
            const int32_t at = std::min(i, count - 8);
            store(to + at, load<uint64_t>(to + at - back));
        }
    } else {
        for (int32_t i = 0; i < count; ++i) to[i] = to[i - back];
    }
}

// The longest copy of one code, and the most input the unchecked step reads
// for one code: a control word, the next one and a data byte. A block of
// literals is taken at once only when the stream holds all their bytes.
constexpr int32_t kLongestCopy = 22;
constexpr std::size_t kFastInput = 5;

// A code by its first six bits (bit 0 first), packed in one word: its length
// in bits (bits 0-7), the bytes it yields (8-15) and its distance (16-17: one
// back, a row back, two back, a row less one back); a literal is 1 bit and
// one byte from the stream.
constexpr uint32_t codeOf(uint32_t six) {
    auto code = [](uint32_t bits, uint32_t count, uint32_t back) { return bits | count << 8 | back << 16; };
    if (!(six & 1)) return code(1, 1, 0);
    const uint32_t row = six >> 1 & 1;
    if (!(six & 4)) return code(3, 1, row);
    const uint32_t k = six >> 3 & 7;
    if (k == 0) return code(6, 22, row);
    if (k == 1) return code(6, 1, 2 + row);
    return code(6, k, row);
}
constexpr auto kCodes = [] {
    std::array<uint32_t, 64> table{};
    for (uint32_t i = 0; i < 64; ++i) table[i] = codeOf(i);
    return table;
}();

// Past the first row, the literals before a reference are written as one
// 16-byte block whatever their number (in fine texture it changes from code
// to code, and a branch on it mispredicts); the bytes past them are spare,
// and what follows overwrites them. Block steps stop while at least
// kBlockInput stream bytes are left before the step, so after it at least
// 18 - k are left for k literals, and decoding them (it can only stop for
// want of input past the first row) yields at least the 16 - k bytes that a
// block may have spoiled: the output past the last decoded byte stays as it
// was however the stream is cut or damaged.
constexpr int32_t kSpoiled = 16 + kLongestCopy;  // a step writes below pos + 16 + 22
constexpr std::size_t kBlockInput = 20;          // 16 literal bytes and two control words
constexpr int32_t kWideRows = 64;
constexpr std::size_t kDenseStream = 10;  // output bytes per stream byte, at most
constexpr int kCodesAfterRun = 64;  // codes taken one at a time after a run of 22

class ImageUnpacker {
public:
    ImageUnpacker(uint8_t* dst, const uint8_t* src, std::size_t len, int32_t n, int32_t w)
        : dst_(dst), src_(src), len_(len), n_(n), w_(w) {}

    void run() {
        // Block steps pay where codes are dense (fine texture: at least a
        // stream byte per ten bytes of output; below that, runs take most of
        // the time and go faster one at a time). In narrow images (icons) a
        // row copy reads bytes that the blocks of the row before have just
        // overwritten, and a load from several stores in flight waits until
        // they are done; there block steps cost more than they save.
        if (w_ >= kWideRows && len_ * kDenseStream >= static_cast<std::size_t>(n_) && !wideRows()) return;
        while (n_ - pos_ >= kLongestCopy && len_ - in_ >= kFastInput) {
            if (!fastStep()) return;
        }
        while (pos_ < n_) {
            if (!checkedStep()) return;
        }
    }

private:
    // One code without checks; a control word is loaded as soon as the last
    // one is used up (the next code needs a bit, so that is where it lies).
    [[gnu::always_inline]] bool fastStep() {
        if (left_ == 0) {
            word_ = load16(src_ + in_);
            in_ += 2;
            left_ = 16;
        }
        // Bits above left_ are 0, so the marker bounds the run of literals.
        const int literals = std::countr_zero(word_ | 1u << left_);
        if (literals > 0 && len_ - in_ >= static_cast<std::size_t>(literals)) {
            copyDisjoint(dst_ + pos_, src_ + in_, literals);
            in_ += static_cast<std::size_t>(literals);
            pos_ += literals;
            word_ >>= literals;
            left_ -= literals;
            return true;
        }
        // A reference (or a literal whose byte ends the stream), its bits
        // perhaps running on into the next word.
        const uint32_t bits = word_ | load16(src_ + in_) << left_;
        const uint32_t code = kCodes[bits & 63];
        const int length = static_cast<int>(code & 0xFF);
        const auto count = static_cast<int32_t>(code >> 8 & 0xFF);
        const uint32_t kind = code >> 16;
        if (length > left_) {
            word_ = load16(src_ + in_) >> (length - left_);
            in_ += 2;
            left_ += 16 - length;
        } else {
            word_ >>= length;
            left_ -= length;
        }
        const int32_t back = (kind & 1) ? w_ - static_cast<int32_t>(kind >> 1) : 1 + static_cast<int32_t>(kind >> 1);
        uint8_t* out = dst_ + pos_;
        if (length == 1) {
            *out = src_[in_++];
            ++pos_;
            return true;
        }
        if (back > pos_) return false;
        if (count == 1) *out = out[-back];
        else copyBack(out, back, count);
        pos_ += count;
        return true;
    }

    // The first row, where a reference may point before the start, then
    // block steps; false where decoding ended.
    bool wideRows() {
        while (pos_ < w_ && n_ - pos_ >= kLongestCopy && len_ - in_ >= kFastInput) {
            if (!fastStep()) return false;
        }
        // Flat areas (runs of 22) go faster one code at a time.
        while (pos_ >= w_ && blockSteps()) {
            for (int k = 0; k < kCodesAfterRun && n_ - pos_ >= kLongestCopy && len_ - in_ >= kFastInput; ++k) {
                if (!fastStep()) return false;
            }
        }
        return true;
    }

    // Literals as a block, then one reference, until a run of 22 or the end
    // of the room; true for a run. The state lives in locals: the byte stores
    // could alias the members.
    bool blockSteps() {
        if (n_ - pos_ < kSpoiled || len_ - in_ < kBlockInput) return false;
        uint8_t* const dst = dst_;
        const uint8_t* const src = src_;
        const int32_t w = w_, posEnd = n_ - kSpoiled;
        const std::size_t inEnd = len_ - kBlockInput;
        std::size_t in = in_;
        int32_t pos = pos_;
        uint32_t word = word_;
        int left = left_;
        bool run = false;
        do {
            const int literals = std::countr_zero(word | 1u << left);
            store(dst + pos, load<Word16>(src + in));
            in += static_cast<std::size_t>(literals);
            pos += literals;
            word >>= literals;
            left -= literals;
            if (left == 0) {  // the next word follows the literals
                word = load16(src + in);
                in += 2;
                left = 16;
                continue;
            }
            const uint32_t next = load16(src + in);
            const uint32_t code = kCodes[(word | next << left) & 63];
            const int length = static_cast<int>(code & 0xFF);
            const auto count = static_cast<int32_t>(code >> 8 & 0xFF);
            const uint32_t kind = code >> 16;
            if (length > left) {
                word = next >> (length - left);
                in += 2;
                left += 16 - length;
            } else {
                word >>= length;
                left -= length;
            }
            const int32_t back = (kind & 1) ? w - static_cast<int32_t>(kind >> 1) : 1 + static_cast<int32_t>(kind >> 1);
            uint8_t* const out = dst + pos;
            if (count == 1) *out = out[-back];
            else copyBack(out, back, count);
            pos += count;
            run = count == kLongestCopy;
        } while (!run && pos <= posEnd && in <= inEnd);
        in_ = in;
        pos_ = pos;
        word_ = word;
        left_ = left;
        return run;
    }

    // The distance and count of a reference from its bits after the leading
    // 1: row, long, then k0 k1 k2 for a long one.
    void reference(uint32_t bits, int32_t& back, int32_t& count) const {
        const bool row = bits & 1;
        back = row ? w_ : 1;
        count = 1;
        if (!(bits & 2)) return;
        const uint32_t k = bits >> 2 & 7;
        if (k == 0) count = kLongestCopy;
        else if (k == 1) back = row ? w_ - 1 : 2;
        else count = static_cast<int32_t>(k);
    }

    bool checkedStep() {
        uint32_t b;
        if (!bit(b)) return false;
        if (b == 0) {
            if (in_ >= len_) return false;
            dst_[pos_++] = src_[in_++];
            return true;
        }
        uint32_t row, longer;
        if (!bit(row) || !bit(longer)) return false;
        uint32_t code = 1 | row << 1 | longer << 2;
        for (int i = 3; longer && i < 6; ++i) {
            if (!bit(b)) return false;
            code |= b << i;
        }
        int32_t back, count;
        reference(code >> 1, back, count);
        if (back <= 0 || back > pos_) return false;
        count = std::min(count, n_ - pos_);
        copyBack(dst_ + pos_, back, count);
        pos_ += count;
        return true;
    }

    bool bit(uint32_t& out) {
        if (left_ == 0) {
            if (len_ - in_ < 2) return false;
            word_ = load16(src_ + in_);
            in_ += 2;
            left_ = 16;
        }
        out = word_ & 1;
        word_ >>= 1;
        --left_;
        return true;
    }

    uint8_t* dst_;
    const uint8_t* src_;
    std::size_t len_;
    std::size_t in_ = 0;
    int32_t n_, w_;
    int32_t pos_ = 0;
    uint32_t word_ = 0;
    int left_ = 0;
};

}  // namespace

void unpackImage(uint8_t* dst, const uint8_t* src, std::size_t srcLen, int32_t n, int32_t w) {
    if (n <= 0) return;
    if (w <= 1 || w > n) w = n;
    ImageUnpacker(dst, src, srcLen, n, w).run();
}

}  // namespace kesto::pack
