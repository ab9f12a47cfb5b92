#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

namespace engine {
namespace {

using collider_pose::ZeroWhenFinite;

bool IsFinite(const Bounds& b) { return ZeroWhenFinite(b.center) + ZeroWhenFinite(b.extents) == 0; }

// Broadphase groups: what a collider can report with (trigger, body) times its layer.
constexpr std::uint32_t TriggerBit = 1, BodyBit = 2;

std::uint32_t GroupOf(bool trigger, bool body, int layer)
{
    const std::uint32_t kind = (trigger ? TriggerBit : 0) | (body ? BodyBit : 0);
    return kind * PhysicsWorld::LayerCount + static_cast<std::uint32_t>(layer);
}

bool HasBody(std::uint32_t group) { return (group / PhysicsWorld::LayerCount) & BodyBit; }

// How many colliders or bodies ahead of the one at hand the step asks for their memory.
constexpr std::size_t PrefetchAhead = 16;

// Asks for every line of the bytes [first, end), from the line of the first to the line of the
// last (bytes that start late in a line reach one line further than their count alone says):
// steps of a line from the first byte, then the last byte. For the fixed spans here the compiler
// unrolls it all.
void Prefetch(const void* first, const void* end)
{
    const auto* at = static_cast<const char*>(first);
    const auto* last = static_cast<const char*>(end) - 1;
    for (; at < last; at += 64) __builtin_prefetch(at);
    __builtin_prefetch(last);
}

template <class T>
void PrefetchWhole(const T* object)
{
    Prefetch(object, object + 1);
}

// An object's counts of registered colliders and bodies; one that reached the top stays there, so
// it never says none while there are some.
void CountUp(std::uint16_t& count)
{
    if (count != UINT16_MAX) count += 1;
}

void CountDown(std::uint16_t& count)
{
    assert(count > 0);
    if (count != UINT16_MAX) count -= 1;
}

int LayerOf(const GameObject& object)
{
    return object.layer >= 0 && object.layer < PhysicsWorld::LayerCount ? object.layer : 0;
}

} // namespace

PhysicsWorld::PhysicsWorld(World& world) : _world(world) { _layerMasks.fill(~0u); }

PhysicsWorld::~PhysicsWorld() { Shutdown(); }

void PhysicsWorld::Shutdown()
{
    // Objects are gone by now; anything still listed would only be left by a lifecycle fault.
    for (Registered& r : _registered)
        if (r.collider) r.collider->_physics = nullptr;
    for (const BodyPlace& b : _bodies)
        if (b.body) b.body->_physics = nullptr;
    _registered.clear();
    _holes = 0;
    _bodies.clear();
    _bodyHoles = 0;
    _contacts.Clear();
    _listeners.Clear();
}

// ---- layers ----

void PhysicsWorld::SetLayerCollision(int a, int b, bool meet)
{
    if (a < 0 || a >= LayerCount || b < 0 || b >= LayerCount) return;
    if (meet) {
        _layerMasks[a] |= 1u << b;
        _layerMasks[b] |= 1u << a;
    } else {
        _layerMasks[a] &= ~(1u << b);
        _layerMasks[b] &= ~(1u << a);
    }
    _meetsStale = true;
}

bool PhysicsWorld::GetLayerCollision(int a, int b) const
{
    if (a < 0 || a >= LayerCount || b < 0 || b >= LayerCount) return false;
    return (_layerMasks[a] >> b) & 1u;
}

void PhysicsWorld::RebuildMeetTable()
{
    for (std::uint32_t ga = 0; ga < SpatialGrid::MaxGroups; ++ga) {
        _groupMeets[ga] = {0, 0};
        const std::uint32_t ka = ga / LayerCount, la = ga % LayerCount;
        for (std::uint32_t gb = 0; gb < SpatialGrid::MaxGroups; ++gb) {
            const std::uint32_t kb = gb / LayerCount, lb = gb % LayerCount;
            const bool canReport = ((ka | kb) & TriggerBit) && ((ka | kb) & BodyBit);
            if (canReport && ((_layerMasks[la] >> lb) & 1u)) _groupMeets[ga][gb / 64] |= 1ull << (gb % 64);
        }
    }
    _meetsStale = false;
}

// ---- registration ----

void PhysicsWorld::Register(Collider& collider)
{
    // A paused game that keeps switching colliders on and off does not step, so close the places
    // up here too before they pile up; never while notices go out, which name colliders by place.
    if (!_delivering && _holes >= _registered.size() - _holes + 64) CloseUpPlaces();
    Registered r;
    r.collider = &collider;
    r.object = &collider.gameObject();
    r.kind = collider._gathered;
    CountUp(collider.gameObject()._physicsCounts.colliders);
    collider._physics = this;
    collider._slot = static_cast<std::uint32_t>(_registered.size());
    _registered.push_back(r);
}

void PhysicsWorld::Unregister(Collider& collider, bool objectAlive)
{
    assert(collider._physics == this && _registered[collider._slot].collider == &collider);
    if (objectAlive) {
        CountDown(collider.gameObject()._physicsCounts.colliders);
        // Its body may have no other collider to be moved at.
        if (const Registered& r = _registered[collider._slot]; r.bodyKnown && r.body) MoveWithTheOthers(*r.body);
    }
    // The place stays empty until the next step closes it up and drops its contacts unheard.
    _registered[collider._slot] = Registered{};
    _holes += 1;
    _unregistrations += 1;
    collider._physics = nullptr;
}

void PhysicsWorld::CloseUpPlaces()
{
    ResizeScratch(_newPlaces, _registered.size());
    std::uint32_t kept = 0;
    for (std::size_t p = 0; p < _registered.size(); ++p) {
        Registered& r = _registered[p];
        if (!r.collider) {
            _newPlaces[p] = ContactList::Gone;
            continue;
        }
        _newPlaces[p] = kept;
        r.collider->_slot = kept;
        _registered[kept++] = r;
    }
    _registered.resize(kept);
    _holes = 0;
    _contacts.Renumber(_newPlaces);
    _listeners.Renumber(_newPlaces, ContactList::Gone);
}

void PhysicsWorld::Register(Rigidbody& body)
{
    body._physics = this;
    body._slot = static_cast<std::uint32_t>(_bodies.size());
    body._movesInGather = false;
    _bodies.push_back({&body, false});
    CountUp(body.gameObject()._physicsCounts.bodies);
    MoveWithTheOthersAbove(body.gameObject());
    ForgetBodiesBelow(body.gameObject());
}

void PhysicsWorld::Unregister(Rigidbody& body, bool objectAlive)
{
    assert(body._physics == this && _bodies[body._slot].body == &body);
    _bodies[body._slot] = {};
    body._movesInGather = false;
    _bodyHoles += 1;
    body._physics = nullptr;
    // From a destructor the hierarchy may be half gone; a live body always leaves through OnDisable.
    if (!objectAlive) return;
    CountDown(body.gameObject()._physicsCounts.bodies);
    ForgetBodiesBelow(body.gameObject());
}

void PhysicsWorld::ForgetBody(const Collider& collider)
{
    if (collider._physics != this) return;
    Registered& r = _registered[collider._slot];
    if (r.bodyKnown && r.body) MoveWithTheOthers(*r.body);
    r.bodyKnown = false;
    _listeners.Unmark(collider._slot);
}

void PhysicsWorld::ForgetBodiesBelow(const GameObject& object)
{
    if (object._physicsCounts.colliders > 0)
        for (const auto& c : object.Components())
            if (c->GetPhysicsRole() == Component::PhysicsRole::Collider) ForgetBody(static_cast<const Collider&>(*c));
    for (const Transform* child : object.transform().Children()) ForgetBodiesBelow(child->gameObject());
}

bool PhysicsWorld::IsLive(std::uint32_t place) const
{
    return place < _registered.size() && _registered[place].collider && !_registered[place].object->IsBeingDestroyed();
}

// ---- the step ----

void PhysicsWorld::Step(FramePhase phase)
{
    if (phase != FramePhase::Physics) return;
    const float dt = _world.time().deltaTime;
    if (!(dt > 0)) return; // a paused game: nothing moves and no contact changes
    _stats = {};
    MoveBodies(dt);
    FindContacts();
    const std::span<const Contact> exits = _contacts.Ended(), enters = _contacts.Began();
    _stats.contacts = _contacts.Size();
    _stats.enters = enters.size();
    _stats.exits = exits.size();
    // Handlers may change colliders at will: the lists below are fixed for the pass, and once a
    // handler ended a collider or marked an object, every notice checks again that both colliders
    // are still the ones that made the contact.
    _listed = Changes();
    _changesAtList = GameObject::ComponentChanges();
    const TriggerListeners::Marks silent = _listeners.SilentMarks(_changesAtList, static_cast<std::uint32_t>(_registered.size()));
    _listeners.Tidy();
    _delivering = true;
    DeliverAll(exits, silent, false);
    DeliverAll(enters, silent, true);
    _delivering = false;
}

void PhysicsWorld::DeliverAll(std::span<const Contact> notices, TriggerListeners::Marks silent, bool enter)
{
    // Silent places stay so while no component comes or goes: only a handler that adds or removes
    // one can give them a listener, and from its notice on every notice goes out. A place found
    // silent on the way counts from then on; nobody would have heard it anyway.
    std::size_t i = 0;
    if (GameObject::ComponentChanges() == _changesAtList)
        while (i < notices.size()) {
            const Contact contact = notices[i++];
            if (silent.BothSilent(ContactList::Earlier(contact), ContactList::Later(contact))) continue;
            Deliver(contact, enter);
            if (GameObject::ComponentChanges() != _changesAtList) break;
        }
    while (i < notices.size()) Deliver(notices[i++], enter);
}

void PhysicsWorld::MoveBodies(float dt)
{
    if (_bodyHoles > 0) {
        std::size_t w = 0;
        for (const BodyPlace& b : _bodies)
            if (b.body) {
                b.body->_slot = static_cast<std::uint32_t>(w);
                _bodies[w++] = b;
            }
        _bodies.resize(w);
        _bodyHoles = 0;
    }
    _stats.bodies = _bodies.size();
    _steps += 1;
    _stepDeltaTime = dt;
    const BodyPlace* const bodies = _bodies.data();
    const std::size_t count = _bodies.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (bodies[i].movesInGather) continue;
        // Two steps ahead: a body's object is found through the body, asked for earlier.
        if (i + 2 * PrefetchAhead < count) PrefetchWhole(bodies[i + 2 * PrefetchAhead].body);
        if (i + PrefetchAhead < count) PrefetchWhole(&bodies[i + PrefetchAhead].body->gameObject().transform());
        Rigidbody& body = *bodies[i].body;
        MoveBody(body, body.gameObject().transform(), dt);
    }
}

