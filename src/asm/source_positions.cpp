// Positions as variable-length numbers: seven bits a byte, the high bit
// saying that more follow; the line change folded to a whole number
// (0, -1, 1, -2, ... as 0, 1, 2, 3, ...).
#include "asm/source_positions.h"

namespace kesto::kasm {

namespace {

// Working on v + 1 keeps the smallest int64_t from overflowing when negated. -3 becomes 2, then 2
// << 1 | 1 = 5; unfold(5) gives -2 - 1 = -3.
uint64_t fold(int64_t v) { return v < 0 ? (uint64_t(-(v + 1)) << 1) | 1 : uint64_t(v) << 1; }
int64_t unfold(uint64_t v) { return (v & 1) ? -int64_t(v >> 1) - 1 : int64_t(v >> 1); }

}  // namespace

void SourcePositions::putByte(uint8_t b) {
    // byteAt finds a byte by division, so each piece must be full before the next is opened.
    if (bytes_ % kPiece == 0) pieces_.emplace_back().reserve(kPiece);
    pieces_.back().push_back(b);
    ++bytes_;
}

void SourcePositions::putNumber(uint64_t v) {
    while (v >= 0x80) {
        // The cast keeps the low seven bits plus the flag: 300 is stored as 0xAC, 0x02.
        putByte(uint8_t(v | 0x80));
        v >>= 7;
    }
    putByte(uint8_t(v));
}

uint64_t SourcePositions::getNumber(std::size_t& at) const {
    uint64_t v = 0;
    for (int shift = 0; at < bytes_ && shift < 64; shift += 7) {
        const uint8_t b = byteAt(at++);
        v |= uint64_t(b & 0x7f) << shift;
        if (!(b & 0x80)) break;
    }
    return v;
}

void SourcePositions::push_back(SourcePos pos) {
    // Must come before the writes, while bytes_ and last_ still describe the state ahead of this
    // position.
    if (count_ % kStride == 0) marks_.push_back({bytes_, last_});
    putNumber(fold(int64_t(pos.line) - last_.line));
    putNumber(uint64_t(uint32_t(pos.column)));
    last_ = pos;
    ++count_;
}

SourcePos SourcePositions::operator[](std::size_t k) const {
    const Mark& mark = marks_[k / kStride];
    std::size_t at = mark.offset;
    SourcePos pos = mark.before;
    // For k = 130, mark 2 is taken and positions 128, 129 and 130 are decoded in turn.
    for (std::size_t i = 0; i <= k % kStride; ++i) {
        pos.line = int(int64_t(pos.line) + unfold(getNumber(at)));
        pos.column = int(int32_t(uint32_t(getNumber(at))));
    }
    return pos;
}

void SourcePositions::clear() {
    pieces_.clear();
    bytes_ = 0;
    marks_.clear();
    last_ = {};
    count_ = 0;
}

}  // namespace kesto::kasm
