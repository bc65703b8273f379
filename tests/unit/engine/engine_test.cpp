// The compiler and the engine together on small element trees: control
// flow, calls and the recursion budget, lists, case-of.
#include "compiler/catalogue.h"
#include "engine/items.h"
#include "program_builder.h"

namespace kesto::testing {
namespace {

using compiler::Context;
using engine::runNumber;
using engine::self;

constexpr int32_t tAdd = 39, tLess = 34;

engine::Number testAdd() {
    int32_t n = self().a + 1;
    double s = runNumber();
    while (--n > 0) s += runNumber();
    return s;
}
engine::Number testAddOne() { return runNumber(); }
bool testLess() {
    int32_t n = self().a + 1;
    double prev = runNumber();
    bool ok = true;
    while (--n > 0) {
        const double v = runNumber();
        ok = ok && prev < v;
        prev = v;
    }
    return ok;
}
bool testLessOne() { return runNumber() < 0; }

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        compiler::attachHandler(tAdd, Context::Number, compiler::slot::kSeveral, &testAdd);
        compiler::attachHandler(tAdd, Context::Number, compiler::slot::kOne, &testAddOne);
        compiler::attachHandler(tLess, Context::Logic, compiler::slot::kSeveral, &testLess);
        compiler::attachHandler(tLess, Context::Logic, compiler::slot::kOne, &testLessOne);
    }
    // Number variable declared in GLOBAL with initial value v.
    Node numberVar(double v) { return Node{43, {}, 0, 0, 6, p.real(v)}; }
    double globalValue(int32_t g) { return values::numberStore[loader::globals.at(g).valueIndex]; }
    // main: LOCAL 0 is its definition, PROGRAM 0 its body.
    void mainBody(std::vector<Node> statements, std::vector<Node> mainLocals = {}) {
        Node definition{47, std::move(mainLocals), 0, 0, 4, 0};
        p.add(Section::Local, {definition});
        bodies.insert(bodies.begin(), el(47, std::move(statements)));
    }
    void run() {
        p.add(Section::Program, bodies);
        p.run();
    }
    static Node assign(int32_t g, Node value) { return global(43, g, {std::move(value)}); }
    static Node add(Node a, Node b) { return el(tAdd, {std::move(a), std::move(b)}); }
    static Node less(Node a, Node b) { return el(tLess, {std::move(a), std::move(b)}); }

    ProgramBuilder p;
    std::vector<Node> bodies;
};

TEST_F(EngineTest, WhileCountsAndStatementsAfterItRun) {
    p.add(Section::Global, {numberVar(0), numberVar(0)});
    mainBody({
        el(6, {el(7, {less(global(43, 0), num({18, 17}))}), el(8, {assign(0, add(global(43, 0), digit(1)))})}),
        assign(1, add(global(43, 0), digit(5))),
    });
    run();
    EXPECT_EQ(globalValue(0), 10);
    EXPECT_EQ(globalValue(1), 15);
}

TEST_F(EngineTest, ConstructDefaultsAndCounts) {
    // if without condition: then runs; while without condition: body never;
    // repeat -3: three times; repeat without count: never.
    p.add(Section::Global, {numberVar(0), numberVar(0), numberVar(0), numberVar(0)});
    auto bump = [](int32_t g) { return assign(g, add(global(43, g), digit(1))); };
    mainBody({
        el(2, {el(4, {bump(0)}), el(5, {bump(0), bump(0)})}),
        el(6, {el(8, {bump(1)})}),
        el(247, {el(248, {num({10, 20})}), el(8, {bump(2)})}),
        el(247, {el(8, {bump(3)})}),
    });
    run();
    EXPECT_EQ(globalValue(0), 1);
    EXPECT_EQ(globalValue(1), 0);
    EXPECT_EQ(globalValue(2), 3);
    EXPECT_EQ(globalValue(3), 0);
}

TEST_F(EngineTest, BreakEndsTheInnermostLoopAndOutsideALoopTheFunction) {
    p.add(Section::Global, {numberVar(0), numberVar(0)});
    auto bump = [](int32_t g) { return assign(g, add(global(43, g), digit(1))); };
    mainBody({
        // repeat 5 { bump; if (true) { break } }  -> 1
        el(247, {el(248, {digit(5)}), el(8, {bump(0), el(2, {el(4, {el(9)})})})}),
        bump(1),
        el(9),     // ends main
        bump(1),   // never runs
    });
    run();
    EXPECT_EQ(globalValue(0), 1);
    EXPECT_EQ(globalValue(1), 1);
}

TEST_F(EngineTest, RecursionBudgetRunsTwoHundredBodies) {
    // GLOBAL: count, f. f(depth): count += 1; if depth < 250 { f(depth + 1) }.
    const Node depthVar{43, {}, 0, 0, 6, p.real(0)};
    p.add(Section::Global, {numberVar(0), Node{47, {}, 0, 0, 3, 1}});
    // LOCAL: 0 main, 1 f, 2 iparam, 3 depth. PROGRAM: main's body 0..3, f's body 4.
    mainBody({global(47, 1, {local(43, 3, {digit(1)})})});
    p.add(Section::Local, {Node{47, {el(53, {depthVar})}, 0, 0, 4, 4}});
    const Node recurse = global(47, 1, {local(43, 3, {add(local(43, 3), digit(1))})});
    bodies.push_back(el(47, {assign(0, add(global(43, 0), digit(1))),
                             el(2, {el(3, {less(local(43, 3), num({19, 22, 17}))}), el(4, {recurse})})}));
    run();
    EXPECT_EQ(globalValue(0), 199);  // the main function's call is the first of the 200
    EXPECT_EQ(engine::recursionBudget, engine::initialRecursionBudget);
    EXPECT_EQ(values::numberStore.count(), 2);  // the two REAL items: every frame dropped
}

