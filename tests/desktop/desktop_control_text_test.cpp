// Texts between the program and GTK widgets: code-page bytes and UTF-8,
// and edit offsets, which the program counts in bytes (two for a character
// of a double-byte code page, two for a line end of a multi-line edit) and
// GTK in characters.
#include <gtest/gtest.h>

#include <string>

#include "host/locale.h"
#include "platform/desktop/desktop_controls.h"

namespace kesto::platform::desktop {
namespace {

class ControlTextTest : public ::testing::Test {
protected:
    void TearDown() override { host::localeState().codePage = saved; }
    void use(int32_t page) { host::localeState().codePage = page; }
    int32_t saved = host::localeState().codePage;
};

// 日本a in code page 932: two double-byte characters and one byte.
const std::string kJapanese = "\x93\xfa\x96\x7b" "a";
const char* kJapaneseUtf8 = "\xe6\x97\xa5\xe6\x9c\xac" "a";

TEST_F(ControlTextTest, DoubleByteCharactersAreTwoBytesAndOneCharacter) {
    use(932);
    EXPECT_EQ(widgetText(kJapanese), kJapaneseUtf8);
    EXPECT_EQ(programText(kJapaneseUtf8), kJapanese);
    const int32_t bytes[] = {0, 2, 4, 5}, chars[] = {0, 1, 2, 3};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(widgetOffset(kJapanese, bytes[i], false), chars[i]) << bytes[i];
        EXPECT_EQ(programOffset(kJapaneseUtf8, chars[i], false), bytes[i]) << chars[i];
    }
    EXPECT_EQ(widgetOffset(kJapanese, 99, false), 3);  // beyond the end: the end
    EXPECT_EQ(programOffset(kJapaneseUtf8, 99, false), 5);
}

TEST_F(ControlTextTest, LineEndsOfMultiLineEditsAreCrLfInTheProgram) {
    use(1252);
    EXPECT_EQ(widgetText("one\r\ntwo\r\n", true), "one\ntwo\n");
    EXPECT_EQ(programText("one\ntwo", true), "one\r\ntwo");
    EXPECT_EQ(widgetOffset("one\r\ntwo", 5, true), 4);  // after the line end
    EXPECT_EQ(programOffset("one\ntwo", 5, true), 6);
    EXPECT_EQ(widgetOffset("one\r\ntwo", 5, false), 5);  // a single-line edit keeps both
}

TEST_F(ControlTextTest, CharactersTheCodePageLacksBecomeQuestionMarks) {
    use(1252);
    EXPECT_EQ(programText("\xe2\x82\xac"), "\x80");  // the euro sign is in 1252
    use(932);
    EXPECT_EQ(programText("\xe2\x82\xac" "b"), "?b");
    use(1251);
    EXPECT_EQ(programText("\xd0\x96"), "\xc6");  // Cyrillic Zhe
}

}  // namespace
}  // namespace kesto::platform::desktop
