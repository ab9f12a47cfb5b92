/*
 * Resolves a lane and an index to an anchor, turning a failed lookup into nullptr.
 */
#include "game/core/LaneLayout.h"

namespace game {

const std::vector<engine::Ref<engine::GameObject>>* LaneLayout::Slots(LaneId lane) const
{
    switch (lane) {
    case LaneId::Left: return &leftLaneSlots;
    case LaneId::Center: return &centerLaneSlots;
    case LaneId::Right: return &rightLaneSlots;
    }
    return nullptr;
}

engine::GameObject* LaneLayout::GetSlot(LaneId lane, int32_t index) const
{
    const auto* slots = Slots(lane);
    // The null test must come first, because the size check dereferences slots; an empty array
    // rejects even index 0.
    if (slots == nullptr || index < 0 || static_cast<std::size_t>(index) >= slots->size()) return nullptr;
    return (*slots)[static_cast<std::size_t>(index)].Get();
}

} // namespace game
