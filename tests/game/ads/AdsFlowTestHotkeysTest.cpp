/*
 * Presses keys in a simulated world and checks which ad requests, log lines, button clicks and
 * fake order states the ad hotkey tester produces. Tester() is the usual start: it lists the ad
 * units, starts the ad manager, lets the units load, and only then sets the build flag and adds
 * the component. Keys go in through the world's input system and take effect when a frame is
 * stepped. Results are read back from the tester's log lines, from its public state and from a
 * Clicks counter that must exist before the keys go down.
 */
#include "game/ads/AdsFlowTestHotkeys.h"

#include "tests/game/ads/AdmobManagerFixture.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace game {
namespace {

using engine::Key;

// Counts the button-click notices for as long as it lives.
struct Clicks {
    int count = 0;
    // The event is given this object's address, so the destructor has to take it out again before
    // the counter goes out of scope.
    Clicks() { EventManager::OnUiButtonClicked.Add<&Clicks::Heard>(this); }
    ~Clicks() { EventManager::OnUiButtonClicked.Remove<&Clicks::Heard>(this); }
    // A copy would carry a count but never be registered, so it would hear nothing; deleting the
    // copy operations rules out implicit moves as well.
    Clicks(const Clicks&) = delete;
    Clicks& operator=(const Clicks&) = delete;
    void Heard() { ++count; }
};

class AdsFlowTestHotkeysTest : public testing::AdmobManagerFixture {
protected:
    // A debug build with a gameplay scene whose two interstitial units and one rewarded unit have loaded.
    AdsFlowTestHotkeys& Tester(bool debugBuild = true)
    {
        services->units["interstitial"] = {{"int-a", 0}, {"int-b", 1}};
        services->units["rewarded"] = {{"rew-a", 0}};
        StartedIn(EventManager::OnGameplaySceneShown);
        // Gives the scripted loads time to finish, so that a key pressed right after Tester()
        // finds its ad ready.
        Play(0.1);
        // Only now: a debug build's ad manager would load the sample units alone.
        SetDebugBuild(debugBuild);
        return manager->gameObject().AddComponent<AdsFlowTestHotkeys>();
    }

    static void SetDebugBuild(bool debugBuild)
    {
        // Starts from the current device so that only the debug flag changes. The value is set
        // through a static call and belongs to no world, so a test that needs a certain build sets
        // it itself.
        engine::DeviceInfo device = engine::DeviceInfo::Current();
        device.isDebugBuild = debugBuild;
        engine::DeviceInfo::SetCurrent(device);
    }

    // All the keys go down before a single frame, so the tester sees them as pressed together. The
    // second frame, after the release, lets a later Press of the same key count as a new press.
    void Press(std::initializer_list<Key> keys)
    {
        for (Key key : keys) world->System<engine::Input>().InjectKeyDown(key);
        Step();
        for (Key key : keys) world->System<engine::Input>().InjectKeyUp(key);
        Step();
    }

