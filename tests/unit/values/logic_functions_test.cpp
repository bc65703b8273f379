// The identity comparison that the media types attach to their "same"
// elements, run here on texts (also shared, copy-on-write records): copies
// are the same, equal content made separately is not, a changed copy is
// not, and a failing chain jumps over the operands it has not run.
#include <gtest/gtest.h>

#include <vector>

#include "engine/items.h"
#include "values/logic_functions.h"
#include "values/text.h"

namespace kesto::values {

// What the template asks of a shared type, here for texts.
bool sameRecord(const Text& a, const Text& b) { return a.sharesBlockWith(b); }
bool isEmptyRecord(const Text& v) { return v.usesStaticEmpty(); }

namespace {

std::vector<Text> operands;
int evaluated = 0;

void operandText(Text& out) {
    out = operands[size_t(engine::self().a)];
    ++evaluated;
}

// Header item, one single-item operand per text (with the distance to the
// end of the list in its jump, as the compiler leaves it), then a sentinel
// that must be where ip stops.
class SameRecordTest : public ::testing::Test {
protected:
    bool run(std::vector<Text> values) {
        operands = std::move(values);
        evaluated = 0;
        const int32_t n = int32_t(operands.size());
        items_.assign(size_t(n) + 2, engine::Item{});
        items_[0].a = n - 1;
        for (int32_t k = 0; k < n; ++k) {
            engine::Item& it = items_[size_t(k) + 1];
            it.handler = engine::Handler(&operandText);
            it.a = k;
            it.jump = n - k;
        }
        engine::ip = &items_[1];
        const bool result = n == 1 ? sameOne<Text>() : sameSeveral<Text>();
        EXPECT_EQ(static_cast<engine::Item*>(engine::ip), &items_[size_t(n) + 1]) << "ip must end after the operands";
        operands.clear();
        return result;
    }
    std::vector<engine::Item> items_;
};

TEST_F(SameRecordTest, OneOperandIsTheEmptyRecord) {
    EXPECT_TRUE(run({Text()}));
    EXPECT_FALSE(run({Text::fromChars("a", 1)}));
}

TEST_F(SameRecordTest, CopiesAreTheSameUntilOneChanges) {
    const Text original = Text::fromChars("icon", 4);
    Text copy = original;
    EXPECT_TRUE(run({original, copy, Text(copy)}));
    EXPECT_EQ(evaluated, 3);

    copy.appendChar('!');
    EXPECT_FALSE(run({original, copy}));
}

TEST_F(SameRecordTest, EqualContentMadeSeparatelyIsNotTheSame) {
    EXPECT_FALSE(run({Text::fromChars("icon", 4), Text::fromChars("icon", 4)}));
}

// Every operand is compared with the first, not with its neighbour.
TEST_F(SameRecordTest, ComparesWithTheFirst) {
    const Text a = Text::fromChars("a", 1);
    const Text b = Text::fromChars("b", 1);
    EXPECT_FALSE(run({a, b, b}));
    EXPECT_EQ(evaluated, 2);  // the third is jumped over
}

TEST_F(SameRecordTest, FailureAtTheLastOperandJumpsNowhere) {
    const Text a = Text::fromChars("a", 1);
    EXPECT_FALSE(run({a, a, a, Text::fromChars("a", 1)}));
    EXPECT_EQ(evaluated, 4);
}

}  // namespace
}  // namespace kesto::values
