#pragma once
// Where the app listens to the game: the level flow and the kills go to the LevelObserver, and
// the scene's members, clones, enemies and projectiles are counted for the summary's peaks.

#include "app/Autopilot.h"

namespace engine {
class World;
}

namespace app {

class GameHooks {
public:
    // Subscribes to the game's event hub; unsubscribes when destroyed. Both must outlive it.
    GameHooks(engine::World& world, LevelObserver& observer);
    ~GameHooks();
    GameHooks(const GameHooks&) = delete;
    GameHooks& operator=(const GameHooks&) = delete;

    // Before the game boots: makes the stored progress start at `level` (1-based), unlocked.
    static void StartAtLevel(int level);

    void HandleLevelStarted();
    void HandleLevelEnded(bool success);
    void HandleEnemySpawned();
    void HandleEnemyDied();

private:
    SceneCounts Count() const;

    engine::World& _world;
    LevelObserver& _observer;
    int _enemiesAlive = 0;
};

} // namespace app
