/*
 * Presses keys on an object that carries the debug damage tester and checks the damage that
 * reaches its damage target. The tester looks for that target when it is created, so the target
 * has to be added first; without one it warns and disables itself.
 */
#include "game/combat/DebugDamageTester.h"

#include <gtest/gtest.h>

#include <vector>

#include "WeaponTestFixture.h"
#include "engine/input/Input.h"

namespace game::weapontest {
namespace {

class DebugDamageTesterTest : public WeaponFixture {
protected:
    void Press(engine::Key key)
    {
        world->System<engine::Input>().InjectKeyDown(key);
        Step(2); // held over two frames: one press
        // The release needs its own frame, or a second press of the same key would look like one
        // long hold.
        world->System<engine::Input>().InjectKeyUp(key);
        Step();
    }
};

TEST_F(DebugDamageTesterTest, EachPressOfItsKeyDamagesItsOwnObjectOnce)
{
    struct Case {
        const char* name;
        bool defaults;
        std::vector<engine::Key> presses;
        std::vector<int> hits;
    };
    // In the last case Space comes first and must do nothing, as the key was changed to K; the
    // single hit of 3 shows the new amount too.
    const Case cases[] = {
        {"space deals 10 by default", true, {engine::Key::Space, engine::Key::Space}, {10, 10}},
        {"another key does nothing", true, {engine::Key::D}, {}},
        {"its own key and amount", false, {engine::Key::Space, engine::Key::K}, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DestroyEverything();
        engine::GameObject& target = world->CreateObject("Target");
        DamageTarget& damageable = target.AddComponent<DamageTarget>();
        DebugDamageTester& tester = target.AddComponent<DebugDamageTester>();
        if (!c.defaults) {
            tester.damageKey = engine::Key::K;
            tester.damageAmount = 3;
        }
        // Key and amount are set after the component exists, so they must be read at the press and
        // not at creation.
        for (engine::Key key : c.presses) Press(key);
        EXPECT_EQ(damageable.hits, c.hits);
    }
}

TEST_F(DebugDamageTesterTest, WithoutAnIDamageableItWarnsAtCreationAndSwitchesItselfOff)
{
    DebugDamageTester& tester = world->CreateObject("Scenery").AddComponent<DebugDamageTester>();
    EXPECT_TRUE(Logged("DebugDamageTester requires an IDamageable component.", engine::LogLevel::Warning));
    EXPECT_FALSE(tester.IsEnabled());

    // An IDamageable added later is not looked for: the tester stays off.
    DamageTarget& late = tester.gameObject().AddComponent<DamageTarget>();
    // The default key, which would deal damage if the tester were still on.
    Press(engine::Key::Space);
    EXPECT_TRUE(late.hits.empty());
}

} // namespace
} // namespace game::weapontest
