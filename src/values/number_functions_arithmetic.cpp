// The arithmetic operators (add, subtract, multiply, divide, modulo, power),
// folded from the left over their operands, and the single-operand
// arithmetic functions (integer and fractional part, abs, sqrt, square,
// inc, dec).
#include <cmath>

#include "compiler/catalogue.h"
#include "engine/fused.h"
#include "engine/fused_nest.h"
#include "engine/operands.h"
#include "values/number_functions.h"

namespace kesto::values {

using engine::Number;
using engine::readExtended;
using engine::readNumber;
using engine::self;

Number divideStep(Number r, Number d) {
    // x87 comparison: equal and unordered both set the zero flag.
    if (r == d || std::isnan(r) || std::isnan(d)) return 1.0L;
    return engine::toExtended(r / d);
}

int32_t intPart(Number x) {
    int64_t whole = INT64_MIN;  // the integer indefinite of the FPU
    if (x > -9223372036854775808.0L && x < 9223372036854775808.0L) whole = static_cast<int64_t>(x);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(whole)));
}

Number fracPart(Number x) { return x - Number(intPart(x)); }

namespace {

// The several-operand form: the item's a is the operand count minus one.
// The running result is kept as a double between steps; each operand and
// the last combination stay as delivered.
template <Number (*Step)(Number, Number)>
Number fold() {
    const int32_t more = self().a;
    double r = readNumber();
    Number last = r;
    for (int32_t k = 0; k < more; ++k) {
        last = Step(r, readExtended());
        r = static_cast<double>(last);
    }
    return last;
}

// The steps round their result as the x87 does: the folds and the fused
// items keep it without passing it through runNumber.
Number add(Number r, Number d) { return engine::toExtended(r + d); }
Number subtract(Number r, Number d) { return engine::toExtended(r - d); }
Number multiply(Number r, Number d) { return engine::toExtended(r * d); }
double addWhole(double r, double d) { return r + d; }
double subtractWhole(double r, double d) { return r - d; }
double multiplyWhole(double r, double d) { return r * d; }
// Integers below 2^53 whose remainder needs no division of the FPU: the
// remainder of fmod is exact, so it is the integer one with the sign of r
// (and -0 for a zero result of a negative r).
Number modulo(Number r, Number d) {
    constexpr double kExact = 9007199254740992.0;  // 2^53
    const double dd = static_cast<double>(d);
    if (Number(dd) == d && std::fabs(dd) < kExact && std::fabs(static_cast<double>(r)) < kExact) {
        const double rd = static_cast<double>(r);
        const int64_t ri = static_cast<int64_t>(rd), di = static_cast<int64_t>(dd);
        if (di != 0 && double(ri) == rd && double(di) == dd && Number(rd) == r) {
            const int64_t m = ri % di;
            return m != 0 ? Number(m) : Number(std::copysign(0.0, rd));
        }
    }
    return engine::toExtended(std::fmod(r, d));
}
Number power(Number r, Number d) { return engine::toExtended(std::pow(r, d)); }

// One operand: add, multiply, modulo and power give the operand itself.
Number numIdentity() { return readExtended(); }
Number numNegate() { return -readExtended(); }
Number numReciprocal() { return 1.0L / readExtended(); }

Number numIntPart() { return intPart(readExtended()); }
Number numFracPart() { return fracPart(readExtended()); }
Number numAbs() { return std::fabs(readExtended()); }
Number numSqrt() { return std::sqrt(readExtended()); }
Number numSquare() {
    const Number x = readExtended();
    return x * x;
}
Number numInc() { return readExtended() + 1.0L; }
Number numDec() { return readExtended() - 1.0L; }

void attachBlock(int id, Number (*several)(), Number (*one)()) {
    compiler::attachHandler(id, compiler::Context::Number, compiler::slot::kSeveral, several);
    compiler::attachHandler(id, compiler::Context::Number, compiler::slot::kOne, one);
}

void attach(int id, Number (*h)()) {
    compiler::attachHandler(id, compiler::Context::Number, compiler::slot::kMain, h);
}

constexpr engine::fused::Forms kFusedAdd = engine::fused::arithmeticForms<add, addWhole, 63>();
constexpr engine::fused::Forms kFusedSubtract = engine::fused::arithmeticForms<subtract, subtractWhole, 63>();
constexpr engine::fused::Forms kFusedMultiply = engine::fused::arithmeticForms<multiply, multiplyWhole, 31>();
constexpr engine::fused::Forms kFusedDivide = engine::fused::arithmeticForms<divideStep>();
constexpr engine::fused::Forms kFusedModulo = engine::fused::arithmeticForms<modulo>();
constexpr engine::fused::Forms kFusedPower = engine::fused::arithmeticForms<power>();
constexpr engine::fused::NestForms kNests = engine::fused::NestBuilder<add, subtract, multiply, divideStep>::make();

}  // namespace

void registerArithmeticHandlers() {
    attachBlock(39, fold<add>, numIdentity);
    attachBlock(40, fold<subtract>, numNegate);
    attachBlock(41, fold<multiply>, numIdentity);
    attachBlock(42, fold<divideStep>, numReciprocal);
    attachBlock(89, fold<modulo>, numIdentity);
    attachBlock(111, fold<power>, numIdentity);
    engine::fused::attachForms(39, &kFusedAdd);
    engine::fused::attachForms(40, &kFusedSubtract);
    engine::fused::attachForms(41, &kFusedMultiply);
    engine::fused::attachForms(42, &kFusedDivide);
    engine::fused::attachForms(89, &kFusedModulo);
    engine::fused::attachForms(111, &kFusedPower);
    engine::fused::attachNestForms(&kNests);
    attach(99, numIntPart);
    attach(100, numFracPart);
    attach(101, numAbs);
    attach(102, numSqrt);
    attach(424, numSquare);
    attach(683, numInc);
    attach(684, numDec);
}

}  // namespace kesto::values
