// A number handler delivers its last combination in extended precision and
// the next handler takes it unrounded; what is kept (the first operand of a
// fold, the running result, a comparand, an integer operand) is a double.
// The expected values are computed here with long double.
#include <gtest/gtest.h>

#include <cmath>

#include "compiler/catalogue.h"
#include "number_expression.h"
#include "values/logic_functions.h"

namespace kesto::testing {
namespace {

using L = long double;

enum : int { Add = 39, Subtract = 40, Multiply = 41, Divide = 42, Power = 111 };
enum : int { Sin = 90, IntPart = 99, Sqrt = 102, Factorial = 103, Inc = 683 };
enum : int { Equal = 29, Greater = 33, Less = 34 };

Expr third() { return call(Divide, {num(1), num(3)}); }
// 2^-60: exact in extended precision, far below half an ulp of 1.
Expr tiny() { return call(Divide, {num(1), call(Power, {num(2), num(60)})}); }
const L kTiny = std::ldexp(1.0L, -60);
const L kThird = 1.0L / 3.0L;
const L kSum = L(0.1) + L(0.2);  // 0.1 + 0.2 unrounded

struct DeliveredCase {
    const char* what;
    Expr (*build)();
    L expected;  // exactly what the handler must deliver
};

void PrintTo(const DeliveredCase& c, std::ostream* os) { *os << c.what; }

class DeliveredTest : public NumberHandlers, public ::testing::WithParamInterface<DeliveredCase> {};

TEST_P(DeliveredTest, ValueAsDelivered) {
    const DeliveredCase& c = GetParam();
    const L v = runDelivered(c.build());
    EXPECT_EQ(v, c.expected) << c.what << ": " << double(v) << " vs " << double(c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Operators, DeliveredTest,
    ::testing::Values(
        DeliveredCase{"0.3 - (0.1 + 0.2)", [] { return call(Subtract, {num(0.3), call(Add, {num(0.1), num(0.2)})}); },
                      L(0.3) - kSum},
        DeliveredCase{"the sum itself", [] { return call(Add, {num(0.1), num(0.2)}); }, kSum},
        // Only the last combination stays unrounded; the running result is kept.
        DeliveredCase{"0.1 + 0.2 + 0.3", [] { return call(Add, {num(0.1), num(0.2), num(0.3)}); },
                      L(double(kSum)) + L(0.3)},
        // The first operand of a fold is kept as a double, later ones are not.
        DeliveredCase{"1/3 - 1/3", [] { return call(Subtract, {third(), third()}); }, L(double(kThird)) - kThird},
        DeliveredCase{"3 * (1/3)", [] { return call(Multiply, {num(3), third()}); }, 3.0L * kThird},
        DeliveredCase{"one-operand forms pass the value on", [] { return call(Subtract, {third()}); }, -kThird},
        DeliveredCase{"inc(1/3)", [] { return call(Inc, {third()}); }, kThird + 1.0L},
        DeliveredCase{"sqrt(1/3)", [] { return call(Sqrt, {third()}); }, std::sqrt(kThird)},
        DeliveredCase{"sin(1/3)", [] { return call(Sin, {third()}); }, std::sin(kThird)},
        DeliveredCase{"int_part(1 - 2^-60) truncates the unrounded value",
                      [] { return call(IntPart, {call(Subtract, {num(1), tiny()})}); }, 0.0L},
        // An integer operand is rounded to a double first: 2.5 + 2^-60 is
        // 2.5, which rounds to the even 2 (factorial 2), not to 3.
        DeliveredCase{"factorial(2.5 + 2^-60)", [] { return call(Factorial, {call(Add, {num(2.5), tiny()})}); },
                      2.0L}));

bool runLogic(int id, std::vector<Expr> operands) {
    namespace slot = compiler::slot;
    const int n = int(operands.size());
    const auto h = compiler::findForm(id, compiler::Context::Logic)
                       ->handlerAs<bool (*)()>(n == 1 ? slot::kOne : slot::kSeveral);
    std::vector<engine::Item> items(1);
    items[0].handler = engine::Handler(h);
    items[0].a = n - 1;
    for (Expr& o : operands) {
        o.items[0].jump = int32_t(o.items.size());  // the skip over a failed chain's rest
        items.insert(items.end(), o.items.begin(), o.items.end());
    }
    engine::ip = items.data() + 1;
    const bool r = items[0].handler.logic();
    EXPECT_EQ(static_cast<engine::Item*>(engine::ip), items.data() + items.size());
    return r;
}

class Comparisons : public NumberHandlers {
protected:
    static void SetUpTestSuite() {
        NumberHandlers::SetUpTestSuite();
        values::registerLogicFunctionHandlers();
    }
    static Expr sum() { return call(Add, {num(0.1), num(0.2)}); }
};

TEST_F(Comparisons, LaterOperandsAreComparedAsDelivered) {
    ASSERT_TRUE(L(0.30000000000000004) > kSum);
    EXPECT_TRUE(runLogic(Greater, {num(0.30000000000000004), sum()}));
    EXPECT_FALSE(runLogic(Equal, {num(0.30000000000000004), sum()}));
}

TEST_F(Comparisons, TheFirstOperandIsKeptAsADouble) {
    EXPECT_TRUE(runLogic(Equal, {sum(), num(0.30000000000000004)}));
    // 1 + 2^-60 is kept as 1, so the second pair compares 1 with 1 + 2^-60.
    EXPECT_TRUE(runLogic(Less, {num(1), call(Add, {num(1), tiny()}), call(Add, {num(1), tiny()})}));
}

TEST_F(Comparisons, OneOperandComparesTheUnroundedValueWithZero) {
    // 1 - (1 + 2^-60) is -2^-60 unrounded, 0 once rounded through a double.
    ASSERT_LT(1.0L - (1.0L + kTiny), 0.0L);
    EXPECT_TRUE(runLogic(Less, {call(Subtract, {num(1), call(Add, {num(1), tiny()})})}));
}

}  // namespace
}  // namespace kesto::testing
