// The ads over the game: a full-screen ad takes the player's taps from the game's own buttons and
// closes under a tap on its close button; each overlay drawn offscreen, written as a picture to
// the build folder (ad-overlays/) and checked where its "Test Ad" label and buttons lie.
#include "app/AdOverlayView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "e2e/GameplayFixture.h"
#include "engine/render/GraphicsContext.h"
#include "engine/render/SceneRenderer.h"
#include "game/scenes/GameplayScreens.h"
#include "sdk/ads/ScriptedAds.h"

namespace {

using sdk::ads::AdButtonAction;
using sdk::ads::AdPanelKind;
using sdk::ads::ScriptedAds;

// The callback writes to a local by reference, so the answer has to arrive before this returns,
// and Pump is what delivers it. The result is null when the load answers without an ad, which is
// why callers assert on it.
std::shared_ptr<sdk::ads::IInterstitialAd> LoadInterstitial(ScriptedAds& ads)
{
    std::shared_ptr<sdk::ads::IInterstitialAd> loaded;
    ads.LoadInterstitial(sdk::ads::sample_units::Interstitial, {},
                         [&loaded](std::shared_ptr<sdk::ads::IInterstitialAd> ad, std::optional<sdk::ads::AdError>) {
                             loaded = std::move(ad);
                         });
    ads.Pump();
    return loaded;
}

// Boots the game and then installs the ads view in its world. The test keeps its own share of
// `ads`, so it can script and question the same network that the view shows; `view` is a plain
// pointer to what Install returned and is not deleted here.
class AdOverlayInGameTest : public game::e2e::GameplayFixture {
protected:
    void SetUp() override
    {
        GameplayFixture::SetUp();
        Boot();
        view = &app::AdOverlayView::Install(*world, ads);
    }
    // Touches a raw pixel, where Tap looks for a game object by name, so this is the way to reach
    // an ad's buttons. The press and the release are both injected before a frame is stepped, and
    // the two frames after them let the tap take effect before the caller checks anything.
    void TapAt(engine::Vector2 pixels)
    {
        engine::Input& input = world->System<engine::Input>();
        input.InjectTouch(0, engine::TouchPhase::Began, pixels);
        input.InjectTouch(0, engine::TouchPhase::Ended, pixels);
        Step(2, game::e2e::Frame);
    }

