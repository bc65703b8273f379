#include "engine/fused.h"

namespace kesto::engine::fused {

namespace {
constexpr int kIds = 1024;  // element type ids are below this
const Forms* registered[kIds] = {};
}  // namespace

void attachForms(int elementId, const Forms* forms) {
    if (elementId >= 0 && elementId < kIds) registered[elementId] = forms;
}

const Forms* formsOf(int elementId) { return elementId >= 0 && elementId < kIds ? registered[elementId] : nullptr; }

const Forms* findBinary(Handler h, int& first, int& second) {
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

}  // namespace kesto::engine::fused
