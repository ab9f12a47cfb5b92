#pragma once
// The physics world of a World: moves bodies and reports trigger contacts, in FramePhase::Physics.
//
// Each step that advances game time (deltaTime > 0; a paused game steps nothing):
//   1. bodies move: a pending MovePosition is applied; a non-kinematic body gains gravity (when
//      useGravity) and moves by velocity x deltaTime;
//   2. the broadphase grid finds colliders whose bounds touch, and the exact shape test keeps the
//      overlapping pairs that may report: at least one trigger and at least one body among the
//      two (bodies on the object or a parent); two colliders of the same body never report;
//   3. contacts that ended get OnTriggerExit, then new ones get OnTriggerEnter, each once, in the
//      order of the colliders' registration, delivered to the enabled components of both
//      colliders' objects (and of a body's object when the body sits on a parent).
// A collider registers when it becomes active and enabled and unregisters when it stops being
// so (disabled, its object deactivated or destroyed): that ends its contacts with no exit notice,
// and enabling it again while it overlaps gives a fresh enter. A collider disabled or destroyed
// by a handler gets no further notice in that step. Colliders created during a frame take part
// from the next step. The collider passed to a handler is valid only during the call.

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SpatialGrid.h"

#include <cstdint>
#include <vector>

namespace engine {

class PhysicsWorld final : public WorldSystem {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;

    // ---- settings ----
    Vector3 gravity{0, -9.81f, 0}; // world units per second squared
    float cellSize = 4.0f;         // broadphase cell edge, world units: a few times a typical collider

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
        std::size_t candidatePairs = 0; // pairs whose bounds touch (broadphase output)
        std::size_t contacts = 0;       // reporting pairs that overlap after the step
        std::size_t enters = 0;         // contacts that began
        std::size_t exits = 0;          // contacts that ended with a notice
    };
    const StepStats& LastStep() const { return _stats; }
    std::size_t ContactCount() const { return _contacts.size(); } // reporting pairs found by the last step

    // ---- frame ----
    void Step(FramePhase phase) override;
    void Shutdown() override;

private:
    friend class Collider;
    friend class Rigidbody;

    // One registered collider and what this step learnt of it.
    struct Proxy {
        Collider* collider = nullptr; // nullptr: a free slot
        std::uint64_t id = 0;         // registration id, rising; 0 for a free slot
        Ref<Rigidbody> body;          // the body it reports through, refreshed each step
        WorldShape shape;
        bool trigger = false;
    };
    // A reporting pair, lower registration id first.
    struct Contact {
        std::uint64_t idA, idB;
        std::uint32_t slotA, slotB;
        bool operator<(const Contact& o) const { return idA != o.idA ? idA < o.idA : idB < o.idB; }
        bool SamePair(const Contact& o) const { return idA == o.idA && idB == o.idB; }
    };

    void Register(Collider& collider);
    void Unregister(Collider& collider);
    void Register(Rigidbody& body);
    void Unregister(Rigidbody& body);

    void MoveBodies(float dt);
    void FindContacts();
    void DiffContacts();
    void Deliver(const Contact& contact, bool enter);
    void CollectTargets(const Proxy& proxy);
    Rigidbody* ResolveBody(Proxy& proxy) const;
    bool IsLive(std::uint32_t slot, std::uint64_t id) const;

    World& _world;
    std::vector<Proxy> _proxies;
    std::vector<std::uint32_t> _freeSlots;
    std::uint64_t _nextId = 1;
    std::vector<Rigidbody*> _bodies; // registration order; nullptr holes until the next step
    std::size_t _bodyHoles = 0;

    SpatialGrid _grid;
    std::vector<Contact> _contacts; // current contacts, sorted
    std::vector<Contact> _found;    // this step's overlaps, sorted
    std::vector<Contact> _enters;
    std::vector<Contact> _exits;
    std::vector<Ref<Component>> _targets; // receivers of one notice
    StepStats _stats;
};

} // namespace engine