    std::shared_ptr<ScriptedAds> ads = std::make_shared<ScriptedAds>();
    app::AdOverlayView* view = nullptr;
};

TEST_F(AdOverlayInGameTest, AFullScreenAdTakesTheTapsUntilItsCloseButtonIsTapped)
{
    ASSERT_TRUE(StepUntil([this] { return Showing(game::screen_names::FightButton) && !Showing("LoadingPanel"); }, 5));
    const auto ad = LoadInterstitial(*ads);
    ASSERT_TRUE(ad);
    std::atomic<int> closed{0};
    ad->Events().Closed.Add([&closed] { ++closed; });
    ad->Show();
    Step(1, game::e2e::Frame);
    ASSERT_TRUE(view->Shown().Shows(AdPanelKind::Interstitial));

    // Tap has to succeed even with the ad up, so its result does not show who received the tap.
    // The proof that the ad took it is that no fight is active 0.2 seconds later.
    ASSERT_TRUE(Tap(game::screen_names::FightButton));
    StepSeconds(0.2);
    EXPECT_FALSE(Root().IsFightActive()) << "the tap went through the ad to the game";

    // The button's rectangle is in the overlay's own units, and PixelsOf converts it to the screen
    // pixels that injected touches use. Look the button up again after stepping frames, since the
    // overlay may have changed by then.
    const sdk::ads::AdButton* close = view->Shown().Find(AdButtonAction::Close);
    ASSERT_NE(close, nullptr);
    TapAt(view->PixelsOf(close->rect));
    EXPECT_EQ(closed.load(), 1);
    EXPECT_TRUE(view->Shown().Empty());

    // The same tap that did nothing under the ad must now start the fight. Without this half, the
    // test would also pass if the button had never worked.
    ASSERT_TRUE(Tap(game::screen_names::FightButton));
    EXPECT_TRUE(StepUntil([this] { return Root().IsFightActive(); }, 1)) << "the game's button works again";
}

// Checks both sides of the banner's edge: a tap inside its rectangle counts as a click on the ad,
// and a tap elsewhere goes on to the game although the banner is still up.
TEST_F(AdOverlayInGameTest, ABannerTakesOnlyTheTapsOnItself)
{
    ASSERT_TRUE(StepUntil([this] { return Showing(game::screen_names::FightButton) && !Showing("LoadingPanel"); }, 5));
    const auto banner = ads->CreateBannerView(sdk::ads::sample_units::Banner,
                                              sdk::ads::AdSize::LandscapeAnchoredAdaptive(sdk::ads::AdSize::FullWidth),
                                              sdk::ads::AdPosition::Bottom);
    std::atomic<int> clicks{0};
    banner->Events().Clicked.Add([&clicks] { ++clicks; });
    banner->Load({});
    Step(1, game::e2e::Frame);
    ASSERT_TRUE(view->Shown().Shows(AdPanelKind::Banner));
    ASSERT_FALSE(view->Shown().fullScreen);

    // The banner is the only ad created in this test, so the first panel is the banner's.
    TapAt(view->PixelsOf(view->Shown().panels[0].rect));
    EXPECT_EQ(clicks.load(), 1);
    ASSERT_TRUE(Tap(game::screen_names::FightButton));
    EXPECT_TRUE(StepUntil([this] { return Root().IsFightActive(); }, 1)) << "a tap off the banner reaches the game";
    banner->Destroy();
}

TEST_F(AdOverlayInGameTest, TheConsentFormAnswersTheTapOnItsButton)
{
    ads->ScriptConsent({true, std::nullopt, std::nullopt, 0});
    // The form is asked for from inside the update's callback, because whether one is required is
    // known only after the update has been answered. The two frames that follow leave room for
    // that answer and for the form to come up.
    ads->Consent().Update({}, [this](std::optional<sdk::ads::FormError>) {
        ads->Consent().LoadAndShowConsentFormIfRequired({});
    });
    Step(2, game::e2e::Frame);
    const sdk::ads::AdButton* consent = view->Shown().Find(AdButtonAction::ConsentAccept);
    ASSERT_NE(consent, nullptr);
    TapAt(view->PixelsOf(consent->rect));
    EXPECT_EQ(ads->Consent().GetConsentStatus(), sdk::ads::ConsentStatus::Obtained);
    EXPECT_TRUE(view->Shown().Empty());
}

// A press counts only when it is released over the button it began on. The touch begins on the
// close button and ends away from it at (540, 960), so the interstitial has to stay up.
TEST_F(AdOverlayInGameTest, ATapThatEndsOffTheButtonPressesNothing)
{
    const auto ad = LoadInterstitial(*ads);
    ad->Show();
    Step(1, game::e2e::Frame);
    const sdk::ads::AdButton* close = view->Shown().Find(AdButtonAction::Close);
    ASSERT_NE(close, nullptr);
    engine::Input& input = world->System<engine::Input>();
    input.InjectTouch(0, engine::TouchPhase::Began, view->PixelsOf(close->rect));
    input.InjectTouch(0, engine::TouchPhase::Ended, {540, 960});
    Step(2, game::e2e::Frame);
    EXPECT_TRUE(view->Shown().Shows(AdPanelKind::Interstitial));
}

TEST_F(AdOverlayInGameTest, TheViewMovesTheNetworksClockByRealTime)
{
    // The network's clock is compared as a difference, because the frames stepped while booting
    // may already have moved it.
    const double before = ads->Now();
    world->time().timeScale = 0; // a paused game: ads count down all the same
    StepSeconds(1);
    EXPECT_NEAR(ads->Now() - before, 1.0, 0.02);
    world->time().timeScale = 1;
}

TEST_F(AdOverlayInGameTest, PausingTheAppTellsTheNetworksAppStateListeners)
{
    std::mutex mutex;
    std::vector<std::string> states;
    ads->AppStateChanged().Add([&](sdk::ads::AppState state) {
        std::lock_guard lock(mutex);
        states.emplace_back(sdk::ads::AppStateName(state));
    });
    // Both changes are sent before a single frame is stepped, so the listener must hear of each
    // one in order; merging them into the final state would lose "Background". The list is locked
    // in the listener and in the check alike, so the test does not depend on which thread calls
    // the listener.
    world->SendApplicationPause(true);
    world->SendApplicationPause(false);
    Step(1, game::e2e::Frame);
    std::lock_guard lock(mutex);
    EXPECT_EQ(states, (std::vector<std::string>{"Background", "Foreground"}));
}

// A drag on a full-screen ad, or one held when the ad comes up, steers nothing, with the mouse or
// a finger, not even once the ad has gone; a new drag then steers again.
TEST_F(AdOverlayInGameTest, ADragOnAFullScreenAdDoesNotSteerTheSquad)
{
    // Two independent switches, the device and the moment of the press, give four cases. They run
    // one after another in the same fight, so each has to let go of its press before the next
    // begins.
    struct Case {
        const char* name;
        bool mouse;
        bool heldBeforeTheAd;
    };
    const Case cases[] = {
        {"finger begun on the ad", false, false},
        {"finger held as the ad comes up", false, true},
        {"mouse begun on the ad", true, false},
        {"mouse held as the ad comes up", true, true},
    };
    ASSERT_TRUE(StepUntil([this] { return Showing(game::screen_names::FightButton) && !Showing("LoadingPanel"); }, 5));
    ASSERT_TRUE(Tap(game::screen_names::FightButton));
    ASSERT_TRUE(StepUntil([this] { return Root().IsFightActive(); }, 2));
    engine::Input& input = world->System<engine::Input>();
    const auto squadX = [this] { return Root().Player()->transform().GetPosition().x; };
    // Shared by reference between `press` and `drag`, so each drag carries on from where the
    // pointer last was, and a release lands at that same spot. It is not reset between cases.
    float x = 300;
    const float y = 500; // low on the screen, clear of the ad's close button
    // A mouse is injected as a position with a button state, a finger as a phase under a touch id.
    // That is why `drag` passes true again with every mouse move: passing false would release the
    // button.
    const auto press = [&](bool mouse, bool down) {
        if (mouse) input.InjectMouse({x, y}, down);
        else input.InjectTouch(3, down ? engine::TouchPhase::Began : engine::TouchPhase::Ended, {x, y});
    };
    // Zigzags so that every frame carries a real movement while the pointer gains little ground:
    // from x = 300, three frames go to 360, 320 and 380. Each move gets a frame of its own.
    const auto drag = [&](bool mouse, int frames) {
        for (int i = 0; i < frames; ++i) {
            x += i % 2 == 0 ? 60 : -40;
            if (mouse) input.InjectMouse({x, y}, true);
            else input.InjectTouch(3, engine::TouchPhase::Moved, {x, y});
            Step(1, game::e2e::Frame);
        }
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The press that is held when the ad comes up must be seen to steer first. Otherwise the
        // later checks that the squad stays still would pass even if this device could not steer
        // at all.
        if (c.heldBeforeTheAd) {
            press(c.mouse, true);
            Step(1, game::e2e::Frame);
            const float before = squadX();
            drag(c.mouse, 3);
            ASSERT_NE(squadX(), before) << "the drag steers before the ad";
        }
        const auto ad = LoadInterstitial(*ads);
        ASSERT_TRUE(ad);
        ad->Show();
        Step(2, game::e2e::Frame);
        ASSERT_TRUE(view->Shown().fullScreen);
        if (!c.heldBeforeTheAd) {
            press(c.mouse, true);
            Step(1, game::e2e::Frame);
        }
        // Taken once the ad is up and the press is down, so that movement from before the ad does
        // not count. The later comparisons are exact, since the squad must not shift at all.
        const float onTheAd = squadX();
        drag(c.mouse, 8);
        EXPECT_EQ(squadX(), onTheAd) << "the drag on the ad moved the squad";

        // The ad goes while the press is still held (its tap on the close button is tested above).
        ad->Destroy();
        Step(2, game::e2e::Frame);
        ASSERT_TRUE(view->Shown().Empty());
        // The press is still the old one here, with no ad left to cover the game. It must stay
        // dead until it is released, so the squad is compared with its position on the ad once
        // more.
        drag(c.mouse, 4);
        EXPECT_EQ(squadX(), onTheAd) << "the press that began or was held on the ad still steers nothing";
        // The release gets a frame of its own before the next press, so that the game sees two
        // separate drags and not one long one.
        press(c.mouse, false);
        Step(1, game::e2e::Frame);

        press(c.mouse, true);
        Step(1, game::e2e::Frame);
        drag(c.mouse, 3);
        EXPECT_NE(squadX(), onTheAd) << "a new drag steers again";
        press(c.mouse, false);
        Step(2, game::e2e::Frame);
    }
}

// ---- the overlays as drawn ----

constexpr int WindowWidth = 360, WindowHeight = 640; // 9:16; the canvas is 1080 x 1920 units

// One row of the table below. `show` brings the overlay up on the given ads and puts whatever must
// outlive the call into its second argument; shared_ptr<void> lets ads of different types share
// that list and still be destroyed correctly.
struct Overlay {
    const char* name;
    AdPanelKind kind;
    std::function<void(ScriptedAds&, std::vector<std::shared_ptr<void>>&)> show;
};

TEST(AdOverlayPictureTest, EveryOverlayIsDrawnAndLabelledATestAd)
{
    // Mesa's software renderer draws on this thread: no rasteriser threads still winding down when
    // the leak check stops the process at its exit.
    ::setenv("LP_NUM_THREADS", "0", 1);
    engine::GraphicsOptions options;
    options.width = WindowWidth;
    options.height = WindowHeight;
    options.offscreen = true;
    options.msaaSamples = 4;
    auto created = engine::GraphicsContext::Create(options);
    // Without a graphics context the test is skipped on an ordinary machine, but it fails when CI
    // is "true", so that lost rendering there cannot hide behind a skip.
    if (!created) {
        const char* ci = std::getenv("CI");
        if (ci != nullptr && std::string(ci) == "true") FAIL() << "CI always renders: " << created.Error();
        GTEST_SKIP() << "no OpenGL ES 3 context on this machine: " << created.Error();
    }
    const std::unique_ptr<engine::GraphicsContext> context = std::move(created).Value();
    // Declared after the context so that it is destroyed first, while the context it was built on
    // still exists.
    engine::SceneRenderer renderer(*context);
    const std::filesystem::path folder = std::filesystem::path(SQUADLANES_BINARY_DIR) / "ad-overlays";
    std::filesystem::create_directories(folder);

    using Keep = std::vector<std::shared_ptr<void>>;
    const Overlay overlays[] = {
        {"banner", AdPanelKind::Banner,
         [](ScriptedAds& ads, Keep& keep) {
             auto view = ads.CreateBannerView(sdk::ads::sample_units::Banner,
                                              sdk::ads::AdSize::LandscapeAnchoredAdaptive(sdk::ads::AdSize::FullWidth),
                                              sdk::ads::AdPosition::Bottom);
             view->Load({});
             keep.push_back(view);
         }},
        {"interstitial", AdPanelKind::Interstitial,
         [](ScriptedAds& ads, Keep& keep) {
             auto ad = LoadInterstitial(ads);
             ad->Show();
             keep.push_back(ad);
         }},
        {"rewarded", AdPanelKind::Rewarded,
         [](ScriptedAds& ads, Keep& keep) {
             // Show is called inside the load callback, so the ad is already up when the first
             // Pump returns, and the second Pump acts on an ad that is showing.
             ads.LoadRewarded(sdk::ads::sample_units::Rewarded, {},
                              [&keep](std::shared_ptr<sdk::ads::IRewardedAd> ad, std::optional<sdk::ads::AdError>) {
                                  ad->Show([](const sdk::ads::Reward&) {});
                                  keep.push_back(ad);
                              });
             ads.Pump();
             ads.Pump(1.5);
         }},
        {"native_overlay", AdPanelKind::NativeOverlay,
         [](ScriptedAds& ads, Keep& keep) {
             ads.LoadNativeOverlay(sdk::ads::sample_units::NativeOverlay, {}, {},
                                   [&keep](std::shared_ptr<sdk::ads::INativeOverlayAd> ad, std::optional<sdk::ads::AdError>) {
                                       ad->RenderTemplate(sdk::ads::NativeTemplateStyle::Medium, sdk::ads::AdPosition::Top);
                                       ad->Show();
                                       keep.push_back(ad);
                                   });
             ads.Pump();
         }},
        {"consent_form", AdPanelKind::ConsentForm,
         [](ScriptedAds& ads, Keep&) {
             ads.ScriptConsent({true, std::nullopt, std::nullopt, 0});
             ads.Consent().Update({}, [&ads](std::optional<sdk::ads::FormError>) {
                 ads.Consent().LoadAndShowConsentFormIfRequired({});
             });
             ads.Pump();
         }},
    };
    for (const Overlay& overlay : overlays) {
        SCOPED_TRACE(overlay.name);
        // The graphics context and renderer are shared by all the overlays, but each overlay gets
        // a new world and new ads, so nothing of the previous one can appear in its picture.
        engine::World world;
        const engine::PixelSize drawable = context->DrawableSize();
        world.System<engine::Input>().SetScreenSize({static_cast<float>(drawable.width), static_cast<float>(drawable.height)});
        auto ads = std::make_shared<ScriptedAds>();
        std::vector<std::shared_ptr<void>> keep;
        // The overlay is brought up before the view is installed, so the view has to pick up what
        // is already showing and not just later changes.
        overlay.show(*ads, keep);
        app::AdOverlayView& view = app::AdOverlayView::Install(world, ads);
        world.Step(1.0 / 60.0);
        renderer.Draw(world);
        // The picture is written before the checks on its content, so a failing overlay still
        // leaves an image to look at.
        ASSERT_TRUE(context->WritePng((folder / (std::string(overlay.name) + ".png")).string()));
        ASSERT_TRUE(view.Shown().Shows(overlay.kind));

        // The amber label's left margin, clear of its text, shows the label's colour.
        const engine::Bitmap frame = context->ReadPixels();
        const float scale = static_cast<float>(drawable.width) / 1080.0f;
        const sdk::ads::AdShape* badge = nullptr;
        for (const sdk::ads::AdShape& shape : view.Shown().shapes)
            if (shape.text == "Test Ad") badge = &shape;
        // The consent form is not an ad, so it must carry no "Test Ad" label and there is no label
        // colour to sample.
        if (overlay.kind == AdPanelKind::ConsentForm) {
            EXPECT_EQ(badge, nullptr);
            continue;
        }
        ASSERT_NE(badge, nullptr);
        // The sample point is set by the label's height, so it does not depend on how wide the
        // text is. With a drawable 360 wide the scale is 1/3: a label at (30, 90) that is 60 high
        // is sampled at canvas point (42, 120), which is pixel (14, 40).
        const int x = static_cast<int>((badge->rect.x + badge->rect.height * 0.2f) * scale);
        const int y = static_cast<int>((badge->rect.y + badge->rect.height * 0.5f) * scale);
        const engine::Rgba8 pixel = frame.At(x, y);
        // Bounds on each channel, not an exact colour: high red, fairly high green and low blue.
        EXPECT_GT(pixel.r, 200) << "at " << x << "," << y;
        EXPECT_GT(pixel.g, 150);
        EXPECT_LT(pixel.b, 110);
    }
}

} // namespace
