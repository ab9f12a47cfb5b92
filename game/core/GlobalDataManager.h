#pragma once
// The long-lived copy of the level progress (current and highest unlocked level) for the screens
// and services outside the gameplay scene, and the map from a level index to its stage.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/KeptInstance.h"
#include "game/core/Records.h"

namespace game {

class GlobalDataManager : public engine::Component {
public:
    // The live instance, or nullptr (also once its object has been destroyed).
    static GlobalDataManager* Instance() { return _kept.Get(); }

    std::vector<StageConfig*> stageConfigs; // the stages, records of the content database; nullptr = empty entry
    bool persistBetweenScenes = true;       // keep the object across scene loads (read at creation)

    // Takes both indices, clamps them to the levels the stages cover (current <= highest) and
    // recomputes the current stage. With no level covered the indices are kept as given.
    void SyncLevelData(int32_t currentLevelIndex, int32_t highestUnlocked);
    // Position in stageConfigs of the first stage that holds `levelIndex`, or -1.
    int32_t GetStageIndexForLevel(int32_t levelIndex) const;
    // 1 + the largest last level index among the stages; 0 without stages. Saturates at INT32_MAX.
    int32_t GetTotalLevels() const;

    int32_t CurrentLevelIndex() const { return _currentLevelIndex; }
    int32_t HighestUnlockedLevel() const { return _highestUnlocked; }
    int32_t CurrentStageIndex() const { return _currentStageIndex; } // -1: the current level has no stage
    int32_t TotalLevels() const { return _totalLevels; }             // as computed at the last sync
    const StageConfig* CurrentStage() const;                         // nullptr when there is no current stage
    std::string CurrentStageName() const;                            // empty when there is no current stage

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    int32_t _currentLevelIndex = 0;
    int32_t _highestUnlocked = 0;
    int32_t _currentStageIndex = 0;
    int32_t _totalLevels = 0;
    static inline engine::KeptInstance<GlobalDataManager> _kept;
};

} // namespace game