// Inlined into the gather too, where a lone body's move is one step of the loop over colliders.
inline __attribute__((always_inline)) void PhysicsWorld::MoveBody(Rigidbody& b, Transform& t, float dt) const
{
    assert(&t == &b.gameObject().transform());
    if (b._hasMoveTarget) {
        t.SetPosition(b._moveTarget);
        b._hasMoveTarget = false;
    }
    if (b.isKinematic) return;
    if (b.useGravity) b.velocity += gravity * dt;
    const Vector3 move = b.velocity * dt;
    if (move == Vector3::Zero()) return;
    if (t.Parent())
        t.SetPosition(t.GetPosition() + move);
    else
        t.localPosition += move; // a root's world position is its local one
}

void PhysicsWorld::MoveInGatherIfAlone(const Registered& r)
{
    Rigidbody* b = r.body;
    if (!b || b->_movesInGather || !r.bodyHere) return;
    const GameObject& object = *r.object;
    if (object._physicsCounts.bodies != 1 || object.transform().ChildCount() > 0) return;
    for (const Transform* t = object.transform().Parent(); t; t = t->Parent())
        if (t->gameObject()._physicsCounts.bodies > 0) return;
    b->_movesInGather = true;
    b->_movedAtStep = _steps; // it moved with the others in this step
    _bodies[b->_slot].movesInGather = true;
}

