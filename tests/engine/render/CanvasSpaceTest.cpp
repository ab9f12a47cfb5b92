/*
 * Checks the mapping between window pixels, canvas units and world points. A CanvasSpace takes a
 * window size and picks one scale for both axes, so that the 1080 by 1920 reference fits and the
 * other side grows. WorldToCanvas adds a camera and gives an optional position, which is empty for
 * points not in front of the eye. Canvas y grows downwards and world y upwards, so the vertical
 * flip matters throughout.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/CanvasSpace.h"

namespace engine {
namespace {

TEST(CanvasSpace, FitsTheReferenceAndGrowsTheLongerSide)
{
    const struct {
        int w, h;
        float scale;
        Vector2 size;
    } cases[] = {
        {1080, 1920, 1.0f, {1080, 1920}},
        {540, 960, 0.5f, {1080, 1920}},
        {1080, 2340, 1.0f, {1080, 2340}},     // a tall phone: taller canvas
        {1920, 1080, 0.5625f, {3413.333f, 1920}}, // landscape window: wider canvas
        {0, 0, 1.0f / 1920.0f, {1920, 1920}},     // a minimised window counts as one pixel
    };
    // The scale is the smaller of w / 1080 and h / 1920. For 1920x1080 that is min(1.778, 0.5625)
    // = 0.5625, which gives a canvas 1920 / 0.5625 = 3413.33 wide and 1080 / 0.5625 = 1920 high.
    for (const auto& c : cases) {
        const CanvasSpace canvas(c.w, c.h);
        EXPECT_FLOAT_EQ(canvas.Scale(), c.scale) << c.w << "x" << c.h;
        EXPECT_NEAR(canvas.Size().x, c.size.x, 0.01f) << c.w << "x" << c.h;
        EXPECT_NEAR(canvas.Size().y, c.size.y, 0.01f) << c.w << "x" << c.h;
        EXPECT_GE(canvas.Size().x, CanvasReferenceWidth - 0.01f);
        EXPECT_GE(canvas.Size().y, CanvasReferenceHeight - 0.01f);
    }
}

TEST(CanvasSpace, ConvertsBetweenPixelsAndCanvasUnits)
{
    const CanvasSpace canvas(540, 960);
    EXPECT_EQ(canvas.ToPixels({1080, 1920}), (Vector2{540, 960}));
    EXPECT_EQ(canvas.ToCanvas({27, 48}), (Vector2{54, 96}));
}

TEST(CanvasSpace, TakesALayoutsOwnScale)
{
    const CanvasSpace canvas(540, 1170, 0.5f);
    EXPECT_FLOAT_EQ(canvas.Scale(), 0.5f);
    EXPECT_EQ(canvas.Size(), (Vector2{1080, 2340}));
    // A rect 100 units above the bottom edge, in y-up terms, and back.
    const CanvasRect yUp{10, 100, 200, 50};
    // The new y is the canvas height less the old y and the rect's height: 2340 - 100 - 50 = 2190.
    EXPECT_EQ(canvas.FlipVertical(yUp), (CanvasRect{10, 2190, 200, 50}));
    EXPECT_EQ(canvas.FlipVertical(canvas.FlipVertical(yUp)), yUp);
}

TEST(CanvasRect, IntersectsOverlapsAndEmptiesDisjointRects)
{
    const CanvasRect square{0, 0, 100, 100};
    EXPECT_EQ(square.Intersection({50, 60, 100, 100}), (CanvasRect{50, 60, 50, 40}));
    EXPECT_EQ(square.Intersection({10, 10, 20, 20}), (CanvasRect{10, 10, 20, 20}));
    EXPECT_TRUE(square.Intersection({120, 0, 10, 10}).Empty());
    EXPECT_TRUE(square.Intersection({100, 0, 10, 10}).Empty());   // edges that only touch
}

class WorldToCanvasTest : public ::testing::Test {
protected:
    // The scale is 0.5, so the centre in canvas units is (540, 960). The camera has the window's
    // aspect, so both cover the same view.
    CanvasSpace canvas{540, 960};
    RenderCamera camera = RenderCamera::Perspective({0, 0, 0}, Quaternion::Identity(), 60.0f, 540.0f / 960.0f, 0.1f, 100.0f);
};

TEST_F(WorldToCanvasTest, PutsTheViewAxisAtTheCanvasCentre)
{
    const auto p = WorldToCanvas({0, 0, 10}, camera, canvas);
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->x, 540.0f, 1e-3f);
    EXPECT_NEAR(p->y, 960.0f, 1e-3f);
}

TEST_F(WorldToCanvasTest, KeepsRightAndUpOnScreen)
{
    const auto right = WorldToCanvas({1, 0, 10}, camera, canvas);
    const auto up = WorldToCanvas({0, 1, 10}, camera, canvas);
    ASSERT_TRUE(right && up);
    EXPECT_GT(right->x, 540.0f);
    EXPECT_LT(up->y, 960.0f);   // canvas y grows downwards
    // The top edge of the view is the top of the canvas.
    const auto top = WorldToCanvas({0, 10.0f * std::tan(30.0f * Deg2Rad), 10}, camera, canvas);
    ASSERT_TRUE(top);
    // Half of the 60 degree view is 30 degrees, so at depth 10 the top edge is 10 * tan(30°) =
    // 5.77 up.
    EXPECT_NEAR(top->y, 0.0f, 1e-2f);
}

TEST_F(WorldToCanvasTest, HasNoPlaceForPointsBehindTheEye)
{
    EXPECT_FALSE(WorldToCanvas({0, 0, -5}, camera, canvas));
    // This point lies in the eye's own plane, where the depth is 0 and the perspective divide has
    // no result.
    EXPECT_FALSE(WorldToCanvas({3, 1, 0}, camera, canvas));
    // Off screen but in front still maps, outside the bounds.
    const auto far = WorldToCanvas({100, 0, 10}, camera, canvas);
    ASSERT_TRUE(far);
    EXPECT_GT(far->x, canvas.Size().x);
}

} // namespace
} // namespace engine
