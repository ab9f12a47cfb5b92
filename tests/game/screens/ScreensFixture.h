/*
 * Builds one complete gameplay scene per test and gives the test helpers to step time, tap buttons
 * and bring up a result panel. SetUp fills the levels and the stage first, then builds the scene
 * from them, runs one frame and empties the journal, so a test starts with the first level running
 * and no entries. The recorder and the log hook write into that one journal, and so does FakeAds
 * when a test points it there, which lets a test check the order of events across all three.
 * TearDown destroys the World before it counts the handlers left on the hub.
 */
#pragma once
// A gameplay scene with real screens for the screen tests: the gameplay root with its level
// progression and a level runner that can start ten levels, the global data of one stage, the coin
// wallet, and a canvas with the fight panel, pause button, win and lose messages, both result
// panels and the loading overlay, wired as the scene builder wires them. Buttons are pressed by
// touches through the real input path. A journal writes down, in order, the hub notices the
// screens raise or cause, the ad calls (when a stand-in ad backend is installed) and the screens'
// log lines.

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"
#include "game/core/ContentDatabase.h"
#include "game/core/EconomyManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/core/GlobalDataManager.h"
#include "game/core/LaneLayout.h"
#include "game/core/LevelController.h"
#include "game/core/LevelProgressionManager.h"
#include "game/ads/AdGateway.h"
#include "game/screens/LevelCompleteUI.h"
#include "game/screens/LevelFailedUI.h"
#include "game/screens/LoadingController.h"
#include "game/screens/UIManager.h"
#include "support/WorldFixture.h"

namespace game::screens_test {

using Journal = std::vector<std::string>;

// Frames of a length that sums exactly in binary, so a duration lands on a known frame.
inline constexpr double Frame = 1.0 / 64.0;
// Rounds to the nearest whole frame: 1.5 s gives 96 frames and 1 s gives 64. A length that is not
// a multiple of 1/64 s is shifted by up to half a frame.
inline int FramesIn(double seconds) { return static_cast<int>(std::lround(seconds / Frame)); }

// Writes down the notices of the screen flow while enabled; `probe` runs inside each delivery.
class NoticeRecorder : public engine::Component {
public:
    // Not owned. When it is null nothing is written, but the probe still runs.
    Journal* journal = nullptr;
    // Called after the entry is in the journal, so the probe sees its own notice as the last entry
    // and can look at the scene as it is in the middle of the delivery.
    std::function<void(const std::string&)> probe;

protected:
    void OnEnable() override
    {
        EventManager::OnUiButtonClicked.Add<&NoticeRecorder::UiButtonClicked>(this);
        EventManager::OnFightStarted.Add<&NoticeRecorder::FightStarted>(this);
        EventManager::OnLevelCleanupRequested.Add<&NoticeRecorder::LevelCleanupRequested>(this);
        EventManager::OnLevelCompleteNextClicked.Add<&NoticeRecorder::NextClicked>(this);
        EventManager::OnLevelCompleteX2Clicked.Add<&NoticeRecorder::X2Clicked>(this);
        EventManager::OnLevelFailedRetryClicked.Add<&NoticeRecorder::RetryClicked>(this);
        EventManager::OnLevelFailedHomeClicked.Add<&NoticeRecorder::HomeClicked>(this);
        EventManager::OnLevelStarted.Add<&NoticeRecorder::LevelStarted>(this);
        EventManager::OnCurrencyChanged.Add<&NoticeRecorder::CurrencyChanged>(this);
    }
    // Must mirror OnEnable line for line. A subscription without its removal here would outlive
    // the World and fail the handler count at the end of TearDown.
    void OnDisable() override
    {
        EventManager::OnUiButtonClicked.Remove<&NoticeRecorder::UiButtonClicked>(this);
        EventManager::OnFightStarted.Remove<&NoticeRecorder::FightStarted>(this);
        EventManager::OnLevelCleanupRequested.Remove<&NoticeRecorder::LevelCleanupRequested>(this);
        EventManager::OnLevelCompleteNextClicked.Remove<&NoticeRecorder::NextClicked>(this);
        EventManager::OnLevelCompleteX2Clicked.Remove<&NoticeRecorder::X2Clicked>(this);
        EventManager::OnLevelFailedRetryClicked.Remove<&NoticeRecorder::RetryClicked>(this);
        EventManager::OnLevelFailedHomeClicked.Remove<&NoticeRecorder::HomeClicked>(this);
        EventManager::OnLevelStarted.Remove<&NoticeRecorder::LevelStarted>(this);
        EventManager::OnCurrencyChanged.Remove<&NoticeRecorder::CurrencyChanged>(this);
    }

private:
    void Write(const std::string& entry)
    {
        if (journal) journal->push_back(entry);
        if (probe) probe(entry);
    }
    void UiButtonClicked() { Write("UiButtonClicked"); }
    void FightStarted() { Write("FightStarted"); }
    void LevelCleanupRequested() { Write("LevelCleanupRequested"); }
    void NextClicked() { Write("LevelCompleteNextClicked"); }
    void X2Clicked() { Write("LevelCompleteX2Clicked"); }
    void RetryClicked() { Write("LevelFailedRetryClicked"); }
    void HomeClicked() { Write("LevelFailedHomeClicked"); }
    void LevelStarted() { Write("LevelStarted"); }
    // The balance is part of the entry, so a wallet that goes to 50 reads as "CurrencyChanged(50)"
    // and a test can check the amount and its place in the order together.
    void CurrencyChanged(int32_t coins) { Write("CurrencyChanged(" + std::to_string(coins) + ")"); }
};

// Stands in for the ad manager. A rewarded show is answered at once with `rewardedAnswer`, or,
// when that is unset, kept pending until the test calls AnswerRewarded.
class FakeAds : public IAdShowBackend {
public:
    Journal* journal = nullptr;
    bool rewardedAvailable = true;
    bool interstitialAvailable = true;
    // True answers as an earned reward and false as a refused or closed ad, both before
    // ShowRewarded returns. Reset it to leave the ad open.
    std::optional<bool> rewardedAnswer = true;
    std::function<void()> onShowInterstitial; // runs when a show is asked, before the answer