TEST_F(EngineTest, LocalOfAnotherFunctionBeyondTheStoreReadsEmptyAndWritesNowhere) {
    // f's body names g's first local, whose offset (10) reaches past every
    // entry of the number store while f runs: the compiler cannot place it
    // in f's frame, so it keeps the checked read and write.
    const int32_t zero = p.real(0);
    const Node var{43, {}, 0, 0, 6, zero};
    p.add(Section::Global, {var, Node{47, {}, 0, 0, 3, 1}, Node{47, {}, 0, 0, 3, 4}});
    // LOCAL: 0 main, 1 f, 2 its inputs, 3 n, 4 g, 5 its inputs, 6..15 g's locals.
    // PROGRAM: main's body 0..1, f's body 2..8, g's body 9.
    mainBody({global(47, 1)});
    p.add(Section::Local, {Node{47, {el(53, {var})}, 0, 0, 4, 2},
                           Node{47, {el(53, std::vector<Node>(10, var))}, 0, 0, 4, 9}});
    bodies.push_back(el(47, {local(43, 6, {digit(5)}), assign(0, add(local(43, 6), digit(7)))}));
    bodies.push_back(el(47, {}));
    run();
    EXPECT_EQ(globalValue(0), 7);
    EXPECT_LT(values::numberStore.count(), 10);  // the offset is indeed beyond the store
}

TEST_F(EngineTest, BodyOfTwoDefinitionsTakesTheSmallerFrame) {
    // f (three locals) and h (one) share one body, which names f's first
    // local (offset 3) and sets it to 5 first: through f it is f's local,
    // through h it lies just below the store's first entry, is set nowhere
    // and reads empty. The global is the store's one REAL entry.
    const int32_t zero = p.real(0);
    const Node var{43, {}, 0, 0, 6, zero};
    p.add(Section::Global, {var, Node{47, {}, 0, 0, 3, 1}, Node{47, {}, 0, 0, 3, 6}});
    // LOCAL: 0 main, 1 f, 2 its inputs, 3..5 its locals, 6 h, 7 its inputs, 8 its local.
    // PROGRAM: main's body 0..2, the shared body 3..9.
    mainBody({global(47, 2), global(47, 1)});
    p.add(Section::Local, {Node{47, {el(53, std::vector<Node>(3, var))}, 0, 0, 4, 3},
                           Node{47, {el(53, {var})}, 0, 0, 4, 3}});
    bodies.push_back(el(47, {local(43, 3, {digit(5)}), assign(0, add(global(43, 0), add(local(43, 3), digit(7))))}));
    run();
    EXPECT_EQ(globalValue(0), 19);  // through h 0 + (0 + 7), through f 7 + (5 + 7)
}

TEST_F(EngineTest, ListAssignmentWhoseOperandReadsTheSameList) {
    // list of size 3, increment 1: a := a + 5 stores into entry 0, the read
    // moves the index to 1 and the assignment's step to 2.
    const int32_t one = p.real(1);
    p.add(Section::Global, {el(56, {el(255, {digit(3)}), Node{257, {}, 0, 0, 6, one}, numberVar(7)}), numberVar(0)});
    // GLOBAL: 0 list, 1 size, 2 its digit, 3 increment, 4 a, 5 y.
    mainBody({global(43, 4, {add(global(43, 4), digit(5))}), Node{43, {Node{256, {}, 2, 4}}, 2, 5}});
    run();
    const int32_t first = loader::globals.at(4).valueIndex;
    EXPECT_EQ(values::numberStore[first], 12);
    EXPECT_EQ(values::numberStore[first + 1], 7);
    EXPECT_EQ(globalValue(5), 2);
}

TEST_F(EngineTest, CaseOfPicksTheMatchingBranchOrTheDefault) {
    p.add(Section::Global, {numberVar(2), numberVar(0), numberVar(9), numberVar(0)});
    auto caseOf = [](int32_t selector, int32_t target) {
        return el(11, {el(12, {global(43, selector)}),
                       el(13, {el(14, {digit(1)}), assign(target, digit(1))}),
                       el(13, {el(14, {digit(3)}), el(14, {digit(2)}), assign(target, digit(2))}),
                       el(15, {assign(target, digit(7)), assign(target, add(global(43, target), digit(1)))})});
    };
    mainBody({caseOf(0, 1), caseOf(2, 3)});
    run();
    EXPECT_EQ(globalValue(1), 2);
    EXPECT_EQ(globalValue(3), 8);
}

TEST_F(EngineTest, SwitchedOffAndBrokenReferencesCompileToNothing) {
    p.add(Section::Global, {numberVar(0)});
    Node off = assign(0, digit(5));
    off.flags = 16;
    mainBody({off, global(43, 99, {digit(6)}), local(43, 50, {digit(6)}), assign(0, add(global(43, 0), digit(1)))});
    run();
    EXPECT_EQ(globalValue(0), 1);
}

}  // namespace
}  // namespace kesto::testing
