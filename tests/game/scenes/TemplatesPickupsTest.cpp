// The shipped pickup templates as the levels place them: at a lane anchor facing the squad.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/physics/Collider.h"
#include "engine/visual/WorldLabel.h"
#include "game/core/IDamageable.h"
#include "game/powerups/BulletMultiplierGate.h"
#include "game/powerups/PowerupLane.h"
#include "game/powerups/PowerupMovement.h"
#include "game/powerups/ShootablePickup.h"
#include "game/scenes/GameBoot.h"
#include "game/scenes/SceneLayout.h"
#include "game/scenes/TemplatesPickups.h"
#include "support/WorldFixture.h"

namespace game {
namespace {

// Boots the whole game for each test and then places shipped pickups by key, turned as the levels
// turn them. The tests read the placed object's components, so they check the templates that
// BootGame registered from the content and not ones made up here.
class TemplatesPickupsTest : public testing_support::WorldFixture {
protected:
    void SetUp() override
    {
        // The base SetUp runs first because BootGame needs its world. A failed boot is fatal here,
        // and the test body is then skipped.
        WorldFixture::SetUp();
        const BootResult result = BootGame(*world, {});
        ASSERT_TRUE(result.ok) << result.error;
    }
    engine::GameObject& Place(const std::string& key, engine::Vector3 at = {0, 0, 20})
    {
        engine::GameObject* made = world->System<engine::Assets>().Instantiate(
            engine::TemplateLibrary::Find(engine::AssetKey(key)), at, layout::FacingSquad());
        // EXPECT and not ASSERT, because ASSERT returns without a value and would not compile in a
        // function that returns a reference.
        EXPECT_NE(made, nullptr) << key;
        return *made;
    }
};

TEST_F(TemplatesPickupsTest, ALanesFrontSlotIsNearestTheSquadAndTheRowGoesAway)
{
    const PowerupLane* lane = Place(templates::PowerupLaneKey.key).GetComponent<PowerupLane>();
    ASSERT_NE(lane, nullptr);
    ASSERT_EQ(lane->slots.size(), 3u);
    // Slot 0 must stand on the anchor at z = 20, and slots 1 and 2 one and two spacings further
    // out. The squad is on the side of smaller z, so a lane turned the wrong way would fail from
    // slot 1 on.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(lane->slots[i]->transform().GetPosition().z, 20.0f + layout::SlotSpacing * static_cast<float>(i));
}

TEST_F(TemplatesPickupsTest, ShootablePickupsCanBeHitAtGunHeightAndDriftTowardsTheSquad)
{
    for (const char* key : {"pickup/weapon", "pickup/bullet", "pickup/empty", "pickup/add_player", "pickup/bomb",
                            "pickup/fighter_jet"}) {
        SCOPED_TRACE(key);
        engine::GameObject& pickup = Place(key);
        const auto* counter = pickup.GetComponent<ShootablePickup>();
        ASSERT_NE(counter, nullptr);
        ASSERT_TRUE(counter->pointsLabel);
        // The label must be right from the start, before any shot has changed the points.
        EXPECT_EQ(counter->pointsLabel->text, std::to_string(counter->CurrentPoints()));
        std::vector<engine::BoxCollider*> triggers;
        // Searches the children too, as the trigger need not sit on the root. The parent lookup
        // below then shows that a hit on it reaches this very counter.
        pickup.GetComponentsInChildren(triggers);
        ASSERT_EQ(triggers.size(), 1u);
        // Centre plus half the height is the top edge: a box centred at 1 and 2 high reaches
        // exactly 2 and passes.
        EXPECT_GE(triggers[0]->center.y + triggers[0]->size.y * 0.5f, 2.0f) << "the squad's shots fly above 1 unit";
        EXPECT_EQ(triggers[0]->gameObject().GetComponentInParent<IDamageable>(), counter);
        const auto* drift = pickup.GetComponent<PowerupMovement>();
        ASSERT_NE(drift, nullptr);
        // For a direction of length one, a z below -0.99 leaves about 8 degrees of slant off the
        // straight way to the squad.
        EXPECT_LT(drift->MoveDirection().z, -0.99f);
    }
}

TEST_F(TemplatesPickupsTest, TheBulletGateShowsItsMultiplierAndItsTriggerEndsBeforeTheCopiesStart)
{
    engine::GameObject& gate = Place("pickup/bullet_multiplier_gate");
    const auto* multiplier = gate.GetComponent<BulletMultiplierGate>();
    ASSERT_NE(multiplier, nullptr);
    ASSERT_TRUE(multiplier->multiplierLabel);
    // Compared with the component's own number, so the content may change the multiplier as long
    // as the label follows.
    EXPECT_EQ(multiplier->multiplierLabel->text, "x" + std::to_string(multiplier->multiplier));
    const auto* trigger = gate.GetComponent<engine::BoxCollider>();
    ASSERT_NE(trigger, nullptr);
    // A copy starts spawnForwardOffset ahead of a projectile that touches the trigger: beyond the
    // trigger and a projectile's own reach (the heavy bullet's trigger is 0.42 across).
    EXPECT_GT(multiplier->spawnForwardOffset, trigger->size.z + 0.45f);
    EXPECT_EQ(gate.GetComponent<PowerupMovement>(), nullptr) << "a bullet gate stands where it is placed";
}

} // namespace
} // namespace game
