/*
 * Checks the sphere query against a small fixed scene: four colliders it can find and two at the
 * origin that it must pass over, one disabled and one on an inactive object. Hits are compared by
 * name and in order, so the order of creation in the setup is part of what the tests expect. No
 * test steps a frame before it queries.
 */
#include "PhysicsTestSupport.h"

using namespace engine;

namespace {

struct Query {
    const char* name;
    Vector3 center;
    float radius;
    bool includeTriggers;
    std::vector<std::string> hits; // in registration order
};

class OverlapSphere : public physics_test::PhysicsFixture {
protected:
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        Sphere("ball", {0, 0, 0}, false);
        GameObject& crate = world->CreateObject("crate");
        crate.transform().localPosition = {3, 0, 0};
        crate.AddComponent<BoxCollider>();
        GameObject& post = world->CreateObject("post");
        post.transform().localPosition = {0, 0, 3};
        post.AddComponent<CapsuleCollider>();
        Trigger("zone", {-3, 0, 0});
        Sphere("off", {0, 0, 0}, false).GetComponent<Collider>()->SetEnabled(false);
        GameObject& hidden = Sphere("hidden", {0, 0, 0}, false);
        hidden.SetActive(false);
    }

    std::vector<std::string> Names(const std::vector<Collider*>& hits) const
    {
        std::vector<std::string> names;
        for (Collider* c : hits) names.push_back(c->gameObject().name);
        return names;
    }
};

TEST_F(OverlapSphere, FindsTheTouchedEnabledCollidersInRegistrationOrder)
{
    // In the second row the query spans x from 0.6 to 2.4, while the ball ends at 0.5 and the
    // crate starts at 2.5, so neither is touched.
    const Query queries[] = {
        // 1.5 from the ball's centre (reach 1.6) and 1.0 from the crate's face.
        {"between ball and crate", {1.5f, 0, 0}, 1.1f, true, {"ball", "crate"}},
        {"just short of both", {1.5f, 0, 0}, 0.9f, true, {}},
        {"the capsule's side", {0.6f, 0, 3}, 0.11f, true, {"post"}},
        {"everything", {0, 0, 0}, 10, true, {"ball", "crate", "post", "zone"}},
        {"everything but triggers", {0, 0, 0}, 10, false, {"ball", "crate", "post"}},
        {"a point inside the crate", {3.2f, 0.2f, 0}, 0, true, {"crate"}},
        {"a negative radius is a point", {0, 0, 0}, -1, true, {"ball"}},
    };
    std::vector<Collider*> out{nullptr}; // cleared by the query
    for (const Query& q : queries) {
        SCOPED_TRACE(q.name);
        // The same vector serves every query, so hits left over from the row before would appear
        // as extra names.
        const std::size_t n = Physics().OverlapSphere(q.center, q.radius, out, q.includeTriggers);
        EXPECT_EQ(n, out.size());
        EXPECT_EQ(Names(out), q.hits);
    }
}

TEST_F(OverlapSphere, SeesCollidersWhereTheyStandNow)
{
    std::vector<Collider*> out;
    // The zone moves from x = -3 with no frame in between, so a query using its old position would
    // find nothing at 20. The call also leaves out the trigger argument, which shows that triggers
    // are included by default.
    world->FindObject("zone")->transform().localPosition = {20, 0, 0};
    Physics().OverlapSphere({20, 0, 0}, 0.1f, out);
    EXPECT_EQ(Names(out), (std::vector<std::string>{"zone"}));
}

} // namespace
