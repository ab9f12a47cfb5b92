#pragma once
// The physics world of a World: moves bodies and reports trigger contacts, in FramePhase::Physics.
//
// Each step that advances game time (deltaTime > 0; a paused game steps nothing):
//   1. bodies move: a pending MovePosition is applied; a non-kinematic body gains gravity (when
//      useGravity) and moves by velocity x deltaTime;
//   2. the broadphase grid finds colliders whose bounds touch, and the exact shape test keeps the
//      overlapping pairs that may report: at least one trigger and at least one body among the
//      two (bodies on the object or a parent), on layers the layer matrix lets meet; two
//      colliders of the same body never report. Pairs that could never report (two colliders
//      without a trigger, or without a body, or on layers that don't meet) are never tested;
//   3. contacts that ended get OnTriggerExit, then new ones get OnTriggerEnter, each once, in the
//      order of the colliders' registration (by the earlier-registered collider of each pair,
//      then by the other), delivered to the enabled components of both colliders' objects (and
//      of a body's object when the body sits on a parent), in the order of their components.
// A collider registers when it becomes active and enabled and unregisters when it stops being
// so (disabled, its object deactivated or destroyed): that ends its contacts with no exit notice,
// and enabling it again while it overlaps gives a fresh enter. A collider disabled or destroyed
// by a handler gets no further notice in that step. Colliders created during a frame take part
// from the next step. The collider passed to a handler is valid only during the call.
//
// Layers: every object has a layer, 0 .. LayerCount - 1 (GameObject::layer; any other value counts
// as 0). The layer matrix says which two layers' colliders meet; by default every layer meets
// every other and itself. A collider's layer and trigger switch are read at each step, and a
// contact between layers that no longer meet ends with an exit notice. The game puts its objects
// on layers of its own and switches off the pairs it never reacts to.
//
// The body a collider reports through is looked up when the collider registers and again only
// after a body on its object or a parent was enabled or disabled, or the collider's object or a
// parent was reparented. Who hears a collider's notices is kept the same way: made again after a
// component was added to or removed from the object (or the body's object), or one of them turned
// out to have Component's own handlers.
//
// The current contacts are kept from step to step in delivery order; a step merges what it found
// against them, so no contact is looked up or sorted one by one.

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ContactList.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SpatialGrid.h"
#include "engine/physics/TriggerListeners.h"

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace engine {

class PhysicsWorld final : public WorldSystem {
public:
    static constexpr int LayerCount = 32;

    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;

    // ---- settings ----
    Vector3 gravity{0, -9.81f, 0}; // world units per second squared
    float cellSize = 0;            // broadphase cell edge, world units; 0 or less: chosen each step from the colliders

    // Whether colliders on layers `a` and `b` meet (both ways); layers outside 0 .. LayerCount - 1
    // are ignored. Takes effect at the next step.
    void SetLayerCollision(int a, int b, bool meet);
    bool GetLayerCollision(int a, int b) const; // false for a layer out of range

    // ---- queries ----
    // Fills `out` (cleared first) with the registered colliders that touch the sphere, as they
    // stand now, in registration order; triggers only when `includeTriggers`. Returns the count.
    // Tests every registered collider: meant for occasional queries, not per-object per frame.
    std::size_t OverlapSphere(Vector3 center, float radius, std::vector<Collider*>& out,
                              bool includeTriggers = true) const;

    // ---- statistics of the last step ----
    struct StepStats {
        std::size_t colliders = 0;      // colliders that took part
        std::size_t bodies = 0;         // bodies registered
        std::size_t candidatePairs = 0; // pairs whose bounds touch and that could report (broadphase output)
        std::size_t contacts = 0;       // reporting pairs that overlap after the step
        std::size_t enters = 0;         // contacts that began
        std::size_t exits = 0;          // contacts that ended with a notice
    };
    const StepStats& LastStep() const { return _stats; }
    std::size_t ContactCount() const { return _contacts.Size(); } // reporting pairs found by the last step

    // ---- frame ----
    void Step(FramePhase phase) override;
    void Shutdown() override;

private:
    friend class Collider;
    friend class Rigidbody;

    // A registered collider, at its place in registration order (Collider::_slot), with what
    // stays the same while it stays registered. Places close up at the next step after colliders
    // leave; until then a left collider's place stays, empty.
    struct Registered {
        Collider* collider = nullptr; // nullptr: unregistered since the last step
        GameObject* object = nullptr;
        Rigidbody* body = nullptr;    // the body it reports through, while bodyKnown
        bool bodyKnown = false;       // false: look the body up at the next step
        bool bodyHere = false;        // the body sits on `object` itself, as looked up
        ShapeKind kind = ShapeKind::Box; // how the step gathers its shape: Box for a whole shape
    };
    using Contact = ContactList::Key;

    // `objectAlive` false: from a destructor, with the object going; its counts are left alone.
    void Register(Collider& collider);
    void Unregister(Collider& collider, bool objectAlive);
    void Register(Rigidbody& body);
    void Unregister(Rigidbody& body, bool objectAlive);
    // The colliders on `object` and below it look their body up again at the next step.
    void ForgetBodiesBelow(const GameObject& object);
    void ForgetBody(const Collider& collider);
    // Closes up the places of colliders that left, and renumbers the contacts to match.
    void CloseUpPlaces();

    void MoveBodies(float dt);
    void MoveBody(Rigidbody& body, Transform& own, float dt) const; // one body's move of a step; `own` its object's transform
    // A body alone on its object, with no body above it and nothing below its object, moves in the
    // gather, at the first place that reports through it, while its object is at hand: no other
    // body's move depends on it nor it on theirs, and every collider that follows it reports through
    // it (one put below its object later included). `r` has just looked its body up.
    void MoveInGatherIfAlone(const Registered& r);
    // Back to the move of every body for `body`, or for the bodies above `object` (whose body has
    // just joined their tree), from the next step on.
    void MoveWithTheOthers(Rigidbody& body);
    void MoveWithTheOthersAbove(const GameObject& object);
    void FindContacts();
    void Deliver(Contact contact, bool enter);
    // Delivers `notices` in order, but for those between two places `silent` as long as no handler
    // added or removed a component (GameObject::ComponentChanges moved since the step listed them).
    void DeliverAll(std::span<const Contact> notices, TriggerListeners::Marks silent, bool enter);
    // What can end a listed pair: colliders unregistered and objects marked for destruction, so far.
    std::pair<std::uint64_t, std::uint64_t> Changes() const { return {_unregistrations, _world.DestroyMarks()}; }
    bool IsLive(std::uint32_t place) const;
    void RebuildMeetTable();

    World& _world;
    std::vector<Registered> _registered; // registration order, oldest first
    std::size_t _holes = 0;              // places of colliders unregistered since they last closed up
    bool _delivering = false;            // notices of a step are going out: places must stay
    std::uint64_t _marksAtGather = 0;    // the world's destroy marks at the last gather
    bool _markedAtGather = false;        // a collider's object was marked at it
    struct BodyPlace {
        Rigidbody* body = nullptr; // nullptr: a hole until the next step
        bool movesInGather = false; // as body->_movesInGather: the move of every body passes it by
    };
    std::vector<BodyPlace> _bodies; // registration order
    std::size_t _bodyHoles = 0;
    std::uint32_t _steps = 0;  // steps that moved bodies, wrapping round
    float _stepDeltaTime = 0; // of the step under way, for the bodies moved in the gather
    std::uint64_t _unregistrations = 0; // rises at every collider unregistered
    std::pair<std::uint64_t, std::uint64_t> _listed{}; // Changes() when this step's notices were listed

    // Layer matrix: bit b of _layerMasks[a] says layers a and b meet.
    std::array<std::uint32_t, LayerCount> _layerMasks;
    // Broadphase groups (reporting kind x layer) that meet: bit per group pair.
    std::array<std::array<std::uint64_t, 2>, SpatialGrid::MaxGroups> _groupMeets{};
    bool _meetsStale = true;

    SpatialGrid _grid;
    // A collider's shape for this step's exact tests, in the few words the pair loop reads: a
    // sphere or a capsule as its core segment (start, direction and the direction's squared
    // length; none for a sphere) and radius. Boxes and capsules are also kept whole beside them,
    // for the rarer tests that need the whole shape.
    struct TestShape : RoundShape {
        ShapeKind kind;
        std::uint32_t whole; // index in _wholeShapes for a box or a capsule
    };
    static bool Overlap(const TestShape& x, const TestShape& y, const std::vector<WorldShape>& wholes);
    static bool OverlapWhole(const TestShape& x, const TestShape& y, const std::vector<WorldShape>& wholes);
    // The collider's test shape and bounds as it stands now; false when they are not finite.
    // `t` is the collider's own transform.
    bool Gather(const Collider& collider, const Transform& t, ShapeKind kind, TestShape& test, Bounds& bounds);
    Bounds GatherOther(const Collider& collider, const Transform& t, ShapeKind kind, TestShape& test); // capsules and whole shapes
    // This step's shapes and bodies by place (the grid's item ids); places that sit out hold stale ones.
    std::vector<TestShape> _shapes;
    std::vector<const Rigidbody*> _placeBody;
    std::vector<std::uint32_t> _newPlaces; // scratch of CloseUpPlaces
    std::vector<WorldShape> _wholeShapes;
    ContactList _contacts;
    TriggerListeners _listeners; // who hears each collider's notices, by place
    std::uint64_t _changesAtList = 0; // GameObject::ComponentChanges() when this step's notices were listed
    StepStats _stats;
};

} // namespace engine
