// Memory manager: size classes, reallocation rules, page and region caches,
// invalid pointers, fallback to the heap and exhaustion.
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/locale.h"
#include "host/memory.h"
#include "host/memory_inspect.h"
#include "host/out_of_memory.h"

namespace {

using namespace kesto;
namespace inspect = kesto::mem::inspect;

// What /proc/self/maps says about an address: "rw", "--" (reserved but not
// accessible) or "unmapped". Independent of the manager's own bookkeeping.
std::string protectionAt(const void* address) {
    auto a = reinterpret_cast<uintptr_t>(address);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream in(line);
        uintptr_t lo = 0, hi = 0;
        char dash = 0;
        std::string perms;
        in >> std::hex >> lo >> dash >> hi >> perms;
        // The end of a range is exclusive. With a line "1000-3000 ---p", address 2fff gives "--",
        // while 3000 belongs to a later line.
        if (a >= lo && a < hi) return perms.substr(0, 2);
    }
    return "unmapped";
}

// Clears the low 12 bits to get the start of the 4096-byte page: 0x12345 becomes 0x12000.
char* page(void* p) { return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t{4095}); }

// The reset before setUp makes every test start with one empty region, number 8, which the tests
// below rely on for region numbers and page counts. The locale is reset too, because it chooses
// the language of the exhaustion message.
class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        inspect::resetForTests();
        host::resetLocaleForTests();
        ASSERT_TRUE(mem::setUp());
    }
    void TearDown() override { inspect::resetForTests(); }
};

TEST_F(MemoryTest, SetUpReservesTheFirstRegionAsSpare) {
    EXPECT_EQ(inspect::reservedRegionCount(), 1);
    void* region = inspect::regionAddress(8);
    EXPECT_EQ(inspect::spareRegion(), region);
    EXPECT_EQ(protectionAt(region), "rw");  // the descriptor page
    // Beyond the descriptor page the region is only reserved; a page becomes accessible when a
    // size class takes it.
    EXPECT_EQ(protectionAt(static_cast<char*>(region) + 4096), "--");
    EXPECT_TRUE(mem::setUp());  // a second call changes nothing
    EXPECT_EQ(inspect::reservedRegionCount(), 1);
}

TEST_F(MemoryTest, SizesMapToTheirClassOrToTheHeap) {
    struct Case {
        int32_t size;
        bool small;
        int32_t blockSize;
    };
    // Up to 4096 bytes the size rounds up to a power of two, with 8 as the smallest class, which
    // also serves zero and negative sizes. Above that the heap rounds up to a multiple of 256:
    // 4097 becomes 17 * 256 = 4352, and 5000 becomes 20 * 256 = 5120.
    const Case cases[] = {
        {-5, true, 8},     {0, true, 8},      {1, true, 8},       {8, true, 8},       {9, true, 16},
        {33, true, 64},    {129, true, 256},  {2048, true, 2048}, {2049, true, 4096}, {4096, true, 4096},
        {4097, false, 4352}, {5000, false, 5120}, {8192, false, 8192}, {1000000, false, 1000192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        void* p = mem::allocate(c.size);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(inspect::isSmallBlockAddress(p), c.small);
        EXPECT_EQ(inspect::blockSizeOf(p), c.blockSize);
        if (c.small) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.blockSize, 0u);
        }
        // Writes only the requested bytes, since AddressSanitizer builds poison the rest of the
        // block. Sizes of zero or less write one byte; cast directly, -5 would become a huge
        // length.
        std::memset(p, 0xA5, static_cast<size_t>(c.size > 0 ? c.size : 1));
        mem::release(p);
    }
}

TEST_F(MemoryTest, A4096BlockFillsAWholePage) {
    void* a = mem::allocate(4096);
    void* b = mem::allocate(4096);
    EXPECT_EQ(page(a), a);
    EXPECT_EQ(page(b), b);
    EXPECT_NE(a, b);
    // The descriptor page isn't counted, so two one-page blocks in a fresh region give 2.
    EXPECT_EQ(inspect::regionPagesInUse(a), 2);
    std::memset(a, 1, 4096);
    std::memset(b, 2, 4096);
    EXPECT_EQ(static_cast<unsigned char*>(a)[4095], 1);
}

