#pragma once
// A row of slots holding a queue of pickups. The first entries are placed into the slots, slot 0
// first, a budget a frame; when an item is used up, the items behind it slide one slot towards
// slot 0 and the next waiting entry fills the freed last slot. An item that stays where it is
// after its use (a reusable obstacle or air strike) keeps its slot, and nothing moves for it.
// Lane items never drift. At the level's cleanup the spawner disposes of the lane, which destroys
// its items a budget a frame and then itself.
//
// A lane holds pickups that wait to be shot or met where they stand, so it refuses the kinds
// that must reach the squad or that are not pickups: lanes, enemy groups and waves, and the
// dynamic clone gate (it would never reach the squad without drifting).

#include <cstdint>
#include <deque>
#include <vector>

#include "engine/anim/Ease.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Subscriptions.h"
#include "game/core/Records.h"

namespace game {

class PowerupSpawner;

class PowerupLane : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> slots; // item i stands at slot i's pose; slot 0 is the front
    float shiftDuration = 0.3f;                        // seconds of a slide; 0 or less: items jump
    engine::Ease shiftEase = engine::Ease::OutQuad;
    int32_t fillBudgetPerPass = 4;                     // items placed per fill pass; at least 1
    int32_t disposeBudgetPerFrame = 8;                 // items destroyed per frame when disposed; at least 1

    // Called once by the spawner that made the lane; `config` supplies the pickup templates and
    // must outlive the lane (a record of the content).
    void Initialize(PowerupSpawner* spawner, const LevelConfig* config, const std::vector<LanePowerupEntry>& queuedEntries);
    // Stops placing and sliding, destroys the items a budget a frame, then the lane.
    void DisposeLane();

    // ---- state ----
    const std::vector<engine::Ref<engine::GameObject>>& ActivePowerups() const { return _activePowerups; }
    std::size_t PendingCount() const { return _pendingEntries.size(); }
    bool IsDisposed() const { return _disposed; }
    bool NeedsFillWork() const;

protected:
    void OnDisable() override;
    void OnDestroy() override;

private:
    void HandlePowerupConsumed(engine::GameObject& powerup);
    engine::GameObject* SpawnEntry(const LanePowerupEntry& entry, const engine::GameObject& slot);
    void FillSlots();
    engine::Routine FillRoutine();
    void ShiftRemainingFrom(std::size_t startIndex);
    engine::Routine DisposeLaneOverFrames();
    void Unsubscribe();

    std::vector<engine::Ref<engine::GameObject>> _activePowerups; // item i at slot i
    std::deque<LanePowerupEntry> _pendingEntries;
    engine::Ref<PowerupSpawner> _spawner;
    const LevelConfig* _config = nullptr;
    bool _listening = false;
    bool _disposed = false;
    engine::RoutineHandle _fillRoutine;
    engine::RoutineHandle _disposeRoutine;
    engine::Subscriptions _subscriptions;
};

} // namespace game
