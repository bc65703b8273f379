// The compiler fuses an operator over variables and constants, an update
// of a variable from itself and a copy into one item, and leaves what it
// cannot fuse as it was. What the fused items compute is checked by the
// program test core/fused_operands.
#include <gtest/gtest.h>

#include <string>

#include "asm/assembler.h"
#include "compiler/compiler.h"
#include "container/loader.h"
#include "container/reader.h"
#include "engine/registry.h"

namespace kesto::compiler {
namespace {

class Fusion : public ::testing::Test {
protected:
    void SetUp() override { engine::registerAllHandlers(); }
    void TearDown() override { loader::unloadProgram(); }

    // The items of `statement` as main's whole body (a block of one
    // statement), beyond those of the same program without it.
    int32_t itemsOf(const std::string& statement) { return compiled(statement) - compiled(""); }

private:
    int32_t compiled(const std::string& statement) {
        const std::string source = "var g: number = 1\nvar flag: logic = false\n"
                                   "list q {\n    size 3\n    step 1\n    var e: number = 0\n    var ok: logic = false\n}\n"
                                   "func main() {\n    var l: number = 2\n    " + statement +
                                   "\n    console_on\n}\nfunc f(n: number = 0) {\n}\n";
        const kasm::AssembleResult built = kasm::assembleSource(source, "fusion.kes");
        EXPECT_TRUE(built.ok()) << source;
        bytes_ = built.container;
        std::string error;
        EXPECT_TRUE(view_.parse(bytes_, error)) << error;
        loader::loadProgram(view_);
        compileProgram();
        const int32_t n = items.count();
        loader::unloadProgram();
        return n;
    }
    std::vector<uint8_t> bytes_;
    container::ContainerView view_;
};

TEST_F(Fusion, OneItemWhereEachOperandWouldBeOne) {
    struct Case {
        const char* statement;
        int32_t items;
    };
    const Case cases[] = {
        {"l = inc(l)", 1},                      // update in place
        {"g = add(g, 3)", 1},                   //
        {"g = subtract(g, l)", 1},              //
        {"l = g", 1},                           // copy
        {"l = 5", 1},                           //
        {"l = add(g, 1)", 2},                   // the assignment and the fused add
        {"l = add(g, inc(l))", 3},              // the assignment reads the nest of add and the fused inc as data
        {"g = add(g, multiply(l, 2))", 3},      // likewise: the nest, then the multiply it reads
        {"l = divide(add(g, multiply(l, 2)), 3)", 4},  // assignment, divide running the nest: a nest is no inner item
        {"l = multiply(inc(g), dec(l))", 3},    // the assignment runs both operands itself: no item for multiply
        {"if (less(l, 10)) { l = 0 }", 4},      // if holding its comparison, then block and copy, empty else
        {"if (less(l, inc(g))) { l = 0 }", 6},  // the comparison takes the fused inc: not folded
        {"if (flag) { l = 0 }", 4},             // if holding a logic variable
        {"if (not(ok)) { l = 0 }", 4},          // if holding not() of a logic list element
        {"if (not(not(flag))) { l = 0 }", 7},   // not of something else: not folded
        {"while (less(l, 10)) { l = inc(l) }", 3},   // while holding its comparison, body block, update
        {"while (less(l, inc(g))) { l = inc(l) }", 5},  // the comparison takes the fused inc: not folded
        {"l = add(g, l, 1)", 5},
        {"g = subtract(g)", 1},                 // the sign flipped in place
        {"l = subtract(g)", 3},                 // another variable: assignment, negation, read
        {"l = add(e, g)", 2},
        {"flag = true", 1},                     // a logic variable set to a constant
        {"ok = false", 1},                      // a logic list element set to a constant
        {"flag = ok", 2},                       // a copy of a logic variable: not fused                   // a list operand beside a variable
        {"g = add(g, e)", 1},                   // an update from a list operand
        {"l = add(e, 1)", 3},                   // beside a constant the list read stays an item
        {"l = add(e, e)", 3},                   // two list operands: one stays an item                // three operands: not fused
        {"f(n: subtract(l, 1))", 5},            // call, creation block, fused push, destruction block, pop
        {"f(n: add(l, dec(l)))", 7},            // the push keeps its operand, add(l, fused dec)
    };
    for (const Case& c : cases) EXPECT_EQ(itemsOf(c.statement), c.items) << c.statement;
}

}  // namespace
}  // namespace kesto::compiler
