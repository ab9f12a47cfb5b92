#pragma once
// Spawns the squad members of the gameplay scene and lays them out. It owns the squad root (slid
// sideways by the drag movement, parent of the members), creates the members from the roster's
// character list spread over frames, lists the members that registered in registration order,
// places each at its layout offset, puts the squad root back at its starting position at each
// level start, and owns the creation handle of every member it made: every handle is released
// at the next respawn or at the spawner's destruction, which destroys that member.

#include <cstdint>
#include <vector>

#include "engine/assets/AssetHandle.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Subscriptions.h"
#include "game/core/Records.h"

namespace game {

class Player;

class SquadPlayerSpawner : public engine::Component {
public:
    // ---- scene wiring ----
    engine::Ref<engine::GameObject> movementRoot;       // the squad root; unset: this object
    std::vector<engine::Ref<Player>> initialCharacters; // scene-placed members, used when there is nothing to create
    const SquadLayoutConfig* squadLayoutConfig = nullptr; // content database record; also set by SetLayoutConfig
    int32_t spawnBudgetPerFrame = 2;                    // creations started per frame; below 1 counts as 1
    int32_t spawnStartDelayFrames = 1;                  // frames waited before the first creation; below 0 counts as 0

    // The squad root: movementRoot while it lives, else this object.
    engine::GameObject& MovementRoot() const;
    // The registered members in registration order; an entry tests false once its member is destroyed.
    const std::vector<engine::Ref<Player>>& ActivePlayers() const { return _activePlayers; }

    // Replaces the whole squad: ends every member made before (also a spawn in progress) and
    // creates `players` (entries with a template, in order, duplicates twice) over the next frames.
    // With none to create it registers the scene-placed members.
    void SpawnFromPlayers(const std::vector<const PlayerData*>& players);
    // Starts creating one more member now, outside the frame budget; false without a template.
    bool SpawnAdditionalPlayer(const PlayerData* player);
    // Appends a member not yet listed, then lays the squad out.
    void RegisterPlayer(Player* player);
    // Takes a member out of the list (if listed), then lays the squad out.
    void UnregisterPlayer(Player* player);
    // Takes the layouts (nullptr allowed) and lays the squad out.
    void SetLayoutConfig(const SquadLayoutConfig* config);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void HandleLevelStarted();

    engine::Routine SpawnRoutine();
    void StartCreation(const PlayerData& player);
    void ReleaseSpawnedHandles();
    void CacheStartPosition();
    void ApplyLayout();

    std::vector<engine::Ref<Player>> _activePlayers;
    std::vector<engine::InstantiateHandle> _spawnedHandles;
    std::vector<const PlayerData*> _pendingSpawnPlayers; // catalogue entries
    engine::Vector3 _startPosition;
    bool _hasStartPosition = false;
    engine::RoutineHandle _spawnRoutine;
    engine::Subscriptions _subscriptions;
};

} // namespace game
