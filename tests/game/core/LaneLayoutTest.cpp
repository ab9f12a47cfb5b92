/*
 * Checks that LaneLayout::GetSlot returns the anchor object for a lane and index, and null
 * whenever there is none to give. The layout is filled with lanes of different lengths, an unset
 * element and a destroyed one, then queried from a table that also holds invalid lanes and
 * indices.
 */
#include "game/core/LaneLayout.h"

#include "support/WorldFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game {
namespace {

class LaneLayoutTest : public testing_support::WorldFixture {
protected:
    // Returns a handle that does not own the object; the world does.
    engine::Ref<engine::GameObject> Anchor(const std::string& name) { return &world->CreateObject(name); }
};

TEST_F(LaneLayoutTest, GetSlotGivesTheAnchorOrNone)
{
    LaneLayout& layout = world->CreateObject("lanes").AddComponent<LaneLayout>();
    layout.leftLaneSlots = {Anchor("L0")}; // lanes need not be equally long
    layout.centerLaneSlots = {Anchor("C0"), Anchor("C1"), Anchor("C2")};
    layout.rightLaneSlots = {Anchor("R0"), nullptr, Anchor("R2")};
    engine::GameObject& doomed = world->CreateObject("C3");
    // After the Step the element still takes up index 3 but refers to nothing. This is a different
    // case from an index past the end.
    layout.centerLaneSlots.push_back(&doomed);
    world->Destroy(doomed);
    Step();

    struct Case {
        LaneId lane;
        int32_t index;
        const char* expected; // anchor name, or nullptr for none
    };
    const Case cases[] = {
        {LaneId::Center, 0, "C0"},
        {LaneId::Center, 2, "C2"},
        {LaneId::Left, 0, "L0"},
        {LaneId::Right, 2, "R2"},
        {LaneId::Right, 3, nullptr},             // past the end
        {LaneId::Left, 1, nullptr},              // past the end of the shorter lane
        {LaneId::Center, -1, nullptr},           // below 0
        {LaneId::Right, 1, nullptr},             // unset element
        {LaneId::Center, 3, nullptr},            // destroyed element
        {static_cast<LaneId>(5), 0, nullptr},    // not a lane
        {static_cast<LaneId>(-1), 0, nullptr},   // not a lane
    };
    for (const Case& c : cases) {
        engine::GameObject* slot = layout.GetSlot(c.lane, c.index);
        // Built before the checks so that a failure names its case. ToString also has to cope with
        // the invalid lane values in the table.
        const std::string what = ToString(c.lane) + "[" + std::to_string(c.index) + "]";
        if (c.expected == nullptr) {
            EXPECT_EQ(slot, nullptr) << what;
        } else {
            // The fatal form stops the test here, as the next line reads through the pointer.
            ASSERT_NE(slot, nullptr) << what;
            EXPECT_EQ(slot->name, c.expected) << what;
        }
    }
}

TEST_F(LaneLayoutTest, AnEmptyLaneHasNoSlots)
{
    LaneLayout& layout = world->CreateObject("lanes").AddComponent<LaneLayout>();
    layout.centerLaneSlots = {Anchor("C0")};
    // Index 0 is already out of range in an empty lane, and a filled neighbour must not be used in
    // its place.
    for (LaneId lane : {LaneId::Left, LaneId::Right}) EXPECT_EQ(layout.GetSlot(lane, 0), nullptr) << ToString(lane);
    EXPECT_NE(layout.GetSlot(LaneId::Center, 0), nullptr);
}

} // namespace
} // namespace game
