#include "engine/physics/Collider.h"

#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {
namespace {

float AlongAxis(Vector3 v, engine::Axis a) { return a == engine::Axis::X ? v.x : (a == engine::Axis::Y ? v.y : v.z); }

Vector3 UnitAxis(engine::Axis a)
{
    return a == engine::Axis::X ? Vector3::Right() : (a == engine::Axis::Y ? Vector3::Up() : Vector3::Forward());
}

// Most colliders sit on root objects, whose world pose is their local one: these read it
// directly, the same arithmetic as the transform's own walk without the calls.
Vector3 AbsScale(const Transform& t)
{
    const Vector3 s = t.Parent() ? t.GetLossyScale() : t.localScale;
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

Vector3 WorldPoint(const Transform& t, Vector3 local)
{
    return t.Parent() ? t.TransformPoint(local) : t.localPosition + t.localRotation * Scale(t.localScale, local);
}

Quaternion WorldRotation(const Transform& t) { return t.Parent() ? t.GetRotation() : t.localRotation; }

} // namespace

Collider::~Collider()
{
    if (_physics) _physics->Unregister(*this);
}

void Collider::OnEnable() { world().System<PhysicsWorld>().Register(*this); }

void Collider::OnDisable()
{
    if (_physics) _physics->Unregister(*this);
}

void Collider::OnTransformParentChanged()
{
    if (_physics) _physics->ForgetBody(*this);
}

Rigidbody* Collider::AttachedRigidbody() const
{
    for (const Transform* t = &transform(); t; t = t->Parent())
        if (Rigidbody* body = FindActiveBody(t->gameObject())) return body;
    return nullptr;
}

void SphereCollider::WorldSphere(Vector3& worldCenter, float& worldRadius) const
{
    const Transform& t = transform();
    const Vector3 s = AbsScale(t);
    worldCenter = WorldPoint(t, center);
    worldRadius = std::max(0.0f, radius * std::max({s.x, s.y, s.z}));
}

WorldShape SphereCollider::GetWorldShape() const
{
    Vector3 c;
    float r;
    WorldSphere(c, r);
    return MakeSphere(c, r);
}

WorldShape BoxCollider::GetWorldShape() const
{
    const Transform& t = transform();
    return MakeBox(WorldPoint(t, center), WorldRotation(t), Scale(size, AbsScale(t)) * 0.5f);
}

void CapsuleCollider::WorldSegment(Vector3& a, Vector3& b, float& worldRadius) const
{
    const Transform& t = transform();
    const Vector3 s = AbsScale(t);
    const float along = AlongAxis(s, direction);
    const float across = direction == engine::Axis::X   ? std::max(s.y, s.z)
                         : direction == engine::Axis::Y ? std::max(s.x, s.z)
                                                        : std::max(s.x, s.y);
    const float r = std::max(0.0f, radius) * across;
    // The caps sit inside the height; a height below the diameter leaves a sphere.
    const float half = std::max(0.0f, std::fabs(height) * along * 0.5f - r);
    const Vector3 mid = WorldPoint(t, center);
    const Vector3 axis = WorldRotation(t) * UnitAxis(direction);
    a = mid - axis * half;
    b = mid + axis * half;
    worldRadius = std::max(0.0f, r); // as MakeCapsule has it
}

WorldShape CapsuleCollider::GetWorldShape() const
{
    Vector3 a, b;
    float r;
    WorldSegment(a, b, r);
    return MakeCapsule(a, b, r);
}

} // namespace engine