void PhysicsWorld::MoveWithTheOthers(Rigidbody& body)
{
    if (!body._movesInGather) return;
    body._movesInGather = false;
    _bodies[body._slot].movesInGather = false;
}

void PhysicsWorld::MoveWithTheOthersAbove(const GameObject& object)
{
    for (const Transform* t = object.transform().Parent(); t; t = t->Parent()) {
        const GameObject& above = t->gameObject();
        if (above._physicsCounts.bodies == 0) continue;
        for (const auto& c : above.Components())
            if (c->GetPhysicsRole() == Component::PhysicsRole::Body) {
                auto& body = static_cast<Rigidbody&>(*c);
                if (body._physics == this) MoveWithTheOthers(body);
            }
    }
}

bool PhysicsWorld::OverlapWhole(const TestShape& x, const TestShape& y, const std::vector<WorldShape>& wholes)
{
    const auto whole = [&wholes](const TestShape& s) { return s.kind == ShapeKind::Sphere ? MakeSphere(s.a, s.radius) : wholes[s.whole]; };
    return ShapesOverlap(whole(x), whole(y));
}

inline bool PhysicsWorld::Overlap(const TestShape& x, const TestShape& y, const std::vector<WorldShape>& wholes)
{
    // The same tests as ShapesOverlap, on the short form where one side is a sphere.
    const float reach = x.radius + y.radius;
    float sqrDistance;
    if (x.kind == ShapeKind::Sphere && y.kind == ShapeKind::Sphere)
        sqrDistance = (x.a - y.a).SqrLength();
    else if (x.kind == ShapeKind::Sphere && y.kind == ShapeKind::Capsule)
        sqrDistance = (ClosestPointAlong(x.a, y.a, y.ab, y.abSqrLength) - x.a).SqrLength();
    else if (y.kind == ShapeKind::Sphere && x.kind == ShapeKind::Capsule)
        sqrDistance = (ClosestPointAlong(y.a, x.a, x.ab, x.abSqrLength) - y.a).SqrLength();
    else
        return OverlapWhole(x, y, wholes);
    return sqrDistance <= reach * reach;
}

