#pragma once
// Developer aid: writes a chosen progress (current and highest unlocked level) into the store
// before its first frame, so a tester reaches any level without playing up to it. The menu has
// read the store at its creation already, so it shows the new progress the next time it opens.

#include <cstdint>

#include "engine/core/Component.h"

namespace game {

class MainMenuTestData : public engine::Component {
public:
    bool applyOnStart = false;        // Apply() before the first frame
    int32_t currentLevelIndex = 0;    // stored as "CurrentLevelIndex"
    int32_t highestUnlockedLevel = 0; // stored as "HighestLevelUnlocked"

    // Stores both values and saves.
    void Apply() const;

protected:
    void Start() override;
};

} // namespace game
