/*
 * Turns each enemy look into a registered template whose builder assembles a complete enemy: an
 * animated figure, a capsule collider, and components for movement, health, attack and animation.
 * Registration fetches one shared animator controller and hands it to each builder, so enemies
 * differ by their look's colours, size and stats but play the same state machine. The builder adds
 * the components first and then links them by pointer, with Enemy as the hub.
 */
#include "game/scenes/TemplatesEnemies.h"

#include <vector>

#include "engine/anim/Animator.h"
#include "engine/assets/Template.h"
#include "engine/physics/Collider.h"
#include "engine/visual/Figure.h"
#include "game/combat/Enemy.h"
#include "game/combat/EnemyAnimationController.h"
#include "game/combat/EnemyAttack.h"
#include "game/combat/EnemyHealth.h"
#include "game/combat/EnemyMovement.h"
#include "game/scenes/DeveloperAids.h"
#include "game/scenes/TemplateLooks.h"
#include "game/scenes/PhysicsLayers.h"
#include "game/scenes/TemplateParts.h"

namespace game::templates {

namespace {

using engine::AnimatorCondition;
using engine::Color;

void BuildEnemy(engine::GameObject& root, const EnemyLook& kind,
                const std::shared_ptr<const engine::AnimatorController>& controller)
{
    root.tag = "Enemy";
    root.layer = layers::Enemy;
    engine::FigureStyle style = engine::FigureStyle::Undead();
    style.skin = kind.skin;
    style.shirt = kind.shirt;
    style.height = kind.height;
    auto [animator, figure] = parts::AddAnimatedFigure(root, style, controller);

    auto& collider = root.AddComponent<engine::CapsuleCollider>();
    // Width follows height, with 0.4 as the radius at 1.8 tall: a look 2.7 tall gets 0.6.
    const float radius = 0.4f * kind.height / 1.8f;
    collider.radius = radius;
    collider.height = kind.height;
    // Half the height up, so the capsule's bottom rests at the root's origin, not below it.
    collider.center = {0, kind.height * 0.5f, 0};

    auto& enemy = root.AddComponent<Enemy>();
    auto& movement = root.AddComponent<EnemyMovement>();
    movement.moveSpeed = kind.speed;
    // The enemy's own radius is added so that bulkier ones stop further out: 1.6 at height 1.8,
    // 1.8 at height 2.7.
    movement.attackDistance = 1.2f + radius;
    // Steering in early and close to the squad's middle walks them into the squad's lines of fire.
    movement.chaseRadius = 6.5f;
    movement.laneOffsetRange = 0.7f;
    auto& health = root.AddComponent<EnemyHealth>();
    health.maxHealth = kind.health;
    health.flickerRenderers.emplace_back(&figure);
    health.enemyCollider = &collider;
    auto& attack = root.AddComponent<EnemyAttack>();
    attack.attackDamage = kind.damage;
    attack.attackCooldown = kind.cooldown;
    attack.enemyHealth = &health;
    auto& animation = root.AddComponent<EnemyAnimationController>();
    animation.enemy = &enemy;
    animation.attack = &attack;
    animation.animator = &animator;

    // Enemy and its animation controller point at each other, so these links can only be set once
    // both components exist.
    enemy.movement = &movement;
    enemy.attack = &attack;
    enemy.health = &health;
    enemy.animationController = &animation;
}

} // namespace

// The function-local static is built on the first call, and later calls return the same instance,
// which is const because all enemies share it.
std::shared_ptr<const engine::AnimatorController> EnemyAnimatorController()
{
    // Attack and Die don't loop and have no timed way out here: a trigger has to move the figure
    // on. From Die, the Run trigger has no transition of its own, so Idle must come first.
    static const std::shared_ptr<const engine::AnimatorController> controller =
        engine::AnimatorController::Builder("Undead")
            .Trigger("Idle")
            .Trigger("Run")
            .Trigger("Attack")
            .Trigger("Die")
            .Trigger("ExitIdle")
            .Trigger("ExitRun")
            .Int("IdleIndex")
            .Int("RunIndex")
            .Int("AttackIndex")
            .Int("DeathIndex")
            .State("Idle", {"undead_idle", 2.6f, true})
            .State("Run", {"undead_run", 0.77f, true})
            .State("Attack", {"undead_attack", 0.9f, false})
            .State("Die", {"undead_death", 1.2f, false})
            .AnyState("Die", {AnimatorCondition::If("Die")})
            .CanTransitionToSelf(false)
            .AnyState("Attack", {AnimatorCondition::If("Attack")})
            .Transition("Idle", "Run", {AnimatorCondition::If("Run")})
            .Transition("Run", "Idle", {AnimatorCondition::If("Idle")})
            .Transition("Attack", "Idle", {AnimatorCondition::If("Idle")})
            .Transition("Attack", "Run", {AnimatorCondition::If("Run")})
            .Transition("Die", "Idle", {AnimatorCondition::If("Idle")})
            .Build();
    return controller;
}

void RegisterEnemies(const std::vector<EnemyLook>& kinds)
{
    const auto controller = EnemyAnimatorController();
    // Read once at registration, so a later change of the setting does not reach templates already
    // registered.
    const bool aids = DeveloperAidsEnabled();
    // The captures are copies, so a builder stays valid after the caller's list of looks is gone.
    for (const EnemyLook& kind : kinds)
        engine::TemplateLibrary::Register(kind.key, [kind, controller, aids](engine::GameObject& root) {
            BuildEnemy(root, kind, controller);
            if (aids) AddEnemyDamageKey(root);
        });
}

} // namespace game::templates
