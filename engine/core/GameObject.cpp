#include "engine/core/GameObject.h"

#include "engine/core/World.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace engine {

// ---- Transform ----
//
// A world pose composes the local poses of the chain: a point goes up from the transform to the
// root, a rotation, a scale and a matrix compose from the root down, each step exactly as the
// recursive definitions would (float arithmetic is not associative). A parent that neither turns
// nor scales (a pool or a scene root) is passed by only where its step would return what it was
// given bit for bit: see PassesIdentity.

namespace {

constexpr std::uint32_t NegativeZeroBits = 0x80000000u;

// The floats of a vector, a rotation or a matrix, and their bits.
template <class T>
auto Parts(const T& v)
{
    return std::bit_cast<std::array<float, sizeof(T) / sizeof(float)>>(v);
}

template <class T>
auto PartBits(const T& v)
{
    return std::bit_cast<std::array<std::uint32_t, sizeof(T) / sizeof(float)>>(v);
}

template <class T>
bool Finite(const T& v)
{
    float sum = 0.0f;
    for (float f : Parts(v)) sum += f - f; // inf - inf is NaN
    return sum == 0.0f;
}

template <class T>
bool HasNegativeZero(const T& v)
{
    bool any = false;
    for (std::uint32_t b : PartBits(v)) any |= b == NegativeZeroBits;
    return any;
}

// A value that an identity step (+0 offsets and rotation parts, unit scale) hands back unchanged:
// finite and not -0. The step's +0 terms turn -0 into +0, and its 0 * inf makes NaN of an infinity.
template <class T>
bool PassesIdentity(const T& v)
{
    return Finite(v) && !HasNegativeZero(v);
}

bool HasNaN(Vector3 v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }

// The identity's own bits (+0, not -0), compared whole.
bool Unturned(const Quaternion& q)
{
    static constexpr Quaternion identity = Quaternion::Identity();
    return std::memcmp(&q, &identity, sizeof q) == 0;
}

bool Unscaled(const Vector3& s)
{
    static constexpr Vector3 one = Vector3::One();
    return std::memcmp(&s, &one, sizeof s) == 0;
}

bool Unmoved(const Vector3& p)
{
    static constexpr Vector3 zero = Vector3::Zero();
    return std::memcmp(&p, &zero, sizeof p) == 0;
}

bool TurnsOrScales(const Transform& t) { return !(Unturned(t.localRotation) && Unscaled(t.localScale)); }

bool HasIdentityPose(const Transform& t) { return !TurnsOrScales(t) && Unmoved(t.localPosition); }

// One step up: `p` in t's space to t's parent's space. Under a transform that neither turns nor
// scales a finite `p` comes out of the rotation and scale as it went in but for the sign of its
// zeros, which the offset's addition settles as it would for `p` itself unless the offset has a -0
// of its own: then the step is the offset plus `p`. `finite` says `p` is known finite, and is kept
// for the next step (a zero offset leaves a finite `p` finite).
Vector3 PointUp(const Transform& t, Vector3 p, bool& finite)
{
    const bool unmoved = Unmoved(t.localPosition);
    if (!TurnsOrScales(t) && (unmoved || !HasNegativeZero(t.localPosition)) && (finite || Finite(p))) {
        finite = unmoved;
        return t.localPosition + p;
    }
    finite = false;
    return t.localPosition + t.localRotation * Scale(t.localScale, p);
}

// `p` in from's space to world space.
Vector3 PointToWorld(const Transform* from, Vector3 p)
{
    bool finite = false;
    for (const Transform* t = from; t; t = t->Parent()) p = PointUp(*t, p, finite);
    return p;
}

// One step down: `p` in t's parent's space to t's space; a zero scale axis gives 0.
Vector3 PointDown(const Transform& t, Vector3 p)
{
    const Vector3 offset = p - t.localPosition;
    if (!TurnsOrScales(t) && PassesIdentity(offset)) return offset;
    const Vector3 unrotated = t.localRotation.Inverse() * offset;
    auto safeDiv = [](float v, float s) { return s != 0 ? v / s : 0.0f; };
    return {safeDiv(unrotated.x, t.localScale.x), safeDiv(unrotated.y, t.localScale.y),
            safeDiv(unrotated.z, t.localScale.z)};
}

// a * b, passing by the product where a factor is the identity and the other comes through it.
Quaternion Compose(Quaternion a, Quaternion b)
{
    if (Unturned(b) && PassesIdentity(a)) return a;
    if (Unturned(a) && PassesIdentity(b)) return b;
    return a * b;
}

// The identity's inverse times `q`: what a rotation set under parents that do not turn becomes.
Quaternion UnderUnturned(Quaternion q) { return PassesIdentity(q) ? q : Quaternion::Identity().Inverse() * q; }

// The world rotation under parents that do not turn: the identity times `q`.
Quaternion AboveUnturned(Quaternion q) { return PassesIdentity(q) ? q : Quaternion::Identity() * q; }

// A transform and the ones above it, read once, for poses that compose from the root down.
class Lineage {
public:
    explicit Lineage(const Transform* from) : _from(from)
    {
        const Transform* t = from;
        for (; t && _count < Block; t = t->Parent()) _links[_count++] = t;
        _whole = t == nullptr;
    }

