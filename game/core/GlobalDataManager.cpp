/*
 * Reads the stored level indices once at creation and takes later values through SyncLevelData,
 * which fits them to the stage ranges and then derives the current stage. The stage index and
 * level total are cached there, so a change to stageConfigs needs another sync before they reflect
 * it.
 */
#include "game/core/GlobalDataManager.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Prefs.h"
#include "game/core/GlobalConstants.h"
#include "game/core/SaturatingMath.h"

namespace game {

void GlobalDataManager::Awake()
{
    // When the claim fails, the object is neither kept across scenes nor filled from the store.
    if (!_kept.Claim(*this)) return;
    if (persistBetweenScenes) world().KeepOnLoad(gameObject());

    // The store is read only here; afterwards the level progression pushes every change.
    const engine::Prefs& prefs = engine::Prefs::Default();
    SyncLevelData(prefs.GetInt(GlobalConstants::PrefsCurrentLevel, 0),
                  prefs.GetInt(GlobalConstants::PrefsHighestLevelUnlocked, 0));
}

void GlobalDataManager::OnDestroy() { _kept.Release(*this); }

void GlobalDataManager::SyncLevelData(int32_t currentLevelIndex, int32_t highestUnlocked)
{
    _currentLevelIndex = currentLevelIndex;
    _highestUnlocked = highestUnlocked;

    const int32_t total = GetTotalLevels();
    _totalLevels = total;
    // With a total of 0 the upper bound would be -1, below the lower bound, which std::clamp does
    // not allow.
    if (total > 0) {
        _currentLevelIndex = std::clamp(_currentLevelIndex, 0, total - 1);
        _highestUnlocked = std::clamp(_highestUnlocked, 0, total - 1);
        // With 10 levels, a current of 12 and a highest of 4 clamp to 9 and 4; current then drops
        // to 4.
        if (_currentLevelIndex > _highestUnlocked) _currentLevelIndex = _highestUnlocked;
    }
    _currentStageIndex = GetStageIndexForLevel(_currentLevelIndex);
}

int32_t GlobalDataManager::GetStageIndexForLevel(int32_t levelIndex) const
{
    for (std::size_t i = 0; i < stageConfigs.size(); ++i) {
        const StageConfig* stage = stageConfigs[i];
        if (stage != nullptr && stage->startLevelIndex <= levelIndex && levelIndex <= stage->EndLevelIndex())
            return SaturatingCount(i);
    }
    return -1;
}

int32_t GlobalDataManager::GetTotalLevels() const
{
    int32_t largestEnd = -1;
    for (const StageConfig* stage : stageConfigs)
        if (stage != nullptr) largestEnd = std::max(largestEnd, stage->EndLevelIndex());
    // The last index is zero-based, so an end of 9 gives 10 levels; gaps between stages are
    // counted too.
    return SaturatingAdd(largestEnd, 1); // at least 0: the largest end starts at -1
}

const StageConfig* GlobalDataManager::CurrentStage() const
{
    // Also covers the initial index 0 with no stages, and a list shortened since the last sync.
    if (_currentStageIndex < 0 || static_cast<std::size_t>(_currentStageIndex) >= stageConfigs.size()) return nullptr;
    return stageConfigs[static_cast<std::size_t>(_currentStageIndex)];
}

std::string GlobalDataManager::CurrentStageName() const
{
    const StageConfig* stage = CurrentStage();
    return stage != nullptr ? stage->stageName : std::string();
}

} // namespace game
