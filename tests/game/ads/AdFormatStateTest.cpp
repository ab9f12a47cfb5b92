/*
 * Exercises the bookkeeping kept for one ad format: which units have used their automatic retry,
 * which wait to be retried, and which ad objects are stored. The free functions under test change
 * an AdFormatState passed to them, so each test builds its own state and looks at its fields
 * afterwards. Cleanup has two steps: the stored objects are first taken out of the state, then
 * destroyed one by one, with a fake banner view recording the calls it receives.
 */
#include "game/ads/AdFormatState.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace game {
namespace {

// Records what a cleanup's destroy action does to a banner view.
struct RecordingBannerView : sdk::ads::IBannerView {
    std::string unit = "unit";
    // Must point at a list before any recorded call, since the methods use it unchecked. Sharing
    // one list between views puts their calls in a single order.
    std::vector<std::string>* calls = nullptr;
    sdk::ads::BannerViewEvents events;
    const std::string& AdUnitId() const override { return unit; }
    sdk::ads::AdSize Size() const override { return {}; }
    sdk::ads::AdPosition Position() const override { return sdk::ads::AdPosition::Bottom; }
    void Load(sdk::ads::AdRequest) override { calls->push_back("load"); }
    void Show() override { calls->push_back("show"); }
    void Hide() override { calls->push_back("hide"); }
    void Destroy() override { calls->push_back("destroy"); }
    sdk::ads::BannerViewEvents& Events() override { return events; }
};

// The first request for a unit returns true and marks the unit as used, so later ones return false
// until a reset clears the mark. An empty id is refused and leaves no mark behind.
TEST(AdFormatStateTest, EachUnitHasOneAutomaticRetryUntilItIsGivenBack)
{
    AdFormatState state;
    EXPECT_TRUE(TryConsumeAutoRetryBudget(state, "a"));
    EXPECT_FALSE(TryConsumeAutoRetryBudget(state, "a"));
    EXPECT_TRUE(TryConsumeAutoRetryBudget(state, "b")) << "units keep budgets of their own";
    ResetAutoRetryBudget(state, "a");
    EXPECT_TRUE(TryConsumeAutoRetryBudget(state, "a"));
    EXPECT_FALSE(TryConsumeAutoRetryBudget(state, ""));
    EXPECT_FALSE(state.autoRetryConsumed.contains(""));
}

// Offline gives c, a, as the second c is already there. Background then adds b, while its a is a
// repeat and its empty id is dropped, which leaves {c, a, b}. Consuming also clears both lists, so
// a second call returns nothing and no unit is retried twice.
TEST(AdFormatStateTest, PendingUnitsResumeOfflineFirstThenBackgroundEachOnce)
{
    AdFormatState state;
    state.retryPendingOffline.Add("c");
    state.retryPendingOffline.Add("a");
    state.retryPendingOffline.Add("c");
    state.retryPendingBackground.Add("b");
    state.retryPendingBackground.Add("a");
    state.retryPendingBackground.Add("");
    EXPECT_EQ(ConsumePendingRetryUnits(state), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_TRUE(state.retryPendingOffline.Empty());
    EXPECT_TRUE(state.retryPendingBackground.Empty());
    EXPECT_TRUE(ConsumePendingRetryUnits(state).empty());
}

TEST(AdFormatStateTest, ACleanupEmptiesTheLoaderStateAndHandsOverEveryStoredObject)
{
    std::vector<std::string> calls;
    auto first = std::make_shared<RecordingBannerView>();
    auto second = std::make_shared<RecordingBannerView>();
    // Both views write the same words to one list, so the expected calls do not depend on the
    // order in which the map hands the views over.
    first->calls = second->calls = &calls;
    AdFormatState state;
    state.adMap["a"] = std::shared_ptr<sdk::ads::IBannerView>(first);
    state.adMap["b"] = std::shared_ptr<sdk::ads::IBannerView>(second);
    // An entry with no ad in it still counts among the three taken out, so DestroyAdObject must
    // accept an empty object.
    state.adMap["c"] = AdObject{};
    state.activeUnitId = "a";
    state.loadingUnitIds = {"c"};
    state.loadedUnitIds = {"a", "b"};
    state.priorityOrder = {"a", "b", "c"};
    state.isVisible = true;
    state.appOpenAdExpireTimes["a"] = {};
    state.autoRetryConsumed = {"b"};

    // Taking only moves the objects out and resets the fields. The exact match on calls below
    // would fail if this step already hid or destroyed a view.
    std::vector<AdObject> stored = TakeStoredAdsForCleanup(state);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_TRUE(state.adMap.empty());
    EXPECT_FALSE(state.activeUnitId);
    EXPECT_TRUE(state.loadingUnitIds.empty());
    EXPECT_TRUE(state.loadedUnitIds.empty());
    EXPECT_TRUE(state.priorityOrder.empty());
    EXPECT_FALSE(state.isVisible);
    EXPECT_TRUE(state.appOpenAdExpireTimes.empty());
    EXPECT_EQ(state.autoRetryConsumed.size(), 1u) << "the retry state is cancelled by the manager, not here";

    for (const AdObject& ad : stored) DestroyAdObject(ad);
    EXPECT_EQ(calls, (std::vector<std::string>{"hide", "destroy", "hide", "destroy"}))
        << "each banner view is hidden before it is destroyed; an empty object is skipped";
}

} // namespace
} // namespace game
