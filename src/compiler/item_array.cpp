/*
 * Keeps the executable items in one block that grows in steps of 256 and is released by clear,
 * which leaves an empty, reusable array.
 */
#include "compiler/item_array.h"

#include "host/memory.h"

namespace kesto::compiler {

ItemArray::~ItemArray() { clear(); }

int32_t ItemArray::add(Handler h, int32_t a, int32_t b) {
    if (count_ == capacity_) {
        capacity_ += 256;
        // An Item reference taken before this call may dangle afterwards; keep the index instead.
        items_ = static_cast<Item*>(mem::reallocate(items_, int32_t(capacity_ * sizeof(Item))));
    }
    Item& it = items_[count_];
    it.handler = h;
    it.a = a;
    it.b = b;
    it.c = 0;
    it.jump = 0;
    return count_++;
}

int32_t ItemArray::addConstant(Handler h, double value) {
    const int32_t i = add(h);
    items_[i].setConstant(value);
    return i;
}

void ItemArray::clear() {
    mem::release(items_);
    items_ = nullptr;
    count_ = capacity_ = 0;
}

}  // namespace kesto::compiler
