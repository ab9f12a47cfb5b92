#include "game/scenes/TemplatesCombat.h"

#include <cmath>

#include "engine/assets/Template.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/combat/GunVisual.h"
#include "game/combat/Projectile.h"
#include "game/combat/ProjectileVfx.h"
#include "game/core/GlobalConstants.h"
#include "game/powerups/CurveToPlayerMover.h"
#include "game/scenes/EffectBurst.h"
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

// One part of a burst: a shape of the effect's own object, turned its own way. The effect then
// switches on and off as one object, however many parts it has.
EffectBurst::Part NewPart(engine::GameObject& root, MeshShape shape, Color color, float glow, engine::Vector3 euler)
{
    engine::MeshRenderer& renderer = parts::AddShape(root, {shape, {}, engine::Vector3::One(), color, euler});
    renderer.glow = glow;
    EffectBurst::Part part;
    part.shape = &renderer;
    part.fromAlpha = color.a;
    return part;
}

// At the fire point, +z along the barrel: a hot core, a flare thrown forward, a star of spikes
// across the muzzle and a wisp of smoke drifting up after them.
void BuildMuzzle(engine::GameObject& root, EffectBurst& burst, const EffectLook& look)
{
    const float s = look.size;
    EffectBurst::Part core = NewPart(root, MeshShape::Sphere, look.accent, 1, {});
    core.duration = 0.12f;
    core.fromOffset = core.toOffset = {0, 0, 0.1f * s};
    core.fromScale = engine::Vector3::One() * (0.7f * s);
    core.toScale = engine::Vector3::One() * (1.4f * s);
    burst.AddPart(core);

    EffectBurst::Part flare = NewPart(root, MeshShape::Cone, look.color, 1, {90, 0, 0});
    flare.duration = 0.12f;
    flare.fromOffset = {0, 0, 0.5f * s};
    flare.toOffset = {0, 0, 1.1f * s};
    flare.fromScale = {0.8f * s, 1.2f * s, 0.8f * s};
    flare.toScale = {0.3f * s, 2.6f * s, 0.3f * s};
    burst.AddPart(flare);

    for (int spike = 0; spike < 3; ++spike) {
        EffectBurst::Part star =
            NewPart(root, MeshShape::Box, look.color, 1, {0, 0, 30.0f + 60.0f * static_cast<float>(spike)});
        star.duration = 0.09f;
        star.fromOffset = star.toOffset = {0, 0, 0.15f * s};
        star.fromScale = {0.1f * s, 0.6f * s, 0.1f * s};
        star.toScale = {0.04f * s, 1.9f * s, 0.04f * s};
        burst.AddPart(star);
    }

    EffectBurst::Part smoke = NewPart(root, MeshShape::Sphere, {0.86f, 0.86f, 0.84f, 0.4f}, 0, {});
    smoke.delay = 0.04f;
    smoke.duration = 0.3f;
    smoke.fromOffset = {0, 0, 0.4f * s};
    smoke.toOffset = {0, 0.7f * s, 0.9f * s};
    smoke.fromScale = engine::Vector3::One() * (0.4f * s);
    smoke.toScale = engine::Vector3::One() * (1.5f * s);
    burst.AddPart(smoke);
}

