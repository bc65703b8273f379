// The factorial table built at start-up and the factorial function, which
// only looks it up.
#include <cmath>

#include "compiler/catalogue.h"
#include "engine/extended.h"
#include "engine/operands.h"
#include "values/number_functions.h"

namespace kesto::values {

namespace {

double table[kFactorialEntries];

engine::Number numFactorial() { return factorialOf(engine::readInteger()); }

}  // namespace

void buildFactorialTable() {
    table[0] = 0.0;  // not 1: programs rely on it
    table[1] = 1.0;
    for (int n = 2; n < kFactorialEntries; ++n)
        table[n] = static_cast<double>(engine::toExtended(static_cast<long double>(n) * table[n - 1]));
}

const double* factorialTable() { return table; }

double factorialOf(int32_t n) {
    if (n >= 0) return table[n < kFactorialEntries ? n : kFactorialEntries - 1];
    const int64_t m = -static_cast<int64_t>(n);  // -INT32_MIN does not fit 32 bits
    if (m > 170) return -HUGE_VAL;
    return m % 2 ? -table[m] : table[m];
}

void registerFactorialHandlers() {
    compiler::attachHandler(103, compiler::Context::Number, compiler::slot::kMain, &numFactorial);
}

}  // namespace kesto::values
