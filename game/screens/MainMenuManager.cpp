/*
 * Awake reads two level indices from the store, and the level rules answer from these copies.
 * Start comes later and passes this object to the screen, which can therefore read the progress
 * while it builds its list. TrySelectLevel is the only later change to the copies and writes the
 * choice back. StartGameplay takes no level, so a choice has to be made before it is called.
 */
#include "game/screens/MainMenuManager.h"

#include <algorithm>
#include <string>

#include "engine/core/World.h"
#include "engine/platform/Prefs.h"
#include "game/core/EventManager.h"
#include "game/core/GlobalConstants.h"
#include "game/core/GlobalDataManager.h"
#include "game/screens/MainMenuUIManager.h"

namespace game {

void MainMenuManager::Awake()
{
    const engine::Prefs& prefs = engine::Prefs::Default();
    _currentLevelIndex = prefs.GetInt(GlobalConstants::PrefsCurrentLevel, 0);
    _highestUnlocked = prefs.GetInt(GlobalConstants::PrefsHighestLevelUnlocked, 0);
    // The menu never offers a level beyond the frontier, whatever the store says.
    if (_currentLevelIndex > _highestUnlocked) _currentLevelIndex = _highestUnlocked;
}

void MainMenuManager::Start()
{
    // The screen is built before the event goes out, so listeners find it initialised.
    if (MainMenuUIManager* screen = uiManager.Get()) screen->Initialize(this);
    EventManager::TriggerMainMenuSceneShown();
}

int32_t MainMenuManager::GetLevelStars(int32_t levelIndex) const
{
    return engine::Prefs::Default().GetInt(GlobalConstants::PrefsLevelStarsPrefix + std::to_string(levelIndex), 0);
}

int32_t MainMenuManager::GetStageIndexForLevel(int32_t levelIndex) const
{
    for (std::size_t i = 0; i < stageConfigs.size(); ++i) {
        const StageConfig* stage = stageConfigs[i];
        // Both ends belong to the stage: one that runs from 10 to 19 holds level 10 and level 19.
        // Where stages overlap, the earlier entry wins.
        if (stage != nullptr && stage->startLevelIndex <= levelIndex && levelIndex <= stage->EndLevelIndex())
            return static_cast<int32_t>(i);
    }
    return -1;
}

bool MainMenuManager::TrySelectLevel(int32_t levelIndex)
{
    // Only the upper end is refused; a negative index passes and becomes level 0 below.
    if (levelIndex > _highestUnlocked) return false;
    _currentLevelIndex = std::max(0, levelIndex);
    engine::Prefs& prefs = engine::Prefs::Default();
    prefs.SetInt(GlobalConstants::PrefsCurrentLevel, _currentLevelIndex);
    prefs.Save();
    // Without a GlobalDataManager the choice lives in the store and in this object.
    if (GlobalDataManager* global = GlobalDataManager::Instance()) global->SyncLevelData(_currentLevelIndex, _highestUnlocked);
    return true;
}

void MainMenuManager::StartGameplay()
{
    if (!gameplaySceneName.empty()) world().Scenes().LoadSceneAsync(gameplaySceneName);
}

void MainMenuManager::QuitGame() { world().RequestQuit(); }

} // namespace game
