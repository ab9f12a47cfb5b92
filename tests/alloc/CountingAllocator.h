#pragma once
// Counts heap allocations made on the calling thread. A program that uses it links
// alloc/CountingAllocator.cpp, which replaces the global allocation functions, so it runs in a
// program of its own and every other test keeps the sanitizer's new/delete checks.

namespace testing_support {

// Counts the allocations made on this thread while it lives. Counters do not nest.
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;
    long Count() const;
};

} // namespace testing_support
