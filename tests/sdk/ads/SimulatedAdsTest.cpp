// The ads platform's contract, on the scripted stand-in (the local network shares every line of it
// but its plans, which LocalAdNetworkTest covers).
#include "sdk/ads/ScriptedAds.h"

#include "engine/platform/MainThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace sdk::ads {
namespace {

// What the platform called back, and on which thread.
class Calls {
public:
    // Both lists grow under the same lock, so the thread at an index belongs to the call at that
    // index.
    void Add(std::string what)
    {
        std::lock_guard lock(_mutex);
        _calls.push_back(std::move(what));
        _threads.push_back(std::this_thread::get_id());
    }
    // Clears the threads along with the calls to keep the two lists in step. A test that needs
    // both must read Threads() before it takes the calls.
    std::vector<std::string> Take()
    {
        std::lock_guard lock(_mutex);
        _threads.clear();
        return std::exchange(_calls, {});
    }
    std::vector<std::thread::id> Threads() const
    {
        std::lock_guard lock(_mutex);
        return _threads;
    }

private:
    // Mutable so that the const Threads() can lock it.
    mutable std::mutex _mutex;
    std::vector<std::string> _calls;
    std::vector<std::thread::id> _threads;
};

using Strings = std::vector<std::string>;

// Fixture with a fresh network and call list for each test. Loads, events and timers move when the
// test pumps, and their callbacks run on the network's own thread, so what they record goes
// through the locked Calls.
class ScriptedAdsTest : public ::testing::Test {
protected:
    // The main queue belongs to the process, not to the fixture. Work left in it would run during
    // a later test with references to objects that are gone. The loop goes on because a drained
    // task may post another.
    void TearDown() override
    {
        while (engine::MainThreadQueue::Main().PendingCount() > 0) engine::MainThreadQueue::Main().Drain();
    }

    // Records each event as a word in the order raised. Handlers hear nothing from the past, so
    // attach them before the show whose events matter; they hold the fixture's address and must
    // not run after it is gone.
    void Watch(IFullScreenAd& ad)
    {
        auto& e = ad.Events();
        e.Opened.Add([this] { calls.Add("opened"); });
        e.Closed.Add([this] { calls.Add("closed"); });
        e.FailedToShow.Add([this](const AdError& error) { calls.Add("failed to show " + std::to_string(error.code)); });
        e.Paid.Add([this](const AdValue& value) { calls.Add("paid " + value.currencyCode); });
        e.Clicked.Add([this] { calls.Add("clicked"); });
        e.Impression.Add([this] { calls.Add("impression"); });
    }

    // Takes the load method as a member pointer, so formats whose loads share this signature share
    // the code. The pointer is applied to ads.get() because shared_ptr has no ->* operator.
    template <class Ad>
    std::shared_ptr<Ad> Loaded(void (IMobileAds::*load)(std::string, AdRequest, LoadCallback<Ad>), const std::string& unit)
    {
        // The callback writes to this local by reference, so the answer has to come within the
        // pump below. A unit scripted with a longer latency would not fit here.
        std::shared_ptr<Ad> loaded;
        (ads.get()->*load)(unit, {}, [&loaded](std::shared_ptr<Ad> ad, std::optional<AdError>) { loaded = std::move(ad); });
        ads->Pump();
        // EXPECT, since ASSERT cannot be used in a function that returns a value. After a failure
        // the caller still gets the null pointer.
        EXPECT_TRUE(loaded) << unit;
        return loaded;
    }
    std::shared_ptr<IInterstitialAd> LoadedInterstitial(const std::string& unit = "inter")
    {
        return Loaded<IInterstitialAd>(&IMobileAds::LoadInterstitial, unit);
    }
    std::shared_ptr<IRewardedAd> LoadedRewarded(const std::string& unit = "rewarded")
    {
        return Loaded<IRewardedAd>(&IMobileAds::LoadRewarded, unit);
    }

