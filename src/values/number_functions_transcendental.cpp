// Trigonometric functions and their inverses, angle conversions,
// logarithms and the exponential, each computed in extended precision.
#include <cmath>

#include "compiler/catalogue.h"
#include "engine/operands.h"
#include "values/number_functions.h"

namespace kesto::values {

using engine::readNumber;
using Ext = long double;

double expByPowersOfTwo(double x) {
    if (std::isnan(x)) return x;
    const Ext t = Ext(x) * 1.44269504088896340736L;  // log2 e, as the FPU loads it
    // Far beyond the double range (and at the infinities, where t - k would
    // be a NaN) the result is the overflow or the underflow itself.
    if (std::fabs(t) > 100000.0L) return t > 0 ? HUGE_VAL : 0.0;
    const Ext k = std::nearbyint(t);
    const Ext f = t - k;  // |f| <= 1/2
    return static_cast<double>(std::scalbn(std::exp2(f), static_cast<int>(k)));
}

namespace {

Ext operand() { return Ext(readNumber()); }

double numSin() { return static_cast<double>(std::sin(operand())); }
double numCos() { return static_cast<double>(std::cos(operand())); }
double numTan() { return static_cast<double>(std::tan(operand())); }
double numCot() { return static_cast<double>(1.0L / std::tan(operand())); }
double numArcSin() { return static_cast<double>(std::asin(operand())); }
double numArcCos() { return static_cast<double>(std::acos(operand())); }
double numArcTan() { return static_cast<double>(std::atan(operand())); }
// atan(1 / x) rather than atan2: a negative x gives a negative angle.
double numArcCot() { return static_cast<double>(std::atan(1.0L / operand())); }
double numDegToRad() { return static_cast<double>(operand() * Ext(0.017453292519943295)); }
double numRadToDeg() { return static_cast<double>(operand() * Ext(57.29577951308232)); }
double numLog10() { return static_cast<double>(std::log10(operand())); }
double numLn() { return static_cast<double>(std::log(operand())); }
double numExp() { return expByPowersOfTwo(readNumber()); }

void attach(int id, double (*h)()) {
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
