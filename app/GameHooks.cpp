/*
 * Forwards the game's events to the observer and counts the scene when the observer asks. The
 * constructor registers the handlers and a count callback that holds this object's address. The
 * destructor takes all of them back, so neither the event hub nor the observer can call into a
 * destroyed object.
 */
#include "app/GameHooks.h"

#include "engine/core/World.h"
#include "game/core/EventManager.h"
#include "game/core/GlobalConstants.h"
#include "game/core/LevelInPlay.h"
#include "game/powerups/EmptyPowerup.h"
#include "game/scenes/PhysicsLayers.h"

namespace app {

namespace {

// Depth first. An inactive or dying object ends the descent, so its children go uncounted too. An
// object counts under one tag at most, but a counted object's children are still visited.
void CountTags(const engine::GameObject& object, SceneCounts& counts)
{
    if (!object.ActiveSelf() || object.IsBeingDestroyed()) return;
    if (object.CompareTag(game::GlobalConstants::Player)) ++counts.members;
    else if (object.CompareTag(game::GlobalConstants::Clone)) ++counts.clones;
    else if (object.CompareTag(game::GlobalConstants::Projectile)) ++counts.projectiles;
    for (const engine::Transform* child : object.transform().Children()) CountTags(child->gameObject(), counts);
}

} // namespace

GameHooks::GameHooks(engine::World& world, LevelObserver& observer) : _world(world), _observer(observer)
{
    using game::EventManager;
    EventManager::OnLevelStarted.Add<&GameHooks::HandleLevelStarted>(this);
    EventManager::OnLevelEnded.Add<&GameHooks::HandleLevelEnded>(this);
    EventManager::OnEnemyDied.Add<&GameHooks::HandleEnemyDied>(this);
    EventManager::OnPowerupConsumed.Add<&GameHooks::HandlePowerupConsumed>(this);
    _observer.SetCountSource([this] { return Count(); });
}

GameHooks::~GameHooks()
{
    using game::EventManager;
    EventManager::OnLevelStarted.Remove<&GameHooks::HandleLevelStarted>(this);
    EventManager::OnLevelEnded.Remove<&GameHooks::HandleLevelEnded>(this);
    EventManager::OnEnemyDied.Remove<&GameHooks::HandleEnemyDied>(this);
    EventManager::OnPowerupConsumed.Remove<&GameHooks::HandlePowerupConsumed>(this);
    // An empty function replaces the callback, which captured this.
    _observer.SetCountSource({});
}

void GameHooks::HandleLevelStarted()
{
    const std::optional<game::LevelInPlay> level = game::QueryLevelInPlay();
    // Level number 0 stands for no level in play.
    _observer.LevelStarted(level ? level->levelNumber : 0);
}

void GameHooks::HandleLevelEnded(bool success) { _observer.LevelEnded(success); }

void GameHooks::HandleEnemyDied() { _observer.EnemyKilled(); }

// The layer is tested first, so a gate counts as passed even if it also carries an EmptyPowerup.
void GameHooks::HandlePowerupConsumed(engine::GameObject& powerup)
{
    // A gate is met on the squad's way; an obstacle shot down gives nothing.
    if (powerup.layer == game::layers::Gate)
        _observer.GatePassed();
    else if (powerup.GetComponent<game::EmptyPowerup>() == nullptr)
        _observer.PickupTaken();
}

SceneCounts GameHooks::Count() const
{
    SceneCounts counts;
    for (const engine::GameObject* root : _world.RootObjects())
        if (root) CountTags(*root, counts);
    // Enemies come from the level's own tally, not from tags.
    if (const std::optional<game::LevelInPlay> level = game::QueryLevelInPlay()) counts.enemies = level->enemiesAlive;
    return counts;
}

} // namespace app