    // The question is journaled as well as the show, so a test can see that a screen asked before
    // it showed an ad, or that it asked and then showed none.
    bool IsRewardedAdAvailable() override
    {
        Write("IsRewardedAdAvailable");
        return rewardedAvailable;
    }
    void ShowRewarded(std::function<void(bool)> onDone) override
    {
        Write("ShowRewarded");
        if (rewardedAnswer) {
            if (onDone) onDone(*rewardedAnswer);
        } else {
            // There is room for one waiting answer: a second show while one is pending replaces
            // the first callback, which is then not called.
            _pendingRewarded = std::move(onDone);
        }
    }
    bool CanShowInterstitial() override
    {
        Write("CanShowInterstitial");
        return interstitialAvailable;
    }
    // Reports success inside the call. For the path without an interstitial, a test sets
    // interstitialAvailable to false instead.
    void ShowInterstitial(std::function<void(bool)> onDone) override
    {
        Write("ShowInterstitial");
        if (onShowInterstitial) onShowInterstitial();
        if (onDone) onDone(true);
    }

    bool HasPendingRewarded() const { return static_cast<bool>(_pendingRewarded); }
    void AnswerRewarded(bool earned)
    {
        // The callback is taken out and the slot emptied before it runs. If it asks for another
        // ad, the new pending callback is kept, and HasPendingRewarded is already false while the
        // callback runs. Calling this with nothing pending does nothing.
        auto done = std::move(_pendingRewarded);
        _pendingRewarded = nullptr;
        if (done) done(earned);
    }

private:
    void Write(const std::string& entry)
    {
        if (journal) journal->push_back(entry);
    }
    std::function<void(bool)> _pendingRewarded;
};

// How a screen's rewarded ad ends, for the tables of both result panels.
enum class RewardedEnd { NoAdManager, Refused, Earned };

// Gives readable names for failure messages and test tables. The last return is for a value
// outside the enum.
inline const char* Name(RewardedEnd end)
{
    switch (end) {
    case RewardedEnd::NoAdManager: return "NoAdManager";
    case RewardedEnd::Refused: return "Refused";
    case RewardedEnd::Earned: return "Earned";
    }
    return "?";
}

class ScreensFixture : public testing_support::WorldFixture {
protected:
    // Given to the level-complete panel only; the failed panel keeps its own default.
    static constexpr int32_t Reward = 50;