TEST_F(MemoryTest, SmallReallocationKeepsOrMovesTheBlock) {
    struct Case {
        int32_t from;
        int32_t to;
        bool sameBlock;
        int32_t newBlockSize;
    };
    // A block stays in place while the new size fits and is more than a quarter of the block: 64
    // to 17 stays, 64 to 16 moves. The 8-byte class is the exception, as there is no smaller one
    // to move to, so 8 to 1 stays.
    const Case cases[] = {
        {64, 20, true, 64},     {64, 17, true, 64},  {64, 16, false, 16}, {64, 64, true, 64},
        {64, 65, false, 128},   {8, 1, true, 8},     {16, 8, true, 16},   {16, 4, false, 8},
        {4096, 1025, true, 4096}, {4096, 1024, false, 1024}, {2048, 5000, false, 5120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
        auto* p = static_cast<unsigned char*>(mem::allocate(c.from));
        for (int32_t i = 0; i < c.from; ++i) p[i] = static_cast<unsigned char>(i * 7 + 3);
        auto* q = static_cast<unsigned char*>(mem::reallocate(p, c.to));
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q == p, c.sameBlock);
        EXPECT_EQ(inspect::blockSizeOf(q), c.newBlockSize);
        // Only the shorter of the two sizes is carried over; bytes gained by growing have no
        // promised content.
        for (int32_t i = 0; i < std::min(c.from, c.to); ++i) ASSERT_EQ(q[i], static_cast<unsigned char>(i * 7 + 3)) << i;
        if (!c.sameBlock) {
            EXPECT_EQ(inspect::blockSizeOf(p), -1);  // the old block was freed
        }
        mem::release(q);
    }
}

TEST_F(MemoryTest, HeapReallocationFollowsTheSizeThresholds) {
    struct Case {
        int32_t to;
        bool small;
        int32_t blockSize;
    };
    // A heap block moves to a size class only at 2048 bytes or less. A size of 2049 stays on the
    // heap with 9 * 256 = 2304 bytes, although a new allocation of 2049 would get a small block of
    // 4096.
    const Case cases[] = {{300, true, 512}, {2048, true, 2048}, {2049, false, 2304}, {3000, false, 3072},
                          {9000, false, 9216}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        auto* p = static_cast<unsigned char*>(mem::allocate(5000));
        // The period of 251 doesn't divide 256 or the page size, so data copied from an offset
        // shifted by a whole page would not match.
        for (int32_t i = 0; i < 5000; ++i) p[i] = static_cast<unsigned char>(i % 251);
        auto* q = static_cast<unsigned char*>(mem::reallocate(p, c.to));
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(inspect::isSmallBlockAddress(q), c.small);
        EXPECT_EQ(inspect::blockSizeOf(q), c.blockSize);
        for (int32_t i = 0; i < std::min(5000, c.to); ++i) ASSERT_EQ(q[i], i % 251) << i;
        mem::release(q);
    }
    EXPECT_EQ(inspect::heapBlockCount(), 1);  // only the region map is left
}

TEST_F(MemoryTest, ReallocateEdgeOperands) {
    void* fresh = mem::reallocate(nullptr, 40);
    EXPECT_EQ(inspect::blockSizeOf(fresh), 64);
    // Null with size 0 gives null and no block, whereas allocate(0) returns a block of 8 bytes.
    EXPECT_EQ(mem::reallocate(nullptr, 0), nullptr);
    EXPECT_EQ(mem::reallocate(fresh, 0), nullptr);
    EXPECT_EQ(inspect::blockSizeOf(fresh), -1);  // freed
    void* big = mem::allocate(6000);
    EXPECT_EQ(mem::reallocate(big, -1), nullptr);
    // The count of 1 is the region map, which itself lives on the heap, so the 6000-byte block was
    // freed by the negative size.
    EXPECT_EQ(inspect::heapBlockCount(), 1);
}

TEST_F(MemoryTest, PointersThatAreNotLiveBlocksAreIgnored) {
    auto* p = static_cast<char*>(mem::allocate(64));
    auto* other = static_cast<char*>(mem::allocate(64));
    std::memset(p, 'p', 64);
    char* region = static_cast<char*>(inspect::regionAddress(8));
    const std::vector<char*> invalid = {
        p + 8,           // inside a live block
        p + 63,          // its last byte
        region + 16,     // the descriptor page
        page(p) + 4096,  // a page never committed
    };
    for (char* bad : invalid) {
        mem::release(bad);
        // A null result here means the pointer was refused; unlike a null pointer, an invalid one
        // doesn't lead to a new block.
        EXPECT_EQ(mem::reallocate(bad, 10), nullptr);
    }
    EXPECT_EQ(inspect::blockSizeOf(p), 64);
    EXPECT_EQ(p[8], 'p');
    // No invalid free entered the free list: new blocks never overlap p.
    for (int i = 0; i < 100; ++i) {
        // A page holds 4096 / 64 = 64 blocks, so 100 allocations use up the 62 free ones beside p
        // and other and go on to a second page. A wrongly freed address in p's page would turn up
        // on the way.
        auto* q = static_cast<char*>(mem::allocate(64));
        EXPECT_TRUE(q + 64 <= p || q >= p + 64);
    }
    mem::release(nullptr);
    mem::release(other);
}

