/*
 * Drives the tester component through injected key presses and direct calls, then reads the
 * outcome from two places: the change requests on the hub and the warnings in the log. MakeTester
 * builds the member, and Press or Step runs the frames in which the component sees the key. The
 * fixture's notices collect the requests, so no pool or gun model is needed.
 */
#include "game/combat/WeaponChangeTester.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WeaponTestFixture.h"
#include "engine/input/Input.h"
#include "game/combat/PlayerWeaponHandler.h"

namespace game::weapontest {
namespace {

class WeaponChangeTesterTest : public WeaponFixture {
protected:
    // With withHandler false the handler still sits on the same object; only the tester's
    // reference to it stays unset.
    WeaponChangeTester& MakeTester(bool withHandler, WeaponConfig* weapon)
    {
        engine::GameObject& member = world->CreateObject("Member");
        PlayerWeaponHandler& handler = member.AddComponent<PlayerWeaponHandler>();
        WeaponChangeTester& tester = member.AddComponent<WeaponChangeTester>();
        if (withHandler) tester.weaponHandler = &handler;
        tester.weaponToEquip = weapon;
        tester.equipKey = engine::Key::Alpha2;
        return tester;
    }

    // Runs one frame with the key down and one after its release, so the key is up again before
    // the next call.
    void Press(engine::Key key)
    {
        world->System<engine::Input>().InjectKeyDown(key);
        Step();
        world->System<engine::Input>().InjectKeyUp(key);
        Step();
    }

    int MissingReferenceWarnings() const
    {
        int n = 0;
        for (const auto& line : logLines)
            if (line.level == engine::LogLevel::Warning && line.text == "WeaponChangeTester missing references.") ++n;
        return n;
    }
};

TEST_F(WeaponChangeTesterTest, ItsKeyAsksTheSquadForItsGunThroughTheMember)
{
    MakeTester(true, &rifle);
    Press(engine::Key::Alpha1);
    EXPECT_TRUE(notices->changeRequested.empty()) << "another key does nothing";

    world->System<engine::Input>().InjectKeyDown(engine::Key::Alpha2);
    Step(3); // held: it asks once, on the frame the key went down
    EXPECT_EQ(notices->changeRequested, std::vector<WeaponConfig*>{&rifle});
    EXPECT_EQ(MissingReferenceWarnings(), 0);
}

TEST_F(WeaponChangeTesterTest, WithoutAMemberOrAGunItWarnsAndAsksNothing)
{
    struct Case {
        const char* name;
        bool withHandler;
        WeaponConfig* weapon;
    };
    for (const Case& c : {Case{"no member", false, &rifle}, Case{"no gun", true, nullptr}}) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's member and log lines, so the 2 warnings counted below are
        // this case's own: one from the key press, one from the direct call.
        DestroyEverything();
        logLines.clear();
        WeaponChangeTester& tester = MakeTester(c.withHandler, c.weapon);
        Press(engine::Key::Alpha2);
        tester.EquipWeapon(); // as a button would
        EXPECT_EQ(MissingReferenceWarnings(), 2);
        EXPECT_TRUE(notices->changeRequested.empty());
    }
}

} // namespace
} // namespace game::weapontest
