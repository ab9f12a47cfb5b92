/*
 * Holds two level indices in memory, read from the prefs at creation and changed by the button
 * calls and by level events from EventManager. To start a level, an operation settles the current
 * index, resolves its record and hands that to the runner; the indices are stored before a start
 * that moves them and pushed to the global data after it. A win raises just the highest index, so
 * the current one keeps naming the level played until a button moves it. With a level run set, the
 * run supplies the index instead.
 */
#include "game/core/LevelProgressionManager.h"

#include <algorithm>

#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Random.h"
#include "game/core/EventManager.h"
#include "game/core/GlobalConstants.h"
#include "game/core/GlobalDataManager.h"
#include "game/core/LevelController.h"
#include "game/core/SaturatingMath.h"

namespace game {

namespace {

// Below 0 gives 0, otherwise above `last` gives `last`: with no levels (last = -1) a stored 0 becomes -1.
int32_t ClampIndex(int32_t value, int32_t last)
{
    if (value < 0) return 0;
    return value > last ? last : value;
}

} // namespace

int32_t LevelProgressionManager::TotalLevels() const { return SaturatingCount(levelConfigs.size()); }

void LevelProgressionManager::Awake()
{
    // The store is read once; clamped values go back to it only with the next change.
    const engine::Prefs& prefs = engine::Prefs::Default();
    const int32_t last = TotalLevels() - 1;
    _currentLevelIndex = ClampIndex(prefs.GetInt(GlobalConstants::PrefsCurrentLevel, 0), last);
    _highestUnlocked = ClampIndex(prefs.GetInt(GlobalConstants::PrefsHighestLevelUnlocked, 0), last);
    // Done after both clamps, as the highest index may just have shrunk: stored 7 and 4 load as 4
    // and 4.
    if (_currentLevelIndex > _highestUnlocked) _currentLevelIndex = _highestUnlocked;
    _currentLevelConfig = ResolveLevelConfig(_currentLevelIndex);
    PushToGlobalData();
}

void LevelProgressionManager::OnEnable()
{
    _subscriptions.Add<&LevelProgressionManager::HandleGameStarted>(EventManager::OnGameStarted, this);
    _subscriptions.Add<&LevelProgressionManager::HandleLevelCompleted>(EventManager::OnLevelCompleted, this);
    _subscriptions.Add<&LevelProgressionManager::HandleLevelFailed>(EventManager::OnLevelFailed, this);
}

void LevelProgressionManager::OnDisable()
{
    // Pairs with OnEnable, which would otherwise add each handler a second time when the component
    // is enabled again.
    _subscriptions.Clear();
}

void LevelProgressionManager::StartCurrentLevel()
{
    LevelController* controller = levelController.Get();
    if (controller == nullptr || levelConfigs.empty()) {
        engine::Log::Warning("LevelProgressionManager missing controller or configs.");
        return;
    }
    LevelConfig* config = ResolveLevelConfig(_currentLevelIndex);
    // An empty list entry leaves the last started record and the runner's level as they were, even
    // if the caller has already stored the new index.
    if (config == nullptr) {
        engine::Log::Warning("LevelProgressionManager could not resolve current level config.");
        return;
    }
    _currentLevelConfig = config;
    controller->StartLevel(config);
}

void LevelProgressionManager::StartNextLevel()
{
    if (levelRun) return StartNextRunLevel();
    if (levelConfigs.empty()) return;
    const int32_t last = TotalLevels() - 1;
    if (_highestUnlocked < last)
        _currentLevelIndex = std::min(SaturatingAdd(_currentLevelIndex, 1), last);
    else
        _currentLevelIndex = engine::Random::Range(0, TotalLevels()); // everything is unlocked: any level
    // Stored before the start, so quitting during the new level resumes on it.
    SaveProgress();
    StartCurrentLevel();
    PushToGlobalData();
}

void LevelProgressionManager::RestartCurrentLevel()
{
    if (levelRun) return StartNextRunLevel();
    StartCurrentLevel();
    PushToGlobalData();
}

void LevelProgressionManager::SkipCurrentLevelAndStartNext()
{
    if (levelRun) return StartNextRunLevel();
    if (levelConfigs.empty()) return;
    const int32_t last = TotalLevels() - 1;
    _currentLevelIndex = _currentLevelIndex >= last ? 0 : _currentLevelIndex + 1;
    // The maximum keeps earlier unlocks when the index wraps: with 10 levels, skipping index 9
    // goes to 0 while the highest stays 9.
    _highestUnlocked = std::clamp(std::max(_currentLevelIndex, _highestUnlocked), 0, last);
    SaveProgress();
    StartCurrentLevel();
    PushToGlobalData();
}

void LevelProgressionManager::HandleGameStarted()
{
    if (!autoStartOnGameStart) return;
    if (levelRun) StartNextRunLevel();
    else StartCurrentLevel();
}

void LevelProgressionManager::HandleLevelCompleted()
{
    // Winning the frontier level unlocks the next; the claim button moves the current index later.
    const bool firstClear = _currentLevelIndex == _highestUnlocked;
    // With 10 levels and highest 4, a win at 4 unlocks 5, while a replay won at 2 unlocks nothing
    // and reports false below.
    if (firstClear) {
        const int32_t last = TotalLevels() - 1;
        _highestUnlocked = _currentLevelIndex < last ? _currentLevelIndex + 1 : last;
    }
    SaveProgress();
    PushToGlobalData();
    // Raised last, so listeners find the new unlock already stored and pushed.
    EventManager::TriggerLevelCompletionResolved(firstClear);
}

void LevelProgressionManager::HandleLevelFailed()
{
    SaveProgress();
    PushToGlobalData();
}

LevelConfig* LevelProgressionManager::ResolveLevelConfig(int32_t index) const
{
    if (levelConfigs.empty()) return nullptr;
    // The empty check above keeps the upper bound at 0 or more, as std::clamp requires.
    return levelConfigs[static_cast<std::size_t>(std::clamp(index, 0, TotalLevels() - 1))];
}

void LevelProgressionManager::StartNextRunLevel()
{
    // Callers check that levelRun is set before coming here.
    if (levelRun->Over()) {
        engine::Log::Info("LevelProgressionManager: the level run is over; no level starts.");
        return;
    }
    if (levelConfigs.empty()) return StartCurrentLevel(); // its warning
    // A run reaching past the list plays the last level in place of each index beyond it.
    _currentLevelIndex = std::clamp(levelRun->next, 0, TotalLevels() - 1);
    // Advanced before the start, so an empty entry is passed over, not tried again. A run from 2
    // to 4 leaves 5 here and is then over.
    ++levelRun->next;
    StartCurrentLevel();
    PushToGlobalData();
}

void LevelProgressionManager::SaveProgress() const
{
    engine::Prefs& prefs = engine::Prefs::Default();
    // A run's levels are its own choice, not the player's place.
    if (!levelRun) prefs.SetInt(GlobalConstants::PrefsCurrentLevel, _currentLevelIndex);
    // Written during a run too, since wins in a run can unlock levels.
    prefs.SetInt(GlobalConstants::PrefsHighestLevelUnlocked, _highestUnlocked);
    prefs.Save();
}

void LevelProgressionManager::PushToGlobalData() const
{
    // A run may play a level past the player's frontier; the screens and the stage's scenery follow
    // the level that plays, while the stored progress stays the player's.
    const int32_t reach = levelRun ? std::max(_highestUnlocked, _currentLevelIndex) : _highestUnlocked;
    // In a run at index 7 with highest 3, both pushed values are 7 while the stored highest stays
    // 3.
    if (GlobalDataManager* global = GlobalDataManager::Instance()) global->SyncLevelData(_currentLevelIndex, reach);
}

} // namespace game
