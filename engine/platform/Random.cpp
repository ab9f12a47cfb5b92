#include "engine/platform/Random.h"

#include <algorithm>

namespace engine {

float RandomSource::Value()
{
    // 24 bits fill a float's mantissa; dividing by the largest draw (in double, so the
    // division is exact enough) makes both 0 and 1 reachable.
    constexpr uint32_t maxDraw = (1u << 24) - 1;
    const uint32_t draw = static_cast<uint32_t>(_engine()) >> 8;
    return static_cast<float>(static_cast<double>(draw) / maxDraw);
}

float RandomSource::Range(float minInclusive, float maxInclusive)
{
    const float t = Value();
    const float r = minInclusive + (maxInclusive - minInclusive) * t;
    // Rounding may push the sum an ulp past the far bound.
    return std::clamp(r, std::min(minInclusive, maxInclusive), std::max(minInclusive, maxInclusive));
}

int RandomSource::Range(int minInclusive, int maxExclusive)
{
    if (maxExclusive <= minInclusive) return minInclusive;
    const uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Lemire's multiply-and-reject: unbiased, and the same on every platform (unlike
    // std::uniform_int_distribution, whose algorithm the standard leaves open).
    uint64_t product = uint64_t{static_cast<uint32_t>(_engine())} * span;
    uint32_t low = static_cast<uint32_t>(product);
    if (low < span) {
        const uint32_t threshold = static_cast<uint32_t>(-span) % span;
        while (low < threshold) {
            product = uint64_t{static_cast<uint32_t>(_engine())} * span;
            low = static_cast<uint32_t>(product);
        }
    }
    return static_cast<int>(minInclusive + static_cast<int64_t>(product >> 32));
}

Vector2 RandomSource::InsideUnitCircle()
{
    // Rejection from the square keeps the density uniform and the point exactly inside.
    for (;;) {
        const Vector2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.SqrLength() <= 1.0f) return p;
    }
}

RandomSource& Random::Source()
{
    static RandomSource source;
    return source;
}

} // namespace engine
