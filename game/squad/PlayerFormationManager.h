#pragma once
// The clone formation of the squad, on the squad root: keeps a target head count (the leader slot
// plus the clones), changes it on formation operations, count requests and absorbed strikes, and
// brings the clones to it: pooled clones first, else one new clone per sync from the clone
// template. Clones stand in rows behind the rearmost member, in the leader's local space. A reset
// (squad dead, level left, destruction) ends every creation in flight and releases every clone.
//
// Announcements (OnClonesAdded / OnClonesRemoved) are about the target, before any clone exists
// or leaves. Counts from fractional values are rounded half to even.

#include <cstdint>
#include <vector>

#include "engine/assets/AssetHandle.h"
#include "engine/assets/AssetKey.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Subscriptions.h"
#include "game/core/Enums.h"
#include "game/core/Records.h"

namespace game {

class PlayerFormationManager : public engine::Component {
public:
    // ---- authored ----
    engine::Ref<engine::GameObject> leader; // parent of the clones; unset at creation: this object
    engine::AssetKey cloneReference;        // the clone template
    float rowSpacingX = 1.0f;               // between neighbours in a row; at least 0.05
    float rowSpacingZ = 1.0f;               // between rows; at least 0.05
    float rowBackOffset = 1.5f;             // first row behind the rearmost member
    int32_t clonesPerRow = 4;               // per full row; at least 1
    bool staggerAlternateRows = true;       // shift rows after the first sideways, alternately
    float rowStaggerFraction = 0.5f;        // that shift as a fraction of rowSpacingX, 0 .. 1
    float maxFormationHalfWidth = 2.5f;     // half the widest row
    float maxFormationDepth = 4.0f;         // first to last row at most
    int32_t maxClones = 12;                 // most clones at once

    // ---- operations ----
    // Changes the target by `op` with `value`, announces the change, syncs and lays out.
    void ApplyOperation(FormationOperation op, float value);
    // One strike absorbed: false without a clone; else the target drops by one (not below 1),
    // OnClonesRemoved(1), and the last clone leaves.
    bool TryConsumeClone();
    // `clone` leaves the formation for the pool (when it is one of the active clones); the target
    // stays and nothing is announced.
    void RemoveClone(engine::GameObject& clone);

    // ---- state ----
    int32_t TargetCount() const { return _targetCount; }                 // leader slot included
    int32_t CloneCount() const { return static_cast<int32_t>(_clones.size()); }
    int32_t PooledCount() const { return static_cast<int32_t>(_pool.size()); }
    int32_t PendingSpawnCount() const { return static_cast<int32_t>(_pendingSpawnHandles.size()); }
    const std::vector<engine::Ref<engine::GameObject>>& Clones() const { return _clones; } // join order

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    class PendingSpawn; // lives in a creation routine's frame

    void HandleWeaponChanged(WeaponConfig* config);
    void HandleCloneCountChangeRequested(int32_t delta);
    void HandleFormationOperationRequested(FormationOperation op, float value);
    void HandleSquadDied();
    void HandleLevelCleanupRequested();

    int32_t ClampTarget(int64_t target) const;
    // Stores the clamped target and announces the change from the previous one.
    void SetTarget(int64_t target);
    void Sync();
    void Join(engine::GameObject& clone);
    void LeaveToPool(std::size_t index);
    void LayoutFormation();
    void ResetFormation();
    engine::Routine CloneCreationRoutine();

    std::vector<engine::Ref<engine::GameObject>> _clones; // active, children of the leader; the last leaves first
    std::vector<engine::Ref<engine::GameObject>> _pool;   // inactive, last in first out
    int32_t _targetCount = 1;
    std::vector<engine::InstantiateHandle> _pendingSpawnHandles; // creations in flight
    std::vector<engine::InstantiateHandle> _madeHandles;         // creations that made a clone; released at reset
    WeaponConfig* _currentWeapon = nullptr;
    engine::RoutineHandle _activeSpawnRoutine;
    bool _isSyncing = false;
    engine::Subscriptions _subscriptions;
};

} // namespace game
