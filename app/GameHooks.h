#pragma once
// Where the app listens to the game: the level flow, the kills and the pickups and gates used go to
// the LevelObserver, and the
// scene's members, clones and projectiles are counted for the summary's peaks. Which level started
// and how many enemies live are asked of the game (game::QueryLevelInPlay).

#include "app/Autopilot.h"

namespace engine {
class GameObject;
class World;
} // namespace engine

namespace app {

class GameHooks {
public:
    // Subscribes to the game's event hub; unsubscribes when destroyed. Both must outlive it.
    GameHooks(engine::World& world, LevelObserver& observer);
    ~GameHooks();
    GameHooks(const GameHooks&) = delete;
    GameHooks& operator=(const GameHooks&) = delete;

    void HandleLevelStarted();
    void HandleLevelEnded(bool success);
    void HandleEnemyDied();
    void HandlePowerupConsumed(engine::GameObject& powerup);

private:
    SceneCounts Count() const;

    engine::World& _world;
    LevelObserver& _observer;
};

} // namespace app
