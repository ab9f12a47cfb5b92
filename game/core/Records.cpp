/*
 * Answers two lookups on the authored records: which member offsets serve a squad size, and where
 * a stage ends.
 */
#include "game/core/Records.h"

#include <algorithm>
#include <limits>

namespace game {

namespace {

bool IsEmpty(const SquadLayout& layout) { return layout.characterOffsets.empty(); }

} // namespace

const SquadLayout* SquadLayoutConfig::GetLayout(int32_t count) const
{
    // Start from the first usable entry: an empty first entry would leave nothing to compare with.
    const auto first = std::find_if(layouts.begin(), layouts.end(), [](const SquadLayout& l) { return !IsEmpty(l); });
    if (first == layouts.end()) return nullptr;

    const SquadLayout* choice = &*first;
    for (const SquadLayout& layout : layouts) {
        if (IsEmpty(layout)) continue;
        // The first entry of the exact size wins, whereas in the fallback below a later entry of
        // equal size replaces the choice.
        if (layout.characterCount == count) return &layout;
        if (layout.characterCount <= count && layout.characterCount >= choice->characterCount) choice = &layout;
    }
    return choice;
}

int32_t StageConfig::EndLevelIndex() const
{
    // Summed in 64 bits so large values cannot overflow; start 10 with 5 levels gives 14, with
    // none 9.
    const int64_t end = int64_t{startLevelIndex} + std::max(levelCount, int32_t{0}) - 1;
    return static_cast<int32_t>(std::clamp<int64_t>(end, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace game
