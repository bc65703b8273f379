// Text functions below the program level: command-line splitting on raw
// lines the player never produces, the conversion of the host's strings
// into the code page, the typed-character ring and the waiting read.
#include <gtest/gtest.h>

#include <string>

#include "compiler/catalogue.h"
#include "dialogs/console.h"
#include "engine/flow.h"
#include "engine/items.h"
#include "engine/registry.h"
#include "host/host_state.h"
#include "values/text_functions.h"

namespace kesto::values {
namespace {

std::string str(const Text& t) { return std::string(t.chars(), size_t(t.length())); }
Text txt(const std::string& s) { return Text::fromChars(s.data(), int32_t(s.size())); }

// ---- command-line splitting -------------------------------------------------

struct SplitCase {
    const char* name;
    std::string line;
    int32_t index;
    std::string expected;
};

class CommandParameterTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandParameterTest, Splits) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(str(commandParameter(txt(c.line), c.index)), c.expected);
}

const std::string kExample = "prog \"a b\" c";

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandParameterTest,
    ::testing::Values(
        SplitCase{"ProgramName", kExample, 0, "prog"},
        SplitCase{"QuotedBlank", kExample, 1, "a b"},
        SplitCase{"Plain", kExample, 2, "c"},
        SplitCase{"PastTheLast", kExample, 3, ""},
        SplitCase{"Negative", kExample, -1, ""},
        SplitCase{"DoubledMarksGiveOneEach", "p \"\"x\"\"", 1, "\"x\""},
        SplitCase{"MarksInsideAWord", "p a\"b c\"d e", 1, "ab cd"},
        SplitCase{"QuotedProgramPath", "\"C:\\My Games\\g.exe\" -x", 0, "C:\\My Games\\g.exe"},
        SplitCase{"TabsAndControlsSeparate", "p\t\x01x\x1fy", 2, "y"},
        SplitCase{"LeadingAndTrailingBlanks", "   p   q   ", 1, "q"},
        SplitCase{"OnlyBlanksAfterTheLast", "p q   ", 2, ""},
        SplitCase{"HighBytesBelongToTheParameter", "p \xA0\xE9x\xFF y", 1, "\xA0\xE9x\xFF"},
        SplitCase{"UnclosedQuoteRunsToTheEnd", "p \"a b", 1, "a b"},
        SplitCase{"UnclosedQuoteLeavesNoMore", "p \"a b", 2, ""},
        SplitCase{"LoneMarkQuotesTheRest", "p \" q", 1, " q"},
        SplitCase{"TwoMarksAloneGiveOneMark", "p \"\" q", 1, "\""},
        SplitCase{"AfterTwoMarksAlone", "p \"\" q", 2, "q"},
        SplitCase{"EmptyLine", "", 0, ""},
        SplitCase{"ZeroByteEndsTheSplitting", std::string("p\0q r", 5), 1, ""},
        SplitCase{"ZeroByteInsideQuotesIsKept", std::string("p \"a\0b\" r", 9), 1, std::string("a\0b", 3)},
        SplitCase{"HugeIndexOnShortLine", kExample, 2000000000, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- fixed texts --------------------------------------------------------------

class FixedTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = host::hostState();
        resetTextFunctionsForTests();
    }
    void TearDown() override {
        host::hostState() = saved_;
        resetTextFunctionsForTests();
    }
    host::HostState saved_;
};

// The host keeps UTF-8; the program works in its single-byte code page.
TEST_F(FixedTextsTest, HostStringsBecomeCodePageTexts) {
    host::hostState().commandLine = "g\xC3\xA9 \"a\xE2\x82\xAC\" \xF0\x9F\x98\x80 \xC3";
    host::hostState().programPath = "/home/z\xC3\xBC/g.exe";
    EXPECT_EQ(str(commandLineText()), "g\xE9 \"a\x80\" ? ?");
    EXPECT_EQ(str(programFileText()), "/home/z\xFC/g.exe");
    EXPECT_EQ(str(commandParameter(commandLineText(), 1)), "a\x80");
    EXPECT_EQ(str(crlfText()), "\r\n");
}

// Taken once: later changes of the host's copy do not reach the program,
// and every use shares one block.
TEST_F(FixedTextsTest, ConvertedOnceAndShared) {
    host::hostState().commandLine = "first";
    const Text a = commandLineText();
    host::hostState().commandLine = "second";
    EXPECT_EQ(str(commandLineText()), "first");
    EXPECT_TRUE(a.sharesBlockWith(commandLineText()));
}

