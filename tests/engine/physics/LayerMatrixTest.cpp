/*
 * Checks which layer pairs may produce trigger notices, and which pairs of colliders are skipped
 * before any overlap test. Each test sets entries of the physics world's layer table, places two
 * overlapping spheres, steps frames, then reads the shared log or the last step's count of
 * candidate pairs. The table-driven tests run all their cases in one world, so each case has to
 * remove its objects, clear the log and undo any layer setting that a later case relies on.
 */
#include "PhysicsTestSupport.h"

using namespace engine;
using Lines = std::vector<std::string>;

namespace {

class LayerMatrix : public physics_test::PhysicsFixture {
protected:
    // A static trigger on `layerA` and a body on `layerB`, overlapping.
    void Pair(int layerA, int layerB)
    {
        Trigger("gate", {0, 0, 0}).layer = layerA;
        Mover("ball", {0, 0, 0}).layer = layerB;
    }
    // True when each side heard exactly one enter, so a notice that is repeated or reaches one
    // side only doesn't count as reported.
    bool Reported() const { return Count("gate enter ball") == 1 && Count("ball enter gate") == 1; }
};

struct LayerCase {
    const char* name;
    int layerA, layerB;
    std::vector<std::pair<int, int>> off; // pairs switched off before the step
    bool reports;
};

TEST_F(LayerMatrix, OnlyLayersThatMeetReport)
{
    // The out-of-range rows show their mapping through the pair they switch off: a gate on layer
    // 99 falls silent when 0 with 0 is off, so 99 was treated as 0.
    const LayerCase cases[] = {
        {"every layer meets by default", 3, 17, {}, true},
        {"a pair switched off", 3, 17, {{3, 17}}, false},
        {"switched off the other way round", 3, 17, {{17, 3}}, false},
        {"a layer switched off from itself", 5, 5, {{5, 5}}, false},
        {"another pair switched off", 3, 17, {{3, 4}, {17, 17}}, true},
        {"an object layer out of range counts as 0", 99, 0, {{0, 0}}, false},
        {"a negative object layer counts as 0", -1, 6, {{0, 6}}, false},
        {"the last layer", 31, 31, {{31, 31}}, false},
    };
    for (const LayerCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [a, b] : c.off) Physics().SetLayerCollision(a, b, false);
        Pair(c.layerA, c.layerB);
        Frames();
        EXPECT_EQ(Reported(), c.reports);
        // Layer settings outlast the objects. If 3 with 17 stayed off after the second case, the
        // fifth, which expects those layers to report, would fail.
        for (const auto& [a, b] : c.off) Physics().SetLayerCollision(a, b, true);
        world->DestroySceneObjects();
        log.clear();
    }
}

TEST_F(LayerMatrix, SettingsAreSymmetricAndIgnoreLayersOutOfRange)
{
    PhysicsWorld& physics = Physics();
    EXPECT_TRUE(physics.GetLayerCollision(2, 9));
    physics.SetLayerCollision(9, 2, false);
    EXPECT_FALSE(physics.GetLayerCollision(2, 9));
    EXPECT_FALSE(physics.GetLayerCollision(9, 2));
    EXPECT_TRUE(physics.GetLayerCollision(2, 2));
    EXPECT_TRUE(physics.GetLayerCollision(9, 9));

    // Unlike an object's layer, a bad layer in a setting is not taken as 0: if -1 were, layers 2
    // and 0 would stop meeting and the loop would fail at layer 0.
    physics.SetLayerCollision(-1, 2, false);
    physics.SetLayerCollision(2, PhysicsWorld::LayerCount, false);
    for (int layer = 0; layer < PhysicsWorld::LayerCount; ++layer)
        EXPECT_EQ(physics.GetLayerCollision(2, layer), layer != 9) << layer;
    EXPECT_FALSE(physics.GetLayerCollision(2, -1));
    EXPECT_FALSE(physics.GetLayerCollision(PhysicsWorld::LayerCount, 2));
}

TEST_F(LayerMatrix, AContactWhoseLayersStopMeetingEndsWithAnExitAndStartsAgainAfterwards)
{
    for (const bool byMatrix : {false, true}) {
        SCOPED_TRACE(byMatrix ? "the matrix switches the pair off" : "the object moves to a layer that doesn't meet");
        // Layers 0 and 4 meet at first in both ways of parting them.
        Physics().SetLayerCollision(0, 4, byMatrix);
        Trigger("gate", {0, 0, 0});
        GameObject& ball = Mover("ball", {0, 0, 0});
        ball.layer = byMatrix ? 4 : 0;
        // With the matrix, the ball stays on layer 4 and the table entry changes; otherwise 0 with
        // 4 is off throughout and the ball moves between the two layers.
        auto part = [&](bool apart) {
            if (byMatrix)
                Physics().SetLayerCollision(0, 4, !apart);
            else
                ball.layer = apart ? 4 : 0;
        };
        Frames();
        ASSERT_EQ(log, (Lines{"gate enter ball", "ball enter gate"}));

        part(true);
        // The second frame shows that the exit is given once and not repeated while the layers
        // stay apart.
        Frames(2);
        EXPECT_EQ(log, (Lines{"gate enter ball", "ball enter gate", "gate exit ball", "ball exit gate"}));
        part(false);
        Frames();
        EXPECT_EQ(Count("gate enter ball"), 2);
        world->DestroySceneObjects();
        log.clear();
    }
}

struct NeverTested {
    const char* name;
    bool triggerA, bodyA, triggerB, bodyB;
    bool tested;
};

TEST_F(LayerMatrix, PairsThatCouldNeverReportAreNotTested)
{
    // In these rows a pair is tested only if at least one collider is a trigger and at least one
    // has a body. Both spheres sit at the origin, so distance can't be why a pair is left out.
    const NeverTested cases[] = {
        {"two static solids", false, false, false, false, false},
        {"two static triggers", true, false, true, false, false},
        {"a static solid and a static trigger", false, false, true, false, false},
        {"two solid bodies", false, true, false, true, false},
        {"a static solid and a solid body", false, false, false, true, false},
        {"a static trigger and a solid body", true, false, false, true, true},
        {"a static solid and a trigger body", false, false, true, true, true},
    };
    for (const NeverTested& c : cases) {
        SCOPED_TRACE(c.name);
        auto make = [&](const char* name, bool trigger, bool body) {
            GameObject& o = Sphere(name, {0, 0, 0}, trigger);
            if (body) o.AddComponent<Rigidbody>().useGravity = false;
        };
        make("a", c.triggerA, c.bodyA);
        make("b", c.triggerB, c.bodyB);
        Frames();
        EXPECT_EQ(Physics().LastStep().candidatePairs, c.tested ? 1u : 0u);
        world->DestroySceneObjects();
        log.clear();
    }

    // Layers that don't meet are not tested either.
    Physics().SetLayerCollision(1, 2, false);
    // A static trigger with a solid body is a tested combination above, so a count of 0 here comes
    // from the layers alone.
    Pair(1, 2);
    Frames();
    EXPECT_EQ(Physics().LastStep().candidatePairs, 0u);
}

} // namespace
