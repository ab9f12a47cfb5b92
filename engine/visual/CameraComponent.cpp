/*
 * Projects the scene through a perspective matrix built from the object's Transform and the lens
 * fields, and maps world points to pixels with that same matrix. Enabling a camera adds it to the
 * world's VisualSystem, which Main later asks.
 */
#include "engine/visual/CameraComponent.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/visual/VisualSystem.h"

#include <algorithm>

namespace engine {

CameraComponent* CameraComponent::Main(World& world)
{
    const auto* visuals = world.FindSystem<VisualSystem>();
    return visuals ? visuals->MainCamera() : nullptr;
}

Matrix4 CameraComponent::ViewProjection(float aspect) const
{
    const Transform& t = transform();
    const Matrix4 projection = Matrix4::Perspective(fieldOfView, std::max(aspect, 1e-4f), nearClip, farClip);
    return projection * Matrix4::View(t.GetPosition(), t.GetRotation());
}

std::optional<Vector2> CameraComponent::WorldToScreenPoint(Vector3 world, Vector2 screenPixels) const
{
    const Matrix4 vp = ViewProjection(screenPixels.y > 0 ? screenPixels.x / screenPixels.y : 1.0f);
    const float clipW = vp(3, 0) * world.x + vp(3, 1) * world.y + vp(3, 2) * world.z + vp(3, 3);
    // Perspective divides by w, so points at or behind the eye are rejected before they can mirror
    // or overflow.
    if (clipW <= 1e-5f) return std::nullopt;
    const float clipX = vp(0, 0) * world.x + vp(0, 1) * world.y + vp(0, 2) * world.z + vp(0, 3);
    const float clipY = vp(1, 0) * world.x + vp(1, 1) * world.y + vp(1, 2) * world.z + vp(1, 3);
    // Maps -1..1 to the screen: 0.5 across 1000 pixels lands at 750.
    return Vector2{(clipX / clipW * 0.5f + 0.5f) * screenPixels.x, (clipY / clipW * 0.5f + 0.5f) * screenPixels.y};
}

void CameraComponent::OnEnable() { world().System<VisualSystem>().Add(*this); }
void CameraComponent::OnDisable()
{
    if (auto* visuals = world().FindSystem<VisualSystem>()) visuals->Remove(*this);
}

} // namespace engine
