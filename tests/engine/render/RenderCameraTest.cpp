#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/RenderCamera.h"

namespace engine {
namespace {

Vector3 Ndc(const RenderCamera& camera, Vector3 world) { return camera.ViewProjection().MultiplyPoint(world); }

// The depth range of the perspective in the engine's left-handed space: +z is in front of the eye.
TEST(RenderCamera, MapsNearAndFarPlanesToTheGlDepthRange)
{
    const RenderCamera camera = RenderCamera::Perspective({}, Quaternion::Identity(), 60.0f, 0.5f, 0.5f, 100.0f);
    EXPECT_NEAR(Ndc(camera, {0, 0, 0.5f}).z, -1.0f, 1e-5f);
    EXPECT_NEAR(Ndc(camera, {0, 0, 100.0f}).z, 1.0f, 1e-4f);
    EXPECT_LT(Ndc(camera, {0, 0, 5}).z, Ndc(camera, {0, 0, 6}).z);
    // x right and y up stay right and up on screen.
    EXPECT_GT(Ndc(camera, {1, 0, 10}).x, 0.0f);
    EXPECT_GT(Ndc(camera, {0, 1, 10}).y, 0.0f);
    // The vertical field of view reaches the top edge; the aspect narrows x.
    const float halfHeight = 10.0f * std::tan(30.0f * Deg2Rad);
    EXPECT_NEAR(Ndc(camera, {0, halfHeight, 10}).y, 1.0f, 1e-5f);
    EXPECT_NEAR(Ndc(camera, {halfHeight * 0.5f, 0, 10}).x, 1.0f, 1e-5f);
}

TEST(RenderCamera, RecoversTheEyeFromTheView)
{
    const struct {
        Vector3 eye;
        Quaternion rotation;
    } cases[] = {
        {{0, 0, 0}, Quaternion::Identity()},
        {{3, 12, -9}, Quaternion::Euler(35, 0, 0)},
        {{-4, 2, 7}, Quaternion::Euler(10, 120, 5)},
    };
    for (const auto& c : cases) {
        const RenderCamera camera = RenderCamera::Perspective(c.eye, c.rotation, 50.0f, 0.5625f, 0.1f, 200.0f);
        const Vector3 eye = camera.Position();
        EXPECT_NEAR(eye.x, c.eye.x, 1e-4f);
        EXPECT_NEAR(eye.y, c.eye.y, 1e-4f);
        EXPECT_NEAR(eye.z, c.eye.z, 1e-4f);
    }
}

TEST(RenderCamera, CentresWhatTheLookRotationFaces)
{
    const Vector3 eye{2, 10, -12}, target{0, 0, 4};
    const RenderCamera camera =
        RenderCamera::Perspective(eye, Quaternion::LookRotation(target - eye), 50.0f, 0.5625f, 0.1f, 200.0f);
    const Vector3 ndc = Ndc(camera, target);
    EXPECT_NEAR(ndc.x, 0.0f, 1e-5f);
    EXPECT_NEAR(ndc.y, 0.0f, 1e-5f);
    EXPECT_GT(ndc.z, -1.0f);
    EXPECT_LT(ndc.z, 1.0f);
}

} // namespace
} // namespace engine
