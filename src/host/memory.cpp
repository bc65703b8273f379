// Memory manager: header-less small blocks in power-of-two classes carved
// from 4 KB pages of 1 MB regions, and a private heap for everything larger.
//
// Address space. The small-block allocator works with region numbers 8..1926,
// each region 1 MB. On a 64-bit system those numbers are taken relative to a
// base address chosen once at the first set-up: region n lives at
// base + n MB, and the 4096-byte region map is indexed by (a - base) >> 20,
// so any address outside [base, base + 4 GB) reads as "not a region". The
// base is found by probing for a free 1927 MB span near a fixed hint far
// below the addresses the kernel hands out on its own (top-down from the
// stack), then unmapping the probe: the span stays free in practice, but each
// region is still reserved and released whole with its own mapping
// (MAP_FIXED_NOREPLACE), and a number whose address is taken meanwhile is
// simply skipped, as any failed reservation is. On 32-bit Windows the base
// is 0: region n is the address n MB itself, reserved with VirtualAlloc.
//
// Because every small block lies within 4 GB of the base, all links (page
// descriptors, free-block lists) are 32-bit offsets from the base. That keeps
// a page descriptor at 16 bytes, so 256 of them fill page 0 of a region, and
// lets an 8-byte free block hold its two list links. Offset 0 is the base
// itself, never a block, and serves as null.
//
// WebAssembly has one linear memory of at most 4 GB and no mappings to ask
// for: there the base is 0, so offsets are addresses, and the regions are
// carved from one arena taken from malloc at set-up, 1 MB aligned; a region
// number outside the arena cannot be reserved, as if it were taken.
//
// Large blocks live in a private heap over malloc. Each carries a 32-byte
// header with its rounded size, a check word and the links of the heap's
// block list; the size answers "the heap block's size" when reallocating, the
// check word rejects foreign pointers, and the list lets shut-down destroy the
// heap whole.
#include "host/memory.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "host/memory_inspect.h"
#include "host/out_of_memory.h"

#if defined(__SANITIZE_ADDRESS__)
#define KESTO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTO_ASAN 1
#endif
#endif
#ifdef KESTO_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace kesto::mem {
namespace {

constexpr uintptr_t kRegionSize = uintptr_t{1} << 20;
constexpr uintptr_t kPageSize = 4096;
constexpr int32_t kPagesPerRegion = 256;
constexpr int32_t kFirstRegion = 8;
constexpr int32_t kRegionLimit = 1927;  // one past the last region number
constexpr int32_t kReserveAttempts = 1919;
constexpr int32_t kMapSize = 4096;  // one byte per MB of a 4 GB window
constexpr int32_t kClassCount = 10;
constexpr int32_t kLargestSmall = 4096;
#ifdef __EMSCRIPTEN__
constexpr uintptr_t kArenaSize = uintptr_t{128} << 20;
#elif !defined(_WIN32)
constexpr uintptr_t kBaseHint = uintptr_t{0x200000000000};  // 32 TB
#endif
constexpr uintptr_t kHeapCheck = static_cast<uintptr_t>(0x4b6573746f486561ull);  // its low half on 32-bit systems

struct PageDescriptor {
    uint32_t next;  // links in the free-descriptor list
    uint32_t prev;
    int32_t sizeClass;
    int32_t blocksInUse;
};
static_assert(sizeof(PageDescriptor) == 16);

// Descriptor 0 of each region. blocksInUse stays 0 so that a free of an
// address inside page 0 is ignored like any other invalid pointer.
struct RegionHeader {
    int32_t pagesInUse;
    uint32_t unused[2];
    int32_t blocksInUse;
};
static_assert(sizeof(RegionHeader) == sizeof(PageDescriptor));

struct FreeLinks {
    uint32_t next;
    uint32_t prev;
};

struct SizeClass {
    uint32_t freeHead;
    uint32_t sparePage;  // descriptor offset
    int32_t blockSize;
};

struct HeapBlock {
    HeapBlock* prev;
    HeapBlock* next;
    size_t size;
    uintptr_t check;
};
static_assert(sizeof(HeapBlock) == 4 * sizeof(uintptr_t));  // 32 bytes on 64-bit systems

struct State {
    bool setUp = false;
    uintptr_t base = 0;
    uint8_t* regionMap = nullptr;
    HeapBlock* heapBlocks = nullptr;
    int32_t heapBlockCount = 0;
    SizeClass classes[kClassCount];
    uint32_t freeDescriptors = 0;
    uint32_t spareRegion = 0;
    int32_t regionCursor = kFirstRegion;
    int32_t reservedRegions = 0;
    bool failHeap = false;
    bool failReserve = false;
    bool failCommit = false;
};
State g;

// ---- sanitizer support ------------------------------------------------------

void poison(uint32_t offset, uintptr_t size);
void unpoison(uint32_t offset, uintptr_t size);

// ---- address arithmetic ----------------------------------------------------

template <class T>
T* at(uint32_t offset) {
    return reinterpret_cast<T*>(g.base + offset);
}

uint32_t offsetOf(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) - g.base); }
uint32_t regionOf(uint32_t offset) { return offset & ~static_cast<uint32_t>(kRegionSize - 1); }
uint32_t descriptorOf(uint32_t offset) {
    return regionOf(offset) + ((offset >> 12) & 255) * static_cast<uint32_t>(sizeof(PageDescriptor));
}
uint32_t pageOfDescriptor(uint32_t d) {
    return regionOf(d) + ((d & (kRegionSize - 1)) / sizeof(PageDescriptor)) * kPageSize;
}
RegionHeader& headerOf(uint32_t offset) { return *at<RegionHeader>(regionOf(offset)); }

