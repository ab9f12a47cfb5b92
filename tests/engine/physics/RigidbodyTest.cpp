#include "PhysicsTestSupport.h"

using namespace engine;
using physics_test::Frame;
using physics_test::Near;

namespace {

class Bodies : public physics_test::PhysicsFixture {
protected:
    Rigidbody& Body(Vector3 position, Vector3 velocity, bool gravity = false, GameObject** object = nullptr)
    {
        GameObject& o = world->CreateObject("body");
        o.transform().localPosition = position;
        auto& b = o.AddComponent<Rigidbody>();
        b.velocity = velocity;
        b.useGravity = gravity;
        if (object) *object = &o;
        return b;
    }
};

TEST_F(Bodies, VelocityMovesABodyByGameTime)
{
    Rigidbody& b = Body({1, 2, 3}, {8, 0, -4});
    Frames(64);
    EXPECT_TRUE(Near(b.transform().GetPosition(), {9, 2, -1}));

    // Half speed time: half the distance.
    world->time().timeScale = 0.5f;
    Frames(64);
    EXPECT_TRUE(Near(b.transform().GetPosition(), {13, 2, -3}));
}

TEST_F(Bodies, GravityAcceleratesEachStepBeforeTheMove)
{
    Rigidbody& b = Body({}, {}, true);
    const int n = 32;
    Frames(n);
    const float g = -9.81f;
    const auto dt = static_cast<float>(Frame);
    EXPECT_NEAR(b.velocity.y, g * dt * n, 1e-4f);
    EXPECT_NEAR(b.transform().GetPosition().y, g * dt * dt * n * (n + 1) / 2.0f, 1e-4f);

    // The world's gravity is a setting.
    Rigidbody& sideways = Body({}, {}, true);
    Physics().gravity = {2, 0, 0};
    Frames(1);
    EXPECT_NEAR(sideways.velocity.x, 2 * dt, 1e-6f);
}

TEST_F(Bodies, AKinematicBodyIgnoresVelocityAndGravityButTakesMovePosition)
{
    Rigidbody& b = Body({1, 1, 1}, {5, 5, 5}, true);
    b.isKinematic = true;
    Frames(10);
    EXPECT_TRUE(Near(b.transform().GetPosition(), {1, 1, 1}));
    EXPECT_TRUE(Near(b.velocity, {5, 5, 5}));

    b.MovePosition({4, 0, 0});
    b.MovePosition({7, 0, 0}); // the last request wins
    EXPECT_TRUE(Near(b.transform().GetPosition(), {1, 1, 1})); // not before the next step
    Frames();
    EXPECT_TRUE(Near(b.transform().GetPosition(), {7, 0, 0}));
    EXPECT_FALSE(b.HasPendingMove());
}

TEST_F(Bodies, TimeScaleZeroMovesNothing)
{
    Rigidbody& moving = Body({}, {3, 0, 0}, true);
    Rigidbody& placed = Body({}, {});
    placed.isKinematic = true;
    placed.MovePosition({5, 5, 5});
    world->time().timeScale = 0;
    Frames(10);
    EXPECT_TRUE(Near(moving.transform().GetPosition(), {}));
    EXPECT_TRUE(Near(moving.velocity, {3, 0, 0}));
    EXPECT_TRUE(Near(placed.transform().GetPosition(), {}));
    world->time().timeScale = 1;
    Frames();
    EXPECT_TRUE(Near(placed.transform().GetPosition(), {5, 5, 5}));
}

TEST_F(Bodies, OnlyActiveEnabledBodiesMove)
{
    GameObject* inactive = nullptr;
    Rigidbody& disabled = Body({}, {1, 0, 0});
    disabled.SetEnabled(false);
    Body({}, {1, 0, 0}, false, &inactive);
    inactive->SetActive(false);
    Frames(8);
    EXPECT_TRUE(Near(disabled.transform().GetPosition(), {}));
    EXPECT_TRUE(Near(inactive->transform().GetPosition(), {}));

    // Back on, it moves again.
    disabled.SetEnabled(true);
    Frames(8);
    EXPECT_TRUE(Near(disabled.transform().GetPosition(), {0.125f, 0, 0}));
}

TEST_F(Bodies, ABodyCarriesItsChildColliders)
{
    GameObject& carrier = world->CreateObject("carrier");
    carrier.transform().localRotation = Quaternion::Euler(0, 90, 0);
    auto& body = carrier.AddComponent<Rigidbody>();
    body.useGravity = false;
    body.velocity = {0, 0, 8}; // world space, whatever the carrier's rotation
    Sphere("child", {0, 0, 1}, false, 0.5f, &carrier.transform());
    Trigger("goal", {1, 0, 4});
    Frames(32);
    EXPECT_TRUE(Near(carrier.transform().GetPosition(), {0, 0, 4}));
    EXPECT_EQ(Count("goal enter child"), 1);
}

} // namespace