TEST_F(MemoryTest, HeapBlockInteriorPointerIsIgnored) {
    auto* p = static_cast<char*>(mem::allocate(10000));
    std::memset(p, 'h', 10000);
    int32_t before = inspect::heapBlockCount();
    mem::release(p + 64);
    // The free must start at the block's first byte, so a pointer 64 bytes in changes neither the
    // count nor the size of the block.
    EXPECT_EQ(inspect::heapBlockCount(), before);
    EXPECT_EQ(inspect::blockSizeOf(p), 10240);
    mem::release(p);
    EXPECT_EQ(inspect::heapBlockCount(), before - 1);
}

// One page of the 8-byte class holds 512 blocks.
TEST_F(MemoryTest, EmptyPageStaysAsSpareUntilASecondPageEmpties) {
    std::vector<void*> first, second;
    for (int i = 0; i < 512; ++i) first.push_back(mem::allocate(8));
    for (int i = 0; i < 512; ++i) second.push_back(mem::allocate(8));
    char* page1 = page(first[0]);
    char* page2 = page(second[0]);
    // Relies on the fresh fixture: the first 512 blocks fill one page exactly and the next 512
    // fill another. The page-by-page releases below need this split.
    ASSERT_EQ(page(first[511]), page1);
    ASSERT_EQ(page(second[511]), page2);
    ASSERT_NE(page1, page2);
    EXPECT_EQ(inspect::sparePage(8), nullptr);
    int32_t pages = inspect::regionPagesInUse(page1);

    for (void* p : first) mem::release(p);
    EXPECT_EQ(inspect::sparePage(8), page1);
    EXPECT_EQ(protectionAt(page1), "rw");
    // A spare page stays committed and still counts as in use in its region.
    EXPECT_EQ(inspect::regionPagesInUse(page1), pages);

    for (void* p : second) mem::release(p);
    EXPECT_EQ(inspect::sparePage(8), page2);
    EXPECT_EQ(protectionAt(page2), "rw");
    // A class keeps one spare page, the one emptied last; the earlier spare is given back and
    // leaves the region's count.
    EXPECT_EQ(protectionAt(page1), "--");  // decommitted
    EXPECT_EQ(inspect::regionPagesInUse(page1), pages - 1);

    // The released page's blocks left the free list: new blocks come from page 2.
    void* again = mem::allocate(8);
    EXPECT_EQ(page(again), page2);
    // Taking a block from the spare page ends its spare state, so the class has none until a page
    // empties again.
    EXPECT_EQ(inspect::sparePage(8), nullptr);
}

TEST_F(MemoryTest, RepeatedAllocateAndFreeReusesTheSparePage) {
    void* p = mem::allocate(100);
    char* pg = page(p);
    mem::release(p);
    // Each round empties the page and fills it again. Because the empty page is kept as the spare
    // of the 128-byte class, the same page serves all 1000 rounds.
    for (int i = 0; i < 1000; ++i) {
        void* q = mem::allocate(100);
        ASSERT_EQ(page(q), pg);
        mem::release(q);
    }
    EXPECT_EQ(inspect::sparePage(128), pg);
}

