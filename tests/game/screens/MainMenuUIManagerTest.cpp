/*
 * Checks the main menu as a whole: the header, stage dots, coin label, level list and the way from
 * a tap to the gameplay scene. The list reuses a small pool of rows, and the scroll position
 * decides which levels they are bound to. Rows are placed from the bottom up at a fixed step, so
 * moving to higher levels makes the content's y more negative. Building the list needs a valid row
 * step, a viewport with height and its references; if one is wrong, it logs an error and tries
 * again on later frames.
 */
#include "game/screens/MainMenuUIManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/core/EconomyManager.h"
#include "game/screens/MenuFixture.h"

namespace game {
namespace {

using menu_test::MenuFixture;

class MainMenuUIManagerTest : public MenuFixture {};

TEST_F(MainMenuUIManagerTest, AFreshInstallShowsLevelOneCurrentAndTheRestLocked)
{
    BuildMenu({{Stage("Meadow", 0, 10), Stage("Desert", 10, 10)}});
    Step();

    // Two stages of ten levels give 20 entries, numbered straight on across the stages.
    ASSERT_EQ(screen->LevelData().size(), 20u);
    for (const MainMenuUIManager::LevelItemData& row : screen->LevelData()) {
        SCOPED_TRACE(row.levelIndex);
        EXPECT_EQ(row.displayNumber, row.levelIndex + 1);
        EXPECT_EQ(row.isCurrent, row.levelIndex == 0);
        EXPECT_EQ(row.isLocked, row.levelIndex > 0);
    }
    const LevelItemUI* first = RowOf(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->levelNumberLabel->text, "1");
    EXPECT_TRUE(first->currentRoot->ActiveSelf());
    EXPECT_FALSE(first->completedRoot->ActiveSelf());
    EXPECT_EQ(stageLabel->text, "Meadow");
    EXPECT_TRUE(dots->dots[0]->gameObject().ActiveSelf());
    EXPECT_FALSE(dots->dots[1]->gameObject().ActiveSelf());
    EXPECT_EQ(dots->dots[0]->dotImage->color, dots->dots[0]->activeColor);
    EXPECT_TRUE(mainPanel->ActiveSelf());
    // Comparing the whole journal also shows that the notice comes once, after the click.
    EXPECT_EQ(journal, (std::vector<std::string>{"click", "menu shown"})) << "one click as the menu opens, then the notice";
}

TEST_F(MainMenuUIManagerTest, TheHeaderShowsTheStageOfTheHighestUnlockedLevel)
{
    // The current level 2 lies in Meadow and the highest level 13 in Desert, so the header can be
    // right only if it follows the highest.
    StoreProgress(2, 13);
    BuildMenu({{Stage("Meadow", 0, 10), nullptr, Stage("Desert", 10, 10)}});
    Step();
    EXPECT_EQ(stageLabel->text, "Desert") << "the empty entry adds no rows and keeps its place";
    EXPECT_EQ(screen->LevelData().size(), 20u);
    // Desert is entry 2 of the list with the empty one counted, so three dots are on and dot 2 is
    // the active one.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(dots->dots[i]->gameObject().ActiveSelf(), i < 3) << i;
    EXPECT_EQ(dots->dots[2]->dotImage->color, dots->dots[2]->activeColor);
    EXPECT_EQ(dots->dots[0]->dotImage->color, dots->dots[0]->inactiveColor);
}

TEST_F(MainMenuUIManagerTest, TheListHoldsOnlyThePoolWhateverTheNumberOfLevels)
{
    for (const int levels : {3, 30, 1000}) {
        SCOPED_TRACE(levels);
        // Tearing down and setting up by hand gives each level count a fresh fixture within one
        // test.
        TearDown();
        SetUp();
        BuildMenu({{Stage("Long", 0, levels)}});
        Step();
        // A 1,500-unit viewport at a 300-unit step: 5 visible + 1 + 2 x 4 buffer.
        EXPECT_EQ(screen->PoolSize(), 14u);
        // The content is as tall as the whole list, 300,000 units for 1000 levels, so scrolling
        // covers levels that have no row of their own yet.
        EXPECT_EQ(content->sizeDelta.y, 300.0f * static_cast<float>(levels));
        const std::size_t bound = std::min<std::size_t>(14, static_cast<std::size_t>(levels));
        EXPECT_EQ(BoundLevels().size(), bound) << "rows past the last level are switched off";
        // The list sets the rows' positions and the content's height itself; an active layout
        // group or size fitter would overwrite them.
        EXPECT_FALSE(content->gameObject().GetComponent<engine::VerticalLayoutGroup>()->IsEnabled());
        EXPECT_FALSE(content->gameObject().GetComponent<engine::ContentSizeFitter>()->IsEnabled());
    }
}

TEST_F(MainMenuUIManagerTest, ScrollingRebindsTheRowsOnlyWhenTheFirstVisibleRowChanges)
{
    BuildMenu({{Stage("Long", 0, 100)}});
    Step(2);
    ASSERT_EQ(screen->FirstVisibleIndex(), 0);
    EXPECT_EQ(RowOf(5)->RectTransform()->anchoredPosition.y, 1500.0f) << "level 0 is the lowest row";

    // Down by less than the buffer: still the first row.
    content->anchoredPosition.y = -1000;
    Step();
    // 1000 / 300 puts row 3 at the bottom of the viewport. Less the buffer of 4 that is -1, which
    // is clamped to 0, so nothing is rebound.
    EXPECT_EQ(screen->FirstVisibleIndex(), 0);
    // Past the buffer: the pool starts four rows below the first one on screen.
    content->anchoredPosition.y = -3050;
    Step();
    // 3050 / 300 gives row 10, less 4 makes 6. The 14 rows of the pool then hold levels 6 to 19.
    EXPECT_EQ(screen->FirstVisibleIndex(), 6);
    const std::vector<int32_t> bound = BoundLevels();
    ASSERT_EQ(bound.size(), 14u);
    EXPECT_EQ(bound.front(), 6);
    EXPECT_EQ(bound.back(), 19);
    EXPECT_EQ(RowOf(19)->RectTransform()->anchoredPosition.y, 300.0f * 19);
    // The end of the list: the first row is clamped to the last one; the rows beyond go dark.
    content->anchoredPosition.y = -40000;
    Step();
    // 40000 / 300 gives 133, less 4 makes 129, which is clamped to the last level, 99. The other
    // 13 rows have no level to show.
    EXPECT_EQ(screen->FirstVisibleIndex(), 99);
    EXPECT_EQ(BoundLevels(), (std::vector<int32_t>{99}));
}

TEST_F(MainMenuUIManagerTest, TheListFocusesTheCurrentLevelNearTheBottomOfTheViewport)
{
    // The content moves down by 300 x (level - 1), kept between 0 and the list's height less the
    // viewport: 300 x 30 - 1,500 = 7,500. Level 29 would need 8,400 and stops at 7,500; level 0
    // would come out negative and stays at 0.
    const struct {
        int current, highest, levels;
        float contentY;
        const char* why;
    } cases[] = {
        {12, 20, 30, -3300, "300 x (12 - 1): the slot above the bottom one"},
        {0, 0, 30, 0, "the first level needs no scroll"},
        {29, 29, 30, -7500, "limited to 300 x 30 - 1,500"},
        {50, 50, 30, -7500, "a level beyond the last row focuses the last row"},
        {7, 3, 30, -600, "a current level above the highest is read as the highest"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TearDown();
        SetUp();
        StoreProgress(c.current, c.highest);
        BuildMenu({{Stage("Long", 0, c.levels)}});
        Step(3);
        EXPECT_FLOAT_EQ(content->anchoredPosition.y, c.contentY);
        // Repeats the menu's own cap of the current level at the highest one.
        const int focused = std::min(c.current, c.highest);
        // Level 50 has no row in a list of 30, so there is nothing to look up.
        if (focused < c.levels) {
            EXPECT_NE(RowOf(focused), nullptr) << "the focused row is bound";
        }
    }
}

TEST_F(MainMenuUIManagerTest, RowsShowLockedCurrentAndCompletedAroundTheFrontier)
{
    // The stored current level, 1, differs from the highest, 3, so the table shows that the
    // current mark belongs to the highest unlocked row.
    StoreProgress(1, 3);
    BuildMenu({{Stage("Meadow", 0, 10)}});
    Step(2);
    const struct {
        int level;
        bool locked, current, completed;
    } cases[] = {{0, false, false, true}, {2, false, false, true}, {3, false, true, false}, {4, true, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        const LevelItemUI* row = RowOf(c.level);
        // Row 4 is off the bottom of a short scroll but still within the pool; without a bound row
        // the checks below would dereference null.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->lockedRoot->ActiveSelf(), c.locked);
        EXPECT_EQ(row->currentRoot->ActiveSelf(), c.current);
        EXPECT_EQ(row->completedRoot->ActiveSelf(), c.completed);
        EXPECT_EQ(row->fillLineRoot->ActiveSelf(), !c.locked);
        EXPECT_EQ(row->selectButton->interactable, !c.locked);
        for (const auto& star : row->starImages) EXPECT_EQ(star->IsEnabled(), c.completed);
    }
}

TEST_F(MainMenuUIManagerTest, ATapOnAnUnlockedRowStoresItAndLoadsTheGameplaySceneBehindTheOverlay)
{
    StoreProgress(3, 3);
    BuildMenu({{Stage("Meadow", 0, 10)}});
    Step(2);
    journal.clear();

    RowOf(5)->selectButton->Press();
    EXPECT_TRUE(journal.empty()) << "a locked row neither sounds nor loads";
    // The refused tap must leave the stored choice alone, too.
    EXPECT_EQ(engine::Prefs::Default().GetInt(GlobalConstants::PrefsCurrentLevel), 3);

    RowOf(1)->selectButton->Press();
    // Just the click so far: the scene isn't requested until the overlay has ended.
    EXPECT_EQ(journal, (std::vector<std::string>{"click"}));
    EXPECT_EQ(menu->CurrentLevelIndex(), 1);
    EXPECT_TRUE(overlayPanel->ActiveSelf());
    Step(64 / 2 + 2); // the 0.5 s overlay, then the load on the next frame
    EXPECT_EQ(journal, (std::vector<std::string>{"click", "gameplay loaded"}));
    EXPECT_EQ(world->Scenes().ActiveSceneName(), "Gameplay");
}

TEST_F(MainMenuUIManagerTest, WithoutAnOverlayTheGameplaySceneLoadsAtOnce)
{
    // The values after the stages are the viewport height, the row height, the row spacing,
    // whether there is a scroller and whether there is an overlay.
    BuildMenu({{Stage("Meadow", 0, 10)}, 1500, 250, 50, true, false});
    Step(2);
    RowOf(0)->selectButton->Press();
    Step(2);
    EXPECT_EQ(world->Scenes().ActiveSceneName(), "Gameplay");
}

TEST_F(MainMenuUIManagerTest, AnInvalidRowStepIsLoggedOnceAndRetriedEveryFrame)
{
    BuildMenu({{Stage("Meadow", 0, 10)}, 1500, 250, -300});
    // A height of 250 with a spacing of -300 gives a step of -50, and rows can't be laid out or
    // counted with a step that isn't positive.
    Step(5);
    // Five frames mean repeated attempts but one line, so a lasting fault doesn't flood the log.
    EXPECT_EQ(ErrorLines(), 1);
    EXPECT_TRUE(Logged("MainMenuUIManager invalid level row step. levelItemHeight=250, levelItemSpacing=-300.",
                       engine::LogLevel::Error));
    EXPECT_EQ(screen->PoolSize(), 0u);
    EXPECT_FALSE(screen->IsListReady());
    EXPECT_TRUE(screen->IsRetrying());

    screen->levelItemSpacing = 50; // mended: the next frame's attempt builds the list
    Step();
    EXPECT_TRUE(screen->IsListReady());
    EXPECT_FALSE(screen->IsRetrying());
    EXPECT_EQ(screen->PoolSize(), 14u);
}

TEST_F(MainMenuUIManagerTest, AViewportWithNoHeightAtTheFirstFrameBuildsOneFrameLater)
{
    BuildMenu({{Stage("Meadow", 0, 10)}, 0});
    Step();
    EXPECT_TRUE(Logged("MainMenuUIManager level viewport height is invalid (0).", engine::LogLevel::Error));
    EXPECT_FALSE(screen->IsListReady());
    // The viewport gets its height after the failed first attempt, and the retry must pick it up
    // without a new call to Initialize.
    scroller->gameObject().GetComponent<engine::RectTransform>()->sizeDelta.y = 1500;
    Step();
    EXPECT_TRUE(screen->IsListReady());
    // Still one error: the attempt that succeeded logs none.
    EXPECT_EQ(ErrorLines(), 1);
}

TEST_F(MainMenuUIManagerTest, EachMissingPieceOfTheListSaysWhat)
{
    // This menu is built without a scroller, so no retry can succeed.
    BuildMenu({{Stage("Meadow", 0, 10)}, 1500, 250, 50, false});
    Step(3);
    EXPECT_TRUE(Logged("MainMenuUIManager level scroller references are missing.", engine::LogLevel::Error));
    EXPECT_EQ(ErrorLines(), 1);
    EXPECT_EQ(screen->PoolSize(), 0u);
    // A disabled menu stops retrying.
    screen->SetEnabled(false);
    EXPECT_FALSE(screen->IsRetrying());
}

TEST_F(MainMenuUIManagerTest, WithoutAMenuManagerTheListSaysSoAndPlayOnlyPlaysTheOverlay)
{
    BuildMenu({{Stage("Meadow", 0, 10)}});
    // Cuts the menu's link to the screen, so the Initialize call below, with no manager, is the
    // one under test.
    menu->uiManager.Reset();
    auto& play = world->CreateObject("Play").AddComponent<engine::Button>();
    screen->playButton = &play;
    screen->Initialize(nullptr);
    EXPECT_TRUE(Logged("MainMenuUIManager cannot initialize level list because MainMenuManager is null.",
                       engine::LogLevel::Error));
    play.Press();
    // Twice the half-second overlay, so a scene load would have happened by now.
    Step(64);
    EXPECT_TRUE(world->Scenes().ActiveSceneName().empty()) << "nothing to load through";
}

TEST_F(MainMenuUIManagerTest, TheCoinLabelFollowsTheWallet)
{
    // The balance is stored before the wallet is created, so that it starts from 250.
    engine::Prefs::Default().SetInt(GlobalConstants::PrefsCoins, 250);
    world->CreateObject("Wallet").AddComponent<EconomyManager>();
    BuildMenu({{Stage("Meadow", 0, 10)}});
    Step();
    EXPECT_EQ(coins->text, "250");
    EconomyManager::Instance()->AddCoins(100);
    // No frame is stepped after AddCoins, so the label must change within the call itself and not
    // on a later update.
    EXPECT_EQ(coins->text, "350");
}

} // namespace
} // namespace game
