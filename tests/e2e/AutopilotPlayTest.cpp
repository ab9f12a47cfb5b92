// The autopilot plays the real game: its lane choice and finger strokes on their own, its rules
// in the booted "Gameplay" scene (win, double reward, claim, loss, retry, steering), and the
// built executable playing two levels headless and writing its summary.
//
// The executable has no library; its autopilot source is compiled into AutopilotTest.cpp, and the
// rules are compiled in here, so both tests link into this one program.
#include "app/Autopilot.h"
#include "app/AutopilotRules.h"
#include "app/GameHooks.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/GameplayFixture.h"
#include "engine/ui/Canvas.h"
#include "game/scenes/UiLayout.h"
#include "game/ads/AdGateway.h"

namespace {


// ---- lane choice ----

struct LaneCase {
    const char* what;
    // Each entry is a position and a weight: health for an enemy, and for the pickups below, what
    // the pickup is worth.
    std::vector<app::FightEnemy> enemies;
    int currentLane;
    // An index into the lanes, not an x position. Here -1 means that no lane is worth choosing,
    // while in currentLane it means that none is aimed at yet.
    int expected;
    // The members from here on have defaults, so a row spells them out only when it needs them.
    // They are filled by position: a row with pickups must give squadZ and range first.
    float squadZ = 0;
    float range = 60;
    std::vector<app::FightEnemy> pickups = {};
};

TEST(BestFightLane, AimsWhereTheFireDoesTheMostGood)
{
    // Lane 0 is at x -2, lane 1 at 0 and lane 2 at 2.
    const std::vector<float> lanes{-2, 0, 2};
    constexpr float Zombie = 20, Brute = 90;
    // Weight is health tempered by distance. At about the same distance one Brute (90) beats two
    // Zombies (40), yet a single Zombie 1 unit ahead beats three at 40 to 42. Distance is taken
    // from the squad: with squadZ 10, the Brute at 5 is behind and the Zombie at 14 is 4 ahead. An
    // enemy 0.4 behind still counts, one 1 behind does not. With currentLane 2, a Zombie at 10
    // holds the aim against one at 9 in lane 0.
    const LaneCase cases[] = {
        {"no enemies", {}, -1, -1},
        {"the most health ahead", {{{-2, 0, 20}, Zombie}, {{-1.6f, 0, 22}, Zombie}, {{0, 0, 20}, Zombie}}, -1, 0},
        {"a brute outweighs two zombies", {{{-2, 0, 20}, Zombie}, {{-2, 0, 21}, Zombie}, {{2, 0, 20}, Brute}}, -1, 2},
        {"a near pack outweighs a far one as large", {{{-2, 0, 30}, Zombie}, {{-2, 0, 31}, Zombie},
                                                      {{2, 0, 6}, Zombie}, {{2, 0, 7}, Zombie}}, -1, 2},
        {"an enemy at the squad outweighs a far pack", {{{-2, 0, 40}, Zombie}, {{-2, 0, 41}, Zombie},
                                                        {{-2, 0, 42}, Zombie}, {{0, 0, 1}, Zombie}}, 0, 1},
        {"about equal weight keeps the aimed lane", {{{-2, 0, 9}, Zombie}, {{2, 0, 10}, Zombie}}, 2, 2},
        {"an empty aimed lane is left", {{{-2, 0, 9}, Zombie}}, 1, 0},
        {"enemies behind do not count", {{{-2, 0, -3}, Brute}, {{-2, 0, -1}, Brute}, {{0, 0, 8}, Zombie}}, -1, 1},
        {"level with the squad still counts", {{{2, 0, -0.4f}, Zombie}}, -1, 2},
        {"beyond the range does not count", {{{-2, 0, 20}, Brute}, {{2, 0, 5}, Zombie}}, -1, 2, 0, 10},
        {"between lanes counts for the nearer", {{{-1.2f, 0, 9}, Zombie}}, -1, 0},
        {"ahead of the squad, not of the origin", {{{0, 0, 5}, Brute}, {{2, 0, 14}, Zombie}}, -1, 2, 10},
        {"the dead weigh nothing", {{{0, 0, 5}, 0}, {{2, 0, 30}, Zombie}}, -1, 2},
        {"a pickup worth having draws the squad", {}, 1, 0, 0, 60, {{{-2, 0, 12}, 60}}},
        {"a pickup tips the balance between equal packs", {{{-2, 0, 10}, Zombie}, {{2, 0, 10}, Zombie}}, -1, 2, 0, 60,
         {{{2, 0, 12}, 60}}},
        {"a pickup behind the squad is passed by", {{{0, 0, 10}, Zombie}}, -1, 1, 0, 60, {{{2, 0, -3}, 300}}},
    };
    for (const LaneCase& c : cases) {
        app::FightView view;
        view.squad = {0, 0, c.squadZ};
        view.laneX = lanes;
        view.enemies = c.enemies;
        view.pickups = c.pickups;
        view.range = c.range;
        view.currentLane = c.currentLane;
        EXPECT_EQ(app::BestFightLane(view), c.expected) << c.what;
    }
    // A default view with one enemy added: there is a target but no lane to meet it in, so the
    // answer must be -1 and not an index into an empty list.
    app::FightView noLanes;
    const std::vector<app::FightEnemy> one{{{0, 0, 5}, Zombie}};
    noLanes.enemies = one;
    EXPECT_EQ(app::BestFightLane(noLanes), -1) << "no lanes";
}

TEST(BestFightLane, MeetsTheGatesThatGrowTheSquadAndStepsAsideFromTheOthers)
{
    const std::vector<float> lanes{-2, 0, 2};
    constexpr float Zombie = 20, Brute = 90;
    // Names for the two flags of a gate, so that the rows can be read. The number after them is
    // the gate's value, which may be negative.
    constexpr bool Dynamic = true, Static = false, Grows = true, GivesNothing = false;
    struct Case {
        const char* what;
        std::vector<app::FightGate> gates;
        std::vector<app::FightEnemy> enemies;
        int currentLane;
        int expected;
        // Where the squad really stands, which can differ from the lane it aims at. It decides
        // whether a gate will be met and which free lane is nearest.
        float squadX = 0;
    };
    // Distance decides how a negative dynamic gate is treated: at 15 or 20 ahead it is a target to
    // shoot up, at 3 or 4 it is an obstacle. When stepping aside from a gate at x 0 with the squad
    // at 0.5, lane 2 is 1.5 away and lane 0 is 2.5 away, so lane 2 wins. With the squad at -2 the
    // same gate is no threat, and -1 leaves it where it is.
    const Case cases[] = {
        {"a static gate that adds clones is shot open", {{{-2, 0, 12}, Static, Grows, 3}}, {}, -1, 0},
        {"a static gate that gives nothing is worth no shot", {{{-2, 0, 12}, Static, GivesNothing, 3}}, {}, -1, -1},
        {"a dynamic gate far ahead is shot up, even below zero", {{{2, 0, 20}, Dynamic, Grows, -5}}, {}, -1, 2},
        {"a positive dynamic gate about to be met outweighs a pack of brutes",
         {{{2, 0, 4}, Dynamic, Grows, 2}}, {{{0, 0, 5}, Brute}, {{0, 0, 6}, Brute}, {{0, 0, 7}, Brute}}, 1, 2},
        {"a negative dynamic gate about to be met is left, whatever its lane holds",
         {{{0, 0, 4}, Dynamic, Grows, -3}}, {{{0, 0, 8}, Brute}, {{2, 0, 20}, Zombie}}, 1, 2},
        {"with nothing else to aim at, the squad steps aside into the nearest free lane",
         {{{0, 0, 3}, Dynamic, Grows, -1}}, {}, 1, 2, 0.5f},
        {"a squad clear of a negative gate stays where it is", {{{0, 0, 3}, Dynamic, Grows, -1}}, {}, 0, -1, -2},
        {"a gate at zero about to be met changes nothing", {{{0, 0, 3}, Dynamic, Grows, 0}}, {{{0, 0, 10}, Zombie}}, 1, 1},
        {"a negative gate still far off is shot at, not avoided", {{{0, 0, 15}, Dynamic, Grows, -4}}, {}, 1, 1},
        {"a gate the squad has passed no longer counts", {{{0, 0, -2}, Dynamic, Grows, -4}}, {{{0, 0, 10}, Zombie}}, 1, 1},
        {"a negative gate about to be met outweighs keeping the aimed lane",
         {{{0, 0, 4}, Dynamic, Grows, -2}}, {{{0, 0, 5}, Zombie}, {{-2, 0, 5}, Zombie}}, 1, 0},
    };
    for (const Case& c : cases) {
        app::FightView view;
        view.squad = {c.squadX, 0, 0};
        view.laneX = lanes;
        view.enemies = c.enemies;
        view.gates = c.gates;
        view.currentLane = c.currentLane;
        EXPECT_EQ(app::BestFightLane(view), c.expected) << c.what;
    }
}

// ---- finger strokes ----

TEST(PlanStroke, MovesTheSquadByTheAskedDistanceWithinTheScreen)
{
    // The members are the units moved for each pixel, the pixels a frame that give a full axis,
    // and the dead zone in pixels.
    const app::DragResponse response{0.001f, 200, 5}; // 12 units/s at 1/60 s over 200 px
    constexpr float Width = 1080;
    struct Case {
        float units;
        float from, to;
        int frames;
    };
    // Strokes are centred on the screen, at 540 of 1080. Half a unit is 500 px, so it runs from
    // 290 to 790, and 500 / 160 rounds up to 4 frames. Three units would be 3000 px, so the stroke
    // is cut to 756 px, 378 either side of the centre, and 756 / 160 rounds up to 5 frames.
    const Case cases[] = {
        {0.5f, 290, 790, 4},     // 500 px at up to 160 px a frame
        {-0.5f, 790, 290, 4},    // the same, leftwards
        {3.0f, 162, 918, 5},     // longer than 70% of the screen: this stroke takes its share
        {0.001f, 535, 545, 1},   // 1 px would vanish in the dead zone: twice the dead zone instead
    };
    for (const Case& c : cases) {
        const std::optional<app::Stroke> stroke = app::PlanStroke(c.units, response, Width);
        ASSERT_TRUE(stroke) << c.units;
        EXPECT_NEAR(stroke->fromX, c.from, 0.01f) << c.units;
        EXPECT_NEAR(stroke->toX, c.to, 0.01f) << c.units;
        EXPECT_EQ(stroke->frames, c.frames) << c.units;
        // The travel of a frame has to lie strictly between two limits: at or below the dead zone
        // the squad would not move, and beyond a full axis the extra pixels would be lost. The
        // rows give 125, 151.2 and 10 px against limits of 5 and 200.
        const float perFrame = std::abs(stroke->toX - stroke->fromX) / static_cast<float>(stroke->frames);
        EXPECT_GT(perFrame, response.deadZonePixels) << c.units << ": every frame moves the squad";
        EXPECT_LT(perFrame, response.fullAxisPixels) << c.units << ": no frame saturates the axis";
    }
    EXPECT_FALSE(app::PlanStroke(0, response, Width)) << "nothing to move";
    EXPECT_FALSE(app::PlanStroke(1, {0, 200, 5}, Width)) << "the squad does not answer (paused clock)";
    // Even the shortest stroke, twice the dead zone or 10 px, would exceed the 8 px of a full axis
    // here.
    EXPECT_FALSE(app::PlanStroke(1, {0.001f, 8, 5}, Width)) << "no travel between the dead zone and a full axis";
    EXPECT_FALSE(app::PlanStroke(1, response, 0)) << "no screen";
}

// ---- the rules in the real scene ----

// Rewarded ads that always fill and always pay.
class PayingAds final : public game::IAdShowBackend {
public:
    bool IsRewardedAdAvailable() override { return true; }
    // The reward is reported before this call returns, so the caller's callback runs inside its
    // own request to show the ad.
    void ShowRewarded(std::function<void(bool)> onDone) override
    {
        ++rewardedShown;
        if (onDone) onDone(true);
    }
    // With no interstitial on offer, the tests that use this backend deal with rewarded ads alone.
    bool CanShowInterstitial() override { return false; }
    void ShowInterstitial(std::function<void(bool)> onDone) override
    {
        if (onDone) onDone(true);
    }
    int rewardedShown = 0;
};

// Plays the booted game in this process with the autopilot's game rules, and keeps a record of
// what the finger did. The tests wait on game state through PlayUntil, then compare taps with the
// buttons that should have been pressed. WatchFinger reads the engine's own touches, so a tap is
// judged by what lay under it and not by what a rule meant to press.
class AutopilotRulesTest : public game::e2e::GameplayFixture {
protected:
    void SetUp() override
    {
        GameplayFixture::SetUp();
        Boot();
        pilot.emplace(*world, levels, 0, 0);
        for (app::AutopilotRule& rule : app::GameRules()) pilot->AddRule(std::move(rule));
    }

