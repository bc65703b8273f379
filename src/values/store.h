// Value stores: one growable array per value type. Globals occupy fixed
// entries from the start; the locals of running functions are pushed at the
// end and popped on return, so the end of each store is a stack.
//
// T must be trivially relocatable (a plain value or a single-pointer handle
// whose copy/destroy manage a reference count), because growth moves the
// items with the memory manager's reallocate. A default-constructed T is the
// type's empty value.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "host/memory.h"

namespace kesto::values {

// Growth policy: first capacity per type, then doubling.
template <class T>
constexpr int32_t firstCapacity() {
    return sizeof(T) == 1 ? 4096 : std::is_same_v<T, double> ? 512 : 1024;
}

// Every store registers itself so that a frame cut short can be removed
// from all stores at once without knowing their types.
constexpr int storeKinds = 10;  // nine value types and the list records
void noteStoreCounts(int32_t (&counts)[storeKinds]);
void truncateStores(const int32_t (&counts)[storeKinds]);

struct StoreSlot {
    const int32_t* count = nullptr;
    void* store = nullptr;
    void (*removeLast)(void* store, int32_t n) = nullptr;
    int32_t (*appendCopies)(void* store, int32_t i, int32_t n) = nullptr;
};
const StoreSlot& storeSlot(int kind);  // an empty slot for a kind not registered
// kind: 0 numbers, 1 logic, 2 texts, 3 icons, 4 maps, 5 pictures, 6 sprites,
// 7 sounds, 8 music, 9 list records.
void registerStore(int kind, const StoreSlot& slot);

template <class T>
class ValueStore {
public:
    // Registered stores take part in frame marks (see registerStore).
    void registerAs(int kind) {
        registerStore(kind, {&count_, this, [](void* s, int32_t n) { static_cast<ValueStore*>(s)->removeLast(n); },
                             [](void* s, int32_t i, int32_t n) { return static_cast<ValueStore*>(s)->appendCopies(i, n); }});
    }

    ValueStore() = default;
    ValueStore(const ValueStore&) = delete;
    ValueStore& operator=(const ValueStore&) = delete;
    ~ValueStore() { clear(); }

    int32_t count() const { return count_; }
    int32_t capacity() const { return capacity_; }
    T* data() { return items_; }

    // Direct entry access for the handlers; the compiler guarantees the index.
    T& operator[](int32_t i) { return items_[i]; }
    const T& operator[](int32_t i) const { return items_[i]; }

    // Entry i, or the type's empty value beyond the end.
    const T& get(int32_t i) const {
        static const T empty{};
        return i >= 0 && i < count_ ? items_[i] : empty;
    }

    void set(int32_t i, const T& value) {
        if (i >= 0 && i < count_) items_[i] = value;
    }

    int32_t appendValue(const T& value) {
        // value may live inside this store: copy it before a move of the items.
        T copy(value);
        reserveOne();
        new (items_ + count_) T(std::move(copy));
        return count_++;
    }

    int32_t appendEmpty() {
        reserveOne();
        new (items_ + count_) T();
        return count_++;
    }

    int32_t appendCopy(int32_t i) { return i >= 0 && i < count_ ? appendValue(items_[i]) : appendEmpty(); }

    // n <= 1 gives one entry; returns the index of the first copy. The
    // store grows as n single appends would make it, in one step.
    int32_t appendCopies(int32_t i, int32_t n) {
        int32_t first = appendCopy(i);
        if (n <= 1) return first;
        const T value = items_[first];
        const int64_t needed = int64_t(count_) + (n - 1);
        if (needed > capacity_) {
            int64_t capacity = capacity_;
            while (capacity < needed) capacity *= 2;
            setCapacity(int32_t(std::min<int64_t>(capacity, INT32_MAX)));
        }
        for (int32_t k = 1; k < n; ++k) new (items_ + count_++) T(value);
        return first;
    }

    // Removes the last min(n, count) entries, releasing from the last down.
    void removeLast(int32_t n) {
        if (n > count_) n = count_;
        for (; n > 0; --n) items_[--count_].~T();
    }

    // Sets the store to exactly `length` entries in one step, reserving
    // length plus one to two growth blocks.
    void resize(int32_t length) {
        if (length < 0) length = 0;
        if (length > capacity_) {
            const int32_t block = sizeof(T) == 1 ? 4096 : 1024;
            setCapacity((length + 2 * block) / block * block);
        }
        while (count_ < length) new (items_ + count_++) T();
        removeLast(count_ - length);
    }

    void clear() {
        removeLast(count_);
        kesto::mem::release(items_);
        items_ = nullptr;
        capacity_ = 0;
    }

private:
    void reserveOne() {
        if (count_ == capacity_) setCapacity(capacity_ ? capacity_ * 2 : firstCapacity<T>());
    }
    void setCapacity(int32_t capacity) {
        const int64_t bytes = int64_t(capacity) * int64_t(sizeof(T));
        // Beyond what an int32 size can address the run-time is out of memory.
        void* p = kesto::mem::reallocate(items_, bytes > INT32_MAX ? INT32_MAX : int32_t(bytes));
        items_ = static_cast<T*>(p);
        capacity_ = capacity;
    }

    T* items_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
};

}  // namespace kesto::values
