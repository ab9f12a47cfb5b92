#pragma once
// Frame time of a World. The loop hands the World each frame's real length, so tests step
// frames of exact length and the app steps by its clock.

#include <cstdint>

namespace engine {

struct Time {
    float deltaTime = 0;             // this frame's game seconds: unscaledDeltaTime * timeScale
    float unscaledDeltaTime = 0;     // this frame's real seconds
    double time = 0;                 // game seconds since the World started (frozen at time scale 0)
    double realtimeSinceStartup = 0; // real seconds since the World started
    std::int64_t frameCount = 0;     // frames stepped so far
    float timeScale = 1;             // global time scale; 0 pauses game time
    // Largest real frame length taken in one step; a longer hitch is cut to this.
    float maximumDeltaTime = 1.0f / 3.0f;
};

// A source of real frame lengths for the app loop.
class Clock {
public:
    virtual ~Clock() = default;
    // Real seconds since the previous call.
    virtual double NextFrameSeconds() = 0;
};

// A clock that always reports the same frame length (tests, headless and deterministic runs).
class FixedClock final : public Clock {
public:
    explicit FixedClock(double seconds) : _seconds(seconds) {}
    double NextFrameSeconds() override { return _seconds; }

private:
    double _seconds;
};

} // namespace engine
