// Running a statement block in place of its header item: a loop's body
// each round, an if's branch, a function's body.
#pragma once
#include "engine/flow.h"
#include "engine/handlers.h"
#include "engine/items.h"

namespace kesto::engine {

// A one-statement block only checks the flags before its statement, so with
// the flags clear its statement runs directly: one item fewer per round.
inline void runLoopBody(Item* body) {
    if (body->handler.any == Handler(&hBlockOne).any && flags == 0) {
        ip = body + 2;
        body[1].handler.command();
        return;
    }
    ip = body + 1;
    body->handler.command();
}

// Every statement's first item jumps to the end of its block.
inline void skipPast(const Item* p) { ip = const_cast<Item*>(p) + p->jump; }

}  // namespace kesto::engine
