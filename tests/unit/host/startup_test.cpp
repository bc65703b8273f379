// The start-up sequence: language from the environment and settings, host
// state, floating-point mode, the order of the later steps, fatal exits.
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/exit.h"
#include "host/fpu.h"
#include "host/host_state.h"
#include "host/locale.h"
#include "host/memory_inspect.h"
#include "host/startup.h"

namespace {

using namespace kesto::host;
namespace inspect = kesto::mem::inspect;

// Runs startUp in the test process and reads back what it left in the global locale and host
// state. The fixture's inputs() builds the environment, with a real config file when one is asked
// for, and hooks put in place of the later steps write their names to this list so that their
// order can be compared. Because the state is global and one process runs many starts, SetUp
// clears it before each fixture test, and loops over several starts reset the locale themselves.
// Tests of fatal or final exits run in a child process.
std::vector<std::string> g_steps;

// A template gives each step a function of its own that needs no captured data. N indexes names,
// so it must stay within 0 to 9, and the names must keep the order in which the hooks are
// numbered.
template <int N>
void record() {
    static const char* const names[] = {"ScreenMetrics", "RandomSeed", "EmptyImages", "StaticObjects", "Palette",
                                        "FactorialTable", "Container", "LoadAndCompile", "MainWindow", "MainRun"};
    g_steps.emplace_back(names[N]);
}

bool recordLayout(const char* name) {
    g_steps.push_back(std::string("layout ") + name);
    return true;
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetLocaleForTests();
        hostState() = HostState{};
        // The hooks outlive a test, so they are cleared up to Count; otherwise a later test would
        // still call the recorders of an earlier one.
        for (int s = 0; s < static_cast<int>(StartupStep::Count); ++s) setStartupHook(static_cast<StartupStep>(s), nullptr);
        g_steps.clear();
    }
    // The order matters, as rmdir removes only an empty directory: first the file, then kesto,
    // then the directory around it.
    void TearDown() override {
        if (!configHome_.empty()) {
            std::remove((configHome_ + "/kesto/kesto.conf").c_str());
            rmdir((configHome_ + "/kesto").c_str());
            rmdir(configHome_.c_str());
        }
        resetLocaleForTests();
    }

    // The configuration directory is made only for a config file: the
    // children of death tests end without TearDown and would leave it behind.
    StartupInputs inputs(std::optional<std::string> variable, std::optional<std::string> config, const char* lang) {
        if (config && configHome_.empty()) {
            // mkdtemp writes the final name over the X characters, so the pattern has to be a
            // writable array and not a pointer to a literal.
            char pattern[] = "/tmp/kesto-startup-XXXXXX";
            if (mkdtemp(pattern)) configHome_ = pattern;
        }
        if (config) {
            // On a second call in the same test the directory is already there; mkdir then fails
            // without harm, and opening the stream truncates the old file.
            mkdir((configHome_ + "/kesto").c_str(), 0700);
            std::ofstream(configHome_ + "/kesto/kesto.conf") << *config;
        }
        StartupInputs in;
        in.environment.kestoLanguage = std::move(variable);
        // Without a config the path leads nowhere, so a kesto.conf in the home directory of
        // whoever runs the tests cannot change the result.
        in.environment.xdgConfigHome = config ? configHome_ : "/nonexistent/kesto-startup-config";
        in.environment.lang = lang;
        in.commandLine = "prog \"a b\" c";
        return in;
    }

    // Stays empty until a test asks for a config file; later calls reuse it, and TearDown takes an
    // empty value to mean that nothing needs removing.
    std::string configHome_;
};

