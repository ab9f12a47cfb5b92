// The ads in the booted game: the ad manager reads the real remote configuration and connectivity
// monitor, hears each settle, and once both let it, asks for consent, starts the local ad network
// and keeps each scene's formats loaded.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/platform/MainThread.h"
#include "engine/platform/Reachability.h"
#include "engine/platform/WorkerPool.h"
#include "game/ads/AdmobManager.h"
#include "game/scenes/GameBoot.h"
#include "game/scenes/GameplayScene.h"
#include "game/services/FirebaseCrashlyticsManager.h"
#include "game/services/FirebaseInitializer.h"
#include "game/services/FirebaseManager.h"
#include "sdk/ads/LocalAdNetwork.h"
#include "sdk/appservices/LocalAppServices.h"
#include "support/LoopbackHttpServer.h"
#include "support/WorldFixture.h"

namespace game {
namespace {

namespace samples = sdk::ads::sample_units;

// Boots the game against a loopback server and a local ad network, and follows the ads from the
// start-up gates to the loaded formats. The server answers the configuration request and the
// connectivity probe, and a test switches between offline and online through the probe's status.
// Boot writes the settings and installs the services before the game starts; PlayUntil then runs
// frames until the awaited state appears. Service start-up is kept per process, so it is wiped
// before and after each case.
class AdsBootTest : public testing_support::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        ForgetServicesStartUp();
        // The device always reports a network here, so whether the game counts as online depends
        // on the probe's answer.
        engine::SetReachabilityForTests(engine::NetworkReachability::ViaLocalAreaNetwork);
        server.Route("/remote.json", {.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = "{}", .hang = false});
    }
    void TearDown() override
    {
        // The world goes first, so its objects are destroyed while the ad network and app services
        // are still installed.
        world.reset();
        ForgetServicesStartUp();
        sdk::ads::SetCurrent(nullptr);
        sdk::appservices::SetCurrent(nullptr);
        engine::ResetReachability();
        WorldFixture::TearDown();
    }

    // The services' start-up is once a process: each case starts as a fresh process does.
    static void ForgetServicesStartUp()
    {
        // Workers can post to the main thread, so they have to be idle before the queue is
        // emptied. The queue is then drained until nothing is left, since a task may post another,
        // and the resets come last so no leftover work touches the new state.
        engine::WorkerPool::Shared().WaitIdleForTests();
        while (engine::MainThreadQueue::Main().Drain() > 0) {
        }
        FirebaseInitializer::ResetForTests();
        FirebaseCrashlyticsManager::ResetForTests();
    }

    // The probe route, both settings files and the two services must be in place before BootGame,
    // which starts the code that uses them. Each ofstream is a temporary, so its file is closed
    // and complete at the end of the statement.
    void Boot(int probeStatus)
    {
        ProbeAnswers(probeStatus);
        std::ofstream(dataFolder / "services.json")
            << nlohmann::json{{"remote_config_url", server.Url("/remote.json")}, {"probe_url", server.Url("/generate_204")}}.dump();
        std::ofstream(dataFolder / sdk::ads::AdsSettingsFileName) << R"({"load_seconds": 0.2})";
        // The test keeps its own share of the network to move its clock and read the loads it
        // recorded.
        network = std::make_shared<sdk::ads::LocalAdNetwork>();
        sdk::ads::SetCurrent(network);
        sdk::appservices::SetCurrent(std::make_shared<sdk::appservices::LocalAppServices>());
        const BootResult boot = BootGame(*world, {});
        ASSERT_TRUE(boot.ok) << boot.error;
    }

    // Can be called again after Boot to change the answer, which is how the offline test goes
    // online.
    void ProbeAnswers(int status) { server.Route("/generate_204", {.status = status, .headers = {}, .body = {}, .hang = false}); }

