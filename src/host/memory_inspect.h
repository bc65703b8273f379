// Introspection and fault injection for the memory manager. Used by tests and
// diagnostics only; the run-time itself needs nothing beyond memory.h.
#pragma once
#include <cstdint>

namespace kesto::mem::inspect {

// Block size of a live block: the class size of a small block, the rounded
// size of a heap block; -1 when the pointer is neither.
int32_t blockSizeOf(const void* block);
// True when the address lies in a region owned by the small-block allocator.
bool isSmallBlockAddress(const void* address);
// Region number of a small-block address (8..1926), -1 otherwise.
int32_t regionNumberOf(const void* address);
// Address of region number n (whether reserved or not).
void* regionAddress(int32_t number);
// Pages in use of the region holding the address; -1 if it is not a region.
int32_t regionPagesInUse(const void* address);
// Number of regions currently reserved.
int32_t reservedRegionCount();
// The spare empty region, or null.
void* spareRegion();
// Start of the spare empty page of the class whose block size is blockSize,
// or null.
void* sparePage(int32_t blockSize);
// Number of heap blocks currently allocated (the region map included).
int32_t heapBlockCount();

// Makes the next heap requests fail (as if the system heap were exhausted).
void failHeap(bool fail);
// Makes region reservations fail.
void failRegionReservation(bool fail);
// Makes page commits fail.
void failPageCommit(bool fail);

// Returns the manager to its never-set-up state, giving every region and
// heap block back to the system. Live blocks become invalid.
void resetForTests();

}  // namespace kesto::mem::inspect