// The 4096-byte class has one block per page, so each region holds 255 of them.
TEST_F(MemoryTest, EmptyRegionIsCachedAndASecondEmptyRegionReleasesTheFirst) {
    std::vector<void*> blocks;
    for (int i = 0; i < 2 * 255 + 1; ++i) blocks.push_back(mem::allocate(4096));
    // Blocks 0 to 254 fill region 8, 255 to 509 fill region 9, and block 510 is alone in region
    // 10.
    ASSERT_EQ(inspect::regionNumberOf(blocks[0]), 8);
    ASSERT_EQ(inspect::regionNumberOf(blocks[255]), 9);
    ASSERT_EQ(inspect::regionNumberOf(blocks[510]), 10);
    EXPECT_EQ(inspect::reservedRegionCount(), 3);
    EXPECT_EQ(inspect::spareRegion(), nullptr);
    void* region9 = inspect::regionAddress(9);
    void* region10 = inspect::regionAddress(10);

    mem::release(blocks[510]);  // becomes the class's spare page: region 10 keeps it
    EXPECT_EQ(inspect::regionPagesInUse(region10), 1);
    // Freeing block 255 makes its page the spare and pushes out block 510's page, which empties
    // region 10. Each later free pushes out the page before it, so at the end only block 509's
    // page is left in region 9.
    for (int i = 255; i < 510; ++i) mem::release(blocks[i]);
    EXPECT_EQ(inspect::spareRegion(), region10);  // emptied first, cached
    EXPECT_EQ(inspect::regionPagesInUse(region9), 1);  // its last page is now the spare
    EXPECT_EQ(inspect::reservedRegionCount(), 3);

    mem::release(blocks[0]);  // releases region 9's last page: region 9 empties
    EXPECT_EQ(inspect::spareRegion(), region9);
    EXPECT_EQ(inspect::reservedRegionCount(), 2);
    // Only one empty region is cached, so region 9 takes the place of region 10, whose address
    // range is unmapped as a whole.
    EXPECT_EQ(protectionAt(region10), "unmapped");
    EXPECT_EQ(inspect::regionNumberOf(region10), -1);
    EXPECT_EQ(protectionAt(region9), "rw");

    // New pages come from the cached region, which then is no longer spare.
    void* a = mem::allocate(4096);  // the class's spare page in region 8
    // Region 8 is full again once a has taken the spare page, so this block needs a page from the
    // cached region 9.
    void* b = mem::allocate(4096);
    EXPECT_EQ(inspect::regionNumberOf(a), 8);
    EXPECT_EQ(inspect::regionNumberOf(b), 9);
    EXPECT_EQ(inspect::spareRegion(), nullptr);
}

TEST_F(MemoryTest, RegionAddressTakenByAnotherMappingIsSkipped) {
    std::vector<void*> blocks;
    // Fills region 8 so that the next page needs a new region, whose first candidate is number 9.
    for (int i = 0; i < 255; ++i) blocks.push_back(mem::allocate(4096));
    void* foreign = mmap(inspect::regionAddress(9), 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE,
                         -1, 0);
    // Kernels that don't know MAP_FIXED_NOREPLACE take the address as a hint and may map
    // elsewhere, so the result is compared with the wanted address and not only with MAP_FAILED.
    ASSERT_EQ(foreign, inspect::regionAddress(9));
    void* next = mem::allocate(4096);
    EXPECT_EQ(inspect::regionNumberOf(next), 10);
    EXPECT_EQ(inspect::regionNumberOf(foreign), -1);
    mem::release(next);
    munmap(foreign, 4096);
}

TEST_F(MemoryTest, SmallBlockExhaustionFallsBackToTheHeap) {
    inspect::failPageCommit(true);
    void* p = mem::allocate(100);
    EXPECT_FALSE(inspect::isSmallBlockAddress(p));
    // The heap's rounding applies, so 100 bytes take 256 and not the 128 of the size class.
    EXPECT_EQ(inspect::blockSizeOf(p), 256);
    inspect::failPageCommit(false);

    std::vector<void*> fill;
    // p lives on the heap, so 255 blocks of one page each fill region 8 exactly. The next one
    // needs a new region, and that is the step made to fail.
    for (int i = 0; i < 255; ++i) fill.push_back(mem::allocate(4096));
    inspect::failRegionReservation(true);
    void* q = mem::allocate(4096);
    EXPECT_FALSE(inspect::isSmallBlockAddress(q));
    EXPECT_EQ(inspect::blockSizeOf(q), 4096);
    inspect::failRegionReservation(false);
    mem::release(p);
    mem::release(q);
}

TEST_F(MemoryTest, SetUpFailsWhenTheHeapCannotHoldTheMap) {
    // The fixture has already set up the manager, and a second setUp changes nothing, so the
    // failure can only show after a reset. The last call shows that a failed setup can be
    // repeated.
    inspect::resetForTests();
    inspect::failHeap(true);
    EXPECT_FALSE(mem::setUp());
    inspect::failHeap(false);
    EXPECT_TRUE(mem::setUp());
}

