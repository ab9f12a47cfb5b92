#include "game/scenes/TemplatesCombat.h"


#include "engine/assets/Template.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/combat/GunVisual.h"
#include "game/combat/Projectile.h"
#include "game/core/GlobalConstants.h"
#include "game/powerups/CurveToPlayerMover.h"
#include "game/scenes/PhysicsLayers.h"
#include "game/scenes/TemplateParts.h"

namespace game::templates {

namespace {

using engine::Color;
using engine::MeshShape;

void BuildProjectile(engine::GameObject& root, const ProjectileLook& look)
{
    root.tag = GlobalConstants::Projectile;
    root.layer = layers::Projectile;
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
    // A gun shown on a weapon pickup flies to the squad when the pickup is shot; a gun in a
    // member's hand never starts a flight.
    root.AddComponent<CurveToPlayerMover>();
}

} // namespace

void RegisterProjectiles(const std::vector<ProjectileLook>& looks)
{
    for (const ProjectileLook& look : looks)
        engine::TemplateLibrary::Register(look.key, [look](engine::GameObject& root) { BuildProjectile(root, look); });
}

void RegisterEffects(const std::vector<EffectLook>& looks)
{
    for (const EffectLook& look : looks)
        engine::TemplateLibrary::Register(look.key, [look](engine::GameObject& root) { BuildEffect(root, look); });
}

void RegisterGuns(const std::vector<GunLook>& looks)
{
    for (const GunLook& look : looks)
        RegisterGunTemplate(look.key, [look](engine::GameObject& root) { BuildGun(root, look); });
}

} // namespace game::templates
