/*
 * Writes both numbers to the store as given, without comparing or limiting them, and saves at
 * once; MainMenuManager limits the current level when it reads them.
 */
#include "game/screens/MainMenuTestData.h"

#include "engine/platform/Prefs.h"
#include "game/core/GlobalConstants.h"

namespace game {

void MainMenuTestData::Start()
{
    if (applyOnStart) Apply();
}

void MainMenuTestData::Apply() const
{
    engine::Prefs& prefs = engine::Prefs::Default();
    prefs.SetInt(GlobalConstants::PrefsCurrentLevel, currentLevelIndex);
    prefs.SetInt(GlobalConstants::PrefsHighestLevelUnlocked, highestUnlockedLevel);
    prefs.Save();
}

} // namespace game
