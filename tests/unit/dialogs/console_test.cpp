// Console mode against a scripted console: the exact bytes written, reads
// that come in chunks the way a terminal delivers lines, the code-page
// conversion to and from a UTF-8 terminal, and the main window hooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>

#include "dialogs/console.h"
#include "host/locale.h"
#include "platform/console.h"

namespace kesto::dialogs {
namespace {

using values::Text;

// Records what goes out and hands out one queued chunk per read.
class ScriptedConsole final : public platform::Console {
public:
    bool open() override {
        ++opens;
        return false;
    }
    void close() override { ++closes; }
    void writeOutput(const char* b, int32_t n) override {
        out.append(b, size_t(n));
        ++outputCalls;
    }
    void writeError(const char* b, int32_t n) override { err.append(b, size_t(n)); }
    int32_t readInput(char* buffer, int32_t capacity) override {
        lastCapacity = capacity;
        ++reads;
        if (chunks.empty()) return 0;
        std::string& c = chunks.front();
        const int32_t n = std::min<int32_t>(capacity, int32_t(c.size()));
        c.copy(buffer, size_t(n));
        c.erase(0, size_t(n));  // the rest waits for the next read, as in a pipe
        if (c.empty()) chunks.pop_front();
        return n;
    }
    void setTitle(const char* b, int32_t n) override { titles.emplace_back(b, size_t(n)); }
    bool utf8() const override { return utf8Terminal; }

    bool utf8Terminal = true;
    std::string out, err;
    std::deque<std::string> chunks;
    std::deque<std::string> titles;
    int opens = 0, closes = 0, reads = 0, outputCalls = 0;
    int32_t lastCapacity = -1;
};

struct WindowLog {
    static inline int hides = 0, shows = 0;
    static inline Text title;
    static void hide() { ++hides; }
    static void show() { ++shows; }
    static const Text* windowTitle() { return &title; }
};

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::resetLocaleForTests();  // English, code page 1252
        resetConsoleForTests();
        platform::setConsole(&console_);
        savedHooks_ = consoleWindowHooks;
        consoleWindowHooks = {&WindowLog::hide, &WindowLog::show, &WindowLog::windowTitle};
        WindowLog::hides = WindowLog::shows = 0;
        WindowLog::title = Text();
    }
    void TearDown() override {
        resetConsoleForTests();
        consoleWindowHooks = savedHooks_;
        platform::setConsole(nullptr);
        host::resetLocaleForTests();
        WindowLog::title = Text();
    }
    static std::string bytesOf(const Text& t) { return std::string(t.chars(), size_t(t.length())); }

    ScriptedConsole console_;
    ConsoleWindowHooks savedHooks_;
};

TEST_F(ConsoleTest, WritesExactlyTheTextsBytesWithNoLineEnd) {
    setConsoleMode(true);
    consoleWrite(Text::fromChars("abc", 3));
    EXPECT_EQ(console_.out, "abc");
    consoleWrite(Text::fromChars("a\0b", 3));  // embedded zero bytes go out too
    EXPECT_EQ(console_.out, std::string("abca\0b", 6));
    consoleWriteError(Text::fromChars("err", 3));
    EXPECT_EQ(console_.err, "err");
    EXPECT_EQ(console_.out.size(), 6u);
}

TEST_F(ConsoleTest, WithConsoleModeOffNothingIsWrittenOrRead) {
    console_.chunks = {"typed\r\n"};
    consoleWrite(Text::fromChars("abc", 3));
    consoleWriteError(Text::fromChars("abc", 3));
    EXPECT_EQ(consoleReadLine().length(), 0);
    EXPECT_EQ(console_.outputCalls, 0);
    EXPECT_TRUE(console_.err.empty());
    EXPECT_EQ(console_.reads, 0);  // the input is left for later
    setConsoleMode(true);
    EXPECT_EQ(bytesOf(consoleReadLine()), "typed");
}

TEST_F(ConsoleTest, EachReadTakesOneChunkAndDropsTrailingLineEnds) {
    struct Case {
        std::string chunk, line;
    };
    const Case cases[] = {
        {"abc\r\n", "abc"},
        {"\r\n", ""},
        {"abc\n", "abc"},
        {"abc\r\n\r\n\n\r", "abc"},
        {"a\rb\r\n", "a\rb"},          // only trailing ones go
        {"one\r\ntwo\r\n", "one\r\ntwo"},  // a read is one read, not one line
        {"no line end", "no line end"},
    };
    setConsoleMode(true);
    for (const Case& c : cases) {
        console_.chunks = {c.chunk};
        EXPECT_EQ(bytesOf(consoleReadLine()), c.line) << c.chunk;
    }
    EXPECT_EQ(console_.lastCapacity, 8191);
    EXPECT_EQ(consoleReadLine().length(), 0);  // end of input
}

