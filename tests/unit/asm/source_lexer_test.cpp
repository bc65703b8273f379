// Lexer of the program source format: token kinds and texts, string
// escapes, positions in characters, and lexical errors.
#include <gtest/gtest.h>

#include "asm/lexer.h"

namespace kesto::kasm {
namespace {

// Writes the tokens as kind<text> separated by spaces and stops before the end token. One
// diagnostic is enough to replace the whole list by the first message, so a table row expects
// either tokens or an error, not both.
std::string kinds(std::string_view src) {
    Diagnostics d;
    std::string out;
    for (const auto& t : tokenize(src, d)) {
        if (t.kind == Tok::End) break;
        if (!out.empty()) out += ' ';
        out += std::string(tokenName(t.kind)) + "<" + t.text + ">";
    }
    return d.any() ? "error: " + d.all()[0].message : out;
}

// A minus sign belongs to a number only when the number follows directly: "-3.5" is one token and
// "- 5" an error. "0x1F" passes here as a number; it is the assembler that refuses it later.
TEST(SourceLexer, TokensTable) {
    struct Case {
        const char* src;
        const char* expect;
    } cases[] = {
        {"abc _x1", "name<abc> name<_x1>"},
        {"12 -3.5 .5 -.5 1E-5 2e+3 0x1F", "number<12> number<-3.5> number<.5> number<-.5> number<1E-5> number<2e+3> number<0x1F>"},
        {"-inf", "number<-inf>"},
        {"@43 #7", "type id<@43> item reference<#7>"},
        {"a->b", "name<a> '->'<->> name<b>"},
        {"( ) { } [ ] , : = |", "'('<(> ')'<)> '{'<{> '}'<}> '['<[> ']'<]> ','<,> ':'<:> '='<=> '|'<|>"},
        {"x // comment ( {\ny", "name<x> name<y>"},
        {"5x", "error: unexpected 'x' after number '5'"},
        {"a $ b", "error: unexpected character '$'"},
        {"- 5", "error: unexpected character '-'"},
        {"@", "error: expected a number after '@'"},
    };
    for (const auto& c : cases) EXPECT_EQ(kinds(c.src), c.expect) << c.src;
}

TEST(SourceLexer, StringUnitsKeepRawBytesApart) {
    Diagnostics d;
    // After the C++ escapes are resolved, the source holds a, \x81, \n, \" and é between quotes.
    // Each escape gives one unit, and so do the two UTF-8 bytes of é.
    auto toks = tokenize("\"a\\x81\\n\\\"é\"", d);
    ASSERT_FALSE(d.any());
    ASSERT_EQ(toks[0].kind, Tok::String);
    const auto& u = toks[0].units;
    ASSERT_EQ(u.size(), 5u);
    EXPECT_EQ(u[0].value, 'a');
    EXPECT_TRUE(u[1].rawByte);
    EXPECT_EQ(u[1].value, 0x81u);
    EXPECT_EQ(u[2].value, '\n');
    EXPECT_EQ(u[3].value, '"');
    EXPECT_EQ(u[4].value, 0xE9u);  // decoded from UTF-8, not a raw byte
    EXPECT_FALSE(u[4].rawByte);
}

TEST(SourceLexer, ColumnsCountCharactersNotBytes) {
    Diagnostics d;
    auto toks = tokenize("\"ééé\" x\n  y", d);
    ASSERT_FALSE(d.any());
    EXPECT_EQ(toks[1].pos.line, 1);
    // The string with its quotes fills columns 1 to 5 and the space is column 6. Counting bytes
    // would put x at 10.
    EXPECT_EQ(toks[1].pos.column, 7);
    EXPECT_EQ(toks[2].pos.line, 2);
    EXPECT_EQ(toks[2].pos.column, 3);
}

TEST(SourceLexer, AByteOrderMarkAtTheStartIsSkippedAndElsewhereAnError) {
    Diagnostics d;
    auto toks = tokenize("\xEF\xBB\xBFvar x", d);
    ASSERT_FALSE(d.any());
    EXPECT_EQ(toks[0].text, "var");
    // The mark takes up no column, so positions are the same with and without it.
    EXPECT_EQ(toks[0].pos.column, 1);
    EXPECT_EQ(toks[1].pos.column, 5);
    // Only the prefix is compared, which leaves the wording of the message free.
    EXPECT_EQ(kinds("var \xEF\xBB\xBFx").substr(0, 6), "error:");
}

// An unterminated string is reported at its opening quote, a bad escape at its backslash and bad
// UTF-8 at the first byte of the sequence.
TEST(SourceLexer, StringErrorsPointAtTheFault) {
    struct Case {
        const char* src;
        int col;
        const char* message;
    } cases[] = {
        {"x \"abc", 3, "unterminated string"},
        {"\"ab\\q\"", 4, "unknown escape '\\q'"},
        {"\"a\\x4\"", 3, "\\x needs two hexadecimal digits"},
        {"\"\xC3\"", 2, "invalid UTF-8 in string"},
        {"\"\xED\xA0\x80\"", 2, "invalid UTF-8 in string"},  // a surrogate
        {"\"\xC0\xAF\"", 2, "invalid UTF-8 in string"},      // overlong
    };
    for (const auto& c : cases) {
        Diagnostics d;
        tokenize(c.src, d);
        // This has to stop the test, because the next lines read the first diagnostic.
        ASSERT_TRUE(d.any()) << c.src;
        EXPECT_EQ(d.all()[0].pos.column, c.col) << c.src;
        EXPECT_EQ(d.all()[0].message, c.message) << c.src;
    }
}

}  // namespace
}  // namespace kesto::kasm