    void SetUp() override
    {
        WorldFixture::SetUp();
        // Only lines that equal one of ScreenLogLines exactly are kept, so other log output cannot
        // upset a test that compares the whole journal. A screen message whose wording changes
        // drops out of the journal until the table is changed too.
        _logHook = engine::Log::AddHook([this](engine::LogLevel, std::string_view line) {
            for (const char* screenLine : ScreenLogLines)
                if (line == screenLine) journal.push_back("log: " + std::string(line));
        });
        for (int i = 0; i < 10; ++i) {
            LevelConfig level;
            // One event is enough to make a level that can start. The ten levels must be in the
            // content before BuildScene, which copies the list into the progression.
            level.events.push_back({});
            level.events.back().eventType = LevelEventType::EmptyPowerup;
            content.Levels().Add("level_" + std::to_string(i), level);
        }
        stage.stageName = "Frozen Ridge";
        BuildScene();
        Step(); // the gameplay root starts the first level
        // Building the scene and starting the first level raise notices of their own; they are
        // dropped here so tests compare just what they cause.
        journal.clear();
    }

    void TearDown() override
    {
        // The World goes first, so its components unsubscribe and the handler count below can
        // reach zero. The hook goes after it, since lines logged during destruction still arrive
        // there and write to the journal.
        world.reset();
        engine::Log::RemoveHook(_logHook);
        WorldFixture::TearDown();
        EXPECT_EQ(EventManager::TotalHandlerCount(), 0u) << "a subscriber outlived its World";
    }

    // Hides the base fixture's Step, so that each frame a screen test runs has the exact length
    // FramesIn counts with.
    void Step(int frames = 1) { world->StepFrames(frames, Frame); }
    void StepSeconds(double seconds) { Step(FramesIn(seconds)); }
    engine::Input& input() { return world->System<engine::Input>(); }

    // A tap at the centre of the button's screen rect, down on one frame and up on the next.
    void Press(const engine::Button& button)
    {
        // The touch goes to a place on the screen, not to the button itself, so whatever lies on
        // top there gets it, such as the loading overlay. A press takes two frames, which a test
        // that counts time has to include.
        const engine::Vector2 centre = button.gameObject().GetComponent<engine::RectTransform>()->GetScreenRect().Center();
        input().InjectTouch(1, engine::TouchPhase::Began, centre);
        Step();
        input().InjectTouch(1, engine::TouchPhase::Ended, centre);
        Step();
    }

    // A won level whose panel is up: the resolution notice, then the message's 1.5 s.
    void ShowCompletePanel(bool firstClear)
    {
        EventManager::TriggerLevelCompletionResolved(firstClear);
        // 1.5 s is 96 frames. The panel comes up after the win message, so checking any earlier
        // would find it still hidden.
        StepSeconds(UIManager::DefaultResultMessageDuration);
        // On failure this leaves just the helper, not the calling test, and the journal keeps its
        // entries for a look at what happened.
        ASSERT_TRUE(Active(*complete)) << "the level-complete panel should be up";
        journal.clear();
    }
    void ShowFailedPanel()
    {
        // Follows the same path as a win, with the lose message first, and also ends with an empty
        // journal.
        EventManager::TriggerLevelFailed();
        StepSeconds(UIManager::DefaultResultMessageDuration);
        ASSERT_TRUE(Active(*failed)) << "the level-failed panel should be up";
        journal.clear();
    }