bool isSmall(const void* p) {
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    if (!g.setUp || a < g.base) return false;
    uintptr_t index = (a - g.base) >> 20;
    return index < kMapSize && g.regionMap[index] != 0;
}

// Descriptor of a live small block, or null for a pointer to ignore.
PageDescriptor* liveDescriptor(const void* p) {
    uint32_t off = offsetOf(p);
    auto* d = at<PageDescriptor>(descriptorOf(off));
    if (d->blocksInUse <= 0) return nullptr;
    // Block sizes are powers of two: a mask, not a division.
    if ((off & static_cast<uint32_t>(g.classes[d->sizeClass].blockSize - 1)) != 0) return nullptr;
    return d;
}

// ---- operating-system pages -------------------------------------------------

#ifdef _WIN32
bool reserveAt(uintptr_t address) {
    if (g.failReserve) return false;
    void* want = reinterpret_cast<void*>(address);
    void* got = VirtualAlloc(want, kRegionSize, MEM_RESERVE, PAGE_NOACCESS);
    if (!got) return false;
    if (got != want) {
        VirtualFree(got, 0, MEM_RELEASE);
        return false;
    }
    return true;
}

void unreserve(uintptr_t address) { VirtualFree(reinterpret_cast<void*>(address), 0, MEM_RELEASE); }

