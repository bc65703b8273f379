/*
 * Checks a pool that hands out records by index, grows in blocks of 40 and chains freed slots for
 * reuse. The tests allocate, write through pool[i], release and allocate again, so the order of
 * the returned indices reveals the order of the free list.
 */
#include "values/record_pool.h"

#include <gtest/gtest.h>

#include "values/text.h"

using kesto::values::RecordPool;
using kesto::values::Text;

namespace {
// The tests never call setOwnIndex, yet expect both index fields to hold the slot number after
// allocate().
struct ControlRecord {
    int32_t link = 0;
    int32_t index = -1;
    int32_t alsoIndex = -1;
    Text caption;  // empty in a fresh record
    double value = 0;
    void setOwnIndex(int32_t i) { index = alsoIndex = i; }
};
}  // namespace

TEST(RecordPool, ReusesFreedRecordsFirstAndIgnoresDoubleRelease) {
    RecordPool<ControlRecord> pool;
    EXPECT_EQ(pool.allocate(), 0);
    EXPECT_EQ(pool.allocate(), 1);
    EXPECT_EQ(pool.allocate(), 2);
    EXPECT_EQ(pool.capacity(), 40);
    pool[1].caption = "OK";
    pool[1].value = 5;
    pool.release(1);
    // Chaining slot 1 twice would later give the same record to two users.
    pool.release(1);  // no effect the second time
    EXPECT_EQ(pool.inUse(), 2);
    const int32_t again = pool.allocate();
    EXPECT_EQ(again, 1);
    EXPECT_EQ(pool[1].index, 1);
    EXPECT_EQ(pool[1].alsoIndex, 1);
    EXPECT_TRUE(pool[1].caption.isEmpty());  // fields start empty again
    EXPECT_EQ(pool[1].value, 0);
    EXPECT_EQ(pool.allocate(), 3);  // then the free list in increasing order
}

TEST(RecordPool, GrowsByFortyKeepingRecords) {
    RecordPool<ControlRecord> pool;
    for (int i = 0; i < 41; ++i) {
        const int32_t r = pool.allocate();
        ASSERT_EQ(r, i);
        // The letters repeat every 26 records: 25 gives 'z' and 40 gives 'o'.
        pool[r].caption = Text::fromChar(uint8_t('a' + i % 26));
    }
    EXPECT_EQ(pool.capacity(), 80);
    EXPECT_TRUE(pool[25].caption.equals("z"));
    EXPECT_TRUE(pool[40].caption.equals("o"));
    pool.release(7);
    pool.release(30);
    EXPECT_EQ(pool.allocate(), 30);  // the most recently released first
    EXPECT_EQ(pool.allocate(), 7);
    EXPECT_EQ(pool.allocate(), 41);
    pool.clear();
    EXPECT_EQ(pool.capacity(), 0);
    EXPECT_EQ(pool.allocate(), 0);
}
