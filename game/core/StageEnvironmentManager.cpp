/*
 * Replaces the scenery when a level's stage changes, in steps that can be abandoned at each wait.
 * A level start leads through RefreshRoutine to Refresh, which clears, keeps what is shown or
 * queues a SwapRoutine. _swapVersion ties them together: a queued swap or a clear raises it, and a
 * routine that wakes with an older number gives up. The pending load and the staged object are
 * kept in members, so that code outside the routine can undo a half-finished swap.
 */
#include "game/core/StageEnvironmentManager.h"

#include <algorithm>
#include <string>

#include "engine/assets/Assets.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/core/GlobalDataManager.h"

namespace game {

// ---- lifecycle ----

void StageEnvironmentManager::OnEnable()
{
    _subscriptions.Add<&StageEnvironmentManager::HandleLevelStarted>(EventManager::OnLevelStarted, this);
}

void StageEnvironmentManager::OnDisable()
{
    _subscriptions.Clear();
    StopRoutines();
}

// The routines go first, so that no swap can bring in new scenery after the clear.
void StageEnvironmentManager::OnDestroy()
{
    StopRoutines();
    Clear();
}

void StageEnvironmentManager::StopRoutines()
{
    StopRoutine(_refreshRoutine);
    _refreshRoutine.Reset();
    StopRoutine(_swapRoutine);
    _swapRoutine.Reset();
    ReleaseIfValid(_pendingLoadHandle);
    // A scenery made by the stopped swap would otherwise stay in the scene, hidden, without its load.
    DropStaged();
}

// ---- refresh ----

void StageEnvironmentManager::HandleLevelStarted()
{
    // A second level start before the next frame restarts the wait, so one refresh runs instead of
    // two.
    StopRoutine(_refreshRoutine);
    _refreshRoutine = StartRoutine(RefreshRoutine());
}

engine::Routine StageEnvironmentManager::RefreshRoutine()
{
    // The level progression pushes the new level index right after the start.
    co_await engine::NextFrame();
    _refreshRoutine.Reset();
    Refresh();
}

void StageEnvironmentManager::Refresh()
{
    const GameManager* game = GameManager::Instance();
    // A missing manager, missing data and a missing stage all end in a null stage, which empties
    // the scene.
    const GlobalDataManager* data = game != nullptr ? game->GlobalDataManager() : nullptr;
    const StageConfig* stage = data != nullptr ? data->CurrentStage() : nullptr;
    if (stage == nullptr) {
        Clear();
        return;
    }
    // The stage already shown is loaded anew if its object is gone or its load is no longer held.
    if (stage == _currentStage && _currentEnvironmentInstance && _currentAssetHandle.IsValid()) return;
    QueueSwap(stage);
}

// ---- swap ----

void StageEnvironmentManager::QueueSwap(const StageConfig* stage)
{
    // A stopped routine does not reach its own clean-up, so its load and its hidden object are
    // taken back here.
    if (_swapRoutine.IsRunning()) {
        StopRoutine(_swapRoutine);
        _swapRoutine.Reset();
        ReleaseIfValid(_pendingLoadHandle);
        DropStaged();
    }
    ++_swapVersion;
    _swapRoutine = StartRoutine(SwapRoutine(stage, _swapVersion));
}

bool StageEnvironmentManager::IsCurrent(int32_t version) const
{
    // A swap started as number 4 is outdated once a clear makes the count 5; switching the
    // component off outdates it too.
    return version == _swapVersion && IsActiveAndEnabled();
}

engine::Routine StageEnvironmentManager::SwapRoutine(const StageConfig* stage, int32_t version)
{
    if (stage == nullptr || !stage->environmentPrefab.IsValid()) {
        Clear();
        _swapRoutine.Reset();
        co_return;
    }
    engine::Assets& assets = world().System<engine::Assets>();
    engine::LoadHandle load = assets.LoadTemplateAsync(stage->environmentPrefab);
    // Stored before the first wait, so that a stop or a clear can release the load while the
    // routine sleeps.
    _pendingLoadHandle = load;
    if (!load.IsDone()) co_await engine::WaitFor(load);
    if (!IsCurrent(version)) {
        GiveUp();
        co_return;
    }
    const engine::Template loaded = load.Result();
    // A failed load leaves _currentStage and the old scenery as they were, so a later refresh
    // tries this stage again.
    if (!load.Succeeded() || !loaded) {
        engine::Log::Error("Failed to load stage environment prefab for stage '" + StageAssetName(*stage) +
                           "': " + load.Error());
        GiveUp();
        co_return;
    }
    for (int32_t frame = 0; frame < std::max(0, environmentSwapDelayFrames); ++frame) co_await engine::NextFrame();
    if (!IsCurrent(version)) {
        GiveUp();
        co_return;
    }
    engine::GameObject* created = assets.Instantiate(loaded, &RootTransform());
    if (created == nullptr) {
        engine::Log::Error("Failed to instantiate environment for stage '" + StageAssetName(*stage) + "'.");
        GiveUp();
        co_return;
    }
    created->SetActive(false);
    _stagedInstance = created;
    co_await engine::NextFrame();
    // Checked before created is touched: a clear during this frame has already had the object
    // behind that plain pointer destroyed.
    if (!IsCurrent(version)) {
        DropStaged();
        GiveUp();
        co_return;
    }

    created->SetActive(true);
    _stagedInstance.Reset();
    _currentStage = stage;
    const engine::Ref<engine::GameObject> oldInstance = _currentEnvironmentInstance;
    engine::LoadHandle oldLoad = _currentAssetHandle;
    _currentEnvironmentInstance = created;
    _currentAssetHandle = load;
    // The load now belongs to _currentAssetHandle, so the pending handle is emptied without a
    // release, which would take the load from the scenery on show.
    _pendingLoadHandle = {};
    if (engine::GameObject* old = oldInstance.Get(); old != nullptr && !old->IsBeingDestroyed()) world().Destroy(*old);
    ReleaseIfValid(oldLoad);
    _swapRoutine.Reset();
}

void StageEnvironmentManager::GiveUp()
{
    ReleaseIfValid(_pendingLoadHandle);
    _pendingLoadHandle = {};
    _swapRoutine.Reset();
}

// ---- clear ----

void StageEnvironmentManager::Clear()
{
    // The swap routine is not stopped here, as it may itself be the caller; the new number makes a
    // waiting one give up at its next check.
    ++_swapVersion;
    if (engine::GameObject* shown = _currentEnvironmentInstance.Get(); shown != nullptr && !shown->IsBeingDestroyed())
        world().Destroy(*shown);
    _currentEnvironmentInstance.Reset();
    ReleaseIfValid(_currentAssetHandle);
    ReleaseIfValid(_pendingLoadHandle);
    DropStaged();
    _currentStage = nullptr;
}

void StageEnvironmentManager::DropStaged()
{
    if (engine::GameObject* staged = _stagedInstance.Get(); staged != nullptr && !staged->IsBeingDestroyed())
        world().Destroy(*staged);
    _stagedInstance.Reset();
}

// ---- helpers ----

void StageEnvironmentManager::ReleaseIfValid(engine::LoadHandle& handle)
{
    // Only a valid handle is released, so a load a clear released is not released again by a swap giving up.
    if (handle.IsValid()) handle.Release();
    handle = {};
}

std::string StageEnvironmentManager::StageAssetName(const StageConfig& stage) const
{
    if (stageRecords != nullptr)
        if (const std::string_view id = stageRecords->IdOf(&stage); !id.empty()) return std::string(id);
    return stage.stageName;
}

engine::Transform& StageEnvironmentManager::RootTransform()
{
    engine::GameObject* root = environmentRoot.Get();
    return root != nullptr ? root->transform() : transform();
}

} // namespace game
