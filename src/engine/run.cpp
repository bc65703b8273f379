/*
 * Starts the compiled program at its main entry item.
 */
#include "engine/run.h"

#include "compiler/compiler.h"
#include "engine/flow.h"
#include "engine/items.h"

namespace kesto::engine {

void runMain() {
    itemBase = compiler::items.data();
    if (compiler::items.count() == 0) return;
    // Handlers find their own item at ip[-1], so ip starts one past the entry.
    ip = itemBase + compiler::mainEntry + 1;
    itemBase[compiler::mainEntry].handler.command();
}

}  // namespace kesto::engine
