#pragma once
// Heap allocations counted by the replaced global operator new of a bench program that links
// HeapCount.cpp. Counts are process-wide and only ever rise.

#include <cstdint>

namespace bench {

std::uint64_t HeapNews();    // operator new calls so far
std::uint64_t HeapDeletes(); // operator delete calls on a block so far (deleting null is not one)

// Writes a backtrace of each of the next `count` allocations to stderr, to find where a frame
// allocates; 0 stops. Built with symbols (the debug preset) the frames carry names.
void TraceAllocations(std::uint64_t count);

// The count of the environment's SQUADLANES_BENCH_TRACE_ALLOCS, 0 when unset or not a number.
std::uint64_t AllocationTraceFromEnvironment();

} // namespace bench
