#include "app/GameHooks.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/platform/Prefs.h"
#include "game/core/EventManager.h"
#include "game/core/GlobalConstants.h"

namespace app {

namespace {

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
    EventManager::OnEnemySpawned.Add<&GameHooks::HandleEnemySpawned>(this);
    EventManager::OnEnemyDied.Add<&GameHooks::HandleEnemyDied>(this);
    _observer.SetCountSource([this] { return Count(); });
}

GameHooks::~GameHooks()
{
    using game::EventManager;
    EventManager::OnLevelStarted.Remove<&GameHooks::HandleLevelStarted>(this);
    EventManager::OnLevelEnded.Remove<&GameHooks::HandleLevelEnded>(this);
    EventManager::OnEnemySpawned.Remove<&GameHooks::HandleEnemySpawned>(this);
    EventManager::OnEnemyDied.Remove<&GameHooks::HandleEnemyDied>(this);
    _observer.SetCountSource({});
}

void GameHooks::StartAtLevel(int level)
{
    engine::Prefs& prefs = engine::Prefs::Default();
    const int index = std::max(level - 1, 0);
    prefs.SetInt(game::GlobalConstants::PrefsCurrentLevel, index);
    if (prefs.GetInt(game::GlobalConstants::PrefsHighestLevelUnlocked, 0) < index)
        prefs.SetInt(game::GlobalConstants::PrefsHighestLevelUnlocked, index);
    prefs.Save();
}

// The level runner keeps the stored current level up to date, so it names the level being started.
void GameHooks::HandleLevelStarted()
{
    _enemiesAlive = 0;
    _observer.LevelStarted(engine::Prefs::Default().GetInt(game::GlobalConstants::PrefsCurrentLevel, 0) + 1);
}

void GameHooks::HandleLevelEnded(bool success) { _observer.LevelEnded(success); }

void GameHooks::HandleEnemySpawned() { ++_enemiesAlive; }

void GameHooks::HandleEnemyDied()
{
    _enemiesAlive = std::max(_enemiesAlive - 1, 0);
    _observer.EnemyKilled();
}

SceneCounts GameHooks::Count() const
{
    SceneCounts counts;
    for (const engine::GameObject* root : _world.RootObjects())
        if (root) CountTags(*root, counts);
    counts.enemies = _enemiesAlive;
    return counts;
}

} // namespace app
