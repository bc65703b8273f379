// The passes of the loader over the GLOBAL, LOCAL and PROGRAM forests.
#include <cmath>
#include <string>

#include "container/loader.h"
#include "engine/operands.h"
#include "values/stores.h"

namespace kesto::loader {

using values::listStore;

// Derives run-time element information from records laid out in pre-order, parents before
// children. Parents and subtree sizes come first, because the other passes walk a subtree as the
// index range up to end(). Lists then get their records and sizes, which the offset pass sums to
// place local variables. Sprite variables come last, handing their finished indices down to the
// elements below them.
Forest globals;
Forest locals;
Forest program;

namespace {
constexpr int32_t typeList = 56;
constexpr int32_t typeListSize = 255;
constexpr int32_t typeListIndex = 256;
constexpr int32_t typeListIncrement = 257;
constexpr int32_t typeSpriteVariable = 49;
}  // namespace

void treePass(Forest& f) {
    const int32_t n = f.first + static_cast<int32_t>(f.records.size());
    f.info.assign(f.records.size(), ElementInfo{});
    std::vector<int32_t, mem::Allocator<int32_t>> open;     // open parents by depth
    std::vector<bool, mem::Allocator<bool>> sibling{false};  // sibling bit per depth
    for (int32_t i = f.first; i < n; ++i) {
        const ElementRecord& r = f.rec(i);
        ElementInfo& info = f.at(i);
        info.parent = open.empty() ? -1 : open.back();
        info.valueIndex = r.dataIndex;
        sibling[open.size()] = r.hasSibling();
        if (r.hasChildren()) {
            open.push_back(i);
            sibling.push_back(false);
            continue;
        }
        while (!open.empty() && !sibling[open.size()]) {
            const int32_t p = open.back();
            f.at(p).subtreeSize = i - p + 1;
            open.pop_back();
            sibling.pop_back();
        }
    }
}

namespace {

int32_t listSizeOf(const Forest& f, int32_t list) {
    for (int32_t d = list + 1; d < f.end(list); ++d) {
        if (f.rec(d).typeId != typeListSize) continue;
        double v = digitsNumber(f, d);
        // Written as a negation so that NaN also becomes 1.
        if (!(v >= 1)) v = 1;
        if (v > 2147483647.0) v = 2147483647.0;
        // Rounds halves up, so 2.5 gives 3.
        const double size = std::trunc(v + 0.5);
        return size > values::maxListSize ? values::maxListSize : int32_t(size);
    }
    return 1;
}

// Half away from zero; NaN and huge values behave like the integer indefinite.
int64_t roundHalfAway(double v) {
    const double r = std::round(v);
    // NaN fails both comparisons, and the bounds keep the cast within int64_t.
    return r > -9.2e18 && r < 9.2e18 ? int64_t(r) : INT32_MIN;
}

void fillList(Forest& f, int32_t list, int32_t record, bool allocate) {
    const int32_t size = listStore[record].size;
    for (int32_t d = list + 1; d < f.end(list); ++d) {
        ElementInfo& info = f.at(d);
        // Also marks nested lists, which listPass then skips, so they get no record of their own.
        info.listIndex = record;
        const int32_t type = f.rec(d).typeId;
        const int kind = values::storeKindOfVariable(type);
        if (kind >= 0) {
            // A list of size 1 keeps the entry it has; locals keep the index of their initial
            // value.
            if (allocate && size >= 2) {
                const values::StoreSlot& slot = values::storeSlot(kind);
                if (slot.store) info.valueIndex = slot.appendCopies(slot.store, info.valueIndex, size);
            }
        } else if (type == typeListIndex) {
            const double v = values::numberStore.get(info.valueIndex);
            listStore[record].index = values::reduceIndex(roundHalfAway(v), size);
        } else if (type == typeListIncrement) {
            listStore[record].increment = engine::roundToInt32(values::numberStore.get(info.valueIndex));
        }
    }
}

}  // namespace

void listPass(Forest& f, bool allocate) {
    for (int32_t e = 0; e < f.count(); ++e) {
        if (f.rec(e).typeId != typeList || f.rec(e).switchedOff() || f.at(e).listIndex >= 0) continue;
        values::ListRecord record;
        record.size = listSizeOf(f, e);
        const int32_t index = listStore.appendValue(record);
        f.at(e).listIndex = index;
        fillList(f, e, index, allocate);
    }
}

// Walks each root's subtree backwards, adding up entries per store kind. With a three-entry list
// variable followed by a plain variable of the same kind, the plain one gets offset 1 and the list
// one 4.
void localOffsetPass(Forest& f) {
    for (int32_t root = 0; root < f.count(); root = f.end(root)) {
        int32_t sums[values::storeKinds] = {};
        int32_t lists = 0;
        for (int32_t e = f.end(root) - 1; e >= root; --e) {
            ElementInfo& info = f.at(e);
            const int32_t type = f.rec(e).typeId;
            if (type == typeList) {
                info.listOrdinal = ++lists;
                continue;
            }
            const int kind = values::storeKindOfVariable(type);
            if (kind < 0 || info.valueIndex < 0) continue;
            const bool inList = info.listIndex >= 0 && info.listIndex < listStore.count();
            sums[kind] += inList ? listStore[info.listIndex].size : 1;
            info.localOffset = sums[kind];
        }
        // The backward walk meets members before their list, so the ordinal is handed down in a
        // second, forward walk.
        for (int32_t e = root; e < f.end(root); ++e) {
            if (f.rec(e).typeId != typeList) continue;
            for (int32_t d = e + 1; d < f.end(e); ++d) f.at(d).listOrdinal = f.at(e).listOrdinal;
        }
    }
}

void spritePass(Forest& f) {
    for (int32_t e = 0; e < f.count(); ++e) {
        if (f.rec(e).typeId != typeSpriteVariable) continue;
        const ElementInfo owner = f.at(e);
        for (int32_t d = e + 1; d < f.end(e); ++d) {
            ElementInfo& info = f.at(d);
            info.valueIndex = owner.valueIndex;
            info.listIndex = owner.listIndex;
            info.localOffset = owner.localOffset;
            info.listOrdinal = owner.listOrdinal;
        }
    }
}

}  // namespace kesto::loader
