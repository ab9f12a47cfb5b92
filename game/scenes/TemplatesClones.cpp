#include "game/scenes/TemplatesClones.h"

#include <functional>
#include <string>

#include "engine/assets/Template.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/visual/Figure.h"
#include "engine/visual/MeshRenderer.h"
#include "engine/visual/WorldLabel.h"
#include "game/combat/ClonePlayer.h"
#include "game/core/GlobalConstants.h"
#include "game/powerups/ClonePowerup.h"
#include "game/powerups/ClonePowerupStatic.h"
#include "game/scenes/EffectBurst.h"
#include "game/scenes/PhysicsLayers.h"
#include "game/scenes/TemplateParts.h"
#include "game/scenes/TemplatesCharacters.h"
#include "game/squad/CloneHealth.h"
#include "game/squad/PlayerAnimationController.h"

namespace game::templates {

namespace {

// The members' gun slot is authored for a figure this tall and scales with the figure.
constexpr float MemberSlotHeight = 1.8f;

void BuildCloneSoldier(engine::GameObject& root, const CloneLooks& clones, engine::Vector3 memberGunSlot)
{
    root.tag = GlobalConstants::Clone;
    root.layer = layers::Clone;
    const MemberLook& look = clones.look;

    engine::FigureStyle style = engine::FigureStyle::Soldier();
    style.shirt = look.shirt;
    style.pants = look.pants;
    style.headgear = look.headgear;
    style.height = look.height;
    // The members' state machine, so the guns' animation sets fit clones too.
    engine::Animator& animator = parts::AddAnimatedFigure(root, style, MemberAnimatorController()).animator;

    // Clones walk through pickups and gates with the squad: a kinematic trigger body.
    auto& body = root.AddComponent<engine::Rigidbody>();
    body.isKinematic = true;
    body.useGravity = false;
    auto& collider = root.AddComponent<engine::CapsuleCollider>();
    collider.isTrigger = true;
    collider.radius = 0.3f;
    collider.height = look.height;
    collider.center = {0, look.height * 0.5f, 0};

    root.AddComponent<CloneHealth>().maxHealth = clones.health;
    engine::GameObject& gunSlot = root.world().CreateObject("GunSlot", &root.transform(), [&](engine::GameObject& slot) {
        slot.transform().localPosition = memberGunSlot * (look.height / MemberSlotHeight);
    });
    auto& controller = root.AddComponent<PlayerAnimationController>();
    auto& clone = root.AddComponent<ClonePlayer>();
    clone.animator = &animator;
    clone.animController = &controller;
    clone.gunSlot = &gunSlot;
}

// ---- the gates ----

// The pane's size as the look drew it: the trigger covers the same frame.
engine::Vector3 PaneSize(const engine::GameObject& root)
{
    const auto* pane = root.GetComponent<engine::MeshRenderer>();
    return pane != nullptr ? pane->scale : engine::Vector3{1.7f, 2.0f, 0.15f};
}

// A trigger filling the gate's frame, so the squad and its shots meet it.
void AddFrameTrigger(engine::GameObject& root, engine::Vector3 size)
{
    auto& trigger = root.AddComponent<engine::BoxCollider>();
    trigger.isTrigger = true;
    trigger.size = size;
    trigger.center = {0, size.y * 0.5f, 0};
}

// A flash of the frame, released where the gate stood when it is used.
engine::GameObject& AddFlash(engine::GameObject& root, engine::Vector3 size, engine::Color color)
{
    const engine::Vector3 centre{0, size.y * 0.5f, 0};
    engine::GameObject& flash =
        parts::CreateShape(root.transform(), "Flash", {engine::MeshShape::Box, centre, size, color, {}});
    auto& burst = flash.AddComponent<EffectBurst>();
    burst.AddPart({flash.GetComponent<engine::MeshRenderer>(), 0.0f, 0.5f, centre, centre, size,
                           {size.x * 1.6f, size.y * 1.4f, size.z}, color.a, 0.0f});
    flash.SetActive(false);
    return flash;
}

engine::WorldLabel* FindLabel(engine::GameObject& root, const char* name)
{
    engine::Transform* found = root.transform().Find(name);
    return found != nullptr ? found->gameObject().GetComponent<engine::WorldLabel>() : nullptr;
}

// The look's label, made large and plated so a player reads the value from the far end.
engine::WorldLabel* ValueLabel(engine::GameObject& root, float height)
{
    engine::WorldLabel* label = FindLabel(root, "Label");
    if (label == nullptr) return nullptr;
    label->worldHeight = height;
    label->background = {0.08f, 0.1f, 0.14f, 0.55f};
    return label;
}

void AddDynamicGate(engine::GameObject& root)
{
    const engine::Vector3 size = PaneSize(root);
    AddFrameTrigger(root, size);
    // A red pane over the look's own while the gate would take clones away.
    engine::GameObject& negative = parts::CreateShape(
        root.transform(), "NegativePane",
        {engine::MeshShape::Box, {0, size.y * 0.5f, -0.02f}, size, {0.95f, 0.25f, 0.2f, 0.6f}, {}});
    auto& gate = root.AddComponent<ClonePowerup>();
    gate.negativeVisual = &negative;
    gate.destroyEffect = &AddFlash(root, size, {0.5f, 0.9f, 1.0f, 0.6f});
    gate.pointsLabel = ValueLabel(root, 0.8f);
}

void AddStaticGate(engine::GameObject& root)
{
    const engine::Vector3 size = PaneSize(root);
    AddFrameTrigger(root, size);
    engine::GameObject& points = root.world().CreateObject("Points", &root.transform());
    auto& pointsLabel = points.AddComponent<engine::WorldLabel>();
    pointsLabel.worldHeight = 0.4f;
    pointsLabel.offset = {0, size.y * 0.45f, 0};
    pointsLabel.background = {0.85f, 0.2f, 0.2f, 0.85f};
    auto& gate = root.AddComponent<ClonePowerupStatic>();
    gate.operationLabel = ValueLabel(root, 0.8f);
    gate.pointsLabel = &pointsLabel;
    gate.destroyEffect = &AddFlash(root, size, {0.5f, 1.0f, 0.6f, 0.6f});
}

// The gate's look as registered, with the behaviour on top; nothing when the look is missing.
void WrapGate(const engine::AssetKey& key, void (*addBehaviour)(engine::GameObject&))
{
    const engine::Template look = engine::TemplateLibrary::Find(key);
    if (!look) return;
    engine::TemplateLibrary::Register(key, [build = look.Builder(), addBehaviour](engine::GameObject& root) {
        build(root);
        addBehaviour(root);
    }, look.Name());
}

} // namespace

void RegisterCloneGates()
{
    WrapGate(DynamicCloneGateKey, &AddDynamicGate);
    WrapGate(StaticCloneGateKey, &AddStaticGate);
}

void RegisterCloneSoldier(const CloneLooks& clones, const MemberLooks& members)
{
    if (!clones.key.IsValid()) return;
    engine::TemplateLibrary::Register(clones.key, [clones, slot = members.gunSlot](engine::GameObject& root) {
        BuildCloneSoldier(root, clones, slot);
    }, "Clone");
}

} // namespace game::templates
