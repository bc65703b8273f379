// Text values: sharing and copy on write, the static empty block, and the
// byte-level queries, substrings and edits with their clamping rules.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "values/text.h"

namespace kesto::values {
namespace {

// Takes the stored length and not the terminator, so zero bytes inside a text take part in the
// comparisons.
std::string str(const Text& t) { return std::string(t.chars(), static_cast<size_t>(t.length())); }
Text txt(const std::string& s) { return Text::fromChars(s.data(), static_cast<int32_t>(s.size())); }

// A loaded program text: private block carrying ordinal 7.
Text programText(const char* s) {
    // A count of -1 measures the string up to its first zero, so a program text built here cannot
    // contain zero bytes.
    Text t = Text::fromChars(s, -1);
    t.setSourceIndex(7);
    return t;
}

// Other handles in the process may hold the static block too, so tests compare this count with an
// earlier reading and not with a fixed number.
int32_t emptyCount() { return emptyTextBlock.header.refCount; }

// ---- sharing and copy on write ----------------------------------------------

TEST(TextSharing, CopyAndAssignShareTheBlock) {
    Text a = txt("hello");
    Text b = a;
    Text c;
    c = b;
    EXPECT_TRUE(a.sharesBlockWith(b));
    EXPECT_TRUE(a.sharesBlockWith(c));
    EXPECT_EQ(a.shareCount(), 3);
    {
        Text d = a;
        EXPECT_EQ(a.shareCount(), 4);
    }
    EXPECT_EQ(a.shareCount(), 3);
}

TEST(TextSharing, SelfAssignmentKeepsTheBlock) {
    Text a = txt("x");
    Text& same = a;
    // The block has a single holder here, so an assignment that gave up the old share before
    // taking the new one would free the characters it is about to keep.
    a = same;
    EXPECT_EQ(a.shareCount(), 1);
    EXPECT_EQ(str(a), "x");
}

TEST(TextSharing, ChangingOneHolderLeavesTheOthersUnchanged) {
    // Every in-place edit on a shared block must unshare first.
    struct Edit {
        const char* name;
        const char* original;
        void (*apply)(Text&);
        const char* expected;
    };
    const Edit edits[] = {
        {"append text", "abc", [](Text& t) { t.append(txt("!")); }, "abc!"},
        {"append string", "abc", [](Text& t) { t.append("!"); }, "abc!"},
        {"append bytes", "abc", [](Text& t) { t.append("!?", 1); }, "abc!"},
        {"append char", "abc", [](Text& t) { t.appendChar('!'); }, "abc!"},
        {"appendTwoDigits", "abc", [](Text& t) { t.appendTwoDigits(5); }, "abc05"},
        {"setLength", "abcdef", [](Text& t) { t.setLength(3); }, "abc"},
        {"deleteRange", "abcdef", [](Text& t) { t.deleteRange(1, 2); }, "adef"},
        {"trimLeft", "  ab", [](Text& t) { t.trimLeft(); }, "ab"},
        {"trimRight", "ab  ", [](Text& t) { t.trimRight(); }, "ab"},
        {"toUpper", "abc", [](Text& t) { t.toUpper(); }, "ABC"},
        {"toLower", "ABC", [](Text& t) { t.toLower(); }, "abc"},
        {"stripFileNameChars", "a<b", [](Text& t) { t.stripFileNameChars(0); }, "ab"},
        {"writableChars", "abc", [](Text& t) { t.writableChars()[0] = 'X'; }, "Xbc"},
        {"makeUnique", "abc", [](Text& t) { t.makeUnique(); }, "abc"},
    };
    // The edit runs on a second handle to the same block. Afterwards the first handle must have a
    // share count of 1, which shows that the edited one gave its share back when it moved to its
    // own block.
    for (const Edit& e : edits) {
        Text original = txt(e.original);
        Text changed = original;
        e.apply(changed);
        EXPECT_EQ(str(original), e.original) << e.name;
        EXPECT_EQ(str(changed), e.expected) << e.name;
        EXPECT_EQ(original.shareCount(), 1) << e.name;
        EXPECT_FALSE(original.sharesBlockWith(changed)) << e.name;
        EXPECT_EQ(changed.chars()[changed.length()], 0) << e.name;
    }
}

TEST(TextSharing, MoveLeavesTheSourceEmptyAndValid) {
    Text a = txt("moved");
    Text b = std::move(a);
    EXPECT_EQ(str(b), "moved");
    // A move hands the share over instead of adding one, so the count stays 1.
    EXPECT_EQ(b.shareCount(), 1);
    EXPECT_TRUE(a.usesStaticEmpty());  // NOLINT(bugprone-use-after-move): moved-from state is defined
    a.append("again");
    EXPECT_EQ(str(a), "again");
}

TEST(TextEmpty, OneStaticBlockWhoseCountNeverReachesZero) {
    int32_t before = emptyCount();
    // At least one share exists before this test makes a handle, so releasing the test's own
    // handles cannot bring the count to zero.
    EXPECT_GE(before, 1);
    {
        Text a, b;
        Text c = a;
        EXPECT_TRUE(a.usesStaticEmpty());
        EXPECT_TRUE(a.sharesBlockWith(b));
        // The handles a, b and c add one share each, whether constructed empty or copied from an
        // empty text.
        EXPECT_EQ(emptyCount(), before + 3);
        Text d = txt("x");
        d.clear();
        EXPECT_TRUE(d.usesStaticEmpty());
        // Clearing d gives up its private block for the static one, which makes it the fourth
        // holder.
        EXPECT_EQ(emptyCount(), before + 4);
    }
    EXPECT_EQ(emptyCount(), before);
    EXPECT_EQ(emptyTextBlock.header.length, 0);
    EXPECT_EQ(emptyTextBlock.header.sourceIndex, -1);
    EXPECT_EQ(emptyTextBlock.terminator, 0);
}

TEST(TextEmpty, EmptyByConstructionUsesTheStaticBlock) {
    EXPECT_TRUE(Text::fromChar(0).usesStaticEmpty());
    // A null pointer gives the empty text even with a count of 5; the count must not lead to a
    // read.
    EXPECT_TRUE(Text::fromChars(nullptr, 5).usesStaticEmpty());
    EXPECT_TRUE(Text::fromChars("abc", 0).usesStaticEmpty());
    EXPECT_TRUE(Text::fromChars("", -1).usesStaticEmpty());
    Text t = txt("abc");
    // The cast selects assignment from a character pointer, and null then means empty.
    t = static_cast<const char*>(nullptr);
    EXPECT_EQ(t.length(), 0);
}

// Editing the empty text allocates a private block; the static one stays
// empty for everyone else.
TEST(TextEmpty, EditingTheEmptyTextNeverWritesTheStaticBlock) {
    Text a, b;
    a.append("x");
    // Shortening to 0 keeps the private block, unlike clear(), which goes back to the static one.
    // That is why a is empty below and still does not use the static block.
    a.setLength(0);
    b.makeUnique();
    Text c;
    // Growing from the empty text needs room for four characters and a terminator, which the
    // static block does not have.
    c.setLength(4);
    c.clear();
    EXPECT_EQ(emptyTextBlock.header.length, 0);
    EXPECT_EQ(emptyTextBlock.terminator, 0);
    EXPECT_EQ(emptyTextBlock.header.sourceIndex, -1);
    EXPECT_FALSE(a.usesStaticEmpty());
    EXPECT_EQ(a.length(), 0);
    EXPECT_EQ(a.chars()[0], 0);
}

// ---- sourceIndex --------------------------------------------------------------

TEST(TextSourceIndex, SurvivesCopyingAndWholeSubstrings) {
    Text t = programText("Hello");
    Text copy = t;
    EXPECT_EQ(copy.sourceIndex(), 7);
    // A cut that covers all five characters keeps the ordinal, while leftPart(2) makes a different
    // text and gets -1.
    EXPECT_EQ(t.leftPart(1000).sourceIndex(), 7);
    EXPECT_EQ(t.midPart(0, 5).sourceIndex(), 7);
    EXPECT_EQ(t.leftPart(2).sourceIndex(), -1);
    // A join makes a new text even if one side is empty: the characters equal those of t, but the
    // ordinal is gone.
    EXPECT_EQ(concatTexts(t, Text()).sourceIndex(), -1);
}

// The ordinal names an unchanged program text, so an edit has to drop it even where the block is
// private and is rewritten in place. Setting the length to its present value counts as a change
// too.
TEST(TextSourceIndex, AnyChangeResetsItEvenWithoutACopy) {
    struct Change {
        const char* name;
        void (*apply)(Text&);
    };
    const Change changes[] = {
        {"makeUnique", [](Text& t) { t.makeUnique(); }},
        {"append", [](Text& t) { t.append("x"); }},
        {"appendChar", [](Text& t) { t.appendChar('x'); }},
        {"setLength same", [](Text& t) { t.setLength(t.length()); }},
        {"deleteRange", [](Text& t) { t.deleteRange(0, 1); }},
        {"trimRight", [](Text& t) { t.append(" "); t.trimRight(); }},
        {"toLower", [](Text& t) { t.toLower(); }},
        {"appendFourDigits", [](Text& t) { t.appendFourDigits(12); }},
    };
    for (const Change& c : changes) {
        Text priv = programText("Hello");  // private: no copy needed
        c.apply(priv);
        EXPECT_EQ(priv.sourceIndex(), -1) << c.name << " (private)";
        // With a second holder the edit must reset the ordinal in the new block only; a reset
        // before unsharing would also wipe the 7 that the other holder still needs.
        Text shared = programText("Hello");
        Text other = shared;
        c.apply(shared);
        EXPECT_EQ(shared.sourceIndex(), -1) << c.name << " (shared)";
        EXPECT_EQ(other.sourceIndex(), 7) << c.name << " (other holder)";
    }
}

// Calls that find nothing to do must return before they unshare or reset anything, which separates
// them from setLength with an equal length.
TEST(TextSourceIndex, NoChangeNoReset) {
    Text t = programText("abc");
    t.append("");
    t.append("xyz", 0);
    // Start 5 lies behind the three characters, so the clamped range is empty.
    t.deleteRange(5, 3);
    t.trimLeft();
    t.trimRight();
    // Nothing is removed, so the position comes back as it was given.
    EXPECT_EQ(t.stripFileNameChars(2), 2);
    EXPECT_EQ(t.sourceIndex(), 7);
}

TEST(TextSourceIndex, AnEmptyProgramTextGetsItsOwnBlock) {
    Text loaded;
    // Writing the ordinal into the static block would give every empty text the ordinal 3, so this
    // call must first move to a private block of length 0.
    loaded.setSourceIndex(3);
    EXPECT_EQ(loaded.sourceIndex(), 3);
    EXPECT_FALSE(loaded.usesStaticEmpty());
    EXPECT_EQ(Text().sourceIndex(), -1);
    EXPECT_EQ(emptyTextBlock.header.sourceIndex, -1);
}

TEST(TextSourceIndex, MarkingASharedTextMarksOnlyThatHolder) {
    Text a = txt("abc");
    Text b = a;
    // The block has two holders at this point, so a must take its own copy before the ordinal is
    // written.
    a.setSourceIndex(4);
    EXPECT_EQ(a.sourceIndex(), 4);
    EXPECT_EQ(b.sourceIndex(), -1);
}

// ---- construction and queries -------------------------------------------------

TEST(TextConstruction, EmbeddedZerosAreKeptWithACount) {
    Text t = Text::fromChars("a\0b", 3);
    EXPECT_EQ(t.length(), 3);
    EXPECT_EQ(t.charAt(1), 0);
    EXPECT_EQ(t.charAt(2), 'b');
    EXPECT_EQ(t.chars()[3], 0);  // terminator
    // The same bytes with -1 end at the first zero, so one character remains of the three.
    EXPECT_EQ(Text::fromChars("a\0b", -1).length(), 1);
    Text c = Text::fromChar(0xE9);
    EXPECT_EQ(c.length(), 1);
    // The byte must come back as 233; read as a signed char it would be -23 and the comparison
    // would fail.
    EXPECT_EQ(c.charAt(0), 0xE9);
}

TEST(TextConstruction, AssignFromStringAndChar) {
    Text t;
    t = "abc";
    EXPECT_EQ(str(t), "abc");
    // The source points into the block that this assignment gives up, so the characters must be
    // copied before that block is released.
    t = t.chars() + 1;  // from its own characters
    EXPECT_EQ(str(t), "bc");
    t = 'q';
    EXPECT_EQ(str(t), "q");
    // Assigning a zero character makes the text empty, whereas appendChar(0) stores a zero byte
    // and lengthens the text by one.
    t = '\0';
    EXPECT_TRUE(t.usesStaticEmpty());
}

TEST(TextQueries, CharAtAndLastChar) {
    Text t = txt("abc");
    EXPECT_EQ(t.charAt(0), 'a');
    EXPECT_EQ(t.charAt(2), 'c');
    // Outside the text the answer is 0, the same as for a stored zero byte, so a caller that must
    // tell them apart has to compare the index with length().
    EXPECT_EQ(t.charAt(3), 0);
    EXPECT_EQ(t.charAt(-1), 0);
    EXPECT_EQ(t.charAt(INT32_MIN), 0);
    EXPECT_EQ(t.lastChar(), 'c');
    // An empty text has no last index, and the answer is again 0 instead of a read in front of the
    // characters.
    EXPECT_EQ(Text().lastChar(), 0);
}

TEST(TextQueries, FindCharStopsAtTheFirstZeroFromEndScansAll) {
    // The seven bytes are a, b, c, a, zero, a, b. The forward search meets the first a at 0, while
    // the search from the end finds the last a at 5, behind the zero.
    Text t = txt(std::string("abca\0ab", 7));
    EXPECT_EQ(t.findChar('a'), 0);
    EXPECT_EQ(t.findChar('c'), 2);
    EXPECT_EQ(t.findChar('b'), 1);
    EXPECT_EQ(txt(std::string("xx\0b", 4)).findChar('b'), -1);  // behind the zero
    // The stored zero at index 4 is found because it lies within the length; the terminator does
    // not, as the next case shows.
    EXPECT_EQ(t.findChar(0), 4);
    EXPECT_EQ(txt("abc").findChar(0), -1);  // the terminator is no character
    EXPECT_EQ(t.findCharFromEnd('a'), 5);
    EXPECT_EQ(t.findCharFromEnd('b'), 6);
    EXPECT_EQ(t.findCharFromEnd('z'), -1);
    EXPECT_EQ(Text().findCharFromEnd('a'), -1);
}

TEST(TextQueries, Find) {
    // The leftmost match wins: "aba" occurs in "ababa" at 0 and at 2, and the result is 0. An
    // empty needle is found at 0 even in an empty text, and letter case matters.
    const struct {
        const char* text;
        const char* sub;
        int32_t expected;
    } cases[] = {
        {"abc", "", 0},     {"", "", 0},          {"ab", "abc", -1}, {"aab", "ab", 1},  {"abc", "b", 1},
        {"abc", "x", -1},   {"abcabc", "ca", 2},  {"abc", "abc", 0}, {"ababa", "aba", 0}, {"xxab", "ab", 2},
        {"abcab", "abd", -1}, {"Abc", "ab", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(txt(c.text).find(txt(c.sub)), c.expected) << '"' << c.sub << "\" in \"" << c.text << '"';
    // Multi-byte needles compare all bytes, zeros included.
    EXPECT_EQ(txt(std::string("a\0b\0c", 5)).find(txt(std::string("\0c", 2))), 3);
}

TEST(TextQueries, Equals) {
    EXPECT_TRUE(txt("abc").equals(txt("abc")));
    EXPECT_FALSE(txt("abc").equals(txt("abd")));
    EXPECT_FALSE(txt("abc").equals(txt("ab")));
    EXPECT_TRUE(txt("").equals(Text()));
    EXPECT_TRUE(txt("abc").equals("abc"));
    EXPECT_FALSE(txt(std::string("ab\0", 3)).equals("ab"));  // lengths differ
    // A null pointer compares as an empty string, matching how assignment and append treat it.
    EXPECT_TRUE(Text().equals(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(txt("a").equalsChar('a'));
    EXPECT_FALSE(txt("aa").equalsChar('a'));
    // Reading character 0 of an empty text gives 0, so comparing that value alone would wrongly
    // succeed; the length has to be 1 as well.
    EXPECT_FALSE(Text().equalsChar(0));
}

TEST(TextLines, LineCount) {
    // Only the pair "\r\n" ends a line; a lone "\r", a lone "\n" or the pair reversed does not.
    // Characters behind the last pair form one more line, so "a\r\n" counts 1 and "a\r\nb" counts
    // 2. A zero byte ends the counting, which is why the last case gives 1 although a pair
    // follows.
    const struct {
        std::string text;
        int32_t expected;
    } cases[] = {
        {"", 0},        {"a", 1},          {"a\r\n", 1},     {"a\r\nb", 2},   {"\r\n", 1},
        {"\r\n\r\n", 2}, {"a\rb\nc", 1},   {"a\r\n\r\nb", 3}, {"\n\r", 1},    {std::string("a\0\r\nb", 5), 1},
    };
    for (const auto& c : cases) EXPECT_EQ(txt(c.text).lineCount(), c.expected) << c.text;
}

TEST(TextLines, Line) {
    Text t = txt("one\r\ntwo\rx\nz\r\n\r\nlast");
    const struct {
        int32_t n;
        const char* expected;
    } cases[] = {{0, "one"}, {1, "two\rx\nz"}, {2, ""}, {3, "last"}, {4, ""}, {-3, "one"}, {1000, ""}};
    for (const auto& c : cases) EXPECT_EQ(str(t.line(c.n)), c.expected) << c.n;
    Text two = txt("a\r\nb");
    EXPECT_EQ(str(two.line(5)), "");
    EXPECT_EQ(str(two.line(-3)), "a");
    EXPECT_EQ(str(txt("a\r\n").line(1)), "");
    EXPECT_EQ(str(txt("abc").line(0)), "abc");
}

TEST(TextQueries, CopyTo) {
    Text t = txt(std::string("a\0c", 3));
    // The buffer is one byte longer than the text, so its last x shows whether the copy writes
    // more than three bytes.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(t.copyTo(buffer), 3);
    EXPECT_EQ(std::string(buffer, 4), std::string("a\0cx", 4));  // no terminator written
}

// ---- substrings -----------------------------------------------------------------

TEST(TextSubstrings, ClampedTable) {
    // A negative start becomes 0 without shortening the count, so start -2 with count 2 on "abc"
    // gives "ab". The count is then limited to what remains: start 4 with count 10 on six
    // characters leaves 6 - 4 = 2. Limiting by subtraction matters, because 1 + INT32_MAX would
    // overflow.
    const struct {
        const char* name;
        Text (*cut)(const Text&);
        const char* text;
        const char* expected;
    } cases[] = {
        {"left -1", [](const Text& t) { return t.leftPart(-1); }, "abc", ""},
        {"left 1000", [](const Text& t) { return t.leftPart(1000); }, "abc", "abc"},
        {"left 2", [](const Text& t) { return t.leftPart(2); }, "abc", "ab"},
        {"left 0", [](const Text& t) { return t.leftPart(0); }, "abc", ""},
        {"right 5", [](const Text& t) { return t.rightPart(5); }, "abc", "abc"},
        {"right 2", [](const Text& t) { return t.rightPart(2); }, "abc", "bc"},
        {"right -1", [](const Text& t) { return t.rightPart(-1); }, "abc", ""},
        {"mid 4,10", [](const Text& t) { return t.midPart(4, 10); }, "abcdef", "ef"},
        {"mid -2,2", [](const Text& t) { return t.midPart(-2, 2); }, "abc", "ab"},
        {"mid 1,-1", [](const Text& t) { return t.midPart(1, -1); }, "abc", ""},
        {"mid 3,1", [](const Text& t) { return t.midPart(3, 1); }, "abc", ""},
        {"mid 9,1", [](const Text& t) { return t.midPart(9, 1); }, "abc", ""},
        {"mid 1,max", [](const Text& t) { return t.midPart(1, INT32_MAX); }, "abc", "bc"},
        {"mid min,max", [](const Text& t) { return t.midPart(INT32_MIN, INT32_MAX); }, "abc", "abc"},
        {"mid 2,2", [](const Text& t) { return t.midPart(2, 2); }, "abcdef", "cd"},
    };
    for (const auto& c : cases) {
        // The text being cut is a temporary that ends with this statement, so the result must hold
        // a share or a copy of its own.
        Text r = c.cut(txt(c.text));
        EXPECT_EQ(str(r), c.expected) << c.name;
        EXPECT_EQ(r.chars()[r.length()], 0) << c.name;
    }
}

// ---- in-place edits ---------------------------------------------------------------

TEST(TextEdits, AppendForms) {
    Text t = txt("ab");
    t.append(txt("cd"));
    t.append("ef");
    // The count limits what is read, so of "ghXX" only "gh" is added.
    t.append("ghXX", 2);
    // A negative count adds nothing here, unlike fromChars, where -1 means up to the terminator.
    t.append("zz", -1);
    t.append(static_cast<const char*>(nullptr));
    t.appendChar('i');
    t.appendChar(0);  // a zero byte is a character like any other
    EXPECT_EQ(str(t), std::string("abcdefghi\0", 10));
    EXPECT_EQ(t.chars()[10], 0);
}

TEST(TextEdits, AppendingATextToItselfDoublesIt) {
    Text t = txt("abc");
    // The argument is the text being changed, so its length of 3 must be taken before the append;
    // reading it afterwards would see the grown text.
    t.append(t);
    EXPECT_EQ(str(t), "abcabc");
    Text shared = t;  // the same block through another handle
    // Both handles hold one block of six characters. The append must give t a new block with 6 + 6
    // = 12 characters and leave the old one to the other handle.
    t.append(shared);
    EXPECT_EQ(str(t), "abcabcabcabc");
    EXPECT_EQ(str(shared), "abcabc");
    // Own characters as a plain pointer, while the block grows and may move.
    for (int i = 0; i < 8; ++i) t.append(t.chars() + 1, 3);
    // Each of the eight rounds adds the characters at 1 to 3, "bca", so the length is 12 + 24 =
    // 36, and the first two rounds give the "bcabca" checked next.
    EXPECT_EQ(t.length(), 12 + 8 * 3);
    EXPECT_EQ(str(t).substr(12, 6), "bcabca");
}

TEST(TextEdits, GrowingAcrossAllocatorClassesKeepsContent) {
    Text t;
    std::string expected;
    // One character at a time makes the text outgrow its block repeatedly, and a block that moved
    // without all its characters would show in the comparison with the string built alongside.
    for (int i = 0; i < 10000; ++i) {
        char c = static_cast<char>('a' + i % 26);
        t.appendChar(static_cast<uint8_t>(c));
        expected += c;
    }
    EXPECT_EQ(str(t), expected);
    EXPECT_EQ(t.chars()[t.length()], 0);
    // Cutting 10000 characters down to 5 may move the text to a smaller block, but the first five
    // must survive.
    t.setLength(5);
    EXPECT_EQ(str(t), "abcde");
}

TEST(TextEdits, SetLengthKeepsPrefixAndClampsNegative) {
    Text t = txt("abcdef");
    t.setLength(3);
    EXPECT_EQ(str(t), "abc");
    EXPECT_EQ(t.chars()[3], 0);
    t.setLength(-5);
    EXPECT_EQ(t.length(), 0);
    // Growing again from 0 fixes just the length and the terminator; the two characters gained are
    // not compared, so nothing here promises their value.
    t.setLength(2);
    EXPECT_EQ(t.length(), 2);
    EXPECT_EQ(t.chars()[2], 0);
}

TEST(TextEdits, DeleteRangeClampsLikeMidPart) {
    // Start -2 with count 2 removes the first two characters, as midPart would return them. A
    // start at the end or a negative count removes nothing, and the pair of extreme values removes
    // the whole text without overflowing.
    const struct {
        int32_t start, n;
        const char* expected;
    } cases[] = {{1, 2, "adef"}, {4, 10, "abcd"}, {-2, 2, "cdef"}, {0, 0, "abcdef"}, {6, 1, "abcdef"},
                 {2, -1, "abcdef"}, {0, 100, ""}, {INT32_MIN, INT32_MAX, ""}};
    for (const auto& c : cases) {
        Text t = txt("abcdef");
        t.deleteRange(c.start, c.n);
        EXPECT_EQ(str(t), c.expected) << c.start << "," << c.n;
    }
}

TEST(TextEdits, TrimLeftKeepsZerosTrimRightRemovesThem) {
    // Both trims take blanks, tabs, "\r" and "\n". A zero byte at the front stops trimLeft, so the
    // blank behind it stays, whereas trimRight removes zeros and blanks in one run: "ab" followed
    // by a blank and two zeros becomes "ab".
    const struct {
        std::string text;
        std::string left;
        std::string right;
    } cases[] = {
        {" \t\r\nab \t", "ab \t", " \t\r\nab"},
        {std::string("\0 ab", 4), std::string("\0 ab", 4), std::string("\0 ab", 4)},
        {std::string("ab \0\0", 5), std::string("ab \0\0", 5), "ab"},
        {"   ", "", ""},
        {"!x!", "!x!", "!x!"},
        {"\x21\x20", "! ", "!"},
    };
    for (const auto& c : cases) {
        // The trims work in place, so each side needs its own text built from the same characters.
        Text l = txt(c.text), r = txt(c.text);
        l.trimLeft();
        r.trimRight();
        EXPECT_EQ(str(l), c.left) << "trimLeft";
        EXPECT_EQ(str(r), c.right) << "trimRight";
    }
}

TEST(TextEdits, Digits) {
    // Values are clamped to what the digits can show: -1 gives "00", 100 gives "99" and 12345
    // gives "9999". The spaced form puts a blank in place of a leading zero but keeps the last
    // digit, so 0 becomes a blank and "0".
    const struct {
        void (Text::*append)(int32_t);
        int32_t v;
        const char* expected;
    } cases[] = {
        {&Text::appendTwoDigits, 7, "07"},       {&Text::appendTwoDigits, 42, "42"},
        {&Text::appendTwoDigits, -1, "00"},      {&Text::appendTwoDigits, 100, "99"},
        {&Text::appendTwoDigits, INT32_MIN, "00"}, {&Text::appendTwoDigitsSpaced, 7, " 7"},
        {&Text::appendTwoDigitsSpaced, 0, " 0"}, {&Text::appendTwoDigitsSpaced, 10, "10"},
        {&Text::appendTwoDigitsSpaced, -3, " 0"}, {&Text::appendFourDigits, 12345, "9999"},
        {&Text::appendFourDigits, 7, "0007"},    {&Text::appendFourDigits, 2024, "2024"},
        {&Text::appendFourDigits, -1, "0000"},   {&Text::appendFourDigits, 905, "0905"},
    };
    for (const auto& c : cases) {
        Text t = txt("0");  // a leading "0" before the digits must stay
        (t.*c.append)(c.v);
        EXPECT_EQ(str(t), std::string("0") + c.expected) << c.v;
    }
}

TEST(TextEdits, StripFileNameChars) {
    // Control bytes, zero included, are removed along with characters such as the slash, the
    // question mark and the angle brackets. Colon and backslash stay, so a full path passes
    // unchanged.
    const struct {
        std::string text;
        int32_t pos;
        const char* expected;
        // The new position is the old one less the bytes removed in front of it: in "a<b>c" the
        // bytes at 1 and 3 go, so position 4 becomes 2.
        int32_t newPos;
    } cases[] = {
        {"a<b>c", 4, "abc", 2},
        {"C:\\dir\\file.txt", 3, "C:\\dir\\file.txt", 3},
        {"\"*/<>?|", 7, "", 0},
        {"ab\x01\x1F" "cd", 6, "abcd", 4},
        {"a?b", 1, "ab", 1},  // the removed byte stood at pos, not before it
        {"a?b", 0, "ab", 0},
        {std::string("x\0y", 3), 3, "xy", 2},
        {"\xE9t\xE9", 1, "\xE9t\xE9", 1},  // bytes above 127 are kept
    };
    for (const auto& c : cases) {
        Text t = txt(c.text);
        // The call edits the text and returns the moved position together, so a caller keeping a
        // cursor in the text has to take over the result.
        EXPECT_EQ(t.stripFileNameChars(c.pos), c.newPos) << c.text;
        EXPECT_EQ(str(t), c.expected) << c.text;
    }
}

TEST(TextConcat, AllForms) {
    EXPECT_EQ(str(concatTexts(txt("ab"), txt("cd"))), "abcd");
    EXPECT_EQ(str(concatTexts(txt("ab"), "cd")), "abcd");
    EXPECT_EQ(str(concatTexts(txt("ab"), static_cast<const char*>(nullptr))), "ab");
    EXPECT_EQ(str(concatTexts('x', txt("ab"))), "xab");
    EXPECT_EQ(str(concatTexts(txt("ab"), 'x')), "abx");
    EXPECT_EQ(concatTexts(Text(), Text()).length(), 0);
    Text a = txt("a");
    Text joined = concatTexts(a, a);
    EXPECT_EQ(str(joined), "aa");
    // The join copies the characters into its own block, so a is still the sole holder of its
    // block.
    EXPECT_EQ(a.shareCount(), 1);
}

// Joining into a text: the block is rewritten in place only while this text
// alone holds it; sharers, the static empty block and program texts are
// never written.
struct JoinedCase {
    const char* name;
    std::string before;
    std::vector<std::string> parts;
    bool sameBlock;  // the unshared block is rewritten where it lies
};

class TextAssignJoinedTest : public ::testing::TestWithParam<JoinedCase> {};

TEST_P(TextAssignJoinedTest, JoinsAndReusesOnlyAnUnsharedBlock) {
    const JoinedCase& c = GetParam();
    std::vector<const char*> parts;
    std::vector<int32_t> lengths;
    std::string expected;
    // The loop must go by reference: the collected pointers lead into the parameter's own strings,
    // and with copies they would dangle after each round.
    for (const std::string& p : c.parts) {
        parts.push_back(p.data());
        lengths.push_back(static_cast<int32_t>(p.size()));
        expected += p;
    }
    const auto n = static_cast<int32_t>(parts.size());

    // The text starts with ordinal 7, so the check for -1 below shows that a join resets it even
    // when the block stays where it is.
    Text alone = programText(c.before.c_str());
    // Only the address is kept for a later comparison; after the join this pointer must not be
    // read through, since the block may have been replaced.
    const char* where = alone.chars();
    alone.assignJoined(parts.data(), lengths.data(), n);
    EXPECT_EQ(str(alone), expected);
    EXPECT_EQ(alone.chars()[alone.length()], 0);
    EXPECT_EQ(alone.sourceIndex(), -1);
    EXPECT_EQ(alone.chars() == where, c.sameBlock);

    Text shared = txt(c.before);
    // With a second holder the join must write to another block whatever the lengths are, so the
    // block-reuse flag of the case plays no part from here on.
    const Text other = shared;
    shared.assignJoined(parts.data(), lengths.data(), n);
    EXPECT_EQ(str(shared), expected);
    EXPECT_EQ(str(other), c.before);
    EXPECT_EQ(other.shareCount(), 1);
}

// Reuse depends on the size of the block and not on equal lengths: going from 7 to 13 characters
// or from 10 to 2 stays in place. Going from 2 to 101 does not fit, and going from 200 to 2
// changes to another block too. Empty parts add nothing, so the last case joins 40 + 9 = 49
// characters in the block that held 60.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextAssignJoinedTest,
    ::testing::Values(JoinedCase{"SameLength", "item 12;", {"item ", "34", ";"}, true},
                      JoinedCase{"ShorterInTheClass", "item 1234;", {"a", "b"}, true},
                      JoinedCase{"LongerInTheClass", "item 7;", {"item ", "1234567", ";"}, true},
                      JoinedCase{"PastTheClass", "ab", {std::string(100, 'x'), "y"}, false},
                      JoinedCase{"FarBelowTheClass", std::string(200, 'z'), {"a", "b"}, false},
                      JoinedCase{"LongPartsAndEmptyOnes", std::string(60, 'q'),
                                 {"", std::string(40, 'r'), "", std::string(9, 's')}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextAssignJoined, TheEmptyTextAndEmptyResults) {
    const char* parts[] = {"abc", "de"};
    const int32_t lengths[] = {3, 2};
    Text fromEmpty;
    // The empty text has no block of its own to rewrite, so the join must allocate one and leave
    // the static block untouched.
    fromEmpty.assignJoined(parts, lengths, 2);
    EXPECT_EQ(str(fromEmpty), "abcde");
    EXPECT_EQ(emptyTextBlock.header.length, 0);
    EXPECT_EQ(emptyTextBlock.terminator, 0);

    const int32_t none[] = {0, 0};
    // The lengths decide, not the strings behind the pointers: both are 0, so the private block is
    // given up for the static one.
    fromEmpty.assignJoined(parts, none, 2);
    EXPECT_TRUE(fromEmpty.usesStaticEmpty());
}

TEST(TextAssignJoined, PartsFromASharerOfTheBlockAreReadBeforeAnyWrite) {
    Text t = txt("abc");
    // This second handle keeps the share count at 2, so the join cannot rewrite the block its
    // parts point into. An in-place write would spoil the source before the third part is read.
    const Text same = t;  // what a join's operand holds when it is the text itself
    const char* parts[] = {same.chars(), "-", same.chars()};
    const int32_t lengths[] = {3, 1, 3};
    t.assignJoined(parts, lengths, 3);
    EXPECT_EQ(str(t), "abc-abc");
    EXPECT_EQ(str(same), "abc");
}

// ---- platform texts -----------------------------------------------------------------

class FakeWindow : public TextWindow {
public:
    std::string text;
    int32_t reportedLength = -1;  // -1: the real length
    int32_t textLength() const override {
        return reportedLength >= 0 ? reportedLength : static_cast<int32_t>(text.size());
    }
    // The capacity includes the terminator, so it must be at least 1; a capacity of 4 returns at
    // most three characters.
    int32_t readText(char* buffer, int32_t capacity) const override {
        int32_t n = static_cast<int32_t>(text.size());
        if (n > capacity - 1) n = capacity - 1;
        text.copy(buffer, static_cast<size_t>(n));
        // std::string::copy writes no terminator, so it is added here.
        buffer[n] = 0;
        return n;
    }
    void writeText(const char* t) override { text = t; }
};

TEST(TextPlatform, WindowTexts) {
    FakeWindow w;
    w.text = "caption";
    Text t = txt("old");
    t.fromWindowText(w);
    EXPECT_EQ(str(t), "caption");
    // With 3 reported for a text of seven characters, the read is cut to "cap" and must not run
    // past the buffer sized from that report.
    w.reportedLength = 3;  // the text grew after its length was asked
    t.fromWindowText(w);
    EXPECT_EQ(str(t), "cap");
    // Here 20 is reported but seven characters arrive, so the final length must come from what
    // readText returned.
    w.reportedLength = 20;  // or shrank
    t.fromWindowText(w);
    EXPECT_EQ(str(t), "caption");
    EXPECT_EQ(t.chars()[7], 0);
    txt("new title").setWindowText(w);
    EXPECT_EQ(w.text, "new title");
}

TEST(TextPlatform, MissingDialogItem) {
    FakeWindow item;
    item.text = "edit";
    Text t = txt("old");
    t.fromDialogItemText(&item);
    EXPECT_EQ(str(t), "edit");
    // A missing item empties the text, so the characters of the previous read do not remain.
    t.fromDialogItemText(nullptr);
    EXPECT_EQ(t.length(), 0);
    txt("x").setDialogItemText(nullptr);  // nothing happens
    txt("x").setDialogItemText(&item);
    EXPECT_EQ(item.text, "x");
}

TEST(TextPlatform, CurrentDirectory) {
    char expected[4096];
    ASSERT_NE(getcwd(expected, sizeof expected), nullptr);
    Text t = txt("old");
    t.fromCurrentDirectory();
    // A path longer than 260 characters gives an empty text and not a shortened path, so the
    // expected result depends on where the test runs.
    if (std::strlen(expected) <= 260) EXPECT_EQ(str(t), expected);
    else EXPECT_EQ(t.length(), 0);
}

// Unique names "KESxxxx.TMP" in the temporary directory; each file is
// created empty so that the next call cannot return the same name.
TEST(TextPlatform, TempFileNamesAreUniqueAndCreated) {
    // mkdtemp replaces the six X in place, so the name must be a writable array; afterwards it
    // holds the real directory.
    char dirTemplate[] = "/tmp/kesto_text_XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const char* saved = std::getenv("TMPDIR");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    std::string savedValue = saved ? saved : "";
    setenv("TMPDIR", dirTemplate, 1);
    Text a, b;
    a.fromTempFileName();
    b.fromTempFileName();
    // The variable is restored before the checks. A variable that was not set is removed again,
    // since setting it to an empty value would be a different state.
    if (saved) setenv("TMPDIR", savedValue.c_str(), 1);
    else unsetenv("TMPDIR");
    std::string prefix = std::string(dirTemplate) + "/KES";
    for (const Text* t : {&a, &b}) {
        std::string name = str(*t);
        EXPECT_EQ(name.compare(0, prefix.size(), prefix), 0) << name;
        EXPECT_EQ(name.size(), prefix.size() + 8) << name;  // four hex digits and ".TMP"
        EXPECT_EQ(name.substr(name.size() - 4), ".TMP");
        struct stat st {};
        // The file must already exist, for its presence is what keeps the second call from
        // choosing the first name.
        EXPECT_EQ(stat(name.c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_size, 0);
        unlink(name.c_str());
    }
    EXPECT_FALSE(a.equals(b));
    // rmdir removes only an empty directory, so both files have to be unlinked first.
    rmdir(dirTemplate);
}

TEST(TextPlatform, TempFileNameInAMissingDirectoryIsEmpty) {
    const char* saved = std::getenv("TMPDIR");
    std::string savedValue = saved ? saved : "";
    setenv("TMPDIR", "/nonexistent/kesto/dir", 1);
    Text t = txt("old");
    // No file can be created in a directory that does not exist, and the failure must show as an
    // empty text, not as the earlier "old".
    t.fromTempFileName();
    if (saved) setenv("TMPDIR", savedValue.c_str(), 1);
    else unsetenv("TMPDIR");
    EXPECT_EQ(t.length(), 0);
}

}  // namespace
}  // namespace kesto::values