    // Frames of 1/60 s, the network's clock moved with each as the app moves it, letting real
    // requests and workers answer, until `done` or 30 s of wall time pass.
    template <class Condition>
    bool PlayUntil(Condition done)
    {
        // The limit is wall time, not frames, because the requests run on real threads. The
        // condition is evaluated once more on return, so one met in the very last frame still
        // counts.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline) Play(1);
        return done();
    }
    void Play(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            Step();
            network->Advance(testing_support::FrameSeconds);
            // Frames would otherwise run far faster than real time; the pause gives the server and
            // the workers a chance to answer.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // True once an ad for the unit is in the manager's map. A manager that does not exist yet
    // counts as no, so this can be polled from the first frame.
    static bool Holds(AdFormat format, const std::string& unit)
    {
        const AdmobManager* ads = AdmobManager::instance();
        return ads != nullptr && ads->State(format).adMap.contains(unit);
    }
    // Looks at the requests the network received, loaded or not, so it can also prove that a
    // format was never asked for.
    bool Asked(sdk::ads::AdFormat format, const std::string& unit) const
    {
        for (const sdk::ads::RecordedLoad& load : network->Loads())
            if (load.format == format && load.adUnitId == unit) return true;
        return false;
    }

    testsupport::LoopbackHttpServer server;
    std::shared_ptr<sdk::ads::LocalAdNetwork> network;
};

TEST_F(AdsBootTest, OfflineTheAdsWaitAtTheConnectivityGateAndStartWhenTheProbeAnswers)
{
    // A 500 from the probe keeps the game offline even though the device reports a network.
    Boot(500);
    ASSERT_TRUE(PlayUntil([] { return FirebaseManager::Instance() != nullptr && FirebaseManager::Instance()->isReady; }));
    // Two more seconds of frames give the ads a chance to start too early; without them the checks
    // below could pass simply because nothing had happened yet.
    Play(120);
    const AdmobManager* ads = AdmobManager::instance();
    ASSERT_NE(ads, nullptr);
    EXPECT_TRUE(ads->IsFirebaseConfigReadyForAds()) << "the settle of the built-in state reached the manager";
    EXPECT_FALSE(ads->IsBootstrapStarted()) << "offline: consent is not asked yet";
    EXPECT_EQ(network->InitializeCalls(), 0);

    ProbeAnswers(204);
    ASSERT_TRUE(PlayUntil([] { return AdmobManager::instance()->HasCompletedMobileAdsInitialization(); }))
        << "the monitor's online notice reaches the manager through the app services";
    // Going online must start the network once, not again for each notice.
    EXPECT_EQ(network->InitializeCalls(), 1);
    EXPECT_FALSE(Logged("", engine::LogLevel::Error));
}

TEST_F(AdsBootTest, OnlineTheMenuKeepsAnAppOpenAdAndGameplayItsOwnFormats)
{
    Boot(204);
    // The built-in state has app-open ads off; the fetched defaults turn them on.
    ASSERT_TRUE(PlayUntil([] { return Holds(AdFormat::AppOpen, samples::AppOpen); }));
    EXPECT_FALSE(AdmobManager::instance()->ServesOnlyNonPersonalized()) << "no consent is required here";
    EXPECT_FALSE(Asked(sdk::ads::AdFormat::Interstitial, samples::Interstitial)) << "the menu wants app-open ads only";
    // One live ad is the app-open ad the manager holds, so nothing else was loaded alongside it.
    EXPECT_EQ(network->LiveAdCount(), 1);

    world->Scenes().LoadScene(GameplaySceneName);
    // Interstitial and rewarded ads are looked up in the ad map, while a banner is found through
    // its set of loaded unit ids.
    ASSERT_TRUE(PlayUntil([] {
        return Holds(AdFormat::Interstitial, samples::Interstitial) && Holds(AdFormat::Rewarded, samples::Rewarded) &&
               AdmobManager::instance()->State(AdFormat::Banner).loadedUnitIds.contains(samples::Banner);
    }));
    EXPECT_TRUE(AdmobManager::instance()->State(AdFormat::AppOpen).adMap.empty());
    // Interstitial, rewarded and banner make three. A count of four would mean that the app-open
    // ad was dropped from the map but still lives in the network.
    ASSERT_TRUE(PlayUntil([this] { return network->LiveAdCount() == 3; })) << "the app-open ad is destroyed, not kept";
    // The npa extra marks a request for non-personalized ads, so it must be absent from each load
    // made in either scene.
    for (const sdk::ads::RecordedLoad& load : network->Loads()) EXPECT_FALSE(load.request.extras.contains("npa"));
    EXPECT_FALSE(Logged("", engine::LogLevel::Error));
}

} // namespace
} // namespace game
