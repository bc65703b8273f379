// A pool of fixed-size records with a free list, used for the window-control
// records: indices stay valid while records come and go, freed records are
// reused first, and the pool grows by 40 records at a time.
//
// R must be trivially relocatable (handles and plain fields), default
// constructible into its empty state (zero fields, empty texts and images),
// and have an `int32_t link` (the free-list chain) and a
// `void setOwnIndex(int32_t)` (a record in use knows its own index).
#pragma once
#include <cstdint>
#include <cstring>
#include <new>

#include "host/memory.h"

namespace kesto::values {

template <class R>
class RecordPool {
public:
    static constexpr int32_t growth = 40;

    RecordPool() = default;
    RecordPool(const RecordPool&) = delete;
    RecordPool& operator=(const RecordPool&) = delete;
    ~RecordPool() { clear(); }

    int32_t capacity() const { return capacity_; }
    int32_t inUse() const { return inUse_; }
    bool used(int32_t i) const { return i >= 0 && i < capacity_ && used_[i]; }
    R& operator[](int32_t i) { return records_[i]; }
    const R& operator[](int32_t i) const { return records_[i]; }

    // A fresh record in its empty state, knowing its own index.
    int32_t allocate() {
        if (freeHead_ < 0) grow();
        const int32_t i = freeHead_;
        freeHead_ = records_[i].link;
        new (records_ + i) R();
        records_[i].setOwnIndex(i);
        used_[i] = 1;
        ++inUse_;
        return i;
    }

    // Releasing a record that is not in use does nothing.
    void release(int32_t i) {
        if (!used(i)) return;
        records_[i].~R();
        used_[i] = 0;
        --inUse_;
        records_[i].link = freeHead_;
        freeHead_ = i;
    }

    // Releases every record from the last to the first and frees the arrays.
    void clear() {
        for (int32_t i = capacity_ - 1; i >= 0; --i) release(i);
        mem::release(records_);
        mem::release(used_);
        records_ = nullptr;
        used_ = nullptr;
        capacity_ = inUse_ = 0;
        freeHead_ = -1;
    }

private:
    // New records are chained in increasing index order, the last one
    // linking to the old head.
    void grow() {
        const int32_t old = capacity_;
        capacity_ += growth;
        records_ = static_cast<R*>(mem::reallocate(records_, int32_t(sizeof(R)) * capacity_));
        used_ = static_cast<uint8_t*>(mem::reallocate(used_, capacity_));
        for (int32_t i = old; i < capacity_; ++i) {
            used_[i] = 0;
            records_[i].link = i + 1 < capacity_ ? i + 1 : freeHead_;
        }
        freeHead_ = old;
    }

    R* records_ = nullptr;
    uint8_t* used_ = nullptr;
    int32_t capacity_ = 0;
    int32_t inUse_ = 0;
    int32_t freeHead_ = -1;
};

}  // namespace kesto::values
