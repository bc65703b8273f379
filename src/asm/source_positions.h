// The source positions of a program's element records, one per record in
// record order, kept small: a large program has millions of records, and
// its positions would otherwise weigh as much as its source. Each position
// is stored as the change of line from the one before and its column, a
// few bytes each, with a full position every so many records for reading
// any of them back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "asm/diagnostics.h"

namespace kesto::kasm {

class SourcePositions {
public:
    SourcePositions() = default;
    SourcePositions(std::initializer_list<SourcePos> positions) {
        for (const SourcePos& p : positions) push_back(p);
    }

    void push_back(SourcePos pos);
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // Position k < size().
    SourcePos operator[](std::size_t k) const;
    void clear();

private:
    static constexpr std::size_t kStride = 64;  // positions between full ones
    struct Mark {
        std::size_t offset;  // of position k * kStride in bytes_
        SourcePos before;    // the position before it
    };
    void putByte(uint8_t b);
    void putNumber(uint64_t v);
    uint64_t getNumber(std::size_t& at) const;

    // The bytes in pieces of kPiece, each one block: small pieces made
    // while the assembler allocates its other tables would pin every page
    // of the heap they are strewn over once those are freed.
    static constexpr std::size_t kPiece = 256u << 10;
    uint8_t byteAt(std::size_t at) const { return pieces_[at / kPiece][at % kPiece]; }
    std::vector<std::vector<uint8_t>> pieces_;
    std::size_t bytes_ = 0;
    std::vector<Mark> marks_;
    SourcePos last_;
    std::size_t count_ = 0;
};

}  // namespace kesto::kasm
