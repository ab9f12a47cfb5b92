// The autopilot presses widgets only through the real input path, and the level observer turns
// the game's level notices into the summary. The executable has no library of its own, so the one
// source under test is compiled into this test.
#include "app/Autopilot.h"

#include "tests/engine/ui/UiFixture.h"

#include <nlohmann/json.hpp>

namespace {

using namespace engine;
using app::Autopilot;
using app::AutopilotContext;
using app::LevelObserver;

// Drives the autopilot one frame at a time against a one-button canvas and checks the touches,
// clicks and finish states that result. A rule queues a gesture, later frames feed it to the input
// as touches, and the World turns those into clicks counted by the fixture. The pilot and the
// tests share one level observer, so a notice given to it directly is what the pilot judges its
// plan by. The last test drives an observer alone, with no World or pilot, and checks its records
// and their JSON.
class AutopilotTest : public testing_support::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        input().SetScreenSize({540, 960});
        Canvas& canvas = MakeCanvas();
        play = &MakeWidget<Button>("PlayButton", canvas.transform(), {100, 100, 400, 200});
        play->onClick.AddListener([this] { ++clicks; });
    }

    // One app frame: the bot first, then the World, then the observer's clock.
    void Frame(Autopilot& pilot, int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            // The pilot must step before the World, so that a touch it places is handled in the
            // same frame. The observer's clock comes last, once the frame's events are in.
            pilot.Step();
            Step();
            levels.EndFrame(testing_support::FrameSeconds);
        }
    }

    Button* play = nullptr;
    int clicks = 0;
    LevelObserver levels;
};

TEST_F(AutopilotTest, TapsAButtonByNameThroughTheInput)
{
    Autopilot pilot(*world, levels, 0, 0);
    int tries = 0;
    pilot.AddRule({"play", [&](AutopilotContext& c) {
                       ++tries;
                       return c.Tap("PlayButton");
                   }});
    // The rule runs in the first frame only; if it were asked again during the gesture, tries
    // would reach 3.
    Frame(pilot, 3);   // finger down, finger up, click delivered
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(tries, 1) << "rules wait while the gesture plays";
}

TEST_F(AutopilotTest, FindsOnlyButtonsThatCanBePressed)
{
    AutopilotContext context(*world, levels, 0, 0);
    EXPECT_NE(context.FindButton("PlayButton"), nullptr);
    EXPECT_EQ(context.FindButton("Missing"), nullptr);
    play->interactable = false;
    EXPECT_EQ(context.FindButton("PlayButton"), nullptr);
    // A refused tap must queue nothing, or the pilot would stay busy with a gesture that has no
    // target.
    EXPECT_FALSE(context.Tap("PlayButton"));
    EXPECT_FALSE(context.Busy());
    // Pressable again, so the inactive object alone accounts for the next miss.
    play->interactable = true;
    play->gameObject().SetActive(false);
    EXPECT_EQ(context.FindButton("PlayButton"), nullptr);
}

TEST_F(AutopilotTest, DragsAFingerAcrossTheScreen)
{
    Autopilot pilot(*world, levels, 0, 0);
    bool dragged = false;
    pilot.AddRule({"drag", [&](AutopilotContext& c) {
                       if (dragged) return false;
                       dragged = true;
                       c.Drag({100, 50}, {400, 50}, 3);
                       return true;
                   }});
    std::vector<Touch> seen;
    // Two frames more than the gesture needs, so a finger left down would show as extra touches.
    for (int i = 0; i < 7; ++i) {
        Frame(pilot);
        if (input().TouchCount() > 0) seen.push_back(input().GetTouch(0));
    }
    ASSERT_EQ(seen.size(), 5u);   // began, three moves, ended
    EXPECT_EQ(seen.front().phase, TouchPhase::Began);
    EXPECT_EQ(seen.back().phase, TouchPhase::Ended);
    EXPECT_EQ(seen[1].phase, TouchPhase::Moved);
    // Three moves cover 300 units, 100 each: x goes 200, 300, 400, and the finger lifts at 400.
    EXPECT_NEAR(seen[1].position.x, 200, 1e-3f);
    EXPECT_NEAR(seen.back().position.x, 400, 1e-3f);
    EXPECT_EQ(clicks, 0) << "the drag started outside the button";
}

TEST_F(AutopilotTest, FinishesWhenTheLastPlannedLevelHasEnded)
{
    // The plan runs from level 2 to level 3, both included.
    Autopilot pilot(*world, levels, 2, 3);
    levels.LevelStarted(2);
    Frame(pilot, 5);
    levels.LevelEnded(true);
    EXPECT_FALSE(pilot.Finished());
    levels.LevelStarted(3);
    // A lost level counts as ended too. No frame follows, so Finished has to read the observer's
    // present state.
    levels.LevelEnded(false);
    EXPECT_TRUE(pilot.Finished());
    EXPECT_TRUE(pilot.Failure().empty());
    EXPECT_FALSE(Autopilot(*world, levels, 0, 0).Finished()) << "without a plan it plays until stopped";
}