TEST_F(StartupTest, LanguageAndCodePageFromSettingsAndLocale) {
    struct Case {
        const char* name;
        std::optional<std::string> variable;
        std::optional<std::string> config;
        const char* lang;
        int32_t row;
        int32_t codePage;
        int32_t charset;
        char separator;
        int32_t fallback;
        int32_t systemCharset;
    };
    // The row, separator and fallback follow the chosen language, while systemCharset follows the
    // locale. Polish from the config on a German system therefore has charset 238 but system
    // charset 0. English on a Czech system takes '.' from its own row and keeps code page 1250.
    // Ids without a row, 17 and Estonian, end in the English row 5. Czech (1) and Slovak (19) are
    // each other's fallback.
    const Case cases[] = {
        {"no setting, Czech user", {}, {}, "cs_CZ.UTF-8", 1, 1250, 238, ',', 19, 238},
        {"id not in the table", "17", {}, "en_US.UTF-8", 5, 1252, 0, '.', 5, 0},
        {"English on a 1250 system", "9", {}, "cs_CZ.UTF-8", 5, 1250, 238, '.', 5, 238},
        {"Polish from the config file", {}, "Language=21\n", "de_DE.UTF-8", 14, 1250, 238, ',', 1, 0},
        {"Slovak user", {}, {}, "sk_SK.UTF-8", 19, 1250, 238, ',', 1, 238},
        {"Greek user", {}, {}, "el_GR.UTF-8", 4, 1253, 161, ',', 5, 161},
        {"Estonian user: not in the table", {}, {}, "et_EE.UTF-8", 5, 1252, 0, '.', 5, 186},
        {"variable over config", "7", "Language=5\n", "pl_PL", 3, 1252, 0, ',', 5, 238},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Several starts share one process here, so each row must begin without the language state
        // of the row before.
        resetLocaleForTests();
        if (!configHome_.empty()) std::remove((configHome_ + "/kesto/kesto.conf").c_str());
        startUp(inputs(c.variable, c.config, c.lang));
        const LocaleState& s = localeState();
        EXPECT_EQ(s.currentRow, c.row);
        EXPECT_EQ(s.startupRow, c.row);
        EXPECT_EQ(s.codePage, c.codePage);
        EXPECT_EQ(s.charset, c.charset);
        EXPECT_EQ(s.decimalSeparator, c.separator);
        EXPECT_EQ(s.fallbackRow, c.fallback);
        EXPECT_EQ(s.systemCharset, c.systemCharset);
    }
}

