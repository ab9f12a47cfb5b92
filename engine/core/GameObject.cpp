#include "engine/core/GameObject.h"

#include "engine/core/World.h"

#include <algorithm>
#include <cassert>

namespace engine {

// ---- Transform ----

Vector3 Transform::GetPosition() const
{
    return _parent ? _parent->TransformPoint(localPosition) : localPosition;
}

void Transform::SetPosition(Vector3 world)
{
    localPosition = _parent ? _parent->InverseTransformPoint(world) : world;
}

Quaternion Transform::GetRotation() const
{
    return _parent ? _parent->GetRotation() * localRotation : localRotation;
}

void Transform::SetRotation(Quaternion world)
{
    localRotation = _parent ? _parent->GetRotation().Inverse() * world : world;
}

void Transform::SetPositionAndRotation(Vector3 position, Quaternion rotation)
{
    SetPosition(position);
    SetRotation(rotation);
}

Vector3 Transform::GetLossyScale() const
{
    return _parent ? Scale(_parent->GetLossyScale(), localScale) : localScale;
}

Matrix4 Transform::LocalToWorld() const
{
    const Matrix4 local = Matrix4::TRS(localPosition, localRotation, localScale);
    return _parent ? _parent->LocalToWorld() * local : local;
}

Vector3 Transform::TransformPoint(Vector3 local) const
{
    const Vector3 p = localPosition + localRotation * Scale(localScale, local);
    return _parent ? _parent->TransformPoint(p) : p;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const
{
    const Vector3 inParent = _parent ? _parent->InverseTransformPoint(world) : world;
    const Vector3 unrotated = localRotation.Inverse() * (inParent - localPosition);
    auto safeDiv = [](float v, float s) { return s != 0 ? v / s : 0.0f; };
    return {safeDiv(unrotated.x, localScale.x), safeDiv(unrotated.y, localScale.y), safeDiv(unrotated.z, localScale.z)};
}

void Transform::LookAt(Vector3 target)
{
    const Vector3 dir = target - GetPosition();
    if (dir.SqrLength() > 1e-12f) SetRotation(Quaternion::LookRotation(dir));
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
    if (_parent) std::erase(_parent->_children, this);
    else world.RemoveRoot(*_owner);
    _parent = parent;
    if (_parent) _parent->_children.push_back(this);
    else world.AddRoot(*_owner);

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

GameObject::GameObject(World& world, std::string n) : name(std::move(n)), _world(&world) {}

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
    _world->RefreshActivation(*this);
}

void GameObject::AttachComponent(std::unique_ptr<Component> c)
{
    c->_gameObject = this;
    Component& ref = *c;
    _components.push_back(std::move(c));
    _world->OnComponentAttached(ref);
}

} // namespace engine
