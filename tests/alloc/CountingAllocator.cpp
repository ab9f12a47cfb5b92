#include "alloc/CountingAllocator.h"

#include <cstdlib>
#include <new>

// The replacements live in a file of their own so the compiler never inlines them into a caller,
// where it would take the malloc/free pairing for a new/delete mismatch. Every non-aligned form is
// replaced so that each allocation is released by its own family (the sanitizer checks that).
namespace {
thread_local bool t_countAllocations = false;
thread_local long t_allocations = 0;

void* CountedAlloc(std::size_t size) noexcept
{
    if (t_countAllocations) ++t_allocations;
    return std::malloc(size == 0 ? 1 : size);
}
} // namespace

namespace testing_support {

AllocationCounter::AllocationCounter()
{
    t_allocations = 0;
    t_countAllocations = true;
}
AllocationCounter::~AllocationCounter() { t_countAllocations = false; }
long AllocationCounter::Count() const { return t_allocations; }

} // namespace testing_support

void* operator new(std::size_t size)
{
    if (void* p = CountedAlloc(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* p = CountedAlloc(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
