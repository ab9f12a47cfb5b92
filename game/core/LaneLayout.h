#pragma once
// The anchor points of the three lanes, at which the level runner places pickups, gates and
// enemies. An anchor gives a world position and rotation. The arrays may be of any length and
// need not be equally long; the index into a lane's array is the LaneSlot value.

#include <cstdint>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/core/Enums.h"

namespace game {

class LaneLayout : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> leftLaneSlots;   // LaneId::Left
    std::vector<engine::Ref<engine::GameObject>> centerLaneSlots; // LaneId::Center
    std::vector<engine::Ref<engine::GameObject>> rightLaneSlots;  // LaneId::Right

    // The anchor at `index` of `lane`'s array, or nullptr for a lane outside the enum, an index
    // outside the array, or an anchor that is unset or destroyed. Valid for this frame.
    engine::GameObject* GetSlot(LaneId lane, int32_t index) const;

private:
    // The array of `lane`, or nullptr for a value outside the enum.
    const std::vector<engine::Ref<engine::GameObject>>* Slots(LaneId lane) const;
};

} // namespace game
