// Bit operations on the unsigned 32-bit values of their operands; results
// are the unsigned value as a number.
#include "compiler/catalogue.h"
#include "engine/operands.h"
#include "values/number_functions.h"

namespace kesto::values {

using engine::readUnsigned;
using engine::self;

namespace {

template <class Step>
double foldBits(Step step) {
    const int32_t more = self().a;
    uint32_t r = readUnsigned();
    for (int32_t k = 0; k < more; ++k) r = step(r, readUnsigned());
    return r;
}

double numBitAnd() { return foldBits([](uint32_t r, uint32_t d) { return r & d; }); }
double numBitOr() { return foldBits([](uint32_t r, uint32_t d) { return r | d; }); }
double numBitXor() { return foldBits([](uint32_t r, uint32_t d) { return r ^ d; }); }
double numUnsigned() { return readUnsigned(); }
double numBitNot() { return ~readUnsigned(); }
double numRotateLeft() { return rotateLeft1(readUnsigned()); }
double numRotateRight() { return rotateRight1(readUnsigned()); }

void attachBlock(int id, double (*several)()) {
    compiler::attachHandler(id, compiler::Context::Number, compiler::slot::kSeveral, several);
    compiler::attachHandler(id, compiler::Context::Number, compiler::slot::kOne, &numUnsigned);
}

void attach(int id, double (*h)()) {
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
