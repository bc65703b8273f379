// Nested fused operators: op(inner, z) and op(z, inner) where inner is a
// fused two-operand operator and z a variable or a constant, in one item
// (k * 2 + 1; sign / (...) with its operand run), and x = such a nest for a
// plain number variable x. add, subtract, multiply and divide, either as
// outer or inner operator.
//
// The nest item holds z as a fused item holds its second operand (c; b and
// c for a constant) and the sources in a (nestSources); the inner fused
// item follows it as it was, read as data and not run, and then the
// operands it runs, if any. The assignment form is the assignment item,
// the target in a, followed by the nest item it reads as data.
//
// Every value is what the separate items give: the operands are read and
// run in their order, the first operand of each operator is kept as a
// double, the second and the inner result are taken as delivered.
#pragma once
#include <cstdint>

#include "engine/fused.h"

namespace kesto::engine::fused {

enum NestOp : int { kNestAdd, kNestSubtract, kNestMultiply, kNestDivide, kNestOps };

// The sources of the inner operator's operands and of z, one byte each, in
// the nest's a (a run operand's byte is unused).
constexpr int32_t nestSources(int first, int second, int held) { return first | second << 8 | held << 16; }

// Which inner operands are run: bit 0 the first, bit 1 the second.
constexpr int nestRuns(int first, int second) { return (first == kNext ? 1 : 0) | (second == kNext ? 2 : 0); }

// A held operand (kLocal, kGlobal or kConstant) where a fused item keeps
// its first or its second operand.
[[gnu::always_inline]] inline double heldFirst(int source, const Item& it) {
    switch (source) {
        case kLocal: return frameEntry<double>(it.a);  // only locals of the frame are fused
        case kGlobal: return storeOf<double>()[it.a];
        default: return it.constant();
    }
}
[[gnu::always_inline]] inline double heldSecond(int source, const Item& it) {
    switch (source) {
        case kLocal: return frameEntry<double>(it.c);
        case kGlobal: return storeOf<double>()[it.c];
        default: return it.secondConstant();
    }
}

// ip is past the inner item: its run operands come next. Which ones run is
// part of the handler, so that a nest of held operands saves no registers
// for a call.
template <Step O, Step I, bool InnerFirst, int Runs>
[[gnu::always_inline]] inline Number runNest(const Item& nest, const Item& inner) {
    const int32_t s = nest.a;
    double z = 0;
    if constexpr (!InnerFirst) z = heldSecond(s >> 16 & 0xff, nest);  // the outer's first operand is read first
    double x;
    if constexpr (Runs & 1) {
        x = static_cast<double>(runNumber());
    } else {
        x = heldFirst(s & 0xff, inner);
    }
    Number y;
    if constexpr (Runs & 2) {
        y = runNumber();
    } else {
        y = heldSecond(s >> 8 & 0xff, inner);
    }
    const Number v = I(x, y);
    if constexpr (InnerFirst) {
        return O(static_cast<double>(v), heldSecond(s >> 16 & 0xff, nest));
    } else {
        return O(z, v);
    }
}

template <Step O, Step I, bool InnerFirst, int Runs>
Number nestValue() {
    const Item& nest = ip[-1];
    const Item& inner = *ip++;
    return runNest<O, I, InnerFirst, Runs>(nest, inner);
}

template <Step O, Step I, bool InnerFirst, int Runs, int T>
void nestStore() {
    const int32_t a = ip[-1].a;
    const Item& nest = ip[0];
    const Item& inner = ip[1];
    ip += 2;
    const double v = static_cast<double>(runNest<O, I, InnerFirst, Runs>(nest, inner));
    storeTo<T>(a, v);
}

// [outer][inner][1: inner is the first operand][nestRuns]; store by the
// target (kLocal or kGlobal) first.
struct NestForms {
    Handler value[kNestOps][kNestOps][2][4];
    Handler store[2][kNestOps][kNestOps][2][4];
};

template <Step Add, Step Subtract, Step Multiply, Step Divide>
struct NestBuilder {
    static constexpr Step kOps[kNestOps] = {Add, Subtract, Multiply, Divide};
    template <int O, int I, bool InnerFirst, int Runs>
    static constexpr void form(NestForms& f) {
        f.value[O][I][InnerFirst][Runs] = Handler(&nestValue<kOps[O], kOps[I], InnerFirst, Runs>);
        f.store[kLocal][O][I][InnerFirst][Runs] = Handler(&nestStore<kOps[O], kOps[I], InnerFirst, Runs, kLocal>);
        f.store[kGlobal][O][I][InnerFirst][Runs] = Handler(&nestStore<kOps[O], kOps[I], InnerFirst, Runs, kGlobal>);
    }
    template <int O, int I, bool InnerFirst>
    static constexpr void side(NestForms& f) {
        form<O, I, InnerFirst, 0>(f);
        form<O, I, InnerFirst, 1>(f);
        form<O, I, InnerFirst, 2>(f);
        form<O, I, InnerFirst, 3>(f);
    }
    template <int O, int I>
    static constexpr void pair(NestForms& f) {
        side<O, I, false>(f);
        side<O, I, true>(f);
    }
    template <int O>
    static constexpr void row(NestForms& f) {
        pair<O, kNestAdd>(f);
        pair<O, kNestSubtract>(f);
        pair<O, kNestMultiply>(f);
        pair<O, kNestDivide>(f);
    }
    static constexpr NestForms make() {
        NestForms f{};
        row<kNestAdd>(f);
        row<kNestSubtract>(f);
        row<kNestMultiply>(f);
        row<kNestDivide>(f);
        return f;
    }
};

// Registered by the subsystem that defines the four operators; null before.
void attachNestForms(const NestForms* forms);
const NestForms* nestForms();

}  // namespace kesto::engine::fused
