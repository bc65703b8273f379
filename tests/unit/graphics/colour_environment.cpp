// Global test environment: memory manager and colour tables for all tests.
#include "colour_environment.h"

#include <gtest/gtest.h>

#include "graphics/colour_tables.h"
#include "host/memory.h"
#include "host/resources.h"

namespace kesto::gfx::test {
namespace {

// Sets up memory before the colour tables and releases them in the opposite order, once around the
// whole test run.
class ColourEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(mem::setUp());
        ASSERT_TRUE(initColourTables());
    }
    void TearDown() override {
        releaseColourTables();
        mem::shutDown();
    }
};

// Registered during static initialisation, before the tests start; GoogleTest takes ownership and
// deletes the object.
[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new ColourEnvironment);

}  // namespace

void restoreColourTables() {
    // Overrides go first, or the rebuild would read the broken resource again.
    host::clearResourceOverrides();
    ASSERT_TRUE(initColourTables());
}

}  // namespace kesto::gfx::test
