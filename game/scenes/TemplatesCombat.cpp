#include "game/scenes/TemplatesCombat.h"

#include <array>

#include "engine/assets/Template.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/combat/GunVisual.h"
#include "game/combat/Projectile.h"
#include "game/core/GlobalConstants.h"
#include "game/scenes/TemplateParts.h"

namespace game::templates {

namespace {

using engine::Color;
using engine::MeshShape;

struct ProjectileLook {
    const char* key;
    Color color;
    float radius; // world units; also the trigger's radius
};

constexpr std::array<ProjectileLook, 2> Projectiles{{
    {"projectile/bullet", {1.0f, 0.86f, 0.3f, 1}, 0.09f},
    {"projectile/heavy_bullet", {1.0f, 0.45f, 0.2f, 1}, 0.14f},
}};

struct EffectLook {
    const char* key;
    Color color;
    float size;
};

constexpr std::array<EffectLook, 4> Effects{{
    {"vfx/muzzle_flash", {1.0f, 0.92f, 0.5f, 0.9f}, 0.28f},
    {"vfx/heavy_muzzle_flash", {1.0f, 0.62f, 0.3f, 0.9f}, 0.4f},
    {"vfx/bullet_impact", {1.0f, 0.75f, 0.35f, 0.85f}, 0.45f},
    {"vfx/heavy_impact", {1.0f, 0.45f, 0.25f, 0.85f}, 0.7f},
}};

struct GunLook {
    const char* key;
    Color body;
    float length;    // world units along the barrel
    float thickness; // world units
};

constexpr std::array<GunLook, 3> Guns{{
    {"gun/pistol", {0.16f, 0.17f, 0.2f, 1}, 0.3f, 0.09f},
    {"gun/rifle", {0.22f, 0.24f, 0.2f, 1}, 0.62f, 0.08f},
    {"gun/shotgun", {0.42f, 0.28f, 0.18f, 1}, 0.52f, 0.11f},
}};

void BuildProjectile(engine::GameObject& root, const ProjectileLook& look)
{
    root.tag = GlobalConstants::Projectile;
    // A short tracer lying along +z, the way the projectile flies.
    parts::AddShape(root, {MeshShape::Capsule, {}, {look.radius * 2, look.radius * 2.5f, look.radius * 2}, look.color,
                           {90, 0, 0}});
    auto& body = root.AddComponent<engine::Rigidbody>();
    body.useGravity = false;
    auto& trigger = root.AddComponent<engine::SphereCollider>();
    trigger.isTrigger = true;
    trigger.radius = look.radius * 1.5f;
    auto& projectile = root.AddComponent<Projectile>();
    projectile.rigidbodyRef = &body;
}

void BuildEffect(engine::GameObject& root, const EffectLook& look)
{
    parts::AddShape(root, {MeshShape::Sphere, {}, engine::Vector3::One() * look.size, look.color, {}});
}

void BuildGun(engine::GameObject& root, const GunLook& look)
{
    engine::World& world = root.world();
    // The barrel runs forward from the hand; the grip hangs below it.
    parts::AddShape(root, {MeshShape::Box, {0, 0, look.length * 0.4f}, {look.thickness, look.thickness * 1.2f, look.length},
                           look.body, {}});
    parts::CreateShape(root.transform(), "Grip",
                       {MeshShape::Box, {0, -look.thickness, 0}, {look.thickness * 0.8f, look.thickness * 1.6f, look.thickness},
                        look.body, {15, 0, 0}});
    engine::GameObject& muzzle = world.CreateObject("FirePoint", &root.transform(), [&](engine::GameObject& point) {
        point.transform().localPosition = {0, 0, look.length * 0.9f + 0.05f};
    });
    auto& gun = root.AddComponent<GunVisual>();
    gun.firePoint = &muzzle;
}

} // namespace

void RegisterProjectiles()
{
    for (const ProjectileLook& look : Projectiles)
        engine::TemplateLibrary::Register(engine::AssetKey(look.key),
                                          [look](engine::GameObject& root) { BuildProjectile(root, look); });
}

void RegisterEffects()
{
    for (const EffectLook& look : Effects)
        engine::TemplateLibrary::Register(engine::AssetKey(look.key),
                                          [look](engine::GameObject& root) { BuildEffect(root, look); });
}

void RegisterGuns()
{
    for (const GunLook& look : Guns)
        engine::TemplateLibrary::Register(engine::AssetKey(look.key),
                                          [look](engine::GameObject& root) { BuildGun(root, look); });
}

} // namespace game::templates
