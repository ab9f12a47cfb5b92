#pragma once
// What the game says of the level in play, for whoever watches it from outside the scene (the
// executable's reports and summary): asked of the gameplay root, never read from the stored progress.

#include <cstdint>
#include <optional>

namespace game {

struct LevelInPlay {
    int32_t levelNumber = 0;  // 1-based number of the level the runner last started; 0 before any
    int32_t enemiesAlive = 0; // the living enemies the level runner counts for that level
};

// The gameplay scene's answer, or none outside it (no gameplay root, progression or runner).
std::optional<LevelInPlay> QueryLevelInPlay();

} // namespace game