TEST_F(ConsoleTest, ALongLineIsCutAtTheBuffer) {
    setConsoleMode(true);
    console_.chunks = {std::string(9000, 'x') + "\r\n"};
    EXPECT_EQ(consoleReadLine().length(), 8191);
    EXPECT_EQ(bytesOf(consoleReadLine()), std::string(9000 - 8191, 'x'));
}

TEST_F(ConsoleTest, TextsCrossAUtf8TerminalInItsEncoding) {
    struct Case {
        int32_t codePage;
        std::string ansi, utf8;
    };
    const Case cases[] = {
        {1252, "\xE9", "\xC3\xA9"},             // e acute
        {1252, "a\x80z", "a\xE2\x82\xAC" "z"},  // the euro sign takes three bytes
        {1250, "\xE8", "\xC4\x8D"},             // c caron
        {1251, "\xC4\xE0", "\xD0\x94\xD0\xB0"},  // Cyrillic De, a
        {1252, "plain", "plain"},
    };
    setConsoleMode(true);
    for (const Case& c : cases) {
        host::setCodePage(c.codePage);
        console_.out.clear();
        consoleWrite(Text::fromChars(c.ansi.data(), int32_t(c.ansi.size())));
        EXPECT_EQ(console_.out, c.utf8) << c.codePage << " " << c.ansi;
        console_.chunks = {c.utf8 + "\r\n"};
        EXPECT_EQ(bytesOf(consoleReadLine()), c.ansi) << c.codePage << " " << c.ansi;
    }
}

TEST_F(ConsoleTest, InputTheCodePageCannotHoldBecomesAQuestionMark) {
    const std::string cases[] = {
        "\xE2\x82",          // cut short
        "\xF0\x9F\x98\x80",  // beyond 16 bits
        "\xE4\xB8\xAD",      // no such character in 1252
        "\xFF",              // never valid UTF-8
    };
    setConsoleMode(true);
    for (const std::string& input : cases) {
        console_.chunks = {input};
        const std::string read = bytesOf(consoleReadLine());
        EXPECT_FALSE(read.empty()) << input;
        EXPECT_EQ(read.find_first_not_of('?'), std::string::npos) << input;
    }
    console_.chunks = {"a\xC3(b"};  // a lead byte whose follower is not one
    const std::string mixed = bytesOf(consoleReadLine());
    EXPECT_EQ(mixed.front(), 'a');
    EXPECT_EQ(mixed.back(), 'b');
    EXPECT_NE(mixed.find('?'), std::string::npos);
}

TEST_F(ConsoleTest, ATerminalThatIsNotUtf8GetsTheBytesUnchanged) {
    console_.utf8Terminal = false;
    setConsoleMode(true);
    consoleWrite(Text::fromChars("\xE9\x80", 2));
    EXPECT_EQ(console_.out, "\xE9\x80");
    console_.chunks = {"\xC3\xA9\r\n"};
    EXPECT_EQ(bytesOf(consoleReadLine()), "\xC3\xA9");
}

TEST_F(ConsoleTest, TogglingTwiceShowsTheWindowAgainAndKeepsTheConsole) {
    setConsoleMode(true);
    setConsoleMode(true);  // no change: no second hide
    EXPECT_EQ(WindowLog::hides, 1);
    EXPECT_TRUE(consoleMode());
    setConsoleMode(false);
    EXPECT_FALSE(consoleMode());
    EXPECT_EQ(WindowLog::shows, 1);
    EXPECT_EQ(console_.closes, 0);
    consoleWrite(Text::fromChars("gone", 4));
    setConsoleMode(true);
    consoleWrite(Text::fromChars("back", 4));
    EXPECT_EQ(console_.out, "back");
    EXPECT_EQ(WindowLog::hides, 2);
}

TEST_F(ConsoleTest, TheTitleFollowsTheWindowOnlyInConsoleMode) {
    WindowLog::title = Text::fromChars("Caf\xE9", 4);
    applyConsoleTitle();
    EXPECT_TRUE(console_.titles.empty());
    setConsoleMode(true);  // switching on carries the title over
    ASSERT_EQ(console_.titles.size(), 1u);
    EXPECT_EQ(console_.titles.back(), "Caf\xC3\xA9");
    EXPECT_TRUE(console_.out.empty());  // the title is not program output
}

}  // namespace
}  // namespace kesto::dialogs
