// Fused items: a two-operand operator whose operands are number variables or
// constants reads them from its own item instead of running one item per
// operand, and an assignment x = op(x, e) updates x in place. The compiler
// emits them where the plain items would do exactly the same.
//
// The first operand lives in a (a and b for a constant), the second in c
// (b and c for a constant); an operand taken from the items that follow is
// run as usual. A fused update keeps its variable in a. A number variable of
// a global list keeps its first entry where a variable would and its list
// record in b, so it pairs with a variable or a run operand only.
#pragma once
#include <cmath>
#include <cstdint>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "engine/items.h"
#include "engine/blocks.h"
#include "engine/variables.h"

namespace kesto::engine::fused {

enum Source : int { kLocal, kGlobal, kConstant, kNext, kGlobalList, kSources };

template <int S, bool First>
struct Operand;
// Locals of fused items are in the frame (the compiler fuses no other).
template <bool First>
struct Operand<kLocal, First> {
    static double get(const Item& it) { return frameEntry<double>(First ? it.a : it.c); }
};
template <bool First>
struct Operand<kGlobal, First> {
    static double get(const Item& it) { return storeOf<double>()[First ? it.a : it.c]; }
};
template <>
struct Operand<kConstant, true> {
    static double get(const Item& it) { return it.constant(); }
};
template <>
struct Operand<kConstant, false> {
    static double get(const Item& it) { return it.secondConstant(); }
};
// The entry at the list's index, which then moves (the compiler checked that
// every entry the list reaches exists).
template <bool First>
struct Operand<kGlobalList, First> {
    static double get(const Item& it) {
        return storeOf<double>()[(First ? it.a : it.c) + values::advance(listStore[it.b])];
    }
};
template <bool First>
struct Operand<kNext, First> {
    static Number get(const Item&) { return runNumber(); }
};

// Writes a plain number variable: a local of the frame or a global.
template <int T>
inline void storeTo(int32_t a, double v) {
    if constexpr (T == kLocal) {
        frameEntry<double>(a) = v;
    } else {
        storeOf<double>()[a] = v;
    }
}

using Step = Number (*)(Number, Number);
using Comparison = bool (*)(Number, Number);
// A step's double form for whole operands (see Whole); null: none.
using WholeStep = double (*)(double, double);

// v truncated to an integer; INT64_MIN when v is out of range or NaN.
inline int64_t truncated(double v) {
#if defined(__x86_64__)
    return _mm_cvttsd_si64(_mm_set_sd(v));  // the processor's answer for every input
#else
    return v >= -0x1p63 && v < 0x1p63 ? static_cast<int64_t>(v) : INT64_MIN;
#endif
}

// Whole numbers in [-2^Bits, 2^Bits): a step whose exact result then fits
// the extended 64-bit mantissa rounds only once to a double, so the double
// form gives the very value of the extended one.
template <int Bits>
inline bool whole(double x, double y) {
    const int64_t i = truncated(x), j = truncated(y);
    if (static_cast<double>(i) != x || static_cast<double>(j) != y) return false;
    if constexpr (Bits >= 63) {
        return true;  // a truncation in range is below 2^63
    } else {
        constexpr uint64_t half = uint64_t(1) << Bits;
        return uint64_t(i) + half < 2 * half && uint64_t(j) + half < 2 * half;
    }
}

// One operand of whole<Bits>: the compiler checks a constant once.
template <int Bits>
inline bool wholeOne(double x) {
    const int64_t i = truncated(x);
    if (static_cast<double>(i) != x) return false;
    if constexpr (Bits >= 63) {
        return true;
    } else {
        constexpr uint64_t half = uint64_t(1) << Bits;
        return uint64_t(i) + half < 2 * half;
    }
}

// op(x, y) of two kept values rounded to a double: by the double form where
// it is exact (Bits 63 for add and subtract, 31 for multiply).
template <Step S>
[[gnu::noinline]] double roundedStep(double x, double y) {
    return static_cast<double>(S(x, y));
}
template <Step S, WholeStep W, int Bits>
inline double keptResult(double x, double y) {
    if constexpr (W != nullptr) {
        if (whole<Bits>(x, y)) [[likely]] return W(x, y);
        return roundedStep<S>(x, y);  // apart, so that the whole path keeps to SSE registers
    }
    return static_cast<double>(S(x, y));
}

// The two-operand fold: the first operand kept as a double, the second and
// the result as delivered.
template <Step S, int L, int R>
Number binary() {
    const Item& it = ip[-1];
    const double first = Operand<L, true>::get(it);
    return S(first, Operand<R, false>::get(it));
}

// The two-operand comparison chain: the comparand as a double, the second
// operand as delivered; with one pair there is nothing to skip.
template <Comparison C, int L, int R>
bool compare() {
    const Item& it = ip[-1];
    const double first = Operand<L, true>::get(it);
    return C(first, Operand<R, false>::get(it));
}

// A loop body: a block of several statements runs its statements here, as
// its own handler would (the flags before each, the rest skipped once one
// is set), which saves the block's call every round.
inline void runLoopBody(Item* body, bool several) {
    if (!several) return runBlock(body);
    int32_t remaining = body->a;  // statements - 1
    Item* p = body + 1;
    for (;;) {
        if (flags) return skipPast(p);
        ip = p;
        runCommand();
        if (remaining-- == 0) return;
        p = ip;
    }
}

// while (op(x, y)) with variables or constants x and y held by the while
// item itself: the condition costs no item of its own per round. ip starts
// at the body, as the plain while's after its condition.
template <Comparison C, int L, int R>
void whileCompare() {
    const Item& it = ip[-1];
    Item* body = ip;
    if (!C(Operand<L, true>::get(it), Operand<R, false>::get(it))) return skipPast(body);
    const bool several = body->handler.any == Handler(&hBlock).any && body->a > 0;
    LoopRun loop;
    for (;;) {
        runLoopBody(body, several);
        if (flags) {
            flags &= ~flagBreak;
            return;
        }
        loop.housekeeping();
        if (!C(Operand<L, true>::get(it), Operand<R, false>::get(it))) return skipPast(body);
    }
}

// if (op(x, y)) with variables or constants x and y held by the if item,
// as the while's: ip starts at the then-block, whose header leads to the
// else header.
inline void runBranch(bool condition) {
    if (condition) {
        runBlock(ip);
        skipPast(ip);
    } else {
        skipPast(ip);
        runBlock(ip);
    }
}
template <Comparison C, int L, int R>
void ifCompare() {
    const Item& it = ip[-1];
    runBranch(C(Operand<L, true>::get(it), Operand<R, false>::get(it)));
}

// if (x) and if (not(x)) for a logic variable x held by the if item, by its
// form: global (a), element of a global list (a its first entry, b its list
// record, whose index then moves), local of the frame (a).
template <int Form, bool Negated>
void ifLogic() {
    const Item& it = ip[-1];
    bool value;
    if constexpr (Form == 0) {
        value = storeOf<Truth>()[it.a] != 0;
    } else if constexpr (Form == 1) {
        value = storeOf<Truth>()[it.a + values::advance(listStore[it.b])] != 0;
    } else {
        value = frameEntry<Truth>(it.a) != 0;
    }
    runBranch(value != Negated);
}
inline constexpr Handler kIfLogic[2][3] = {{&ifLogic<0, false>, &ifLogic<1, false>, &ifLogic<2, false>},
                                           {&ifLogic<0, true>, &ifLogic<1, true>, &ifLogic<2, true>}};

// x = op(x, e) for a plain number variable x (local or global, in a).
template <Step S, WholeStep W, int Bits, int T, int R>
void updateInPlace() {
    const Item& it = ip[-1];
    const double x = Operand<T, true>::get(it);
    if constexpr (R != kNext) {
        storeTo<T>(it.a, keptResult<S, W, Bits>(x, Operand<R, false>::get(it)));
    } else {
        storeTo<T>(it.a, static_cast<double>(S(x, Operand<R, false>::get(it))));
    }
}

// x = op(x, c) for a plain number variable x (a) and a constant c (b and c)
// that is whole and within Bits: only x is checked for the double form.
template <Step S, WholeStep W, int Bits, int T>
void updateByWhole() {
    const Item& it = ip[-1];
    const double x = Operand<T, true>::get(it);
    const double c = it.secondConstant();
    if (wholeOne<Bits>(x)) [[likely]] {
        storeTo<T>(it.a, W(x, c));
    } else {
        storeTo<T>(it.a, roundedStep<S>(x, c));
    }
}

// x = op(y, z) for an element of a global list x (a its first entry, b its
// list record), the operator's fused item following with both operands held.
// As the plain assignment: the entry is fixed before the operands are read
// (they may move the same list), and the index moves after the write.
template <Step S, WholeStep W, int Bits, int L, int R>
void assignListBinary() {
    const Item& it = ip[-1];
    const Item& op = *ip++;
    values::ListRecord& list = listStore[it.b];
    const int32_t entry = it.a + list.index;
    const double first = Operand<L, true>::get(op);
    storeOf<double>()[entry] = keptResult<S, W, Bits>(first, Operand<R, false>::get(op));
    values::advance(list);
}

// x = op(e1, e2) for a plain number variable x (in a), both operands run:
// the operator's fold, without an item of its own.
template <Step S, int T>
void assignRunBinary() {
    const int32_t a = ip[-1].a;
    const double first = static_cast<double>(runNumber());
    storeTo<T>(a, static_cast<double>(S(first, runNumber())));
}

// x = y for a plain number variable x (in a) and a variable or a constant y.
template <int T, int S>
void assignFrom() {
    const Item& it = ip[-1];
    storeTo<T>(it.a, Operand<S, false>::get(it));
}

// An argument pushed onto the number store: op(x, y) of two variables or
// constants. After the quit flag the entry is pushed empty, as an argument's.
template <Step S, WholeStep W, int Bits, int L, int R>
void pushBinary() {
    const Item& it = ip[-1];
    if (flags & flagQuit) [[unlikely]] {
        storeOf<double>().appendEmpty();
        return;
    }
    const double first = Operand<L, true>::get(it);
    storeOf<double>().appendValue(keptResult<S, W, Bits>(first, Operand<R, false>::get(it)));
}

// x = subtract(x): the sign flips in place (exactly what the extended
// negation rounded back gives).
template <int T>
void negateInPlace() {
    const Item& it = ip[-1];
    storeTo<T>(it.a, -Operand<T, true>::get(it));
}
inline constexpr Handler kNegateInPlace[2] = {&negateInPlace<kLocal>, &negateInPlace<kGlobal>};

// A logic variable set to a constant (c: 0 or 1), by its form: global,
// element of a global list (b the list record, whose index then moves) and
// local of the frame.
inline void setLogicGlobal() {
    const Item& it = ip[-1];
    storeOf<Truth>()[it.a] = static_cast<Truth>(it.c);
}
inline void setLogicGlobalList() {
    const Item& it = ip[-1];
    storeOf<Truth>()[it.a + values::advance(listStore[it.b])] = static_cast<Truth>(it.c);
}
inline void setLogicLocal() {
    const Item& it = ip[-1];
    frameEntry<Truth>(it.a) = static_cast<Truth>(it.c);
}
inline constexpr Handler kSetLogic[3] = {&setLogicGlobal, &setLogicGlobalList, &setLogicLocal};

// By the target's source (kLocal or kGlobal) and the value's.
inline constexpr Handler kAssignFrom[2][3] = {
    {&assignFrom<kLocal, kLocal>, &assignFrom<kLocal, kGlobal>, &assignFrom<kLocal, kConstant>},
    {&assignFrom<kGlobal, kLocal>, &assignFrom<kGlobal, kGlobal>, &assignFrom<kGlobal, kConstant>},
};

// The fused handlers of one operator, by the sources of its operands; null
// for two constants.
struct Forms {
    bool logic = false;  // comparisons: the handlers are logic handlers
    Handler at[kSources][kSources];
    Handler update[2][kSources];  // [kLocal or kGlobal][source of e]
    Handler push[kNext][kNext];    // a number argument op(x, y) of variables and constants
    Handler loop[kNext][kNext];    // comparisons: while (op(x, y)) of variables and constants
    Handler listAssign[kSources][kSources];  // a global list element = op(x, y), no operand run
    Handler branch[kNext][kNext];  // comparisons: if (op(x, y)) of variables and constants
    Handler assignRun[2];          // [kLocal or kGlobal] x = op(e1, e2) of two run operands
    // [kLocal or kGlobal] x = op(x, c), c a constant for which wholeOne<wholeBits>
    // holds; null where the operator has no double form.
    Handler updateWhole[2];
    int wholeBits = 0;
};

// Two constants are not fused; a list operand takes b, which a constant and
// another list need.
template <int L, int R>
constexpr bool fusable() {
    if (L == kGlobalList && R == kGlobalList) return false;
    if (L == kGlobalList || R == kGlobalList) return L != kConstant && R != kConstant;
    return !(L == kConstant && R == kConstant);
}

template <Step S, int L, int R>
constexpr Handler arithmeticAt() {
    if constexpr (fusable<L, R>()) return Handler(&binary<S, L, R>);
    return Handler();
}
template <Comparison C, int L, int R>
constexpr Handler comparisonAt() {
    if constexpr (fusable<L, R>()) return Handler(&compare<C, L, R>);
    return Handler();
}

template <Step S, int L>
constexpr void arithmeticRow(Forms& f) {
    f.at[L][kLocal] = arithmeticAt<S, L, kLocal>();
    f.at[L][kGlobal] = arithmeticAt<S, L, kGlobal>();
    f.at[L][kConstant] = arithmeticAt<S, L, kConstant>();
    f.at[L][kNext] = arithmeticAt<S, L, kNext>();
    f.at[L][kGlobalList] = arithmeticAt<S, L, kGlobalList>();
}
template <Comparison C, int L>
constexpr void comparisonRow(Forms& f) {
    f.at[L][kLocal] = comparisonAt<C, L, kLocal>();
    f.at[L][kGlobal] = comparisonAt<C, L, kGlobal>();
    f.at[L][kConstant] = comparisonAt<C, L, kConstant>();
    f.at[L][kNext] = comparisonAt<C, L, kNext>();
}
template <Step S, WholeStep W, int Bits, int L>
constexpr void pushRow(Forms& f) {
    f.push[L][kLocal] = Handler(&pushBinary<S, W, Bits, L, kLocal>);
    f.push[L][kGlobal] = Handler(&pushBinary<S, W, Bits, L, kGlobal>);
    if constexpr (L != kConstant) f.push[L][kConstant] = Handler(&pushBinary<S, W, Bits, L, kConstant>);
}

template <Comparison C, int L>
constexpr void loopRow(Forms& f) {
    f.loop[L][kLocal] = Handler(&whileCompare<C, L, kLocal>);
    f.loop[L][kGlobal] = Handler(&whileCompare<C, L, kGlobal>);
    if constexpr (L != kConstant) f.loop[L][kConstant] = Handler(&whileCompare<C, L, kConstant>);
    f.branch[L][kLocal] = Handler(&ifCompare<C, L, kLocal>);
    f.branch[L][kGlobal] = Handler(&ifCompare<C, L, kGlobal>);
    if constexpr (L != kConstant) f.branch[L][kConstant] = Handler(&ifCompare<C, L, kConstant>);
}

template <Step S, WholeStep W, int Bits, int L, int R>
constexpr Handler listAssignAt() {
    if constexpr (fusable<L, R>() && L != kNext && R != kNext) return Handler(&assignListBinary<S, W, Bits, L, R>);
    return Handler();
}
template <Step S, WholeStep W, int Bits, int L>
constexpr void listAssignRow(Forms& f) {
    f.listAssign[L][kLocal] = listAssignAt<S, W, Bits, L, kLocal>();
    f.listAssign[L][kGlobal] = listAssignAt<S, W, Bits, L, kGlobal>();
    f.listAssign[L][kConstant] = listAssignAt<S, W, Bits, L, kConstant>();
    f.listAssign[L][kGlobalList] = listAssignAt<S, W, Bits, L, kGlobalList>();
}

template <Step S, WholeStep W, int Bits, int T>
constexpr void updateRow(Forms& f) {
    f.update[T][kLocal] = Handler(&updateInPlace<S, W, Bits, T, kLocal>);
    f.update[T][kGlobal] = Handler(&updateInPlace<S, W, Bits, T, kGlobal>);
    f.update[T][kConstant] = Handler(&updateInPlace<S, W, Bits, T, kConstant>);
    f.update[T][kNext] = Handler(&updateInPlace<S, W, Bits, T, kNext>);
    f.update[T][kGlobalList] = Handler(&updateInPlace<S, W, Bits, T, kGlobalList>);
}

// W and Bits: the step's double form and where it is exact (keptResult).
template <Step S, WholeStep W = nullptr, int Bits = 0>
constexpr Forms arithmeticForms() {
    Forms f{};
    arithmeticRow<S, kLocal>(f);
    arithmeticRow<S, kGlobal>(f);
    arithmeticRow<S, kConstant>(f);
    arithmeticRow<S, kNext>(f);
    arithmeticRow<S, kGlobalList>(f);
    updateRow<S, W, Bits, kLocal>(f);
    updateRow<S, W, Bits, kGlobal>(f);
    pushRow<S, W, Bits, kLocal>(f);
    pushRow<S, W, Bits, kGlobal>(f);
    pushRow<S, W, Bits, kConstant>(f);
    listAssignRow<S, W, Bits, kLocal>(f);
    listAssignRow<S, W, Bits, kGlobal>(f);
    listAssignRow<S, W, Bits, kConstant>(f);
    listAssignRow<S, W, Bits, kGlobalList>(f);
    f.assignRun[kLocal] = Handler(&assignRunBinary<S, kLocal>);
    f.assignRun[kGlobal] = Handler(&assignRunBinary<S, kGlobal>);
    if constexpr (W != nullptr) {
        f.updateWhole[kLocal] = Handler(&updateByWhole<S, W, Bits, kLocal>);
        f.updateWhole[kGlobal] = Handler(&updateByWhole<S, W, Bits, kGlobal>);
        f.wholeBits = Bits;
    }
    return f;
}

template <Comparison C>
constexpr Forms comparisonForms() {
    Forms f{};
    f.logic = true;
    comparisonRow<C, kLocal>(f);
    comparisonRow<C, kGlobal>(f);
    comparisonRow<C, kConstant>(f);
    comparisonRow<C, kNext>(f);
    loopRow<C, kLocal>(f);
    loopRow<C, kGlobal>(f);
    loopRow<C, kConstant>(f);
    return f;
}

// A call whose frame holds numbers only (a the body, b the result's local
// offset, within the frame, c the entries to pop): it runs the creation block's items itself
// and pops the frame in one step, then moves past the destruction block.
void callCommandFramed();
Number callNumberFramed();

// The fused forms of an element type (the operator's several-operand form),
// registered by the subsystem that defines the operator.
void attachForms(int elementId, const Forms* forms);
const Forms* formsOf(int elementId);
// The forms holding h as a two-operand handler, with its sources; null when
// h is not a fused handler.
const Forms* findBinary(Handler h, int& first, int& second);

}  // namespace kesto::engine::fused
