// Registration of the number handlers, family by family, and the start-up
// steps that prepare their state.
#include "host/startup.h"
#include "values/number_functions.h"

namespace kesto::values {

// Each defined beside the handlers it attaches.
void registerArithmeticHandlers();
void registerTranscendentalHandlers();
void registerFactorialHandlers();
void registerRandomHandlers();
void registerBitHandlers();
void registerConstantHandlers();

namespace {
void factorialStep() { buildFactorialTable(); }
void randomSeedStep() { seedRandomAtStartup(); }
}  // namespace

void registerNumberHandlers() {
    registerArithmeticHandlers();
    registerTranscendentalHandlers();
    registerFactorialHandlers();
    registerRandomHandlers();
    registerBitHandlers();
    registerConstantHandlers();
}

void installNumberStartupHooks() {
    host::setStartupHook(host::StartupStep::RandomSeed, &randomSeedStep);
    host::setStartupHook(host::StartupStep::FactorialTable, &factorialStep);
}

}  // namespace kesto::values
