// The arithmetic operators (add, subtract, multiply, divide, modulo, power),
// folded from the left over their operands, and the single-operand
// arithmetic functions (integer and fractional part, abs, sqrt, square,
// inc, dec).
#include <cmath>

#include "compiler/catalogue.h"
#include "engine/operands.h"
#include "values/number_functions.h"

namespace kesto::values {

using engine::readNumber;
using engine::self;
using Ext = long double;

double divideStep(double r, double d) {
    // x87 comparison: equal and unordered both set the zero flag.
    if (r == d || std::isnan(r) || std::isnan(d)) return 1.0;
    return static_cast<double>(Ext(r) / Ext(d));
}

int32_t intPart(double x) {
    int64_t whole = INT64_MIN;  // the integer indefinite of the FPU
    if (x > -9223372036854775808.0 && x < 9223372036854775808.0) whole = static_cast<int64_t>(x);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(whole)));
}

double fracPart(double x) { return static_cast<double>(Ext(x) - Ext(intPart(x))); }

namespace {

// The several-operand form: the item's a is the operand count minus one.
// The running result is kept as a double between steps.
template <class Step>
double fold(Step step) {
    const int32_t more = self().a;
    double r = readNumber();
    for (int32_t k = 0; k < more; ++k) {
        const double d = readNumber();
        r = step(r, d);
    }
    return r;
}

double add(double r, double d) { return static_cast<double>(Ext(r) + Ext(d)); }
double subtract(double r, double d) { return static_cast<double>(Ext(r) - Ext(d)); }
double multiply(double r, double d) { return static_cast<double>(Ext(r) * Ext(d)); }
double modulo(double r, double d) { return static_cast<double>(std::fmod(Ext(r), Ext(d))); }
double power(double r, double d) { return static_cast<double>(std::pow(Ext(r), Ext(d))); }

double numAdd() { return fold(add); }
double numSubtract() { return fold(subtract); }
double numMultiply() { return fold(multiply); }
double numDivide() { return fold(divideStep); }
double numModulo() { return fold(modulo); }
double numPower() { return fold(power); }

// One operand: add, multiply, modulo and power give the operand itself.
double numIdentity() { return readNumber(); }
double numNegate() { return -readNumber(); }
double numReciprocal() { return static_cast<double>(1.0L / Ext(readNumber())); }

double numIntPart() { return intPart(readNumber()); }
double numFracPart() { return fracPart(readNumber()); }
double numAbs() { return std::fabs(readNumber()); }
double numSqrt() { return static_cast<double>(std::sqrt(Ext(readNumber()))); }
double numSquare() {
    const Ext x = readNumber();
    return static_cast<double>(x * x);
}
double numInc() { return static_cast<double>(Ext(readNumber()) + 1.0L); }
double numDec() { return static_cast<double>(Ext(readNumber()) - 1.0L); }

void attachBlock(int id, double (*several)(), double (*one)()) {
    compiler::attachHandler(id, compiler::Context::Number, compiler::slot::kSeveral, several);
    compiler::attachHandler(id, compiler::Context::Number, compiler::slot::kOne, one);
}

void attach(int id, double (*h)()) {
    compiler::attachHandler(id, compiler::Context::Number, compiler::slot::kMain, h);
}

}  // namespace

void registerArithmeticHandlers() {
    attachBlock(39, numAdd, numIdentity);
    attachBlock(40, numSubtract, numNegate);
    attachBlock(41, numMultiply, numIdentity);
    attachBlock(42, numDivide, numReciprocal);
    attachBlock(89, numModulo, numIdentity);
    attachBlock(111, numPower, numIdentity);
    attach(99, numIntPart);
    attach(100, numFracPart);
    attach(101, numAbs);
    attach(102, numSqrt);
    attach(424, numSquare);
    attach(683, numInc);
    attach(684, numDec);
}

}  // namespace kesto::values
