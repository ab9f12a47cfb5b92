/*
 * Checks the seeded random source from three sides: a seed fixes the whole sequence, each kind of
 * draw stays in its range, and the draws spread evenly. The tests of RandomSource build local
 * sources with fixed seeds, so the statistical checks see the same numbers in each run and do not
 * fail by chance. The static Random has one source for the whole process, so its test reseeds it
 * first. All kinds of draw feed on one stream, so two sources can be compared only if both get the
 * same calls in the same order.
 */
#include "engine/platform/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <set>
#include <vector>

namespace engine {
namespace {

constexpr int Draws = 20'000;

TEST(RandomTest, SameSeedReplaysTheSameMixedSequence)
{
    // Interleaves the kinds of draw, so that one using up a varying share of the stream would
    // shift all that follows. Each round adds five floats, 1000 in total; the ints 0 to 6 convert
    // to float exactly.
    auto drawMix = [](RandomSource& r) {
        std::vector<float> out;
        for (int i = 0; i < 200; ++i) {
            out.push_back(r.Value());
            out.push_back(r.Range(-3.0f, 8.0f));
            out.push_back(static_cast<float>(r.Range(0, 7)));
            const Vector2 p = r.InsideUnitCircle();
            out.push_back(p.x);
            out.push_back(p.y);
        }
        return out;
    };
    RandomSource a(1234);
    RandomSource b(1234);
    RandomSource c(1235);
    const auto first = drawMix(a);
    EXPECT_EQ(first, drawMix(b));
    EXPECT_NE(first, drawMix(c));

    // By now a is 200 rounds into its stream, so equality shows that Seed drops the old position.
    a.Seed(1234);
    EXPECT_EQ(drawMix(a), first) << "Seed restarts the sequence";
}

TEST(RandomTest, SequenceIsFixedAcrossPlatforms)
{
    // Pinned draws of seed 42: a change here breaks every replay recorded with a seed.
    RandomSource r(42);
    // Each expectation depends on the draws taken above it, so none can be moved, removed or
    // inserted on its own.
    EXPECT_EQ(r.Range(0, 100), 37);
    EXPECT_EQ(r.Range(0, 100), 79);
    EXPECT_EQ(r.Range(0, 100), 95);
    EXPECT_EQ(r.Range(0, 100), 18);
    EXPECT_FLOAT_EQ(r.Value(), 0.731993973f);
    EXPECT_FLOAT_EQ(r.Value(), 0.779691041f);
    EXPECT_FLOAT_EQ(r.Value(), 0.598658502f);
    EXPECT_FLOAT_EQ(r.Range(-5.0f, 5.0f), 0.968502045f);
    EXPECT_FLOAT_EQ(r.Range(-5.0f, 5.0f), -3.43981361f);
    const Vector2 p = r.InsideUnitCircle();
    EXPECT_FLOAT_EQ(p.x, -0.108334482f);
    EXPECT_FLOAT_EQ(p.y, -0.68801105f);
}

TEST(RandomTest, StaticFormUsesTheSeededProcessWideSource)
{
    Random::Seed(99);
    const float v = Random::Value();
    const int i = Random::Range(0, 1000);
    const float f = Random::Range(2.0f, 3.0f);
    const Vector2 p = Random::InsideUnitCircle();

    RandomSource local(99);
    EXPECT_EQ(local.Value(), v);
    EXPECT_EQ(local.Range(0, 1000), i);
    EXPECT_EQ(local.Range(2.0f, 3.0f), f);
    EXPECT_EQ(local.InsideUnitCircle(), p);
}

TEST(RandomTest, IntegerRangeIsHalfOpenAndReachesBothEnds)
{
    struct Case {
        int min, max;
    };
    // {5, 6} leaves one possible value, 5, and {-10, -7} must give -10, -9 and -8.
    const Case cases[] = {{0, 2}, {0, 3}, {-2, 3}, {5, 6}, {-10, -7}, {0, 10}};
    RandomSource r(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.min << ", " << c.max << ")");
        std::set<int> seen;
        for (int i = 0; i < Draws; ++i) {
            const int v = r.Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
            seen.insert(v);
        }
        // The asserts keep foreign values out of the set, so a size of max - min means that each
        // value was drawn.
        EXPECT_EQ(static_cast<int>(seen.size()), c.max - c.min) << "every value of a small range shows up";
    }
}

TEST(RandomTest, IntegerRangeWithoutRoomGivesMinAndDrawsNothing)
{
    struct Case {
        int min, max;
    };
    const Case cases[] = {{3, 3}, {5, 2}, {0, 0}, {-1, -4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ", " << c.max);
        RandomSource r(11);
        // A twin with the same seed shows whether the call moved the stream: after a used-up draw,
        // r.Value() would be the second value, not the first.
        RandomSource untouched(11);
        EXPECT_EQ(r.Range(c.min, c.max), c.min);
        EXPECT_EQ(r.Value(), untouched.Value()) << "an empty range must not consume a draw";
    }
}

TEST(RandomTest, IntegerRangeCoversTheWholeIntSpanWithoutOverflow)
{
    RandomSource r(3);
    bool negative = false;
    bool positive = false;
    for (int i = 0; i < 1000; ++i) {
        // The width is 4,294,967,295, too large for a signed int. If it wrapped to -1, the range
        // could look empty and give INT_MIN each time, which the sign flags would catch.
        const int v = r.Range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
        negative |= v < 0;
        positive |= v > 0;
    }
    EXPECT_TRUE(negative && positive);
}

TEST(RandomTest, IntegerRangeIsRoughlyUniform)
{
    RandomSource r(2024);
    int counts[6] = {};
    constexpr int n = 60'000;
    for (int i = 0; i < n; ++i) ++counts[r.Range(0, 6)];
    for (int count : counts) {
        // Each value is expected 10,000 times, and the limits are 9,500 and 10,500. The standard
        // deviation is about 91, so the margin is over five of them.
        EXPECT_GT(count, n / 6 * 0.95);
        EXPECT_LT(count, n / 6 * 1.05);
    }
}

TEST(RandomTest, RealRangeStaysInsideItsInclusiveBounds)
{
    struct Case {
        float min, max;
    };
    const Case cases[] = {{0.0f, 1.0f}, {-0.25f, 0.25f}, {-1.0f, 1.0f}, {10.0f, 10.5f}, {-1e6f, 1e6f}, {0.1f, 0.3f}};
    RandomSource r(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.min << ", " << c.max << "]");
        float lowest = c.max;
        float highest = c.min;
        for (int i = 0; i < Draws; ++i) {
            const float v = r.Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LE(v, c.max);
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
        const float span = c.max - c.min;
        // About one draw in 100 falls in the lowest hundredth of the span, some 200 of the 20,000.
        // For {-1e6, 1e6} that means a value below -980,000.
        EXPECT_LT(lowest, c.min + span * 0.01f) << "draws reach near the lower end";
        EXPECT_GT(highest, c.max - span * 0.01f) << "draws reach near the upper end";
    }
}

TEST(RandomTest, RealRangeEdgeCases)
{
    RandomSource r(8);
    EXPECT_EQ(r.Range(2.5f, 2.5f), 2.5f);
    for (int i = 0; i < 1000; ++i) {
        // Reversed bounds do not collapse to min as in the integer form; a result anywhere between
        // the two is accepted.
        const float v = r.Range(1.0f, -1.0f);
        ASSERT_GE(v, -1.0f);
        ASSERT_LE(v, 1.0f);
    }
}

TEST(RandomTest, ValueIsInTheClosedUnitInterval)
{
    RandomSource r(9);
    double sum = 0;
    for (int i = 0; i < Draws; ++i) {
        const float v = r.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        sum += v;
    }
    EXPECT_NEAR(sum / Draws, 0.5, 0.01);
}

TEST(RandomTest, InsideUnitCircleFillsTheDiscUniformly)
{
    RandomSource r(10);
    int innerHalfRadius = 0;
    int quadrant[4] = {};
    for (int i = 0; i < Draws; ++i) {
        const Vector2 p = r.InsideUnitCircle();
        ASSERT_LE(p.Length(), 1.0f);
        if (p.Length() <= 0.5f) ++innerHalfRadius;
        // x adds 1 and y adds 2, so (-0.3, 0.4) is counted in slot 2.
        ++quadrant[(p.x >= 0 ? 1 : 0) + (p.y >= 0 ? 2 : 0)];
    }
    // Uniform over the area: a quarter of the points lie within half the radius (not half of them,
    // as a uniform radius would give), and each quadrant holds a quarter.
    EXPECT_NEAR(static_cast<double>(innerHalfRadius) / Draws, 0.25, 0.02);
    for (int q : quadrant) EXPECT_NEAR(static_cast<double>(q) / Draws, 0.25, 0.02);
}

} // namespace
} // namespace engine
