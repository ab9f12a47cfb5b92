#include "game/core/LevelInPlay.h"

#include "game/core/GameManager.h"
#include "game/core/LevelController.h"
#include "game/core/LevelProgressionManager.h"
#include "game/core/SaturatingMath.h"

namespace game {

std::optional<LevelInPlay> QueryLevelInPlay()
{
    const GameManager* root = GameManager::Instance();
    const LevelProgressionManager* progression = root != nullptr ? root->LevelProgression() : nullptr;
    const LevelController* runner = progression != nullptr ? progression->levelController.Get() : nullptr;
    if (runner == nullptr) return std::nullopt;
    LevelInPlay level;
    // The progression moves its current index before it hands the level to the runner.
    if (runner->CurrentConfig() != nullptr) level.levelNumber = SaturatingAdd(progression->CurrentLevelIndex(), 1);
    level.enemiesAlive = runner->ActiveEnemies();
    return level;
}

} // namespace game