// ---- typed characters -----------------------------------------------------------

std::string drain(TypedCharRing& ring) {
    std::string out;
    while (!ring.empty()) out += char(ring.pop());
    return out;
}

TEST(TypedCharRingTest, KeepsOrderAcrossTheWrap) {
    TypedCharRing ring;
    EXPECT_EQ(ring.pop(), 0);
    for (char c : std::string("abcdefghijklmno")) ring.push(uint8_t(c));
    EXPECT_EQ(drain(ring), "abcdefghijklmno");
    for (char c : std::string("pqrstuvwxy")) ring.push(uint8_t(c));  // wraps past entry 19
    EXPECT_EQ(drain(ring), "pqrstuvwxy");
}

// Equal positions mean empty, so the ring holds 19; a push that catches up
// drops the oldest character.
TEST(TypedCharRingTest, FullRingDropsTheOldest) {
    TypedCharRing ring;
    const std::string typed = "ABCDEFGHIJKLMNOPQRSTUVW";  // 23
    for (char c : typed) ring.push(uint8_t(c));
    EXPECT_EQ(drain(ring), typed.substr(typed.size() - 19));
}

// Runs the text handler attached to an element, as the engine would.
Text runTextElement(int id) {
    engine::registerAllHandlers();
    const auto handler = reinterpret_cast<void (*)(Text&)>(compiler::handlerFor(id, compiler::Context::Text));
    Text out = txt("stale");
    EXPECT_NE(handler, nullptr);
    if (!handler) return out;
    engine::Item items[2];
    items[0].handler = engine::Handler(handler);
    engine::ip = &items[1];
    items[0].handler.text(out);
    return out;
}

class TypedCharsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::registerAllHandlers();
        savedPump_ = engine::pump;
        resetTextFunctionsForTests();
        dialogs::setConsoleMode(false);
        engine::flags = 0;
        ticks = 0;
    }
    void TearDown() override {
        engine::pump = savedPump_;
        engine::flags = 0;
        resetTextFunctionsForTests();
    }
    engine::PumpHooks savedPump_;
    static inline int ticks = 0;
};

TEST_F(TypedCharsTest, ReadWithoutWaiting) {
    EXPECT_EQ(str(runTextElement(126)), "");
    typedChars().push('x');
    typedChars().push('y');
    EXPECT_EQ(str(runTextElement(126)), "x");
    EXPECT_EQ(str(runTextElement(126)), "y");
    EXPECT_EQ(str(runTextElement(126)), "");
}

// The window procedure fills the ring while the handler waits tick by tick.
TEST_F(TypedCharsTest, WaitPumpsUntilACharacterArrives) {
    engine::pump.waitTicks = [](int32_t n) {
        ticks += n;
        if (ticks == 3) typedChars().push('k');
    };
    EXPECT_EQ(str(runTextElement(348)), "k");
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(typedChars().empty());
}

// As a statement the waiting read takes one character and drops it.
TEST_F(TypedCharsTest, WaitingStatementDiscardsOneCharacter) {
    const auto handler = reinterpret_cast<void (*)()>(compiler::handlerFor(348, compiler::Context::Command));
    ASSERT_NE(handler, nullptr);
    typedChars().push('a');
    typedChars().push('b');
    engine::Item items[2];
    items[0].handler = engine::Handler(handler);
    engine::ip = &items[1];
    items[0].handler.command();
    EXPECT_EQ(str(runTextElement(126)), "b");
}

TEST_F(TypedCharsTest, WaitEndsEmptyOnAStopOrInConsoleMode) {
    engine::pump.waitTicks = [](int32_t n) {
        ticks += n;
        if (ticks == 2) engine::flags |= engine::flagQuit;
    };
    EXPECT_EQ(str(runTextElement(348)), "");
    EXPECT_EQ(ticks, 2);

    engine::flags = 0;
    ticks = 0;
    dialogs::setConsoleMode(true);
    EXPECT_EQ(str(runTextElement(348)), "");
    EXPECT_EQ(ticks, 0);
    // A character already there is taken even in console mode.
    typedChars().push('q');
    EXPECT_EQ(str(runTextElement(348)), "q");
    dialogs::setConsoleMode(false);
}

}  // namespace
}  // namespace kesto::values
