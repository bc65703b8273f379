// Builds number expressions as item sequences the way the compiler lays
// them out (handler item, then its operands depth first) from the handlers
// attached in the catalogue, and runs them. Running checks that the
// expression consumed exactly its own items.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "compiler/catalogue.h"
#include "engine/handlers.h"
#include "engine/items.h"
#include "values/number_functions.h"

namespace kesto::testing {

struct Expr {
    std::vector<engine::Item> items;
};

inline Expr num(double v) {
    engine::Item it;
    it.handler = engine::Handler(&engine::hNumberConstant);
    it.setConstant(v);
    return Expr{{it}};
}

// The element `id` in the number context with the given operands, laid out
// by its compile pattern; an empty Expr when the element has no handler for
// that shape (it would not compile).
inline Expr call(int id, std::vector<Expr> operands = {}) {
    using compiler::Pattern;
    namespace slot = compiler::slot;
    const compiler::Form* form = compiler::findForm(id, compiler::Context::Number);
    if (!form) return {};
    const int n = int(operands.size());
    int handlerSlot = slot::kMain;
    int32_t a = 0;
    if (form->pattern == Pattern::Block) {
        if (n == 0) return {};
        handlerSlot = n == 1 ? slot::kOne : slot::kSeveral;
        a = n - 1;
    } else if (form->pattern == Pattern::Operand && n == 0) {
        handlerSlot = slot::kWithoutOperand;
    }
    const auto h = form->handlerAs<engine::Number (*)()>(handlerSlot);
    if (!h) return {};
    engine::Item head;
    head.handler = engine::Handler(h);
    head.a = a;
    Expr e{{head}};
    for (const Expr& o : operands) e.items.insert(e.items.end(), o.items.begin(), o.items.end());
    return e;
}

// The value as the handler delivers it, before anything keeps it.
inline engine::Number runDelivered(Expr e) {
    EXPECT_FALSE(e.items.empty()) << "the expression does not compile";
    if (e.items.empty()) return 0;
    engine::Item* first = e.items.data();
    engine::ip = first + 1;
    const engine::Number v = first->handler.number();
    EXPECT_EQ(static_cast<engine::Item*>(engine::ip), first + e.items.size()) << "operands not consumed exactly once";
    return v;
}

// The value as a variable would keep it.
inline double run(Expr e) { return static_cast<double>(runDelivered(std::move(e))); }

// The handlers are attached once per test program.
class NumberHandlers : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        values::registerNumberHandlers();
        values::buildFactorialTable();
    }
};

}  // namespace kesto::testing
