// The whole road from the main menu, as a player walks it with a finger: buy a fighter on the
// squad panel and put them in the squad, pick level 1 from the list, win it, claim into level 2,
// change the sound settings on the pause panel, go home, and find everything again after a restart.

#include "e2e/GameplayFixture.h"

#include <string>

#include "engine/ui/Selectable.h"
#include "game/core/GlobalConstants.h"
#include "game/scenes/GameplayScreens.h"
#include "game/scenes/MainMenuScene.h"
#include "game/scenes/SoundScreens.h"
#include "game/screens/LevelItemUI.h"
#include "game/screens/MainMenuManager.h"
#include "game/screens/MainMenuUIManager.h"
#include "game/screens/PlayerCardUI.h"
#include "game/screens/PlayerSelectionUIManager.h"
#include "game/squad/PlayerSquadManager.h"

namespace game::e2e {
namespace {

namespace names = screen_names;
namespace menu = menu_names;

// Leaves room for exactly one commando: 600 - 500 = 100 coins remain, too few for a second
// purchase at that price.
constexpr int32_t StartingCoins = 600;
constexpr int32_t CommandoPrice = 500; // content/characters.json

class MainMenuFlowTest : public GameplayFixture {
protected:
    // Boots with default options, unlike Boot(), which names the gameplay scene, so the game picks
    // its own opening screen. One second of frames is allowed for the play button to appear.
    void BootToMenu()
    {
        const BootResult result = BootGame(*world, {});
        ASSERT_TRUE(result.ok) << result.error;
        ASSERT_TRUE(StepUntil([this] { return Showing(menu::PlayButton); }, 1)) << "the game opens on the main menu";
    }
    // Looked up on every call, because the menu is torn down and built again between visits; a
    // reference kept across a scene change would dangle. Call it only while the menu is up.
    MainMenuUIManager& Screen() const { return *world->FindObjectOfType<MainMenuUIManager>(); }
    PlayerSelectionUIManager& SquadPanel() const { return *world->FindObjectOfType<PlayerSelectionUIManager>(true); }
    std::string Label(std::string_view name) const
    {
        const engine::GameObject* object = Widget(name);
        const auto* text = object != nullptr ? object->GetComponent<engine::Text>() : nullptr;
        return text != nullptr ? text->text : "<none>";
    }
    // Touches the centre of `button` (not found by name: cards and rows share their names).
    bool Press(const engine::Button* button)
    {
        if (button == nullptr || !button->IsInteractable()) return false;
        const engine::Vector2 centre = button->gameObject().GetComponent<engine::RectTransform>()->GetScreenRect().Center();
        engine::Input& input = world->System<engine::Input>();
        // The touch goes to a screen position, as in Tap(), not to the button itself. Both phases
        // are queued before the two frames that handle them.
        input.InjectTouch(0, engine::TouchPhase::Began, centre);
        input.InjectTouch(0, engine::TouchPhase::Ended, centre);
        Step(2, Frame);
        return true;
    }
    // Level indices are zero-based, so Row(0) is level 1. An inactive pooled row is passed over
    // even if its index matches; nullptr means no active row shows that level.
    LevelItemUI* Row(int32_t levelIndex) const
    {
        for (std::size_t slot = 0; slot < Screen().PoolSize(); ++slot)
            if (LevelItemUI* row = Screen().PoolRow(slot); row != nullptr && row->gameObject().ActiveInHierarchy() &&
                                                           row->LevelIndex() == levelIndex)
                return row;
        return nullptr;
    }
    PlayerCardUI& CardOf(const std::string& id) const { return *SquadPanel().CardFor(id); }
    std::vector<std::string> Selection() const { return PlayerSquadManager::Instance()->GetCurrentSelectionIds(); }
    // Needs the panel holding the slider to be open, since Widget() returns nullptr for an
    // inactive one and the result is dereferenced.
    engine::Slider& SliderNamed(std::string_view name) const { return *Widget(name)->GetComponent<engine::Slider>(); }
};

TEST_F(MainMenuFlowTest, FromTheMenuThroughAPurchaseTwoLevelsThePauseSettingsAndHomeToARestart)
{
    // Stored before the boot, so the menu comes up with these coins already on its label.
    engine::Prefs::Default().SetInt(GlobalConstants::PrefsCoins, StartingCoins);
    engine::Prefs::Default().Save();
    BootToMenu();
    EXPECT_EQ(Label(menu::CoinsLabel), std::to_string(StartingCoins));
    EXPECT_EQ(Label(menu::StageName), "Stage 1");
    ASSERT_NE(Row(0), nullptr);
    EXPECT_TRUE(Row(0)->currentRoot->ActiveSelf());
    EXPECT_TRUE(Row(1)->lockedRoot->ActiveSelf());

    // ---- the squad panel: buy the commando and swap him in for Cole ----
    ASSERT_TRUE(Tap(menu::SquadButton));
    ASSERT_TRUE(Showing(menu::SquadPanel));
    ASSERT_TRUE(Press(CardOf("commando").buyButton.Get()));
    EXPECT_EQ(Coins(), StartingCoins - CommandoPrice);
    EXPECT_EQ(Label(menu::CoinsLabel), std::to_string(StartingCoins - CommandoPrice)) << "the menu's coins follow";
    EXPECT_FALSE(CardOf("commando").buyButton->gameObject().ActiveSelf()) << "bought: no buy button any more";
    // The press itself succeeds, as the button is still interactable with three members selected;
    // the selection size on the next line is what shows that the fourth was refused.
    ASSERT_TRUE(Press(CardOf("commando").addButton.Get()));
    EXPECT_EQ(Selection().size(), 3u) << "a full squad takes no fourth";
    // Removing one member frees a place, and the commando then joins at the end. The comparison
    // below checks the order as well as the members.
    ASSERT_TRUE(Press(CardOf("soldier_c").removeButton.Get()));
    ASSERT_TRUE(Press(CardOf("commando").addButton.Get()));
    EXPECT_EQ(Selection(), (std::vector<std::string>{"soldier_a", "soldier_b", "commando"}));
    ASSERT_TRUE(Tap(menu::CloseSquadButton));
    EXPECT_FALSE(Showing(menu::SquadPanel));

    // ---- level 1 from the list, behind the overlay ----
    ASSERT_TRUE(Press(Row(0)->selectButton.Get()));
    // The recorder has counted since SetUp and the menu starts no level, so the first start brings
    // the count to 1.
    ASSERT_TRUE(StepUntil([this] { return recorder->counts.levelsStarted == 1; }, 3)) << "the list's tap plays level 1";
    EXPECT_EQ(world->Scenes().ActiveSceneName(), "Gameplay");
    ASSERT_TRUE(StepUntil([this] { return LivingMembers().size() == 3; }, 2));
    bool commandoFights = false;
    for (Player* member : LivingMembers()) commandoFights |= member->gameObject().name.find("Dex") != std::string::npos;
    EXPECT_TRUE(commandoFights) << "the bought fighter is in the squad";

    ASSERT_TRUE(Tap(names::FightButton));
    // Enemies are killed on each frame, so later arrivals die too. The helper accepts any win
    // since SetUp, which suits this first level of the test.
    ASSERT_TRUE(WinByKillingEveryEnemy(120));
    ASSERT_TRUE(StepUntil([this] { return Showing(names::ClaimButton); }, 3));
    // Kept as the reference for the menu label after going home and again after the restart; no
    // coins should change hands in between.
    const int32_t afterWin = Coins();
    EXPECT_GT(afterWin, StartingCoins - CommandoPrice) << "a first clear pays";
    ASSERT_TRUE(Tap(names::ClaimButton));
    ASSERT_TRUE(StepUntil([this] { return recorder->counts.levelsStarted == 2; }, 3));
    EXPECT_EQ(Progression().CurrentLevelIndex(), 1) << "the next level";

    // ---- the pause panel: settings kept by resume, then home ----
    ASSERT_TRUE(Tap(names::PauseButton));
    ASSERT_TRUE(Showing(names::PausePanel));
    // Only scaled time stops. Frames are still stepped, so the taps below work while the game is
    // paused.
    EXPECT_EQ(world->time().timeScale, 0.0f);
    // The two sliders get different values, so a mix-up between effects and music would show after
    // the restart.
    SliderNamed(names::SfxSlider).SetValue(3);
    SliderNamed(names::MusicSlider).SetValue(7);
    Widget(names::VibrationToggle)->GetComponent<engine::Toggle>()->SetIsOn(false);
    ASSERT_TRUE(Tap(names::ResumeButton));
    EXPECT_EQ(world->time().timeScale, 1.0f);
    ASSERT_TRUE(Tap(names::PauseButton));
    ASSERT_TRUE(Tap(names::PauseHomeButton));
    ASSERT_TRUE(StepUntil([this] { return Showing(menu::PlayButton); }, 3)) << "home is the main menu";
    // Home was pressed while time stood at 0; without this reset the menu would inherit the paused
    // clock.
    EXPECT_EQ(world->time().timeScale, 1.0f);
    EXPECT_EQ(Label(menu::CoinsLabel), std::to_string(afterWin));
    ASSERT_NE(Row(1), nullptr);
    EXPECT_TRUE(Row(1)->currentRoot->ActiveSelf()) << "level 2 is the frontier now";
    EXPECT_TRUE(Row(0)->completedRoot->ActiveSelf());

    // ---- a restart reads it all back ----
    world.reset();
    engine::Prefs::SetDefaultFile(PrefsFile());
    world = std::make_unique<engine::World>();
    BootToMenu();
    EXPECT_EQ(Label(menu::CoinsLabel), std::to_string(afterWin));
    EXPECT_TRUE(Row(1)->currentRoot->ActiveSelf());
    EXPECT_EQ(Selection(), (std::vector<std::string>{"soldier_a", "soldier_b", "commando"}));
    ASSERT_TRUE(Tap(menu::SquadButton));
    EXPECT_TRUE(CardOf("commando").inSquadRoot->ActiveSelf()) << "the stored squad, on the panel";
    ASSERT_TRUE(Tap(menu::CloseSquadButton));
    ASSERT_TRUE(Tap(menu::SettingsButton));
    // The menu's settings panel uses the same widget names as the pause panel, so the same helpers
    // read both.
    EXPECT_EQ(SliderNamed(names::SfxSlider).Value(), 3.0f);
    EXPECT_EQ(SliderNamed(names::MusicSlider).Value(), 7.0f);
    EXPECT_FALSE(Widget(names::VibrationToggle)->GetComponent<engine::Toggle>()->IsOn());
    const std::map<std::string, int> stored = StoredInts();
    EXPECT_EQ(stored.at(GlobalConstants::PrefsSfxVolume), 3);
    EXPECT_EQ(stored.at(GlobalConstants::PrefsMusicVolume), 7);
    // The toggle is stored as an integer. at() throws on a missing key, whereas operator[] would
    // yield 0 and pass unnoticed.
    EXPECT_EQ(stored.at(GlobalConstants::PrefsVibrationEnabled), 0);
    EXPECT_EQ(stored.at(GlobalConstants::PrefsHighestLevelUnlocked), 1);
    EXPECT_FALSE(Logged("", engine::LogLevel::Error));
}

TEST_F(MainMenuFlowTest, TheLevelListClipsItsRowsBelowTheHeader)
{
    BootToMenu();
    // The list's rect is the viewport its rows are clipped to.
    const engine::GameObject* list = Widget(menu::LevelList);
    ASSERT_NE(list, nullptr);
    // Screen y grows upward, so Max().y is the top edge of the list and Min().y below is the
    // bottom edge of each part above it.
    const float listTop = list->GetComponent<engine::RectTransform>()->GetScreenRect().Max().y;
    for (const char* part : {menu::Header, menu::StageName, menu::StageDots}) {
        const engine::GameObject* object = Widget(part);
        ASSERT_NE(object, nullptr) << part;
        // Strictly less: a list top at 1500 passes under a part ending at 1520, but touching edges
        // fail.
        EXPECT_LT(listTop, object->GetComponent<engine::RectTransform>()->GetScreenRect().Min().y)
            << part << ": a row at the top of the list would be drawn under it";
    }
}

} // namespace
} // namespace game::e2e