    // One app frame, as the executable runs it, then a look at the finger.
    void PlayFrame()
    {
        // The autopilot acts before the World steps, so its touch is handled in the same frame.
        // WatchFinger comes last and has to run each frame, or it could miss the frame in which a
        // touch begins or ends.
        pilot->Step();
        Step(1, game::e2e::Frame);
        levels.EndFrame(game::e2e::Frame);
        WatchFinger();
    }
    // The limit is game time turned into a number of frames, so a slow machine does not shorten
    // it. At least one frame is played before done is asked, unless the limit comes to no frames
    // at all.
    bool PlayUntil(const std::function<bool()>& done, double seconds)
    {
        for (int frame = game::e2e::FramesIn(seconds); frame > 0; --frame) {
            // The finger has been watched by the time done is asked, so a tap that ends in this
            // frame is already in taps when the wait is over.
            PlayFrame();
            if (done()) return true;
        }
        // Covers a limit of no frames. After a timeout it asks once more, so a condition passed in
        // must bear being called twice for the same frame.
        return done();
    }

    // Each tap names the button under the finger as it went down; "" when it was no pressable button.
    void WatchFinger()
    {
        const engine::Input& input = world->System<engine::Input>();
        if (input.TouchCount() == 0) return;
        const engine::Touch& touch = input.GetTouch(0);
        if (touch.phase == engine::TouchPhase::Began) {
            // The ray gives the object that receives the touch, which may be a part inside a
            // button, so the button is looked for up through the parents. A cover above the button
            // is hit instead of it and leaves the name empty.
            const engine::GameObject* hit = world->System<engine::UiSystem>().Raycast(touch.position);
            const engine::Button* button = hit != nullptr ? hit->GetComponentInParent<engine::Button>() : nullptr;
            // Noted as the finger goes down, because by the time it lifts the press may already
            // have changed the screen.
            _under = button != nullptr && button->IsInteractable() ? button->gameObject().name : "";
        } else if (touch.phase == engine::TouchPhase::Moved) {
            ++strokeFrames;
        } else if (touch.phase == engine::TouchPhase::Ended && touch.position == touch.startPosition) {
            // A touch that ends where it began is a tap. A steering stroke ends elsewhere and is
            // left out, so steering does not disturb the lists of taps that the tests expect.
            taps.push_back(_under);
        }
    }
    // Neither order nor number matters here, and an allowed button need not have been tapped.
    // Tests that care about the sequence compare taps directly.
    void ExpectOnlyTapsOn(const std::set<std::string>& allowed) const
    {
        for (const std::string& tap : taps)
            EXPECT_TRUE(allowed.count(tap) == 1) << "tapped " << (tap.empty() ? "no pressable button" : tap);
    }
    float SquadX() const { return Root().Player()->transform().GetPosition().x; }
    void WinLevelOne()
    {
        ASSERT_TRUE(PlayUntil([this] { return Root().IsFightActive(); }, 3)) << "the fight button was never pressed";
        ASSERT_TRUE(PlayUntil([this] { return Runner().IsLevelEnded(); }, 120)) << "level 1 never ended";
        // A level also ends when it is lost, so the end alone does not prove a win.
        ASSERT_EQ(recorder->counts.wins, 1) << "the bot lost level 1";
    }

