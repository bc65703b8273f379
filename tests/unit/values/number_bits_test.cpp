// Bit operations: the unsigned conversion of their operands (64-bit
// rounding, low 32 bits), folding, NOT and the one-bit rotations.
#include <gtest/gtest.h>

#include "number_case.h"

namespace kesto::testing {
namespace {

enum : int { And = 733, Or = 734, Xor = 735, Not = 736, RotateLeft = 738, RotateRight = 739 };

class BitsTest : public NumberHandlers, public ::testing::WithParamInterface<NumberCase> {};

// Results are whole numbers below 2^32, which a double holds exactly, so no row needs a tolerance.
TEST_P(BitsTest, Value) { expectNumber(runCase(GetParam()), GetParam()); }

// A single operand to And is converted but combined with nothing, so those rows show the
// conversion alone: 2^32 + 5 keeps 5, -1 becomes 4294967295, and NaN and 1e30 become 0. Results
// are read as unsigned, which is why setting the top bit gives 2147483648 and not a negative
// number. Rotation carries the bit that falls off to the other end: rotating 3 right moves its low
// bit to the top and leaves 1, giving 2^31 + 1, and rotating 2^31 left gives 1.
INSTANTIATE_TEST_SUITE_P(
    Table, BitsTest,
    ::testing::Values(
        NumberCase{"-1 and 255", And, {-1, 255}, 255}, NumberCase{"12 and 10 and 8", And, {12, 10, 8}, 8},
        NumberCase{"and of one operand: -1", And, {-1}, 4294967295.0},
        NumberCase{"and of one operand: 2^32 + 5", And, {4294967301.0}, 5},
        NumberCase{"and of one operand: 2.5 ties to 2", And, {2.5}, 2},
        NumberCase{"and of one operand: 3.5 ties to 4", And, {3.5}, 4},
        NumberCase{"and of one operand: NaN", And, {kNaN}, 0},
        NumberCase{"and of one operand: 1e30", And, {1e30}, 0},
        NumberCase{"and of one operand: -2^31", And, {-2147483648.0}, 2147483648.0},
        NumberCase{"1 or 2 or 4", Or, {1, 2, 4}, 7}, NumberCase{"or of 2^31 and 1", Or, {2147483648.0, 1}, 2147483649.0},
        NumberCase{"7 xor 5 xor 1", Xor, {7, 5, 1}, 3}, NumberCase{"xor with -1", Xor, {-1, 1}, 4294967294.0},
        NumberCase{"not 0", Not, {0}, 4294967295.0}, NumberCase{"not -1", Not, {-1}, 0},
        NumberCase{"not 4294967296", Not, {4294967296.0}, 4294967295.0},
        NumberCase{"rotate_left 2^31", RotateLeft, {2147483648.0}, 1},
        NumberCase{"rotate_left 3", RotateLeft, {3}, 6},
        NumberCase{"rotate_left -1", RotateLeft, {-1}, 4294967295.0},
        NumberCase{"rotate_right 1", RotateRight, {1}, 2147483648.0},
        NumberCase{"rotate_right 6", RotateRight, {6}, 3},
        NumberCase{"rotate_right 3", RotateRight, {3}, 2147483649.0}));

}  // namespace
}  // namespace kesto::testing
