// Fuzz target: the whole pipeline — reader, loader, compiler, engine and the
// handlers of every subsystem that is safe to run in-process — over programs
// from outside. An input that starts with a container magic is taken as the
// container itself; any other input drives the program generator
// (support/program_generator.h), so that most inputs compile into something
// that runs.
//
// Runs are bounded: the engine's pump counts virtual ticks and sets the quit
// flag after a few hundred, and every block the program enters spends from a
// work budget, which ends recursion that never loops (two calls per body).
// A wall-clock limit checked at the same places ends runs whose single
// operations are slow (a large map made in each of 200 nested calls).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "asm/compile_check.h"
#include "compiler/catalogue.h"
#include "compiler/compiler.h"
#include "container/loader.h"
#include "container/reader.h"
#include "dialogs/console.h"
#include "dialogs/control_handlers.h"
#include "dialogs/window_table.h"
#include "engine/flow.h"
#include "engine/handlers.h"
#include "engine/run.h"
#include "graphics/colour_tables.h"
#include "graphics/display.h"
#include "graphics/input.h"
#include "graphics/maps.h"
#include "graphics/media_registry.h"
#include "graphics/picture_functions.h"
#include "graphics/redraw.h"
#include "graphics/sprite_engine.h"
#include "host/exit.h"
#include "host/host_state.h"
#include "host/locale.h"
#include "host/memory.h"
#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/console.h"
#include "support/program_generator.h"
#include "values/logic_functions.h"
#include "values/number_functions.h"
#include "values/stores.h"
#include "values/system_functions.h"
#include "values/text_functions.h"
#include "values/text_store.h"
#include "values/time.h"

using namespace kesto;
using compiler::Context;

