// The developer aids in the real game: in a debug build the number keys change the squad's gun and
// Space damages every enemy; in a release build neither key does anything and no aid is placed.

#include <map>
#include <vector>

#include "e2e/GameplayFixture.h"
#include "engine/platform/DeviceInfo.h"
#include "game/combat/DebugDamageTester.h"
#include "game/combat/SquadWeaponManager.h"
#include "game/combat/WeaponChangeTester.h"
#include "game/scenes/GameContent.h"

namespace game::e2e {
namespace {

// Boots the real game once as a debug build and once as a release build, and presses the same keys
// in both. BootAs sets the process-wide device information before the game starts, Press injects a
// key and runs two frames, and the test compares gun and enemy health before and after. In the
// release pass the same steps must leave both unchanged.
class DeveloperAidsTest : public GameplayFixture {
protected:
    void TearDown() override
    {
        // The game is torn down under the build type it was booted with; the reset then keeps that
        // choice from leaking into the next test.
        GameplayFixture::TearDown();
        engine::DeviceInfo::ResetCurrent();
    }

    void BootAs(bool debugBuild)
    {
        engine::DeviceInfo info = engine::DeviceInfo::DesktopDefaults();
        info.isDebugBuild = debugBuild;
        // Has to come before Boot, since the aids are placed or left out as the game is set up.
        engine::DeviceInfo::SetCurrent(info);
        Boot();
    }

    void Press(engine::Key key)
    {
        // Down and up are injected before any frame runs, so this is one short press and not a key
        // held over both frames.
        world->System<engine::Input>().InjectKeyDown(key);
        world->System<engine::Input>().InjectKeyUp(key);
        Step(2, Frame);
    }

    // The gun keys: every WeaponChangeTester of the gameplay root's aids object, none without it.
    std::vector<WeaponChangeTester*> GunKeys() const
    {
        const engine::Transform* aids = Root().transform().Find("DeveloperAids");
        return aids != nullptr ? aids->gameObject().GetComponents<WeaponChangeTester>() : std::vector<WeaponChangeTester*>{};
    }
};

TEST_F(DeveloperAidsTest, InADebugBuildTheKeysChangeTheGunAndDamageEveryEnemyAndInAReleaseBuildNothing)
{
    for (const bool debugBuild : {true, false}) {
        SCOPED_TRACE(debugBuild ? "debug build" : "release build");
        // A fresh world for each pass, so no aid placed by the debug build is left for the release
        // build to find.
        world = std::make_unique<engine::World>();
        BootAs(debugBuild);
        const RecordTable<WeaponConfig>& weapons = GameContent::Current()->Weapons();
        // The second number key selects entry 1, which exists only if there are at least two
        // weapons.
        ASSERT_GE(weapons.Count(), 2);
        ASSERT_TRUE(StepUntil([this] { return LivingMembers().size() == 3 && !LivingEnemies().empty(); }, 10))
            << "the squad stands and the first enemies march, the fight not yet started";
        EXPECT_EQ(GunKeys().size(), debugBuild ? static_cast<std::size_t>(weapons.Count()) : 0u);

        SquadWeaponManager& squadGun = *SquadWeaponManager::Instance();
        WeaponConfig* const startingGun = squadGun.CurrentWeaponConfig();
        // The squad starts with entry 0, so a switch to entry 1 is a visible change.
        ASSERT_EQ(startingGun, weapons.At(0));
        Press(engine::Key::Alpha2);
        EXPECT_EQ(squadGun.CurrentWeaponConfig(), debugBuild ? weapons.At(1) : startingGun);

        // Remembers the enemies alive before the key press; any that appear during its frames are
        // left out of the comparison.
        std::map<EnemyHealth*, int32_t> before;
        for (EnemyHealth* enemy : LivingEnemies()) {
            before[enemy] = enemy->CurrentHealth();
            EXPECT_EQ(enemy->gameObject().GetComponent<DebugDamageTester>() != nullptr, debugBuild);
        }
        Press(engine::Key::Space);
        // Exactly one hit of 10 is expected in the debug build: an enemy at 30 must end at 20. A
        // key counted in both frames would give 10 instead.
        for (const auto& [enemy, health] : before) EXPECT_EQ(enemy->CurrentHealth(), debugBuild ? health - 10 : health);
        // The key presses must work with fully wired aids, so neither tester may have complained
        // about something it lacks.
        EXPECT_FALSE(Logged("WeaponChangeTester missing references.", engine::LogLevel::Warning));
        EXPECT_FALSE(Logged("DebugDamageTester requires", engine::LogLevel::Warning));
    }
}

} // namespace
} // namespace game::e2e
