#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

namespace engine {
namespace {

bool IsFinite(const Bounds& b)
{
    return std::isfinite(b.center.x) && std::isfinite(b.center.y) && std::isfinite(b.center.z) &&
           std::isfinite(b.extents.x) && std::isfinite(b.extents.y) && std::isfinite(b.extents.z);
}

// Broadphase groups: what a collider can report with (trigger, body) times its layer.
constexpr std::uint32_t TriggerBit = 1, BodyBit = 2;

std::uint32_t GroupOf(bool trigger, bool body, int layer)
{
    const std::uint32_t kind = (trigger ? TriggerBit : 0) | (body ? BodyBit : 0);
    return kind * PhysicsWorld::LayerCount + static_cast<std::uint32_t>(layer);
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
    for (Proxy& p : _proxies)
        if (p.collider) p.collider->_physics = nullptr;
    for (Rigidbody* b : _bodies)
        if (b) b->_physics = nullptr;
    _proxies.clear();
    _freeSlots.clear();
    _order.clear();
    _bodies.clear();
    _bodyHoles = 0;
    _contacts.Clear();
    _found.clear();
    _enters.clear();
    _exits.clear();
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
    std::uint32_t slot;
    if (!_freeSlots.empty()) {
        slot = _freeSlots.back();
        _freeSlots.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(_proxies.size());
        _proxies.emplace_back();
    }
    Proxy& p = _proxies[slot];
    p = Proxy{};
    p.collider = &collider;
    p.id = _nextId++;
    // Spheres and capsules are gathered in short form; any other collider goes whole, as a box does.
    p.kind = dynamic_cast<const SphereCollider*>(&collider)    ? ShapeKind::Sphere
             : dynamic_cast<const CapsuleCollider*>(&collider) ? ShapeKind::Capsule
                                                              : ShapeKind::Box;
    // The step drops gone colliders from the order; a paused game that keeps enabling and
    // disabling colliders does not step, so drop them here too before they pile up.
    if (_order.size() >= 2 * (_proxies.size() - _freeSlots.size()) + 64)
        std::erase_if(_order, [this](const Registered& r) { return _proxies[r.slot].id != r.id; });
    _order.push_back({slot, p.id});
    collider._physics = this;
    collider._slot = slot;
}

void PhysicsWorld::Unregister(Collider& collider)
{
    assert(collider._physics == this && _proxies[collider._slot].collider == &collider);
    // The slot's id goes to 0, so every contact that names the old id is dead from now on.
    _proxies[collider._slot] = Proxy{};
    _freeSlots.push_back(collider._slot);
    _unregistrations += 1;
    collider._physics = nullptr;
}

void PhysicsWorld::Register(Rigidbody& body)
{
    body._physics = this;
    body._slot = _bodies.size();
    _bodies.push_back(&body);
    ForgetBodiesBelow(body.gameObject());
}

void PhysicsWorld::Unregister(Rigidbody& body, bool objectAlive)
{
    assert(body._physics == this && _bodies[body._slot] == &body);
    _bodies[body._slot] = nullptr;
    _bodyHoles += 1;
    body._physics = nullptr;
    // From a destructor the hierarchy may be half gone; a live body always leaves through OnDisable.
    if (objectAlive) ForgetBodiesBelow(body.gameObject());
}

void PhysicsWorld::ForgetBody(const Collider& collider)
{
    if (collider._physics == this) _proxies[collider._slot].bodyKnown = false;
}

void PhysicsWorld::ForgetBodiesBelow(const GameObject& object)
{
    for (const auto& c : object.Components())
        if (const auto* collider = dynamic_cast<const Collider*>(c.get())) ForgetBody(*collider);
    for (const Transform* child : object.transform().Children()) ForgetBodiesBelow(child->gameObject());
}

bool PhysicsWorld::IsLive(std::uint32_t slot, std::uint64_t id) const
{
    if (slot >= _proxies.size() || _proxies[slot].id != id) return false;
    return !_proxies[slot].collider->gameObject().IsBeingDestroyed();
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
    _stats.contacts = _contacts.Size();
    _stats.enters = _enters.size();
    _stats.exits = _exits.size();
    // Handlers may change colliders at will: the lists below are fixed for the pass, and once a
    // handler ended a collider or marked an object, every notice checks again that both colliders
    // are still the ones that made the contact.
    _listed = Changes();
    for (std::size_t i = 0; i < _exits.size(); ++i) Deliver(_exits[i], false);
    for (std::size_t i = 0; i < _enters.size(); ++i) Deliver(_enters[i], true);
}

void PhysicsWorld::MoveBodies(float dt)
{
    if (_bodyHoles > 0) {
        std::size_t w = 0;
        for (Rigidbody* b : _bodies)
            if (b) {
                b->_slot = w;
                _bodies[w++] = b;
            }
        _bodies.resize(w);
        _bodyHoles = 0;
    }
    _stats.bodies = _bodies.size();
    for (Rigidbody* b : _bodies) {
        Transform& t = b->transform();
        if (b->_hasMoveTarget) {
            t.SetPosition(b->_moveTarget);
            b->_hasMoveTarget = false;
        }
        if (b->isKinematic) continue;
        if (b->useGravity) b->velocity += gravity * dt;
        const Vector3 move = b->velocity * dt;
        if (move == Vector3::Zero()) continue;
        if (t.Parent())
            t.SetPosition(t.GetPosition() + move);
        else
            t.localPosition += move; // a root's world position is its local one
    }
}

bool PhysicsWorld::OverlapWhole(const TestShape& x, const TestShape& y, const std::vector<WorldShape>& boxes)
{
    const auto whole = [&boxes](const TestShape& s) {
        return s.kind == ShapeKind::Box      ? boxes[s.box]
               : s.kind == ShapeKind::Sphere ? MakeSphere(s.a, s.radius)
                                             : MakeCapsule(s.a, s.b, s.radius);
    };
    return ShapesOverlap(whole(x), whole(y));
}

inline bool PhysicsWorld::Overlap(const TestShape& x, const TestShape& y, const std::vector<WorldShape>& boxes)
{
    // The same tests as ShapesOverlap, on the short form; a box goes through it whole.
    if (x.kind == ShapeKind::Box || y.kind == ShapeKind::Box) return OverlapWhole(x, y, boxes);
    const float reach = x.radius + y.radius;
    float sqrDistance;
    if (x.kind == ShapeKind::Sphere && y.kind == ShapeKind::Sphere)
        sqrDistance = (x.a - y.a).SqrLength();
    else if (x.kind == ShapeKind::Sphere)
        sqrDistance = (ClosestPointOnSegment(x.a, y.a, y.b) - x.a).SqrLength();
    else if (y.kind == ShapeKind::Sphere)
        sqrDistance = (ClosestPointOnSegment(y.a, x.a, x.b) - y.a).SqrLength();
    else
        sqrDistance = SegmentSegmentSqrDistance(x.a, x.b, y.a, y.b);
    return sqrDistance <= reach * reach;
}

void PhysicsWorld::FindContacts()
{
    if (_meetsStale) RebuildMeetTable();
    _grid.Begin(cellSize);
    ResizeScratch(_rankSlot, _order.size());
    ResizeScratch(_rankId, _order.size());
    ResizeScratch(_rankShape, _order.size());
    ResizeScratch(_rankBody, _order.size());
    _boxShapes.clear();
    std::uint32_t ranks = 0;
    std::size_t kept = 0;
    for (const Registered r : _order) {
        Proxy& p = _proxies[r.slot];
        if (p.id != r.id) continue; // unregistered since
        _order[kept++] = r;
        // A collider whose object is being destroyed makes no pair: its contacts end unheard.
        const GameObject& object = p.collider->gameObject();
        if (object.IsBeingDestroyed()) continue;
        Bounds bounds;
        Gather(*p.collider, p.kind, _rankShape[ranks], bounds);
        if (!IsFinite(bounds)) continue; // a broken transform touches nothing
        if (!p.bodyKnown) {
            p.body = p.collider->AttachedRigidbody();
            p.bodyKnown = true;
        }
        _grid.Add(ranks, bounds, GroupOf(p.collider->isTrigger, p.body != nullptr, LayerOf(object)));
        _rankSlot[ranks] = r.slot;
        _rankId[ranks] = r.id;
        _rankBody[ranks] = p.body;
        ranks += 1;
    }
    _order.resize(kept);
    _stats.colliders = ranks;
    _grid.Build();

    _found.clear();
    const auto meets = [this](std::uint32_t a, std::uint32_t b) { return (_groupMeets[a][b / 64] >> (b % 64)) & 1u; };
    // The arrays are read through locals: the found list grows inside the loop, and the
    // compiler would otherwise read every array's place again after each pair it keeps.
    std::size_t candidates = 0;
    const Rigidbody* const* bodies = _rankBody.data();
    const TestShape* shapes = _rankShape.data();
    const std::vector<WorldShape>& boxes = _boxShapes;
    std::vector<ContactList::Found>& found = _found;
    _grid.ForEachPair(meets, [&](std::uint32_t ra, std::uint32_t rb) {
        candidates += 1;
        if (bodies[ra] == bodies[rb]) return; // parts of one body
        if (!Overlap(shapes[ra], shapes[rb], boxes)) return;
        found.push_back(ra < rb ? ContactList::Found{ra, rb} : ContactList::Found{rb, ra});
    });
    _stats.candidatePairs = candidates;

    _enters.clear();
    _exits.clear();
    const auto pairOf = [this](std::uint32_t ra, std::uint32_t rb) {
        return Contact{_rankId[ra], _rankId[rb], _rankSlot[ra], _rankSlot[rb]};
    };
    _contacts.Update(
        _found, ranks, pairOf, [this](const Contact& c) { _enters.push_back(c); },
        [this](const Contact& old) {
            // A contact whose collider went away since it began ends without a notice.
            if (IsLive(old.slotA, old.idA) && IsLive(old.slotB, old.idB)) _exits.push_back(old);
        });
}

void PhysicsWorld::Gather(const Collider& collider, ShapeKind kind, TestShape& test, Bounds& bounds)
{
    // The bounds are ShapeBounds' own arithmetic on the short form, so the grid sees the same boxes.
    test.kind = kind;
    if (kind == ShapeKind::Sphere) {
        static_cast<const SphereCollider&>(collider).WorldSphere(test.a, test.radius);
        test.b = test.a;
        bounds = {test.a, Vector3{test.radius, test.radius, test.radius}};
    } else if (kind == ShapeKind::Capsule) {
        static_cast<const CapsuleCollider&>(collider).WorldSegment(test.a, test.b, test.radius);
        const float r = test.radius;
        const Vector3 lo{std::min(test.a.x, test.b.x), std::min(test.a.y, test.b.y), std::min(test.a.z, test.b.z)};
        const Vector3 hi{std::max(test.a.x, test.b.x), std::max(test.a.y, test.b.y), std::max(test.a.z, test.b.z)};
        bounds = Bounds::FromMinMax(lo - Vector3{r, r, r}, hi + Vector3{r, r, r});
    } else {
        const WorldShape shape = collider.GetWorldShape();
        test.radius = shape.radius;
        test.box = static_cast<std::uint32_t>(_boxShapes.size());
        _boxShapes.push_back(shape);
        bounds = ShapeBounds(shape);
    }
}

void PhysicsWorld::Deliver(const Contact& contact, bool enter)
{
    auto pairLive = [&] { return IsLive(contact.slotA, contact.idA) && IsLive(contact.slotB, contact.idB); };
    // Only an unregistered collider or an object marked for destruction ends the pair, so the
    // pair is looked at again only after a handler did one of those; the lists of the step were
    // made of live pairs alone.
    auto seen = Changes();
    if (seen != _listed && !pairLive()) return;
    // The receivers as the notice begins: each collider's object, then its body's object when the
    // body sits on a parent. A component added by a handler hears from the next notice on.
    struct Side {
        const GameObject* object;
        std::size_t count;
        // The collider whose side this is and its body: they never listen, so they are passed by.
        const Component* ownCollider;
        const Component* ownBody;
        std::uint32_t otherSlot;
    };
    std::array<Side, 4> sides; // the first sideCount are set
    std::size_t sideCount = 0;
    for (const auto& [slot, other] : {std::pair{contact.slotA, contact.slotB}, std::pair{contact.slotB, contact.slotA}}) {
        const Proxy& p = _proxies[slot];
        const GameObject& object = p.collider->gameObject();
        sides[sideCount++] = {&object, object.Components().size(), p.collider, p.body, other};
        if (p.body && &p.body->gameObject() != &object)
            sides[sideCount++] = {&p.body->gameObject(), p.body->gameObject().Components().size(), p.collider, p.body, other};
    }
    for (std::size_t s = 0; s < sideCount; ++s) {
        const Side& side = sides[s];
        for (std::size_t k = 0; k < side.count; ++k) {
            const auto& components = side.object->Components();
            if (k >= components.size()) break;
            Component* target = components[k].get();
            if (target == side.ownCollider || target == side.ownBody) continue;
            if (!target->IsActiveAndEnabled() || target->gameObject().IsBeingDestroyed()) continue;
            Collider& other = *_proxies[side.otherSlot].collider;
            if (enter)
                target->OnTriggerEnter(other);
            else
                target->OnTriggerExit(other);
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
    for (const Proxy& p : _proxies) {
        if (!p.collider || p.collider->gameObject().IsBeingDestroyed()) continue;
        if (p.collider->isTrigger && !includeTriggers) continue;
        const WorldShape shape = p.collider->GetWorldShape();
        if (!ShapeBounds(shape).Intersects(probeBounds) || !ShapesOverlap(shape, probe)) continue;
        out.push_back(p.collider);
    }
    std::sort(out.begin(), out.end(),
              [this](const Collider* a, const Collider* b) { return _proxies[a->_slot].id < _proxies[b->_slot].id; });
    return out.size();
}

} // namespace engine
