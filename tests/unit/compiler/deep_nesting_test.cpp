// Programs from outside may nest elements as deeply as their container can
// hold. Whatever the depth, loading, compiling and running them must not
// exhaust the machine stack; what lies too deep does not compile.
#include <gtest/gtest.h>

#include <vector>

#include "compiler/compiler.h"
#include "container/loader.h"
#include "container/reader.h"
#include "container/writer.h"
#include "engine/flow.h"
#include "engine/handlers.h"
#include "engine/registry.h"
#include "engine/run.h"
#include "values/stores.h"

namespace kesto::compiler {
namespace {

using container::ElementRecord;
using container::Section;

constexpr int32_t tFunction = 47, tNumberVar = 43, tNot = 38, tTrue = 65, tGroup = 1, tIf = 2, tIfCond = 3,
                  tThen = 4, tAdd = 39;

ElementRecord record(int32_t type, bool children, bool sibling = false) {
    ElementRecord r;
    r.typeId = type;
    r.flags = (children ? container::kFlagHasChildren : 0) | (sibling ? container::kFlagHasSibling : 0);
    return r;
}

// GLOBAL: the number the program writes (REAL 0). LOCAL: main, whose body
// is PROGRAM root 0.
class DeepNesting : public ::testing::Test {
protected:
    void SetUp() override {
        engine::registerAllHandlers();
        out.addReal(0);
        ElementRecord witness = record(tNumberVar, false);
        witness.dataSection = 6;
        witness.dataIndex = 0;
        out.addElement(Section::Global, witness);
        ElementRecord main = record(tFunction, false);
        main.dataSection = 4;
        main.dataIndex = 0;
        out.addElement(Section::Local, main);
        out.addElement(Section::Program, record(tFunction, true));
    }
    void TearDown() override {
        loader::unloadProgram();
        engine::resetFlow();
    }

    // Appends `depth` records of `type`, each the only child of the one
    // before, and then `leaf`.
    void chain(int32_t type, int32_t depth, int32_t leaf, bool leafSibling = false) {
        for (int32_t i = 0; i < depth; ++i) out.addElement(Section::Program, record(type, true));
        out.addElement(Section::Program, record(leaf, false, leafSibling));
    }
    // witness = the number that follows as its child.
    void assignWitness(bool sibling) {
        ElementRecord assign = record(tNumberVar, true, sibling);
        assign.refSection = 2;
        assign.refIndex = 0;
        out.addElement(Section::Program, assign);
    }
    void addOne() { out.addElement(Section::Program, record(17 + 1, false)); }  // the digit 1

    double run() {
        bytes = out.build();
        std::string error;
        EXPECT_TRUE(view.parse(bytes, error)) << error;
        loader::loadProgram(view);
        compileProgram();
        engine::runMain();
        return values::numberStore.get(0);
    }