    // Steps to two frames before the end of an overlay of `seconds` that a tap started, then
    // FinishOverlay steps past it. The end is checked to within a frame: a routine started during
    // a frame (as a tap's is) may take its first one-frame wait inside that same frame.
    void StepToJustBeforeOverlayEnds(double seconds = 1.0) { Step(FramesIn(seconds) - 2); }
    // For an overlay of one second the first call runs 62 frames and this one the last 2, 64 in
    // all. Tests check that the overlay is still up between the two calls and gone after this one.
    void FinishOverlay() { Step(2); }

    // Parents count too: a button whose own flag is on is not active while its panel is hidden.
    static bool Active(const engine::Component& c) { return c.gameObject().ActiveInHierarchy(); }
    static bool Active(const engine::GameObject& o) { return o.ActiveInHierarchy(); }
    int32_t Coins() const { return EconomyManager::Instance()->Coins(); }
    int32_t CurrentLevel() const { return progression->CurrentLevelIndex(); }
    // Finds an exact entry anywhere in the journal and says nothing about order or how often it
    // occurs. Compare the journal itself where these matter.
    bool Journaled(const std::string& entry) const
    {
        for (const std::string& e : journal)
            if (e == entry) return true;
        return false;
    }

    // The lines the screens log, as they show in the journal.
    static constexpr const char* ScreenLogLines[] = {
        "Interstitial ad not available.",
        "Interstitial ad shown successfully.",
        "Rewarded ad not available for X2 collect.",
        "Rewarded X2 collect failed or closed. Staying on level complete panel.",
        "Rewarded ad not available for skip level.",
        "Skip rewarded ad failed or closed. Staying on level failed panel.",
    };
    // Must stay equal to the first line of ScreenLogLines with the prefix that the log hook adds,
    // or comparisons against the journal will fail.
    static constexpr const char* NoInterstitial = "log: Interstitial ad not available.";

    Journal journal;
    // The scene points at the stage, and these members are destroyed before those of the base
    // fixture, which holds the World. That is why TearDown has to drop the World while they still
    // exist.
    ContentDatabase content;
    StageConfig stage;

