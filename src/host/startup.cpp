// The start-up sequence.
#include "host/startup.h"

#include "host/exit.h"
#include "host/fpu.h"
#include "host/host_state.h"
#include "host/locale.h"
#include "host/memory.h"
#include "host/registry.h"
#include "host/termination_signals.h"

namespace kesto::host {
namespace {

// Indexed by StartupStep, with Count as the size. Static zeroing leaves each step null until a
// subsystem installs its hook.
StartupHook g_hooks[static_cast<int>(StartupStep::Count)] = {};

void runHook(StartupStep step) {
    if (StartupHook hook = g_hooks[static_cast<int>(step)]) hook();
}

void queryVersion() {
    HostState& h = hostState();
    // startUp later picks the timer period from ntFamily, so this has to run before that choice.
    h.ntFamily = h.versionValue > 0;
    h.moduleHandle = executableBase();
}

#ifdef _WIN32
// The system's code page and user language; the registry value in place of
// the configuration file. KESTO_LANGUAGE still comes first.
void chooseLanguage(const EnvironmentSnapshot& env) {
    HostState& h = hostState();
    h.systemCodePage = systemAnsiCodePage();
    h.userLocale = userLocaleId(collationLocaleName(env));
    applySystemCodePage(h.systemCodePage);
    const std::optional<std::string> line = registryLanguageLine();
    const std::optional<int32_t> named = env.kestoLanguage ? parseLanguageNumber(*env.kestoLanguage) : std::nullopt;
    const std::optional<int32_t> stored = line ? languageFromConfig(*line) : std::nullopt;
    // Neither names a language: the system's user language, not LANG's.
    const bool given = (named && *named != 0) || (stored && *stored != 0);
    // With KESTO_LANGUAGE "0" and a registry value of 7, stored makes given true and the resolver
    // passes over the zero to reach 7. If both are zero, absent or unreadable, the resolver would
    // fall back to the locale variables, so it is not called.
    selectStartupLanguage(given ? resolveLanguageValue(env, line) : userPrimaryLanguage());
}
#else
// The code page follows the message locale, the user locale the collation one. With
// LANG=cs_CZ.UTF-8 and LC_COLLATE=C, the page is the one for Czech while userLocale is "en_US".
void chooseLanguage(const EnvironmentSnapshot& env) {
    HostState& h = hostState();
    h.systemCodePage = ansiCodePageOfLocale(effectiveLocaleName(env));
    h.userLocale = userLocaleId(collationLocaleName(env));
    applySystemCodePage(h.systemCodePage);
    selectStartupLanguage(resolveLanguageValue(env, readTextFile(configFilePath(env))));
}
#endif

void shutDownMemory() { mem::shutDown(); }

// The shutdown hook is added only after set-up succeeds, so a failure on the first call exits
// without it. The static flag keeps a repeated startUp from adding it twice.
void setUpMemory() {
    static bool hookAdded = false;
    if (!mem::setUp()) exitRuntime(kExitMemory);
    if (!hookAdded) addExitHook(ExitPhase::Memory, shutDownMemory);
    hookAdded = true;
}

}  // namespace

void setStartupHook(StartupStep step, StartupHook hook) { g_hooks[static_cast<int>(step)] = hook; }
StartupHook startupHook(StartupStep step) { return g_hooks[static_cast<int>(step)]; }

StartupInputs processStartupInputs() { return StartupInputs{captureEnvironment(), std::nullopt}; }

// The order matters: the language is chosen before memory set-up can fail and exit, and the
// ScreenMetrics hook runs before mem::setUp, unlike the later hooks.
void startUp(const StartupInputs& inputs) {
    HostState& h = hostState();
    queryVersion();
    chooseLanguage(inputs.environment);
    // Disk free space is always queryable here; there is no DirectDraw.
    runHook(StartupStep::ScreenMetrics);
    setUpMemory();
    h.timerPeriodMs = h.ntFamily ? kTimerPeriodNt : kTimerPeriod9x;
    runHook(StartupStep::RandomSeed);
    setExtendedPrecision();
    runHook(StartupStep::EmptyImages);
    runHook(StartupStep::StaticObjects);
    h.programPath = executablePath();
    runHook(StartupStep::Palette);
    runHook(StartupStep::FactorialTable);
    // A supplied but empty command line is kept as it is; only an absent one is built from the
    // process's arguments.
    h.commandLine = inputs.commandLine ? *inputs.commandLine : joinCommandLine(processArguments());
    runHook(StartupStep::Container);
    runHook(StartupStep::LoadAndCompile);
    runHook(StartupStep::MainWindow);
    if (localeState().languageId != kEnglishLanguageId) activateKeyboardLayout();
}

void runRuntime(const StartupInputs& inputs) {
    // Comes before startUp so that a request arriving during loading is already recorded. On POSIX
    // this also makes the calling thread the one that receives the signals.
    installTerminationSignals();
    startUp(inputs);
    runHook(StartupStep::MainRun);
    // Read only after the MainRun hook returns, so a code set during the run is the one used.
    exitRuntime(hostState().returnCode);
}

}  // namespace kesto::host
