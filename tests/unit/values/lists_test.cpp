/*
 * Checks how a list's index moves as it is read, and how a position or step is reduced to the
 * list's size. The rows fill a ListRecord directly, so no elements are involved. The value advance
 * returns is the index before the step, so each reads row begins with its start and the index left
 * at the end is checked separately.
 */
#include "values/lists.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kesto::values;

TEST(ListAccess, AdvanceWrapsBothWays) {
    struct Case { int32_t size, start, increment; std::vector<int32_t> reads; int32_t after; };
    const Case cases[] = {
        {3, 0, 1, {0, 1, 2, 0}, 1},
        {4, 0, -1, {0, 3, 2}, 1},
        {5, 2, 0, {2, 2}, 2},
        {5, 4, 7, {4, 1}, 3},  // 4+7=11 -> 1, 1+7=8 -> 3
        // Steps just below the size wrap once; the size itself and beyond
        // take the remainder.
        {5, 4, 4, {4, 3, 2}, 1},
        {5, 0, -4, {0, 1, 2}, 3},
        {5, 3, 5, {3, 3}, 3},
        {5, 3, -5, {3, 3}, 3},
        {1, 0, 1, {0, 0}, 0},
        {7, 6, INT32_MAX, {6, 0}, 1},  // 2^31 - 1 = 1 mod 7
        {7, 0, INT32_MIN, {0, 5}, 3},  // -2^31 = 5 mod 7
    };
    for (const Case& c : cases) {
        // The record takes the index first and the size second, unlike the row.
        ListRecord list{c.start, c.size, c.increment};
        for (int32_t expected : c.reads) EXPECT_EQ(advance(list), expected) << "size " << c.size;
        EXPECT_EQ(list.index, c.after);
    }
}

// The two setters reduce differently: the index wraps into 0..size-1, while the increment keeps
// the sign of the value. With size 5 and value -7 the remainder is -2, so the index becomes 3 and
// the increment stays -2.
TEST(ListAccess, SetIndexAndIncrementReduce) {
    struct Case { int32_t size, value, index, increment; };
    const Case cases[] = {
        {4, 10, 2, 2}, {4, -1, 3, -1}, {5, -1, 4, -1}, {5, 7, 2, 2}, {5, -7, 3, -2},
        {5, 5, 0, 0},  {5, -5, 0, 0},  {4, 6, 2, 2},   {4, -4, 0, 0}, {1, 123, 0, 0},
        {7, INT32_MIN, 5, -2},
    };
    for (const Case& c : cases) {
        ListRecord list{0, c.size, 0};
        setListIndex(list, c.value);
        setListIncrement(list, c.value);
        EXPECT_EQ(list.index, c.index) << c.size << " " << c.value;
        EXPECT_EQ(list.increment, c.increment) << c.size << " " << c.value;
    }
}