    container::ContainerBuilder out;
    std::vector<uint8_t> bytes;
    container::ContainerView view;
};

// Depths far beyond any program the editor makes, in the three shapes that
// recurse: nested operators, nested statements and nested groups. Each deep
// statement is followed by witness = 1, which must still compile and run.
constexpr int32_t kDeep = 200000;

TEST_F(DeepNesting, NestedOperators) {
    // if (not(not(...(true)...))) { }
    out.addElement(Section::Program, record(tIf, true, true));
    out.addElement(Section::Program, record(tIfCond, true, true));
    chain(tNot, kDeep, tTrue);
    out.addElement(Section::Program, record(tThen, true));
    out.addElement(Section::Program, record(tGroup, false));
    assignWitness(false);
    addOne();
    EXPECT_EQ(run(), 1);
}

TEST_F(DeepNesting, NestedStatements) {
    // if (true) { if (true) { ... { } } }
    for (int32_t i = 0; i < kDeep; ++i) {
        out.addElement(Section::Program, record(tIf, true, i == 0));
        out.addElement(Section::Program, record(tIfCond, true, true));
        out.addElement(Section::Program, record(tTrue, false));
        out.addElement(Section::Program, record(tThen, true));
    }
    out.addElement(Section::Program, record(tGroup, false));
    assignWitness(false);
    addOne();
    EXPECT_EQ(run(), 1);
}

TEST_F(DeepNesting, NestedGroups) {
    out.addElement(Section::Program, record(tGroup, true, true));
    chain(tGroup, kDeep, tGroup);
    assignWitness(false);
    addOne();
    EXPECT_EQ(run(), 1);
}

// Conditions nested as deeply as real programs ever go still compile:
// an odd number of negations of true is false, an even one true. (A
// condition that did not compile would count as true.)
TEST_F(DeepNesting, ModerateNestingCompilesWhole) {
    struct Case {
        int32_t negations;
        double witness;
    };
    for (const Case c : {Case{1, 0}, Case{2, 1}, Case{199, 0}, Case{200, 1}}) {
        SCOPED_TRACE(c.negations);
        TearDown();
        out = {};
        SetUp();
        out.addElement(Section::Program, record(tIf, true));
        out.addElement(Section::Program, record(tIfCond, true, true));
        chain(tNot, c.negations, tTrue);
        out.addElement(Section::Program, record(tThen, true));
        assignWitness(false);
        addOne();
        EXPECT_EQ(run(), c.witness);
    }
}

// The deepest nesting real programs reach, in every one of the nested calls
// the recursion budget allows: witness = f() with
// f() = add(add(...add(f(), 1)...)), 240 adds deep. Each level of f that
// runs adds 1; main's own call takes one unit of the budget of 200, and the
// call that finds it spent returns f's initial 0. The stack must hold it.
TEST(DeepRecursion, DeepExpressionsInEveryNestedCall) {
    engine::registerAllHandlers();
    container::ContainerBuilder out;
    out.addReal(0);
    // GLOBAL 0: f, whose definition is LOCAL 1; GLOBAL 1: the witness.
    ElementRecord callee = record(tFunction, false, true);
    callee.dataSection = 3;
    callee.dataIndex = 1;
    out.addElement(Section::Global, callee);
    ElementRecord witness = record(tNumberVar, false);
    witness.dataSection = 6;
    witness.dataIndex = 0;
    out.addElement(Section::Global, witness);
    // LOCAL 0: main, body PROGRAM root 0; LOCAL 1: f, body PROGRAM root 3,
    // with its result (LOCAL 3) under an output parameter element.
    ElementRecord main = record(tFunction, false, true);
    main.dataSection = 4;
    main.dataIndex = 0;
    out.addElement(Section::Local, main);
    ElementRecord f = record(tFunction, true);
    f.dataSection = 4;
    f.dataIndex = 3;
    out.addElement(Section::Local, f);
    out.addElement(Section::Local, record(54, true));
    out.addElement(Section::Local, witness);
    // PROGRAM 0..2: main's body, witness = f().
    out.addElement(Section::Program, record(tFunction, true, true));
    ElementRecord assignWitness = record(tNumberVar, true);
    assignWitness.refSection = 2;
    assignWitness.refIndex = 1;
    out.addElement(Section::Program, assignWitness);
    ElementRecord call = record(tFunction, false);
    call.refSection = 2;
    call.refIndex = 0;
    out.addElement(Section::Program, call);
    // PROGRAM 3...: f's body, result = add(...add(f(), 1)...).
    out.addElement(Section::Program, record(tFunction, true));
    ElementRecord assignResult = record(tNumberVar, true);
    assignResult.refSection = 3;
    assignResult.refIndex = 3;
    out.addElement(Section::Program, assignResult);
    constexpr int32_t kAdds = 240;
    for (int32_t i = 0; i < kAdds; ++i) out.addElement(Section::Program, record(tAdd, true));
    ElementRecord inner = call;
    inner.flags = container::kFlagHasSibling;
    out.addElement(Section::Program, inner);
    out.addElement(Section::Program, record(17 + 1, false));

    const std::vector<uint8_t> bytes = out.build();
    container::ContainerView view;
    std::string error;
    ASSERT_TRUE(view.parse(bytes, error)) << error;
    loader::loadProgram(view);
    compileProgram();
    engine::runMain();
    EXPECT_EQ(values::numberStore.get(0), engine::initialRecursionBudget - 1);
    loader::unloadProgram();
    engine::resetFlow();
}

}  // namespace
}  // namespace kesto::compiler
