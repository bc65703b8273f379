// Nested add, subtract, multiply and divide over variables and constants,
// which the compiler runs as nest items: each result must be bit for bit
// what the separate operator items give (the same expression built from
// the plain fold items) and what the precision rule gives, computed here
// with long double: the first operand of each operator kept as a double,
// the second and an inner result as delivered, the kept result rounded.
// The values make extended and double results differ.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "compiler/compiler.h"
#include "container/loader.h"
#include "container/reader.h"
#include "engine/flow.h"
#include "engine/fused_nest.h"
#include "engine/registry.h"
#include "engine/run.h"
#include "unit/values/number_expression.h"
#include "values/stores.h"

namespace kesto::compiler {
namespace {

using L = long double;
using testing::call;
using testing::num;
enum : int { Add = 39, Subtract = 40, Multiply = 41, Divide = 42 };

// The program's variables: globals x, y, z and the local l = y + x (set at
// run time, so it is a kept sum), r the result.
struct Values {
    double x, y, z, l;
};

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
double kept(L v) { return static_cast<double>(v); }

struct Case {
    const char* statement;                        // sets r
    double (*expected)(const Values&);            // by the precision rule
    testing::Expr (*unfused)(const Values&);      // the same operators as plain items; null: none
};

const Case kCases[] = {
    {"r = add(x, multiply(y, z))", [](const Values& v) { return kept(v.x + L(v.y) * v.z); },
     [](const Values& v) { return call(Add, {num(v.x), call(Multiply, {num(v.y), num(v.z)})}); }},
    {"r = subtract(multiply(x, y), z)", [](const Values& v) { return kept(L(kept(L(v.x) * v.y)) - v.z); },
     [](const Values& v) { return call(Subtract, {call(Multiply, {num(v.x), num(v.y)}), num(v.z)}); }},
    {"r = divide(add(x, y), z)", [](const Values& v) { return kept(L(kept(L(v.x) + v.y)) / v.z); },
     [](const Values& v) { return call(Divide, {call(Add, {num(v.x), num(v.y)}), num(v.z)}); }},
    {"r = multiply(z, add(x, y))", [](const Values& v) { return kept(v.z * (L(v.x) + v.y)); },
     [](const Values& v) { return call(Multiply, {num(v.z), call(Add, {num(v.x), num(v.y)})}); }},
    {"r = subtract(l, divide(x, 3))", [](const Values& v) { return kept(v.l - L(v.x) / 3); },
     [](const Values& v) { return call(Subtract, {num(v.l), call(Divide, {num(v.x), num(3)})}); }},
    {"r = divide(1, subtract(l, y))", [](const Values& v) { return kept(1 / (L(v.l) - v.y)); },
     [](const Values& v) { return call(Divide, {num(1), call(Subtract, {num(v.l), num(v.y)})}); }},
    {"r = multiply(subtract(3, x), l)", [](const Values& v) { return kept(L(kept(3 - L(v.x))) * v.l); },
     [](const Values& v) { return call(Multiply, {call(Subtract, {num(3), num(v.x)}), num(v.l)}); }},
    // divide gives 1 for equal operands, inner or outer.
    {"r = add(x, divide(y, y))", [](const Values& v) { return kept(v.x + 1.0L); },
     [](const Values& v) { return call(Add, {num(v.x), call(Divide, {num(v.y), num(v.y)})}); }},
    // Three levels: the outer nest runs the inner one as its operand.
    {"r = add(x, divide(y, add(multiply(z, 2), 1)))",
     [](const Values& v) { return kept(v.x + L(v.y) / (L(kept(L(v.z) * 2)) + 1)); },
     [](const Values& v) {
         return call(Add, {num(v.x), call(Divide, {num(v.y), call(Add, {call(Multiply, {num(v.z), num(2)}), num(1)})})});
     }},
    {"r = multiply(add(divide(x, z), y), 3)", [](const Values& v) { return kept(L(kept(L(kept(L(v.x) / v.z)) + v.y)) * 3); },
     [](const Values& v) {
         return call(Multiply, {call(Add, {call(Divide, {num(v.x), num(v.z)}), num(v.y)}), num(3)});
     }},
    {"r = subtract(divide(x, add(y, z)), l)", [](const Values& v) { return kept(L(kept(v.x / (L(v.y) + v.z))) - v.l); },
     [](const Values& v) {
         return call(Subtract, {call(Divide, {num(v.x), call(Add, {num(v.y), num(v.z)})}), num(v.l)});
     }},
    // The operands are read in their order around a call that changes x
    // (bump adds 1 to x and gives 2): x before it when it comes first...
    {"r = subtract(x, multiply(y, bump()))", [](const Values& v) { return kept(v.x - L(v.y) * 2); }, nullptr},
    // ... and after it when it comes last, as the inner's first operand too.
    {"r = subtract(multiply(y, bump()), x)", [](const Values& v) { return kept(L(kept(L(v.y) * 2)) - kept(L(v.x) + 1)); },
     nullptr},
    {"r = add(multiply(bump(), y), x)", [](const Values& v) { return kept(L(kept(2 * L(v.y))) + kept(L(v.x) + 1)); }, nullptr},
};

class NestedArithmetic : public ::testing::Test {
protected:
    static void SetUpTestSuite() { engine::registerAllHandlers(); }
    void TearDown() override { loader::unloadProgram(); }