void PhysicsWorld::FindContacts()
{
    if (_meetsStale) RebuildMeetTable();
    if (_holes > 0) CloseUpPlaces();
    const auto places = static_cast<std::uint32_t>(_registered.size());
    _grid.Begin(cellSize);
    ResizeScratch(_shapes, places);
    ResizeScratch(_placeBody, places);
    _wholeShapes.clear();
    // Objects are marked for destruction one by one, each counted, and a marked object's components
    // are never switched on: while the count stands and no collider's object was marked at the
    // last gather, none is now, and no object need be read for it.
    const bool marksMoved = _markedAtGather || _world.DestroyMarks() != _marksAtGather;
    _marksAtGather = _world.DestroyMarks();
    _markedAtGather = false;
    std::size_t taking = 0;
    // Through locals: the grid's list grows inside the loop, and the compiler would otherwise read
    // every array's place again after each item it adds.
    Registered* const registered = _registered.data();
    TestShape* const testShapes = _shapes.data();
    const Rigidbody** const placeBody = _placeBody.data();
    for (std::uint32_t p = 0; p < places; ++p) {
        // Ahead of its turn: the colliders and objects lie wherever they were made. Only the lines
        // the gather reads: the collider's settings, the object's layer, pose and parent link, the
        // body's step fields (it reaches the object through the place, not the components' links).
        if (p + PrefetchAhead < places) {
            const Registered& ahead = registered[p + PrefetchAhead];
            Prefetch(&ahead.collider->isTrigger, reinterpret_cast<const char*>(ahead.collider) + sizeof(CapsuleCollider));
            Prefetch(&ahead.object->layer, &ahead.object->transform()._parent + 1);
            if (const Rigidbody* b = ahead.body) Prefetch(&b->velocity, &b->_movedAtStep + 1);
        }
        Registered& r = registered[p];
        if (!r.bodyKnown) {
            r.body = r.collider->AttachedRigidbody();
            r.bodyKnown = true;
            r.bodyHere = r.body && &r.body->gameObject() == r.object;
            MoveInGatherIfAlone(r);
        }
        // Before anything of its object is read: the body's move places it for this step.
        if (Rigidbody* b = r.body; b && b->_movesInGather && b->_movedAtStep != _steps) {
            b->_movedAtStep = _steps;
            // A collider put below the body's object later may be the first to report through it.
            MoveBody(*b, r.bodyHere ? r.object->transform() : b->gameObject().transform(), _stepDeltaTime);
        }
        // A collider whose object is being destroyed makes no pair: its contacts end unheard.
        const GameObject& object = *r.object;
        if (marksMoved && object.IsBeingDestroyed()) {
            _markedAtGather = true;
            continue;
        }
        TestShape& shape = testShapes[p];
        Bounds bounds;
        if (!Gather(*r.collider, object.transform(), r.kind, shape, bounds)) continue; // a broken transform touches nothing
        _grid.Add(p, bounds, GroupOf(r.collider->isTrigger, r.body != nullptr, LayerOf(object)),
                  shape.kind == ShapeKind::Box ? nullptr : &shape, shape.kind == ShapeKind::Sphere);
        placeBody[p] = r.body;
        taking += 1;
    }
    _stats.colliders = taking;
    assert(std::all_of(_bodies.begin(), _bodies.end(), [this](const BodyPlace& b) {
        return !b.movesInGather || b.body->_movedAtStep == _steps;
    }) && "a body that moves in the gather had no collider gathered");
    _grid.Build();

    const auto meets = [this](std::uint32_t a, std::uint32_t b) { return (_groupMeets[a][b / 64] >> (b % 64)) & 1u; };
    // The arrays are read through copies of their places: the found list grows inside the loop,
    // and the compiler would otherwise read every array's place again after each pair it keeps.
    const Rigidbody* const* bodies = _placeBody.data();
    const TestShape* shapes = _shapes.data();
    const std::vector<WorldShape>& wholes = _wholeShapes;
    ContactList& contacts = _contacts;
    // Two colliders share a body only where both groups have one, or neither (no body at all).
    const auto mayShare = [](std::uint32_t a, std::uint32_t b) { return HasBody(a) == HasBody(b); };
    ContactList::Writer writer = contacts.BeginWriting();
    // Inlined into each of the grid's loops: a call per candidate cost more than its test. The
    // grid has tested most round pairs already, with the same arithmetic as Overlap, and kept
    // those apart to itself.
    _stats.candidatePairs = _grid.ForEachPair(
        meets, mayShare, writer,
        [bodies, shapes, &wholes, &contacts](ContactList::Writer& w, std::uint32_t a, std::uint32_t b,
                                             SpatialGrid::Exact exact, auto related) __attribute__((always_inline)) {
            if constexpr (related)
                if (bodies[a] == bodies[b]) return; // parts of one body
            if (exact == SpatialGrid::Exact::Overlap || Overlap(shapes[a], shapes[b], wholes))
                contacts.Found(w, a, b);
        });
    contacts.EndWriting(writer);

    _contacts.Update(places);
    // A contact whose collider is going away ends without a notice; only a collider whose object
    // was marked at the gather can be.
    if (_markedAtGather)
        _contacts.KeepEnded([this](Contact old) { return IsLive(ContactList::Earlier(old)) && IsLive(ContactList::Later(old)); });
}

