#pragma once
// Shows the scenery of the current level's stage (its `environmentPrefab`) in the gameplay scene.
// One frame after every level start it reads the current stage; when that differs from what is
// shown, it loads the stage's scenery template, creates the new scenery hidden a few frames later,
// shows it one frame after that, and only then destroys the old scenery and releases the old load.
// The scene is never without scenery during a swap.
//
//   empty     nothing shown
//   loading   the old scenery shown (or none); the new template on its way
//   delaying  the same; waiting environmentSwapDelayFrames frames
//   staged    the same; the new scenery exists, hidden, for one frame
//   shown     the new scenery shown; no swap
//
// A new swap replaces one in progress, a clear (no stage, or a stage without scenery) empties
// everything; disabling stops a swap and keeps what is shown. Whatever a stopped swap had made
// (its load, a hidden scenery) goes with it. Destruction takes the scenery and both loads.
//
// Main thread only.

#include <cstdint>

#include "engine/assets/AssetHandle.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Subscriptions.h"
#include "game/core/ContentDatabase.h"
#include "game/core/Records.h"

namespace game {

class StageEnvironmentManager : public engine::Component {
public:
    // ---- settings ----
    engine::Ref<engine::GameObject> environmentRoot; // parent of the scenery; this object when unset
    int32_t environmentSwapDelayFrames = 2;          // frames from a finished load to the creation; below 0 counts as 0
    const RecordTable<StageConfig>* stageRecords = nullptr; // names a stage by its id in errors (its stageName without)

    // ---- state ----
    const StageConfig* CurrentStage() const { return _currentStage; }          // the stage shown, or nullptr
    engine::GameObject* CurrentEnvironment() const { return _currentEnvironmentInstance.Get(); }
    engine::GameObject* StagedEnvironment() const { return _stagedInstance.Get(); } // created, not yet shown
    bool IsSwapping() const { return _swapRoutine.IsRunning(); }
    bool IsRefreshQueued() const { return _refreshRoutine.IsRunning(); }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void HandleLevelStarted();
    engine::Routine RefreshRoutine();
    void Refresh();
    void QueueSwap(const StageConfig* stage);
    engine::Routine SwapRoutine(const StageConfig* stage, int32_t version);
    bool IsCurrent(int32_t version) const;
    void GiveUp();
    void Clear();
    void StopRoutines();
    void DropStaged();
    static void ReleaseIfValid(engine::LoadHandle& handle);
    std::string StageAssetName(const StageConfig& stage) const;
    engine::Transform& RootTransform();

    const StageConfig* _currentStage = nullptr;
    engine::Ref<engine::GameObject> _currentEnvironmentInstance;
    engine::LoadHandle _currentAssetHandle;
    engine::LoadHandle _pendingLoadHandle;
    engine::Ref<engine::GameObject> _stagedInstance; // the swap's new scenery while it waits hidden
    engine::RoutineHandle _refreshRoutine;
    engine::RoutineHandle _swapRoutine;
    int32_t _swapVersion = 0;
    engine::Subscriptions _subscriptions;
};

} // namespace game