    // Held by shared_ptr so that a test can drop the network while its ads live on.
    std::shared_ptr<ScriptedAds> ads = std::make_shared<ScriptedAds>();
    Calls calls;
};

TEST_F(ScriptedAdsTest, LoadsAnswerAfterTheirLatencyOnTheCallbackThreadNeverInsideTheCall)
{
    struct Case {
        const char* name;
        LoadPlan plan;
        const char* expected;
    };
    const Case cases[] = {
        {"fill", {1.5, std::nullopt}, "ad"},
        {"no fill", {1.5, AdError{3, "No fill."}}, "error 3 No fill."},
        {"error", {1.5, AdError{2, "Network error."}}, "error 2 Network error."},
        {"at once", {0, std::nullopt}, "ad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses its own name as the unit, so no plan runs over into the next case.
        ads->ScriptLoad(c.name, c.plan);
        ads->LoadInterstitial(c.name, {}, [this](std::shared_ptr<IInterstitialAd> ad, std::optional<AdError> error) {
            calls.Add(ad ? "ad" : "error " + std::to_string(error->code) + " " + error->message);
        });
        EXPECT_TRUE(calls.Take().empty()) << "answered inside the call";
        if (c.plan.latencySeconds > 0) {
            // For a latency of 1.5 this stops at 1.49 s, and the 0.01 s that follows makes the
            // answer due.
            ads->Pump(c.plan.latencySeconds - 0.01);
            EXPECT_TRUE(calls.Take().empty()) << "answered before its latency";
            ads->Pump(0.01);
        } else {
            // A latency of zero still needs a pump; the load call itself does not answer.
            ads->Pump();
        }
        // Threads first, because Take() below clears them.
        EXPECT_EQ(calls.Threads(), std::vector<std::thread::id>{ads->CallbackThreadId()});
        EXPECT_NE(ads->CallbackThreadId(), std::this_thread::get_id());
        EXPECT_EQ(calls.Take(), Strings{c.expected});
    }
}

TEST_F(ScriptedAdsTest, EachLoadTakesTheNextPlanAndTheLastOneRepeats)
{
    ads->ScriptLoad("unit", {0, AdError{3, "No fill."}});
    ads->ScriptLoad("unit", {0, std::nullopt});
    // Three loads meet two plans: the first gets the error, the second the ad, and the third
    // repeats the second plan.
    for (int i = 0; i < 3; ++i)
        ads->LoadRewarded("unit", {}, [this](std::shared_ptr<IRewardedAd> ad, std::optional<AdError>) {
            calls.Add(ad ? "ad" : "error");
        });
    ads->Pump();
    EXPECT_EQ(calls.Take(), (Strings{"error", "ad", "ad"}));
}

TEST_F(ScriptedAdsTest, CallbacksFallDueInTheirOrderAndRequestsAreRecordedWithTheirExtras)
{
    ads->ScriptLoad("slow", {2, std::nullopt});
    ads->ScriptLoad("fast", {1, std::nullopt});
    auto record = [this](const char* name) {
        return [this, name](std::shared_ptr<IAppOpenAd>, std::optional<AdError>) { calls.Add(name); };
    };
    ads->LoadAppOpen("slow", AdRequest{{{"npa", "1"}}}, record("slow"));
    ads->LoadAppOpen("fast", {}, record("fast"));
    // One pump passes both due times, 1 s and 2 s. The answers come by due time, although the slow
    // load was asked for first.
    ads->Pump(5);
    EXPECT_EQ(calls.Take(), (Strings{"fast", "slow"}));
    // Recorded in the order of the calls, not of the answers, so the slow load with its extras is
    // at index 0.
    const std::vector<RecordedLoad> loads = ads->Loads();
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0].format, AdFormat::AppOpen);
    EXPECT_EQ(loads[0].request.extras, (std::map<std::string, std::string>{{"npa", "1"}}));
    EXPECT_TRUE(loads[1].request.extras.empty());
}

TEST_F(ScriptedAdsTest, ALoadCallbackReachesTheMainThreadThroughTheEnginesQueue)
{
    std::atomic<bool> ranOnMain{false};
    // The usual way from a load callback to the main thread: the callback posts, and the game's
    // own loop runs the task later.
    ads->LoadInterstitial("unit", {}, [&ranOnMain](std::shared_ptr<IInterstitialAd>, std::optional<AdError>) {
        engine::MainThreadQueue::Main().Post([&ranOnMain] { ranOnMain = engine::IsMainThread(); });
    });
    ads->Pump();
    // The pump delivered the callback, but the posted task waits for a drain. Exactly one task is
    // pending at this point.
    EXPECT_FALSE(ranOnMain);
    EXPECT_EQ(engine::MainThreadQueue::Main().PendingCount(), 1u);
    engine::MainThreadQueue::Main().Drain();
    EXPECT_TRUE(ranOnMain);
}

