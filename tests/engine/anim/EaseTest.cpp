/*
 * Checks the easing curves against a table of values at a quarter and half of the way, then their
 * ends, clamping and names. One loop applies the same checks to each row, and a failure prints the
 * name of the curve.
 */
#include "engine/anim/Ease.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

TEST(EaseTest, CurvesAtQuarterAndHalf)
{
    struct Case {
        Ease ease;
        float atQuarter;
        float atHalf;
    } cases[] = {
        {Ease::Linear, 0.25f, 0.5f},
        {Ease::InQuad, 0.0625f, 0.25f},
        {Ease::OutQuad, 0.4375f, 0.75f},
        {Ease::InOutQuad, 0.125f, 0.5f},
        {Ease::InCubic, 0.015625f, 0.125f},
        {Ease::OutCubic, 0.578125f, 0.875f},
        {Ease::InOutCubic, 0.0625f, 0.5f},
        {Ease::InSine, 0.0761205f, 0.2928932f},
        {Ease::OutSine, 0.3826834f, 0.7071068f},
        {Ease::InOutSine, 0.1464466f, 0.5f},
        {Ease::InBack, -0.0641366f, -0.0876975f},
        {Ease::OutBack, 0.8174097f, 1.0876975f},
    };
    // For example, OutQuad at a quarter is 1 - 0.75 * 0.75 = 0.4375. The back curves leave the
    // range from 0 to 1 on purpose, so progress may be clamped but the result may not.
    for (const Case& c : cases) {
        EXPECT_NEAR(EvaluateEase(c.ease, 0.25f), c.atQuarter, 1e-5f) << EaseName(c.ease);
        EXPECT_NEAR(EvaluateEase(c.ease, 0.5f), c.atHalf, 1e-5f) << EaseName(c.ease);
        // The ends are exact (and out-of-range progress is clamped), so tweens land on their targets.
        EXPECT_EQ(EvaluateEase(c.ease, 0.0f), 0.0f) << EaseName(c.ease);
        EXPECT_EQ(EvaluateEase(c.ease, 1.0f), 1.0f) << EaseName(c.ease);
        EXPECT_EQ(EvaluateEase(c.ease, 1.5f), 1.0f) << EaseName(c.ease);
        EXPECT_EQ(EvaluateEase(c.ease, -0.5f), 0.0f) << EaseName(c.ease);
        EXPECT_EQ(EaseFromName(EaseName(c.ease)), c.ease);
    }
    // Names are matched with their case, and an unknown one gives no value instead of a default
    // curve.
    EXPECT_EQ(EaseFromName("outquad"), std::nullopt);
}

} // namespace
