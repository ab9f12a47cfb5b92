/*
 * Checks where the static ad calls go: to the innermost scoped backend, or to fixed answers when
 * there is none. A ScopedBackend installs a backend for its lifetime and brings back the one
 * before it when it ends, so scopes must nest. That choice is shared by the whole process, and the
 * first test relies on no backend being installed.
 */
#include "game/ads/AdGateway.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace game {
namespace {

TEST(AdGatewayTest, WithoutAnAdManagerNothingIsAvailableAndShowsEndAtOnce)
{
    EXPECT_FALSE(AdGateway::IsRewardedAdAvailable());
    EXPECT_FALSE(AdGateway::CanShowInterstitial());
    // A missing backend must not block the game: a rewarded request reports that nothing was
    // earned, while an interstitial reports true so the flow goes on. Each callback has run
    // exactly once by the time the call returns.
    std::vector<bool> rewarded, interstitial;
    AdGateway::ShowRewarded([&](bool earned) { rewarded.push_back(earned); });
    AdGateway::ShowInterstitial([&](bool goOn) { interstitial.push_back(goOn); });
    EXPECT_EQ(rewarded, std::vector<bool>{false});
    EXPECT_EQ(interstitial, std::vector<bool>{true});
    // An empty callback is accepted here and must not be called.
    AdGateway::ShowRewarded(nullptr);
    AdGateway::ShowInterstitial(nullptr);
}

// Answers with its name, so a test sees which backend took a call.
struct NamedBackend : IAdShowBackend {
    explicit NamedBackend(std::string n) : name(std::move(n)) {}
    std::string name;
    std::vector<std::string>* calls = nullptr;
    bool IsRewardedAdAvailable() override { return Note("rewarded?"); }
    void ShowRewarded(std::function<void(bool)> onDone) override
    {
        Note("show rewarded");
        // Runs the callback unchecked, and an empty std::function would throw, so tests using this
        // backend pass a real one.
        onDone(true);
    }
    bool CanShowInterstitial() override { return Note("interstitial?"); }
    void ShowInterstitial(std::function<void(bool)> onDone) override
    {
        Note("show interstitial");
        onDone(true);
    }
    // Answers true because the gateway answers false without a backend, so the two cannot be
    // confused.
    bool Note(const std::string& what)
    {
        calls->push_back(name + ": " + what);
        return true;
    }
};

TEST(AdGatewayTest, AScopedBackendTakesEveryCallUntilItGoes)
{
    std::vector<std::string> calls;
    NamedBackend outer("outer"), inner("inner");
    outer.calls = inner.calls = &calls;
    std::optional<bool> earned;
    {
        AdGateway::ScopedBackend useOuter(outer);
        EXPECT_TRUE(AdGateway::IsRewardedAdAvailable());
        {
            AdGateway::ScopedBackend useInner(inner);
            AdGateway::ShowRewarded([&](bool e) { earned = e; });
            EXPECT_TRUE(AdGateway::CanShowInterstitial());
        }
        AdGateway::ShowInterstitial([](bool) {});
    }
    // Back to false once both scopes have ended, and the list below shows that neither backend saw
    // this question.
    EXPECT_FALSE(AdGateway::IsRewardedAdAvailable());
    EXPECT_EQ(earned, true);
    EXPECT_EQ(calls, (std::vector<std::string>{"outer: rewarded?", "inner: show rewarded", "inner: interstitial?",
                                               "outer: show interstitial"}));
}

} // namespace
} // namespace game
