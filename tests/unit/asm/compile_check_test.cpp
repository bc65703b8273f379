// What the toolchain says about the elements the compiler drops: each
// source of the table compiles to exactly the diagnostics listed, at the
// position of the element that is at fault.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "asm/compile_check.h"
#include "compiler/catalogue.h"
#include "container/loader.h"
#include "container/reader.h"
#include "engine/registry.h"

namespace kesto::kasm {
namespace {

// "LINE:COL: message" of every diagnostic, errors first.
std::vector<std::string> diagnosticsOf(const std::string& source) {
    const AssembleResult assembled = assembleSource(source, "t.kes");
    EXPECT_TRUE(assembled.ok()) << (assembled.errors.empty() ? "" : assembled.errors[0].message);
    // EXPECT_TRUE does not leave the function, and ASSERT cannot be used in one that returns a
    // value. The marker line makes the caller's comparison fail too.
    if (!assembled.ok()) return {"does not assemble"};
    const CompileReport report = checkCompile(assembled);
    std::vector<std::string> out;
    // The severity is not added here: the text of a warning already starts with "warning: ", as
    // the expected strings show, while that of an error does not.
    for (const auto* list : {&report.errors, &report.warnings})
        for (const Diagnostic& d : *list)
            out.push_back(std::to_string(d.pos.line) + ":" + std::to_string(d.pos.column) + ": " + d.message);
    return out;
}

std::string inMain(const std::string& statements) {
    // Four lines come before the statements, which is where kLine = 5 comes from; adding a
    // declaration here moves every expected position. f and g stand after main so that they do not
    // shift it. The variable none has no value on purpose.
    return "var n: number = 1\nvar t: text = \"x\"\nvar none: number\nfunc main() {\n" + statements + "\n}\n"
           "func f(a: number = 7) {\n}\n"
           "func g() -> (r: number = 0) {\n}\n";
}
constexpr int kLine = 5;  // the first statement's line in inMain
// The line counts from 0 at the first statement and the column from 1, so at(0, 13) is "5:13: ",
// the place of 42 in console_out(42).
std::string at(int line, int column) { return std::to_string(kLine + line) + ":" + std::to_string(column) + ": "; }

TEST(CompileCheck, EachDroppedElementIsNamedWithItsContextAndReason) {
    // The end of each message tells how far the loss goes: the element alone is left out, a
    // default takes its place, or the whole statement goes because it cannot do without the
    // element. An empty list means that nothing may be reported.
    struct Case {
        std::string statements;
        std::vector<std::string> expect;
    } cases[] = {
        {"console_out(42)",
         {at(0, 13) + "warning: num (id 16) does not compile where a text is wanted (it is a number); "
                      "so the statement console_out (id 577) is left out"}},
        {"f(3)", {at(0, 3) + "warning: num (id 16) is not a parameter of the called function (write NAME: VALUE); "
                             "it is left out"}},
        {"console_out(\"a\", t)", {at(0, 18) + "warning: 't' (text variable, id 51) is neither an operand nor a "
                                               "parameter of console_out (id 577); it is left out"}},
        {"fill_box(colour: 255, 5)", {at(0, 23) + "warning: num (id 16) is neither an operand nor a parameter of "
                                                 "fill_box (id 318); it is left out"}},
        {"f(a: \"3\")", {at(0, 6) + "warning: text_const (id 64) does not compile where a number is wanted "
                                    "(it is a text); the default is used instead"}},
        {"none = 2", {at(0, 1) + "warning: 'none' (number variable, id 43) has no value (declare it with = VALUE); "
                                 "the statement is left out"}},
        {"console_out(number_to_text(none))",
         {at(0, 28) + "warning: 'none' (number variable, id 43) has no value (declare it with = VALUE); "
                      "so the statement console_out (id 577) is left out"}},
        {"t = g()", {at(0, 5) + "warning: 'g' (function, id 47) does not call a function with a text result; "
                                "so the statement 't' (text variable, id 51) is left out"}},
        {"n = add(1, \"2\", 3)", {at(0, 12) + "warning: text_const (id 64) does not compile where a number is wanted "
                                              "(it is a text); it is left out"}},
        {"case (n) { on (1, \"one\") { f } }",
         {at(0, 19) + "warning: text_const (id 64) does not compile where a number is wanted (it is a text); "
                      "it is left out"}},
        // The selector compiles as a text after failing as a number: only
        // what the text form leaves out counts.
        {"case (concat(\"a\", 1)) { on (\"a\") { f } }",
         {at(0, 19) + "warning: num (id 16) does not compile where a text is wanted (it is a number); it is left out"}},
        {"if (n) { f }", {at(0, 5) + "warning: 'n' (number variable, id 43) does not compile where a logic is wanted "
                                     "(it is a statement or a number); the default is used instead"}},
        {"wait(t)", {at(0, 6) + "warning: 't' (text variable, id 51) does not compile where a number is wanted "
                                "(it is a statement or a text); it is left out"}},
        {"@9999", {at(0, 1) + "warning: element type 9999 is not known to this run-time; the statement is left out"}},
        {"console_out(text_left(count: \"x\", text_source: t))",
         {at(0, 30) + "warning: text_const (id 64) does not compile where a number is wanted (it is a text); "
                      "the default is used instead"}},
        // Nothing is lost: no word.
        {"console_on\ngroup {}\nconsole_out[off](\"x\")\nf(a: 2)\nn = g()\ncase (t) { on (\"x\", \"y\") { f } default { f } }",
         {}},
    };
    for (const Case& c : cases) EXPECT_EQ(diagnosticsOf(inMain(c.statements)), c.expect) << c.statements;
}

TEST(CompileCheck, NestingBeyondTheLimitIsAnErrorAtTheFirstElementTooDeep) {
    // The value starts at column 9, after four blanks and "b = ", and each "not(" moves the next
    // one 4 columns on.
    auto nested = [](int depth) {
        std::string chain;
        for (int i = 0; i < depth; ++i) chain += "not(";
        chain += "true";
        for (int i = 0; i < depth; ++i) chain += ")";
        return "var b: logic = true\nfunc main() {\n    b = " + chain + "\n}\n";
    };
    // The assignment is level 1 and its value level 2: not number 256 is
    // level 257, and it stands at column 9 + 4 * 255.
    EXPECT_EQ(diagnosticsOf(nested(254)), std::vector<std::string>{});
    // The 254 above just fit: the assignment is level 1, the nots are 2 to 255 and true is 256.
    // With 300, just one error is expected, for the first element too deep, and none for those
    // inside it.
    EXPECT_EQ(diagnosticsOf(nested(300)),
              std::vector<std::string>{"3:" + std::to_string(9 + 4 * 255) +
                                       ": not (id 38) is nested deeper than the compiler's limit of 256 levels"});
    std::string groups = "func main() {\n";
    for (int i = 0; i < 300; ++i) groups += "group {";
    groups += "console_on";
    for (int i = 0; i < 300; ++i) groups += "}";
    // Here the groups are statements themselves, so the first is level 1 and number 257 is the
    // first too deep. Each "group {" takes 7 columns, which puts it at 1 + 7 * 256 = 1793.
    EXPECT_EQ(diagnosticsOf(groups + "\n}\n"),
              std::vector<std::string>{"2:" + std::to_string(1 + 7 * 256) +
                                       ": group (id 1) is nested deeper than the compiler's limit of 256 levels"});
}

// Whatever this run-time does not support yet: every statement form in the
// catalogue without a handler is reported as such. The run-time grows, so
// the list is taken from the catalogue; one handler taken away for the test
// makes sure the case is never empty.
// The build lets go of the container's pages as the program is loaded:
// told so, the check reports the same.
TEST(CompileCheck, TheLoadedHookChangesNothing) {
    AssembleResult assembled = assembleSource(inMain("console_out(42)\nf(3)\nnone = 2"), "t.kes");
    ASSERT_TRUE(assembled.ok());
    const CompileReport whole = checkCompile(assembled);
    ASSERT_EQ(whole.warnings.size(), 3u);
    int calls = 0;
    const CompileReport check = checkCompile(assembled.container, assembled.programPositions, [&] { ++calls; });
    EXPECT_GE(calls, 1);
    ASSERT_EQ(check.warnings.size(), whole.warnings.size());
    for (std::size_t i = 0; i < whole.warnings.size(); ++i) {
        EXPECT_EQ(check.warnings[i].message, whole.warnings[i].message);
        EXPECT_EQ(check.warnings[i].pos.line, whole.warnings[i].pos.line);
        EXPECT_EQ(check.warnings[i].pos.column, whole.warnings[i].pos.column);
    }
    EXPECT_TRUE(check.errors.empty());
}

// Whatever this run-time does not support yet: every statement form in the
// catalogue without a handler is reported as such. The run-time grows, so
// the list is taken from the catalogue; one handler taken away for the test
// makes sure the case is never empty.
TEST(CompileCheck, ElementsWithoutHandlerAreUnsupported) {
    // The handlers must be registered before one is saved and taken away; otherwise there would be
    // nothing to save.
    engine::registerAllHandlers();
    constexpr int kConsoleOut = 577;
    const compiler::AnyHandler saved = compiler::handlerFor(kConsoleOut, compiler::Context::Command);
    // Stops the test before the shared table is changed, so a failure here leaves nothing to
    // restore.
    ASSERT_NE(saved, nullptr);
    compiler::attachHandlerErased(kConsoleOut, compiler::Context::Command, compiler::slot::kMain, nullptr);
    std::string body;
    std::vector<std::string> expect;
    int line = 1;  // the first statement is on line 2
    for (const compiler::ElementType& e : compiler::allElements()) {
        const compiler::Form* form = e.form(compiler::Context::Command);
        // These forms are skipped along with those that have no statement form at all, so having
        // no handler is not held against them.
        if (!form || form->pattern == compiler::Pattern::Structural || form->pattern == compiler::Pattern::Variable ||
            form->pattern == compiler::Pattern::Call)
            continue;
        if (e.id == 9 || e.id == 73 || e.id == 122) continue;  // break, return, wait: laid out by the compiler itself
        bool handled = false;
        // A handler in one slot is enough to count as supported, so all slots are looked at.
        for (int s = 0; s < compiler::kHandlerSlots; ++s) handled = handled || form->handler(s);
        if (handled) continue;
        body += "    " + std::string(e.name) + "\n";
        // The line number goes up only for elements that are written to the body, which keeps it
        // in step with the source. Column 5 follows from the four blanks before the name.
        expect.push_back(std::to_string(++line) + ":5: warning: " + std::string(e.name) + " (id " +
                         std::to_string(e.id) + ") as a statement is not supported by this run-time yet; "
                                                "the statement is left out");
    }
    const std::vector<std::string> got = diagnosticsOf("func main() {\n" + body + "}\n");
    // Put back before the checks, because the handler table is shared with the other tests in this
    // process and they use console_out as well.
    compiler::attachHandlerErased(kConsoleOut, compiler::Context::Command, compiler::slot::kMain, saved);
    // Without this, two empty lists would compare equal and the test would pass without having
    // tried anything.
    EXPECT_FALSE(expect.empty());
    EXPECT_EQ(got, expect);
}

// ---- the tools ----

struct ToolResult {
    // Stays -1 when the command could not be started, so it cannot be mistaken for an exit code.
    int code = -1;
    std::string output;  // standard output and error together
};

ToolResult runTool(const std::string& command) {
    ToolResult r;
    // Errors are sent into the same pipe, so the output holds both. In "cd DIR && kesto ..." the
    // redirection belongs to the last command only, which is the tool.
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int status = ::pclose(p);
    // pclose gives a wait status and not the exit code, so it has to be decoded. If the shell did
    // not exit normally the code is -1.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Finds the kesto program beside the test program and gives each test a directory with a small
// source, p.kes, in which one statement is dropped and the next one prints "ran".
class DropTools : public ::testing::Test {
protected:
    void SetUp() override {
        char buf[4096];
        const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        // readlink writes no end mark, so the length comes from its result. On failure that is -1
        // and the string is left empty.
        const std::string self(buf, n > 0 ? std::size_t(n) : 0);
        kesto_ = self.substr(0, self.rfind('/')) + "/kesto";
        // The skip leaves SetUp here, before dir_ is set. TearDown still runs, and the empty dir_
        // tells it that there is nothing to remove.
        if (!std::ifstream(kesto_)) GTEST_SKIP() << kesto_ << " is not built";
        // The process id keeps test programs that run at the same time out of each other's files.
        dir_ = ::testing::TempDir() + "kesto_drops_" + std::to_string(::getpid());
        std::filesystem::create_directories(dir_);
        std::ofstream(dir_ + "/p.kes") << "func main() {\n    console_on\n    console_out(42)\n    console_out(\"ran\")\n}\n";
    }
    void TearDown() override {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    std::string kesto_, dir_;
};

TEST_F(DropTools, BuildRunAndInfoTellTheDrops) {
    const std::string warning =
        "p.kes:3:17: warning: num (id 16) does not compile where a text is wanted (it is a number); "
        "so the statement console_out (id 577) is left out\n"
        "        console_out(42)\n"
        "                    ^\n";
    const std::string src = dir_ + "/p.kes", out = dir_ + "/p.kesprg";
    ToolResult build = runTool("cd " + dir_ + " && " + kesto_ + " build p.kes -o p.kesprg");
    EXPECT_EQ(build.code, 0);
    EXPECT_EQ(build.output, warning);
    EXPECT_TRUE(std::filesystem::exists(out));

    std::filesystem::remove(out);
    build = runTool("cd " + dir_ + " && " + kesto_ + " build --werror p.kes -o p.kesprg");
    EXPECT_EQ(build.code, 1) << build.output;
    EXPECT_NE(build.output.find("--werror"), std::string::npos) << build.output;
    EXPECT_FALSE(std::filesystem::exists(out));

    ToolResult run = runTool("cd " + dir_ + " && " + kesto_ + " run --headless p.kes");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.output, warning + "ran");
    run = runTool("cd " + dir_ + " && " + kesto_ + " run --headless --werror p.kes");
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.output.find("ran"), std::string::npos) << run.output;

    // Nesting too deep is an error: nothing is written or run.
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "group {";
    deep += "console_on";
    for (int i = 0; i < 300; ++i) deep += "}";
    std::ofstream(dir_ + "/deep.kes") << "func main() {\n" << deep << "\n}\n";
    for (const char* command : {" build deep.kes -o deep.kesprg", " run --headless deep.kes"}) {
        const ToolResult r = runTool("cd " + dir_ + " && " + kesto_ + command);
        EXPECT_EQ(r.code, 1) << command;
        EXPECT_EQ(r.output.rfind("deep.kes:2:1793: group (id 1) is nested deeper than the compiler's limit", 0), 0)
            << command << ": " << r.output;
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/deep.kesprg"));
    // The container was written beside it before the check: nothing of it stays.
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().find(".deep.kesprg"), std::string::npos) << entry.path();

    // A container runs without a word; info lists what it loses.
    ASSERT_EQ(runTool(kesto_ + " build " + src + " -o " + out).code, 0);
    run = runTool(kesto_ + " run --headless " + out);
    EXPECT_EQ(run.output, "ran");
    const ToolResult info = runTool(kesto_ + " info " + out);
    EXPECT_EQ(info.code, 0);
    EXPECT_NE(info.output.find("dropped elements: 1\n"
                               "  1x num (id 16) does not compile where a text is wanted (it is a number)\n"),
              std::string::npos)
        << info.output;
}

std::string describeWithIndices(const compiler::Drop& d) {
    return std::to_string(d.element) + " " + std::to_string(d.cause) + " " + describeDrop(d);
}

// The drops as the run-time's compiler finds them, the whole program loaded.
std::vector<std::string> dropsOfTheWholeProgram(const container::ContainerView& view) {
    std::vector<std::string> drops;
    engine::registerAllHandlers();
    loader::loadProgram(view);
    compiler::setDropSink([&](const compiler::Drop& d) { drops.push_back(describeWithIndices(d)); });
    compiler::compileProgram();
    compiler::setDropSink({});
    compiler::items.clear();
    loader::unloadProgram();
    return drops;
}

std::vector<std::string> dropsByBodies(const container::ContainerView& view) {
    std::vector<std::string> drops;
    forEachDrop(view, [&](const compiler::Drop& d) { drops.push_back(describeWithIndices(d)); });
    return drops;
}

// The check holds one top-level subtree of the program at a time; what it
// reports, and in what order, is what compiling the whole loaded program
// reports. Bodies that call one another and a body whose last element
// claims children (so it takes in the next function's body) are held in
// pieces; a subtree left open at the forest's end is compiled whole.
TEST(CompileCheck, OneBodyAtATimeReportsWhatTheWholeProgramDoes) {
    const std::string drops[] = {"console_out(42)", "f(3)", "none = 2", "t = g()", "n = add(1, \"2\", 3)",
                                 "if (n) { f }", "wait(t)", "@9999", "case (concat(\"a\", 1)) { on (\"a\") { f } }",
                                 "console_out(\"a\", t)"};
    std::string many;
    for (int k = 0; k < 40; ++k)
        many += "func h" + std::to_string(k) + "(a: number = 1) {\n" + drops[k % std::size(drops)] + "\nh" +
                std::to_string((k * 7 + 3) % 40) + "(a: n)\nn = add(n, a)\n}\n";
    const struct {
        std::string source;
        bool inPieces;
    } cases[] = {
        {inMain("h0()") + many, true},
        {inMain("console_on[links 1]") + "func h() {\n    f(3)\n}\nfunc k() {\n    none = 2\n}\n", true},
        {inMain("f(3)") + "func h() {\n    none = 2\n    console_on[links 1]\n}\n", false},
    };
    for (const auto& c : cases) {
        const AssembleResult assembled = assembleSource(c.source, "t.kes");
        ASSERT_TRUE(assembled.ok()) << assembled.errors[0].message;
        container::ContainerView view;
        std::string error;
        ASSERT_TRUE(view.parse(assembled.container, error)) << error;
        EXPECT_EQ(!loader::programTopLevels(view).empty(), c.inPieces) << c.source;
        const std::vector<std::string> whole = dropsOfTheWholeProgram(view);
        EXPECT_FALSE(whole.empty());
        EXPECT_EQ(dropsByBodies(view), whole) << c.source;
    }
}

// Containers from outside: tree bits, references and types changed at
// random in a program's records, which the check must take as the
// run-time's compiler does, reading nothing outside what it holds.
TEST(CompileCheck, OneBodyAtATimeOnProgramsWhoseTreesAreBroken) {
    std::string source = inMain("h0()\nconsole_out(42)");
    for (int k = 0; k < 12; ++k)
        source += "func h" + std::to_string(k) + "(a: number = 1) {\nif (less(n, a)) { n = add(n, 1) } else { f(3) }\n"
                  "while (less(n, 9)) { h" + std::to_string((k + 5) % 12) + "(a: n) }\nt = concat(t, \"x\")\n}\n";
    const AssembleResult assembled = assembleSource(source, "t.kes");
    ASSERT_TRUE(assembled.ok()) << assembled.errors[0].message;
    container::ContainerView clean;
    std::string error;
    ASSERT_TRUE(clean.parse(assembled.container, error)) << error;
    const uint32_t records = clean.count(container::Section::Program);
    const std::size_t first = clean.section(container::Section::Program).offset;
    uint32_t seed = 12345;
    auto random = [&](uint32_t n) { return (seed = seed * 1103515245u + 12345u) / 65536u % n; };
    int inPieces = 0, withDrops = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = assembled.container;
        for (uint32_t change = 0, changes = 1 + random(5); change < changes; ++change) {
            // Words 0 (flags), 1 and 2 (reference), 7 (type); the flags three times as often.
            const std::size_t word = std::array{0, 0, 0, 1, 2, 7}[random(6)];
            uint8_t* field =
                bytes.data() + first + std::size_t(random(records)) * container::kElementRecordSize + 4 * word;
            if (word == 0)
                container::writeU32(field, container::readU32(field) ^ (1u + random(3)));  // the tree bits
            else
                container::writeU32(field, std::array{0u, 1u, 2u, 3u, 16u, 47u, 99999u, uint32_t(-1)}[random(8)]);
        }
        container::ContainerView view;
        ASSERT_TRUE(view.parse(bytes, error)) << error;
        inPieces += !loader::programTopLevels(view).empty();
        const std::vector<std::string> whole = dropsOfTheWholeProgram(view);
        withDrops += !whole.empty();
        ASSERT_EQ(dropsByBodies(view), whole) << "round " << round;
    }
    EXPECT_GT(inPieces, 100);  // both ways are taken
    EXPECT_LT(inPieces, 300);
    EXPECT_GT(withDrops, 100);
}

}  // namespace
}  // namespace kesto::kasm
