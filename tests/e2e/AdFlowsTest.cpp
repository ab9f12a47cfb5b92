// The ads in the real game, as the autopilot meets them: the booted "Gameplay" scene online (a
// loopback connectivity check), the local ad network with short loads and a short countdown
// (ads.json in the test's data folder), drawn and tapped through the ad overlay. A won level is
// doubled after a rewarded ad, a retry shows an interstitial, a lost level is skipped after a
// rewarded ad, and twenty level cycles leave no ad object behind.
#include "app/AdOverlayView.h"
#include "app/Autopilot.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "e2e/GameplayFixture.h"
#include "game/ads/AdmobManager.h"
#include "sdk/ads/LocalAdNetwork.h"
#include "support/LoopbackHttpServer.h"

namespace {

using sdk::ads::AdPanelKind;

class AdFlowsTest : public game::e2e::GameplayFixture {
protected:
    void SetUp() override
    {
        GameplayFixture::SetUp();
        server.Route("/generate_204", {.status = 204, .headers = {}, .body = {}, .hang = false});
        std::ofstream(dataFolder / "services.json") << nlohmann::json{{"probe_url", server.Url("/generate_204")}}.dump();
        std::ofstream(dataFolder / sdk::ads::AdsSettingsFileName) << R"({"load_seconds": 0.1, "rewarded_seconds": 1})";
        network = std::make_shared<sdk::ads::LocalAdNetwork>();
        sdk::ads::SetCurrent(network);
        view = &app::AdOverlayView::Install(*world, network);
        Boot();
        pilot.emplace(*world, levels, 0, 0);
        for (app::AutopilotRule& rule : app::AdRules()) pilot->AddRule(std::move(rule));
        for (app::AutopilotRule& rule : app::GameRules()) pilot->AddRule(std::move(rule));
    }
    void TearDown() override
    {
        pilot.reset();
        world.reset();
        sdk::ads::SetCurrent(nullptr);
        GameplayFixture::TearDown();
    }

    // One app frame, as the executable runs it; notes each full-screen ad as it comes up.
    void PlayFrame()
    {
        pilot->Step();
        Step(1, game::e2e::Frame);
        levels.EndFrame(game::e2e::Frame);
        const sdk::ads::AdScreen& shown = view->Shown();
        const std::optional<AdPanelKind> kind =
            shown.fullScreen && !shown.panels.empty() ? std::optional(shown.panels.back().kind) : std::nullopt;
        if (kind && kind != _showing) adsSeen.push_back(*kind);
        _showing = kind;
        peakLiveAds = std::max(peakLiveAds, network->LiveAdCount());
    }
    bool PlayUntil(const std::function<bool()>& done, double seconds)
    {
        for (int frame = game::e2e::FramesIn(seconds); frame > 0; --frame) {
            PlayFrame();
            if (done()) return true;
        }
        return done();
    }
    bool AdsReady() const
    {
        const game::AdmobManager* ads = game::AdmobManager::instance();
        return ads != nullptr && !ads->State(game::AdFormat::Rewarded).adMap.empty() &&
               !ads->State(game::AdFormat::Interstitial).adMap.empty();
    }
    // The autopilot presses the fight button; the squad then falls to one strike.
    void LoseTheLevel()
    {
        ASSERT_TRUE(PlayUntil([this] { return Root().IsFightActive(); }, 10)) << "the fight was never pressed";
        StrikeDownTheSquad();
        ASSERT_TRUE(PlayUntil([this] { return Runner().IsLevelEnded(); }, 2));
    }
    void WinTheLevel()
    {
        ASSERT_TRUE(PlayUntil([this] { return Root().IsFightActive(); }, 10)) << "the fight was never pressed";
        ASSERT_TRUE(PlayUntil([this] { KillLivingEnemies(); return Runner().IsLevelEnded(); }, 120));
    }
    bool NextLevelStarted(int started) { return PlayUntil([&] { return recorder->counts.levelsStarted > started; }, 15); }

    testsupport::LoopbackHttpServer server;
    std::shared_ptr<sdk::ads::LocalAdNetwork> network;
    app::AdOverlayView* view = nullptr;
    app::LevelObserver levels;
    std::optional<app::Autopilot> pilot;
    std::vector<AdPanelKind> adsSeen;
    int peakLiveAds = 0;

private:
    std::optional<AdPanelKind> _showing;
};

TEST_F(AdFlowsTest, ARewardDoubledAnInterstitialOnRetryAndALostLevelSkipped)
{
    ASSERT_TRUE(PlayUntil([this] { return AdsReady(); }, 10)) << "the ads never loaded";

    WinTheLevel();
    ASSERT_TRUE(NextLevelStarted(1)) << "the won level never moved on";
    EXPECT_EQ(adsSeen, std::vector<AdPanelKind>{AdPanelKind::Rewarded});
    EXPECT_EQ(Coins(), 200) << "the reward, doubled after the countdown";

    LoseTheLevel();
    ASSERT_TRUE(NextLevelStarted(2)) << "the lost level was neither retried nor skipped";
    EXPECT_EQ(Progression().CurrentLevelIndex(), 1) << "the same level again";
    EXPECT_EQ(adsSeen, (std::vector<AdPanelKind>{AdPanelKind::Rewarded, AdPanelKind::Interstitial}));

    LoseTheLevel();
    ASSERT_TRUE(NextLevelStarted(3));
    EXPECT_EQ(Progression().CurrentLevelIndex(), 2) << "skipped after the rewarded ad";
    EXPECT_EQ(adsSeen, (std::vector<AdPanelKind>{AdPanelKind::Rewarded, AdPanelKind::Interstitial, AdPanelKind::Rewarded}));
    EXPECT_FALSE(Logged("", engine::LogLevel::Error));
}

TEST_F(AdFlowsTest, TwentyLevelCyclesLeaveNoAdObjectUndestroyed)
{
    ASSERT_TRUE(PlayUntil([this] { return AdsReady(); }, 10)) << "the ads never loaded";
    for (int cycle = 0; cycle < 20; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        const int started = recorder->counts.levelsStarted;
        if (cycle % 2 == 0) WinTheLevel();
        else LoseTheLevel();
        ASSERT_TRUE(NextLevelStarted(started));
    }
    EXPECT_GE(adsSeen.size(), 20u) << "every cycle met an ad";
    // A banner, an interstitial and a rewarded ad, and a fresh one of each while its old one waits to go.
    EXPECT_LE(peakLiveAds, 6);
    pilot.reset();
    world.reset();
    EXPECT_EQ(network->LiveAdCount(), 0) << "ad objects left undestroyed";
}

} // namespace
