// Assembler: error positions and messages, and the byte layout of a small
// program computed by hand from the container format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/assembler.h"

namespace kesto::kasm {
namespace {

// Reduces an assembly to one comparable string: "ok" on success, otherwise the first error alone
// as LINE:COL: message. Later errors are ignored, so a table entry pins down which error is
// reported first. A failed assembly must also leave the container empty.
std::string firstError(const std::string& src) {
    auto r = assembleSource(src, "t.kes");
    if (r.ok()) return "ok";
    EXPECT_TRUE(r.container.empty());
    const auto& d = r.errors[0];
    return std::to_string(d.pos.line) + ":" + std::to_string(d.pos.column) + ": " + d.message;
}

TEST(SourceAssembler, ErrorsNamePositionAndText) {
    std::string deep;
    // The 500 groups are never closed, so the depth error has to come before any complaint about a
    // missing brace. Each "group {" is 7 characters long, which puts the 401st at column 7 * 400 +
    // 1 = 2801.
    for (int i = 0; i < 500; ++i) deep += "group {";
    struct Case {
        std::string src;
        std::string expect;
    } cases[] = {
        {"var x: nubmer = 1", "1:8: unknown type 'nubmer'"},
        {"func main() {\n    foo\n}", "2:5: unknown name 'foo'"},
        {"func main() {\n    console_out(\"a\"\n}", "3:1: expected ')', found '}'"},
        {"func main() {", "1:14: expected '}', found end of file"},
        {"var t: text = \"ab\xC5\x99\"", "1:18: character '\xC5\x99' cannot be written in code page 1252 (write it as \\xNN)"},
        {"languages cs\nvar t: text = \"n\xC3\xB1\"", "2:17: character '\xC3\xB1' cannot be written in code page 1250 (write it as \\xNN)"},
        {"var t: text = \"a\" | de \"b\"", "1:21: language 'de' is not among the declared languages"},
        {"var x: number = 0\nvar x: number = 1", "2:5: 'x' is already declared"},
        {"item real #2 = 1", "1:1: item #0 of real is never given (items are numbered without gaps)"},
        {"item real #0 = 1\nitem real #0 = 2", "2:1: item #0 of real is given twice"},
        {"func main() { console_out(foo: 1) }", "1:27: unknown parameter 'foo'"},
        {"func main() { f(z: 1) }\nfunc f(a: number = 0) {}", "1:17: the called function has no parameter 'z'"},
        {"func main() { wait[flags 3] }", "1:20: flags must leave bits 0 and 1 to the tree (use links)"},
        {"var n: number = \"x\"", "1:17: expected a number"},
        {"var b: logic = 2", "1:16: expected true, false or byte N"},
        {"func main() { wait(0x1F) }", "1:20: '0x1F' is not a number the source can hold: write it in decimal (digits, '-', '.', 'e')"},
        {"var s: sound = png(\"x.png\")", "1:16: no asset 'png' for section sound"},
        {"languages xx", "1:11: unknown language 'xx'"},
        {deep, "1:" + std::to_string(7 * 400 + 1) + ": nesting too deep"},  // the 401st group
        // The source is read item by item, but the syntax of the whole file
        // comes first, then the labels, then the records.
        {"var x: number = 0\nvar x: number = 1\nfunc main() {", "3:14: expected '}', found end of file"},
        {"func main() { foo }\nvar x: number = 0\nvar x: number = 1", "3:5: 'x' is already declared"},
        {"func a() {}\nfunc main() { wait(1) $ }", "2:23: unexpected character '$'"},
    };
    for (const auto& c : cases) EXPECT_EQ(firstError(c.src), c.expect) << c.src;
}

// The quoted source line is indented by four spaces on top of its own, and the caret line by the
// same amount: column 5 puts the caret after 4 + 4 = 8 spaces.
TEST(SourceAssembler, FormattedErrorQuotesTheLine) {
    std::string src = "func main() {\n    consol_out(\"x\")\n}\n";
    auto r = assembleSource(src, "game.kes");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(formatErrors(r, "game.kes", src),
              "game.kes:2:5: unknown name 'consol_out'\n"
              "        consol_out(\"x\")\n"
              "        ^\n");
}

// ---- layout ----

struct Bytes {
    // Byte buffer that the expected container is built in, independently of the assembler's own
    // writer.
    std::vector<uint8_t> b;
    void u32(uint32_t v) {
        // Low byte first whatever the host's byte order: 528 (0x210) becomes 10 02 00 00.
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    // Adds neither length nor terminator; where the format wants a length, the caller writes it
    // first.
    void text(std::string_view s) { b.insert(b.end(), s.begin(), s.end()); }
    // One element record: eight 32-bit words, 32 bytes in all, with the type in the last word at
    // byte 28. The icon is fixed at -1 because no element of the test program has one.
    void record(uint32_t flags, int32_t rs, int32_t ri, int32_t ds, int32_t di, int32_t name, int32_t type) {
        u32(flags);
        i32(rs);
        i32(ri);
        i32(ds);
        i32(di);
        i32(-1);  // icon
        i32(name);
        i32(type);
    }
};

// Texts: en block "n", "main", "Hi"; cs block "", "", "Ahoj".
std::vector<uint8_t> expectedLayout(bool rel) {
    // Each character c becomes 0xA7 - c modulo 256, so 'H' (0x48) turns into 0x5F, and applying it
    // twice gives the text back. Only characters pass through here; lengths and all other fields
    // are the same in both formats.
    auto scr = [rel](std::string s) {
        if (rel)
            for (auto& c : s) c = static_cast<char>(static_cast<uint8_t>(0xA7 - static_cast<uint8_t>(c)));
        return s;
    };
    Bytes text;
    const char* en[] = {"n", "main", "Hi"};
    // The names have no Czech form, but their empty entries must stay: they keep the numbering
    // equal in both blocks, so that TEXT 2 is "Hi" in one and "Ahoj" in the other.
    const char* cs[] = {"", "", "Ahoj"};
    text.u32(9);
    text.u32(1252);
    for (auto s : en) {
        text.u32(static_cast<uint32_t>(std::string_view(s).size()));
        text.text(scr(s));
    }
    text.u32(5);
    text.u32(1250);
    for (auto s : cs) {
        // An empty text is just a zero length with no bytes after it.
        text.u32(static_cast<uint32_t>(std::string_view(s).size()));
        text.text(scr(s));
    }
    Bytes global, local, program, real;
    // The fourth and fifth arguments refer to data by section number, in the order of the names
    // array below, and index: 6, 0 is REAL 0, the 2.5. The sixth is the TEXT index of the name.
    global.record(2, -1, -1, 6, 0, 0, 43);    // var n: sibling of main
    global.record(0, -1, -1, 3, 0, 1, 47);    // func main -> LOCAL 0
    local.record(1, -1, -1, 4, 0, -1, 47);    // local definition -> PROGRAM 0, has iparam
    local.record(0, -1, -1, -1, -1, -1, 53);  // iparam, empty
    program.record(1, -1, -1, -1, -1, -1, 47);    // body
    program.record(1, -1, -1, -1, -1, -1, 577);   // console_out
    program.record(0, -1, -1, -1, -1, 2, 64);     // text constant named by TEXT 2
    // The double 2.5 is 0x4004000000000000, written low word first.
    real.u32(0);
    real.u32(0x40040000);  // 2.5

    // The position in this array is the section number used in references. Names are padded with
    // spaces to exactly eight bytes.
    const char* names[16] = {"IMPORT  ", "CLASS   ", "GLOBAL  ", "LOCAL   ", "PROGRAM ", "STRUC   ",
                             "REAL    ", "TEXT    ", "BOOL    ", "PICTURE ", "MAP     ", "BACKGRND",
                             "SPRITE  ", "SOUND   ", "MUSIC   ", "PALETTE "};
    const Bytes* data[16] = {};
    data[2] = &global;
    data[3] = &local;
    data[4] = &program;
    data[6] = &real;
    data[7] = &text;
    // TEXT counts 3, the texts of one language block, not the 6 entries of both. Sections past the
    // listed ones get zero.
    uint32_t counts[16] = {0, 0, 2, 2, 3, 0, 1, 3};
    Bytes out;
    out.text(rel ? "REL" : "KES");
    out.b.push_back(1);
    out.u32(0);
    // Where section data begins: a 16-byte header plus 16 directory entries of 32 bytes, 16 + 512
    // = 528.
    out.u32(528);
    out.u32(16);
    for (int s = 0; s < 16; ++s) {
        out.u32(data[s] ? static_cast<uint32_t>(data[s]->b.size()) : 0);
        out.u32(counts[s]);
        out.text(names[s]);
        out.u32(0);
        out.u32(s == 7 ? 2 : 0);
        out.u32(0);
        out.u32(0);
    }
    // Data follows in section order without padding, so each start is 528 plus the sizes before
    // it: PROGRAM begins at 528 + 64 + 64 = 656.
    for (auto* d : data)
        if (d) out.b.insert(out.b.end(), d->b.begin(), d->b.end());
    return out.b;
}

TEST(SourceAssembler, LayoutMatchesHandComputedBytes) {
    const char* src =
        "languages en, cs\n"
        "var n: number = 2.5\n"
        "func main() {\n"
        "    console_out(\"Hi\" | cs \"Ahoj\")\n"
        "}\n";
    for (bool rel : {false, true}) {
        AssembleOptions o;
        o.rel = rel;
        auto r = assembleSource(src, "t.kes", o);
        ASSERT_TRUE(r.ok()) << r.errors[0].message;
        EXPECT_EQ(r.container, expectedLayout(rel)) << (rel ? "REL" : "KES");
    }
    // The "format rel" line in the source must have the same effect as the option, here with
    // default options.
    auto viaSource = assembleSource(std::string("format rel\n") + src, "t.kes");
    EXPECT_EQ(viaSource.container, expectedLayout(true));
}

TEST(SourceAssembler, TreeBitsFollowNestingInPreOrder) {
    // group { group { a } b } c : pre-order records with bits 0 (children) and 1 (sibling)
    auto r = assembleSource("func main() {\n group { group { break } return }\n break\n}", "t.kes");
    ASSERT_TRUE(r.ok()) << r.errors[0].message;
    const uint8_t* d = r.container.data();
    // GLOBAL holds 1 record, LOCAL 2 (root, iparam), PROGRAM 6.
    uint32_t off = 528 + 32 * 1 + 32 * 2;
    // In order: body, outer group, inner group, break, return, break. Both groups have children
    // and a following sibling, hence 1 + 2 = 3; the last three have neither.
    uint32_t expectFlags[] = {1, 3, 3, 0, 0, 0};
    int32_t expectType[] = {47, 1, 1, 9, 73, 9};
    for (int i = 0; i < 6; ++i) {
        const uint8_t* rec = d + off + 32 * i;
        uint32_t flags = rec[0] | rec[1] << 8;
        // The top byte is widened to unsigned before the shift, since shifting it by 24 as an int
        // could overflow.
        int32_t type = static_cast<int32_t>(rec[28] | rec[29] << 8 | rec[30] << 16 | static_cast<uint32_t>(rec[31]) << 24);
        EXPECT_EQ(flags, expectFlags[i]) << "record " << i;
        EXPECT_EQ(type, expectType[i]) << "record " << i;
    }
}

// A container written through a sink, its records kept in temporary files
// meanwhile, is the one assembled in memory: texts in two blocks, items
// claimed out of order, REL scrambling, and enough records that most of
// them went to the files before the tree bits of the first were known.
TEST(SourceAssembler, ThroughASinkTheSameContainerAsInMemory) {
    // Items may not leave gaps, so real #0 and texts #0 to #2 have to be filled by the values and
    // names that follow the two explicit items.
    std::string src = "languages en, cs\nitem real #1 = 4.5\nitem text #3 = \"third\" | cs \"t\u0159et\u00ed\"\n"
                      "var n: number = 2\nvar m: number = #1\nvar t: text = \"Hi\" | cs \"Ahoj\"\n"
                      "func main() {\n    console_on\n";
    for (int k = 0; k < 12000; ++k)
        src += "    n = add(n, " + std::to_string(k % 9) + ")\n    t = \"x" + std::to_string(k) + "\"\n";
    src += "    f()\n}\nfunc f() {\n    console_out(t)\n}\n";
    for (bool rel : {false, true}) {
        AssembleOptions o;
        o.rel = rel;
        const AssembleResult held = assembleSource(src, "t.kes", o);
        ASSERT_TRUE(held.ok()) << held.errors[0].message;
        // 2 MiB is 65536 records of 32 bytes; if the program shrinks below that, the test no
        // longer exercises what it is for.
        ASSERT_GT(held.container.size(), std::size_t(2) << 20);  // the records of two pieces and more
        std::vector<uint8_t> streamed;
        const AssembleResult r = assembleSource(src, "t.kes", o, [&](std::span<const uint8_t> piece) {
            streamed.insert(streamed.end(), piece.begin(), piece.end());
            return true;
        });
        ASSERT_TRUE(r.ok());
        EXPECT_TRUE(r.written);
        // The bytes went to the sink, so the result holds no second copy.
        EXPECT_TRUE(r.container.empty());
        EXPECT_TRUE(streamed == held.container) << (rel ? "REL" : "KES");
        // Must stop the test on a mismatch, because the loop below indexes both lists with one
        // bound. It samples every 101st position.
        ASSERT_EQ(r.programPositions.size(), held.programPositions.size());
        for (std::size_t k = 0; k < r.programPositions.size(); k += 101)
            EXPECT_EQ(r.programPositions[k].line, held.programPositions[k].line);
    }
}

TEST(SourceAssembler, TheSinkIsToldNothingOfAFailedAssemblyAndMaySayNo) {
    int calls = 0;
    const auto count = [&](std::span<const uint8_t>) { return ++calls, true; };
    EXPECT_FALSE(assembleSource("func main() {\n    nosuch\n}\n", "t.kes", {}, count).ok());
    // Text #2 and the name "main" leave one lower number unfilled. Such a gap is certain only once
    // the whole source has been read, and even then the sink must not have been called.
    EXPECT_FALSE(assembleSource("item text #2 = \"x\"\nfunc main() {\n}\n", "t.kes", {}, count).ok());
    EXPECT_EQ(calls, 0);
    const AssembleResult refused = assembleSource("func main() {\n}\n", "t.kes", {}, [](std::span<const uint8_t>) {
        return false;
    });
    // A refusal by the sink is not an assembly error: ok() stays true and only written tells, so a
    // caller that streams has to check both.
    EXPECT_TRUE(refused.ok());
    EXPECT_FALSE(refused.written);
}

}  // namespace
}  // namespace kesto::kasm
