// Randomized allocate / free / reallocate against a reference model: every
// live block keeps the bytes written into it, whatever else happens.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "host/memory.h"
#include "host/memory_inspect.h"

namespace {

using namespace kesto;
namespace inspect = kesto::mem::inspect;

struct LiveBlock {
    unsigned char* data;
    int32_t size;
    unsigned char seed;
};

unsigned char byteAt(const LiveBlock& b, int32_t i) { return static_cast<unsigned char>(b.seed + i * 31); }

void fill(const LiveBlock& b) {
    for (int32_t i = 0; i < b.size; ++i) b.data[i] = byteAt(b, i);
}

// First mismatching offset, or -1.
int32_t firstMismatch(const LiveBlock& b, int32_t upTo) {
    for (int32_t i = 0; i < upTo; ++i) {
        if (b.data[i] != byteAt(b, i)) return i;
    }
    return -1;
}

int32_t randomSize(std::mt19937& rng) {
    switch (rng() % 8) {
        case 0: return static_cast<int32_t>(rng() % 9);            // the tiniest class and <= 0 handling
        case 1: return static_cast<int32_t>(rng() % 20000);        // heap sizes
        case 2: return 2040 + static_cast<int32_t>(rng() % 20);    // around the heap-to-small threshold
        case 3: return 4090 + static_cast<int32_t>(rng() % 12);    // around the largest class
        default: return 1 + static_cast<int32_t>(rng() % 600);
    }
}

TEST(MemoryStress, RandomOperationsKeepEveryBlockIntact) {
    inspect::resetForTests();
    ASSERT_TRUE(mem::setUp());
    std::mt19937 rng(20240611);
    std::vector<LiveBlock> live;
    unsigned char nextSeed = 1;
    for (int step = 0; step < 60000; ++step) {
        unsigned op = rng() % 10;
        if (op < 4 || live.empty()) {
            int32_t size = randomSize(rng);
            auto* p = static_cast<unsigned char*>(mem::allocate(size));
            ASSERT_NE(p, nullptr);
            LiveBlock b{p, std::max(size, 1), nextSeed++};
            ASSERT_GE(inspect::blockSizeOf(p), b.size);
            fill(b);
            live.push_back(b);
        } else if (op < 7) {
            size_t k = rng() % live.size();
            ASSERT_EQ(firstMismatch(live[k], live[k].size), -1) << "step " << step;
            mem::release(live[k].data);
            live[k] = live.back();
            live.pop_back();
        } else {
            size_t k = rng() % live.size();
            LiveBlock& b = live[k];
            int32_t size = randomSize(rng);
            auto* q = static_cast<unsigned char*>(mem::reallocate(b.data, size));
            if (size <= 0) {
                ASSERT_EQ(q, nullptr);
                live[k] = live.back();
                live.pop_back();
                continue;
            }
            ASSERT_NE(q, nullptr);
            b.data = q;
            ASSERT_EQ(firstMismatch(b, std::min(b.size, size)), -1) << "step " << step;
            b.size = size;
            ASSERT_GE(inspect::blockSizeOf(q), size);
            fill(b);
        }
    }
    // A block handed out twice, or a list link written into a live block,
    // shows up as a corrupted pattern here.
    for (const LiveBlock& b : live) ASSERT_EQ(firstMismatch(b, b.size), -1);
    for (const LiveBlock& b : live) mem::release(b.data);
    EXPECT_EQ(inspect::heapBlockCount(), 1);  // the region map
    // With nothing live, only the classes' spare pages stay committed, and at
    // most one region is kept empty.
    int32_t spares = 0;
    for (int32_t size = 8; size <= 4096; size *= 2) spares += inspect::sparePage(size) != nullptr;
    int32_t pages = 0, emptyRegions = 0, regions = 0;
    for (int32_t n = 8; n <= 1926; ++n) {
        int32_t inUse = inspect::regionPagesInUse(inspect::regionAddress(n));
        if (inUse < 0) continue;
        ++regions;
        pages += inUse;
        emptyRegions += inUse == 0;
    }
    EXPECT_EQ(regions, inspect::reservedRegionCount());
    EXPECT_EQ(pages, spares);
    EXPECT_LE(emptyRegions, 1);
    inspect::resetForTests();
}

}  // namespace
