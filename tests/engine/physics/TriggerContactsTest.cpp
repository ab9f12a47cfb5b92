#include "PhysicsTestSupport.h"

#include <limits>

using namespace engine;
using physics_test::Probe;
using Lines = std::vector<std::string>;

namespace {

class TriggerContacts : public physics_test::PhysicsFixture {};

TEST_F(TriggerContacts, BodyCrossingATriggerEntersOnceAndExitsOnce)
{
    Trigger("gate", {0, 0, 0});
    // 0.125 a frame from x = -3: the spheres touch from frame 16 (x = -1) to frame 32 (x = 1).
    Mover("ball", {-3, 0, 0}, {8, 0, 0});
    Frames(15);
    EXPECT_TRUE(log.empty());
    Frames(1);
    EXPECT_EQ(log, (Lines{"gate enter ball", "ball enter gate"}));
    Frames(16);
    EXPECT_EQ(log.size(), 2u);
    Frames(1);
    EXPECT_EQ(log, (Lines{"gate enter ball", "ball enter gate", "gate exit ball", "ball exit gate"}));
    Frames(30);
    EXPECT_EQ(log.size(), 4u);
    EXPECT_EQ(Physics().ContactCount(), 0u);
}

TEST_F(TriggerContacts, BothObjectsAndABodyOnAParentHearTheContact)
{
    Trigger("gate", {0, 0, 0});
    GameObject& ship = world->CreateObject("ship");
    ship.AddComponent<Rigidbody>().useGravity = false;
    ship.AddComponent<Probe>(log);
    ship.AddComponent<Probe>(log).SetEnabled(false); // a disabled component hears nothing
    GameObject& hull = Sphere("hull", {0, 0, 0}, false, 0.5f, &ship.transform());
    Frames();
    EXPECT_EQ(log, (Lines{"gate enter hull", "hull enter gate", "ship enter gate"}));

    // The other collider handed to each side is the one on the far object.
    Collider* heardByGate = nullptr;
    Collider* heardByShip = nullptr;
    ProbeOf(*world->FindObject("gate")).onExit = [&](Collider& other) { heardByGate = &other; };
    ProbeOf(ship).onExit = [&](Collider& other) { heardByShip = &other; };
    ship.transform().localPosition = {5, 0, 0};
    Frames();
    EXPECT_EQ(heardByGate, &ColliderOf(hull));
    EXPECT_EQ(heardByShip, &ColliderOf(*world->FindObject("gate")));
}

enum class BodyKind { None, Dynamic, Kinematic, Disabled };

struct PairRule {
    const char* name;
    bool triggerA;
    BodyKind bodyA;
    bool triggerB;
    BodyKind bodyB;
    bool reports;
};

TEST_F(TriggerContacts, APairReportsOnlyWithATriggerAndABody)
{
    const PairRule rules[] = {
        {"two static triggers", true, BodyKind::None, true, BodyKind::None, false},
        {"static trigger and static solid", true, BodyKind::None, false, BodyKind::None, false},
        {"two solids with bodies", false, BodyKind::Dynamic, false, BodyKind::Dynamic, false},
        {"solid body and static solid", false, BodyKind::Dynamic, false, BodyKind::None, false},
        {"static trigger and solid body", true, BodyKind::None, false, BodyKind::Dynamic, true},
        {"trigger body and static solid", true, BodyKind::Dynamic, false, BodyKind::None, true},
        {"two trigger bodies", true, BodyKind::Dynamic, true, BodyKind::Dynamic, true},
        {"static trigger and kinematic body", true, BodyKind::None, true, BodyKind::Kinematic, true},
        {"static trigger and disabled body", true, BodyKind::None, false, BodyKind::Disabled, false},
    };
    for (const PairRule& r : rules) {
        SCOPED_TRACE(r.name);
        auto make = [&](const char* name, bool trigger, BodyKind kind) {
            GameObject& o = Sphere(name, {0, 0, 0}, trigger);
            if (kind == BodyKind::None) return;
            auto& body = o.AddComponent<Rigidbody>();
            body.useGravity = false;
            body.isKinematic = kind == BodyKind::Kinematic;
            body.SetEnabled(kind != BodyKind::Disabled);
        };
        make("a", r.triggerA, r.bodyA);
        make("b", r.triggerB, r.bodyB);
        Frames();
        EXPECT_EQ(Count("a enter b") + Count("b enter a"), r.reports ? 2 : 0);
        world->DestroySceneObjects();
        log.clear();
    }
}

TEST_F(TriggerContacts, CollidersOfOneBodyNeverReportEachOther)
{
    GameObject& ship = Mover("ship", {0, 0, 0});
    Sphere("sensor", {0, 0, 0}, true, 1.0f, &ship.transform());
    Frames(3);
    EXPECT_TRUE(log.empty());
}

TEST_F(TriggerContacts, PartsOfOneBodyNeverPairWhilePartsOfTwoBodiesDo)
{
    // Each body has a solid part and trigger parts: its trigger against its solid (two groups
    // that both have a body) and its two triggers (one group) all overlap, as do the other body's.
    for (const char* body : {"a", "b"}) {
        GameObject& ship = Mover(body, {body[0] == 'a' ? 0.0f : 0.5f, 0, 0});
        Sphere(std::string(body) + "-sensor", {0, 0, 0}, true, 1.0f, &ship.transform());
        Sphere(std::string(body) + "-sensor2", {0.2f, 0, 0}, true, 1.0f, &ship.transform());
    }
    Frames();
    ASSERT_FALSE(log.empty());
    for (const std::string& entry : log) EXPECT_NE(entry.front(), entry[entry.find(" enter ") + 7]) << entry;
    for (const char* entry : {"a-sensor enter b", "a-sensor enter b-sensor2", "b-sensor enter a", "b-sensor2 enter a-sensor"})
        EXPECT_EQ(Count(entry), 1) << entry;
}

TEST_F(TriggerContacts, AColliderFollowsItsBodyThroughReparenting)
{
    Trigger("gate", {0, 0, 0});
    GameObject& ship = world->CreateObject("ship");
    ship.transform().localPosition = {0, 0, 5};
    ship.AddComponent<Probe>(log);
    ship.AddComponent<Rigidbody>().useGravity = false;
    GameObject& hull = Sphere("hull", {0, 0, 0}, false); // at the gate, with no body: a static pair
    Frames();
    EXPECT_TRUE(log.empty());

    hull.transform().SetParent(&ship.transform());
    Frames();
    EXPECT_EQ(log, (Lines{"gate enter hull", "hull enter gate", "ship enter gate"}));

    // A nearer body takes over: its object hears the notices, the old one no longer does.
    log.clear();
    GameObject& pod = world->CreateObject("pod", &ship.transform());
    pod.transform().SetPosition({0, 0, 0});
    pod.AddComponent<Probe>(log);
    pod.AddComponent<Rigidbody>().useGravity = false;
    hull.transform().SetParent(&pod.transform());
    ColliderOf(hull).isTrigger = true; // a change of settings is no new contact
    world->FindObject("gate")->transform().localPosition = {0, 0, 10};
    Frames();
    EXPECT_EQ(log, (Lines{"gate exit hull", "hull exit gate", "pod exit gate"}));

    // Away from every body again: the pair is static, so it ends.
    log.clear();
    world->FindObject("gate")->transform().localPosition = {0, 0, 0};
    Frames();
    ASSERT_EQ(log.size(), 3u);
    log.clear();
    hull.transform().SetParent(nullptr);
    Frames();
    EXPECT_EQ(log, (Lines{"gate exit hull", "hull exit gate"}));
}

struct SwitchOff {
    const char* name;
    std::function<void(GameObject& ball, bool on)> set;
};

TEST_F(TriggerContacts, SwitchingAColliderOffEndsItsContactSilentlyAndOnAgainEntersAfresh)
{
    const SwitchOff ways[] = {
        {"collider disabled", [](GameObject& ball, bool on) { ColliderOf(ball).SetEnabled(on); }},
        {"object deactivated", [](GameObject& ball, bool on) { ball.SetActive(on); }},
        {"parent deactivated", [](GameObject& ball, bool on) { ball.transform().Parent()->gameObject().SetActive(on); }},
    };
    for (const SwitchOff& way : ways) {
        SCOPED_TRACE(way.name);
        Trigger("gate", {0, 0, 0});
        GameObject& holder = world->CreateObject("holder");
        GameObject& ball = Mover("ball", {0, 0, 0});
        ball.transform().SetParent(&holder.transform());
        Frames();
        ASSERT_EQ(Count("gate enter ball"), 1);

        way.set(ball, false);
        Frames(3);
        EXPECT_EQ(Count("gate exit ball") + Count("ball exit gate"), 0);
        way.set(ball, true);
        Frames();
        EXPECT_EQ(Count("gate enter ball"), 2);
        EXPECT_EQ(Count("ball enter gate"), 2);

        // Off and on again between two steps still counts as a new contact.
        way.set(ball, false);
        way.set(ball, true);
        Frames();
        EXPECT_EQ(Count("gate enter ball"), 3);
        EXPECT_EQ(Count("gate exit ball"), 0);
        world->DestroySceneObjects();
        log.clear();
    }
}

TEST_F(TriggerContacts, DestroyingTheOtherObjectInAHandlerIsSafeAndEndsItsContacts)
{
    GameObject& gate = Trigger("gate", {0, 0, 0});
    Trigger("gate2", {0.5f, 0, 0});
    GameObject& ball = Mover("ball", {0, 0, 0});
    const Ref<GameObject> ballRef(&ball);
    ProbeOf(gate).onEnter = [this](Collider& other) { world->Destroy(other.gameObject()); };
    Frames();
    // The ball is still in memory until the end of the frame, but hears nothing more.
    EXPECT_EQ(log, (Lines{"gate enter ball"}));
    EXPECT_FALSE(ballRef);
    Frames(3);
    EXPECT_EQ(log, (Lines{"gate enter ball"}));
    EXPECT_EQ(Physics().ContactCount(), 0u);

    // Destroyed outside a handler: the survivor hears no exit either.
    log.clear();
    ProbeOf(gate).onEnter = nullptr;
    Mover("ball2", {0, 0, 0});
    Frames();
    ASSERT_EQ(Count("ball2 enter gate2"), 1);
    world->Destroy(*world->FindObject("gate2"));
    Frames(2);
    EXPECT_EQ(Count("ball2 exit gate2"), 0);
    EXPECT_EQ(Count("ball2 exit gate"), 0);
}

// Objects marked for destruction go at the end of the frame; until then their colliders stay
// registered yet make no pair, step after step. The physics step is run on its own here, so no
// frame ends between the steps.
TEST_F(TriggerContacts, AnObjectMarkedForDestructionMakesNoPairUntilItGoes)
{
    Trigger("gate", {0, 0, 0});
    GameObject& ball = Mover("ball", {0, 0, 0});
    Mover("far", {100, 0, 0});
    Frames();
    ASSERT_EQ(log, (Lines{"gate enter ball", "ball enter gate"}));
    log.clear();

    world->Destroy(ball);
    world->time().deltaTime = static_cast<float>(physics_test::Frame);
    for (int step = 0; step < 3; ++step) {
        Physics().Step(FramePhase::Physics);
        EXPECT_EQ(Physics().ContactCount(), 0u) << "step " << step;
    }
    EXPECT_EQ(log, Lines{});

    // Once it is gone, the gate meets what comes next as before.
    Frames();
    world->FindObject("far")->transform().localPosition = {0, 0, 0};
    Frames();
    EXPECT_EQ(log, (Lines{"gate enter far", "far enter gate"}));
    EXPECT_EQ(Physics().ContactCount(), 1u);
}

TEST_F(TriggerContacts, DisablingTheOtherColliderInAHandlerSilencesItsObject)
{
    GameObject& gate = Trigger("gate", {0, 0, 0});
    Mover("ball", {0, 0, 0});
    // The ball's own components stay enabled; only its collider goes off.
    ProbeOf(gate).onEnter = [](Collider& other) { other.SetEnabled(false); };
    Frames(3);
    EXPECT_EQ(log, (Lines{"gate enter ball"}));
}

TEST_F(TriggerContacts, DestroyingItsOwnObjectInAHandlerStopsItsOtherNoticesOfTheStep)
{
    Trigger("gate", {0, 0, 0});
    Trigger("gate2", {0.5f, 0, 0});
    GameObject& ball = Mover("ball", {0, 0, 0});
    ProbeOf(ball).onEnter = [this, &ball](Collider&) { world->Destroy(ball); };
    Frames(2);
    EXPECT_EQ(log, (Lines{"gate enter ball", "ball enter gate"}));
}

TEST_F(TriggerContacts, AHandlerThatDeactivatesTheOtherObjectSilencesIt)
{
    GameObject& gate = Trigger("gate", {0, 0, 0});
    GameObject& ball = Mover("ball", {0, 0, 0});
    ProbeOf(gate).onEnter = [](Collider& other) { other.gameObject().SetActive(false); };
    Frames(3);
    EXPECT_EQ(log, (Lines{"gate enter ball"}));

    ProbeOf(gate).onEnter = nullptr;
    ball.SetActive(true);
    Frames();
    EXPECT_EQ(log, (Lines{"gate enter ball", "gate enter ball", "ball enter gate"}));
}

TEST_F(TriggerContacts, ABodyThatGoesOffOnItsFirstContactHearsNoSecond)
{
    // Like a projectile that returns to its pool: two triggers touched in the same step.
    Trigger("wall", {0, 0, 0});
    Trigger("crate", {0.5f, 0, 0});
    GameObject& shot = Mover("shot", {0.25f, 0, 0});
    ProbeOf(shot).onEnter = [&shot](Collider&) { shot.SetActive(false); };
    Frames();
    EXPECT_EQ(log, (Lines{"wall enter shot", "shot enter wall"}));
}

TEST_F(TriggerContacts, CollidersMadeOrSwitchedOnInAHandlerJoinTheNextStep)
{
    GameObject& gate = Trigger("gate", {0, 0, 0});
    GameObject& sleeper = Trigger("sleeper", {0, 0, 0});
    ColliderOf(sleeper).SetEnabled(false);
    Mover("ball", {0, 0, 0});
    ProbeOf(gate).onEnter = [this, &sleeper](Collider& other) {
        if (other.gameObject().name != "ball") return;
        Mover("spawned", {0, 0, 0});
        ColliderOf(sleeper).SetEnabled(true);
    };
    Frames();
    EXPECT_EQ(log, (Lines{"gate enter ball", "ball enter gate"}));
    log.clear();
    Frames();
    EXPECT_EQ(Count("gate enter spawned"), 1);
    EXPECT_EQ(Count("sleeper enter ball"), 1);
    EXPECT_EQ(Count("sleeper enter spawned"), 1);
    EXPECT_EQ(log.size(), 6u);
}

// Spawns a body on a trigger from its Update.
class Spawner : public Component {
public:
    std::function<void()> spawn;

protected:
    void Update() override
    {
        if (spawn) spawn();
        spawn = nullptr;
    }
};

TEST_F(TriggerContacts, ObjectsCreatedDuringAFrameTakePartFromTheNextStep)
{
    Trigger("gate", {0, 0, 0});
    world->CreateObject("spawner").AddComponent<Spawner>().spawn = [this] { Mover("ball", {0, 0, 0}); };
    Frames(); // the ball is made in this frame's update, after its physics step
    EXPECT_TRUE(log.empty());
    Frames();
    EXPECT_EQ(log, (Lines{"gate enter ball", "ball enter gate"}));
}

TEST_F(TriggerContacts, NoticesFollowRegistrationOrderNotCreationOrder)
{
    std::vector<GameObject*> gates;
    for (const char* name : {"a", "b", "c"}) gates.push_back(&Trigger(name, {0, 0, 0}));
    for (GameObject* g : gates) ColliderOf(*g).SetEnabled(false);
    for (int i : {2, 0, 1}) ColliderOf(*gates[i]).SetEnabled(true);
    Mover("ball", {0, 0, 0});
    Frames();
    EXPECT_EQ(log, (Lines{"c enter ball", "ball enter c", "a enter ball", "ball enter a", "b enter ball", "ball enter b"}));

    // Exits come first within a step, in the same order.
    log.clear();
    world->FindObject("ball")->transform().localPosition = {0, 0, 10};
    Frames();
    EXPECT_EQ(log, (Lines{"c exit ball", "ball exit c", "a exit ball", "ball exit a", "b exit ball", "ball exit b"}));
}

TEST_F(TriggerContacts, APausedGameReportsNothingUntilItResumes)
{
    Trigger("gate", {0, 0, 0});
    Mover("ball", {0, 0, 0});
    world->time().timeScale = 0;
    Frames(3);
    EXPECT_TRUE(log.empty());
    world->time().timeScale = 1;
    Frames();
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(TriggerContacts, EveryKindOfShapeReportsThroughTheBroadphase)
{
    // Shapes far larger than a grid cell, and far apart from the origin.
    GameObject& wall = world->CreateObject("wall");
    wall.transform().localPosition = {1000, 0, -1000};
    auto& box = wall.AddComponent<BoxCollider>();
    box.size = {200, 2, 1};
    box.isTrigger = true;
    wall.AddComponent<Probe>(log);
    GameObject& pole = world->CreateObject("pole");
    pole.transform().localPosition = {1090, 0, -1000};
    pole.transform().localRotation = Quaternion::Euler(0, 0, 90); // lying along x
    auto& capsule = pole.AddComponent<CapsuleCollider>();
    capsule.height = 30;
    pole.AddComponent<Rigidbody>().isKinematic = true;
    pole.AddComponent<Probe>(log);
    Frames();
    EXPECT_EQ(log, (Lines{"wall enter pole", "pole enter wall"}));
}

// A sphere whose radius is negative, -0 or NaN is its centre alone, on a root that neither turns
// nor scales as on any other.
TEST_F(TriggerContacts, ASphereWithoutARadiusIsAPointInsideAnother)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        float radius;
        Vector3 scale;
    } cases[] = {
        {"negative", -0.25f, {1, 1, 1}},
        {"-0", -0.0f, {1, 1, 1}},
        {"NaN", nan, {1, 1, 1}},
        {"negative, scaled", -0.25f, {2, 2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        GameObject& gate = Trigger("gate", {0, 0, 0});
        GameObject& dot = Mover("dot", {0.3f, 0, 0}, {}, c.radius);
        dot.transform().localScale = c.scale;
        Frames();
        EXPECT_EQ(log, (Lines{"gate enter dot", "dot enter gate"}));
        world->Destroy(gate);
        world->Destroy(dot);
        Frames();
    }
}

TEST_F(TriggerContacts, LeavingOneTriggerForAnotherInOneStepExitsBeforeEntering)
{
    // The trigger entered is registered first, so registration order alone would put its enter first.
    Trigger("next", {0, 0, 10});
    Trigger("first", {0, 0, 0});
    GameObject& ball = Mover("ball", {0, 0, 0});
    Frames();
    ASSERT_EQ(log, (Lines{"first enter ball", "ball enter first"}));
    log.clear();
    ball.transform().localPosition = {0, 0, 10};
    Frames();
    EXPECT_EQ(log, (Lines{"first exit ball", "ball exit first", "next enter ball", "ball enter next"}));
}

} // namespace
