// Bit operations on the unsigned 32-bit values of their operands; results
// are the unsigned value as a number.
#include "compiler/catalogue.h"
#include "engine/operands.h"
#include "values/number_functions.h"

namespace kesto::values {

using engine::readUnsigned;
using engine::self;

namespace {

// Operands are read strictly left to right. The item's a is the operand count minus one, so the
// first is read before the loop and a = 2 means two more steps.
template <class Step>
engine::Number foldBits(Step step) {
    const int32_t more = self().a;
    uint32_t r = readUnsigned();
    for (int32_t k = 0; k < more; ++k) r = step(r, readUnsigned());
    return r;
}

engine::Number numBitAnd() { return foldBits([](uint32_t r, uint32_t d) { return r & d; }); }
engine::Number numBitOr() { return foldBits([](uint32_t r, uint32_t d) { return r | d; }); }
engine::Number numBitXor() { return foldBits([](uint32_t r, uint32_t d) { return r ^ d; }); }
engine::Number numUnsigned() { return readUnsigned(); }
// The complement is taken in 32 unsigned bits before widening to Number, so 0 gives 4294967295,
// not -1.
engine::Number numBitNot() { return ~readUnsigned(); }
// The top bit re-enters at the bottom: 0x80000001 gives 3.
engine::Number numRotateLeft() { return rotateLeft1(readUnsigned()); }
engine::Number numRotateRight() { return rotateRight1(readUnsigned()); }

// With one operand there is nothing to combine, so and, or and xor share numUnsigned, which gives
// that operand as its unsigned value.
void attachBlock(int id, engine::Number (*several)()) {
    compiler::attachHandler(id, compiler::Context::Number, compiler::slot::kSeveral, several);
    compiler::attachHandler(id, compiler::Context::Number, compiler::slot::kOne, &numUnsigned);
}

void attach(int id, engine::Number (*h)()) {
    compiler::attachHandler(id, compiler::Context::Number, compiler::slot::kMain, h);
}

}  // namespace

void registerBitHandlers() {
    attachBlock(733, numBitAnd);
    attachBlock(734, numBitOr);
    attachBlock(735, numBitXor);
    attach(736, numBitNot);
    attach(738, numRotateLeft);
    attach(739, numRotateRight);
}

}  // namespace kesto::values
