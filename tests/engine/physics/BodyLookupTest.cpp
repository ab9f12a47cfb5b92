/*
 * Checks that the body a collider is attached to, and the per-object counts of colliders and
 * bodies, follow each change to components and parents. Each table case builds the scene in a new
 * world, steps until the trigger reports its one contact, applies its change and steps again. The
 * counts, the attached body and the contact count are then compared with the case's figures.
 */
#include "PhysicsTestSupport.h"

#include <memory>

using namespace engine;

namespace {

// "squad" (a body) > "mid" > "unit" (a solid sphere), all on a static trigger "gate" with no body:
// the pair reports only while the unit's collider finds a body, so the contact count shows the
// body the step looked up, and the counts show what the physics world skips by.
struct Scene {
    // Borrowed from the world, which is replaced before each case, so a Scene must not be used
    // beyond its own case.
    GameObject* squad = nullptr;
    GameObject* mid = nullptr;
    GameObject* unit = nullptr;
    GameObject* loose = nullptr; // a root without a body, to reparent to
    Rigidbody* squadBody = nullptr;
    Collider* unitCollider = nullptr; // nullptr once destroyed
};

using Counts = std::pair<int, int>; // colliders, bodies

// The counts cover the object's own enabled and active components, not its children's: the squad
// stays at {0, 1} while the unit below it has a collider.
Counts CountsOf(const GameObject& o) { return {o.GetPhysicsCounts().colliders, o.GetPhysicsCounts().bodies}; }

// `change` returns the body the unit's collider should be attached to afterwards, or nullptr for
// none. `reports` is kept apart from that, because a deactivated unit still names the squad's body
// but makes no contact.
struct LookupCase {
    const char* name;
    // Runs after a first step, so the unit's body is already looked up; `frame` steps once.
    std::function<const Rigidbody*(Scene&, World&, const std::function<void()>& frame)> change;
    Counts squad;
    Counts unit;
    bool reports;
};

class BodyLookup : public physics_test::PhysicsFixture {
protected:
    Scene Build()
    {
        Scene s;
        Trigger("gate", {});
        s.squad = &world->CreateObject("squad");
        s.squadBody = &s.squad->AddComponent<Rigidbody>();
        // Gravity would start pulling the squad, and the sphere with it, away from the gate while
        // the frames run.
        s.squadBody->useGravity = false;
        s.mid = &world->CreateObject("mid", &s.squad->transform());
        s.unit = &world->CreateObject("unit", &s.mid->transform());
        s.unitCollider = &s.unit->AddComponent<SphereCollider>();
        s.loose = &world->CreateObject("loose");
        return s;
    }
};

Rigidbody& StillBody(GameObject& o)
{
    auto& body = o.AddComponent<Rigidbody>();
    body.useGravity = false;
    return body;
}

TEST_F(BodyLookup, CountsAndTheBodyFollowEveryChange)
{
    const std::vector<LookupCase> cases = {
        {"nothing changed", [](Scene& s, World&, auto&) { return s.squadBody; }, {0, 1}, {1, 0}, true},
        {"the body disabled",
         [](Scene& s, World&, auto&) -> const Rigidbody* {
             // No frame here: the steps after `change` must notice the disabled body by
             // themselves.
             s.squadBody->SetEnabled(false);
             return nullptr;
         },
         {0, 0}, {1, 0}, false},
        {"the body disabled and enabled again",
         [](Scene& s, World&, auto& frame) {
             s.squadBody->SetEnabled(false);
             // A step in between makes the world take in the disabled state, so enabling again has
             // to undo something instead of cancelling out unseen.
             frame();
             s.squadBody->SetEnabled(true);
             return s.squadBody;
         },
         {0, 1}, {1, 0}, true},
        {"the body destroyed",
         [](Scene& s, World& w, auto& frame) -> const Rigidbody* {
             w.Destroy(*s.squadBody);
             frame();
             return nullptr;
         },
         {0, 0}, {1, 0}, false},
        {"a second body on the squad, the first disabled",
         [](Scene& s, World&, auto& frame) -> const Rigidbody* {
             Rigidbody& second = StillBody(*s.squad);
             frame();
             // Only enabled bodies count, so the squad has two bodies but ends at {0, 1}, and the
             // collider moves over to the second.
             s.squadBody->SetEnabled(false);
             return &second;
         },
         {0, 1}, {1, 0}, true},
        {"the squad deactivated and activated",
         [](Scene& s, World&, auto& frame) {
             // This takes the unit below it out as well, so both counts must come back when the
             // squad is activated.
             s.squad->SetActive(false);
             frame();
             s.squad->SetActive(true);
             return s.squadBody;
         },
         {0, 1}, {1, 0}, true},
        {"the unit deactivated",
         [](Scene& s, World&, auto&) {
             s.unit->SetActive(false);
             return s.squadBody;
         },
         {0, 1}, {0, 0}, false},
        {"the unit's collider disabled",
         [](Scene& s, World&, auto&) {
             s.unitCollider->SetEnabled(false);
             return s.squadBody;
         },
         {0, 1}, {0, 0}, false},
        {"the unit's collider destroyed",
         [](Scene& s, World& w, auto& frame) {
             w.Destroy(*s.unitCollider);
             frame();
             // The collider is gone after the frame, and the null tells the checks below not to
             // touch it.
             s.unitCollider = nullptr;
             return s.squadBody;
         },
         {0, 1}, {0, 0}, false},
        {"one of two colliders disabled, then the body",
         [](Scene& s, World&, auto& frame) -> const Rigidbody* {
             s.unit->AddComponent<SphereCollider>();
             frame();
             // The second sphere stays enabled and keeps the unit's count at 1. Both changes reach
             // the same step, so neither may hide the other.
             s.unitCollider->SetEnabled(false);
             s.squadBody->SetEnabled(false);
             return nullptr;
         },
         {0, 0}, {1, 0}, false},
        {"the unit reparented to a root without a body",
         [](Scene& s, World&, auto&) -> const Rigidbody* {
             s.unit->transform().SetParent(&s.loose->transform());
             return nullptr;
         },
         {0, 1}, {1, 0}, false},
        {"the mid object reparented to the root",
         [](Scene& s, World&, auto&) -> const Rigidbody* {
             // The unit's own parent doesn't change here, only the one above it, yet its collider
             // must lose the squad's body.
             s.mid->transform().SetParent(nullptr);
             return nullptr;
         },
         {0, 1}, {1, 0}, false},
        {"the unit reparented away and back",
         [](Scene& s, World&, auto& frame) {
             s.unit->transform().SetParent(&s.loose->transform());
             frame();
             s.unit->transform().SetParent(&s.mid->transform());
             return s.squadBody;
         },
         {0, 1}, {1, 0}, true},
        {"a body added on the unit itself",
         [](Scene& s, World&, auto& frame) -> const Rigidbody* {
             // With the squad's body off, the new one is the only candidate, so the contact can
             // come only from it.
             s.squadBody->SetEnabled(false);
             frame();
             return &StillBody(*s.unit);
         },
         {0, 0}, {1, 1}, true},
        {"the unit's own body disabled falls back to the squad's",
         [](Scene& s, World&, auto& frame) {
             Rigidbody& own = StillBody(*s.unit);
             frame();
             // The nearest enabled body wins, so the unit's own is used until it is disabled, and
             // then the search goes on up to the squad.
             own.SetEnabled(false);
             return s.squadBody;
         },
         {0, 1}, {1, 0}, true},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing first destroys the old world before the new one is built; a plain assignment
        // would have both alive for a moment.
        world.reset();
        world = std::make_unique<World>();
        Scene s = Build();
        Frames();
        // The contact has to exist before the change, or a later count of 0 would prove nothing.
        ASSERT_EQ(Physics().ContactCount(), 1u);
        const Rigidbody* expected = c.change(s, *world, [this] { Frames(); });
        Frames();
        EXPECT_EQ(CountsOf(*s.squad), c.squad);
        // The object in between never has components, so a count other than zero would mean
        // figures leaking from its parent or child.
        EXPECT_EQ(CountsOf(*s.mid), Counts(0, 0));
        EXPECT_EQ(CountsOf(*s.unit), c.unit);
        if (s.unitCollider) {
            EXPECT_EQ(s.unitCollider->AttachedRigidbody(), expected);
        }
        EXPECT_EQ(Physics().ContactCount(), c.reports ? 1u : 0u);
    }
}

TEST_F(BodyLookup, ADestroyedObjectTakesItsCollidersAndBodiesAlong)
{
    Scene s = Build();
    Frames();
    // The unit goes with its parent, while the squad above keeps its body.
    world->Destroy(*s.mid);
    Frames();
    EXPECT_EQ(CountsOf(*s.squad), Counts(0, 1));
    EXPECT_EQ(Physics().ContactCount(), 0u);
    EXPECT_EQ(Physics().LastStep().colliders, 1u); // the gate alone
}

} // namespace
