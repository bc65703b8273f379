// The event script parser: what each kind of line becomes, the errors with
// their line numbers, and the order of entries by tick.
#include <gtest/gtest.h>

#include "platform/headless/event_script.h"

namespace kesto::platform::headless {
namespace {

// Feeds script text to the event parser and compares the entries that come out, field by field.
// parseOk expects success, and parseOne also expects exactly one entry, so most tests are tables
// of a line and the fields it should give. The table of bad lines calls parseScript directly,
// because it expects failure and examines the error text. Inside the tables the checks do not stop
// the test, and each prints its line, so one run shows every row that fails.
std::vector<ScriptEntry> parseOk(const std::string& text) {
    std::vector<ScriptEntry> out;
    std::string error;
    EXPECT_TRUE(parseScript(text, "s", out, error)) << text << ": " << error;
    return out;
}

// A failed size check does not stop the test, so an empty result is replaced by a default entry;
// entries[0] would read past the end.
ScriptEntry parseOne(const std::string& line) {
    auto entries = parseOk(line);
    EXPECT_EQ(entries.size(), 1u) << line;
    return entries.empty() ? ScriptEntry{} : entries[0];
}

TEST(EventScript, KeyLines) {
    struct Case {
        const char* line;
        // Without a name or an explicit option, the extended flag is false and the scan code is 0.
        ScriptOp op;
        int32_t key;
        bool extended;
        uint8_t scan;
    };
    // Numbers may be decimal or hexadecimal, so 0x26 gives 38, and key names match in any case. An
    // explicit scan replaces only the scan code a name brings: "left" has 0x4B, while "left scan
    // 9" has 9 and stays extended.
    const Case cases[] = {
        {"5 key down 65", ScriptOp::KeyDown, 65, false, 0},
        {"5 key up 0x26 extended", ScriptOp::KeyUp, 38, true, 0},
        {"5 key down 16 scan 0x36", ScriptOp::KeyDown, 16, false, 0x36},
        {"5 key press 255 extended scan 7", ScriptOp::KeyPress, 255, true, 7},
        // Names carry the keyboard's scan code and extended flag: the arrow
        // is extended, the keypad key with the same code is not.
        {"5 key down left", ScriptOp::KeyDown, 37, true, 0x4B},
        {"5 key down kp4", ScriptOp::KeyDown, 100, false, 0x4B},
        {"5 key down RShift", ScriptOp::KeyDown, 16, false, 0x36},
        {"5 key down ralt", ScriptOp::KeyDown, 18, true, 0x38},
        {"5 key down kpenter", ScriptOp::KeyDown, 13, true, 0x1C},
        {"5 key down q", ScriptOp::KeyDown, 81, false, 0x10},
        {"5 key down F10", ScriptOp::KeyDown, 121, false, 0x44},
        {"5 key down f12", ScriptOp::KeyDown, 123, false, 0x58},
        {"5 key down left scan 9", ScriptOp::KeyDown, 37, true, 9},
    };
    for (const Case& c : cases) {
        const ScriptEntry e = parseOne(c.line);
        EXPECT_EQ(e.tick, 5) << c.line;
        EXPECT_EQ(e.op, c.op) << c.line;
        EXPECT_EQ(e.key, c.key) << c.line;
        EXPECT_EQ(e.extended, c.extended) << c.line;
        EXPECT_EQ(e.scanCode, c.scan) << c.line;
    }
}

TEST(EventScript, CharacterLines) {
    struct Case {
        const char* line;
        // A std::string because the expected bytes may hold a zero: "char 0" gives one zero byte,
        // which a plain C string would show as empty.
        std::string bytes;
    };
    // A # inside the quotes is text, and one after them starts a comment. In the raw string the
    // backslashes reach the parser as written, and it decodes them. A numeric code becomes a
    // single byte, so 233 gives 0xE9 and not a UTF-8 sequence.
    const Case cases[] = {
        {"0 char \"a\"", "a"},
        {"0 char \"a b#c\"  # the comment starts after the quote", "a b#c"},
        {R"(0 char "\"\\\r\n\t\x7f\xE9")", std::string("\"\\\r\n\t\x7f\xe9")},
        {"0 char 0", std::string(1, '\0')},
        {"0 char 233", "\xe9"},
    };
    for (const Case& c : cases) {
        const ScriptEntry e = parseOne(c.line);
        EXPECT_EQ(e.op, ScriptOp::Chars) << c.line;
        EXPECT_EQ(e.bytes, c.bytes) << c.line;
    }
}

