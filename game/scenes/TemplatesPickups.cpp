#include "game/scenes/TemplatesPickups.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "engine/assets/Template.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/visual/WorldLabel.h"
#include "game/powerups/AddPlayerPowerup.h"
#include "game/powerups/BombPowerup.h"
#include "game/powerups/BulletChangePowerup.h"
#include "game/powerups/BulletMultiplierGate.h"
#include "game/powerups/EmptyPowerup.h"
#include "game/powerups/FighterJetPowerup.h"
#include "game/powerups/PowerupLane.h"
#include "game/powerups/PowerupMovement.h"
#include "game/powerups/WeaponPowerup.h"
#include "game/scenes/PhysicsLayers.h"
#include "game/scenes/SceneLayout.h"
#include "game/scenes/TemplateParts.h"

namespace game::templates {

namespace {

using engine::Color;
using engine::MeshShape;

constexpr float ShotHeight = 2.4f; // above the tallest member's gun
// Every caption of a lane on one line, just above a gate's lintel: seen from behind and above the
// squad, the farther of two captions then always shows above the nearer one, never behind its plate.
constexpr float CaptionLine = 2.5f;

// Which behaviour a pickup look carries, by its key.
enum class PickupKind { Look, Weapon, Bullet, Gate, Empty, AddPlayer, Bomb, Jet, Aircraft };

PickupKind KindOf(const engine::AssetKey& key)
{
    static const std::map<std::string, PickupKind> kinds = {
        {"pickup/weapon", PickupKind::Weapon},         {"pickup/bullet", PickupKind::Bullet},
        {"pickup/bullet_multiplier_gate", PickupKind::Gate}, {"pickup/empty", PickupKind::Empty},
        {"pickup/add_player", PickupKind::AddPlayer},  {"pickup/bomb", PickupKind::Bomb},
        {"pickup/fighter_jet", PickupKind::Jet},       {FighterJetKey.key, PickupKind::Aircraft},
    };
    const auto found = kinds.find(key.key);
    return found == kinds.end() ? PickupKind::Look : found->second;
}

engine::WorldLabel& AddLabel(engine::Transform& parent, const char* name, std::string text, float height, float y,
                             Color background)
{
    engine::WorldLabel* made = nullptr;
    parent.gameObject().world().CreateObject(name, &parent, [&](engine::GameObject& labelObject) {
        auto& label = labelObject.AddComponent<engine::WorldLabel>();
        label.text = std::move(text);
        label.worldHeight = height;
        label.offset = {0, y, 0};
        label.background = background;
        made = &label;
    });
    return *made;
}

// The shape, drawn on `holder`.
void BuildShape(engine::GameObject& holder, const PickupLook& look)
{
    holder.layer = look.gate ? layers::Gate : layers::Pickup;
    if (look.gate) {
        // Two posts and a lintel around a see-through pane.
        const float w = look.size.x, h = look.size.y;
        const Color post{0.92f, 0.94f, 0.98f, 1};
        parts::CreateShape(holder.transform(), "PostLeft", {MeshShape::Box, {-w * 0.5f, h * 0.5f, 0}, {0.12f, h, 0.2f}, post, {}});
        parts::CreateShape(holder.transform(), "PostRight", {MeshShape::Box, {w * 0.5f, h * 0.5f, 0}, {0.12f, h, 0.2f}, post, {}});
        parts::CreateShape(holder.transform(), "Lintel", {MeshShape::Box, {0, h, 0}, {w + 0.12f, 0.12f, 0.2f}, post, {}});
        parts::AddShape(holder, {MeshShape::Box, {0, h * 0.5f, 0}, look.size, look.color, {}});
    } else {
        parts::AddShape(holder, {look.shape, {0, look.size.y * 0.5f, 0}, look.size, look.color, {}});
    }
}

// The shape and the trigger that projectiles and members meet.
void BuildBody(engine::GameObject& holder, const PickupLook& look)
{
    BuildShape(holder, look);
    // Up to the height the squad's guns fire at, whatever the shape's own height.
    auto& trigger = holder.AddComponent<engine::BoxCollider>();
    trigger.isTrigger = true;
    trigger.size = {look.size.x, std::max(look.size.y, ShotHeight), look.size.z};
    trigger.center = {0, trigger.size.y * 0.5f, 0};
}

// Drifts down the lane towards the squad once the fight starts.
void AddDrift(engine::GameObject& root)
{
    auto& drift = root.AddComponent<PowerupMovement>();
    drift.localDirection = {0, 0, -1};
    drift.useWorldSpaceDirection = true;
}

// A burst of the pickup's colour, released where it stood when it is shot down.
engine::GameObject& AddBurst(engine::GameObject& root, const PickupLook& look)
{
    const float size = std::max({look.size.x, look.size.y, look.size.z}) * 1.4f;
    Color color = look.color;
    color.a = 0.6f;
    engine::GameObject& burst =
        parts::CreateShape(root.transform(), "Burst", {MeshShape::Sphere, {0, look.size.y * 0.5f, 0}, engine::Vector3::One() * size, color, {}});
    burst.SetActive(false);
    return burst;
}

const Color CaptionPlate{0.08f, 0.1f, 0.14f, 0.55f};
const Color PointsPlate{0.85f, 0.2f, 0.2f, 0.85f};

// A shootable pickup: its body, a caption naming what it gives and a plate counting the hits left.
template <class T>
T& BuildShootable(engine::GameObject& root, engine::GameObject& holder, const PickupLook& look,
                  engine::WorldLabel** caption = nullptr)
{
    BuildBody(holder, look);
    if (!look.label.empty()) {
        engine::WorldLabel& made = AddLabel(holder.transform(), "Caption", look.label, 0.42f, CaptionLine, CaptionPlate);
        if (caption != nullptr) *caption = &made;
    }
    auto& pickup = root.AddComponent<T>();
    pickup.pointsLabel = &AddLabel(holder.transform(), "Points", "", 0.5f, look.size.y + 0.4f, PointsPlate);
    return pickup;
}

void BuildAircraft(engine::GameObject& root, const PickupLook& look)
{
    // Nose along +z: the strike points it along its flight.
    const float l = look.size.z, w = look.size.x, h = look.size.y;
    parts::AddShape(root, {MeshShape::Capsule, {}, {h, l * 0.5f, h}, look.color, {90, 0, 0}});
    parts::CreateShape(root.transform(), "Wings", {MeshShape::Box, {0, 0, -l * 0.05f}, {w, h * 0.2f, l * 0.3f}, look.color, {}});
    parts::CreateShape(root.transform(), "Tail", {MeshShape::Box, {0, h * 0.45f, -l * 0.42f}, {h * 0.15f, h * 0.7f, l * 0.15f}, look.color, {}});
}

void BuildPickup(engine::GameObject& root, const PickupLook& look)
{
    engine::World& world = root.world();
    switch (KindOf(look.key)) {
    case PickupKind::Look:
        // Without a behaviour it neither stops shots nor meets the squad.
        BuildShape(root, look);
        AddLabel(root.transform(), "Label", look.label, 0.5f, look.size.y + 0.5f, Color::Clear());
        AddDrift(root);
        return;
    case PickupKind::Aircraft: BuildAircraft(root, look); return;
    case PickupKind::Gate: {
        BuildBody(root, look);
        // A thin trigger: copies start beyond it, so no copy meets the same gate again.
        root.GetComponent<engine::BoxCollider>()->size.z = 0.1f;
        auto& gate = root.AddComponent<BulletMultiplierGate>();
        gate.spawnForwardOffset = 0.8f;
        gate.multiplierLabel = &AddLabel(root.transform(), "Label", look.label, 0.5f, CaptionLine, CaptionPlate);
        gate.UpdateLabel();
        return;
    }
    case PickupKind::Weapon: {
        engine::WorldLabel* caption = nullptr;
        auto& pickup = BuildShootable<WeaponPowerup>(root, root, look, &caption);
        pickup.weaponLabel = caption;
        // On the face the squad sees (the pickup faces the squad), the barrel across it.
        engine::GameObject& holder = world.CreateObject("GunHolder", &root.transform(), [&](engine::GameObject& h) {
            h.transform().localPosition = {-0.3f, look.size.y * 0.5f, look.size.z * 0.5f + 0.08f};
            h.transform().localRotation = engine::Quaternion::Euler(0, 90, 0);
            h.transform().localScale = engine::Vector3::One() * 1.6f;
        });
        pickup.displayGunParent = &holder;
        pickup.destroyEffect = &AddBurst(root, look);
        pickup.destroyEffectLifetime = 0.35f;
        AddDrift(root);
        return;
    }
    case PickupKind::Bullet: BuildShootable<BulletChangePowerup>(root, root, look); AddDrift(root); return;
    case PickupKind::Empty: BuildShootable<EmptyPowerup>(root, root, look); AddDrift(root); return;
    case PickupKind::AddPlayer: {
        auto& pickup = BuildShootable<AddPlayerPowerup>(root, root, look);
        pickup.destroyEffect = &AddBurst(root, look);
        pickup.destroyEffectLifetime = 0.35f;
        AddDrift(root);
        return;
    }
    case PickupKind::Bomb: {
        auto& pickup = BuildShootable<BombPowerup>(root, root, look);
        pickup.destroyEffect = &AddBurst(root, look);
        pickup.destroyEffectLifetime = 0.35f;
        AddDrift(root);
        return;
    }
    case PickupKind::Jet: {
        // Everything that shows or can be hit sits under one root the strike hides.
        engine::GameObject& visual = world.CreateObject("Visual", &root.transform());
        auto& pickup = BuildShootable<FighterJetPowerup>(root, visual, look);
        pickup.powerupVisualRoot = &visual;
        pickup.jetPrefab = FighterJetKey;
        pickup.bombDropEffect = BombDropEffectKey;
        pickup.explosionEffect = ExplosionEffectKey;
        pickup.effectLifetime = 0.6f;
        AddDrift(root);
        return;
    }
    }
}

// Placed at a lane anchor, which faces the squad: slot 0 stands at the anchor and the others
// behind it, away from the squad, so the row moves up towards the squad.
void BuildLane(engine::GameObject& root)
{
    auto& lane = root.AddComponent<PowerupLane>();
    for (int i = 0; i < 3; ++i) {
        engine::GameObject& slot = root.world().CreateObject("Slot" + std::to_string(i), &root.transform(), [i](engine::GameObject& s) {
            s.transform().localPosition = {0, 0, -layout::SlotSpacing * static_cast<float>(i)};
        });
        lane.slots.emplace_back(&slot);
    }
}

} // namespace

void RegisterPickups(const std::vector<PickupLook>& looks)
{
    for (const PickupLook& look : looks)
        engine::TemplateLibrary::Register(look.key, [look](engine::GameObject& root) { BuildPickup(root, look); });
    engine::TemplateLibrary::Register(PowerupLaneKey, BuildLane);
}

} // namespace game::templates
