#pragma once
// A Catmull-Rom curve through a list of points with an arc-length table, so that a tween
// moves along it at even speed and passes through every point.

#include "engine/core/Math.h"

#include <cstddef>
#include <vector>

namespace engine {

class CatmullRomPath {
public:
    CatmullRomPath() = default;
    // Consecutive equal points are merged. `resolution`: table samples per segment (at least 1).
    explicit CatmullRomPath(std::vector<Vector3> points, int resolution = 10);

    const std::vector<Vector3>& Points() const { return _points; }
    float Length() const { return _distance.empty() ? 0.0f : _distance.back(); }
    // The point `distance` along the curve (clamped to its ends; the ends are exact).
    Vector3 PointAtDistance(float distance) const;
    Vector3 PointAtFraction(float fraction) const { return PointAtDistance(fraction * Length()); }
    // Distance along the curve at which it passes Points()[i].
    float DistanceOfPoint(std::size_t i) const;
    // The curve at spline parameter u in [0, Points().size() - 1]: u = i is Points()[i].
    Vector3 Evaluate(float u) const;
    // dEvaluate/du: the curve's direction and speed per unit of u.
    Vector3 Derivative(float u) const;

private:
    struct Span {
        std::size_t segment;
        Vector3 p0, p1, p2, p3;
        float t;
    };
    Span SpanAt(float u) const;

    std::vector<Vector3> _points;
    int _resolution = 10;
    std::vector<float> _u;        // table: spline parameter of each sample
    std::vector<float> _distance; // table: distance along the curve of each sample
    std::vector<float> _speed;    // table: |Derivative| at each sample
};

} // namespace engine
