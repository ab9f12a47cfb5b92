/*
 * Checks a level row and the strip of stage dots apart from the whole menu. A row gets its level
 * index, shown number, state and callback in one Configure call; the test then reads which state
 * objects are on and what a press reports. The dots take a count and an active index in two calls,
 * and both together decide which dots are visible and which one is coloured as active.
 */
#include "game/screens/LevelItemUI.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/screens/MenuFixture.h"
#include "game/screens/StageDotsUI.h"

namespace game {
namespace {

class LevelItemUITest : public testing_support::WorldFixture {
protected:
    LevelItemUI& MakeRow()
    {
        engine::GameObject& o = world->CreateObject("Row", nullptr, &menu_test::BuildTestRow);
        return *o.GetComponent<LevelItemUI>();
    }
};

TEST_F(LevelItemUITest, ConfigureDrawsTheStateAndOnlyAnUnlockedRowCallsBack)
{
    LevelItemUI& row = MakeRow();
    ASSERT_EQ(row.RectTransform(), row.gameObject().GetComponent<engine::RectTransform>());
    const struct {
        bool locked, current;
        // Completed has no flag of its own: it is what remains when a row is neither locked nor
        // current.
        bool showsCompleted;
    } cases[] = {{true, false, false}, {false, true, false}, {false, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.locked) + std::to_string(c.current));
        std::vector<int32_t> selected;
        // The index (6) and the shown number (7) differ on purpose: the callback must report the
        // index. One row serves all cases, so each Configure must also undo the state before it.
        row.Configure(6, 7, c.locked, c.current, /*stars*/ 0, [&](int32_t level) { selected.push_back(level); });
        EXPECT_EQ(row.LevelIndex(), 6);
        EXPECT_EQ(row.levelNumberLabel->text, "7");
        EXPECT_EQ(row.lockedRoot->ActiveSelf(), c.locked);
        EXPECT_EQ(row.currentRoot->ActiveSelf(), c.current);
        EXPECT_EQ(row.completedRoot->ActiveSelf(), c.showsCompleted);
        for (const auto& star : row.starImages) EXPECT_EQ(star->IsEnabled(), c.showsCompleted) << "whatever the stars";
        EXPECT_EQ(row.fillLineRoot->ActiveSelf(), !c.locked);
        row.selectButton->interactable = true; // even pressed through code, a locked row stays silent
        row.selectButton->Press();
        EXPECT_EQ(selected, c.locked ? std::vector<int32_t>{} : std::vector<int32_t>{6});
    }
}

TEST_F(LevelItemUITest, ADestroyedRowLeavesNoListenerOnItsButton)
{
    // The button sits on another object, so it outlives the row and its listeners can still be
    // counted afterwards.
    engine::GameObject& holder = world->CreateObject("Holder");
    auto& button = holder.AddComponent<engine::Button>();
    // The button is assigned inside the builder, and the listener exists once CreateObject
    // returns, so the row subscribes after its builder has run.
    engine::GameObject& o = world->CreateObject("Row", nullptr, [&](engine::GameObject& root) {
        root.AddComponent<LevelItemUI>().selectButton = &button;
    });
    EXPECT_EQ(button.onClick.ListenerCount(), 1u);
    world->Destroy(o);
    Step();
    EXPECT_EQ(button.onClick.ListenerCount(), 0u);
}

TEST_F(LevelItemUITest, StageDotsShowTheStagesReachedAndColourTheActiveOne)
{
    engine::GameObject& row = world->CreateObject("Dots");
    auto& dots = row.AddComponent<StageDotsUI>();
    for (int i = 0; i < 5; ++i) {
        engine::GameObject& d = world->CreateObject("Dot", &row.transform());
        auto& dot = d.AddComponent<StageDotUI>();
        if (i != 4) dot.dotImage = &d.AddComponent<engine::Image>(); // the last has no image: nothing to colour
        dots.dots.emplace_back(&dot);
    }
    dots.dots.emplace_back(); // an empty entry is skipped
    // The list has six entries, five dots and an empty one. A count of 9 is capped at 6 and -2
    // counts as 0. With 3 shown, active index 5 lies past them, so none is lit.
    const struct {
        int unlocked, active;
        int shown;
        int lit; // -1: none
    } cases[] = {{3, 1, 3, 1}, {3, 5, 3, -1}, {0, 0, 0, -1}, {-2, 0, 0, -1}, {9, 3, 6, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.unlocked) + "/" + std::to_string(c.active));
        dots.SetUnlockedCount(c.unlocked);
        dots.SetActiveIndex(c.active);
        // Stops at the five real dots, since the sixth entry is empty and must not be
        // dereferenced.
        for (int i = 0; i < 5; ++i) {
            const StageDotUI& dot = *dots.dots[static_cast<std::size_t>(i)];
            EXPECT_EQ(dot.gameObject().ActiveSelf(), i < c.shown) << i;
            if (i < c.shown && dot.dotImage) {
                EXPECT_EQ(dot.dotImage->color, i == c.lit ? dot.activeColor : dot.inactiveColor) << i;
            }
        }
    }
}

} // namespace
} // namespace game