TEST_F(AutopilotTest, GivesUpQuietlyWhenTheGameStartsNoLevel)
{
    Autopilot pilot(*world, levels, 1, 3);
    // The cast drops any part frame. With N whole frames in the limit, the first run plays N - 3
    // and stays short of it, and the second brings the total to N + 2, past it.
    const int frames = static_cast<int>(Autopilot::NoLevelSeconds / testing_support::FrameSeconds) + 2;
    Frame(pilot, frames - 5);
    EXPECT_FALSE(pilot.Finished());
    Frame(pilot, 5);
    EXPECT_TRUE(pilot.Finished());
    EXPECT_TRUE(pilot.GaveUp());
    EXPECT_TRUE(pilot.Failure().empty());
    EXPECT_NE(pilot.GaveUpReason().find("no level"), std::string::npos);
}

TEST_F(AutopilotTest, FailsWhenALevelNeverEnds)
{
    Autopilot pilot(*world, levels, 1, 2);
    levels.LevelStarted(1);
    // One long frame carries the level's clock past the limit; the pilot then needs a step of its
    // own to notice.
    levels.EndFrame(Autopilot::StallSeconds + 1);
    Frame(pilot);
    EXPECT_TRUE(pilot.Finished());
    EXPECT_NE(pilot.Failure().find("level 1 has not ended"), std::string::npos) << pilot.Failure();
}

TEST(LevelObserver, RecordsEachLevelWithItsPeaksAndKills)
{
    LevelObserver levels;
    app::SceneCounts now;
    // The source reads now by reference, so each assignment below changes what the next EndFrame
    // samples.
    levels.SetCountSource([&] { return now; });
    std::vector<std::string> printed;
    levels.onLevelEnded = [&](const app::LevelRecord& r) {
        printed.push_back("level " + std::to_string(r.level) + (r.won ? " won" : " lost"));
    };

    levels.EndFrame(0.5);   // outside a level: nothing is recorded
    levels.EnemyKilled();
    levels.PickupTaken();
    levels.GatePassed();
    levels.LevelEnded(true);
    EXPECT_TRUE(levels.Records().empty());

    levels.LevelStarted(4);
    // In order: members, clones, enemies, projectiles. The crowd here is 3 + 10 = 13.
    now = {3, 10, 5, 200};
    levels.EndFrame(0.25);
    // The crowd is now 2 + 14 = 16, the peak. Adding the separate peaks, 3 + 14, would wrongly
    // give 17.
    now = {2, 14, 1, 50};
    levels.EnemyKilled();
    levels.EnemyKilled();
    levels.PickupTaken();
    levels.GatePassed();
    levels.GatePassed();
    levels.EndFrame(0.25);
    levels.LevelEnded(true);
    levels.PickupTaken();     // in the frame the level ended: still that level's
    // Closes the ended level's last frame without adding to its 2 frames or 0.5 seconds.
    levels.EndFrame(0.25);
    levels.PickupTaken();     // a frame later: no level's
    levels.LevelStarted(5);
    levels.LevelStarted(5);   // a restart ends the running level as lost
    levels.EndFrame(1.0);
    levels.LevelEnded(true);

    ASSERT_EQ(levels.Records().size(), 3u);
    const app::LevelRecord& first = levels.Records()[0];
    EXPECT_EQ(first.level, 4);
    EXPECT_TRUE(first.won);
    EXPECT_DOUBLE_EQ(first.gameSeconds, 0.5);
    EXPECT_EQ(first.frames, 2);
    EXPECT_EQ(first.enemiesKilled, 2);
    EXPECT_EQ(first.pickupsTaken, 2);
    EXPECT_EQ(first.gatesPassed, 2);
    EXPECT_EQ(first.peakCrowd, 16) << "the most at one moment, not the sum of the peaks";
    EXPECT_EQ(levels.Records()[1].pickupsTaken, 0) << "counts start afresh with each level";
    EXPECT_EQ(first.peak.members, 3);
    EXPECT_EQ(first.peak.clones, 14);
    EXPECT_EQ(first.peak.enemies, 5);
    EXPECT_EQ(first.peak.projectiles, 200);
    EXPECT_EQ(printed, (std::vector<std::string>{"level 4 won", "level 5 lost", "level 5 won"}));

    const auto json = nlohmann::json::parse(app::SummaryJson(levels.Records()));
    ASSERT_EQ(json.size(), 3u);
    EXPECT_EQ(json[0]["level"], 4);
    EXPECT_EQ(json[0]["result"], "won");
    EXPECT_EQ(json[1]["result"], "lost");
    EXPECT_DOUBLE_EQ(json[0]["gameSeconds"].get<double>(), 0.5);
    EXPECT_EQ(json[0]["enemiesKilled"], 2);
    EXPECT_EQ(json[0]["peakClones"], 14);
    EXPECT_EQ(json[0]["pickupsTaken"], 2);
    EXPECT_EQ(json[0]["gatesPassed"], 2);
    EXPECT_EQ(json[0]["peakCrowd"], 16);
    EXPECT_EQ(json[0]["peakProjectiles"], 200);
    // No levels still gives a valid, empty array, ending in a newline.
    EXPECT_EQ(app::SummaryJson({}), "[]\n");
}

} // namespace
