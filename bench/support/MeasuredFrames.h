#pragma once
// The cost of a bench's measured frames: each frame's wall time and the heap allocations made in
// it, reported as the same counters by every bench that plays the real game.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace benchmark {
class State;
}

namespace bench {

class GameSession;

class MeasuredFrames {
public:
    // Room for `frames` measured frames, so recording one never allocates; from now on the
    // allocations SQUADLANES_BENCH_TRACE_ALLOCS asks for are traced.
    explicit MeasuredFrames(std::size_t frames);
    ~MeasuredFrames(); // ends the trace
    MeasuredFrames(const MeasuredFrames&) = delete;
    MeasuredFrames& operator=(const MeasuredFrames&) = delete;

    // Steps one frame of `game`, timed and its allocations counted.
    void Step(GameSession& game);

    // p50Ms, p99Ms, worstFrameMs, allocsPerFrame, framesAllocating and mostAllocsInAFrame; ends
    // the trace.
    void Report(benchmark::State& state) const;

    std::size_t Count() const { return _seconds.size(); }

private:
    std::vector<double> _seconds;
    std::uint64_t _allocations = 0;
    std::uint64_t _framesAllocating = 0;
    std::uint64_t _mostInAFrame = 0;
};

} // namespace bench