inline bool PhysicsWorld::Gather(const Collider& collider, const Transform& t, ShapeKind kind, TestShape& test, Bounds& bounds)
{
    // The bounds are ShapeBounds' own arithmetic on the short form, so the grid sees the same boxes.
    test.kind = kind;
    if (kind != ShapeKind::Sphere) {
        bounds = GatherOther(collider, t, kind, test);
        return IsFinite(bounds);
    }
    static_cast<const SphereCollider&>(collider).WorldSphere(t, test.a, test.radius);
    test.ab = Vector3::Zero();
    test.abSqrLength = 0;
    bounds = {test.a, Vector3{test.radius, test.radius, test.radius}};
    return ZeroWhenFinite(test.a) + (test.radius - test.radius) == 0;
}

Bounds PhysicsWorld::GatherOther(const Collider& collider, const Transform& t, ShapeKind kind, TestShape& test)
{
    test.whole = static_cast<std::uint32_t>(_wholeShapes.size());
    if (kind == ShapeKind::Capsule) {
        Vector3 b;
        static_cast<const CapsuleCollider&>(collider).WorldSegment(t, test.a, b, test.radius);
        _wholeShapes.push_back(MakeCapsule(test.a, b, test.radius));
        test.ab = b - test.a;
        test.abSqrLength = test.ab.SqrLength();
        return ShapeBounds(_wholeShapes.back());
    }
    _wholeShapes.push_back(collider.GetWorldShape());
    test.radius = _wholeShapes.back().radius;
    return ShapeBounds(_wholeShapes.back());
}

