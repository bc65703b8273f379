// Handlers of the logic functions: number and text comparisons with one
// operand (against the neutral value) or chained, and, or, xor and not.
#include "values/logic_functions.h"

#include "compiler/catalogue.h"
#include "engine/fused.h"
#include "engine/operands.h"
#include "values/text.h"

namespace kesto::values {

using engine::Number;
using engine::runLogic;
using engine::runNumber;
using engine::self;

namespace {

// The floating-point unit's compare sets "less" and "equal" together for an
// unordered pair, so a NaN satisfies =, <= and < and fails <>, >= and >.
bool cmpEqual(Number a, Number b) { return !(a < b || a > b); }
bool cmpNotEqual(Number a, Number b) { return a < b || a > b; }
bool cmpGreaterEqual(Number a, Number b) { return a >= b; }
// Written as a negation because a <= b would be false for a NaN.
bool cmpLessEqual(Number a, Number b) { return !(a > b); }
bool cmpGreater(Number a, Number b) { return a > b; }
bool cmpLess(Number a, Number b) { return !(a >= b); }

// The operand stands on the left, so a lone operand of > asks whether it is above zero.
template <bool (*Cmp)(Number, Number)>
bool numberOne() {
    return Cmp(runNumber(), 0.0L);
}

// '=' compares every operand with the first; the others compare neighbours.
// The comparand is kept as a double; each operand is compared as delivered.
template <bool (*Cmp)(Number, Number), bool KeepFirst>
bool numberChain() {
    int32_t remaining = self().a;
    double comparand = engine::readNumber();
    // Inside the loop remaining counts the operands after the one being run. For 5 > 3 > 4 it
    // starts at 2; 5 > 3 holds with 1 left, then 3 > 4 fails with 0 left and nothing is jumped.
    while (remaining-- > 0) {
        const Number next = runNumber();
        // skipRest returns false whether or not it jumps, so it also supplies the chain's result.
        if (!Cmp(comparand, next)) return skipRest(remaining);
        if (!KeepFirst) comparand = static_cast<double>(next);
    }
    return true;
}

bool textEqualOne() {
    Text t;
    engine::runInto(t);
    return t.isEmpty();
}

// Each text is compared with the first, which is enough because equality carries over; next is
// refilled on every round.
bool textEqualChain() {
    int32_t remaining = self().a;
    Text first, next;
    engine::runInto(first);
    while (remaining-- > 0) {
        engine::runInto(next);
        if (!first.equals(next)) return skipRest(remaining);
    }
    return true;
}

bool textGreaterOne() {
    Text t;
    engine::runInto(t);
    return !t.isEmpty();
}

bool textGreaterChain() {
    int32_t remaining = self().a;
    Text earlier, later;
    engine::runInto(earlier);
    while (remaining-- > 0) {
        engine::runInto(later);
        // Strictly descending order is required, so two equal neighbours end the chain as false.
        if (earlier.isLessOrEqual(later)) return skipRest(remaining);
        // The later text becomes the left side of the next comparison; later is filled again
        // before it is read.
        earlier = std::move(later);
    }
    return true;
}

// Shared by and, or and xor: with a single operand each of them gives that operand's own value.
bool logicOne() { return runLogic(); }

bool logicAnd() {
    int32_t remaining = self().a;
    for (;;) {
        // The count is lowered only after a true operand, so here it still equals the operands not
        // yet run: 2 when the first of three is false.
        if (!runLogic()) return skipRest(remaining);
        if (remaining-- == 0) return true;
    }
}

bool logicOr() {
    int32_t remaining = self().a;
    for (;;) {
        // The jump is needed as in logicAnd, but the result is true, hence the negation of
        // skipRest's false.
        if (runLogic()) return !skipRest(remaining);
        if (remaining-- == 0) return false;
    }
}

// Never stops early, since any later operand can flip the result; three true operands give true,
// two give false.
bool logicXor() {
    int32_t remaining = self().a;
    bool odd = false;
    do odd ^= runLogic();
    while (remaining-- > 0);
    return odd;
}

bool logicNot() { return !runLogic(); }

template <bool (*Cmp)(Number, Number), bool KeepFirst = false>
void attachNumberComparison(int id) {
    // Static, so the address handed to attachForms stays valid after this function returns.
    static constexpr engine::fused::Forms fused = engine::fused::comparisonForms<Cmp>();
    engine::fused::attachForms(id, &fused);
    compiler::attachHandler(id, compiler::Context::Logic, compiler::slot::kSeveral, &numberChain<Cmp, KeepFirst>);
    compiler::attachHandler(id, compiler::Context::Logic, compiler::slot::kOne, &numberOne<Cmp>);
}

}  // namespace

void registerLogicFunctionHandlers() {
    using compiler::attachHandler;
    namespace slot = compiler::slot;
    constexpr compiler::Context L = compiler::Context::Logic;
    attachNumberComparison<cmpEqual, true>(29);
    // Without KeepFirst only neighbours are compared, so 1 <> 2 <> 1 is true although the first
    // and last are equal.
    attachNumberComparison<cmpNotEqual>(30);
    attachNumberComparison<cmpGreaterEqual>(31);
    attachNumberComparison<cmpLessEqual>(32);
    attachNumberComparison<cmpGreater>(33);
    attachNumberComparison<cmpLess>(34);
    attachHandler(239, L, slot::kSeveral, &textEqualChain);
    attachHandler(239, L, slot::kOne, &textEqualOne);
    attachHandler(288, L, slot::kSeveral, &textGreaterChain);
    attachHandler(288, L, slot::kOne, &textGreaterOne);
    attachHandler(35, L, slot::kSeveral, &logicAnd);
    attachHandler(35, L, slot::kOne, &logicOne);
    attachHandler(36, L, slot::kSeveral, &logicOr);
    attachHandler(36, L, slot::kOne, &logicOne);
    attachHandler(37, L, slot::kSeveral, &logicXor);
    attachHandler(37, L, slot::kOne, &logicOne);
    // Not runs exactly one operand and reads no count, so it has one handler in the main slot
    // instead of a pair.
    attachHandler(38, L, slot::kMain, &logicNot);
}

}  // namespace kesto::values
