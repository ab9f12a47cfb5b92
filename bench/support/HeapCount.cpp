/*
 * Replaces the program's global operator new and delete, so that allocations go through Allocate
 * and Free, which count them and pass them to malloc and free. The counters are relaxed atomics:
 * exact totals from any thread, with no ordering promised towards other memory. While a trace
 * budget is left, Allocate also spends one unit of it on a backtrace to stderr. The functions in
 * bench read the totals and set the budget.
 */
#include "bench/support/HeapCount.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <new>
#include <unistd.h>

namespace {

std::atomic<std::uint64_t> g_news{0};
std::atomic<std::uint64_t> g_deletes{0};
std::atomic<std::uint64_t> g_tracesLeft{0};
// backtrace() may allocate on its first call (it loads the unwinder); that allocation is not traced.
thread_local bool t_tracing = false;

void TraceThisAllocation(std::size_t size)
{
    // An allocation made while tracing comes back in here and returns at once, so it neither
    // recurses nor spends budget, though g_news has already counted it.
    if (t_tracing) return;
    std::uint64_t left = g_tracesLeft.load(std::memory_order_relaxed);
    // A failed exchange reloads `left`, so the zero test runs again before each retry and racing
    // threads cannot take the budget below zero.
    do {
        if (left == 0) return;
    } while (!g_tracesLeft.compare_exchange_weak(left, left - 1, std::memory_order_relaxed));
    t_tracing = true;
    char line[64];
    // The text is built on the stack and goes straight to the descriptor, as do the symbols below,
    // to keep the printing off the heap.
    const int length = std::snprintf(line, sizeof line, "---- allocation of %zu bytes\n", size);
    if (length > 0) (void)!::write(STDERR_FILENO, line, static_cast<std::size_t>(length));
    void* frames[32];
    backtrace_symbols_fd(frames, backtrace(frames, 32), STDERR_FILENO);
    t_tracing = false;
}

void* Allocate(std::size_t size, std::size_t alignment)
{
    g_news.fetch_add(1, std::memory_order_relaxed);
    TraceThisAllocation(size);
    // malloc(0) may return null, which would be taken for a failure below, so an empty request
    // asks for one byte.
    const std::size_t bytes = std::max<std::size_t>(size, 1);
    // aligned_alloc gets a size rounded up to a multiple of the alignment: 100 bytes at 64 become
    // (100 + 63) / 64 * 64 = 128. The plain operators pass alignment 0 and so use malloc.
    void* p = alignment <= alignof(std::max_align_t)
                  ? std::malloc(bytes)
                  : std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void Free(void* p) noexcept
{
    if (p == nullptr) return;
    g_deletes.fetch_add(1, std::memory_order_relaxed);
    // free takes blocks from both malloc and aligned_alloc, so one path serves each form of
    // delete.
    std::free(p);
}

} // namespace

namespace bench {

std::uint64_t HeapNews() { return g_news.load(std::memory_order_relaxed); }
std::uint64_t HeapDeletes() { return g_deletes.load(std::memory_order_relaxed); }
void TraceAllocations(std::uint64_t count) { g_tracesLeft.store(count, std::memory_order_relaxed); }

std::uint64_t AllocationTraceFromEnvironment()
{
    const char* text = std::getenv("SQUADLANES_BENCH_TRACE_ALLOCS");
    std::uint64_t count = 0;
    // Only leading digits are needed, so "12x" gives 12; a value too large for 64 bits gives 0.
    if (text == nullptr || std::from_chars(text, text + std::strlen(text), count).ec != std::errc()) return 0;
    return count;
}

} // namespace bench

// GCC flags malloc/free inside replaced operators once they are inlined into callers; the pairing
// is the replacement itself.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) { return Allocate(n, 0); }
void* operator new[](std::size_t n) { return Allocate(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return Allocate(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return Allocate(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    try { return Allocate(n, 0); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    try { return Allocate(n, 0); } catch (...) { return nullptr; }
}
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
void operator delete(void* p, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }
#pragma GCC diagnostic pop