    // The tester's own lines, in order.
    std::vector<std::string> TesterLines() const
    {
        std::vector<std::string> lines;
        // Drops lines logged by anything else, which lets the tests compare the whole list
        // exactly.
        for (const auto& line : logLines)
            if (line.text.starts_with("AdsFlowTestHotkeys")) lines.push_back(line.text);
        return lines;
    }
};

TEST_F(AdsFlowTestHotkeysTest, KeysDoNothingInAReleaseBuildOrWithTheTesterOff)
{
    for (const bool debugBuild : {false, true}) {
        Restart();
        AdsFlowTestHotkeys& tester = Tester(debugBuild);
        // Each pass blocks the keys by one condition alone: first a release build with the tester
        // on, then a debug build with the tester off. Either must be enough by itself.
        tester.enableTester = !debugBuild;
        Press({Key::C, Key::F, Key::I, Key::R});
        // L gets its own press because, held together with other keys, it would be the only one to
        // act and would hide a fault in them.
        Press({Key::L});
        EXPECT_TRUE(TesterLines().empty()) << (debugBuild ? "tester off" : "release build");
        EXPECT_FALSE(manager->IsInterstitialFlowPending());
        EXPECT_FALSE(tester.IsLoopRunning());
    }
}

TEST_F(AdsFlowTestHotkeysTest, EachKeyRequestsItsAdWithItsLabel)
{
    const struct {
        std::vector<Key> keys;
        std::vector<std::string> lines;
        AdsFlowTestHotkeys::FakeOrderState state;
        int clicks;
    } cases[] = {
        {{Key::C},
         {"AdsFlowTestHotkeys: Requesting interstitial (Complete Order)."},
         AdsFlowTestHotkeys::FakeOrderState::Complete, 1},
        {{Key::F}, {"AdsFlowTestHotkeys: Requesting interstitial (Fail Order)."}, AdsFlowTestHotkeys::FakeOrderState::Fail, 1},
        {{Key::R}, {"AdsFlowTestHotkeys: Requesting rewarded (Rewarded Only)."}, AdsFlowTestHotkeys::FakeOrderState::None, 0},
        // Two requests in the key order; the second finds the first flow pending and is answered at once.
        {{Key::C, Key::I},
         {"AdsFlowTestHotkeys: Requesting interstitial (Complete Order).",
          "AdsFlowTestHotkeys: Requesting interstitial (Interstitial Only).",
          "AdsFlowTestHotkeys: Interstitial result=True context=Interstitial Only state=None"},
         AdsFlowTestHotkeys::FakeOrderState::None, 1},
        // Only the loop toggles; starting it runs its first complete order at once.
        {{Key::L, Key::C},
         {"AdsFlowTestHotkeys: Requesting interstitial (Complete Order).", "AdsFlowTestHotkeys: Loop started."},
         AdsFlowTestHotkeys::FakeOrderState::Complete, 1},
    };
    // Every case compares the complete list of lines and a click count that starts at 0, so
    // nothing may carry over from the case before.
    for (const auto& c : cases) {
        Restart();
        Clicks clicks;
        AdsFlowTestHotkeys& tester = Tester();
        // The keys go down without Press and only one frame runs, so the log holds just what that
        // frame wrote.
        for (Key key : c.keys) world->System<engine::Input>().InjectKeyDown(key);
        Step();
        EXPECT_EQ(TesterLines(), c.lines) << c.lines.front();
        EXPECT_EQ(tester.CurrentState(), c.state) << c.lines.front();
        EXPECT_EQ(clicks.count, c.clicks) << c.lines.front();
    }
}

TEST_F(AdsFlowTestHotkeysTest, ACompleteOrderWithNoInterstitialStillClicksAndSaysSo)
{
    // The load plans have to be in place before Tester() starts the manager, which asks for the
    // units. With neither unit ready, the order still sets its state and clicks.
    ads->ScriptLoad("int-a", sdk::ads::LoadPlan{30, std::nullopt});
    ads->ScriptLoad("int-b", sdk::ads::LoadPlan{30, std::nullopt});
    Clicks clicks;
    AdsFlowTestHotkeys& tester = Tester();
    Press({Key::C});
    EXPECT_EQ(clicks.count, 1);
    EXPECT_EQ(tester.CurrentState(), AdsFlowTestHotkeys::FakeOrderState::Complete);
    EXPECT_EQ(TesterLines(), std::vector<std::string>{"AdsFlowTestHotkeys: Interstitial not available (Complete Order)."});
}

TEST_F(AdsFlowTestHotkeysTest, AResultIsLoggedWithTheStateAndLabelOfTheLatestRequest)
{
    Tester();
    Press({Key::C}); // shows int-a
    Press({Key::F}); // int-b can show, but the flow is pending: answered at once
    // Closing int-a delivers the answer to the first request, made with C.
    ASSERT_TRUE(ads->CloseAd());
    Play(0.1);
    // The tester keeps one label and one state, and each request overwrites them. The first result
    // line is the immediate answer to F; the second belongs to C but arrives after F, so it too
    // reads Fail Order.
    EXPECT_EQ(TesterLines(), (std::vector<std::string>{
                                 "AdsFlowTestHotkeys: Requesting interstitial (Complete Order).",
                                 "AdsFlowTestHotkeys: Requesting interstitial (Fail Order).",
                                 "AdsFlowTestHotkeys: Interstitial result=True context=Fail Order state=Fail",
                                 "AdsFlowTestHotkeys: Interstitial result=True context=Fail Order state=Fail",
                             }));
}

TEST_F(AdsFlowTestHotkeysTest, TheLoopAlternatesOrdersOnGameTimeAndStopsAtTheNextPress)
{
    AdsFlowTestHotkeys& tester = Tester();
    tester.loopIntervalSeconds = 0; // counts as 0.1 s
    tester.logVerbose = false;
    Clicks clicks;
    Press({Key::L});
    ASSERT_TRUE(tester.IsLoopRunning());
    EXPECT_EQ(clicks.count, 1);
    EXPECT_EQ(tester.CurrentState(), AdsFlowTestHotkeys::FakeOrderState::Complete);
    Step(6);
    EXPECT_EQ(tester.CurrentState(), AdsFlowTestHotkeys::FakeOrderState::Fail) << "0.1 s later";
    EXPECT_EQ(clicks.count, 2);

    world->time().timeScale = 0;
    Step(30);
    EXPECT_EQ(clicks.count, 2) << "the loop waits while game time stands";
    world->time().timeScale = 1;
    // With time running again the wait goes on and the third order follows; the halted frames are
    // not made up.
    Step(7);
    EXPECT_EQ(clicks.count, 3);

    Press({Key::L});
    EXPECT_FALSE(tester.IsLoopRunning());
    // Far longer than the 0.1 s interval, so a loop that was still alive would have clicked again.
    Step(30);
    EXPECT_EQ(clicks.count, 3);
}

TEST_F(AdsFlowTestHotkeysTest, WithoutAnAdManagerARequestOnlyWarns)
{
    // Without a debug build the key would be ignored and the warning never reached. No scene is
    // started here, so there is no manager.
    SetDebugBuild(true);
    world->CreateObject("Tester").AddComponent<AdsFlowTestHotkeys>();
    Press({Key::R});
    EXPECT_TRUE(Logged("AdsFlowTestHotkeys: AdmobManager.instance is null.", engine::LogLevel::Warning));
}

} // namespace
} // namespace game
