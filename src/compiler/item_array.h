// The one growable array of executable items of the whole program.
// Items are addressed by index while compiling (the array may move) and by
// pointer only while running.
#pragma once
#include <cstdint>

#include "engine/items.h"

namespace kesto::compiler {

using engine::Handler;
using engine::Item;

class ItemArray {
public:
    ItemArray() = default;
    ItemArray(const ItemArray&) = delete;
    ItemArray& operator=(const ItemArray&) = delete;
    ~ItemArray();

    int32_t count() const { return count_; }
    int32_t capacity() const { return capacity_; }
    Item& operator[](int32_t i) { return items_[i]; }
    const Item& operator[](int32_t i) const { return items_[i]; }
    Item* data() { return items_; }

    // Grows by 256 items when full; returns the new item's index.
    int32_t add(Handler h, int32_t a = 0, int32_t b = -1);
    int32_t addConstant(Handler h, double value);
    // Discards the items from index on (a failed compile takes back what it
    // emitted).
    void takeBack(int32_t index) {
        if (index >= 0 && index < count_) count_ = index;
    }
    void clear();

private:
    Item* items_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
};

}  // namespace kesto::compiler
