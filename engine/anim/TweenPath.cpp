/*
 * Builds a smooth curve through points and finds positions on it by distance travelled. The
 * constructor samples the curve at even steps of the spline parameter u and fills three parallel
 * tables with u, summed chord length and speed. PointAtDistance searches the distances, converts
 * the result to a u and lets Evaluate compute the cubic from the four points around it.
 */
#include "engine/anim/TweenPath.h"

#include <algorithm>
#include <cmath>

namespace engine {

CatmullRomPath::CatmullRomPath(std::vector<Vector3> points, int resolution) : _resolution(std::max(1, resolution))
{
    // Each point is compared with the last one kept. A segment of no length would add samples with
    // no distance between them.
    for (const Vector3& p : points)
        if (_points.empty() || (p - _points.back()).SqrLength() > 1e-12f) _points.push_back(p);
    if (_points.empty()) return;
    const std::size_t segments = _points.size() - 1;
    _u.push_back(0);
    _distance.push_back(0);
    _speed.push_back(segments > 0 ? Derivative(0).Length() : 0.0f);
    Vector3 previous = _points.front();
    // Leaves segments * _resolution + 1 entries: 4 points at resolution 10 give 31, with point i
    // at entry i * 10. DistanceOfPoint relies on this layout.
    for (std::size_t s = 0; s < segments; ++s)
        for (int k = 1; k <= _resolution; ++k) {
            // The last sample of a segment is the next point itself, so the table hits every point exactly.
            const float u = k == _resolution ? static_cast<float>(s + 1) : static_cast<float>(s) + static_cast<float>(k) / static_cast<float>(_resolution);
            const Vector3 p = k == _resolution ? _points[s + 1] : Evaluate(u);
            _u.push_back(u);
            _distance.push_back(_distance.back() + Distance(previous, p));
            _speed.push_back(Derivative(u).Length());
            previous = p;
        }
}

CatmullRomPath::Span CatmullRomPath::SpanAt(float u) const
{
    const std::size_t n = _points.size();
    // Needs at least two points, or n - 2 wraps around; both callers make sure of it. The cap puts
    // the far end in the last segment: with 4 points, u = 3 gives segment 2 and t = 1.
    const std::size_t seg = std::min(static_cast<std::size_t>(std::max(0.0f, std::floor(u))), n - 2);
    // The missing neighbours at the ends are mirrored, so the curve leaves and arrives along its end segments.
    const Vector3 p1 = _points[seg];
    const Vector3 p2 = _points[seg + 1];
    const Vector3 p0 = seg > 0 ? _points[seg - 1] : p1 * 2.0f - p2;
    const Vector3 p3 = seg + 2 < n ? _points[seg + 2] : p2 * 2.0f - p1;
    return {seg, p0, p1, p2, p3, u - static_cast<float>(seg)};
}

Vector3 CatmullRomPath::Evaluate(float u) const
{
    if (_points.empty()) return {};
    const std::size_t n = _points.size();
    if (n == 1 || u <= 0) return _points.front();
    if (u >= static_cast<float>(n - 1)) return _points.back();
    const Span s = SpanAt(u);
    const float t2 = s.t * s.t;
    const float t3 = t2 * s.t;
    // At t = 0 the sum reduces to p1 and at t = 1 to p2, so segments join at the points.
    return (s.p1 * 2.0f + (s.p2 - s.p0) * s.t + (s.p0 * 2.0f - s.p1 * 5.0f + s.p2 * 4.0f - s.p3) * t2 +
            (s.p1 * 3.0f - s.p0 - s.p2 * 3.0f + s.p3) * t3) *
           0.5f;
}

Vector3 CatmullRomPath::Derivative(float u) const
{
    if (_points.size() < 2) return {};
    const Span s = SpanAt(std::clamp(u, 0.0f, static_cast<float>(_points.size() - 1)));
    // Gives (p2 - p0) / 2 at t = 0 and (p3 - p1) / 2 at t = 1, so neighbouring segments share
    // their slope and the curve has no kink.
    return ((s.p2 - s.p0) + (s.p0 * 2.0f - s.p1 * 5.0f + s.p2 * 4.0f - s.p3) * (2.0f * s.t) +
            (s.p1 * 3.0f - s.p0 - s.p2 * 3.0f + s.p3) * (3.0f * s.t * s.t)) *
           0.5f;
}

Vector3 CatmullRomPath::PointAtDistance(float distance) const
{
    if (_points.empty()) return {};
    if (distance <= 0 || _points.size() == 1) return _points.front();
    if (distance >= Length()) return _points.back();
    // The tests above leave 0 < distance < Length(), so hi is at least 1 and inside the table. For
    // distances 0, 2, 5 and distance 3, hi is 2, lo is 1 and x is 1/3.
    const auto it = std::upper_bound(_distance.begin(), _distance.end(), distance);
    const std::size_t hi = static_cast<std::size_t>(it - _distance.begin());
    const std::size_t lo = hi - 1;
    const float span = _distance[hi] - _distance[lo];
    const float x = span > 0 ? (distance - _distance[lo]) / span : 0.0f;
    // u(distance) between two samples as a cubic whose slopes are 1 / speed at both ends: the curve's
    // speed changes inside a sample, and a straight blend of u would show it as uneven motion.
    float u = _u[lo] + (_u[hi] - _u[lo]) * x;
    // Near-zero speeds would make the slopes explode, so the straight blend stands.
    if (_speed[lo] > 1e-4f && _speed[hi] > 1e-4f) {
        // Multiplied by span because x runs from 0 to 1 across the sample, not over distance.
        const float mLo = span / _speed[lo];
        const float mHi = span / _speed[hi];
        const float x2 = x * x;
        const float x3 = x2 * x;
        const float hermite = (2 * x3 - 3 * x2 + 1) * _u[lo] + (x3 - 2 * x2 + x) * mLo + (-2 * x3 + 3 * x2) * _u[hi] + (x3 - x2) * mHi;
        // The cubic can bulge past its ends when the two speeds differ greatly; u must stay within
        // its sample.
        u = std::clamp(hermite, _u[lo], _u[hi]);
    }
    return Evaluate(u);
}

float CatmullRomPath::DistanceOfPoint(std::size_t i) const
{
    if (_distance.empty()) return 0;
    // An index past the last point gives the full length.
    const std::size_t index = std::min(i * static_cast<std::size_t>(_resolution), _distance.size() - 1);
    return _distance[index];
}

} // namespace engine