    // The pointers from here down belong to the World. BuildScene fills them, and they dangle once
    // TearDown has reset it.
    GameManager* root = nullptr;
    LevelProgressionManager* progression = nullptr;
    LevelController* runner = nullptr;
    UIManager* ui = nullptr;
    LoadingController* loading = nullptr;
    LevelCompleteUI* complete = nullptr;
    LevelFailedUI* failed = nullptr;
    NoticeRecorder* recorder = nullptr;
    engine::GameObject* fightPanel = nullptr;
    engine::GameObject* winMessage = nullptr;
    engine::GameObject* loseMessage = nullptr;
    engine::GameObject* loadingPanel = nullptr;
    engine::Image* loadingFill = nullptr;
    engine::Button* fightButton = nullptr;
    engine::Button* pauseButton = nullptr;
    engine::Button* claimButton = nullptr;
    engine::Button* x2Button = nullptr;
    engine::Button* retryButton = nullptr;
    engine::Button* homeButton = nullptr;
    engine::Button* reviveButton = nullptr;
    struct PanelLabels {
        engine::Text* stageName = nullptr;
        engine::Text* level = nullptr;
        engine::Text* reward = nullptr;
        engine::Image* progress = nullptr;
        std::vector<engine::Image*> stars;
    };
    PanelLabels completeLabels;
    PanelLabels failedLabels;

private:
    // With anchors and pivot all at zero, x and y place the lower left corner relative to the
    // parent's, and the size is taken as it is. The fight button's {390, 200, 300, 120} covers x
    // from 390 to 690 and y from 200 to 320.
    engine::RectTransform& Rect(engine::GameObject& o, engine::Rect placement)
    {
        auto& rect = o.AddComponent<engine::RectTransform>();
        rect.anchorMin = rect.anchorMax = rect.pivot = {0, 0};
        rect.anchoredPosition = {placement.x, placement.y};
        rect.sizeDelta = {placement.width, placement.height};
        return rect;
    }
    engine::GameObject& FullScreen(const std::string& name, engine::Transform& parent)
    {
        engine::GameObject& o = world->CreateObject(name, &parent);
        o.AddComponent<engine::RectTransform>().Stretch();
        return o;
    }
    // The rect is needed by Press, which reads the button's place from it, and the image gives the
    // button something to draw and to be hit.
    engine::Button& MakeButton(const std::string& name, engine::Transform& parent, engine::Rect placement)
    {
        engine::GameObject& o = world->CreateObject(name, &parent);
        Rect(o, placement);
        o.AddComponent<engine::Image>();
        return o.AddComponent<engine::Button>();
    }
    // All labels share one place, since the tests read their text and not their position.
    engine::Text& MakeLabel(const std::string& name, engine::Transform& parent, const std::string& text)
    {
        engine::GameObject& o = world->CreateObject(name, &parent);
        Rect(o, {0, 1500, 400, 80});
        auto& label = o.AddComponent<engine::Text>();
        label.text = text;
        return label;
    }
    // A template because both result panels have fields of the same names but are separate types.
    // The labels start with "old" texts, the bar half full and the stars off, so a test can tell a
    // value the panel wrote from one it left alone.
    template <class Panel>
    PanelLabels MakeLabels(Panel& panel)
    {
        engine::Transform& t = panel.transform();
        PanelLabels labels;
        labels.stageName = &MakeLabel("StageName", t, "old stage");
        labels.level = &MakeLabel("Level", t, "old level");
        labels.reward = &MakeLabel("Reward", t, "old reward");
        engine::GameObject& bar = world->CreateObject("Progress", &t);
        Rect(bar, {100, 1300, 880, 40});
        labels.progress = &bar.AddComponent<engine::Image>();
        labels.progress->SetFillAmount(0.5f);
        panel.stageNameLabel = labels.stageName;
        panel.currentLevelLabel = labels.level;
        panel.rewardAmountLabel = labels.reward;
        panel.stageProgressFill = labels.progress;
        for (int i = 0; i < 3; ++i) {
            engine::GameObject& star = world->CreateObject("Star" + std::to_string(i), &t);
            // The stars stand at x 240, 460 and 680, each 160 wide, which leaves gaps of 60. They
            // are stored from left to right, so index 0 is the first star.
            Rect(star, {240.0f + 220.0f * static_cast<float>(i), 1000, 160, 160});
            engine::Image& image = star.AddComponent<engine::Image>();
            // Only the image is switched off; the star's object stays active.
            image.SetEnabled(false);
            labels.stars.push_back(&image);
            panel.starImages.emplace_back(&image);
        }
        return labels;
    }

