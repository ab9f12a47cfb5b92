/*
 * Steps a small physics world and checks where rigid bodies end up, which velocity they keep and
 * which contacts get logged. The early tests create a body through one helper, run a number of
 * fixed steps and compare the result with hand-computed motion. The last test builds the same busy
 * scene twice, with and without an empty child under its moving objects, applies one change to
 * both between steps, and demands bit-equal positions and identical contact logs. Both scenes must
 * receive the same calls in the same order, or the comparison means nothing.
 */
#include "PhysicsTestSupport.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace engine;
using physics_test::Frame;
using physics_test::Bits;
using physics_test::Near;

namespace {

class Bodies : public physics_test::PhysicsFixture {
protected:
    // The object has no parent, so the local position set here is also its world position. Gravity
    // is off unless asked for, which keeps the expected motion a plain velocity times time. Pass
    // `object` when the test needs the GameObject itself, for instance to deactivate it.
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
    // 64 steps make one second here: at 8 units a second x goes from 1 to 9, and at -4 z goes from
    // 3 to -1.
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
    // Velocity is updated first, so step k moves the body by g * dt * (k * dt), and the sum 1 + 2
    // + ... + n gives n(n + 1) / 2. For n = 32 that is 528 terms of g * dt * dt; moving before
    // accelerating would give 496, a difference of about 0.08 units, far outside the tolerance.
    EXPECT_NEAR(b.transform().GetPosition().y, g * dt * dt * n * (n + 1) / 2.0f, 1e-4f);

    // The world's gravity is a setting.
    Rigidbody& sideways = Body({}, {}, true);
    // Set after the body is created and before its first step, so a single step must already use
    // the new value: 2 / 64 = 0.03125 along x.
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
    // The velocity is neither cleared nor changed by gravity: y is still 5 although useGravity is
    // on.
    EXPECT_TRUE(Near(b.velocity, {5, 5, 5}));

    b.MovePosition({4, 0, 0});
    b.MovePosition({7, 0, 0}); // the last request wins
    EXPECT_TRUE(Near(b.transform().GetPosition(), {1, 1, 1})); // not before the next step
    Frames();
    EXPECT_TRUE(Near(b.transform().GetPosition(), {7, 0, 0}));
    // The step uses up the request, so a later step has no old target to return to.
    EXPECT_FALSE(b.HasPendingMove());
}

TEST_F(Bodies, TimeScaleZeroMovesNothing)
{
    Rigidbody& moving = Body({}, {3, 0, 0}, true);
    Rigidbody& placed = Body({}, {});
    placed.isKinematic = true;
    // Requested while time still runs but before any step, so the request has to survive ten steps
    // of zero length and take effect once time resumes.
    placed.MovePosition({5, 5, 5});
    world->time().timeScale = 0;
    Frames(10);
    EXPECT_TRUE(Near(moving.transform().GetPosition(), {}));
    // Gravity is on for this body, so an unchanged velocity shows that a step of zero length adds
    // no acceleration either.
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
    // Two separate switches are covered: the component's own enabled flag above, and the active
    // flag of the whole object here.
    inactive->SetActive(false);
    Frames(8);
    EXPECT_TRUE(Near(disabled.transform().GetPosition(), {}));
    EXPECT_TRUE(Near(inactive->transform().GetPosition(), {}));

    // Back on, it moves again.
    disabled.SetEnabled(true);
    Frames(8);
    // 8 steps of 1/64 s at speed 1 give 0.125. A result of 0.25 would mean the steps missed while
    // disabled had been made up for.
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
    // The quarter turn about y takes the child's local (0, 0, 1) to world (1, 0, 0). After 32
    // steps the carrier has moved 4 along z, which puts the child at (1, 0, 4), right on the goal.
    Trigger("goal", {1, 0, 4});
    Frames(32);
    EXPECT_TRUE(Near(carrier.transform().GetPosition(), {0, 0, 4}));
    EXPECT_EQ(Count("goal enter child"), 1);
}

// A shot flying through a row of small targets, a carrier with a body of its own, a loose solid
// chip registered before the shot and a bare stand. `pinned` gives every body's object an empty
// child, which keeps each body in the move of every body before the gather: the same scene then
// shows what moving a lone body in the gather must give, to the bit.
struct BodyScene {
    std::unique_ptr<World> world = std::make_unique<World>();
    std::vector<std::string> log;
    GameObject* shot = nullptr;
    GameObject* carrier = nullptr;
    GameObject* chip = nullptr;
    GameObject* stand = nullptr;

