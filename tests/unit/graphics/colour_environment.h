// Test support: the memory manager and the colour tables, set up once for the
// whole test_graphics executable (tables are process-wide state).
#pragma once

namespace kesto::gfx::test {

// Rebuilds the tables from the built-in resource; tests that break them
// (missing or damaged resource) call it to leave them as they found them.
void restoreColourTables();

}  // namespace kesto::gfx::test