bool commit(uint32_t offset) {
    if (g.failCommit) return false;
    return VirtualAlloc(at<void>(offset), kPageSize, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

void decommit(uint32_t offset) {
    unpoison(offset, kPageSize);
    VirtualFree(at<void>(offset), kPageSize, MEM_DECOMMIT);
}

bool chooseBase() {
    g.base = 0;  // the whole address space is the 4 GB window
    return true;
}
#elif defined(__EMSCRIPTEN__)
uintptr_t arenaStart = 0, arenaEnd = 0;

bool reserveAt(uintptr_t address) {
    if (g.failReserve) return false;
    return address >= arenaStart && address + kRegionSize <= arenaEnd;
}

void unreserve(uintptr_t) {}

// Fresh pages read as zero, as mapped pages do.
bool commit(uint32_t offset) {
    if (g.failCommit) return false;
    std::memset(at<void>(offset), 0, kPageSize);
    return true;
}

void decommit(uint32_t) {}

bool chooseBase() {
    if (arenaStart != 0) return true;
    void* arena = std::aligned_alloc(kRegionSize, kArenaSize);
    if (!arena) return false;
    arenaStart = reinterpret_cast<uintptr_t>(arena);
    arenaEnd = arenaStart + kArenaSize;
    g.base = 0;
    return true;
}
#else
bool reserveAt(uintptr_t address) {
    if (g.failReserve) return false;
    void* want = reinterpret_cast<void*>(address);
    void* got = mmap(want, kRegionSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE,
                     -1, 0);
    if (got == MAP_FAILED) return false;
    if (got != want) {  // a kernel without MAP_FIXED_NOREPLACE took it as a hint
        munmap(got, kRegionSize);
        return false;
    }
    return true;
}

void unreserve(uintptr_t address) { munmap(reinterpret_cast<void*>(address), kRegionSize); }

bool commit(uint32_t offset) {
    if (g.failCommit) return false;
    return mprotect(at<void>(offset), kPageSize, PROT_READ | PROT_WRITE) == 0;
}

void decommit(uint32_t offset) {
    unpoison(offset, kPageSize);
    madvise(at<void>(offset), kPageSize, MADV_DONTNEED);
    mprotect(at<void>(offset), kPageSize, PROT_NONE);
}

bool chooseBase() {
    if (g.base != 0) return true;
    const size_t span = static_cast<size_t>(kRegionLimit) * kRegionSize + kRegionSize;
    void* probe = mmap(reinterpret_cast<void*>(kBaseHint), span, PROT_NONE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (probe == MAP_FAILED) return false;
    munmap(probe, span);
    g.base = (reinterpret_cast<uintptr_t>(probe) + kRegionSize - 1) & ~(kRegionSize - 1);
    return true;
}
#endif

// ---- sanitizer support ------------------------------------------------------

#ifdef KESTO_ASAN
void poison(uint32_t offset, uintptr_t size) { ASAN_POISON_MEMORY_REGION(at<void>(offset), size); }
void unpoison(uint32_t offset, uintptr_t size) { ASAN_UNPOISON_MEMORY_REGION(at<void>(offset), size); }
void registerRoot(uintptr_t a) { __lsan_register_root_region(reinterpret_cast<void*>(a), kRegionSize); }
void unregisterRoot(uintptr_t a) { __lsan_unregister_root_region(reinterpret_cast<void*>(a), kRegionSize); }
// Free blocks are poisoned; touching one through a stale pointer would go
// unnoticed by our lists, so a second free stops the sanitized build.
void checkNotFree(const void* p) {
    if (__asan_address_is_poisoned(p)) {
        void* frame = __builtin_frame_address(0);
        __asan_report_error(__builtin_return_address(0), frame, frame, const_cast<void*>(p), true, 1);
    }
}
#else
void poison(uint32_t, uintptr_t) {}
void unpoison(uint32_t, uintptr_t) {}
void registerRoot(uintptr_t) {}
void unregisterRoot(uintptr_t) {}
void checkNotFree(const void*) {}
#endif

// Free-block links live inside poisoned blocks: open them just for the access.
FreeLinks readLinks(uint32_t block) {
    unpoison(block, sizeof(FreeLinks));
    FreeLinks links = *at<FreeLinks>(block);
    poison(block, sizeof(FreeLinks));
    return links;
}

void writeLinks(uint32_t block, FreeLinks links) {
    unpoison(block, sizeof(FreeLinks));
    *at<FreeLinks>(block) = links;
    poison(block, sizeof(FreeLinks));
}

void setNext(uint32_t block, uint32_t next) {
    FreeLinks l = readLinks(block);
    l.next = next;
    writeLinks(block, l);
}

void setPrev(uint32_t block, uint32_t prev) {
    FreeLinks l = readLinks(block);
    l.prev = prev;
    writeLinks(block, l);
}

// ---- private heap -----------------------------------------------------------

size_t roundTo256(int32_t size) { return (static_cast<size_t>(size) + 255) & ~size_t{255}; }

void linkHeapBlock(HeapBlock* h) {
    h->prev = nullptr;
    h->next = g.heapBlocks;
    if (g.heapBlocks) g.heapBlocks->prev = h;
    g.heapBlocks = h;
    h->check = kHeapCheck ^ h->size ^ reinterpret_cast<uintptr_t>(h);
    ++g.heapBlockCount;
}

void unlinkHeapBlock(HeapBlock* h) {
    if (h->prev) h->prev->next = h->next;
    else g.heapBlocks = h->next;
    if (h->next) h->next->prev = h->prev;
    h->check = 0;
    --g.heapBlockCount;
}

void* heapAllocate(size_t size) {
    if (g.failHeap) return nullptr;
    auto* h = static_cast<HeapBlock*>(std::malloc(sizeof(HeapBlock) + size));
    if (!h) return nullptr;
    h->size = size;
    linkHeapBlock(h);
    return h + 1;
}

// The heap header of a block, or null when the pointer is not a heap block.
HeapBlock* heapHeader(const void* p) {
    if (reinterpret_cast<uintptr_t>(p) % alignof(HeapBlock) != 0) return nullptr;
    auto* h = const_cast<HeapBlock*>(static_cast<const HeapBlock*>(p) - 1);
    if (h->check != (kHeapCheck ^ h->size ^ reinterpret_cast<uintptr_t>(h))) return nullptr;
    return h;
}

void heapFree(void* p) {
    HeapBlock* h = heapHeader(p);
    if (!h) return;
    unlinkHeapBlock(h);
    std::free(h);
}

void* heapReallocate(void* p, size_t size) {
    HeapBlock* h = heapHeader(p);
    if (!h || g.failHeap) return nullptr;
    unlinkHeapBlock(h);
    auto* moved = static_cast<HeapBlock*>(std::realloc(h, sizeof(HeapBlock) + size));
    if (!moved) {
        linkHeapBlock(h);
        return nullptr;
    }
    moved->size = size;
    linkHeapBlock(moved);
    return moved + 1;
}

void destroyHeap() {
    while (g.heapBlocks) {
        HeapBlock* h = g.heapBlocks;
        unlinkHeapBlock(h);
        std::free(h);
    }
    g.regionMap = nullptr;
}

void* allocateLarge(int32_t size) {
    void* p = heapAllocate(roundTo256(size));
    if (!p) reportExhaustion();
    return p;
}

// ---- descriptor and block lists ---------------------------------------------

void pushDescriptor(uint32_t d) {
    auto* desc = at<PageDescriptor>(d);
    desc->prev = 0;
    desc->next = g.freeDescriptors;
    if (g.freeDescriptors) at<PageDescriptor>(g.freeDescriptors)->prev = d;
    g.freeDescriptors = d;
}

void unlinkDescriptor(uint32_t d) {
    auto* desc = at<PageDescriptor>(d);
    if (desc->prev) at<PageDescriptor>(desc->prev)->next = desc->next;
    else g.freeDescriptors = desc->next;
    if (desc->next) at<PageDescriptor>(desc->next)->prev = desc->prev;
}

void pushBlock(SizeClass& cls, uint32_t block) {
    writeLinks(block, FreeLinks{cls.freeHead, 0});
    if (cls.freeHead) setPrev(cls.freeHead, block);
    cls.freeHead = block;
}

void unlinkBlock(SizeClass& cls, uint32_t block) {
    FreeLinks l = readLinks(block);
    if (l.prev) setNext(l.prev, l.next);
    else cls.freeHead = l.next;
    if (l.next) setPrev(l.next, l.prev);
}

// ---- regions and pages --------------------------------------------------------

int32_t advanceCursor() {
    int32_t n = g.regionCursor;
    g.regionCursor = n + 1 == kRegionLimit ? kFirstRegion : n + 1;
    return n;
}

bool reserveRegion() {
    for (int32_t attempt = 0; attempt < kReserveAttempts; ++attempt) {
        int32_t n = advanceCursor();
        if (g.regionMap[n]) continue;
        uint32_t region = static_cast<uint32_t>(n) * static_cast<uint32_t>(kRegionSize);
        if (!reserveAt(g.base + region)) continue;
        if (!commit(region)) {
            unreserve(g.base + region);
            return false;
        }
        registerRoot(g.base + region);
        g.regionMap[n] = 1;
        ++g.reservedRegions;
        g.spareRegion = region;
        headerOf(region).pagesInUse = 0;
        for (int32_t i = kPagesPerRegion - 1; i >= 1; --i) pushDescriptor(region + i * sizeof(PageDescriptor));
        return true;
    }
    return false;
}

void releaseRegion(uint32_t region) {
    for (int32_t i = 1; i < kPagesPerRegion; ++i) unlinkDescriptor(region + i * sizeof(PageDescriptor));
    g.regionMap[region >> 20] = 0;
    --g.reservedRegions;
    decommit(region);
    unregisterRoot(g.base + region);
    unreserve(g.base + region);
}

bool addPage(SizeClass& cls, int32_t classIndex) {
    if (!g.freeDescriptors && !reserveRegion()) return false;
    uint32_t d = g.freeDescriptors;
    uint32_t page = pageOfDescriptor(d);
    if (!commit(page)) return false;
    uint32_t region = regionOf(d);
    ++headerOf(region).pagesInUse;
    if (g.spareRegion == region) g.spareRegion = 0;
    unlinkDescriptor(d);
    poison(page, kPageSize);
    uint32_t size = static_cast<uint32_t>(cls.blockSize);
    uint32_t count = kPageSize / size;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t block = page + i * size;
        writeLinks(block, FreeLinks{i + 1 < count ? block + size : 0, i > 0 ? block - size : 0});
    }
    cls.freeHead = page;
    auto* desc = at<PageDescriptor>(d);
    desc->sizeClass = classIndex;
    desc->blocksInUse = 0;
    cls.sparePage = d;
    return true;
}

void releasePage(SizeClass& cls, uint32_t d) {
    cls.sparePage = 0;
    uint32_t page = pageOfDescriptor(d);
    uint32_t size = static_cast<uint32_t>(cls.blockSize);
    for (uint32_t block = page; block < page + kPageSize; block += size) unlinkBlock(cls, block);
    decommit(page);
    pushDescriptor(d);
    uint32_t region = regionOf(d);
    if (--headerOf(region).pagesInUse == 0) {
        if (g.spareRegion) releaseRegion(g.spareRegion);
        g.spareRegion = region;
    }
}

// The smallest class of blocks of at least size bytes (1 <= size <= 4096):
// class c holds 8 << c bytes.
int32_t classFor(int32_t size) {
    const int32_t bits = std::bit_width(static_cast<uint32_t>(size - 1));
    return bits > 3 ? bits - 3 : 0;
}

// Takes the head of a class's free list (it has no predecessor).
inline void* takeHead(SizeClass& cls, uint32_t block, int32_t size) {
    const uint32_t next = readLinks(block).next;
    cls.freeHead = next;
    if (next) setPrev(next, 0);
    uint32_t d = descriptorOf(block);
    ++at<PageDescriptor>(d)->blocksInUse;
    if (cls.sparePage == d) cls.sparePage = 0;
    unpoison(block, static_cast<uintptr_t>(size));
    return at<void>(block);
}

void* takeBlock(int32_t classIndex, int32_t size) {
    SizeClass& cls = g.classes[classIndex];
    if (!cls.freeHead && !addPage(cls, classIndex)) return nullptr;
    return takeHead(cls, cls.freeHead, size);
}

// The page of block has no block in use: it becomes the class's spare page,
// and the spare page before it is given back.
[[gnu::noinline]] void pageEmptied(SizeClass& cls, uint32_t block) {
    if (cls.sparePage) releasePage(cls, cls.sparePage);
    cls.sparePage = descriptorOf(block);
}

void releaseSmall(void* p) {
    PageDescriptor* desc = liveDescriptor(p);
    if (!desc) return;
    checkNotFree(p);
    SizeClass& cls = g.classes[desc->sizeClass];
    uint32_t block = offsetOf(p);
    poison(block, static_cast<uintptr_t>(cls.blockSize));
    pushBlock(cls, block);
    if (--desc->blocksInUse == 0) [[unlikely]] pageEmptied(cls, block);
}

void resetClasses() {
    for (int32_t c = 0; c < kClassCount; ++c) g.classes[c] = SizeClass{0, 0, 8 << c};
    g.freeDescriptors = 0;
    g.spareRegion = 0;
    g.regionCursor = kFirstRegion;
}

void ensureSetUp() {
    if (!g.setUp && !setUp()) reportExhaustion();
}

// Reallocation of a live small block of class size B.
void* reallocateSmall(void* p, PageDescriptor* desc, int32_t size) {
    int32_t b = g.classes[desc->sizeClass].blockSize;
    if ((size <= 8 && b <= 8) || (size > b / 4 && size <= b)) {
        poison(offsetOf(p), static_cast<uintptr_t>(b));
        unpoison(offsetOf(p), static_cast<uintptr_t>(size));
        return p;
    }
    void* moved = allocate(size);
    unpoison(offsetOf(p), static_cast<uintptr_t>(b));  // the tail past the old request is copied too
    std::memcpy(moved, p, static_cast<size_t>(std::min(size, b)));
    release(p);
    return moved;
}

void* reallocateLarge(void* p, int32_t size) {
    HeapBlock* h = heapHeader(p);
    if (!h) reportExhaustion();  // the heap cannot tell the block's size
    if (size > 2048) {
        void* moved = heapReallocate(p, roundTo256(size));
        if (!moved) reportExhaustion();
        return moved;
    }
    size_t oldSize = h->size;
    void* moved = allocate(size);
    std::memcpy(moved, p, std::min(static_cast<size_t>(size), oldSize));
    heapFree(p);
    return moved;
}

}  // namespace

bool setUp() {
    if (g.setUp) return true;
    resetClasses();
    if (!chooseBase()) return false;
    g.regionMap = static_cast<uint8_t*>(heapAllocate(kMapSize));
    if (!g.regionMap) return false;
    std::memset(g.regionMap, 0, kMapSize);
    g.setUp = true;  // reserveRegion reads the map through the set-up state
    if (!reserveRegion()) {
        destroyHeap();
        g.setUp = false;
        return false;
    }
    return true;
}

namespace {
// Set-up, a new page or a large block: what the short path leaves.
[[gnu::noinline]] void* allocateSlowly(int32_t size) {
    ensureSetUp();
    if (size <= kLargestSmall) {
        if (void* p = takeBlock(classFor(size), size)) return p;
    }
    return allocateLarge(size);
}
}  // namespace

void* allocate(int32_t size) {
    if (size <= 0) size = 1;
    // Short texts and small tables, the most requests: a free block of the
    // class is at hand, and nothing else is called.
    if (size <= kLargestSmall && g.setUp) [[likely]] {
        SizeClass& cls = g.classes[classFor(size)];
        if (const uint32_t block = cls.freeHead) [[likely]] return takeHead(cls, block, size);
    }
    return allocateSlowly(size);
}

void release(void* block) {
    if (!block || !g.setUp) return;  // after shut-down the heap is gone with its blocks
    if (isSmall(block)) releaseSmall(block);
    else heapFree(block);
}

void* reallocate(void* block, int32_t size) {
    if (!block) return size > 0 ? allocate(size) : nullptr;
    if (size <= 0) {
        release(block);
        return nullptr;
    }
    if (!g.setUp) return nullptr;
    if (isSmall(block)) {
        PageDescriptor* desc = liveDescriptor(block);
        return desc ? reallocateSmall(block, desc, size) : nullptr;
    }
    return reallocateLarge(block, size);
}

// Regions stay mapped to the end of the process; their numbers read as free
// in a later map, and reserving them again fails and skips them.
void shutDown() {
    if (!g.setUp) return;
    destroyHeap();
    g.setUp = false;
    g.reservedRegions = 0;
}

namespace inspect {

int32_t blockSizeOf(const void* block) {
    if (!block || !g.setUp) return -1;
    if (isSmall(block)) {
        PageDescriptor* d = liveDescriptor(block);
        return d ? g.classes[d->sizeClass].blockSize : -1;
    }
    HeapBlock* h = heapHeader(block);
    return h ? static_cast<int32_t>(h->size) : -1;
}

bool isSmallBlockAddress(const void* address) { return isSmall(address); }

int32_t regionNumberOf(const void* address) {
    return isSmall(address) ? static_cast<int32_t>(offsetOf(address) >> 20) : -1;
}

void* regionAddress(int32_t number) {
    return reinterpret_cast<void*>(g.base + static_cast<uintptr_t>(number) * kRegionSize);
}

int32_t regionPagesInUse(const void* address) {
    return isSmall(address) ? headerOf(offsetOf(address)).pagesInUse : -1;
}

int32_t reservedRegionCount() { return g.reservedRegions; }

void* spareRegion() { return g.spareRegion ? at<void>(g.spareRegion) : nullptr; }

void* sparePage(int32_t blockSize) {
    for (const SizeClass& c : g.classes) {
        if (c.blockSize == blockSize) return c.sparePage ? at<void>(pageOfDescriptor(c.sparePage)) : nullptr;
    }
    return nullptr;
}

int32_t heapBlockCount() { return g.heapBlockCount; }

void failHeap(bool fail) { g.failHeap = fail; }
void failRegionReservation(bool fail) { g.failReserve = fail; }
void failPageCommit(bool fail) { g.failCommit = fail; }

void resetForTests() {
    if (g.setUp) {
        for (int32_t n = kFirstRegion; n < kRegionLimit; ++n) {
            if (!g.regionMap[n]) continue;
            uintptr_t a = g.base + static_cast<uintptr_t>(n) * kRegionSize;
            unpoison(static_cast<uint32_t>(a - g.base), kRegionSize);
            unregisterRoot(a);
            unreserve(a);
        }
    }
    shutDown();
    resetClasses();
    g.failHeap = g.failReserve = g.failCommit = false;
}

}  // namespace inspect
}  // namespace kesto::mem