    app::LevelObserver levels;
    // Optional so that it can be built in SetUp, once the game has booted. It is declared after
    // levels, which it is given, and is therefore destroyed before it.
    std::optional<app::Autopilot> pilot;
    std::vector<std::string> taps;
    int strokeFrames = 0;

private:
    std::string _under;
};

TEST_F(AutopilotRulesTest, WinsLevelOneSteeringIntoEachPackThenClaims)
{
    // Level 1 brings a pack in the centre, then one on the left, then one on the right.
    float leftmost = 0, rightmost = 0;
    ASSERT_TRUE(PlayUntil([this] { return Root().IsFightActive(); }, 3));
    // The condition also samples the squad's position after each frame. Looking only at the end of
    // the level would miss a lane that was visited and left again.
    ASSERT_TRUE(PlayUntil([&] {
        leftmost = std::min(leftmost, SquadX());
        rightmost = std::max(rightmost, SquadX());
        return Runner().IsLevelEnded();
    }, 120));
    ASSERT_EQ(recorder->counts.wins, 1);
    EXPECT_EQ(recorder->counts.enemiesDied, recorder->counts.enemiesSpawned);
    EXPECT_GT(strokeFrames, 0) << "the squad was steered by finger strokes";
    // The outer lanes are 2 units from the centre, so 1.5 shows that the squad really went over
    // and did not merely lean that way.
    EXPECT_LT(leftmost, -1.5f) << "never reached the left lane";
    EXPECT_GT(rightmost, 1.5f) << "never reached the right lane";

    // No ad to watch: the double reward is tried once, does nothing, and the claim follows.
    ASSERT_TRUE(PlayUntil([this] { return recorder->counts.levelsStarted == 2; }, 10)) << "never claimed";
    EXPECT_EQ(Coins(), 100) << "one first-clear reward";
    // The index counts from 0, so 1 is level 2.
    EXPECT_EQ(Progression().CurrentLevelIndex(), 1);
    ASSERT_TRUE(PlayUntil([this] { return Root().IsFightActive(); }, 5)) << "level 2's fight was never pressed";
    // The whole sequence is compared, so a second try at the double reward or a stray tap would
    // fail as surely as a missing claim.
    EXPECT_EQ(taps, (std::vector<std::string>{"FightButton", "DoubleRewardButton", "ClaimButton", "FightButton"}));
}

TEST_F(AutopilotRulesTest, TakesTheDoubleRewardWhenAnAdPays)
{
    // The backend is declared before the scope that puts it in use, so the scope ends first and
    // does not outlive what it refers to.
    PayingAds ads;
    game::AdGateway::ScopedBackend useAds(ads);
    WinLevelOne();
    ASSERT_TRUE(PlayUntil([this] { return recorder->counts.levelsStarted == 2; }, 10)) << "the level never moved on";
    EXPECT_EQ(ads.rewardedShown, 1);
    EXPECT_EQ(Coins(), 200) << "the reward, doubled";
    // ClaimButton is left out on purpose: once the ad has paid, the level must move on without a
    // claim.
    ExpectOnlyTapsOn({"FightButton", "DoubleRewardButton"});
}

TEST_F(AutopilotRulesTest, NeverTapsAButtonItCannotReach)
{
    // A full-screen panel above every screen: the fight button shows, active and interactable, below it.
    engine::GameObject& curtain = world->CreateObject("Curtain", nullptr, [](engine::GameObject& root) {
        // An order above that of the game's own screens puts this canvas on top for touches as
        // well as for drawing.
        root.AddComponent<engine::Canvas>().sortingOrder = 100;
        root.AddComponent<engine::RectTransform>();
        game::ui::CreatePanel(root.transform(), "Cover", game::ui::Place::Fill(), {0, 0, 0, 0.5f});
    });
    // Showing does not ask whether something covers the button, so this holds with the curtain up
    // and the test can begin from there.
    ASSERT_TRUE(PlayUntil([this] { return Showing("FightButton") && !Showing("LoadingPanel"); }, 3));
    // A condition that stays false plays the full two seconds, giving the autopilot ample time to
    // make a wrong tap.
    PlayUntil([] { return false; }, 2);
    EXPECT_TRUE(taps.empty()) << "tapped through the curtain";
    EXPECT_FALSE(Root().IsFightActive());

    curtain.SetActive(false);
    engine::Button& fight = *Widget("FightButton")->GetComponent<engine::Button>();
    // No frame is played between lifting the curtain and this line, so the autopilot is not
    // offered a pressable button in between.
    fight.interactable = false;
    PlayUntil([] { return false; }, 2);
    EXPECT_TRUE(taps.empty()) << "tapped a button that cannot be pressed";

    // The same autopilot now presses at once, which shows that it held back because of the cover
    // and the disabled button, not because it had stopped working.
    fight.interactable = true;
    ASSERT_TRUE(PlayUntil([this] { return Root().IsFightActive(); }, 2));
    EXPECT_EQ(taps, std::vector<std::string>{"FightButton"});
}

TEST_F(AutopilotRulesTest, RetriesALostLevel)
{
    ASSERT_TRUE(PlayUntil([this] { return Root().IsFightActive(); }, 3));
    // Lets the fight run for a second, so that the squad is struck down in the middle of play.
    PlayUntil([] { return false; }, 1);
    StrikeDownTheSquad();
    ASSERT_TRUE(PlayUntil([this] { return recorder->counts.losses == 1; }, 1));
    ASSERT_TRUE(PlayUntil([this] { return recorder->counts.levelsStarted == 2; }, 10)) << "never retried";
    EXPECT_EQ(Progression().CurrentLevelIndex(), 0) << "the same level again";
    // Waiting for the second fight, and not just for the level to start again, brings the last
    // FightButton tap into the list below.
    ASSERT_TRUE(PlayUntil([this] { return recorder->counts.fights == 2; }, 5)) << "the retried fight was never pressed";
    EXPECT_EQ(taps, (std::vector<std::string>{"FightButton", "RetryButton", "FightButton"}));
}

// ---- the executable ----

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string and no error, so a run that wrote nothing
// shows up in the checks on its contents.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct PlayRun {
    // Stays -1 unless the command exits normally, so it cannot be taken for success.
    int code = -1;
    std::string out;
    std::string err;
    nlohmann::json summary;
};

