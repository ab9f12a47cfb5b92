/*
 * Registers the squad members' bodies and icons and the animation sets of their guns.
 * RegisterCharacters picks a look for each character and stores builders under its prefab and icon
 * keys; BuildMember and BuildIcon do the work when a builder is run. Members share one animator
 * controller, which MemberAnimatorController makes on first use with the pistol's clips.
 * RegisterGunAnimationSets lays each gun's clips over that same controller, so the clip names in
 * both functions have to agree.
 */
#include "game/scenes/TemplatesCharacters.h"

#include <cctype>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/assets/Template.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/RectTransform.h"
#include "engine/visual/Figure.h"
#include "game/combat/GunAnimationSets.h"
#include "game/combat/PlayerWeaponHandler.h"
#include "game/core/GlobalConstants.h"
#include "game/scenes/EffectBurst.h"
#include "game/scenes/PhysicsLayers.h"
#include "game/scenes/TemplateParts.h"
#include "game/scenes/UiLayout.h"
#include "game/squad/Player.h"
#include "game/squad/PlayerAnimationController.h"
#include "game/squad/PlayerHealth.h"
#include "game/squad/PlayerHealthBarUI.h"
#include "game/squad/PlayerVFX.h"

namespace game::templates {

namespace {

using engine::AnimatorCondition;
using engine::Color;

// The character's own look, or else the first look in one of the spare shirts.
MemberLook LookOf(const PlayerData& character, std::size_t index, const MemberLooks& members)
{
    // The first match wins if two looks name the same character.
    for (const MemberLook& look : members.looks)
        if (character.id == look.character) return look;
    MemberLook spare = members.looks.front();
    // `index` is the character's place in the catalogue, so its shirt stays the same while that
    // order does. The modulo wraps around: with 3 spares, index 4 gets shirt 1, the same as index
    // 1.
    spare.shirt = members.spareShirts[index % members.spareShirts.size()];
    return spare;
}

// The gun slot is authored for a figure of this height and scales with the figure.
constexpr float GunSlotHeight = 1.8f;

// An effect object under the member, switched off until PlayerVFX restarts it: a ring on the ground
// (clones joining or leaving) or a burst around the body (a new gun or bullet).
engine::GameObject* CreateEffect(engine::Transform& member, const char* name, Color color, bool ring, float height)
{
    engine::GameObject& effect = member.gameObject().world().CreateObject(name, &member, [&](engine::GameObject& o) {
        // A ring lies 0.03 up, just clear of the ground. A burst sits at 55 % of the height, which
        // is 0.99 for a figure 1.8 tall.
        const engine::Vector3 centre{0, ring ? 0.03f : height * 0.55f, 0};
        engine::MeshRenderer& shape = parts::AddShape(
            o, {ring ? engine::MeshShape::Cylinder : engine::MeshShape::Sphere, centre, engine::Vector3::One(), color, {}});
        shape.glow = 0.5f;
        auto& burst = o.AddComponent<EffectBurst>();
        burst.AddPart({&shape, 0.0f, ring ? 0.6f : 0.45f, centre, centre,
                               ring ? engine::Vector3{0.4f, 0.02f, 0.4f} : engine::Vector3{0.5f, 0.6f, 0.5f},
                               ring ? engine::Vector3{2.0f, 0.02f, 2.0f} : engine::Vector3{1.3f, 1.8f, 1.3f}, color.a, 0.0f});
        o.SetActive(false);
    });
    return &effect;
}

void BuildMember(engine::GameObject& root, const MemberLook& look, int32_t maxHealth, engine::Vector3 gunSlotPosition,
                 const std::shared_ptr<const engine::AnimatorController>& controller)
{
    engine::World& world = root.world();
    root.tag = GlobalConstants::Player;
    root.layer = layers::Member;

    engine::FigureStyle style = engine::FigureStyle::Soldier();
    style.shirt = look.shirt;
    style.pants = look.pants;
    style.headgear = look.headgear;
    style.height = look.height;
    engine::Animator& animator = parts::AddAnimatedFigure(root, style, controller).animator;

    auto& body = root.AddComponent<engine::Rigidbody>();
    // The member is moved by code and not by forces or gravity, and its collider, being a trigger,
    // reports overlaps without pushing.
    body.isKinematic = true;
    body.useGravity = false;
    auto& collider = root.AddComponent<engine::CapsuleCollider>();
    collider.isTrigger = true;
    collider.radius = 0.35f;
    collider.height = look.height;
    // Half the height puts the foot of the capsule at the object's origin: at 1.8 it reaches from
    // 0 to 1.8.
    collider.center = {0, look.height * 0.5f, 0};

    auto& health = root.AddComponent<PlayerHealth>();
    health.maxHealth = maxHealth;

    engine::GameObject& gunSlot = world.CreateObject("GunSlot", &root.transform(), [&](engine::GameObject& slot) {
        // Keeps the gun at the hand of a taller or shorter figure: one 0.9 tall gets half of each
        // coordinate.
        slot.transform().localPosition = gunSlotPosition * (look.height / GunSlotHeight);
    });
    auto& weapon = root.AddComponent<PlayerWeaponHandler>();
    weapon.gunSlot = &gunSlot;

    auto& player = root.AddComponent<Player>();
    player.playerHealth = &health;
    player.weaponHandler = &weapon;
    player.animator = &animator;
    player.playerCollider = &collider;
    player.playerRigidbody = &body;

    auto& effects = root.AddComponent<PlayerVFX>();
    engine::Transform& t = root.transform();
    effects.addCloneEffect = CreateEffect(t, "AddCloneEffect", {0.35f, 0.85f, 1.0f, 0.8f}, true, look.height);
    effects.removeCloneEffect = CreateEffect(t, "RemoveCloneEffect", {1.0f, 0.35f, 0.3f, 0.8f}, true, look.height);
    effects.weaponChangeEffect = CreateEffect(t, "WeaponChangeEffect", {1.0f, 0.9f, 0.4f, 0.45f}, false, look.height);
    effects.bulletChangeEffect = CreateEffect(t, "BulletChangeEffect", {1.0f, 0.55f, 0.2f, 0.45f}, false, look.height);
    player.playerVfx = &effects;

    // The member wires its health, animation and gun to itself when it wakes.
    player.animationController = &root.AddComponent<PlayerAnimationController>();

    const parts::WorldBar bar =
        parts::CreateWorldBar(root.transform(), look.height + 0.35f, 0.62f, 0.11f, {0.3f, 0.86f, 0.36f, 1});
    auto& healthBar = bar.root->AddComponent<PlayerHealthBarUI>();
    healthBar.fillImage = bar.fill;
    // The bar is a child object with its own components, so it has to be told which player it
    // shows.
    healthBar.SetOwner(&player);
}

// A square card with the character's colour and initial, for the squad panel's lists.
void BuildIcon(engine::GameObject& root, const PlayerData& character, const MemberLook& look)
{
    auto& rect = root.AddComponent<engine::RectTransform>();
    rect.sizeDelta = {160, 160};
    auto& face = root.AddComponent<engine::Image>();
    face.color = look.shirt;
    face.cornerRadius = 28;
    // Falls back to the id, and below to a question mark when that is empty too, so that name[0]
    // is not taken from an empty string. The cast to unsigned char is needed because toupper is
    // undefined for negative values.
    const std::string& name = character.displayName.empty() ? character.id : character.displayName;
    const std::string initial(1, static_cast<char>(std::toupper(static_cast<unsigned char>(name.empty() ? '?' : name[0]))));
    ui::CreateLabel(root.transform(), "Initial", ui::Place::Fill(), initial, 96, Color::White());
}

// The clips of one gun family; the pistol's are the base controller's own.
struct GunClips {
    // First part of the clip names, before _idle, _run, _fire and _strafe.
    const char* prefix;
    float fireSeconds;
};

// Types other than rifle and shotgun get the pistol's clips, so a new weapon type animates even
// without a case of its own.
GunClips ClipsFor(WeaponType type)
{
    switch (type) {
    case WeaponType::Rifle: return {"rifle", 0.14f};
    case WeaponType::Shotgun: return {"shotgun", 0.45f};
    default: return {"pistol", 0.25f};
    }
}

} // namespace

std::shared_ptr<const engine::AnimatorController> MemberAnimatorController()
{
    // A function-local static is built once, on the first call. Having one instance matters: the
    // override sets are laid over the same controller that the members run.
    static const std::shared_ptr<const engine::AnimatorController> controller = [] {
        const GunClips pistol = ClipsFor(WeaponType::Pistol);
        // Fire leads to Pistol Fire from idle, run, strafe and itself, so a new shot restarts the
        // clip, whose end returns to idle. Die and Victory can be entered from any state, and no
        // transition leads from them back to idle. Strafing starts beyond 0.3 to either side,
        // which takes two transitions because the conditions within one must all hold. The way
        // back lists both limits in one: 0.5 starts the strafe, 0.1 ends it.
        return engine::AnimatorController::Builder("Member")
            .Int("WeaponType")
            .Trigger("Fire")
            .Float("Strafe")
            .Trigger("Die")
            .Trigger("Victory")
            .Trigger("IntroRunDone")
            .Trigger("IntroDone")
            .Bool("Run")
            .State("Pistol Idle", {"pistol_idle", 2.4f, true})
            .State("Pistol Run", {"pistol_run", 0.55f, true})
            .State("Pistol Fire", {"pistol_fire", pistol.fireSeconds, false})
            .State("Pistol Strafe", {"pistol_strafe", 0.8f, true})
            .State("Die", {"death", 1.2f, false})
            .State("Victory", {"victory", 1.4f, true})
            .AnyState("Die", {AnimatorCondition::If("Die")})
            .CanTransitionToSelf(false)
            .AnyState("Victory", {AnimatorCondition::If("Victory")})
            .CanTransitionToSelf(false)
            .Transition("Pistol Idle", "Pistol Fire", {AnimatorCondition::If("Fire")})
            .Transition("Pistol Strafe", "Pistol Fire", {AnimatorCondition::If("Fire")})
            .Transition("Pistol Run", "Pistol Fire", {AnimatorCondition::If("Fire")})
            .Transition("Pistol Fire", "Pistol Fire", {AnimatorCondition::If("Fire")})
            .Transition("Pistol Fire", "Pistol Idle")
            .ExitTime(1)
            .Transition("Pistol Idle", "Pistol Run", {AnimatorCondition::If("Run")})
            .Transition("Pistol Run", "Pistol Idle", {AnimatorCondition::IfNot("Run")})
            .Transition("Pistol Idle", "Pistol Strafe", {AnimatorCondition::Greater("Strafe", 0.3f)})
            .Transition("Pistol Idle", "Pistol Strafe", {AnimatorCondition::Less("Strafe", -0.3f)})
            .Transition("Pistol Strafe", "Pistol Idle",
                        {AnimatorCondition::Less("Strafe", 0.3f), AnimatorCondition::Greater("Strafe", -0.3f)})
            .Build();
    }();
    return controller;
}

void RegisterCharacters(const PlayerConfigs& characters, const MemberLooks& members)
{
    const auto controller = MemberAnimatorController();
    for (std::size_t i = 0; i < characters.characters.size(); ++i) {
        const PlayerData& character = characters.characters[i];
        // Chosen now and captured by value below, because a builder can run after this function
        // has returned, when its locals are gone.
        const MemberLook look = LookOf(character, i, members);
        const std::string name = character.displayName.empty() ? character.id : character.displayName;
        if (character.prefab.IsValid())
            engine::TemplateLibrary::Register(
                character.prefab,
                [look, health = members.health, slot = members.gunSlot, controller](engine::GameObject& root) {
                    BuildMember(root, look, health, slot, controller);
                },
                "Member " + name);
        if (character.icon.IsValid()) {
            const PlayerData copy = character;
            engine::TemplateLibrary::Register(
                character.icon, [copy, look](engine::GameObject& root) { BuildIcon(root, copy, look); }, "Icon " + name);
        }
    }
}

void RegisterGunAnimationSets(const ContentDatabase& content)
{
    const auto base = MemberAnimatorController();
    for (int i = 0; i < content.Weapons().Count(); ++i) {
        const WeaponConfig& weapon = *content.Weapons().At(i);
        // Without an override key there is nothing to register the set under.
        if (!weapon.animatorOverride.IsValid()) continue;
        const GunClips clips = ClipsFor(weapon.weaponType);
        const std::string prefix = clips.prefix;
        auto set = std::make_shared<engine::AnimatorOverrideController>(base, weapon.animatorOverride.key);
        // The first name is the base clip being replaced. For a shotgun, pistol_fire becomes
        // shotgun_fire with 0.45 seconds instead of 0.25; for a pistol the names map to
        // themselves. Idle, run and strafe repeat the base durations, and the death and victory
        // clips are left alone, so the guns share them.
        set->Override("pistol_idle", {prefix + "_idle", 2.4f, true});
        set->Override("pistol_run", {prefix + "_run", 0.55f, true});
        set->Override("pistol_fire", {prefix + "_fire", clips.fireSeconds, false});
        set->Override("pistol_strafe", {prefix + "_strafe", 0.8f, true});
        GunAnimationSets::Register(weapon.animatorOverride, std::move(set));
    }
}

} // namespace game::templates