    explicit BodyScene(bool pinned)
    {
        // Creation order is part of the scene, since the logs are compared entry by entry.
        // Positions and speeds are mostly decimals that binary floats cannot hold exactly, so
        // moving a body by a different sequence of operations is likely to show in the last bits.
        chip = &Solid("chip", {0.37f, 0.1f, 0.29f}, 0.11f);
        for (int i = 0; i < 12; ++i) Solid("target" + std::to_string(i), {0.5f * static_cast<float>(i), 0, 0.3f}, 0.05f);
        for (int i = 0; i < 12; ++i) {
            GameObject& gate = Solid("gate" + std::to_string(i), {0.5f * static_cast<float>(i) + 0.25f, 0.1f, 0.29f}, 0.05f);
            gate.GetComponent<SphereCollider>()->isTrigger = true;
        }
        shot = &Solid("shot", {0.1f, 0, 0.3f}, 0.25f);
        shot->GetComponent<SphereCollider>()->isTrigger = true;
        AddBody(*shot, {6.1f, 0, 0.03f}, pinned);
        // The carrier has a body but no collider, and the stand below has neither, so a contact
        // can involve them only through what is put under them.
        carrier = &world->CreateObject("carrier");
        carrier->transform().localPosition = {1.3f, 0.2f, 0.7f};
        AddBody(*carrier, {0.3f, 0, -0.9f}, pinned);
        stand = &world->CreateObject("stand");
        stand->transform().localPosition = {0.05f, 0, 0.1f};
    }

    GameObject& Solid(const std::string& name, Vector3 position, float radius)
    {
        GameObject& o = world->CreateObject(name);
        o.transform().localPosition = position;
        o.AddComponent<SphereCollider>().radius = radius;
        o.AddComponent<physics_test::Probe>(log);
        return o;
    }

    void AddBody(GameObject& o, Vector3 velocity, bool pinned)
    {
        auto& body = o.AddComponent<Rigidbody>();
        body.useGravity = false;
        body.velocity = velocity;
        if (pinned) world->CreateObject("pin", &o.transform());
    }

    void Frame()
    {
        // Inside this struct the name Frame means the method, so the step length has to be
        // qualified.
        world->Step(physics_test::Frame);
        // The marker closes each step in the log, so equal logs also mean that each contact was
        // reported in the same step.
        log.push_back("--");
    }

