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

// The sources of the inner operator's operands and of z, in the nest's a.
constexpr int32_t nestSources(int first, int second, int held) { return first | second << 3 | held << 6; }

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

// ip is past the inner item: its run operands come next.
template <Step O, Step I, bool InnerFirst>
[[gnu::always_inline]] inline Number runNest(const Item& nest, const Item& inner) {
    const int32_t s = nest.a;
    const int firstSource = s & 7, secondSource = s >> 3 & 7, heldSource = s >> 6 & 7;
    double z = 0;
    if constexpr (!InnerFirst) z = heldSecond(heldSource, nest);  // the outer's first operand is read first
    const double x = firstSource == kNext ? static_cast<double>(runNumber()) : heldFirst(firstSource, inner);
    const Number y = secondSource == kNext ? runNumber() : Number(heldSecond(secondSource, inner));
    const Number v = I(x, y);
    if constexpr (InnerFirst) {
        return O(static_cast<double>(v), heldSecond(heldSource, nest));
    } else {
        return O(z, v);
    }
}

template <Step O, Step I, bool InnerFirst>
Number nestValue() {
    const Item& nest = ip[-1];
    const Item& inner = *ip++;
    return runNest<O, I, InnerFirst>(nest, inner);
}

template <Step O, Step I, bool InnerFirst, int T>
void nestStore() {
    const int32_t a = ip[-1].a;
    const Item& nest = ip[0];
    const Item& inner = ip[1];
    ip += 2;
    const double v = static_cast<double>(runNest<O, I, InnerFirst>(nest, inner));
    storeTo<T>(a, v);
}

// [outer][inner][1: inner is the first operand]; store by the target
// (kLocal or kGlobal) first.
struct NestForms {
    Handler value[kNestOps][kNestOps][2];
    Handler store[2][kNestOps][kNestOps][2];
};

template <Step Add, Step Subtract, Step Multiply, Step Divide>
struct NestBuilder {
    static constexpr Step kOps[kNestOps] = {Add, Subtract, Multiply, Divide};
    template <int O, int I, bool InnerFirst>
    static constexpr void side(NestForms& f) {
        f.value[O][I][InnerFirst] = Handler(&nestValue<kOps[O], kOps[I], InnerFirst>);
        f.store[kLocal][O][I][InnerFirst] = Handler(&nestStore<kOps[O], kOps[I], InnerFirst, kLocal>);
        f.store[kGlobal][O][I][InnerFirst] = Handler(&nestStore<kOps[O], kOps[I], InnerFirst, kGlobal>);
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