// Where a bullet struck, +z along its flight: a flash, sparks thrown back and out towards the
// shooter, a ring on the struck face and a puff that rises as it fades.
void BuildImpact(engine::GameObject& root, EffectBurst& burst, const EffectLook& look)
{
    const float s = look.size;
    EffectBurst::Part flash = NewPart(root, MeshShape::Sphere, look.accent, 1, {});
    flash.duration = 0.1f;
    flash.fromScale = engine::Vector3::One() * (0.5f * s);
    flash.toScale = engine::Vector3::One() * (1.2f * s);
    burst.AddPart(flash);

    constexpr int SparkCount = 7;
    for (int i = 0; i < SparkCount; ++i) {
        const float around = 360.0f * static_cast<float>(i) / SparkCount + 20.0f;
        const float radians = around * 3.14159265f / 180.0f;
        // Mostly sideways and up, a little back along the flight's opposite.
        const engine::Vector3 out =
            engine::Vector3{std::cos(radians), std::sin(radians) * 0.8f + 0.35f, -0.7f}.Normalized();
        const engine::Vector3 euler = engine::Quaternion::LookRotation(out).EulerAngles();
        EffectBurst::Part spark = NewPart(root, MeshShape::Box, look.color, 1, euler);
        spark.duration = 0.22f + 0.03f * static_cast<float>(i % 3);
        spark.toOffset = out * (1.6f * s);
        spark.fromScale = {0.09f * s, 0.09f * s, 0.45f * s};
        spark.toScale = {0.04f * s, 0.04f * s, 0.15f * s};
        spark.toAlpha = 0.3f;
        burst.AddPart(spark);
    }

    EffectBurst::Part ring = NewPart(root, MeshShape::Cylinder, look.color, 0.7f, {90, 0, 0});
    ring.duration = 0.22f;
    ring.fromOffset = ring.toOffset = {0, 0, -0.05f * s};
    ring.fromScale = {0.4f * s, 0.02f, 0.4f * s};
    ring.toScale = {2.0f * s, 0.02f, 2.0f * s};
    burst.AddPart(ring);

    Color puffColor = look.color;
    puffColor.a = 0.45f;
    EffectBurst::Part puff = NewPart(root, MeshShape::Sphere, puffColor, 0.2f, {});
    puff.delay = 0.03f;
    puff.duration = 0.45f;
    puff.fromOffset = {0, 0, -0.2f * s};
    puff.toOffset = {0, 0.6f * s, -0.4f * s};
    puff.fromScale = engine::Vector3::One() * (0.4f * s);
    puff.toScale = engine::Vector3::One() * (1.7f * s);
    burst.AddPart(puff);
}

// An explosion `size` across: a white-hot flash, a fireball swelling and fading, and a ring of
// smoke rolling out along the ground after it.
void BuildBlast(engine::GameObject& root, EffectBurst& burst, const EffectLook& look)
{
    const float s = look.size;
    EffectBurst::Part flash = NewPart(root, MeshShape::Sphere, look.accent, 1, {});
    flash.duration = 0.18f;
    flash.fromOffset = flash.toOffset = {0, 0.2f * s, 0};
    flash.fromScale = engine::Vector3::One() * (0.2f * s);
    flash.toScale = engine::Vector3::One() * (0.6f * s);
    burst.AddPart(flash);

    EffectBurst::Part fireball = NewPart(root, MeshShape::Sphere, look.color, 0.8f, {});
    fireball.duration = 0.6f;
    fireball.fromOffset = {0, 0.1f * s, 0};
    fireball.toOffset = {0, 0.3f * s, 0};
    fireball.fromScale = engine::Vector3::One() * (0.3f * s);
    fireball.toScale = {1.0f * s, 0.7f * s, 1.0f * s};
    burst.AddPart(fireball);

    EffectBurst::Part smoke = NewPart(root, MeshShape::Cylinder, {0.3f, 0.28f, 0.27f, 0.5f}, 0, {});
    smoke.delay = 0.1f;
    smoke.duration = 0.8f;
    smoke.fromOffset = smoke.toOffset = {0, 0.05f, 0};
    smoke.fromScale = {0.4f * s, 0.1f, 0.4f * s};
    smoke.toScale = {1.3f * s, 0.3f, 1.3f * s};
    burst.AddPart(smoke);
}

void BuildEffect(engine::GameObject& root, const EffectLook& look)
{
    if (look.kind == EffectKind::Plain) {
        parts::AddShape(root, {MeshShape::Sphere, {}, engine::Vector3::One() * look.size, look.color, {}});
    } else {
        auto& burst = root.AddComponent<EffectBurst>();
        if (look.kind == EffectKind::Muzzle)
            BuildMuzzle(root, burst, look);
        else if (look.kind == EffectKind::Impact)
            BuildImpact(root, burst, look);
        else
            BuildBlast(root, burst, look);
    }
    root.AddComponent<ProjectileVfx>();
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
