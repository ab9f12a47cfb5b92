#include "game/scenes/TemplatesClones.h"

#include "engine/assets/Template.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/visual/Figure.h"
#include "game/combat/ClonePlayer.h"
#include "game/core/GlobalConstants.h"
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

} // namespace

void RegisterCloneSoldier(const CloneLooks& clones, const MemberLooks& members)
{
    if (!clones.key.IsValid()) return;
    engine::TemplateLibrary::Register(clones.key, [clones, slot = members.gunSlot](engine::GameObject& root) {
        BuildCloneSoldier(root, clones, slot);
    }, "Clone");
}

} // namespace game::templates