inline void PhysicsWorld::Deliver(Contact contact, bool enter)
{
    // The pass went by those between two places known to have nobody to hear them.
    const std::uint32_t placeA = ContactList::Earlier(contact), placeB = ContactList::Later(contact);
    auto pairLive = [&] { return IsLive(placeA) && IsLive(placeB); };
    // Only an unregistered collider or an object marked for destruction ends the pair, so the
    // pair is looked at again only after a handler did one of those; the lists of the step were
    // made of live pairs alone.
    auto seen = Changes();
    if (seen != _listed && !pairLive()) return;
    // The receivers as the notice begins: each collider's object, then its body's object when the
    // body sits on a parent. A component added by a handler hears from the next notice on.
    struct Side {
        TriggerListeners::Range listeners;
        std::uint32_t place;
        TriggerListeners::Side side;
        std::uint32_t otherPlace;
    };
    std::array<Side, 4> sides; // the first sideCount are set; most notices have none
    std::size_t sideCount = 0;
    const auto add = [&](std::uint32_t place, std::uint32_t other) {
        const Registered& r = _registered[place];
        const GameObject& object = *r.object;
        const std::size_t before = sideCount;
        if (const auto own = _listeners.Of(place, TriggerListeners::Side::Own, object); own.count > 0)
            sides[sideCount++] = {own, place, TriggerListeners::Side::Own, other};
        const GameObject* bodyObject = r.body ? &r.body->gameObject() : nullptr;
        if (bodyObject && bodyObject != &object)
            if (const auto body = _listeners.Of(place, TriggerListeners::Side::Body, *bodyObject); body.count > 0)
                sides[sideCount++] = {body, place, TriggerListeners::Side::Body, other};
        // Only a body the step looked up holds until the next step: a forgotten one may be replaced.
        if (sideCount == before && r.bodyKnown) _listeners.MarkSilent(place, GameObject::ComponentChanges());
    };
    add(placeA, placeB);
    add(placeB, placeA);
    for (std::size_t s = 0; s < sideCount; ++s) {
        const Side& side = sides[s];
        for (std::uint32_t k = 0; k < side.listeners.count; ++k) {
            Component* target = _listeners.At(side.listeners.first + k);
            if (!(enter ? target->HearsTriggerEnter() : target->HearsTriggerExit())) continue;
            if (!target->IsActiveAndEnabled() || target->gameObject().IsBeingDestroyed()) continue;
            Collider& other = *_registered[side.otherPlace].collider;
            if (enter)
                target->OnTriggerEnter(other);
            else
                target->OnTriggerExit(other);
            if (!target->HearsTriggerEnter() && !target->HearsTriggerExit()) _listeners.Forget(side.place, side.side);
            // A handler that switched off either collider ended the contact: nobody else hears of it.
            if (Changes() != seen) {
                if (!pairLive()) return;
                seen = Changes();
            }
        }
    }
}

// ---- queries ----

std::size_t PhysicsWorld::OverlapSphere(Vector3 center, float radius, std::vector<Collider*>& out,
                                        bool includeTriggers) const
{
    out.clear();
    const WorldShape probe = MakeSphere(center, radius);
    const Bounds probeBounds = ShapeBounds(probe);
    for (const Registered& r : _registered) {
        if (!r.collider || r.object->IsBeingDestroyed()) continue;
        if (r.collider->isTrigger && !includeTriggers) continue;
        const WorldShape shape = r.collider->GetWorldShape();
        if (!ShapeBounds(shape).Intersects(probeBounds) || !ShapesOverlap(shape, probe)) continue;
        out.push_back(r.collider);
    }
    return out.size();
}

} // namespace engine
