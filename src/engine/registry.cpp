#include "engine/registry.h"

#include "dialogs/console.h"
#include "engine/handlers.h"

namespace kesto::engine {

void registerAllHandlers() {
    static bool done = false;
    if (done) return;
    done = true;
    registerCoreTypeHandlers();
    dialogs::registerConsoleHandlers();
}

}  // namespace kesto::engine
