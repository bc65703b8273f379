// Calls and frames: command calls, calls in the caller's frame, list frames.
#include "engine/handlers.h"
#include "engine/variables.h"

namespace kesto::engine {

#if !KESTO_IP_IN_REGISTER
Item* ip = nullptr;
#endif
Item* itemBase = nullptr;

void callCommand() {
    const int32_t start = self().a;
    enterAndRun(start);
    runCommand();  // destruction block
}

void hFrameBlock() {
    for (int32_t n = self().a; n >= 0; --n) runCommand();
}

// A local definition's body run without a frame of its own.
void callInFrame() {
    const int32_t start = self().a;
    Item* back = ip;
    runBody(start);
    ip = back;
}

void pushListCopy() { listStore.appendCopy(self().a); }
void popLists() { listStore.removeLast(self().a); }

}  // namespace kesto::engine