    // A chain deeper than the block is read again for each block under the top one, into a ring.
    template <class Visit>
    void RootFirst(Visit&& visit) const
    {
        if (_whole) {
            for (std::size_t i = _count; i-- > 0;) visit(*_links[i]);
            return;
        }
        const Transform* stop = nullptr;
        while (_from != stop) {
            const Transform* ring[Block];
            std::size_t n = 0;
            for (const Transform* t = _from; t != stop; t = t->Parent()) ring[n++ % Block] = t;
            const std::size_t count = std::min(n, Block);
            for (std::size_t i = 1; i <= count; ++i) visit(*ring[(n - i) % Block]);
            stop = ring[(n - count) % Block];
        }
    }

    // The root's get(), then combine(value, t) for each transform below it in turn.
    template <class Get, class Combine>
    auto FoldDown(Get get, Combine combine) const
    {
        decltype(get(*_from)) value{};
        bool started = false;
        RootFirst([&](const Transform& t) {
            value = started ? combine(value, t) : get(t);
            started = true;
        });
        return value;
    }

private:
    static constexpr std::size_t Block = 16;
    const Transform* _from;
    const Transform* _links[Block];
    std::size_t _count = 0;
    bool _whole = true;
};

bool AnyTurns(const Transform* from)
{
    for (const Transform* t = from; t; t = t->Parent())
        if (!Unturned(t->localRotation)) return true;
    return false;
}

bool AnyScales(const Transform* from)
{
    for (const Transform* t = from; t; t = t->Parent())
        if (!Unscaled(t->localScale)) return true;
    return false;
}

bool AnyOffIdentity(const Transform* from)
{
    for (const Transform* t = from; t; t = t->Parent())
        if (!HasIdentityPose(*t)) return true;
    return false;
}

// The world rotation of `from` (identity for none), folded from the root down.
Quaternion RotationToWorld(const Transform* from)
{
    if (!from) return Quaternion::Identity();
    return Lineage(from).FoldDown([](const Transform& t) { return t.localRotation; },
                                  [](Quaternion r, const Transform& t) { return Compose(r, t.localRotation); });
}

// The local rotation under `parent` that makes `world`: the parents' rotation inverted, times it.
Quaternion LocalRotationFor(const Transform* parent, Quaternion world)
{
    if (!parent) return world;
    if (!AnyTurns(parent)) return UnderUnturned(world);
    return Compose(RotationToWorld(parent).Inverse(), world);
}

Vector3 PointFromWorld(const Transform* from, Vector3 p)
{
    if (!AnyOffIdentity(from) && PassesIdentity(p)) return p;
    Lineage(from).RootFirst([&p](const Transform& t) { p = PointDown(t, p); });
    return p;
}

} // namespace

Vector3 Transform::GetPosition() const { return PointToWorld(_parent, localPosition); }

void Transform::SetPosition(Vector3 world) { localPosition = PointFromWorld(_parent, world); }

Quaternion Transform::GetRotation() const
{
    if (!_parent) return localRotation;
    return AnyTurns(_parent) ? RotationToWorld(this) : AboveUnturned(localRotation);
}

void Transform::SetRotation(Quaternion world) { localRotation = LocalRotationFor(_parent, world); }

void Transform::SetPositionAndRotation(Vector3 position, Quaternion rotation)
{
    if (AnyOffIdentity(_parent)) {
        SetPosition(position);
        SetRotation(rotation);
        return;
    }
    // Under the usual pool or scene root: one walk for the two.
    localPosition = PassesIdentity(position) ? position : PointFromWorld(_parent, position);
    localRotation = _parent ? UnderUnturned(rotation) : rotation;
}

Vector3 Transform::GetLossyScale() const
{
    // 1 * s is s but for a NaN's bits.
    if (!AnyScales(_parent) && !HasNaN(localScale)) return localScale;
    return Lineage(this).FoldDown([](const Transform& t) { return t.localScale; },
                                  [](Vector3 s, const Transform& t) { return Scale(s, t.localScale); });
}

Matrix4 Transform::LocalToWorld() const
{
    const auto local = [](const Transform& t) { return Matrix4::TRS(t.localPosition, t.localRotation, t.localScale); };
    return Lineage(this).FoldDown(local, [&local](const Matrix4& m, const Transform& t) {
        return HasIdentityPose(t) && PassesIdentity(m) ? m : m * local(t);
    });
}

Vector3 Transform::TransformPoint(Vector3 local) const { return PointToWorld(this, local); }

