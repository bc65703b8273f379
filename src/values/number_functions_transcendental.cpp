// Trigonometric functions and their inverses, angle conversions,
// logarithms and the exponential, each computed in extended precision.
#include <cmath>

#include "compiler/catalogue.h"
#include "engine/extended.h"
#include "engine/operands.h"
#include "values/number_functions.h"

namespace kesto::values {

using engine::Number;
using engine::readExtended;
using Ext = long double;
using engine::toExtended;

Ext expByPowersOfTwo(Ext x) {
    if (std::isnan(x)) return x;
    // log2 e, as the FPU loads it (64 significant bits).
    const Ext t = toExtended(x * toExtended(1.44269504088896340736L));
    // Far beyond the double range (and at the infinities, where t - k would
    // be a NaN) the result is the overflow or the underflow itself.
    if (std::fabs(t) > 100000.0L) return t > 0 ? HUGE_VALL : 0.0L;
    const Ext k = std::nearbyint(t);
    const Ext f = t - k;  // |f| <= 1/2
    return std::scalbn(toExtended(std::exp2(f)), static_cast<int>(k));
}

namespace {

Ext operand() { return readExtended(); }

Number numSin() { return std::sin(operand()); }
Number numCos() { return std::cos(operand()); }
Number numTan() { return std::tan(operand()); }
Number numCot() { return 1.0L / toExtended(std::tan(operand())); }
Number numArcSin() { return std::asin(operand()); }
Number numArcCos() { return std::acos(operand()); }
Number numArcTan() { return std::atan(operand()); }
// atan(1 / x) rather than atan2: a negative x gives a negative angle.
Number numArcCot() { return std::atan(toExtended(1.0L / operand())); }
Number numDegToRad() { return operand() * Ext(0.017453292519943295); }
Number numRadToDeg() { return operand() * Ext(57.29577951308232); }
Number numLog10() { return std::log10(operand()); }
Number numLn() { return std::log(operand()); }
Number numExp() { return expByPowersOfTwo(operand()); }

void attach(int id, Number (*h)()) {
    compiler::attachHandler(id, compiler::Context::Number, compiler::slot::kMain, h);
}

}  // namespace

void registerTranscendentalHandlers() {
    attach(90, numSin);
    attach(91, numCos);
    attach(92, numTan);
    attach(93, numCot);
    attach(94, numArcSin);
    attach(95, numArcCos);
    attach(96, numArcTan);
    attach(97, numArcCot);
    attach(106, numDegToRad);
    attach(107, numRadToDeg);
    attach(108, numLog10);
    attach(109, numLn);
    attach(110, numExp);
}

}  // namespace kesto::values
