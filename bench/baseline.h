// The memcpy baseline that scripts/bench.sh sets every benchmark against:
// a benchmark named BM_X/CASE is compared with BM_memcpy/CASE, which copies
// the same number of bytes. Register one per case with
//   BENCHMARK_CAPTURE(BM_memcpy, CASE, bytes);
#pragma once
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

inline void BM_memcpy(benchmark::State& state, std::size_t bytes) {
    std::vector<uint8_t> src(bytes, 0x5A), dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
