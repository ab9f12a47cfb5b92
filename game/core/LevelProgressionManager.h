#pragma once
// The player's level progress in the gameplay scene: the ordered level records, the current and the
// highest unlocked level index. It starts the current level through the level runner, unlocks the
// next level on a first win, chooses the level that the claim, retry and skip buttons start, stores
// both indices at each change and pushes them to the GlobalDataManager.
//
// Invariant after each operation on a non-empty level list: 0 <= current <= highest <= levels - 1,
// except during a level run, whose current level may be one the player has not unlocked.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Subscriptions.h"
#include "game/core/Records.h"

namespace game {

class LevelController;

// A scripted run of levels, each played once in order (a test run of the executable): it chooses what
// plays in place of the current level and the buttons, and leaves the player's place alone. Shared by
// the scene builds of one boot, so a rebuilt scene goes on with the run.
struct LevelRun {
    int32_t first = 0; // 0-based, first level of the run
    int32_t last = 0;  // 0-based, last level of the run
    int32_t next = 0;  // the level the run starts next; past `last` once every level has started

    static std::shared_ptr<LevelRun> Of(int32_t first, int32_t last)
    {
        return std::make_shared<LevelRun>(LevelRun{first, last, first});
    }
    bool Over() const { return next > last; }
};

class LevelProgressionManager : public engine::Component {
public:
    engine::Ref<LevelController> levelController; // the level runner
    std::vector<LevelConfig*> levelConfigs;       // all levels, records of the content database; position = level index;
                                                  // nullptr = empty entry. Read at creation and at every start.
    bool autoStartOnGameStart = true;             // start the current level when the scene announces the game
    // A level run, or empty in play. With a run, the game's start and the claim, retry and skip buttons
    // each start the run's next level (nothing once it is over); progress is earned as in play (a first
    // win of the highest unlocked level unlocks the next), but the stored current level is never moved.
    std::shared_ptr<LevelRun> levelRun;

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
    // With a run: the run's next level becomes the current one in memory and starts.
    void StartNextRunLevel();
    void SaveProgress() const;
    void PushToGlobalData() const;

    int32_t _currentLevelIndex = 0;
    int32_t _highestUnlocked = 0;
    LevelConfig* _currentLevelConfig = nullptr;
    engine::Subscriptions _subscriptions;
};

} // namespace game