Vector3 Transform::InverseTransformPoint(Vector3 world) const { return PointFromWorld(this, world); }

void Transform::LookAt(Vector3 target)
{
    // The walk up for the position also finds whether a parent turns.
    Vector3 position = localPosition;
    bool finite = false;
    bool turned = false;
    for (const Transform* t = _parent; t; t = t->_parent) {
        position = PointUp(*t, position, finite);
        turned |= !Unturned(t->localRotation);
    }
    const Vector3 dir = target - position;
    if (!(dir.SqrLength() > 1e-12f)) return;
    const Quaternion world = Quaternion::LookRotation(dir);
    if (!_parent) localRotation = world;
    else localRotation = turned ? Compose(RotationToWorld(_parent).Inverse(), world) : UnderUnturned(world);
}

void Transform::SetParent(Transform* parent, bool keepWorldPose)
{
    if (parent == _parent) return;
    assert((!parent || !parent->IsChildOf(*this)) && "Transform::SetParent: a transform cannot become its own descendant");
    if (parent && parent->IsChildOf(*this)) return;

    const Vector3 worldPos = GetPosition();
    const Quaternion worldRot = GetRotation();
    const Vector3 worldScale = GetLossyScale();
    const bool wasActive = _owner->ActiveInHierarchy();

    World& world = _owner->world();
    world._activationChanges += 1;
    if (_parent) {
        _parent->_owner->HierarchyChanged();
        std::erase(_parent->_children, this);
    } else {
        world.RemoveRoot(*_owner);
    }
    _parent = parent;
    if (_parent) _parent->_children.push_back(this);
    else world.AddRoot(*_owner);
    _owner->HierarchyChanged();

    if (keepWorldPose) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const Vector3 ps = _parent ? _parent->GetLossyScale() : Vector3::One();
        auto safeDiv = [](float v, float s) { return s != 0 ? v / s : v; };
        localScale = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
    }
    if (wasActive != _owner->ActiveInHierarchy()) world.RefreshActivation(*_owner);
    NotifyParentChanged(*_owner);
}

void Transform::NotifyParentChanged(GameObject& object)
{
    // By index: a handler may add components or children.
    for (std::size_t i = 0; i < object._components.size(); ++i) object._components[i]->OnTransformParentChanged();
    for (std::size_t i = 0; i < object._transform._children.size(); ++i)
        NotifyParentChanged(object._transform._children[i]->gameObject());
}

std::size_t Transform::GetSiblingIndex() const
{
    if (!_parent) return 0;
    const auto& s = _parent->_children;
    return static_cast<std::size_t>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(std::size_t index)
{
    if (!_parent) return;
    _parent->_owner->HierarchyChanged();
    auto& s = _parent->_children;
    std::erase(s, this);
    index = std::min(index, s.size());
    s.insert(s.begin() + static_cast<std::ptrdiff_t>(index), this);
}

void Transform::SetAsLastSibling()
{
    if (_parent) SetSiblingIndex(_parent->_children.size());
}

bool Transform::IsChildOf(const Transform& ancestor) const
{
    for (const Transform* t = this; t; t = t->_parent)
        if (t == &ancestor) return true;
    return false;
}

Transform* Transform::Find(std::string_view name) const
{
    for (Transform* c : _children) {
        if (c->_owner->name == name) return c;
        if (Transform* deeper = c->Find(name)) return deeper;
    }
    return nullptr;
}

// ---- GameObject ----

namespace {
// One sequence for every object and both its versions (main thread only, as objects are): an object
// made where a freed one lived never shows that one's values.
std::uint64_t g_lastVersion = 0;
} // namespace

GameObject::GameObject(World& world, std::string n)
    : name(std::move(n)), _world(&world), _componentsVersion(++g_lastVersion), _hierarchyVersion(_componentsVersion)
{
}

GameObject::~GameObject() = default;

bool GameObject::ActiveInHierarchy() const
{
    for (const Transform* t = &_transform; t; t = t->Parent())
        if (!t->gameObject()._activeSelf) return false;
    return true;
}

void GameObject::SetActive(bool active)
{
    if (_activeSelf == active) return;
    _activeSelf = active;
    _world->_activationChanges += 1;
    _world->RefreshActivation(*this);
}

void GameObject::AttachComponent(std::unique_ptr<Component> c)
{
    c->_gameObject = this;
    Component& ref = *c;
    _components.push_back(std::move(c));
    ComponentsChanged();
    _world->OnComponentAttached(ref);
}

void GameObject::ComponentsChanged()
{
    HierarchyChanged();
    _componentsVersion = _hierarchyVersion;
    _componentChanges += 1;
}

void GameObject::HierarchyChanged()
{
    const std::uint64_t version = ++g_lastVersion;
    for (Transform* t = &_transform; t; t = t->_parent) t->_owner->_hierarchyVersion = version;
}

} // namespace engine
