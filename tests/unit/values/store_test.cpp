/*
 * Exercises a growable array of values: the capacities it reaches, the index an append returns,
 * what access past the end does, and how many element objects stay alive. Doubles serve for the
 * arithmetic, and a type that counts its own constructions and destructions serves for ownership.
 * That count is one global, so a test that reads it first sets it to 0 and closes the store's
 * scope before expecting 0 again.
 */
#include "values/store.h"

#include <gtest/gtest.h>

using kesto::values::ValueStore;

namespace {
// A counted handle stands in for the shared records: it checks that the
// store owns exactly one reference per entry.
int liveHandles = 0;
struct Counted {
    int value = 0;
    Counted() { ++liveHandles; }
    explicit Counted(int v) : value(v) { ++liveHandles; }
    Counted(const Counted& o) : value(o.value) { ++liveHandles; }
    // Assignment overwrites an object that is already counted, so the number of live objects stays
    // the same.
    Counted& operator=(const Counted&) = default;
    ~Counted() { --liveHandles; }
};
}  // namespace

TEST(ValueStore, GrowthDoublesFromFirstCapacity) {
    ValueStore<double> numbers;
    for (int i = 0; i < 512; ++i) numbers.appendValue(i);
    EXPECT_EQ(numbers.capacity(), 512);
    numbers.appendValue(512);
    EXPECT_EQ(numbers.capacity(), 1024);
    for (int i = 0; i < 513; ++i) ASSERT_EQ(numbers[i], i);

    ValueStore<uint8_t> logic;
    logic.appendValue(1);
    // 4096 one-byte values take as much room as 512 doubles of eight bytes, so the first capacity
    // depends on the element size.
    EXPECT_EQ(logic.capacity(), 4096);
}

TEST(ValueStore, CopiesEmptiesAndOutOfRange) {
    ValueStore<double> s;
    s.appendValue(7);
    EXPECT_EQ(s.appendCopy(0), 1);
    EXPECT_EQ(s[1], 7);
    EXPECT_EQ(s.appendCopy(s.count()), 2);  // index == count before the append: empty
    EXPECT_EQ(s[2], 0);
    EXPECT_EQ(s.appendCopies(0, 3), 3);
    EXPECT_EQ(s.count(), 6);
    EXPECT_EQ(s.appendCopies(0, -4), 6);  // n <= 1 still adds one
    EXPECT_EQ(s.count(), 7);
    EXPECT_EQ(s.get(100), 0);
    s.set(100, 5);  // ignored
    EXPECT_EQ(s.count(), 7);
    s.removeLast(100);
    EXPECT_EQ(s.count(), 0);
}

TEST(ValueStore, ManyCopiesGrowAsSingleAppendsWould) {
    ValueStore<double> many, single;
    many.appendValue(3);
    single.appendValue(3);
    // The result is the index of the first copy, which is 1 because the original holds index 0.
    EXPECT_EQ(many.appendCopies(0, 5000), 1);
    for (int i = 0; i < 5000; ++i) single.appendCopy(0);
    EXPECT_EQ(many.count(), single.count());
    EXPECT_EQ(many.capacity(), single.capacity());
    for (int i = 0; i < many.count(); ++i) ASSERT_EQ(many[i], 3);
    liveHandles = 0;
    {
        ValueStore<Counted> s;
        s.appendValue(Counted(2));
        s.appendCopies(0, 3000);  // across growth: one reference per entry
        EXPECT_EQ(liveHandles, 3001);
        EXPECT_EQ(s[3000].value, 2);
    }
    EXPECT_EQ(liveHandles, 0);
}

TEST(ValueStore, OwnsOneReferencePerEntry) {
    liveHandles = 0;
    {
        ValueStore<Counted> s;
        s.appendValue(Counted(1));
        for (int i = 0; i < 3000; ++i) s.appendCopy(0);  // grows twice; self-copy across moves
        EXPECT_EQ(liveHandles, 3001);
        EXPECT_EQ(s[3000].value, 1);
        s.removeLast(1000);
        EXPECT_EQ(liveHandles, 2001);
        s.resize(10);
        EXPECT_EQ(liveHandles, 10);
        s.resize(5000);
        // The 5000 entries come with at least 1024 spare places, 6024 in all, and the next
        // multiple of 1024 is 6144.
        EXPECT_GE(s.capacity(), 5000 + 1024);
        EXPECT_EQ(s.capacity() % 1024, 0);
        EXPECT_EQ(liveHandles, 5000);
    }
    EXPECT_EQ(liveHandles, 0);
}
