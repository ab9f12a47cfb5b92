#pragma once
// Uniform random numbers. The game draws from one process-wide source (`Random`, main thread only)
// so that a seed replays a run; `RandomSource` is the same generator as a value for tests and
// for code that wants its own stream. Results depend only on the seed, not on the standard library.

#include "engine/core/Math.h"

#include <cstdint>
#include <random>

namespace engine {

class RandomSource {
public:
    static constexpr uint32_t DefaultSeed = 5489u;

    explicit RandomSource(uint32_t seed = DefaultSeed) : _engine(seed) {}

    void Seed(uint32_t seed) { _engine.seed(seed); }           // restarts the sequence of `seed`
    float Value();                                              // in [0, 1], both ends included
    float Range(float minInclusive, float maxInclusive);        // in [min, max]; the bounds may be swapped
    int Range(int minInclusive, int maxExclusive);              // in [min, max); min when max <= min (no draw)
    Vector2 InsideUnitCircle();                                 // uniform over the disc of radius 1

private:
    std::mt19937 _engine;
};

// The game's source. Not synchronised: call from the main thread only.
class Random {
public:
    static void Seed(uint32_t seed) { Source().Seed(seed); }
    static float Value() { return Source().Value(); }
    static float Range(float minInclusive, float maxInclusive) { return Source().Range(minInclusive, maxInclusive); }
    static int Range(int minInclusive, int maxExclusive) { return Source().Range(minInclusive, maxExclusive); }
    static Vector2 InsideUnitCircle() { return Source().InsideUnitCircle(); }

    static RandomSource& Source();                               // the process-wide generator
};

} // namespace engine
