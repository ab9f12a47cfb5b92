#pragma once
// The main menu's rules: which level is locked, current or completed, which stage holds a level,
// the player's choice of level and the load of the gameplay scene. Reads the stored progress at
// creation; before its first frame it builds the screen through its MainMenuUIManager and
// announces the menu. Lives and dies with the main-menu scene.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/core/Records.h"

namespace game {

class MainMenuUIManager;

class MainMenuManager : public engine::Component {
public:
    // ---- scene wiring, set before creation ----
    std::string gameplaySceneName = "Gameplay"; // loaded by play and by a level tap; empty: nothing loads
    engine::Ref<MainMenuUIManager> uiManager;   // the screen, initialised before the first frame
    std::vector<StageConfig*> stageConfigs;     // the stages listed, in order; nullptr = an empty entry

    // ---- progress, as read at creation and changed by TrySelectLevel ----
    int32_t CurrentLevelIndex() const { return _currentLevelIndex; }      // 0-based; never above the highest
    int32_t HighestUnlockedLevel() const { return _highestUnlocked; }     // 0-based unlock frontier
    const std::vector<StageConfig*>& StageConfigs() const { return stageConfigs; }

    // ---- level rules ----
    static int32_t GetDisplayLevelNumber(int32_t levelIndex) { return levelIndex + 1; }
    int32_t GetLevelStars(int32_t levelIndex) const;  // the stored "LevelStars_<index>", 0 when absent
    bool IsLevelLocked(int32_t levelIndex) const { return _highestUnlocked < levelIndex; }
    bool IsLevelCurrent(int32_t levelIndex) const { return levelIndex == _highestUnlocked; }
    bool IsLevelCompleted(int32_t levelIndex) const { return levelIndex < _highestUnlocked; }
    // Position in stageConfigs of the first non-empty stage that holds the level, or -1.
    int32_t GetStageIndexForLevel(int32_t levelIndex) const;

    // ---- actions ----
    // False for a level above the frontier (nothing changes). Else makes it the current level,
    // stores and saves it, and hands both indices to the GlobalDataManager.
    bool TrySelectLevel(int32_t levelIndex);
    // Loads the gameplay scene asynchronously as the only scene.
    void StartGameplay();
    // Ends the game.
    void QuitGame();

protected:
    void Awake() override;
    void Start() override;

private:
    int32_t _currentLevelIndex = 0;
    int32_t _highestUnlocked = 0;
};

} // namespace game
