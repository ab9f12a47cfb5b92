#include "game/core/LevelController.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/platform/Log.h"
#include "engine/platform/Random.h"
#include "game/core/EnemySpawner.h"
#include "game/core/Enums.h"
#include "game/core/EventManager.h"
#include "game/core/IEnemyPool.h"
#include "game/core/LaneLayout.h"
#include "game/core/SaturatingMath.h"

namespace game {

namespace {

// Holds a flag up for the life of a routine frame: it drops when the routine ends or is stopped.
struct ScopedFlag {
    explicit ScopedFlag(bool& flag) : _flag(flag) { _flag = true; }
    ~ScopedFlag() { _flag = false; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& _flag;
};

// A full turn in single precision, so ring angles match the authored layouts exactly.
constexpr float FullTurn = 6.2831855f;

// Where a wave enemy stands around its lane slot: a random point in a disc of waveRadius, shifted
// by up to waveRandomness along world x and z.
engine::Vector3 GetWaveOffset(const LevelConfig::LevelEvent& levelEvent)
{
    float ox = 0.0f;
    float oz = 0.0f;
    const float radius = std::max(0.0f, levelEvent.waveRadius);
    if (radius > 0.0f) {
        const engine::Vector2 p = engine::Random::InsideUnitCircle();
        ox = radius * p.x;
        oz = radius * p.y;
    }
    const float jitter = std::max(0.0f, levelEvent.waveRandomness);
    if (jitter > 0.0f) {
        ox += engine::Random::Range(-jitter, jitter);
        oz += engine::Random::Range(-jitter, jitter);
    }
    return {ox, 0.0f, oz};
}

// The single pickups: which template of the level each kind places, and what is said without one.
struct PowerupPlacement {
    LevelEventType kind;
    engine::AssetKey LevelConfig::*prefab;
    const char* missingPrefabWarning;
};

constexpr PowerupPlacement PowerupPlacements[] = {
    {LevelEventType::WeaponPowerup, &LevelConfig::weaponPowerupPrefab, "Weapon powerup prefab not assigned on LevelConfig."},
    {LevelEventType::BulletPowerup, &LevelConfig::bulletPowerupPrefab, "Bullet powerup prefab not assigned on LevelConfig."},
    {LevelEventType::BulletMultiplierGate, &LevelConfig::bulletMultiplierGatePrefab,
     "Bullet multiplier gate prefab not assigned on LevelConfig."},
    {LevelEventType::ClonePowerup, &LevelConfig::clonePowerupPrefab, "Clone powerup prefab not assigned on LevelConfig."},
    {LevelEventType::ClonePowerupStatic, &LevelConfig::clonePowerupStaticPrefab,
     "Static clone powerup prefab not assigned on LevelConfig."},
    {LevelEventType::EmptyPowerup, &LevelConfig::emptyPowerupPrefab, "Empty powerup prefab not assigned on LevelConfig."},
    {LevelEventType::AddPlayerPowerup, &LevelConfig::addPlayerPowerupPrefab,
     "Add player powerup prefab not assigned on LevelConfig."},
    {LevelEventType::BombPowerup, &LevelConfig::bombPowerupPrefab, "Bomb powerup prefab not assigned on LevelConfig."},
    {LevelEventType::FighterJetPowerup, &LevelConfig::fighterJetPowerupPrefab,
     "Fighter jet powerup prefab not assigned on LevelConfig."},
};

} // namespace

// ---- subscriptions ----

void LevelController::OnEnable()
{
    _subscriptions.Add<&LevelController::HandleEnemyDied>(EventManager::OnEnemyDied, this);
    _subscriptions.Add<&LevelController::HandleEnemySpawned>(EventManager::OnEnemySpawned, this);
    _subscriptions.Add<&LevelController::HandleSquadDied>(EventManager::OnSquadDied, this);
    _subscriptions.Add<&LevelController::HandleFightStarted>(EventManager::OnFightStarted, this);
}

void LevelController::OnDisable()
{
    _subscriptions.Clear();
}

// ---- level flow ----

void LevelController::StartLevel(const LevelConfig* config)
{
    // Leftovers of a finished level, or a running level replaced without a result.
    if (_cleanupPending || _levelRunning) {
        StopRoutines(_waveCoroutines);
        StopRoutines(_enemyGroupCoroutines);
        StopPowerupLanes();
        _cleanupPending = false;
        _levelRunning = false;
        _fightStarted = false;
    }
    // A won level's dispatch routine ends only at its next step; left alone, it would wake inside the
    // new level and dispatch the old level's remaining events into it.
    StopRoutine(_levelRoutine);
    _levelRoutine.Reset();

    _currentConfig = config;
    if (config == nullptr || !laneLayout) {
        engine::Log::Warning("LevelController missing config or layout.");
        return;
    }

    _levelEnded = false;
    _levelRunning = true;
    _fightStarted = false;
    EventManager::TriggerLevelStarted();
    // After the notice: an enemy counted while it was being delivered does not carry into the level.
    _activeEnemies = 0;
    _currentEventIndex = 0;
    _levelRoutine = StartRoutine(DispatchRoutine());
}

engine::Routine LevelController::DispatchRoutine()
{
    const LevelConfig* config = _currentConfig;
    if (config->events.empty()) {
        engine::Log::Warning("LevelConfig contains no events. Level will complete immediately.");
        FinishLevel(true);
        co_return;
    }
    const int32_t count = SaturatingCount(config->events.size());
    while (_currentEventIndex < count) {
        const float delay = config->events[static_cast<std::size_t>(_currentEventIndex)].delayFromPrevious;
        if (delay > 0.0f) co_await engine::WaitForSeconds(delay);
        if (!_levelRunning) co_return;
        DispatchEvent(config->events[static_cast<std::size_t>(_currentEventIndex)]);
        _currentEventIndex = SaturatingAdd(_currentEventIndex, 1);
        // One event a frame: the next delay counts from the frame after this dispatch.
        co_await engine::NextFrame();
    }
}

void LevelController::DispatchEvent(const LevelConfig::LevelEvent& e)
{
    switch (e.eventType) {
    case LevelEventType::PowerupLane: QueuePowerupLane(e); return;
    case LevelEventType::EnemyGroup: StartEnemyGroupSpawn(e); return;
    case LevelEventType::EnemyWave: StartWave(e); return;
    default: break;
    }
    for (const PowerupPlacement& placement : PowerupPlacements)
        if (placement.kind == e.eventType) {
            PlacePowerup(e, _currentConfig->*placement.prefab, placement.missingPrefabWarning);
            return;
        }
    // A value outside the enum dispatches nothing.
}

engine::GameObject* LevelController::TryGetSlot(const LevelConfig::LevelEvent& levelEvent) const
{
    engine::GameObject* anchor = nullptr;
    if (const LaneLayout* layout = laneLayout.Get())
        anchor = layout->GetSlot(levelEvent.lane, static_cast<int32_t>(levelEvent.slot));
    if (anchor == nullptr)
        engine::Log::Warning("No lane slot for " + ToString(levelEvent.lane) + " index " + ToString(levelEvent.slot));
    return anchor;
}

// ---- pickups ----

void LevelController::PlacePowerup(const LevelConfig::LevelEvent& levelEvent, const engine::AssetKey& prefab,
                                   const char* missingPrefabWarning)
{
    engine::GameObject* anchor = TryGetSlot(levelEvent);
    if (anchor == nullptr) return;
    IPowerupSpawner* spawner = powerupSpawner.Get();
    if (spawner == nullptr) return;
    if (!prefab.IsValid()) {
        engine::Log::Warning(missingPrefabWarning);
        return;
    }
    const engine::Transform& pose = anchor->transform();
    if (engine::GameObject* pickup = spawner->Spawn(prefab, pose.GetPosition(), pose.GetRotation()))
        spawner->ConfigurePowerup(*pickup, levelEvent);
}

void LevelController::QueuePowerupLane(const LevelConfig::LevelEvent& levelEvent)
{
    _pendingPowerupLaneEvents.push_back(levelEvent);
    // The flag drops when the routine ends, also inside the step that started it: the next lane
    // event then starts a new routine.
    if (!_powerupLaneRoutineRunning) _powerupLaneRoutine = StartRoutine(PowerupLaneRoutine());
}

engine::Routine LevelController::PowerupLaneRoutine()
{
    // Running from its first step on, before StartRoutine has handed back the handle: a lane event
    // queued while the first lanes are being created joins this routine instead of starting another.
    const ScopedFlag running(_powerupLaneRoutineRunning);
    const int32_t budget = std::max(1, powerupLaneSpawnBudgetPerFrame);
    while (!_pendingPowerupLaneEvents.empty() && _levelRunning) {
        for (int32_t made = 0; made < budget && !_pendingPowerupLaneEvents.empty(); ++made) {
            LevelConfig::LevelEvent next = std::move(_pendingPowerupLaneEvents.front());
            _pendingPowerupLaneEvents.pop_front();
            CreatePowerupLane(next);
        }
        if (!_pendingPowerupLaneEvents.empty()) co_await engine::NextFrame();
    }
    // Events left while the level is not running wait for the queue to be emptied at its end or next start.
    _powerupLaneRoutine.Reset();
}

void LevelController::CreatePowerupLane(const LevelConfig::LevelEvent& levelEvent)
{
    engine::GameObject* anchor = TryGetSlot(levelEvent);
    if (anchor == nullptr) return;
    IPowerupSpawner* spawner = powerupSpawner.Get();
    if (spawner == nullptr) return;
    const engine::Transform& pose = anchor->transform();
    if (spawner->SpawnLane(*_currentConfig, levelEvent.lanePowerups, pose.GetPosition(), pose.GetRotation()) == nullptr)
        engine::Log::Warning("PowerupSpawner failed to create a lane instance. Check its lane prefab assignment.");
}

void LevelController::StopPowerupLanes()
{
    StopRoutine(_powerupLaneRoutine);
    _powerupLaneRoutine.Reset();
    _pendingPowerupLaneEvents.clear();
}

// ---- enemy hand-off ----

void LevelController::StartEnemyGroupSpawn(const LevelConfig::LevelEvent& levelEvent)
{
    // Keep only groups still at work; a group that ended within its first step is not kept at all.
    std::erase_if(_enemyGroupCoroutines, [](const engine::RoutineHandle& h) { return !h.IsRunning(); });
    engine::RoutineHandle handle = StartRoutine(EnemyGroupRoutine(levelEvent));
    if (handle.IsRunning()) _enemyGroupCoroutines.push_back(std::move(handle));
}

void LevelController::StartWave(const LevelConfig::LevelEvent& levelEvent)
{
    // Waves that have ended leave the list, so a long level keeps it as short as its running waves.
    std::erase_if(_waveCoroutines, [](const engine::RoutineHandle& h) { return !h.IsRunning(); });
    _waveCoroutines.push_back(StartRoutine(WaveRoutine(levelEvent)));
}

engine::Routine LevelController::EnemyGroupRoutine(const LevelConfig::LevelEvent& levelEvent)
{
    const engine::Ref<engine::GameObject> anchor = TryGetSlot(levelEvent);
    if (!anchor) co_return;
    const std::vector<engine::AssetKey>& templates = levelEvent.enemyGroupPrefabs;
    if (templates.empty()) {
        engine::Log::Warning("Enemy group event " + levelEvent.id + " is missing prefabs.");
        co_return;
    }
    const int32_t count = std::max(1, levelEvent.enemyGroupCount);
    const int32_t budget = std::max(1, enemyGroupSpawnBudgetPerFrame);
    const float radius = std::max(0.0f, levelEvent.enemyGroupRadius);
    const float jitter = std::max(0.0f, levelEvent.enemyGroupRandomness);
    if (IEnemyPool::Instance() == nullptr) {
        engine::Log::Warning("EnemyPoolManager is not available for spawning enemy groups.");
        co_return;
    }

    int32_t made = 0;
    for (int32_t i = 0; i < count && _levelRunning; ++i) {
        const engine::AssetKey& prefab = templates[static_cast<std::size_t>(i) % templates.size()];
        if (!prefab.IsValid()) continue; // its ring position stays empty and costs no budget
        IEnemyPool* pool = IEnemyPool::Instance();
        const engine::GameObject* slot = anchor.Get();
        if (pool == nullptr || slot == nullptr) co_return;

        const float angle = (FullTurn / static_cast<float>(count)) * static_cast<float>(i);
        float dx = radius * std::cos(angle);
        float dz = radius * std::sin(angle);
        if (jitter > 0.0f) {
            dx += engine::Random::Range(-jitter, jitter);
            dz += engine::Random::Range(-jitter, jitter);
        }
        // Along the world axes: the ring is not turned with the anchor.
        const engine::Transform& pose = slot->transform();
        pool->GetEnemy(prefab, pose.GetPosition() + engine::Vector3(dx, 0.0f, dz), pose.GetRotation());
        if (++made >= budget) {
            made = 0;
            co_await engine::NextFrame();
        }
    }
}

engine::Routine LevelController::WaveRoutine(const LevelConfig::LevelEvent& levelEvent)
{
    if (!enemySpawner) co_return;
    engine::Ref<engine::GameObject> anchor;
    if (levelEvent.useLaneSlotForWave) {
        anchor = TryGetSlot(levelEvent);
        if (!anchor) {
            engine::Log::Warning("Enemy wave event " + levelEvent.id + " is set to use a lane slot but none was found.");
            co_return;
        }
    }
    const int32_t count = std::max(1, levelEvent.enemyCount);
    const float interval = std::max(0.1f, levelEvent.spawnInterval);
    const std::vector<engine::AssetKey>& templates = levelEvent.enemyWavePrefabs;

    // Waves wait for the fight button, tested once a frame.
    while (!_fightStarted && _levelRunning) co_await engine::NextFrame();
    if (!_levelRunning) co_return;

    for (int32_t i = 0; i < count; ++i) {
        EnemySpawner* spawner = enemySpawner.Get();
        engine::Vector3 position;
        engine::Quaternion rotation;
        engine::GameObject* point = nullptr;
        if (levelEvent.useLaneSlotForWave && anchor) {
            position = anchor->transform().GetPosition() + GetWaveOffset(levelEvent);
            rotation = anchor->transform().GetRotation();
        } else if (spawner != nullptr && spawner->HasSpawnPoints() && (point = spawner->GetRandomSpawnPoint()) != nullptr) {
            position = point->transform().GetPosition();
            rotation = point->transform().GetRotation();
        } else {
            // The same slot then serves the wave's following enemies.
            if (!anchor) anchor = TryGetSlot(levelEvent);
            if (!anchor) {
                engine::Log::Warning("Enemy wave event " + levelEvent.id + " has no valid spawn location.");
                co_return;
            }
            position = anchor->transform().GetPosition();
            rotation = anchor->transform().GetRotation();
        }
        const engine::AssetKey prefab =
            templates.empty() ? engine::AssetKey() : templates[static_cast<std::size_t>(i) % templates.size()];
        if (spawner != nullptr) spawner->SpawnAtPosition(position, rotation, prefab);

        if (i < count - 1) {
            // Counted in game time frame by frame, so a paused game holds the wave.
            float waited = 0.0f;
            do {
                if (!_levelRunning) co_return;
                waited += world().time().deltaTime;
                co_await engine::NextFrame();
            } while (waited < interval);
        }
    }
}

// ---- enemies and the squad ----

void LevelController::HandleEnemySpawned()
{
    if (_levelRunning) _activeEnemies = SaturatingAdd(_activeEnemies, 1);
}

void LevelController::HandleEnemyDied()
{
    const int32_t before = _activeEnemies;
    _activeEnemies = std::max(SaturatingSub(before, 1), 0);
    // The win is decided only here: the death that empties the count once every event is out.
    if (_levelRunning && before <= 1 && _currentEventIndex >= EventCount()) FinishLevel(true);
}

void LevelController::HandleFightStarted() { _fightStarted = true; }

void LevelController::HandleSquadDied()
{
    if (!_levelRunning) return; // no level to lose: like an enemy death, it ends nothing
    StopRoutine(_levelRoutine);
    _levelRoutine.Reset();
    StopRoutines(_waveCoroutines);
    FinishLevel(false);
}

void LevelController::FinishLevel(bool success)
{
    if (_levelEnded) return;
    _levelEnded = true;
    _cleanupPending = true;
    _levelRunning = false;
    _activeEnemies = 0;
    StopRoutines(_waveCoroutines);
    StopRoutines(_enemyGroupCoroutines);
    StopPowerupLanes();
    EventManager::TriggerLevelEnded(success);
    if (success)
        EventManager::TriggerLevelCompleted();
    else
        EventManager::TriggerLevelFailed();
}

// ---- helpers ----

int32_t LevelController::EventCount() const
{
    return _currentConfig != nullptr ? SaturatingCount(_currentConfig->events.size()) : 0;
}

void LevelController::StopRoutines(std::vector<engine::RoutineHandle>& handles)
{
    // Walk a taken copy: stopping may run code that touches the list.
    std::vector<engine::RoutineHandle> stopping = std::move(handles);
    handles.clear();
    for (engine::RoutineHandle& handle : stopping) StopRoutine(handle);
}

} // namespace game
