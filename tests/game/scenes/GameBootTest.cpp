// Booting the game: what a good content folder gives, and what each kind of bad one says.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/assets/Template.h"
#include "game/combat/GunAnimationSets.h"
#include "game/core/GameManager.h"
#include "game/core/LevelController.h"
#include "game/core/LevelProgressionManager.h"
#include "game/scenes/GameBoot.h"
#include "game/scenes/GameContent.h"
#include "game/scenes/GameplayScene.h"
#include "game/scenes/Templates.h"
#include "game/screens/MainMenuManager.h"
#include "support/WorldFixture.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// Runs BootGame on good and spoilt content and checks its result, the scene it opens and the
// content left as current. The options are a content folder, a first scene and a level run; left
// empty, they give the shipped content and the main menu. Cases that spoil content edit a copy
// under the data folder and boot it in a World of their own, so a refusal can be checked for
// leaving no scene or object behind.
class GameBootTest : public testing_support::WorldFixture {
protected:
    // A copy of the shipped content that a case may spoil.
    fs::path CopyContent()
    {
        const fs::path copy = dataFolder / "content";
        // This copy does not overwrite and throws on a file that already exists, so a case that
        // copies more than once must remove the folder first.
        fs::copy(SQUADLANES_CONTENT_DIR, copy, fs::copy_options::recursive);
        return copy;
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // boot reads it.
    static void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::trunc) << text; }
    static void Replace(const fs::path& file, const std::string& from, const std::string& to)
    {
        std::ifstream in(file);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t at = text.find(from);
        // A fatal assertion leaves this helper but not the test that called it. It makes a case
        // fail by name when the shipped content no longer holds the text to be spoilt.
        ASSERT_NE(at, std::string::npos) << from << " is not in " << file;
        text.replace(at, from.size(), to);
        Write(file, text);
    }
};

TEST_F(GameBootTest, ShippedContentBootsIntoTheMainMenu)
{
    const BootResult result = BootGame(*world, {});
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.error.empty());
    EXPECT_EQ(world->Scenes().ActiveSceneName(), "MainMenu");
    EXPECT_NE(world->FindObjectOfType<MainMenuManager>(), nullptr) << "the scene is built inside the boot, before the first frame";
    EXPECT_EQ(GameManager::Instance(), nullptr);
    ASSERT_NE(GameContent::Current(), nullptr);
    EXPECT_EQ(GameContent::Current()->Levels().Count(), 20);
    EXPECT_TRUE(templates::MissingTemplateKeys(*GameContent::Current()).empty());
    // Some frames run first, so that errors from the scene's early updates are caught as well as
    // those of the boot.
    Step(5);
    EXPECT_FALSE(Logged("", engine::LogLevel::Error));
}

TEST_F(GameBootTest, ALevelRunStartsItsFirstLevelAndOneOutsideTheContentIsRefused)
{
    // Level runs count from 0 while messages count from 1: index 19 is level 20.
    ASSERT_TRUE(BootGame(*world, {{}, GameplaySceneName, LevelRun::Of(19, 19)}).ok) << "the last shipped level";
    Step(3);
    const LevelController* runner = world->FindObjectOfType<LevelController>();
    ASSERT_NE(runner, nullptr);
    EXPECT_EQ(runner->CurrentConfig(), GameContent::Current()->Levels().At(19));

    // Indexes on the left, numbers as the player reads them on the right: {19, 20} asks for levels
    // 20 to 21, and 21 is the missing one; {-1, 2} reads as 0-3; {5, 4} runs backwards as 6-5.
    const struct {
        int32_t first, last;
        const char* says;
    } refused[] = {
        {19, 20, "there is no level 21: the content has levels 1 to 20"},
        {999, 999, "there is no level 1000"},
        {-1, 2, "the level run 0-3 is not a range of levels from 1 up"},
        {5, 4, "the level run 6-5 is not a range of levels from 1 up"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.says);
        engine::World fresh;
        const BootResult result = BootGame(fresh, {{}, {}, LevelRun::Of(c.first, c.last)});
        EXPECT_FALSE(result.ok);
        // Tells a refused run apart from the other ways a boot can fail.
        EXPECT_TRUE(result.levelRunRefused);
        EXPECT_NE(result.error.find(c.says), std::string::npos) << result.error;
        EXPECT_TRUE(fresh.Scenes().ActiveSceneName().empty()) << "nothing plays";
    }
}

