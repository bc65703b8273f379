/*
 * Finds fused handlers by element type id or by handler, and runs calls whose frames hold only
 * numbers. Until a table is attached, its lookup gives null. A framed call pushes its entries,
 * runs the body, then pops them in one step and leaves ip past the destruction block.
 */
#include "engine/fused.h"

#include "engine/fused_nest.h"

namespace kesto::engine::fused {

namespace {
constexpr int kIds = 1024;  // element type ids are below this
const Forms* registered[kIds] = {};
const NestForms* nests = nullptr;
}  // namespace

void attachForms(int elementId, const Forms* forms) {
    if (elementId >= 0 && elementId < kIds) registered[elementId] = forms;
}

void attachNestForms(const NestForms* forms) { nests = forms; }
const NestForms* nestForms() { return nests; }

const Forms* formsOf(int elementId) { return elementId >= 0 && elementId < kIds ? registered[elementId] : nullptr; }

const Forms* findBinary(Handler h, int& first, int& second) {
    // An empty handler would otherwise match the empty slot kept for two constants.
    if (!h.any) return nullptr;
    for (const Forms* f : registered) {
        if (!f) continue;
        for (int l = 0; l < kSources; ++l)
            for (int r = 0; r < kSources; ++r)
                if (f->at[l][r].any == h.any) {
                    first = l;
                    second = r;
                    return f;
                }
    }
    return nullptr;
}

namespace {
// Runs the creation block's items; returns the destruction block.
inline Item* buildFrame() {
    Item* creation = ip++;
    const Handler copy = &pushCopy<double>;
    // The header's a is the number of pushes less one: -1 pushes nothing, 2 pushes three.
    for (int32_t n = creation->a; n >= 0; --n) {
        Item* push = ip++;
        // A local starting from its declared value: the copy without a call.
        if (push->handler.any == copy.any) {
            storeOf<double>().appendCopy(push->a);
        } else {
            push->handler.command();
        }
    }
    return ip;
}
inline void dropFrame(Item* destruction, int32_t pops) {
    storeOf<double>().removeLast(pops);
    // Passes the header and its a + 1 items without running them: a = 2 gives destruction + 4.
    ip = destruction + 1 + (destruction->a + 1);
}
}  // namespace

void callCommandFramed() {
    const Item& it = ip[-1];
    Item* destruction = buildFrame();
    runBody(it.a);
    dropFrame(destruction, it.c);
}

Number callNumberFramed() {
    const Item& it = ip[-1];
    Item* destruction = buildFrame();
    runBody(it.a);
    // Read before dropFrame, which removes the entry.
    const double result = frameEntry<double>(it.b);  // the compiler checked b against the frame
    dropFrame(destruction, it.c);
    return result;
}

}  // namespace kesto::engine::fused