namespace {

// ---- bounded running --------------------------------------------------------

constexpr int64_t kTickBudget = 300;
constexpr int64_t kWorkBudget = 20000;   // blocks entered
constexpr auto kRunTime = std::chrono::milliseconds(1500);
int64_t ticksSpent = 0;
int64_t workSpent = 0;
std::chrono::steady_clock::time_point runStart;

void checkClock() {
    if (std::chrono::steady_clock::now() - runStart > kRunTime) engine::flags |= engine::flagQuit;
}
void spendTick() {
    if (++ticksSpent > kTickBudget) engine::flags |= engine::flagQuit;
    checkClock();
}
void countedPump() {
    spendTick();
    gfx::tick();
}
bool countedPumpAlways() {  // a timer message is always waiting
    countedPump();
    return true;
}
void countedWait(int32_t n) {
    for (int32_t i = 0; (i < n || gfx::paused()) && engine::flags == 0; ++i) {
        spendTick();
        gfx::tick();
    }
}
void redrawNow() { gfx::redraw(); }

void installCountedPump() {
    engine::pump = {&countedPumpAlways, &countedPump, &countedWait, &redrawNow,
                    &gfx::paused, &gfx::redrawCountdown, &gfx::setRedrawCountdown};
}

void spendWork() {
    if (++workSpent > kWorkBudget) engine::flags |= engine::flagQuit;
    checkClock();
}
void countedBlock() {
    spendWork();
    engine::hBlock();
}
void countedBlockOne() {
    spendWork();
    engine::hBlockOne();
}
void countedFrameBlock() {
    spendWork();
    engine::hFrameBlock();
}

// Block headers are command items that read only their own item, so the
// counting wrappers can stand in for them after the compile.
void countBlocks() {
    for (int32_t i = 0; i < compiler::items.count(); ++i) {
        engine::Handler& h = compiler::items[i].handler;
        if (h.command == &engine::hBlock) h.command = &countedBlock;
        else if (h.command == &engine::hBlockOne) h.command = &countedBlockOne;
        else if (h.command == &engine::hFrameBlock) h.command = &countedFrameBlock;
    }
}

// Console output goes nowhere and input is never read.
class SilentConsole final : public platform::Console {
public:
    bool open() override { return false; }
    void close() override {}
    void writeOutput(const char*, int32_t) override {}
    void writeError(const char*, int32_t) override {}
    int32_t readInput(char*, int32_t) override { return 0; }
    void setTitle(const char*, int32_t) override {}
    bool utf8() const override { return false; }
};

// Everything but the files subsystem (disk and processes), console input
// and the standard dialogs (which wait for a user).
void registerSafeHandlers() {
    engine::registerCoreTypeHandlers();
    dialogs::registerConsoleHandlers();
    dialogs::registerControlHandlers();
    compiler::attachHandlerErased(578, Context::Text, compiler::slot::kMain, nullptr);
    values::registerNumberHandlers();
    gfx::registerMediaHandlers();
    gfx::registerPictureFunctionHandlers();
    gfx::registerDisplayHandlers();
    gfx::registerInputHandlers();
    values::registerTextFunctionHandlers();
    values::registerLogicFunctionHandlers();
    values::registerTimeHandlers();
    values::registerSystemFunctionHandlers();
}

// A run must never end the process through the exit routine: trap, so that
// the fuzzer keeps the input. Running out of memory does end the process by
// design (a program may ask for a map of 10^9 cells), so here the report
// unwinds to the end of the run instead, and the next input starts afresh.
[[noreturn]] void exitDuringRun() { __builtin_trap(); }
struct MemoryExhausted {};
void unwindOnExhaustion(const char*, const char*) { throw MemoryExhausted{}; }

bool setUpOnce() {
    static SilentConsole console;
    mem::setUp();
    host::addExitHook(host::ExitPhase::BeforeMemory, &exitDuringRun);
    mem::setExhaustionReporter(&unwindOnExhaustion);
    platform::setConsole(&console);
    values::buildFactorialTable();
    gfx::initColourTables();
    registerSafeHandlers();
    return true;
}

void resetRun() {
    gfx::stopDisplayRun();
    gfx::destroyMainWindow();
    gfx::resetDisplay();
    gfx::resetSpriteEngine();
    gfx::resetInput();
    gfx::setPaused(false);
    dialogs::resetConsoleForTests();
    dialogs::resetWindowTable();
    platform::headless::headlessBackend().controlStore().clear();
    values::resetTextFunctionsForTests();
    host::resetLocaleForTests();
    loader::unloadProgram();
    compiler::items.clear();
    engine::resetFlow();
    host::hostState().returnCode = 0;
}

void loadAndRun(const container::ContainerView& view) {
    loader::loadProgram(view);
    // Each drop is described as kesto build would tell it, so that no
    // program can make the description read out of bounds.
    compiler::setDropSink([](const compiler::Drop& d) { (void)kasm::describeDrop(d); });
    compiler::compileProgram();
    compiler::setDropSink({});
    countBlocks();
    gfx::attachWindow(&platform::backend().window(), &platform::backend().events());
    const gfx::Map& main = values::mapStore.get(0);
    gfx::setDisplayCells(main.width(), main.height());
    if (!gfx::createMainWindow(values::Text::fromChars("fuzz", 4))) return;
    dialogs::openWindowTable();
    gfx::startDisplayRun();
    installCountedPump();
    engine::runMain();
}

void runContainer(const std::vector<uint8_t>& bytes) {
    container::ContainerView view;
    std::string error;
    if (!view.parse(bytes, error)) return;
    values::setRandomSeed(12345);
    ticksSpent = workSpent = 0;
    runStart = std::chrono::steady_clock::now();
    try {
        loadAndRun(view);
    } catch (const MemoryExhausted&) {
    }
    // KESTO_FUZZ_VERBOSE: one line per input, to see how far inputs get.
    static const bool verbose = std::getenv("KESTO_FUZZ_VERBOSE") != nullptr;
    if (verbose)
        std::fprintf(stderr, "fuzz_program: %d items, %lld blocks, %lld ticks\n", int(compiler::items.count()),
                     static_cast<long long>(workSpent), static_cast<long long>(ticksSpent));
    resetRun();
}

}  // namespace

// Single allocations above 256 MB fail as they would on a machine with less
// memory: the run-time then reports exhaustion, which ends the run (see
// unwindOnExhaustion). Without this, a program that makes a map of 10^8
// cells in each of a few calls spends the fuzzer's time limit filling it.
// Controls make fonts, and fontconfig keeps caches it never frees; those are
// the library's, not leaks of a run.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=256"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = setUpOnce();
    (void)ready;
    if (fuzz::isContainer(data, size)) {
        runContainer(std::vector<uint8_t>(data, data + size));
        return 0;
    }
    runContainer(fuzz::generateProgram(data, size));
    return 0;
}