// What texts stand on: code page 0 is the locale's ANSI code page, and
// texts compare in the user's locale, whatever the language of messages.
TEST_F(StartupTest, SystemCodePageAndUserLocaleFromTheLocale) {
    struct Case { std::optional<std::string> variable; const char* lang; int32_t systemCodePage; const char* userLocale; };
    // In the second row the variable asks for English on a Czech locale, and 1250 and cs_CZ must
    // both stay.
    const Case cases[] = {
        {{}, "cs_CZ.UTF-8", 1250, "cs_CZ"}, {"9", "cs_CZ.UTF-8", 1250, "cs_CZ"}, {{}, "de_DE.UTF-8", 1252, "de_DE"},
        {{}, "el_GR", 1253, "el_GR"},       {{}, "C", 1252, "en_US"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        resetLocaleForTests();
        startUp(inputs(c.variable, {}, c.lang));
        EXPECT_EQ(hostState().systemCodePage, c.systemCodePage);
        EXPECT_EQ(hostState().userLocale, c.userLocale);
    }
}

// The step to Polish (row 14) is what makes the test tell: without it, keeping the current row
// would look the same as going back to the start row 3. The id is also put back to 7 and does not
// stay at the refused 17.
TEST_F(StartupTest, UnknownLanguageAfterAGermanStartReturnsToGerman) {
    startUp(inputs("7", {}, "cs_CZ"));
    setLanguage(21);
    EXPECT_EQ(localeState().currentRow, 14);
    setLanguage(17);
    EXPECT_EQ(localeState().currentRow, 3);
    EXPECT_EQ(localeState().languageId, 7);
}

TEST_F(StartupTest, HostStateIsFilled) {
    startUp(inputs({}, {}, "C"));
    // A reference to the global state, so after the second startUp below the same h shows the new
    // command line.
    const HostState& h = hostState();
    EXPECT_TRUE(h.ntFamily);
    EXPECT_EQ(h.timerPeriodMs, 60);
    EXPECT_EQ(h.returnCode, 0);
    EXPECT_NE(h.moduleHandle, nullptr);
    EXPECT_EQ(h.programPath, executablePath());
    // Ties the test to the name of the test binary; renaming that target breaks this check and the
    // one on the command line below.
    EXPECT_THAT(h.programPath, ::testing::EndsWith("test_host"));
    EXPECT_EQ(h.commandLine, "prog \"a b\" c");

    StartupInputs own = inputs({}, {}, "C");
    // With no command line given, startUp has to build one from the arguments of the process.
    own.commandLine.reset();
    startUp(own);
    std::vector<std::string> args = processArguments();
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(h.commandLine, joinCommandLine(args));
    EXPECT_THAT(h.commandLine, ::testing::HasSubstr("test_host"));
}

// An argument is quoted when it is empty or holds a space, tab or quote, and a quote inside is
// doubled: say "hi" becomes "say ""hi""". Bytes above 127 pass through unchanged and call for no
// quotes.
TEST(CommandLine, ArgumentsAreQuotedOnlyWhenNeeded) {
    EXPECT_EQ(joinCommandLine({"prog", "a b", "c"}), "prog \"a b\" c");
    EXPECT_EQ(joinCommandLine({"prog", "", "say \"hi\""}), "prog \"\" \"say \"\"hi\"\"\"");
    EXPECT_EQ(joinCommandLine({"p", "tab\there", "\xE8\xFD"}), "p \"tab\there\" \xE8\xFD");
    EXPECT_EQ(joinCommandLine({}), "");
}

#if defined(__x86_64__) || defined(__i386__)
TEST_F(StartupTest, FloatingPointRunsWithA64BitMantissaRoundingToNearest) {
    // Kept to put the control word back at the end, since later tests in this process would
    // otherwise run with the changed mode.
    uint16_t saved = fpuControlWord();
    // 53-bit precision, rounding up: what start-up must undo.
    setFpuControlWord(static_cast<uint16_t>((saved & ~(kPrecisionMask | kRoundingMask)) | 0x0200 | 0x0800));
    startUp(inputs({}, {}, "C"));
    uint16_t word = fpuControlWord();
    EXPECT_EQ(word & kPrecisionMask, kPrecision64);
    EXPECT_EQ(word & kRoundingMask, kRoundNearest);
    EXPECT_EQ(word & 0x3F, saved & 0x3F);  // exception masks untouched
    // volatile makes the addition happen at run time, under the control word being tested, and not
    // while compiling.
    volatile long double one = 1.0L;
    // This is 2^-62. A 64-bit mantissa holds 63 bits below the leading one, so 1 + 2^-62 is exact;
    // with 53 bits only 52 remain and the sum rounds back to 1.
    volatile long double tiny = 1.0L / (1ULL << 62);
    EXPECT_NE(one + tiny, one);  // lost with a 53-bit mantissa
    setFpuControlWord(saved);
}
#endif

// MainRun is hooked too but missing from the expected list, which shows that startUp returns
// before the main run. The layout comes last, after the window, with the language id written as
// eight digits.
TEST_F(StartupTest, LaterStepsRunInOrderAndTheLayoutFollowsTheWindow) {
    setStartupHook(StartupStep::ScreenMetrics, record<0>);
    setStartupHook(StartupStep::RandomSeed, record<1>);
    setStartupHook(StartupStep::EmptyImages, record<2>);
    setStartupHook(StartupStep::StaticObjects, record<3>);
    setStartupHook(StartupStep::Palette, record<4>);
    setStartupHook(StartupStep::FactorialTable, record<5>);
    setStartupHook(StartupStep::Container, record<6>);
    setStartupHook(StartupStep::LoadAndCompile, record<7>);
    setStartupHook(StartupStep::MainWindow, record<8>);
    setStartupHook(StartupStep::MainRun, record<9>);
    setKeyboardLayoutActivator(recordLayout);
    startUp(inputs({}, {}, "cs_CZ"));
    const std::vector<std::string> czech = {"ScreenMetrics", "RandomSeed", "EmptyImages", "StaticObjects",
                                            "Palette",       "FactorialTable", "Container", "LoadAndCompile",
                                            "MainWindow",    "layout 00000005"};
    EXPECT_EQ(g_steps, czech);

    g_steps.clear();
    resetLocaleForTests();
    // Set again after the reset so that the recorder is surely in place; without it, a list ending
    // in MainWindow would say nothing about English.
    setKeyboardLayoutActivator(recordLayout);
    startUp(inputs({}, {}, "en_US"));
    EXPECT_EQ(g_steps.back(), "MainWindow");  // English activates no layout at start
}

TEST_F(StartupTest, MemorySetUpFailureExits253WithoutAMessage) {
    // In this style the child starts the test binary afresh and runs the test up to the statement,
    // instead of going on from a fork of the current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The heap failure is switched on inside the child, so the parent's heap is not touched. The
    // pattern is matched against stderr, and ^$ demands that nothing was written there.
    EXPECT_EXIT(
        {
            inspect::resetForTests();
            inspect::failHeap(true);
            startUp(inputs({}, {}, "cs_CZ"));
        },
        ::testing::ExitedWithCode(kExitMemory), "^$");
}

void mainRunReturnsSeven() { hostState().returnCode = 7; }
// Writes to stderr because that is the stream EXPECT_EXIT compares with its pattern.
void reportHeapAfterShutDown() { std::fprintf(stderr, "heap blocks %d", inspect::heapBlockCount()); }

// The code travels through hostState().returnCode, set by the main run and used by runRuntime as
// the exit status. The exit hook runs in the AfterMemory phase, so a count of 0 shows that the
// heap was released before it.
TEST_F(StartupTest, ProcessEndsWithTheProgramsReturnCodeAfterMemoryShutDown) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setStartupHook(StartupStep::MainRun, mainRunReturnsSeven);
            addExitHook(ExitPhase::AfterMemory, reportHeapAfterShutDown);
            runRuntime(inputs({}, {}, "C"));
        },
        ::testing::ExitedWithCode(7), "^heap blocks 0$");
}

}  // namespace