    std::vector<std::array<std::uint32_t, 3>> Positions() const
    {
        std::vector<std::array<std::uint32_t, 3>> out;
        // "tip" and "pod" exist only in the cases that create them; otherwise the lookup gives
        // null and they are left out. Both scenes get the same change, so their lists stay the
        // same length.
        for (const GameObject* o : {shot, carrier, chip, stand, world->FindObject("tip"), world->FindObject("pod")})
            if (o) out.push_back(Bits(o->transform().GetPosition()));
        return out;
    }
};

struct BodyChange {
    const char* name;
    std::function<void(BodyScene&)> apply;
    std::function<void(BodyScene&)> later = {}; // two steps after `apply`
};

// Dereferences without a check, so the object must already have a Rigidbody.
Rigidbody& BodyOf(GameObject& o) { return *o.GetComponent<Rigidbody>(); }

// Whatever changes between two steps, each body moves once, before any collider of its tree is
// read, and after the bodies above it.
TEST_F(Bodies, ALoneBodyMovesAsInTheMoveOfEveryBodyWhateverChanges)
{
    const BodyChange changes[] = {
        {"nothing", [](BodyScene&) {}},
        {"the shot put under the carrier", [](BodyScene& s) { s.shot->transform().SetParent(&s.carrier->transform()); }},
        {"the carrier put under the shot", [](BodyScene& s) { s.carrier->transform().SetParent(&s.shot->transform()); }},
        {"the chip given to the shot", [](BodyScene& s) { s.chip->transform().SetParent(&s.shot->transform()); }},
        {"a child with a collider made under the shot",
         [](BodyScene& s) {
             // The shot has no child until now, so it stops being a lone body in the middle of a
             // run.
             GameObject& tip = s.world->CreateObject("tip", &s.shot->transform());
             tip.transform().localPosition = {0.2f, 0, 0};
             tip.AddComponent<SphereCollider>().radius = 0.1f;
         }},
        {"a child with a body made under the shot",
         [](BodyScene& s) {
             // This makes a body below a body: the pod's position depends on the shot having moved
             // first in the same step.
             GameObject& pod = s.world->CreateObject("pod", &s.shot->transform());
             pod.transform().localPosition = {0.37f, 0.01f, 0.11f};
             pod.AddComponent<Rigidbody>().velocity = {0.013f, 0.3f, 0.07f};
         }},
        {"the shot put under a stand that then gains a body",
         [](BodyScene& s) { s.shot->transform().SetParent(&s.stand->transform()); },
         [](BodyScene& s) { s.stand->AddComponent<Rigidbody>().velocity = {0.7f, 0, 0.1f}; }},
        {"a second body on the shot", [](BodyScene& s) { s.shot->AddComponent<Rigidbody>().velocity = {0, 0.3f, 0}; }},
        {"a second collider on the shot", [](BodyScene& s) { s.shot->AddComponent<SphereCollider>().radius = 0.3f; }},
        {"the shot's collider off", [](BodyScene& s) { s.shot->GetComponent<SphereCollider>()->SetEnabled(false); }},
        {"the shot's collider off and on",
         [](BodyScene& s) {
             s.shot->GetComponent<SphereCollider>()->SetEnabled(false);
             s.shot->GetComponent<SphereCollider>()->SetEnabled(true);
         }},
        {"the shot's body off and on",
         [](BodyScene& s) {
             BodyOf(*s.shot).SetEnabled(false);
             BodyOf(*s.shot).SetEnabled(true);
         }},
        {"a move target", [](BodyScene& s) { BodyOf(*s.shot).MovePosition({2.3f, 0, 0.31f}); }},
        {"kinematic", [](BodyScene& s) { BodyOf(*s.shot).isKinematic = true; }},
        {"gravity", [](BodyScene& s) { BodyOf(*s.shot).useGravity = true; }},
    };
    for (const BodyChange& change : changes) {
        SCOPED_TRACE(change.name);
        // Fresh scenes for each change, so no case inherits the effects of the one before.
        BodyScene lone(false), pinned(true);
        for (BodyScene* s : {&lone, &pinned}) {
            // Two steps come first, so the change hits a running scene and not its setup. With the
            // steps below each scene runs 14, which takes an undisturbed shot from x = 0.1 to
            // about 1.43, past several targets and gates.
            s->Frame();
            s->Frame();
            change.apply(*s);
            s->Frame();
            s->Frame();
            if (change.later) change.later(*s);
            for (int i = 0; i < 10; ++i) s->Frame();
        }
        EXPECT_EQ(lone.Positions(), pinned.Positions());
        EXPECT_EQ(lone.log, pinned.log);
        // Two logs holding only step markers would also compare equal, so at least one real
        // contact is required.
        EXPECT_GT(std::count_if(lone.log.begin(), lone.log.end(), [](const std::string& l) { return l != "--"; }), 0);
    }
}

} // namespace