// Runs the built program as a separate process and judges it by what a user would see: its exit
// code, its printed lines and its summary file. Nothing of the game is booted in this process, so
// the fixture only looks after a scratch folder.
class AutopilotPlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::atomic<int> counter{0};
        // The process id keeps test programs that run at the same time apart, and the counter does
        // the same for tests within one program.
        dir = fs::temp_directory_path() / ("squadlanes-play-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Process ids are reused, so a folder of this name may remain from an earlier run that did
        // not clean up.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        // The form that takes an error code does not throw for a file that cannot be removed, so
        // cleaning up does not turn a passed test into a failed one.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // Plays levels 1-2 headless with a fixed clock and seed, in a data folder of its own.
    PlayRun PlayTwoLevels(const std::string& name) const
    {
        // The captured output lies beside the data folder, not in it. The shell opens these files
        // before the program starts, and their folder already exists from SetUp.
        const fs::path data = dir / name, out = dir / (name + ".out"), err = dir / (name + ".err");
        const fs::path summary = data / "summary.json";
        // The paths are in single quotes so that spaces in them do not split the command. Input
        // comes from /dev/null, so the program cannot wait on a terminal.
        const std::string command = "'" SQUADLANES_BINARY_DIR "/app/squadlanes' --headless --autoplay --levels 1-2"
                                    " --fixed-dt 0.0166667 --seed 7 --data-dir '" + data.string() + "' --summary '" +
                                    summary.string() + "' > '" + out.string() + "' 2> '" + err.string() + "' < /dev/null";
        // Returns only when the program has ended, so the files read below are complete.
        const int status = std::system(command.c_str());
        PlayRun run;
        // The status packs more than the exit code, which can be taken out of it only after a
        // normal exit.
        run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadFile(out);
        run.err = ReadFile(err);
        // The last argument turns off exceptions: a missing or broken summary gives a discarded
        // value, which is not an array and so fails the caller's check with a message.
        run.summary = nlohmann::json::parse(ReadFile(summary), nullptr, false);
        return run;
    }

    fs::path dir;
};

