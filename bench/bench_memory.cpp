// Memory manager beside the system allocator: the same allocation patterns
// run through kesto::mem and through malloc/free in one run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "host/memory.h"

namespace {

struct KestoHeap {
    static void* get(int32_t n) { return kesto::mem::allocate(n); }
    static void put(void* p) { kesto::mem::release(p); }
    static void* grow(void* p, int32_t n) { return kesto::mem::reallocate(p, n); }
};

struct SystemHeap {
    static void* get(int32_t n) { return std::malloc(static_cast<size_t>(n)); }
    static void put(void* p) { std::free(p); }
    static void* grow(void* p, int32_t n) { return std::realloc(p, static_cast<size_t>(n)); }
};

// One small block allocated and freed again and again (the spare page case).
template <class Heap>
void allocateFreeOne(benchmark::State& state) {
    kesto::mem::setUp();
    const auto size = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        void* p = Heap::get(size);
        benchmark::DoNotOptimize(p);
        Heap::put(p);
    }
}

// Many live blocks of mixed small sizes, freed in a scattered order.
template <class Heap>
void mixedChurn(benchmark::State& state) {
    kesto::mem::setUp();
    std::vector<void*> live(4096);
    uint32_t x = 12345;
    for (auto _ : state) {
        for (auto& p : live) {
            x = x * 1103515245 + 12345;
            p = Heap::get(static_cast<int32_t>(8 + (x >> 16) % 500));
        }
        for (size_t i = 0; i < live.size(); ++i) Heap::put(live[(i * 2654435761u) % live.size()]);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(live.size()));
}

// A text growing one character at a time, as appends do.
template <class Heap>
void growByOne(benchmark::State& state) {
    kesto::mem::setUp();
    for (auto _ : state) {
        void* p = Heap::get(1);
        for (int32_t n = 2; n <= 20000; ++n) p = Heap::grow(p, n);
        Heap::put(p);
    }
}

}  // namespace

BENCHMARK(allocateFreeOne<KestoHeap>)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(allocateFreeOne<SystemHeap>)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(mixedChurn<KestoHeap>);
BENCHMARK(mixedChurn<SystemHeap>);
BENCHMARK(growByOne<KestoHeap>);
BENCHMARK(growByOne<SystemHeap>);
