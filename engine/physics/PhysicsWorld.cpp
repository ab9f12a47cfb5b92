#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace engine {
namespace {

bool IsFinite(const Bounds& b)
{
    return std::isfinite(b.center.x) && std::isfinite(b.center.y) && std::isfinite(b.center.z) &&
           std::isfinite(b.extents.x) && std::isfinite(b.extents.y) && std::isfinite(b.extents.z);
}

} // namespace

PhysicsWorld::PhysicsWorld(World& world) : _world(world) {}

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
    _bodies.clear();
    _bodyHoles = 0;
    _contacts.clear();
    _found.clear();
    _enters.clear();
    _exits.clear();
    _targets.clear();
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
    collider._physics = this;
    collider._slot = slot;
}

void PhysicsWorld::Unregister(Collider& collider)
{
    assert(collider._physics == this && _proxies[collider._slot].collider == &collider);
    // The slot's id goes to 0, so every contact that names the old id is dead from now on.
    _proxies[collider._slot] = Proxy{};
    _freeSlots.push_back(collider._slot);
    collider._physics = nullptr;
}

void PhysicsWorld::Register(Rigidbody& body)
{
    body._physics = this;
    body._slot = _bodies.size();
    _bodies.push_back(&body);
}

void PhysicsWorld::Unregister(Rigidbody& body)
{
    assert(body._physics == this && _bodies[body._slot] == &body);
    _bodies[body._slot] = nullptr;
    _bodyHoles += 1;
    body._physics = nullptr;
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
    DiffContacts();
    _stats.contacts = _contacts.size();
    _stats.enters = _enters.size();
    _stats.exits = _exits.size();
    // Handlers may change colliders at will: the lists below are fixed for the pass, and every
    // notice checks again that both colliders are still the ones that made the contact.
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
        if (move != Vector3::Zero()) t.SetPosition(t.GetPosition() + move);
    }
}

Rigidbody* PhysicsWorld::ResolveBody(Proxy& p) const
{
    // The body found last step still holds unless it went off or a nearer one appeared between
    // the collider and it; checking that costs nothing when the body sits on the collider's object.
    if (Rigidbody* cached = p.body.Get(); cached && cached->IsActiveAndEnabled()) {
        const Transform* target = &cached->transform();
        const Transform* t = &p.collider->transform();
        while (t && t != target && !FindActiveBody(t->gameObject())) t = t->Parent();
        if (t == target) return cached;
    }
    Rigidbody* found = p.collider->AttachedRigidbody();
    p.body = found;
    return found;
}

void PhysicsWorld::FindContacts()
{
    _grid.Begin(cellSize);
    // Colliders of objects being destroyed stay in the grid and are dropped from the few pairs
    // they make: cheaper than looking at every object here.
    for (std::uint32_t slot = 0; slot < _proxies.size(); ++slot) {
        Proxy& p = _proxies[slot];
        if (!p.collider) continue;
        p.shape = p.collider->GetWorldShape();
        const Bounds bounds = ShapeBounds(p.shape);
        if (!IsFinite(bounds)) continue; // a broken transform touches nothing
        p.trigger = p.collider->isTrigger;
        ResolveBody(p);
        _grid.Add(slot, bounds);
    }
    _stats.colliders = _grid.ItemCount();
    _grid.Build();

    _found.clear();
    _grid.ForEachPair([this](std::uint32_t sa, std::uint32_t sb) {
        _stats.candidatePairs += 1;
        const Proxy& a = _proxies[sa];
        const Proxy& b = _proxies[sb];
        if (!a.trigger && !b.trigger) return;
        // Resolved this step, so the raw pointers are live; only their identity is compared.
        Rigidbody* ba = a.body.Raw();
        Rigidbody* bb = b.body.Raw();
        if (ba == bb) return; // both static, or parts of one body
        if (!ShapesOverlap(a.shape, b.shape)) return;
        if (a.collider->gameObject().IsBeingDestroyed() || b.collider->gameObject().IsBeingDestroyed()) return;
        if (a.id < b.id)
            _found.push_back({a.id, b.id, sa, sb});
        else
            _found.push_back({b.id, a.id, sb, sa});
    });
    std::sort(_found.begin(), _found.end());
}

void PhysicsWorld::DiffContacts()
{
    _enters.clear();
    _exits.clear();
    std::size_t i = 0, j = 0;
    while (i < _contacts.size() || j < _found.size()) {
        if (j == _found.size() || (i < _contacts.size() && _contacts[i] < _found[j])) {
            const Contact& old = _contacts[i++];
            // A contact whose collider went away since it began ends without a notice.
            if (IsLive(old.slotA, old.idA) && IsLive(old.slotB, old.idB)) _exits.push_back(old);
        } else if (i == _contacts.size() || _found[j] < _contacts[i]) {
            _enters.push_back(_found[j++]);
        } else {
            ++i;
            ++j;
        }
    }
    std::swap(_contacts, _found);
}

void PhysicsWorld::CollectTargets(const Proxy& proxy)
{
    GameObject& object = proxy.collider->gameObject();
    for (const auto& c : object.Components()) _targets.emplace_back(c.get());
    if (Rigidbody* body = proxy.body.Get(); body && &body->gameObject() != &object)
        for (const auto& c : body->gameObject().Components()) _targets.emplace_back(c.get());
}

void PhysicsWorld::Deliver(const Contact& contact, bool enter)
{
    auto pairLive = [&] { return IsLive(contact.slotA, contact.idA) && IsLive(contact.slotB, contact.idB); };
    if (!pairLive()) return;
    _targets.clear();
    CollectTargets(_proxies[contact.slotA]);
    const std::size_t sideB = _targets.size();
    CollectTargets(_proxies[contact.slotB]);
    for (std::size_t k = 0; k < _targets.size(); ++k) {
        // A handler that switched off either collider ended the contact: nobody else hears of it.
        if (!pairLive()) return;
        Component* target = _targets[k].Get();
        if (!target || !target->IsActiveAndEnabled() || target->gameObject().IsBeingDestroyed()) continue;
        Collider& other = *_proxies[k < sideB ? contact.slotB : contact.slotA].collider;
        if (enter)
            target->OnTriggerEnter(other);
        else
            target->OnTriggerExit(other);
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
