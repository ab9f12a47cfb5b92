/*
 * Plays single frames of a session, keeping each one's wall time and its number of operator new
 * calls, and turns them into benchmark counters. Construction starts the trace the environment
 * asks for, Step adds a sample, and Report works on what has been gathered so far.
 */
#include "bench/support/MeasuredFrames.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "bench/support/GameSession.h"
#include "bench/support/HeapCount.h"

namespace bench {

MeasuredFrames::MeasuredFrames(std::size_t frames)
{
    _seconds.reserve(frames);
    TraceAllocations(AllocationTraceFromEnvironment());
}

MeasuredFrames::~MeasuredFrames() { TraceAllocations(0); }

void MeasuredFrames::Step(GameSession& game)
{
    const std::uint64_t before = HeapNews();
    const auto start = std::chrono::steady_clock::now();
    game.Step();
    _seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // Read after the push_back, so going beyond the reserved frames would charge the vector's
    // growth to this frame.
    const std::uint64_t made = HeapNews() - before;
    _allocations += made;
    _framesAllocating += made > 0 ? 1 : 0;
    _mostInAFrame = std::max(_mostInAFrame, made);
}

void MeasuredFrames::Report(benchmark::State& state) const
{
    TraceAllocations(0); // the report's own allocations are not the frames'
    // With no samples there is no last element to read and the averages would divide by zero.
    if (_seconds.empty()) return;
    std::vector<double> sorted = _seconds;
    std::sort(sorted.begin(), sorted.end());
    const auto frames = static_cast<double>(sorted.size());
    // Takes an existing sample, rounding the rank down: of 200 frames, 0.99 * 199 = 197.01 picks
    // index 197.
    auto at = [&](double q) { return sorted[static_cast<std::size_t>(q * (frames - 1))] * 1e3; };
    state.counters["p50Ms"] = at(0.5);
    state.counters["p99Ms"] = at(0.99);
    state.counters["worstFrameMs"] = sorted.back() * 1e3;
    state.counters["allocsPerFrame"] = static_cast<double>(_allocations) / frames;
    state.counters["framesAllocating"] = static_cast<double>(_framesAllocating);
    state.counters["mostAllocsInAFrame"] = static_cast<double>(_mostInAFrame);
}

} // namespace bench
