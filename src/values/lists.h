// List records: a current index, a fixed size and an automatic increment
// shared by the variables of one list. Every access through the list uses the
// index before it moves.
#pragma once
#include <cstdint>

#include "values/store.h"

namespace kesto::values {

struct ListRecord {
    int32_t index = 0;      // always 0 <= index < size
    int32_t size = 1;       // 1 .. maxListSize, fixed at creation
    int32_t increment = 0;  // 0: no automatic movement
};

constexpr int32_t maxListSize = 1048576;

// Mathematical modulo into 0 .. size-1 (size >= 1).
inline int32_t reduceIndex(int64_t value, int32_t size) {
    if (value >= 0 && value < size) return int32_t(value);  // the usual case, without a division
    int64_t r = value % size;
    return int32_t(r < 0 ? r + size : r);
}

// Toward zero, keeping the sign: with size 5, 7 gives 2 and -7 gives -2.
inline int32_t reduceIncrement(int32_t value, int32_t size) {
    return int32_t(int64_t(value) % size);
}

// Returns the current index and moves it by the increment. An increment
// smaller than the size (the usual one) wraps at most once, without a
// division; a declared increment may be any integer.
inline int32_t advance(ListRecord& list) {
    const int32_t current = list.index;
    const int32_t step = list.increment, size = list.size;
    if (step > -size && step < size) {
        int32_t next = current + step;
        if (next >= size) {
            next -= size;
        } else if (next < 0) {
            next += size;
        }
        list.index = next;
    } else {
        list.index = reduceIndex(int64_t(current) + step, size);
    }
    return current;
}

inline void setListIndex(ListRecord& list, int32_t value) { list.index = reduceIndex(value, list.size); }
inline void setListIncrement(ListRecord& list, int32_t value) { list.increment = reduceIncrement(value, list.size); }

using ListStore = ValueStore<ListRecord>;
template <>
constexpr int32_t firstCapacity<ListRecord>() { return 256; }

}  // namespace kesto::values