TEST(EventScript, MouseLines) {
    struct Case {
        const char* line;
        ScriptOp op;
        MouseButton button;
        // The nc prefix sets the first flag and the word cell the second.
        bool nonClient, cells;
        // Cell positions may be fractions, hence double. The values used here are exact in binary,
        // so the checks below can compare with plain equality.
        double x, y;
    };
    // The nc prefix leaves operation and button as they are without it: "nc click left" is still a
    // Click with the left button. Pixel coordinates may be negative.
    const Case cases[] = {
        {"1 mouse move 10 -20", ScriptOp::MouseMove, MouseButton::None, false, false, 10, -20},
        {"1 mouse move cell 2.5 1e0", ScriptOp::MouseMove, MouseButton::None, false, true, 2.5, 1},
        {"1 click left 3 4", ScriptOp::Click, MouseButton::Left, false, false, 3, 4},
        {"1 click right cell 0 14", ScriptOp::Click, MouseButton::Right, false, true, 0, 14},
        {"1 double left 7 8", ScriptOp::DoubleClick, MouseButton::Left, false, false, 7, 8},
        {"1 button down middle 1 2", ScriptOp::ButtonDown, MouseButton::Middle, false, false, 1, 2},
        {"1 button up left 1 2", ScriptOp::ButtonUp, MouseButton::Left, false, false, 1, 2},
        {"1 nc click left 100 5", ScriptOp::Click, MouseButton::Left, true, false, 100, 5},
        {"1 nc double right 100 5", ScriptOp::DoubleClick, MouseButton::Right, true, false, 100, 5},
        {"1 nc button down left 0 0", ScriptOp::ButtonDown, MouseButton::Left, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        const ScriptEntry e = parseOne(c.line);
        EXPECT_EQ(e.op, c.op) << c.line;
        EXPECT_EQ(e.button, c.button) << c.line;
        EXPECT_EQ(e.nonClient, c.nonClient) << c.line;
        EXPECT_EQ(e.cells, c.cells) << c.line;
        EXPECT_EQ(e.x, c.x) << c.line;
        EXPECT_EQ(e.y, c.y) << c.line;
    }
}

TEST(EventScript, WindowLines) {
    struct Case {
        const char* line;
        ScriptOp op;
        // These two fields serve several events: the size for resize, the position for move, and
        // the signed distance for drag. Events without numbers leave both at 0.
        int32_t width, height;
    };
    const Case cases[] = {
        {"9 close", ScriptOp::Close, 0, 0},          {"9 QUIT", ScriptOp::Quit, 0, 0},
        {"9 resize 475 316", ScriptOp::Resize, 475, 316}, {"9 move -10 20", ScriptOp::Move, -10, 20},
        {"9 focus in", ScriptOp::FocusIn, 0, 0},     {"9 focus out", ScriptOp::FocusOut, 0, 0},
        {"9 maximize", ScriptOp::Maximize, 0, 0},    {"9 minimize", ScriptOp::Minimize, 0, 0},
        {"9 restore", ScriptOp::Restore, 0, 0},
        {"9 drag left -15 0", ScriptOp::Drag, -15, 0},
    };
    for (const Case& c : cases) {
        const ScriptEntry e = parseOne(c.line);
        EXPECT_EQ(e.op, c.op) << c.line;
        EXPECT_EQ(e.width, c.width) << c.line;
        EXPECT_EQ(e.height, c.height) << c.line;
    }
}

TEST(EventScript, DragEdges) {
    // Edge names are one word and match in any case, as the last row shows.
    const std::pair<const char*, SizingEdge> cases[] = {
        {"left", SizingEdge::Left},       {"right", SizingEdge::Right},       {"top", SizingEdge::Top},
        {"bottom", SizingEdge::Bottom},   {"topleft", SizingEdge::TopLeft},   {"topright", SizingEdge::TopRight},
        {"bottomleft", SizingEdge::BottomLeft}, {"BottomRight", SizingEdge::BottomRight},
    };
    for (const auto& [name, edge] : cases) {
        // Builds lines such as "1 drag left 3 -4"; both distances are read the same way for every
        // edge, whichever direction the edge moves in.
        const ScriptEntry e = parseOne(std::string("1 drag ") + name + " 3 -4");
        EXPECT_EQ(e.edge, edge) << name;
        EXPECT_EQ(e.width, 3) << name;
        EXPECT_EQ(e.height, -4) << name;
    }
}

TEST(EventScript, ControlAndAnswerLines) {
    // The script holds a backslash and an n, which the parser turns into one newline, so three
    // bytes come out.
    ScriptEntry e = parseOne("4 control 12 type \"ab\\n\"");
    EXPECT_EQ(e.op, ScriptOp::Control);
    EXPECT_EQ(e.control, 12);
    EXPECT_EQ(e.action, ControlAction::Type);
    EXPECT_EQ(e.bytes, "ab\n");
    // Keywords match in any case, both the event word and the action.
    e = parseOne("4 CONTROL 3 Select 2");
    EXPECT_EQ(e.action, ControlAction::Select);
    EXPECT_EQ(e.value, 2);
    e = parseOne("4 control 3 track 100");
    EXPECT_EQ(e.action, ControlAction::Track);
    EXPECT_EQ(e.value, 100);
    EXPECT_EQ(parseOne("1 control 5 close").action, ControlAction::Close);
    EXPECT_EQ(parseOne("1 control 5 double").action, ControlAction::DoubleClick);
    // With one offset the end equals the start, which is a caret with nothing selected; a second
    // offset gives the end of a selection.
    e = parseOne("1 control 5 caret 2");
    EXPECT_EQ(e.action, ControlAction::Caret);
    EXPECT_EQ(e.value, 2);
    EXPECT_EQ(e.valueEnd, 2);
    e = parseOne("1 control 5 caret 2 7");
    EXPECT_EQ(e.value, 2);
    EXPECT_EQ(e.valueEnd, 7);
    e = parseOne("9 answer message No");
    EXPECT_EQ(e.op, ScriptOp::Answer);
    EXPECT_EQ(e.dialog, DialogKind::Message);
    // A button name becomes its number, so No gives 7. "enter" gives 0, and a plain number such as
    // 4 is taken as it is.
    EXPECT_EQ(e.answerButton, 7);
    EXPECT_EQ(parseOne("9 answer message enter").answerButton, 0);
    EXPECT_EQ(parseOne("9 answer message 4").answerButton, 4);
    // "ok" without a text sets keepText instead of supplying bytes, which sets it apart from a
    // quoted answer.
    e = parseOne("9 answer input ok");
    EXPECT_EQ(e.dialog, DialogKind::Input);
    EXPECT_TRUE(e.keepText);
    EXPECT_TRUE(parseOne("9 answer input cancel").cancel);
    // Escaped twice: four backslashes in this source are two in the script and one in the parsed
    // path.
    e = parseOne("9 answer file \"C:\\\\A.TXT\"");
    EXPECT_EQ(e.dialog, DialogKind::File);
    EXPECT_EQ(e.bytes, "C:\\A.TXT");
    EXPECT_FALSE(e.cancel);
}

TEST(EventScript, BadLinesNameTheirLine) {
    struct Case {
        const char* line;
        // A fragment that must occur in the error, not the whole message.
        const char* message;
    };
    // Rows at the limits: 1099511627777 is 2^40 + 1 and is refused as a tick just like -1, and a
    // quoted "3" does not count as a number. Key 256 is reported as an unknown key, while 255 is
    // accepted in the key table above. Sizes must be above 0, control numbers start at 1, message
    // buttons end at 7, and nan is no cell position. A caret may not end before it starts.
    const Case cases[] = {
        {"key down 65", "a line starts with its tick"},
        {"-1 close", "a line starts with its tick"},
        {"1099511627777 close", "a line starts with its tick"},
        {"\"3\" close", "a line starts with its tick"},
        {"3", "the tick is not followed by an event"},
        {"3 jump", "unknown event 'jump'"},
        {"3 close now", "unexpected 'now'"},
        {"3 key sideways 65", "key needs down, up or press"},
        {"3 key down", "needs a key code or name"},
        {"3 key down 256", "unknown key '256'"},
        {"3 key down nosuchkey", "unknown key 'nosuchkey'"},
        {"3 key down 65 scan", "scan needs a code 0-255"},
        {"3 key down 65 scan 300", "scan needs a code 0-255"},
        {"3 key down 65 shifted", "unexpected 'shifted' after the key"},
        {"3 char", "char needs a quoted text or a code"},
        {"3 char a", "char needs a quoted text or a code"},
        {"3 char \"\"", "at least one character"},
        {"3 char \"abc", "no closing quote"},
        {"3 char \"\\q\"", "unknown escape \\q"},
        {"3 char \"\\x4\"", "\\x needs two hexadecimal digits"},
        {"3 char \"a\" \"b\"", "unexpected 'b'"},
        {"3 mouse jump 1 2", "mouse needs move"},
        {"3 mouse move 1", "a position needs two whole pixel numbers"},
        {"3 mouse move 1.5 2", "a position needs two whole pixel numbers"},
        {"3 mouse move cell 1", "cell needs two numbers"},
        {"3 mouse move cell 1 nan", "cell needs two numbers"},
        {"3 mouse move 1 2 3", "unexpected '3'"},
        {"3 click up 1 2", "click needs left, right or middle"},
        {"3 button left 1 2", "button needs down, up or double"},
        {"3 nc click left cell 1 2", "screen pixels, not cells"},
        {"3 nc mouse move 1 2", "nc needs button, click or double"},
        {"3 resize 0 10", "resize needs a width and a height"},
        {"3 resize 10", "resize needs a width and a height"},
        {"3 focus sideways", "focus needs in or out"},
        {"3 drag middle 1 1", "drag needs an edge"},
        {"3 drag top 1", "drag needs how far"},
        {"3 control click", "control needs the number"},
        {"3 control 0 click", "control needs the number"},
        {"3 control 2 poke", "control needs click, double, type"},
        {"3 control 2 type abc", "control type needs a quoted text"},
        {"3 control 2 select", "control select needs a whole number"},
        {"3 control 2 track -1", "control track needs a whole number"},
        {"3 control 2 click twice", "unexpected 'twice'"},
        {"3 control 2 caret", "control caret needs a byte offset"},
        {"3 control 2 caret 5 4", "control caret needs its end at or after its start"},
        {"3 answer box ok", "answer needs message, input or file"},
        {"3 answer message maybe", "answer message needs a button"},
        {"3 answer message 8", "answer message needs a button"},
        {"3 answer input", "answer input needs a quoted text"},
        {"3 answer file ok", "answer file needs a quoted text or cancel"},
        {"3 answer input \"a\" \"b\"", "unexpected 'b'"},
    };
    for (const Case& c : cases) {
        // The comment and the empty line count, which puts the bad line at 3. The valid close
        // after it must not survive either: one bad line leaves the output empty.
        const std::string text = "# header\n\n" + std::string(c.line) + "\n0 close\n";
        std::vector<ScriptEntry> out;
        std::string error;
        EXPECT_FALSE(parseScript(text, "input.txt", out, error)) << c.line;
        EXPECT_TRUE(out.empty()) << c.line;
        // rfind with position 0 can match only at the very start, so this checks that the error
        // begins with the file name and line number.
        EXPECT_EQ(error.rfind("input.txt:3: ", 0), 0u) << c.line << " -> " << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.line << " -> " << error;
    }
}

TEST(EventScript, EntriesComeInTickOrderKeepingFileOrderWithinATick) {
    const auto entries = parseOk(
        "  # typed out of order on purpose\n"
        "7 char \"b\"\r\n"
        "2 close\n"
        "\n"
        "7 char \"c\"\n"
        "0 quit   # first\n"
        "2 char \"a\"\n");
    // Seven lines less the comment and the empty one leave five. It is an ASSERT because the loop
    // below indexes two arrays of five.
    ASSERT_EQ(entries.size(), 5u);
    const int64_t ticks[] = {0, 2, 2, 7, 7};
    const int32_t lines[] = {6, 3, 7, 2, 5};
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].tick, ticks[i]) << i;
        EXPECT_EQ(entries[i].line, lines[i]) << i;
    }
}

TEST(EventScript, MissingFileIsAnError) {
    std::vector<ScriptEntry> out;
    std::string error;
    EXPECT_FALSE(loadScript("/nonexistent/dir/script.txt", out, error));
    // The message must name the path that could not be read.
    EXPECT_NE(error.find("/nonexistent/dir/script.txt"), std::string::npos);
}

}  // namespace
}  // namespace kesto::platform::headless
