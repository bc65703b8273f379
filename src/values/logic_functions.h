// Logic functions: chained comparisons of numbers, texts and shared data
// values, and the connectives. A chain that knows its result early jumps
// over the operands it has not run, in one step: the first item of every
// operand holds the distance to the end of the operand list.
#pragma once
#include "engine/items.h"

namespace kesto::values {

// Items: the header's a is the number of operands - 1.
// Skips the operands from ip on when any remain after the current one.
inline bool skipRest(int32_t remaining) {
    if (remaining > 0) engine::ip += engine::ip->jump;
    return false;
}

// Comparison of shared records by identity (icons, maps, pictures, sprite
// data, sounds, music). T needs, found by argument-dependent lookup:
//   bool sameRecord(const T& a, const T& b)   both handles share one record
//   bool isEmptyRecord(const T& v)            v is the type's static empty
//                                             (or default) record
// and a default-constructible T that engine::runInto can fill. The subsystem
// that defines T attaches sameOne<T> (slot kOne) and sameSeveral<T> (slot
// kSeveral) to its comparison element. Temporaries release their records
// through T's own destructor.
template <class T>
bool sameOne() {
    T v;
    engine::runInto(v);
    return isEmptyRecord(v);
}

template <class T>
bool sameSeveral() {
    int32_t remaining = engine::self().a;
    T first;
    engine::runInto(first);
    while (remaining-- > 0) {
        T next;
        engine::runInto(next);
        if (!sameRecord(first, next)) return skipRest(remaining);
    }
    return true;
}

void registerLogicFunctionHandlers();

}  // namespace kesto::values