TEST_F(GameBootTest, EveryKeyTheContentReadmeListsIsRegistered)
{
    ASSERT_TRUE(BootGame(*world, {}).ok);
    std::ifstream readme(fs::path(SQUADLANES_CONTENT_DIR) / "README.md");
    int keys = 0;
    bool inKeyTable = false;
    for (std::string line; std::getline(readme, line);) {
        // A section heading switches the flag on or off, so rows of tables in other sections are
        // not taken for keys.
        if (line.rfind("## ", 0) == 0) inKeyTable = line.find("Asset keys") != std::string::npos;
        // Rows of the key table: | `enemy/zombie` | enemyGroupPrefabs, ... |
        if (!inKeyTable || line.rfind("| `", 0) != 0) continue;
        // The key starts after the three characters of the row's opening and runs to the next
        // backtick. For enemy/zombie that backtick is at 15, so the length is 15 - 3 = 12.
        const std::string key = line.substr(3, line.find('`', 3) - 3);
        ++keys;
        // Animator keys are looked up among the gun animation sets, the others in the template
        // library.
        if (key.rfind("animator/", 0) == 0)
            EXPECT_NE(GunAnimationSets::Find(engine::AssetKey(key)), nullptr) << key;
        else
            EXPECT_TRUE(engine::TemplateLibrary::Contains(engine::AssetKey(key))) << key;
    }
    // Without this a renamed heading or a changed row format would find no keys and the test would
    // pass having checked nothing.
    EXPECT_GT(keys, 30);
}

TEST_F(GameBootTest, BadContentStopsTheBootWithTheFirstProblems)
{
    // The spoilers capture nothing, which lets them be plain function pointers; they get the
    // folder as an argument. The first case breaks the JSON itself. The next three keep it well
    // formed but name something that does not exist, so parsing alone would not stop them.
    const struct {
        const char* name;
        void (*spoil)(const fs::path& content);
        const char* says;
    } cases[] = {
        {"malformed level", [](const fs::path& c) { Write(c / "levels" / "level_003.json", "{"); },
         "level_003.json: malformed JSON"},
        {"unknown weapon",
         [](const fs::path& c) { Replace(c / "weapons.json", "\"projectileConfig\": \"bullet\"", "\"projectileConfig\": \"laser\""); },
         "unknown projectile id \"laser\""},
        {"enemy without a template",
         [](const fs::path& c) { Replace(c / "levels" / "level_001.json", "enemy/zombie", "enemy/ghoul"); },
         "enemy/ghoul"},
        {"gun model without a template",
         [](const fs::path& c) { Replace(c / "weapons.json", "gun/rifle", "gun/laser"); }, "gun/laser"},
        {"no content at all", [](const fs::path& c) { fs::remove_all(c); }, "content folder not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dataFolder / "content");
        const fs::path content = CopyContent();
        c.spoil(content);
        engine::World fresh;
        const BootResult result = BootGame(fresh, {content, {}, {}});
        EXPECT_FALSE(result.ok);
        // Looked for inside the error, which may hold more text, such as further problems.
        EXPECT_NE(result.error.find(c.says), std::string::npos) << result.error;
        EXPECT_TRUE(fresh.Scenes().ActiveSceneName().empty()) << "no scene is loaded from bad content";
        EXPECT_EQ(fresh.ObjectCount(), 0u);
    }
}

TEST_F(GameBootTest, AFailedBootKeepsTheContentOfTheLastGoodOne)
{
    ASSERT_TRUE(BootGame(*world, {{}, GameplaySceneName, {}}).ok);
    ContentDatabase* good = GameContent::Current();
    // The two cases fail at different depths: a lone bracket cannot be parsed, while the unknown
    // enemy key sits in valid JSON. Neither may replace the current content.
    for (const char* spoil : {"[", "enemy/ghoul"}) {
        SCOPED_TRACE(spoil);
        fs::remove_all(dataFolder / "content");
        const fs::path content = CopyContent();
        if (std::string(spoil) == "[")
            Write(content / "stages.json", spoil);
        else
            Replace(content / "levels" / "level_002.json", "enemy/zombie", spoil);
        engine::World fresh;
        EXPECT_FALSE(BootGame(fresh, {content, {}, {}}).ok);
        // The same pointer, not merely equal content: the first World goes on using these records.
        EXPECT_EQ(GameContent::Current(), good);
    }
    Step(2); // the first World still plays on its records
    EXPECT_NE(GameManager::Instance(), nullptr);
}

TEST_F(GameBootTest, AnUnknownFirstSceneIsRefused)
{
    const BootResult result = BootGame(*world, {{}, "Nowhere", {}});
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("no scene named \"Nowhere\""), std::string::npos) << result.error;
    // The content is good here, so the scene name alone must stop the boot before an object is
    // made.
    EXPECT_EQ(world->ObjectCount(), 0u);
}

TEST_F(GameBootTest, GoingHomeOpensTheMainMenu)
{
    ASSERT_TRUE(BootGame(*world, {{}, GameplaySceneName, {}}).ok);
    Step();
    ASSERT_NE(GameManager::Instance(), nullptr);
    GameManager::Instance()->ReturnToMainMenu();
    Step(2);
    EXPECT_EQ(world->Scenes().ActiveSceneName(), "MainMenu");
    EXPECT_EQ(GameManager::Instance(), nullptr);
    EXPECT_NE(world->FindObjectOfType<MainMenuManager>(), nullptr);
    EXPECT_FALSE(Logged("", engine::LogLevel::Error));
}

} // namespace
} // namespace game
