/*
 * Registers gun templates built in three ways and checks which warnings the registration logs.
 * Each case clears the captured log, registers under the one shared key, and then expects the
 * template to be in the library and the fixture's World to be still current and empty. A gun
 * without a fire point is reported but registered all the same.
 */
#include "game/combat/GunVisual.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/Template.h"
#include "support/WorldFixture.h"

namespace game {
namespace {

class GunVisualTest : public testing_support::WorldFixture {
protected:
    void TearDown() override
    {
        // The library is reached through static calls, not through the World, so a key left in it
        // would still be there for the next test.
        engine::TemplateLibrary::Unregister(key);
        WorldFixture::TearDown();
    }

    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> out;
        for (const auto& line : logLines)
            if (line.level == engine::LogLevel::Warning) out.push_back(line.text);
        return out;
    }

    const engine::AssetKey key{"test/gun-visual/gun"};
};

// The check runs once, at registration, on a copy that leaves nothing in the game's World.
TEST_F(GunVisualTest, RegisteringAGunTemplateChecksItsFirePoint)
{
    struct Case {
        const char* name;
        engine::ObjectBuilder build;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"a fire point at the muzzle",
         [](engine::GameObject& root) {
             engine::GameObject& muzzle = root.world().CreateObject("Muzzle", &root.transform());
             root.AddComponent<GunVisual>().firePoint = &muzzle;
         },
         {}},
        {"no fire point", [](engine::GameObject& root) { root.AddComponent<GunVisual>(); },
         {"GunVisual on Carbine is missing a firePoint reference."}},
        {"no GunVisual at all: the equip reports it", [](engine::GameObject&) {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Warnings() reads the whole captured log: without this, the warning of the second case
        // would turn up again in the third, which expects none.
        logLines.clear();
        RegisterGunTemplate(key, c.build, "Carbine");
        EXPECT_EQ(Warnings(), c.warnings);
        EXPECT_TRUE(engine::TemplateLibrary::Contains(key));
        EXPECT_EQ(engine::World::Current(), world.get());
        EXPECT_EQ(world->ObjectCount(), 0u);
    }
}

} // namespace
} // namespace game
