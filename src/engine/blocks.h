// Running a statement block in place of its header item: a loop's body
// each round, an if's branch, a function's body.
#pragma once
#include "engine/flow.h"
#include "engine/handlers.h"
#include "engine/items.h"

namespace kesto::engine {

// A one-statement block only checks the flags before its statement, so with
// the flags clear its statement runs directly: one item fewer per round.
inline void runBlock(Item* block) {
    if (block->handler.any == Handler(&hBlockOne).any && flags == 0) {
        ip = block + 2;
        block[1].handler.command();
        return;
    }
    ip = block + 1;
    block->handler.command();
}

// Every statement's first item jumps to the end of its block.
inline void skipPast(const Item* p) { ip = const_cast<Item*>(p) + p->jump; }

}  // namespace kesto::engine
