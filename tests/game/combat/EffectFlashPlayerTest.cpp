/*
 * Plays effect flashes through the static CombatEffects entry point and checks how the flash
 * player in the world loads, shows and reuses them. A flash sits under the player itself or under
 * the gun it was played on, and returns to an idle list when its lifetime ends or the gun is
 * switched off. Without a player, calls do nothing. Most tests make loads complete inside the
 * call, so a flash is there as soon as Play returns.
 */
#include "game/combat/EffectFlashPlayer.h"

#include <gtest/gtest.h>

#include "WeaponTestFixture.h"
#include "game/combat/CombatEffects.h"

namespace game::weapontest {
namespace {

// Shown reads each child's own active flag, not its parent's, so a flash left switched on under a
// hidden gun still counts.
class EffectFlashPlayerTest : public WeaponFixture {
protected:
    // The flash objects shown now under `parent`.
    static int Shown(const engine::GameObject& parent)
    {
        int n = 0;
        for (engine::Transform* child : parent.transform().Children())
            if (child->gameObject().ActiveSelf()) ++n;
        return n;
    }
};

TEST_F(EffectFlashPlayerTest, NothingPlaysWithoutAFlashPlayer)
{
    EXPECT_FALSE(CombatEffects::IsAvailable());
    CombatEffects::Play(muzzleKey, {}, {}, 1, nullptr); // harmless
    MakeFlashes();
    EXPECT_TRUE(CombatEffects::IsAvailable());
}

TEST_F(EffectFlashPlayerTest, FirstPlayLoadsLaterPlaysShowAtOnce)
{
    EffectFlashPlayer& flashes = MakeFlashes();
    CombatEffects::Play(muzzleKey, {1, 2, 3}, {}, 0.5f, nullptr);
    EXPECT_EQ(flashes.PlayingCount(), 0u); // the template is on its way
    Step();
    // The first request is dropped, not shown late: if it had appeared once the template arrived,
    // two flashes would be playing here.
    CombatEffects::Play(muzzleKey, {1, 2, 3}, {}, 0.5f, nullptr);
    ASSERT_EQ(flashes.PlayingCount(), 1u);
    EXPECT_EQ(Shown(flashes.gameObject()), 1);
    EXPECT_EQ(flashes.transform().GetChild(0)->GetPosition(), engine::Vector3(1, 2, 3));
    // Two plays share one load, and its handle stays held for later flashes.
    EXPECT_EQ(assets().OutstandingHandles(muzzleKey), 1u);
}

TEST_F(EffectFlashPlayerTest, FlashGoesBackAfterItsLifetimeAndIsReused)
{
    assets().SetCompleteInsideCall(true);
    EffectFlashPlayer& flashes = MakeFlashes();
    CombatEffects::Play(impactKey, {}, {}, 0.5f, nullptr);
    engine::GameObject* first = &flashes.transform().GetChild(0)->gameObject();
    Step(1, 0.25);
    EXPECT_EQ(flashes.PlayingCount(), 1u);
    // 0.25 + 0.25 s reaches the lifetime of 0.5 s exactly, and that is enough to end the flash.
    Step(1, 0.25);
    EXPECT_EQ(flashes.PlayingCount(), 0u);
    EXPECT_FALSE(first->ActiveSelf());
    EXPECT_EQ(flashes.IdleCount(impactKey), 1u);

    CombatEffects::Play(impactKey, {}, {}, 0.5f, nullptr);
    EXPECT_TRUE(first->ActiveSelf());
    // The same object is shown again, so the child count stays at one.
    EXPECT_EQ(flashes.transform().ChildCount(), 1u);
}

TEST_F(EffectFlashPlayerTest, ZeroLifetimeStaysUp)
{
    assets().SetCompleteInsideCall(true);
    EffectFlashPlayer& flashes = MakeFlashes();
    CombatEffects::Play(impactKey, {}, {}, 0, nullptr);
    // Five seconds in all: a lifetime of 0 means no time limit, not an immediate end.
    Step(20, 0.25);
    EXPECT_EQ(flashes.PlayingCount(), 1u);
}

TEST_F(EffectFlashPlayerTest, InactiveParentShowsNothing)
{
    assets().SetCompleteInsideCall(true);
    EffectFlashPlayer& flashes = MakeFlashes();
    engine::GameObject& gun = MakeFirePoint();
    gun.SetActive(false);
    CombatEffects::Play(muzzleKey, {}, {}, 1, &gun);
    EXPECT_EQ(flashes.PlayingCount(), 0u);
    // The flash object is still made, but goes straight to the idle list, ready for the next play.
    EXPECT_EQ(flashes.IdleCount(muzzleKey), 1u);
    EXPECT_EQ(gun.transform().ChildCount(), 0u);
}

TEST_F(EffectFlashPlayerTest, FlashOnAGunPutAwayComesBackAtOnce)
{
    assets().SetCompleteInsideCall(true);
    EffectFlashPlayer& flashes = MakeFlashes();
    engine::GameObject& gun = MakeFirePoint();
    CombatEffects::Play(muzzleKey, {}, {}, 5, &gun);
    ASSERT_EQ(Shown(gun), 1);
    gun.SetActive(false);
    // The lifetime of 5 s is far from over, so it is the gun being switched off that ends the
    // flash in this frame.
    Step();
    EXPECT_EQ(flashes.PlayingCount(), 0u);
    gun.SetActive(true);
    EXPECT_EQ(Shown(gun), 0); // not seen on the gun when it is taken out again
    EXPECT_EQ(flashes.IdleCount(muzzleKey), 1u);
}

TEST_F(EffectFlashPlayerTest, DestroyedPlayerTakesFlashesUnderGunsAndItsLoads)
{
    assets().SetCompleteInsideCall(true);
    EffectFlashPlayer& flashes = MakeFlashes();
    engine::GameObject& gun = MakeFirePoint();
    CombatEffects::Play(muzzleKey, {}, {}, 5, &gun);
    world->Destroy(flashes.gameObject());
    Step();
    // This flash hangs under the gun and would outlive the player's own children, so the player
    // must remove it itself and release its loads.
    EXPECT_EQ(gun.transform().ChildCount(), 0u);
    EXPECT_EQ(assets().OutstandingHandles(), 0u);
    EXPECT_FALSE(CombatEffects::IsAvailable());
}

} // namespace
} // namespace game::weapontest
