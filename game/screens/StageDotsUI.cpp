/*
 * Shows and tints the dot row. Set the unlocked count before the active index, because hidden dots
 * are not coloured.
 */
#include "game/screens/StageDotsUI.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace game {

void StageDotsUI::SetUnlockedCount(int32_t unlockedCount)
{
    // With five dots, 7 shows all five and -2 shows none.
    const int32_t shown = std::clamp(unlockedCount, 0, static_cast<int32_t>(dots.size()));
    for (std::size_t i = 0; i < dots.size(); ++i)
        if (StageDotUI* dot = dots[i].Get()) dot->SetVisible(static_cast<int32_t>(i) < shown);
}

void StageDotsUI::SetActiveIndex(int32_t index)
{
    for (std::size_t i = 0; i < dots.size(); ++i) {
        StageDotUI* dot = dots[i].Get();
        if (dot != nullptr && dot->gameObject().ActiveSelf()) dot->SetActiveState(static_cast<int32_t>(i) == index);
    }
}

} // namespace game
