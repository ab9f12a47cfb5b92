/*
 * Checks that a squad member's effect component answers each kind of squad notice by starting the
 * one effect object assigned to it. Members are built with a probe in every slot, a notice is
 * raised on the static event hub, and the probes' start counts are compared with the expected
 * ones. Since creation already starts each probe once, counts begin at 1, not 0. The hub outlives
 * each test's World, so teardown also checks that no handler is left on it.
 */
#include "game/squad/PlayerVFX.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "game/core/EventManager.h"
#include "game/core/Records.h"
#include "support/WorldFixture.h"

namespace game {
namespace {

// Stands in for whatever an effect plays when it is switched on: counts its starts.
class EffectProbe : public engine::Component {
public:
    int starts = 0;

protected:
    // Runs on a change to enabled, so an effect that is already active has to be switched off and
    // on again to be counted once more.
    void OnEnable() override { ++starts; }
};

// The order must match the slots array in MakeMember, and SlotCount has to stay last because it
// serves as the array size.
enum Slot { AddClone, RemoveClone, WeaponChange, BulletChange, SlotCount };

struct Member {
    PlayerVFX* vfx = nullptr;
    std::array<EffectProbe*, SlotCount> effects{};

    std::array<int, SlotCount> Starts() const
    {
        std::array<int, SlotCount> n{};
        // A slot without a probe counts as 0, so a member made without effects yields zeros.
        for (int i = 0; i < SlotCount; ++i) n[i] = effects[i] ? effects[i]->starts : 0;
        return n;
    }
};

class PlayerVFXTest : public testing_support::WorldFixture {
protected:
    void TearDown() override
    {
        // The base teardown comes first: components that are still alive would rightly have
        // handlers on the hub.
        WorldFixture::TearDown();
        EXPECT_EQ(EventManager::TotalHandlerCount(), 0u) << "a handler stayed on the hub";
    }

    // A member with an effect object under it in every slot (each started once by its creation).
    Member MakeMember(const std::string& name, bool withEffects = true)
    {
        Member m;
        world->CreateObject(name, nullptr, [&](engine::GameObject& root) {
            m.vfx = &root.AddComponent<PlayerVFX>();
            if (!withEffects) return;
            engine::Ref<engine::GameObject>* slots[SlotCount] = {&m.vfx->addCloneEffect, &m.vfx->removeCloneEffect,
                                                                &m.vfx->weaponChangeEffect, &m.vfx->bulletChangeEffect};
            for (int i = 0; i < SlotCount; ++i) {
                engine::GameObject& effect = root.world().CreateObject(name + " effect " + std::to_string(i), &root.transform());
                m.effects[i] = &effect.AddComponent<EffectProbe>();
                *slots[i] = &effect;
            }
        });
        return m;
    }

    WeaponConfig weapon;
    ProjectileConfig bullet;
};

TEST_F(PlayerVFXTest, EachNoticePlaysItsEffectOnceAtEveryMember)
{
    struct Case {
        const char* name;
        std::function<void()> raise;
        Slot slot;
    };
    const Case cases[] = {
        {"clones added", [] { EventManager::TriggerClonesAdded(2); }, AddClone},
        {"clones removed", [] { EventManager::TriggerClonesRemoved(1); }, RemoveClone},
        {"gun changed", [this] { EventManager::TriggerWeaponChanged(&weapon); }, WeaponChange},
        {"bullet changed", [this] { EventManager::TriggerProjectileOverrideRequested(&bullet); }, BulletChange},
    };
    const std::vector<Member> squad = {MakeMember("A"), MakeMember("B"), MakeMember("C")};
    std::array<int, SlotCount> expected{1, 1, 1, 1};

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.raise();
        // Counts add up over the cases: after the second one {2,2,1,1} is expected, so a notice
        // that also starts a foreign slot fails here.
        ++expected[c.slot];
        for (const Member& m : squad) {
            EXPECT_EQ(m.Starts(), expected);
            EXPECT_TRUE(m.effects[c.slot]->gameObject().ActiveSelf());
        }
    }
}

TEST_F(PlayerVFXTest, EffectLeftSwitchedOffIsShownAgain)
{
    Member m = MakeMember("A");
    engine::GameObject& effect = m.effects[WeaponChange]->gameObject();
    effect.SetActive(false); // it finished and hid itself

    EventManager::TriggerWeaponChanged(&weapon);

    EXPECT_TRUE(effect.ActiveSelf());
    // One start from the creation and one from the notice.
    EXPECT_EQ(m.effects[WeaponChange]->starts, 2);
}

TEST_F(PlayerVFXTest, EmptyOrDestroyedSlotsAreSkippedSilently)
{
    MakeMember("Bare", false);
    Member gone = MakeMember("Gone");
    for (EffectProbe* probe : gone.effects) world->Destroy(probe->gameObject());
    // Lets the destruction take effect, after which the references in the slots read as empty; the
    // assertion below makes sure of it.
    Step();
    ASSERT_FALSE(gone.vfx->addCloneEffect);

    EventManager::TriggerClonesAdded(1);
    EventManager::TriggerClonesRemoved(1);
    EventManager::TriggerWeaponChanged(nullptr);
    EventManager::TriggerProjectileOverrideRequested(nullptr);

    // The streamed text is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(logLines.empty()) << logLines.front().text;
}

TEST_F(PlayerVFXTest, DisabledEffectsListenToNothingUntilEnabledAgain)
{
    Member m = MakeMember("A");
    m.vfx->SetEnabled(false);
    EventManager::TriggerClonesAdded(1);
    EXPECT_EQ(m.effects[AddClone]->starts, 1);

    m.vfx->SetEnabled(true);
    // The count goes from 1 to 2, not 3: the notice missed while disabled is not made up for.
    EventManager::TriggerClonesAdded(1);
    EXPECT_EQ(m.effects[AddClone]->starts, 2);
}

} // namespace
} // namespace game
