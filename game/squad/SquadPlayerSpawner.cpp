/*
 * Creates squad members asynchronously under a movement root and keeps the registered ones at
 * their layout offsets. SpawnFromPlayers drops the previous batch and starts a routine that issues
 * a limited number of creations per frame; with nothing to spawn it registers the initial
 * characters instead. Starting a creation only records its handle: a member joins the active list
 * through RegisterPlayer. Registering, unregistering and a new layout config each end in
 * ApplyLayout, so slots follow registration order.
 */
#include "game/squad/SquadPlayerSpawner.h"

#include <algorithm>

#include "engine/assets/Assets.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"
#include "game/core/EventManager.h"
#include "game/core/SaturatingMath.h"
#include "game/squad/Player.h"

namespace game {

namespace {

bool HasTemplate(const PlayerData* player) { return player != nullptr && player->prefab.IsValid(); }

} // namespace

engine::GameObject& SquadPlayerSpawner::MovementRoot() const
{
    engine::GameObject* root = movementRoot.Get();
    return root != nullptr ? *root : gameObject();
}

void SquadPlayerSpawner::OnEnable()
{
    CacheStartPosition();
    _subscriptions.Add<&SquadPlayerSpawner::HandleLevelStarted>(EventManager::OnLevelStarted, this);
}

void SquadPlayerSpawner::OnDisable()
{
    _subscriptions.Clear();
    // The pending list stays as it is; a later SpawnFromPlayers replaces it.
    StopRoutine(_spawnRoutine);
}

void SquadPlayerSpawner::OnDestroy()
{
    // Stopped first, so that the routine can't start another creation after the handles are
    // released.
    StopRoutine(_spawnRoutine);
    ReleaseSpawnedHandles();
}

void SquadPlayerSpawner::SpawnFromPlayers(const std::vector<const PlayerData*>& players)
{
    CacheStartPosition();
    // The order matters: the routine walks the pending list by index, so it stops before that list
    // is replaced. The old members are released before the active list is emptied, so whatever
    // they do to it while being disabled is wiped as well.
    StopRoutine(_spawnRoutine);
    ReleaseSpawnedHandles();
    _activePlayers.clear();
    _pendingSpawnPlayers.clear();
    for (const PlayerData* player : players)
        if (HasTemplate(player)) _pendingSpawnPlayers.push_back(player);

    if (!_pendingSpawnPlayers.empty()) {
        _spawnRoutine = StartRoutine(SpawnRoutine());
        ApplyLayout();
        return;
    }
    for (const engine::Ref<Player>& member : initialCharacters) RegisterPlayer(member.Get());
    if (_activePlayers.empty())
        engine::Log::Warning("SquadPlayerSpawner has no spawned players and no initial characters.");
    ApplyLayout();
}

bool SquadPlayerSpawner::SpawnAdditionalPlayer(const PlayerData* player)
{
    if (!HasTemplate(player)) return false;
    // Skips the pending list and the per-frame budget. The handle joins the others, so the next
    // SpawnFromPlayers releases this member too.
    StartCreation(*player);
    return true;
}

void SquadPlayerSpawner::RegisterPlayer(Player* player)
{
    if (player != nullptr && std::find(_activePlayers.begin(), _activePlayers.end(), player) == _activePlayers.end())
        _activePlayers.emplace_back(player);
    ApplyLayout();
}

void SquadPlayerSpawner::UnregisterPlayer(Player* player)
{
    // Members behind the removed one move up a slot: of three, dropping index 1 puts the former
    // index 2 on offset 1 of the layout for two.
    if (player != nullptr) std::erase(_activePlayers, engine::Ref<Player>(player));
    ApplyLayout();
}

void SquadPlayerSpawner::SetLayoutConfig(const SquadLayoutConfig* config)
{
    squadLayoutConfig = config;
    ApplyLayout();
}

void SquadPlayerSpawner::HandleLevelStarted()
{
    CacheStartPosition();
    MovementRoot().transform().SetPosition(_startPosition);
}

engine::Routine SquadPlayerSpawner::SpawnRoutine()
{
    for (int32_t frame = 0; frame < spawnStartDelayFrames; ++frame) co_await engine::NextFrame();
    const int32_t budget = std::max(1, spawnBudgetPerFrame);
    int32_t startedThisFrame = 0;
    // By index: a member enabled inside a creation may reach back into this spawner.
    for (std::size_t i = 0; i < _pendingSpawnPlayers.size(); ++i) {
        const PlayerData* player = _pendingSpawnPlayers[i];
        if (!HasTemplate(player)) continue;
        StartCreation(*player);
        // With a budget of 2, five characters start as 2, 2 and 1 over three frames.
        if (++startedThisFrame >= budget) {
            co_await engine::NextFrame();
            startedThisFrame = 0;
        }
    }
    _pendingSpawnPlayers.clear();
    _spawnRoutine.Reset();
}

void SquadPlayerSpawner::StartCreation(const PlayerData& player)
{
    engine::Transform& root = MovementRoot().transform();
    // Recorded before anything else: a creation that completes inside the call enables its member at once.
    _spawnedHandles.push_back(
        world().System<engine::Assets>().InstantiateAsync(player.prefab, root.GetPosition(), root.GetRotation(), &root));
}

void SquadPlayerSpawner::ReleaseSpawnedHandles()
{
    // Swapped out first: releasing destroys members, whose disabling calls back into this spawner.
    std::vector<engine::InstantiateHandle> handles;
    handles.swap(_spawnedHandles);
    for (engine::InstantiateHandle& handle : handles) {
        if (!handle.IsValid()) continue;
        handle.ClearCompletedHandlers();
        handle.Release();
    }
}

void SquadPlayerSpawner::CacheStartPosition()
{
    // The first call wins. Later calls may come after the root has moved, and HandleLevelStarted
    // needs the original position to put it back.
    if (_hasStartPosition) return;
    _startPosition = MovementRoot().transform().GetPosition();
    _hasStartPosition = true;
}

void SquadPlayerSpawner::ApplyLayout()
{
    if (squadLayoutConfig == nullptr || _activePlayers.empty()) return;
    const SquadLayout* layout = squadLayoutConfig->GetLayout(SaturatingCount(_activePlayers.size()));
    if (layout == nullptr || layout->characterOffsets.empty()) return;
    const std::vector<engine::Vector3>& offsets = layout->characterOffsets;
    for (std::size_t i = 0; i < _activePlayers.size(); ++i) {
        Player* member = _activePlayers[i].Get();
        // An expired reference still counts and holds its slot, so the members behind it keep
        // their offsets.
        if (member == nullptr) continue;
        // Members past the last offset share it: with three offsets, indices 2, 3 and 4 all take
        // offset 2.
        member->transform().localPosition = offsets[std::min(i, offsets.size() - 1)];
        member->transform().localRotation = engine::Quaternion::Identity();
    }
}

} // namespace game