    // Runs `statement` in main; the values the program held after it.
    Values run(const std::string& statement, double& r) {
        const std::string source = "var x: number = 0.2\nvar y: number = 0.1\nvar z: number = 0.7\nvar r: number = 0\n"
                                   "var kept: number = 0\n"
                                   "func main() {\n    var l: number = 0\n    l = add(y, x)\n    " + statement +
                                   "\n    keep(v: l)\n}\n"
                                   "func keep(v: number = 0) {\n    kept = v\n}\n"
                                   "func bump() -> (b: number = 0) {\n    x = add(x, 1)\n    b = 2\n}\n";
        const kasm::AssembleResult built = kasm::assembleSource(source, "nested.kes");
        EXPECT_TRUE(built.ok()) << source;
        bytes_ = built.container;
        std::string error;
        EXPECT_TRUE(view_.parse(bytes_, error)) << error;
        engine::resetFlow();
        loader::loadProgram(view_);
        compileProgram();
        nests_ = countNests();
        engine::runMain();
        r = global(3);
        return {global(0), global(1), global(2), global(4)};
    }
    int nests_ = 0;

private:
    static double global(int32_t g) { return values::numberStore[loader::globals.at(g).valueIndex]; }
    static int countNests() {
        const engine::fused::NestForms* forms = engine::fused::nestForms();
        int n = 0;
        for (int32_t i = 0; forms && i < items.count(); ++i) {
            const void* h = items[i].handler.any;
            for (int o = 0; o < engine::fused::kNestOps; ++o)
                for (int in = 0; in < engine::fused::kNestOps; ++in)
                    for (int side = 0; side < 2; ++side)
                        for (int runs = 0; runs < 4; ++runs)
                            for (int t = 0; t < 2; ++t)
                                if (h && (forms->value[o][in][side][runs].any == h ||
                                          forms->store[t][o][in][side][runs].any == h))
                                    ++n;
        }
        return n;
    }
    std::vector<uint8_t> bytes_;
    container::ContainerView view_;
};

TEST_F(NestedArithmetic, NestsGiveWhatTheSeparateItemsGive) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.statement);
        double r = 0;
        const Values before = run("r = 0", r);  // the values the statement starts from
        run(c.statement, r);
        EXPECT_GT(nests_, 0) << "not fused";
        const double want = c.expected(before);
        EXPECT_TRUE(sameBits(r, want)) << r << " vs " << want;
        if (c.unfused) {
            const double plain = testing::run(c.unfused(before));
            EXPECT_TRUE(sameBits(r, plain)) << r << " vs the plain items' " << plain;
        }
    }
}

// The values are ones where keeping a double changes the result: the
// cases above would pass with extended or double arithmetic throughout
// otherwise.
TEST_F(NestedArithmetic, TheValuesTellExtendedFromDouble) {
    double r = 0;
    const Values v = run("r = 0", r);
    ASSERT_EQ(v.x, 0.2);
    ASSERT_EQ(v.z, 0.7);
    ASSERT_EQ(v.l, kept(L(0.1) + 0.2));
    // The inner sum kept as a double before the division, or not.
    EXPECT_NE(kept(L(kept(L(v.x) + v.y)) / v.z), kept((L(v.x) + v.y) / v.z));
    // The inner result as delivered, or rounded first.
    EXPECT_NE(kept(v.z * (L(v.x) + v.y)), v.z * (v.x + v.y));
    EXPECT_NE(kept(v.l - L(v.x) / 3), v.l - v.x / 3);
    EXPECT_NE(kept(v.x + L(v.y) / (L(kept(L(v.z) * 2)) + 1)), v.x + v.y / (v.z * 2 + 1));
}

}  // namespace
}  // namespace kesto::compiler