TEST_F(AutopilotPlayTest, PlaysTwoLevelsHeadlessAndSummarisesThem)
{
    const PlayRun run = PlayTwoLevels("first");
    // Comes first, so that a failed start reports the program's own error text and not a missing
    // summary.
    ASSERT_EQ(run.code, 0) << run.err;

    std::vector<std::string> results;
    // The whole line has to match, so other output is passed over. "level 1 won" is kept as "1
    // won".
    const std::regex resultLine(R"(level (\d+) (won|lost))");
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        if (std::smatch m; std::regex_match(line, m, resultLine)) results.push_back(m[1].str() + " " + m[2].str());
    ASSERT_EQ(results.size(), 2u) << run.out;
    // The level numbers must come in order, but a win and a loss are both accepted. The space in
    // the comparison keeps a level such as 10 from passing as 1.
    EXPECT_EQ(results[0].substr(0, 2), "1 ");
    EXPECT_EQ(results[1].substr(0, 2), "2 ");

    ASSERT_TRUE(run.summary.is_array()) << "no summary";
    ASSERT_EQ(run.summary.size(), 2u) << run.summary.dump(2);
    for (std::size_t i = 0; i < 2; ++i) {
        const nlohmann::json& level = run.summary[i];
        SCOPED_TRACE(level.dump());
        // Reading a missing key from a const object is undefined in this JSON library, so each
        // field must be known to exist before it is used below.
        for (const char* field : {"level", "result", "gameSeconds", "frames", "enemiesKilled", "peakMembers",
                                  "peakClones", "peakEnemies", "peakProjectiles"})
            ASSERT_TRUE(level.contains(field)) << field;
        EXPECT_EQ(level["level"], static_cast<int>(i) + 1);
        // Rebuilds the form kept from the printed line, such as "1 won", from the two fields of
        // the summary.
        EXPECT_EQ(std::to_string(level["level"].get<int>()) + " " + level["result"].get<std::string>(), results[i])
            << "the summary and the printed line agree";
        const double seconds = level["gameSeconds"].get<double>();
        const auto frames = level["frames"].get<std::int64_t>();
        EXPECT_GT(frames, 0);
        // For example, 600 frames come to 10.00002 s. The tolerance is less than one frame, so a
        // frame counted on one side only would show.
        EXPECT_NEAR(seconds, static_cast<double>(frames) * 0.0166667, 0.01) << "game time is frames of the fixed clock";
        EXPECT_EQ(level["peakMembers"], 3) << "the starting squad";
        EXPECT_GE(level["peakClones"].get<int>(), 0);
        EXPECT_GT(level["peakEnemies"].get<int>(), 0);
        EXPECT_GT(level["peakProjectiles"].get<int>(), 0) << "the squad fired";
        if (level["result"] == "won") {
            // The peak counts enemies alive at the same moment, and they must be dead before a
            // win, so the kills cannot be fewer. A lost level may leave some alive, hence the
            // condition.
            EXPECT_GE(level["enemiesKilled"].get<int>(), level["peakEnemies"].get<int>()) << "a win kills every enemy";
        }
    }
}

TEST_F(AutopilotPlayTest, TheSameSeedPlaysTheSameGame)
{
    const PlayRun first = PlayTwoLevels("first");
    // A data folder of its own keeps the coins and progress saved by the first run from changing
    // the second.
    const PlayRun second = PlayTwoLevels("second");
    ASSERT_EQ(first.code, 0) << first.err;
    ASSERT_EQ(second.code, 0) << second.err;
    // The whole summaries are compared with no tolerance, so a difference of one frame or one
    // projectile at the peak is enough to fail.
    EXPECT_EQ(first.summary, second.summary);
}

} // namespace
