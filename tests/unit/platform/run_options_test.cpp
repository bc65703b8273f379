// Run options: shell-like splitting of KESTO_OPTIONS, the options
// themselves with their errors, and the backend choice.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/backend.h"
#include "platform/run_options.h"

namespace kesto::platform {
namespace {

using Words = std::vector<std::string>;

// Each text is split into words and compared with the whole expected list, so an extra or missing
// empty word also fails.
TEST(RunOptions, OptionsTextSplitsLikeAShell) {
    struct Case {
        const char* text;
        Words words;
    };
    // Between single quotes a backslash is an ordinary character. Between double quotes it escapes
    // the double quote, the backslash, $ and the backtick, while \n stays a backslash and an n.
    // Quoted and bare parts that touch form one word, an empty pair of quotes still makes a word,
    // and a backslash at the very end stands for itself.
    const Case cases[] = {
        {"", {}},
        {"  \t\n ", {}},
        {"--max-ticks 5", {"--max-ticks", "5"}},
        {"  a   b\tc\n", {"a", "b", "c"}},
        {"--script 'my events.txt'", {"--script", "my events.txt"}},
        {"'a \"b\" \\c'", {"a \"b\" \\c"}},
        {"\"a 'b' \\\"c\\\" \\\\ \\$ \\` \\n\"", {"a 'b' \"c\" \\ $ ` \\n"}},
        {"a\\ b c\\'d", {"a b", "c'd"}},
        {"x''y \"\"", {"xy", ""}},
        {"--screenshot=10:\"out dir/f.png\"", {"--screenshot=10:out dir/f.png"}},
        {"end\\", {"end"}},
    };
    for (const Case& c : cases) {
        // The list starts with an old word to show that splitting replaces the contents; if it
        // appended, even the empty text would fail.
        Words words{"stale"};
        std::string error;
        EXPECT_TRUE(splitOptionsText(c.text, words, error)) << c.text << ": " << error;
        EXPECT_EQ(words, c.words) << c.text;
    }
    // In the third text the last quote is escaped and so does not close the string.
    for (const char* bad : {"'open", "a \"open", "\"x\\\""}) {
        Words words;
        std::string error;
        EXPECT_FALSE(splitOptionsText(bad, words, error)) << bad;
        EXPECT_NE(error.find("unterminated"), std::string::npos) << bad;
    }
}

TEST(RunOptions, EveryOptionInBothSpellings) {
    RunOptions o;
    std::string error;
    // Options with a value are given both as two words and with an equals sign. The second
    // screenshot asks for tick 0, which is allowed.
    ASSERT_TRUE(parseRunOptions({"--headless", "--script", "s.txt", "--screenshot", "3:a.png", "--screenshot=0:b:c.png",
                                 "--screenshot-at-exit=end.png", "--max-ticks", "40", "--real-clock",
                                 "--display-modes", "640x480,800x600x16", "--screen=800x600"},
                                o, error))
        << error;
    EXPECT_EQ(o.backend, "headless");
    EXPECT_EQ(o.script, "s.txt");
    ASSERT_EQ(o.screenshots.size(), 2u);
    EXPECT_EQ(o.screenshots[0].tick, 3);
    EXPECT_EQ(o.screenshots[0].file, "a.png");
    EXPECT_EQ(o.screenshots[1].tick, 0);
    EXPECT_EQ(o.screenshots[1].file, "b:c.png");  // only the first colon separates
    EXPECT_EQ(o.screenshotAtExit, "end.png");
    EXPECT_EQ(o.maxTicks, 40);
    EXPECT_TRUE(o.realClock);
    EXPECT_TRUE(o.displayModesGiven);
    // A mode without a depth gets 8 bits, so 640x480 becomes {640, 480, 8}; the third number of
    // 800x600x16 sets it to 16.
    EXPECT_EQ(o.displayModes, (std::vector<DisplayMode>{{640, 480, 8}, {800, 600, 16}}));
    EXPECT_EQ(o.screen, (Size{800, 600}));

    // An empty mode list can mean "none" or "not given", so the flag has to be set to tell the two
    // apart.
    RunOptions none;
    ASSERT_TRUE(parseRunOptions({"--display-modes", "none"}, none, error));
    EXPECT_TRUE(none.displayModesGiven);
    EXPECT_TRUE(none.displayModes.empty());

    RunOptions cd;
    ASSERT_TRUE(parseRunOptions({"--cd-tracks", "180,240.5,0.0014"}, cd, error)) << error;
    // Lengths are given in seconds and kept in whole milliseconds: 240.5 becomes 240500, and
    // 0.0014 is 1.4 ms, kept as 1.
    EXPECT_EQ(cd.cdTracksMs, (std::vector<int32_t>{180000, 240500, 1}));
    // The same options object is parsed into again, so the three tracks from before are there to
    // be cleared.
    ASSERT_TRUE(parseRunOptions({"--cd=none"}, cd, error)) << error;  // the last one given counts
    EXPECT_TRUE(cd.cdTracksMs.empty());
}

TEST(RunOptions, BadOptionsSayWhatIsWrong) {
    struct Case {
        Words args;
        const char* message;
    };
    // A missing value and an empty one get different messages, as the two --script cases show.
    // Lists may not have an empty item in the middle or at the end, and a track length must be a
    // number above zero. A bare file name is refused here too, since parseRunOptions accepts
    // nothing but run options.
    const Case cases[] = {
        {{"--script"}, "--script needs a value"},
        {{"--script="}, "--script needs a FILE"},
        {{"--screenshot", "abc"}, "--screenshot needs TICK:FILE"},
        {{"--screenshot", "5:"}, "--screenshot needs TICK:FILE"},
        {{"--screenshot", "-1:x.png"}, "--screenshot needs TICK:FILE"},
        {{"--max-ticks", "ten"}, "--max-ticks needs a whole number"},
        {{"--max-ticks", "-3"}, "--max-ticks needs a whole number"},
        {{"--max-ticks", "5x"}, "--max-ticks needs a whole number"},
        {{"--display-modes", "640x"}, "--display-modes needs"},
        {{"--display-modes", "640x480,"}, "--display-modes needs"},
        {{"--display-modes", "0x480"}, "--display-modes needs"},
        {{"--screen", "800x600x8"}, "--screen needs WxH"},
        {{"--backend", "gtk"}, "--backend needs headless or desktop"},
        {{"--cd", "D:"}, "--cd takes only the value none"},
        {{"--cd-tracks", ""}, "--cd-tracks needs track lengths"},
        {{"--cd-tracks", "180,,60"}, "--cd-tracks needs track lengths"},
        {{"--cd-tracks", "180,-1"}, "--cd-tracks needs track lengths"},
        {{"--cd-tracks", "0"}, "--cd-tracks needs track lengths"},
        {{"--cd-tracks", "nan"}, "--cd-tracks needs track lengths"},
        {{"--cd-tracks", "86400,1"}, "--cd-tracks needs track lengths"},
        {{"--fast"}, "unknown run option '--fast'"},
        {{"--max-ticks", "1", "file.kes"}, "unknown run option 'file.kes'"},
    };
    for (const Case& c : cases) {
        RunOptions o;
        std::string error;
        EXPECT_FALSE(parseRunOptions(c.args, o, error)) << c.args[0];
        // The expected text need only occur somewhere in the error, so the wording around it may
        // change.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.args[0] << " -> " << error;
    }
}

// The player hands over only what is the platform's and keeps the rest.
TEST(RunOptions, TakeLeavesOtherArgumentsAlone) {
    // The list mixes the player's own arguments with one platform option and its value, and the
    // index is moved by hand to stand in for the caller's loop.
    const Words args{"--seed", "5", "--max-ticks", "9", "prog.kes"};
    RunOptions o;
    std::string error;
    size_t i = 0;
    EXPECT_EQ(takeRunOption(args, i, o, error), OptionResult::NotMine);
    // On NotMine the index must stay where it was, so that the caller can handle the same word
    // itself.
    EXPECT_EQ(i, 0u);
    i = 2;
    EXPECT_EQ(takeRunOption(args, i, o, error), OptionResult::Taken);
    EXPECT_EQ(i, 3u);  // on the value; the caller's loop steps past it
    EXPECT_EQ(o.maxTicks, 9);
    i = 4;
    EXPECT_EQ(takeRunOption(args, i, o, error), OptionResult::NotMine);
}

// Environment variables belong to the whole process. Clearing them in TearDown keeps them from
// reaching the next test, even when an ASSERT ends this one early.
struct Environment : ::testing::Test {
    void TearDown() override {
        ::unsetenv("KESTO_OPTIONS");
        ::unsetenv("KESTO_BACKEND");
    }
};

TEST_F(Environment, KestoOptionsAreSplitAndParsed) {
    ::setenv("KESTO_OPTIONS", "--max-ticks 12 --screenshot '4:frames/a b.png' --script=\"e v.txt\"", 1);
    ::setenv("KESTO_BACKEND", "headless", 1);
    // Both variables fill the same object: the options text sets limits and files, KESTO_BACKEND
    // the backend. The quoted blanks must survive the splitting, or the file names would break
    // into separate words.
    RunOptions o;
    std::string error;
    ASSERT_TRUE(runOptionsFromEnvironment(o, error)) << error;
    EXPECT_EQ(o.maxTicks, 12);
    ASSERT_EQ(o.screenshots.size(), 1u);
    EXPECT_EQ(o.screenshots[0].file, "frames/a b.png");
    EXPECT_EQ(o.script, "e v.txt");
    EXPECT_EQ(o.backend, "headless");
}

TEST_F(Environment, ErrorsNameTheVariable) {
    struct Case {
        const char* options;
        const char* backend;
        const char* message;
    };
    // The first case fails while splitting, the second while parsing an option, the third at the
    // backend name. Each error must start from the variable at fault, so a user can tell which one
    // to correct.
    const Case cases[] = {
        {"--max-ticks 'five", nullptr, "KESTO_OPTIONS: unterminated"},
        {"--max-ticks five", nullptr, "KESTO_OPTIONS: --max-ticks"},
        {"", "x11", "KESTO_BACKEND"},
    };
    for (const Case& c : cases) {
        ::setenv("KESTO_OPTIONS", c.options, 1);
        // A null backend means unset, so a value from the surrounding shell cannot decide the
        // result.
        if (c.backend) ::setenv("KESTO_BACKEND", c.backend, 1);
        else ::unsetenv("KESTO_BACKEND");
        RunOptions o;
        std::string error;
        EXPECT_FALSE(runOptionsFromEnvironment(o, error)) << c.options;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.options << " -> " << error;
    }
}

TEST_F(Environment, OnlyTheHeadlessBackendExistsSoFar) {
    std::string error;
    RunOptions desktop;
    // The backend is first named in the options, then through the variable with default options,
    // and last not at all.
    desktop.backend = "desktop";
    EXPECT_FALSE(startBackend(desktop, error));
    EXPECT_NE(error.find("desktop"), std::string::npos);
    ::setenv("KESTO_BACKEND", "desktop", 1);
    // Default options name no backend, so the variable decides: the same call fails with "desktop"
    // and succeeds with "headless".
    EXPECT_FALSE(startBackend(RunOptions{}, error));
    ::setenv("KESTO_BACKEND", "headless", 1);
    ASSERT_TRUE(startBackend(RunOptions{}, error)) << error;
    EXPECT_STREQ(backend().name(), "headless");
    ::unsetenv("KESTO_BACKEND");
    ASSERT_TRUE(startBackend(RunOptions{}, error)) << error;  // no display to be found: headless
    EXPECT_STREQ(backend().name(), "headless");
}

}  // namespace
}  // namespace kesto::platform