    void BuildScene()
    {
        // Made first, so it is already listening while the rest of the scene comes up.
        world->CreateObject("Recorder", nullptr, [&](engine::GameObject& o) {
            recorder = &o.AddComponent<NoticeRecorder>();
            recorder->journal = &journal;
        });
        world->CreateObject("GlobalData", nullptr, [&](engine::GameObject& o) {
            o.AddComponent<GlobalDataManager>().stageConfigs = {&stage};
        });
        world->CreateObject("Wallet").AddComponent<EconomyManager>();

        world->CreateObject("GameManager", nullptr, [&](engine::GameObject& o) {
            root = &o.AddComponent<GameManager>();
            engine::GameObject& lanes = world->CreateObject("Lanes", &o.transform());
            LaneLayout& layout = lanes.AddComponent<LaneLayout>();
            layout.centerLaneSlots = {engine::Ref<engine::GameObject>(&world->CreateObject("Center0", &lanes.transform()))};
            runner = &world->CreateObject("LevelController", &o.transform()).AddComponent<LevelController>();
            runner->laneLayout = &layout;
            progression = &world->CreateObject("Progression", &o.transform()).AddComponent<LevelProgressionManager>();
            progression->levelController = runner;
            // Takes whatever levels the content holds at this moment; levels added later do not
            // reach the progression.
            for (int i = 0; i < content.Levels().Count(); ++i) progression->levelConfigs.push_back(content.Levels().At(i));
            root->levelProgression = progression;
        });

        world->CreateObject("Canvas", nullptr, [&](engine::GameObject& canvas) {
            canvas.AddComponent<engine::RectTransform>();
            canvas.AddComponent<engine::Canvas>();
            engine::Transform& c = canvas.transform();

            fightPanel = &FullScreen("FightPanel", c);
            fightButton = &MakeButton("FightButton", fightPanel->transform(), {390, 200, 300, 120});
            pauseButton = &MakeButton("PauseButton", c, {940, 1780, 120, 120});
            winMessage = &FullScreen("WinMessage", c);
            winMessage->SetActive(false);
            loseMessage = &FullScreen("LoseMessage", c);
            loseMessage->SetActive(false);

            engine::GameObject& completePanel = FullScreen("LevelCompletePanel", c);
            complete = &completePanel.AddComponent<LevelCompleteUI>();
            complete->rewardAmount = Reward;
            completeLabels = MakeLabels(*complete);
            claimButton = &MakeButton("ClaimButton", completePanel.transform(), {240, 500, 260, 120});
            x2Button = &MakeButton("X2Button", completePanel.transform(), {580, 500, 260, 120});
            complete->claimButton = claimButton;
            complete->x2CollectButton = x2Button;
            // Hidden after its parts are wired, so the panel starts closed and ShowCompletePanel
            // can tell that the flow opened it.
            completePanel.SetActive(false);

            engine::GameObject& failedPanel = FullScreen("LevelFailedPanel", c);
            failed = &failedPanel.AddComponent<LevelFailedUI>();
            failedLabels = MakeLabels(*failed);
            retryButton = &MakeButton("RetryButton", failedPanel.transform(), {100, 500, 250, 120});
            homeButton = &MakeButton("HomeButton", failedPanel.transform(), {415, 500, 250, 120});
            reviveButton = &MakeButton("ReviveButton", failedPanel.transform(), {730, 500, 250, 120});
            failed->retryButton = retryButton;
            failed->homeButton = homeButton;
            failed->reviveButton = reviveButton;
            failedPanel.SetActive(false);

            // Last, so the overlay covers (and blocks) everything while it plays.
            engine::GameObject& loadingObject = FullScreen("Loading", c);
            loading = &loadingObject.AddComponent<LoadingController>();
            loadingPanel = &FullScreen("LoadingPanel", loadingObject.transform());
            // The other full-screen objects have no image. This one needs it to catch the taps
            // that would otherwise reach the buttons below.
            loadingPanel->AddComponent<engine::Image>();
            engine::GameObject& bar = world->CreateObject("LoadingFill", &loadingPanel->transform());
            Rect(bar, {100, 900, 880, 60});
            loadingFill = &bar.AddComponent<engine::Image>();
            loading->loadingPanel = loadingPanel;
            loading->loadingFill = loadingFill;
            // Only the panel is hidden. The object with the controller stays active, so the
            // controller can run and switch the panel on.
            loadingPanel->SetActive(false);

            // Comes after everything it refers to, since each pointer assigned below is set while
            // the canvas is being built.
            engine::GameObject& manager = world->CreateObject("UIManager", &c);
            ui = &manager.AddComponent<UIManager>();
            ui->loadingController = loading;
            ui->fightPanel = fightPanel;
            ui->winMessagePanel = winMessage;
            ui->loseMessagePanel = loseMessage;
            ui->levelCompleteUI = complete;
            ui->levelFailedUI = failed;
            ui->fightButton = fightButton;
            ui->pauseButton = pauseButton;
        });
        // The UI exists only once the canvas is built, so the link is made here, before SetUp runs
        // the frame in which the gameplay root starts.
        root->uiManager = ui;
    }

    // Kept so that TearDown can take the hook off again; the hook captures this fixture and must
    // not outlive it.
    engine::Log::HookId _logHook = 0;
};

} // namespace game::screens_test
