// The registry of value stores used by frame marks.
#include "values/store.h"

namespace kesto::values {

namespace {
StoreSlot slots[storeKinds];
}

void registerStore(int kind, const StoreSlot& slot) {
    if (kind >= 0 && kind < storeKinds) slots[kind] = slot;
}

// An out-of-range kind gets the shared empty slot, so the returned reference is valid for any
// argument.
const StoreSlot& storeSlot(int kind) {
    static const StoreSlot none;
    return kind >= 0 && kind < storeKinds ? slots[kind] : none;
}

void noteStoreCounts(int32_t (&counts)[storeKinds]) {
    for (int k = 0; k < storeKinds; ++k) counts[k] = slots[k].count ? *slots[k].count : 0;
}

// Takes counts noted earlier by noteStoreCounts and removes only the excess: noted 3, now 5,
// removes 2. A store already at or below its count is untouched.
void truncateStores(const int32_t (&counts)[storeKinds]) {
    for (int k = 0; k < storeKinds; ++k)
        if (slots[k].count && *slots[k].count > counts[k]) slots[k].removeLast(slots[k].store, *slots[k].count - counts[k]);
}

}  // namespace kesto::values
