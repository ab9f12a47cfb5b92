#pragma once
// The row of stage dots in the main menu's header: one dot per stage, shown up to the stage
// reached, the current one coloured active.

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/screens/StageDotUI.h"

namespace game {

class StageDotsUI : public engine::Component {
public:
    std::vector<engine::Ref<StageDotUI>> dots; // in stage order; absent entries are skipped

    // Shows the dots whose index is below clamp(unlockedCount, 0, dot count) and hides the rest.
    void SetUnlockedCount(int32_t unlockedCount);
    // Colours every shown dot: active for `index`, inactive for the others.
    void SetActiveIndex(int32_t index);
};

} // namespace game