TEST_F(ScriptedAdsTest, AnInterstitialShowsOnceFromOpenedToClosed)
{
    const auto ad = LoadedInterstitial();
    Watch(*ad);
    EXPECT_TRUE(ad->CanShowAd());
    ad->Show();
    // A show raises nothing from inside the call; its events come with the pump.
    EXPECT_TRUE(calls.Take().empty());
    ads->Pump();
    EXPECT_EQ(calls.Take(), (Strings{"opened", "impression", "paid USD"}));
    EXPECT_TRUE(ads->Screen(1080, 1920).Shows(AdPanelKind::Interstitial));
    EXPECT_FALSE(ad->CanShowAd());

    // A click leaves the ad on screen, so the close right after it still finds something to close.
    ASSERT_TRUE(ads->ClickAd());
    ASSERT_TRUE(ads->CloseAd());
    ads->Pump();
    EXPECT_EQ(calls.Take(), (Strings{"clicked", "closed"}));
    EXPECT_TRUE(ads->Screen(1080, 1920).Empty());

    ad->Show(); // a full-screen ad shows once
    ads->Pump();
    // Watch() records the code as a number, hence the cast from the enum.
    EXPECT_EQ(calls.Take(), Strings{"failed to show " + std::to_string(static_cast<int>(AdErrorCode::AdAlreadyUsed))});
}

TEST_F(ScriptedAdsTest, AShowWhileAnotherAdCoversTheScreenFails)
{
    const auto first = LoadedInterstitial("a");
    const auto second = LoadedInterstitial("b");
    // The first ad is not watched, so its own opening does not show up among the calls.
    Watch(*second);
    first->Show();
    // The refusal is not thrown; it reaches the caller as a failed-to-show event on the next pump.
    second->Show();
    ads->Pump();
    EXPECT_EQ(calls.Take(), Strings{"failed to show " + std::to_string(static_cast<int>(AdErrorCode::AnotherAdShowing))});
    EXPECT_TRUE(second->CanShowAd()) << "a refused show leaves the ad to show later";
}

