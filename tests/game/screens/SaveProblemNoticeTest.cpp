/*
 * Checks that a notice object follows the outcome of saving preferences: shown while the file
 * cannot be written, hidden once a save succeeds. Each test builds the label inactive, together
 * with the component that switches it, and runs frames after a save so the component can react.
 */
#include "game/screens/SaveProblemNotice.h"

#include <fstream>

#include "engine/platform/Prefs.h"
#include "support/WorldFixture.h"

namespace game {
namespace {

class SaveProblemNoticeTest : public testing_support::WorldFixture {
protected:
    engine::GameObject* Label() { return _label.Get(); }
    void Build()
    {
        engine::GameObject& label = world->CreateObject("SaveProblemNotice");
        label.SetActive(false);
        _label = &label;
        world->CreateObject("Screens").AddComponent<SaveProblemNotice>().notice = &label;
    }

private:
    engine::Ref<engine::GameObject> _label;
};

TEST_F(SaveProblemNoticeTest, ShownWhileSavesFailAndGoneOnceOneSucceeds)
{
    const auto blocked = dataFolder / "blocked";
    // A path below a regular file cannot be created, so saves to it fail until the test removes
    // that file. The temporary stream closes at the end of this statement.
    std::ofstream(blocked) << "a file where the data folder should be";
    engine::Prefs::SetDefaultFile(blocked / "prefs.json");
    Build();
    Step(2);
    EXPECT_TRUE(Label()->ActiveSelf()) << "a folder that cannot be written is said at once";

    engine::Prefs::Default().SetInt("Coins", 5);
    EXPECT_FALSE(engine::Prefs::Default().Save());
    Step();
    EXPECT_TRUE(Label()->ActiveSelf());

    std::filesystem::remove(blocked);
    EXPECT_TRUE(engine::Prefs::Default().Save());
    Step();
    EXPECT_FALSE(Label()->ActiveSelf());
}

TEST_F(SaveProblemNoticeTest, HiddenWhenSavingWorks)
{
    Build();
    engine::Prefs::Default().SetInt("Coins", 5);
    ASSERT_TRUE(engine::Prefs::Default().Save());
    Step(2);
    EXPECT_FALSE(Label()->ActiveSelf());
}

} // namespace
} // namespace game
