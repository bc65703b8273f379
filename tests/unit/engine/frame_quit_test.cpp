// The program ending inside a call or a loop: whether the quit flag arrives
// while a call's arguments are evaluated or while its body runs, every
// frame is dropped whole, the arguments after the quit are not evaluated,
// and nothing after the call runs; a loop ends at its next check.
#include "compiler/catalogue.h"
#include "engine/items.h"
#include "platform/headless/virtual_clock.h"
#include "program_builder.h"

namespace kesto::testing {
namespace {

using compiler::Context;

constexpr int32_t tQuitting = 397, tCounted = 743;  // two number elements without operands
int evaluations = 0;
int rounds = 0;

engine::Number quitNow() {
    engine::flags |= engine::flagQuit;
    return 5;
}
engine::Number incrementOf() {
    ++rounds;
    return engine::runNumber() + 1;
}
engine::Number countedValue() {
    ++evaluations;
    return 7;
}

class FrameQuitTest : public ::testing::Test {
protected:
    void SetUp() override {
        compiler::attachHandler(tQuitting, Context::Number, compiler::slot::kMain, &quitNow);
        compiler::attachHandler(tCounted, Context::Number, compiler::slot::kMain, &countedValue);
        evaluations = 0;
        rounds = 0;
    }
    void TearDown() override {
        engine::resetFlow();
        platform::headless::resetVirtualClock();
    }

    static int32_t size(const Node& n) {
        int32_t s = 1;
        for (const Node& k : n.kids) s += size(k);
        return s;
    }
    // GLOBAL: 0 a number (the witness), 1 the function g.
    // LOCAL: 0 main; 1 g with iparam {x, y, t}, oparam {r} and a list of
    // size 3 {z}. PROGRAM: main's body, then g's body (a witness
    // assignment, then `gTail`).
    void build(std::vector<Node> mainStatements, std::vector<Node> gTail = {}) {
        const Node mainBody = el(47, std::move(mainStatements));
        p.add(Section::Global, {Node{43, {}, 0, 0, 6, p.real(0)}, Node{47, {}, 0, 0, 3, 1}});
        const Node x{43, {}, 0, 0, 6, p.real(1)}, y{43, {}, 0, 0, 6, p.real(2)};
        const Node t{51, {}, 0, 0, 7, 0}, r{43, {}, 0, 0, 6, p.real(3)};
        const Node list{56, {el(255, {digit(3)}), Node{43, {}, 0, 0, 6, p.real(4)}}};
        p.add(Section::Local, {Node{47, {}, 0, 0, 4, 0}});
        p.add(Section::Local, {Node{47, {el(53, {x, y, t}), el(54, {r}), list}, 0, 0, 4, size(mainBody)}});
        p.out.addText();
        reals = 5;
        std::vector<Node> gBody{global(43, 0, {digit(9)})};
        for (Node& n : gTail) gBody.push_back(std::move(n));
        p.add(Section::Program, {mainBody, el(47, std::move(gBody))});
    }
    // g(x: xArg, y: yArg): LOCAL 3 is x, 4 is y.
    static Node callG(Node xArg, Node yArg) {
        return global(47, 1, {local(43, 3, {std::move(xArg)}), local(43, 4, {std::move(yArg)})});
    }
    void expectFramesDropped() {
        EXPECT_EQ(values::numberStore.count(), reals);
        EXPECT_EQ(values::listStore.count(), 1);  // g's list template
        EXPECT_TRUE(engine::flags & engine::flagQuit);
        EXPECT_EQ(engine::recursionBudget, engine::initialRecursionBudget);
    }
    double witness() { return values::numberStore[loader::globals.at(0).valueIndex]; }

    ProgramBuilder p;
    int32_t reals = 0;
};

TEST_F(FrameQuitTest, QuitInAnArgumentSkipsTheLaterArgumentsAndTheBody) {
    build({callG(el(tQuitting), el(tCounted)), global(43, 0, {digit(4)})});
    p.run();
    expectFramesDropped();
    EXPECT_EQ(evaluations, 0);
    EXPECT_EQ(witness(), 0);
}

TEST_F(FrameQuitTest, QuitInANestedCallsArgumentDropsBothFrames) {
    // g(x: g(x: quit, y: counted), y: counted)
    build({callG(callG(el(tQuitting), el(tCounted)), el(tCounted))});
    p.run();
    expectFramesDropped();
    EXPECT_EQ(evaluations, 0);
}

TEST_F(FrameQuitTest, QuitInTheBodyEndsItAndDropsTheFrame) {
    // g's body: witness = 9; x = quit; witness = 4 (never).
    build({callG(el(tCounted), el(tCounted)), global(43, 0, {digit(2)})},
          {local(43, 3, {el(tQuitting)}), global(43, 0, {digit(4)})});
    p.run();
    expectFramesDropped();
    EXPECT_EQ(evaluations, 2);
    EXPECT_EQ(witness(), 9);
}

TEST_F(FrameQuitTest, QuitDuringALoopInACallEndsItWithinOneTick) {
    // The engine's own pump takes a timer message every 50 rounds; the quit
    // message is due after 3 ticks. g's body: a million rounds of
    // x = x + 1, then witness = 4 (never).
    platform::headless::resetVirtualClock();
    platform::headless::setQuitAfterTicks(3);
    const Node bump = local(43, 3, {el(683, {local(43, 3)})});
    build({callG(digit(0), digit(0)), global(43, 0, {digit(2)})},
          {el(247, {el(248, {num({18, 17, 17, 17, 17, 17, 17})}), el(8, {bump})}),
           global(43, 0, {digit(4)})});
    compiler::attachHandler(683, Context::Number, compiler::slot::kMain, &incrementOf);
    p.run();
    expectFramesDropped();
    EXPECT_EQ(rounds, 150);
    EXPECT_EQ(witness(), 9);
}

}  // namespace
}  // namespace kesto::testing