TEST_F(ScriptedAdsTest, TheRewardIsPaidOnlyWhenTheCountdownEnds)
{
    struct Case {
        const char* name;
        double watchSeconds;    // before the close
        bool closeBeforeReward; // scripted for this show
        Strings expected;
    };
    // Taken from the network, so the cases stay on either side of the reward if the countdown
    // changes length.
    const double countdown = ads->RewardedSeconds();
    const Case cases[] = {
        {"watched to the end", countdown, false, {"reward reward 10", "closed"}},
        {"closed a moment early", countdown - 0.05, false, {"closed"}},
        {"closed at once", 0, false, {"closed"}},
        {"watched to the end, the close raised first", countdown, true, {"closed", "reward reward 10"}},
        {"closed a moment early, the close raised first", countdown - 0.05, true, {"closed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round sets a plan of its own, or the close-first order of one case could carry over
        // into the next.
        ads->ScriptShow("rewarded", c.closeBeforeReward ? ShowPlan::CloseBeforeReward() : ShowPlan{});
        const auto ad = LoadedRewarded();
        ad->Events().Closed.Add([this] { calls.Add("closed"); });
        ad->Show([this](const Reward& reward) { calls.Add("reward " + reward.type + " " + std::to_string(static_cast<int>(reward.amount))); });
        ads->Pump();
        ads->Pump(c.watchSeconds);
        // With the plain plan the reward is raised as soon as the countdown ends. With the
        // close-first plan it is held back, so even a full watch has recorded nothing by now.
        if (c.closeBeforeReward) {
            EXPECT_TRUE(calls.Take().empty()) << "an earned reward waits for the close";
        }
        ASSERT_TRUE(ads->CloseAd());
        ads->Pump(60); // nothing is paid after the close, however long
        // Closing 0.05 s early loses the reward under both plans. The plan changes the order of
        // the two callbacks, not whether the reward was earned.
        EXPECT_EQ(calls.Take(), c.expected);
    }
}

TEST_F(ScriptedAdsTest, AShowScriptedToThrowShowsNothingAndTheNextShowGoesAhead)
{
    // Two plans for two shows of one unit: the first throws, the second goes the normal way.
    ads->ScriptShow("inter", ShowPlan::Throwing("the binding is gone"));
    ads->ScriptShow("inter", {});
    const auto ad = LoadedInterstitial();
    Watch(*ad);
    // The exception comes straight out of Show(), unlike a refused show, which is reported through
    // an event.
    try {
        ad->Show();
        ADD_FAILURE() << "the show did not throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "the binding is gone");
    }
    ads->Pump();
    EXPECT_TRUE(calls.Take().empty());
    EXPECT_TRUE(ads->Screen(1080, 1920).Empty());
    // The throwing show did not use up the ad, so the same object can be shown again below.
    EXPECT_TRUE(ad->CanShowAd());

    ad->Show();
    ads->Pump();
    EXPECT_EQ(calls.Take(), (Strings{"opened", "impression", "paid USD"}));
}

TEST_F(ScriptedAdsTest, TheCountdownShowsOnScreenUntilTheRewardIsEarned)
{
    const auto ad = LoadedRewarded();
    ad->Show([](const Reward&) {});
    // At 1.2 s the countdown is still running, and the text gives what is left in whole seconds.
    // Pumping 4 s more brings the total to 5.2 s, past its end.
    ads->Pump(1.2);
    const AdScreen screen = ads->Screen(1080, 1920);
    ASSERT_TRUE(screen.Shows(AdPanelKind::Rewarded));
    // Compares a shape's whole text, so a countdown with another number does not match.
    auto hasText = [](const AdScreen& s, const std::string& text) {
        return std::any_of(s.shapes.begin(), s.shapes.end(), [&](const AdShape& shape) { return shape.text == text; });
    };
    EXPECT_TRUE(hasText(screen, "Reward in 4 s"));
    ads->Pump(4);
    EXPECT_TRUE(hasText(ads->Screen(1080, 1920), "Reward earned"));
}

TEST_F(ScriptedAdsTest, DestroyingAnAdOnScreenTakesItOffSilentlyAndPaysNothing)
{
    const auto ad = LoadedRewarded();
    ad->Events().Closed.Add([this] { calls.Add("closed"); });
    ad->Show([this](const Reward&) { calls.Add("reward"); });
    ads->Pump();
    EXPECT_EQ(ads->LiveAdCount(), 1);
    ad->Destroy();
    // Long enough for the countdown to have ended, so a reward still running in the background
    // would show up here.
    ads->Pump(60);
    EXPECT_TRUE(calls.Take().empty());
    EXPECT_TRUE(ads->Screen(1080, 1920).Empty());
    EXPECT_EQ(ads->LiveAdCount(), 0);
    EXPECT_FALSE(ad->CanShowAd());
    // Nothing is on screen any more, so there is nothing to close.
    EXPECT_FALSE(ads->CloseAd());
}

TEST_F(ScriptedAdsTest, EventsAlreadyOnTheirWayAreDroppedWhenTheAdIsDestroyed)
{
    const auto ad = LoadedInterstitial();
    Watch(*ad);
    ad->Show();
    ad->Destroy(); // before the pump that would raise opened and impression
    ads->Pump();
    // The handlers are still attached, so an empty list means the queued events themselves were
    // dropped.
    EXPECT_TRUE(calls.Take().empty());
}

TEST_F(ScriptedAdsTest, AnAdDroppedWithoutDestroyCountsAsLive)
{
    // The returned pointer is dropped at once, yet the ad stays in the count. Destroy() lowers it,
    // not the end of the last reference, which lets the count reveal ads that were never
    // destroyed.
    LoadedInterstitial();
    auto kept = LoadedInterstitial();
    EXPECT_EQ(ads->LiveAdCount(), 2);
    kept->Destroy();
    EXPECT_EQ(ads->LiveAdCount(), 1);
}

TEST_F(ScriptedAdsTest, ABannerShowsWhatItLoadedUnlessHiddenAndAReloadDropsTheOlderAnswer)
{
    ads->ScriptLoad("banner", {1, std::nullopt});
    const auto view = ads->CreateBannerView("banner", AdSize::LandscapeAnchoredAdaptive(AdSize::FullWidth), AdPosition::Bottom);
    view->Events().Loaded.Add([this] { calls.Add("loaded"); });
    view->Events().Impression.Add([this] { calls.Add("impression"); });
    EXPECT_EQ(ads->LiveAdCount(), 1) << "a view counts from its creation";

    // The first load falls due at 1.0 s and the second, made at 0.5 s, at 1.5 s. The check at 1.0
    // s finds nothing because the reload cancelled the first answer; at 1.5 s one answer arrives.
    view->Load({});
    ads->Pump(0.5);
    view->Load({}); // the first answer is now stale
    ads->Pump(0.5);
    EXPECT_TRUE(calls.Take().empty());
    EXPECT_TRUE(ads->Screen(1080, 1920).Empty()) << "nothing shows while loading";
    ads->Pump(0.5);
    EXPECT_EQ(calls.Take(), (Strings{"loaded", "impression"}));

    const AdScreen screen = ads->Screen(1080, 1920);
    ASSERT_EQ(screen.panels.size(), 1u);
    // Bottom position and full width: the panel ends at the lower edge and spans all 1080 units,
    // but it does not count as full screen.
    EXPECT_FLOAT_EQ(screen.panels[0].rect.Bottom(), 1920);
    EXPECT_FLOAT_EQ(screen.panels[0].rect.width, 1080);
    EXPECT_FALSE(screen.fullScreen);

    // Hiding keeps what was loaded, so Show() brings the banner back without another load or
    // impression.
    view->Hide();
    EXPECT_TRUE(ads->Screen(1080, 1920).Empty());
    view->Show();
    EXPECT_FALSE(ads->Screen(1080, 1920).Empty());
    ads->Pump();
    EXPECT_TRUE(calls.Take().empty()) << "one impression per load";

    view->Destroy();
    EXPECT_TRUE(ads->Screen(1080, 1920).Empty());
    EXPECT_EQ(ads->LiveAdCount(), 0);
}

TEST_F(ScriptedAdsTest, ABannerLoadedHiddenStaysOffScreenAndAFailureIsReported)
{
    ads->ScriptLoad("bad", {0, AdError{2, "Network error."}});
    const auto hidden = ads->CreateBannerView("good", AdSize::Banner(), AdPosition::TopRight);
    const auto failing = ads->CreateBannerView("bad", AdSize::Banner(), AdPosition::Top);
    failing->Events().LoadFailed.Add([this](const AdError& e) { calls.Add(e.message); });
    // Hidden before its load, so the answer must not bring it on screen. The other view has no ad
    // to show, and one check of an empty screen covers both.
    hidden->Hide();
    hidden->Load({});
    failing->Load({});
    ads->Pump();
    EXPECT_EQ(calls.Take(), Strings{"Network error."});
    EXPECT_TRUE(ads->Screen(1080, 1920).Empty());
}

TEST_F(ScriptedAdsTest, ANativeOverlayShowsOnceRenderedAndShown)
{
    std::shared_ptr<INativeOverlayAd> ad;
    ads->LoadNativeOverlay("native", {}, {}, [&ad](std::shared_ptr<INativeOverlayAd> loaded, std::optional<AdError>) {
        ad = std::move(loaded);
    });
    ads->Pump();
    ASSERT_TRUE(ad);
    ad->Events().Impression.Add([this] { calls.Add("impression"); });
    // A show before any template is remembered, not refused: the render below puts the overlay up
    // without a second Show().
    ad->Show();
    EXPECT_TRUE(ads->Screen(1080, 1920).Empty()) << "no template yet";
    ad->RenderTemplate(NativeTemplateStyle::Medium, AdPosition::Top);
    ads->Pump();
    const AdScreen screen = ads->Screen(1080, 1920);
    ASSERT_TRUE(screen.Shows(AdPanelKind::NativeOverlay));
    EXPECT_LT(screen.panels[0].rect.y, 100);
    // The earlier show had nothing to display and counted no impression.
    EXPECT_EQ(calls.Take(), Strings{"impression"});
    ad->Hide();
    EXPECT_TRUE(ads->Screen(1080, 1920).Empty());
    ad->Destroy();
    EXPECT_EQ(ads->LiveAdCount(), 0);
}

TEST_F(ScriptedAdsTest, EventsMoveToTheMainThreadWhenAskedButCompletionsDoNot)
{
    // Moves ad events but not load answers. Loaded() relies on that: it pumps without draining the
    // main queue, so an answer sent there would leave it with a null ad.
    ads->SetRaiseAdEventsOnMainThread(true);
    const auto ad = LoadedInterstitial();
    EXPECT_EQ(calls.Threads().size(), 0u);
    ad->Events().Opened.Add([this] { calls.Add("opened"); });
    ad->Show();
    ads->Pump();
    EXPECT_TRUE(calls.Take().empty()) << "the event waits for the main thread's queue";
    engine::MainThreadQueue::Main().Drain();
    // The drain runs on the test's thread, so that is the thread the handler saw. Read before
    // Take() clears it.
    EXPECT_EQ(calls.Threads(), std::vector<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(calls.Take(), Strings{"opened"});
}

TEST_F(ScriptedAdsTest, InitializationAnswersWithTheAdaptersAfterItsLatency)
{
    // The latency of 0.5 s is met by the pumps of 0.4 and 0.1 s below; the first one must answer
    // nothing.
    ads->ScriptInitialization({{"A", {AdapterState::Ready, "", 0}}, {"B", {AdapterState::NotReady, "down", 0}}}, 0.5);
    ads->Initialize([this](const InitializationStatus& status) {
        for (const auto& [name, adapter] : status) calls.Add(name + (adapter.state == AdapterState::Ready ? " ready" : " not ready"));
    });
    ads->Pump(0.4);
    EXPECT_TRUE(calls.Take().empty());
    ads->Pump(0.1);
    EXPECT_EQ(calls.Take(), (Strings{"A ready", "B not ready"}));
    EXPECT_EQ(ads->InitializeCalls(), 1);
}

TEST_F(ScriptedAdsTest, LoadsFromSeveralThreadsWhileThePumpRunsEachAnswerOnce)
{
    constexpr int Threads = 4, LoadsEach = 25;
    std::atomic<int> answered{0};
    // Holds the callers until all are created, so that their loads overlap with each other and
    // with the pump.
    std::atomic<bool> go{false};
    std::vector<std::thread> callers;
    for (int t = 0; t < Threads; ++t)
        callers.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < LoadsEach; ++i)
                ads->LoadInterstitial("unit-" + std::to_string(t), {}, [&answered](std::shared_ptr<IInterstitialAd> ad, std::optional<AdError>) {
                    // Destroying within the callback calls back into the ad while the pump is
                    // running, and brings the live count down to zero by the end.
                    if (ad) ad->Destroy();
                    ++answered;
                });
        });
    go = true;
    // Pumps while the callers are still loading. The limit on frames turns a lost answer into a
    // failed check instead of an endless loop.
    for (int frame = 0; frame < 10000 && answered < Threads * LoadsEach; ++frame) ads->Pump(0.01);
    for (std::thread& caller : callers) caller.join();
    // With the callers joined no new load can come, so this pump brings out any late or repeated
    // answer before the total is compared with 4 * 25 = 100.
    ads->Pump();
    EXPECT_EQ(answered.load(), Threads * LoadsEach);
    EXPECT_EQ(ads->LiveAdCount(), 0);
    EXPECT_EQ(ads->Loads().size(), static_cast<std::size_t>(Threads * LoadsEach));
}

TEST_F(ScriptedAdsTest, AdObjectsOutliveTheirNetworkAsNoOps)
{
    const auto ad = LoadedInterstitial();
    const auto view = ads->CreateBannerView("b", AdSize::Banner(), AdPosition::Bottom);
    // Drops the fixture's hold on the network while the ad and the view are still held.
    ads.reset();
    EXPECT_FALSE(ad->CanShowAd());
    // No expectations from here on: the calls pass by returning without a crash or an exception.
    ad->Show();
    ad->Destroy();
    view->Load({});
    view->Destroy();
}

} // namespace
} // namespace sdk::ads
