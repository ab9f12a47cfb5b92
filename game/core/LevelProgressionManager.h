#pragma once
// The player's level progress in the gameplay scene: the ordered level records, the current and the
// highest unlocked level index. It starts the current level through the level runner, unlocks the
// next level on a first win, chooses the level that the claim, retry and skip buttons start, stores
// both indices at each change and pushes them to the GlobalDataManager.
//
// Invariant after each operation on a non-empty level list: 0 <= current <= highest <= levels - 1.

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Subscriptions.h"
#include "game/core/Records.h"

namespace game {

class LevelController;

class LevelProgressionManager : public engine::Component {
public:
    engine::Ref<LevelController> levelController; // the level runner
    std::vector<LevelConfig*> levelConfigs;       // all levels, records of the content database; position = level index;
                                                  // nullptr = empty entry. Read at creation and at every start.
    bool autoStartOnGameStart = true;             // start the current level when the scene announces the game

    // Starts the level at the current index; warns and starts nothing without a runner, records or record.
    void StartCurrentLevel();
    // Claim: the next level while some are locked, otherwise a random one (possibly the same). Stores, starts, pushes.
    void StartNextLevel();
    // Retry: starts the current level again and pushes.
    void RestartCurrentLevel();
    // Skip after a lost level: the next level (wrapping to the first), unlocked. Stores, starts, pushes.
    void SkipCurrentLevelAndStartNext();

    int32_t CurrentLevelIndex() const { return _currentLevelIndex; }   // 0-based; -1 without levels
    int32_t HighestUnlockedLevel() const { return _highestUnlocked; }  // 0-based; -1 without levels
    int32_t TotalLevels() const;                                        // number of level records
    LevelConfig* CurrentLevelConfig() const { return _currentLevelConfig; } // last started (or resolved at creation)

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void HandleGameStarted();
    void HandleLevelCompleted();
    void HandleLevelFailed();

    // The record for `index` clamped to the list, or nullptr for no records or an empty entry.
    LevelConfig* ResolveLevelConfig(int32_t index) const;
    void SaveProgress() const;
    void PushToGlobalData() const;

    int32_t _currentLevelIndex = 0;
    int32_t _highestUnlocked = 0;
    LevelConfig* _currentLevelConfig = nullptr;
    engine::Subscriptions _subscriptions;
};

} // namespace game
