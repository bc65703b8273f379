// Attaching every subsystem's handlers to the element catalogue. Explicit
// calls rather than static initialisers, so that nothing depends on which
// objects the linker happens to keep.
#pragma once

namespace kesto::engine {

// Idempotent; called before the first compile.
void registerAllHandlers();

}  // namespace kesto::engine
