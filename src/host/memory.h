// Memory manager: a private heap for large blocks and a header-less
// small-block allocator of power-of-two classes (8..4096 bytes) carved from
// 4 KB pages inside 1 MB reserved regions. Every allocation of the
// run-time's values and tables goes through here; exhaustion never reaches a
// caller (the out-of-memory message is shown and the process exits 253).
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/out_of_memory.h"

namespace kesto::mem {

// Creates the heap, the region map and the first region. False on failure.
bool setUp();
// Never returns null. Contents are not cleared. Sizes <= 0 count as 1.
void* allocate(int32_t size);
// Accepts null; ignores pointers that are not live small blocks.
void release(void* block);
// Null when size <= 0 (block freed) or block is not a valid small block.
void* reallocate(void* block, int32_t size);
// Destroys the heap; called by the exit routine.
void shutDown();

// Standard-library allocator over the manager, for tables kept in std
// containers.
template <class T>
struct Allocator {
    using value_type = T;
    Allocator() noexcept = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        // Sizes travel as int32: a larger request must not wrap to a small block.
        if (n > static_cast<std::size_t>(INT32_MAX) / sizeof(T)) kesto::mem::reportExhaustion();
        return static_cast<T*>(kesto::mem::allocate(static_cast<int32_t>(n * sizeof(T))));
    }
    void deallocate(T* p, std::size_t) noexcept { kesto::mem::release(p); }
    template <class U>
    bool operator==(const Allocator<U>&) const noexcept { return true; }
};

}  // namespace kesto::mem
