/*
 * Checks the geometry of a curve laid through given points and measured by distance. The tests ask
 * for positions by distance or by fraction of the length, and compare them with the input points,
 * with straight lines and with each other.
 */
#include "engine/anim/TweenPath.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

TEST(CatmullRomPathTest, PassesThroughEveryPointAndEndsExactly)
{
    const std::vector<Vector3> points{{0, 0, 0}, {0, 0, 4}, {4, 2, 8}, {8, 0, 4}};
    CatmullRomPath path(points, 10);
    ASSERT_EQ(path.Points().size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vector3 p = path.PointAtDistance(path.DistanceOfPoint(i));
        EXPECT_NEAR(p.x, points[i].x, 1e-5f) << i;
        EXPECT_NEAR(p.y, points[i].y, 1e-5f) << i;
        EXPECT_NEAR(p.z, points[i].z, 1e-5f) << i;
    }
    // The ends are compared exactly, unlike the points between, so a tween on the path stops on
    // its target; a fraction above 1 is held at the last point.
    EXPECT_EQ(path.PointAtFraction(0), points.front());
    EXPECT_EQ(path.PointAtFraction(1), points.back());
    EXPECT_EQ(path.PointAtFraction(1.5f), points.back());
    // A curve through the points is longer than the straight lines between them.
    const float polyline = 4 + Distance(points[1], points[2]) + Distance(points[2], points[3]);
    EXPECT_GT(path.Length(), polyline);
    EXPECT_LT(path.Length(), polyline * 1.2f);
}

TEST(CatmullRomPathTest, EvenSpeedAlongTheCurve)
{
    // Unevenly spaced points: the spline parameter alone would rush through the long segments.
    CatmullRomPath path({{0, 0, 0}, {3, 0, 1}, {8, 0, 0}, {10, 0, 4}}, 10);
    const int samples = 40;
    const float step = path.Length() / samples;
    for (int i = 0; i < samples; ++i) {
        // Equal distances along the curve should lie about equally far apart. The straight gap is
        // slightly shorter than the curved one, hence the tolerance of five percent.
        const float d = Distance(path.PointAtDistance(step * static_cast<float>(i)), path.PointAtDistance(step * static_cast<float>(i + 1)));
        EXPECT_NEAR(d, step, step * 0.05f) << i;
    }
}

TEST(CatmullRomPathTest, DuplicatePointsAndDegenerateInput)
{
    // The repeated point is dropped, leaving a straight run from x 1 to x 3: length 2, middle at
    // 2.
    CatmullRomPath path({{1, 1, 1}, {1, 1, 1}, {3, 1, 1}}, 10);
    EXPECT_EQ(path.Points().size(), 2u);
    EXPECT_NEAR(path.Length(), 2.0f, 1e-5f);
    const Vector3 mid = path.PointAtFraction(0.5f);
    EXPECT_NEAR(mid.x, 2.0f, 1e-4f);

    // With one point there is no length to divide by, so a fraction has to return that point.
    CatmullRomPath single({{5, 0, 0}});
    EXPECT_EQ(single.Length(), 0.0f);
    EXPECT_EQ(single.PointAtFraction(0.5f), Vector3(5, 0, 0));
    EXPECT_EQ(CatmullRomPath().PointAtFraction(0.5f), Vector3());
}

} // namespace
