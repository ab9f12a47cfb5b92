#pragma once
// The level runner: plays one LevelConfig at a time in the gameplay scene. It announces the level,
// dispatches the level's events in list order, at most one a frame, each after its delay; places
// pickups and lanes of pickups at the lane slots through the pickup spawner and hands enemy groups
// and waves to their routines; counts the living enemies through the hub's enemy notices and ends
// the level: won at the enemy death that leaves no counted enemy once every event has been
// dispatched, lost when the squad dies. Next, retry and skip run further levels on the same runner.

#include <cstdint>
#include <deque>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Subscriptions.h"
#include "game/core/IPowerupSpawner.h"
#include "game/core/Records.h"

namespace game {

class LaneLayout;
class EnemySpawner; // spawn points and wave enemies

class LevelController : public engine::Component {
public:
    // ---- scene wiring ----
    engine::Ref<LaneLayout> laneLayout;             // lane anchors; a level does not start without it
    engine::Ref<EnemySpawner> enemySpawner;         // wave spawn points; waves bring nothing without it
    engine::Ref<IPowerupSpawner> powerupSpawner;    // places pickups and lanes; without it they place nothing, silently
    int32_t enemyGroupSpawnBudgetPerFrame = 4;      // most group enemies created in one frame; below 1 counts as 1
    int32_t powerupLaneSpawnBudgetPerFrame = 1;     // most lanes of pickups created in one frame; below 1 counts as 1

    // ---- level flow ----
    // Stops whatever the previous level left running and plays `config` (a record of the content
    // database, kept until the next start). Without a config or a lane layout it warns and runs nothing.
    void StartLevel(const LevelConfig* config);
    // Queues a lane event for the lane routine, starting the routine when none runs.
    void QueuePowerupLane(const LevelConfig::LevelEvent& levelEvent);
    // The anchor of the event's lane and slot, or nullptr after the warning "No lane slot for {lane} index {slot}".
    // Valid for this frame.
    engine::GameObject* TryGetSlot(const LevelConfig::LevelEvent& levelEvent) const;

    // ---- state ----
    bool IsLevelRunning() const { return _levelRunning; }
    bool IsLevelEnded() const { return _levelEnded; }               // won or lost, and no level started since
    bool IsFightStarted() const { return _fightStarted; }           // the fight button was pressed in this level
    int32_t ActiveEnemies() const { return _activeEnemies; }        // living enemies counted for this level, >= 0
    int32_t CurrentEventIndex() const { return _currentEventIndex; } // index of the next event to dispatch
    const LevelConfig* CurrentConfig() const { return _currentConfig; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void HandleEnemySpawned();
    void HandleEnemyDied();
    void HandleFightStarted();
    void HandleSquadDied();

    engine::Routine DispatchRoutine();
    void DispatchEvent(const LevelConfig::LevelEvent& levelEvent);
    void PlacePowerup(const LevelConfig::LevelEvent& levelEvent, const engine::AssetKey& prefab,
                      const char* missingPrefabWarning);
    engine::Routine PowerupLaneRoutine();
    void CreatePowerupLane(const LevelConfig::LevelEvent& levelEvent);

    // ---- enemy hand-off ----
    // Group and wave events start their routines here, owned and stopped by this runner. A group
    // asks the enemy pool for its enemies on a ring around its lane slot, a few a frame; a wave
    // waits for the fight, then brings its enemies one at a time through the enemy spawner. Neither
    // counts: the pool raises OnEnemySpawned as each enemy becomes active. Both read their event
    // in place, in the level's config: a new level, the level's end and disabling stop them, so
    // none outlives the config it reads.
    void StartEnemyGroupSpawn(const LevelConfig::LevelEvent& levelEvent);
    void StartWave(const LevelConfig::LevelEvent& levelEvent);
    engine::Routine EnemyGroupRoutine(const LevelConfig::LevelEvent& levelEvent);
    engine::Routine WaveRoutine(const LevelConfig::LevelEvent& levelEvent);

    void FinishLevel(bool success);
    int32_t EventCount() const;
    void StopRoutines(std::vector<engine::RoutineHandle>& handles);
    void StopPowerupLanes();

    bool _levelRunning = false;
    engine::RoutineHandle _levelRoutine;
    std::vector<engine::RoutineHandle> _waveCoroutines;
    std::vector<engine::RoutineHandle> _enemyGroupCoroutines;
    std::deque<LevelConfig::LevelEvent> _pendingPowerupLaneEvents;
    engine::RoutineHandle _powerupLaneRoutine;
    bool _powerupLaneRoutineRunning = false; // from the lane routine's first step until it ends or is stopped
    int32_t _activeEnemies = 0;
    int32_t _currentEventIndex = 0;
    const LevelConfig* _currentConfig = nullptr;
    bool _levelEnded = false;
    bool _cleanupPending = false;
    bool _fightStarted = false;
    engine::Subscriptions _subscriptions;
};

} // namespace game
