/*
 * Checks how templates are registered, found and dropped by key. The library is reached through
 * static calls, so its content would carry over from one test to the next; the fixture therefore
 * empties it both before and after each test. Templates already handed out are expected to outlive
 * changes to the library.
 */
#include "support/WorldFixture.h"

#include "engine/assets/Template.h"

using namespace engine;

namespace {

class TemplateTest : public testing_support::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        TemplateLibrary::Clear();
    }
    void TearDown() override
    {
        WorldFixture::TearDown();
        TemplateLibrary::Clear();
    }
};

TEST_F(TemplateTest, NameDefaultsToTheKeyAndEmptyKeysAreRefused)
{
    TemplateLibrary::Register(AssetKey("vfx/spark"), {});
    TemplateLibrary::Register(AssetKey("gun/rifle"), {}, "Rifle");
    // The refused key adds no entry, so three calls leave a count of 2.
    TemplateLibrary::Register(AssetKey(), {});
    EXPECT_TRUE(Logged("empty key", LogLevel::Error));
    EXPECT_EQ(TemplateLibrary::Count(), 2u);
    EXPECT_EQ(TemplateLibrary::Find(AssetKey("vfx/spark")).Name(), "vfx/spark");
    EXPECT_EQ(TemplateLibrary::Find(AssetKey("gun/rifle")).Name(), "Rifle");
    EXPECT_FALSE(TemplateLibrary::Find(AssetKey("gun/none")));
    EXPECT_TRUE(TemplateLibrary::Unregister(AssetKey("vfx/spark")));
    EXPECT_FALSE(TemplateLibrary::Unregister(AssetKey("vfx/spark")));
    EXPECT_FALSE(TemplateLibrary::Contains(AssetKey("vfx/spark")));
}

TEST_F(TemplateTest, AFoundTemplateKeepsItsBuilderWhenTheKeyIsReplacedOrCleared)
{
    const AssetKey key("gun/rifle");
    TemplateLibrary::Register(key, [](GameObject& root) { root.tag = "old"; });
    // Held in a local across the replacement and the Clear, so the builders run below come from
    // these two objects and not from a fresh lookup.
    const Template before = TemplateLibrary::Find(key);
    TemplateLibrary::Register(key, [](GameObject& root) { root.tag = "new"; });
    const Template after = TemplateLibrary::Find(key);
    TemplateLibrary::Clear();

    EXPECT_FALSE(before == after);
    GameObject& a = world->CreateObject("a", nullptr, before.Builder());
    GameObject& b = world->CreateObject("b", nullptr, after.Builder());
    EXPECT_EQ(a.tag, "old");
    EXPECT_EQ(b.tag, "new");
}

} // namespace
