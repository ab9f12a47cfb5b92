// The game booted headless with the desktop app services: with no network it settles on its
// built-in configuration; with a remote source on a loopback server it fetches and caches, and the
// next start settles from that cache before anything is fetched.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/platform/Http.h"
#include "engine/platform/MainThread.h"
#include "engine/platform/Reachability.h"
#include "engine/platform/WorkerPool.h"
#include "game/scenes/GameBoot.h"
#include "game/services/FirebaseCrashlyticsManager.h"
#include "game/services/FirebaseInitializer.h"
#include "game/services/FirebaseManager.h"
#include "game/services/InternetCheckManager.h"
#include "game/services/RemoteConfigState.h"
#include "sdk/appservices/LocalAppServices.h"
#include "support/LoopbackHttpServer.h"
#include "support/WorldFixture.h"

namespace game {
namespace {

class ServicesBootTest : public testing_support::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        NewProcess();
    }
    void TearDown() override
    {
        WorldFixture::TearDown();
        NewProcess();
        engine::ResetReachability();
        sdk::appservices::SetCurrent(nullptr);
    }

    // What a fresh start of the game begins from: no services state left in the process.
    static void NewProcess()
    {
        engine::WorkerPool::Shared().WaitIdleForTests();
        while (engine::MainThreadQueue::Main().Drain() > 0) {
        }
        FirebaseInitializer::ResetForTests();
        FirebaseCrashlyticsManager::ResetForTests();
    }

    // Boots the game in a fresh World on the desktop services of the data folder.
    void Boot()
    {
        world = std::make_unique<engine::World>();
        sdk::appservices::SetCurrent(std::make_shared<sdk::appservices::LocalAppServices>());
        const BootResult boot = BootGame(*world, {});
        ASSERT_TRUE(boot.ok) << boot.error;
    }

    // Steps frames of 1/60 s, letting real requests and workers answer, until `done` or 20 s pass.
    template <class Condition>
    bool RunUntil(Condition done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    void WriteServicesSettings(const nlohmann::json& settings)
    {
        std::ofstream(dataFolder / "services.json") << settings.dump();
    }
};

TEST_F(ServicesBootTest, WithNoNetworkTheGameSettlesOnItsBuiltInState)
{
    engine::SetReachabilityForTests(engine::NetworkReachability::NotReachable);
    WriteServicesSettings({{"probe_url", testing_support::RefusingProbeUrl}});
    Boot();
    ASSERT_TRUE(RunUntil([] { return FirebaseManager::Instance() != nullptr && FirebaseManager::Instance()->isReady; }));
    Step(120);
    const FirebaseManager& config = *FirebaseManager::Instance();
    EXPECT_TRUE(config.IsRemoteConfigSettled());
    EXPECT_TRUE(config.AdsEnabled);
    EXPECT_FALSE(config.SmartBanner1 || config.SmartBanner2 || config.App_Open);
    ASSERT_NE(InternetCheckManager::Instance(), nullptr);
    EXPECT_FALSE(InternetCheckManager::Instance()->IsInternetAvailable());
    EXPECT_FALSE(FirebaseInitializer::IsInitialized()) << "never online: the platform never starts";
    EXPECT_FALSE(std::filesystem::exists(dataFolder / FirebaseCacheFileName));
    EXPECT_FALSE(Logged("", engine::LogLevel::Error));
}

TEST_F(ServicesBootTest, ALoopbackRemoteSourceIsFetchedCachedAndSettledFromOnTheNextStart)
{
    testsupport::LoopbackHttpServer server;
    server.Route("/generate_204", {.status = 204, .headers = {}, .body = {}, .hang = false});
    const nlohmann::json remote = {
        {"ads_enabled", false},
        {"smart_banner1", true},
        {"interstitial_level_failed_counter", 3},
        {"admob_config", R"({"android": {"banner": [{"id": "loop-b", "priority": 2}, {"id": "loop-a", "priority": 1}]}})"},
    };
    server.Route("/remote.json", {.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = remote.dump(), .hang = false});
    WriteServicesSettings({{"remote_config_url", server.Url("/remote.json")}, {"probe_url", server.Url("/generate_204")}});

    Boot();
    // Waits on what the game holds, not on its info lines: a release build drops those.
    ASSERT_TRUE(RunUntil([this] {
        const FirebaseManager* config = FirebaseManager::Instance();
        return config != nullptr && !config->AdsEnabled && std::filesystem::exists(dataFolder / FirebaseCacheFileName);
    }));
    const FirebaseManager& fetched = *FirebaseManager::Instance();
    EXPECT_FALSE(fetched.AdsEnabled);
    EXPECT_TRUE(fetched.SmartBanner1);
    ASSERT_EQ(fetched.GetAdUnits("banner").size(), 2u);
    EXPECT_EQ(fetched.GetAdUnits("banner")[0].id, "loop-a");
    const std::optional<FirebaseCache> cache = TryLoadCache(dataFolder / FirebaseCacheFileName);
    ASSERT_TRUE(cache);
    EXPECT_FALSE(cache->adsEnabled);
    EXPECT_EQ(cache->interstitialLevelFailedCounter, 3);

    // The next start, with the network gone: the cache settles the configuration.
    world.reset();
    NewProcess();
    logLines.clear();
    engine::SetReachabilityForTests(engine::NetworkReachability::NotReachable);
    Boot();
    ASSERT_TRUE(RunUntil([] { return FirebaseManager::Instance() != nullptr && FirebaseManager::Instance()->isReady; }));
    const FirebaseManager& cached = *FirebaseManager::Instance();
    EXPECT_FALSE(Logged("QMT: Using default configuration"));
    EXPECT_FALSE(cached.AdsEnabled);
    EXPECT_TRUE(cached.SmartBanner1);
    ASSERT_FALSE(cached.GetAdUnits("banner").empty());
    EXPECT_EQ(cached.GetAdUnits("banner")[0].id, "loop-a");
    EXPECT_EQ(FirebaseManager::interstitialAdLevelFailedCounter, 3);
}

} // namespace
} // namespace game