TEST_F(MemoryTest, ShutDownDestroysTheHeapAndLaterFreesAreHarmless) {
    void* big = mem::allocate(100000);
    void* small = mem::allocate(10);
    mem::shutDown();
    // The count drops to 0 because the region map goes with the heap. Later calls find no live
    // block for either pointer and ignore it.
    EXPECT_EQ(inspect::heapBlockCount(), 0);
    mem::release(big);
    mem::release(small);
    EXPECT_EQ(mem::reallocate(small, 20), nullptr);
}

TEST_F(MemoryTest, AllocatorServesStandardContainers) {
    std::vector<int, mem::Allocator<int>> v;
    for (int i = 0; i < 5000; ++i) v.push_back(i);
    EXPECT_EQ(v[4999], 4999);
    // 5000 ints take at least 20000 bytes and lie on the heap, while the three ints below take 12
    // bytes and get a small block.
    EXPECT_FALSE(inspect::isSmallBlockAddress(v.data()));
    std::vector<int, mem::Allocator<int>> w(3, 7);
    EXPECT_TRUE(inspect::isSmallBlockAddress(w.data()));
}

TEST(MemoryWithoutSetUp, AllocateSetsUpOnFirstUse) {
    // This test has no fixture, so it resets the manager itself; otherwise the state left by an
    // earlier test could hide that allocate does the setup.
    inspect::resetForTests();
    void* p = mem::allocate(30);
    EXPECT_TRUE(inspect::isSmallBlockAddress(p));
    mem::release(p);
    inspect::resetForTests();
}

// ---- exhaustion -------------------------------------------------------------

class MemoryExhaustionDeathTest : public MemoryTest {};

TEST_F(MemoryExhaustionDeathTest, LargeBlockFailureShowsTheCzechMessageAndExits253) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            inspect::resetForTests();
            host::selectLanguageRow(1);
            inspect::failHeap(true);
            mem::allocate(10000);
        },
        ::testing::ExitedWithCode(253),
        ::testing::HasSubstr("Nedostatek paměti: Lituji, program bude ukončen z důvodu nedostatku paměti!"));
}

TEST_F(MemoryExhaustionDeathTest, HeapGrowthFailureShowsTheEnglishMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            void* p = mem::allocate(5000);
            inspect::failHeap(true);
            mem::reallocate(p, 6000);
        },
        ::testing::ExitedWithCode(253),
        ::testing::HasSubstr("Insufficient Memory: Sorry, this program will be terminated due to the insufficient "
                             "memory!"));
}

TEST_F(MemoryExhaustionDeathTest, ContainerRequestBeyondInt32IsExhaustionNotAWrappedSize) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 2^29 elements of 8 bytes are 2^32 bytes, which cut to 32 bits would be 0, a size that
    // allocate accepts and serves with an 8-byte block.
    EXPECT_EXIT({ mem::Allocator<int64_t>().allocate(size_t{1} << 29); }, ::testing::ExitedWithCode(253),
                ::testing::HasSubstr("Insufficient Memory"));
}

void markedReporter(const char* caption, const char* text) { std::fprintf(stderr, "[box] %s | %s\n", caption, text); }

TEST_F(MemoryExhaustionDeathTest, ReplacedReporterGetsUtf8Texts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            host::selectLanguageRow(19);
            mem::setExhaustionReporter(markedReporter);
            mem::reportExhaustion();
        },
        ::testing::ExitedWithCode(253),
        ::testing::HasSubstr("[box] Nedostatok pamäti | Ľutujem, program bude ukončený z dôvodu nedostatku pamäti!"));
}

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with this macro, Clang through __has_feature.
#define KESTO_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTO_TEST_ASAN 1
#endif
#endif

#ifdef KESTO_TEST_ASAN
// Overflows stay inside our committed pages, so only poisoning can see them.
TEST_F(MemoryExhaustionDeathTest, SanitizerCatchesUseOfFreeAndOverflowingBlocks) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto* p = static_cast<volatile char*>(mem::allocate(20));
            p[24] = 1;
        },
        "use-after-poison");
    EXPECT_DEATH(
        {
            auto* p = static_cast<volatile char*>(mem::allocate(64));
            mem::release(const_cast<char*>(p));
            p[0] = 1;
        },
        "use-after-poison");
    EXPECT_DEATH(
        {
            void* p = mem::allocate(64);
            mem::allocate(64);  // keeps the page in use
            mem::release(p);
            mem::release(p);
        },
        "AddressSanitizer");
}
#endif

}  // namespace
