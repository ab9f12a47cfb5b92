#pragma once
// An axis-aligned rectangle: its bottom-left corner and its size (y up).

#include "engine/core/Math.h"

#include <algorithm>

namespace engine {

struct Rect {
    float x = 0, y = 0;          // bottom-left corner
    float width = 0, height = 0; // never negative for rects the UI computes

    static constexpr Rect MinMax(Vector2 min, Vector2 max) { return {min.x, min.y, max.x - min.x, max.y - min.y}; }

    constexpr Vector2 Min() const { return {x, y}; }
    constexpr Vector2 Max() const { return {x + width, y + height}; }
    constexpr Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    constexpr Vector2 Size() const { return {width, height}; }
    // Edges included, so a point on a shared edge belongs to both rects.
    constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    constexpr bool operator==(const Rect&) const = default;
};

// The overlap of two rects; zero-sized when they do not overlap.
inline Rect Intersect(const Rect& a, const Rect& b)
{
    const Vector2 lo{std::max(a.x, b.x), std::max(a.y, b.y)};
    const Vector2 hi{std::min(a.x + a.width, b.x + b.width), std::min(a.y + a.height, b.y + b.height)};
    return Rect::MinMax(lo, {std::max(lo.x, hi.x), std::max(lo.y, hi.y)});
}

} // namespace engine
