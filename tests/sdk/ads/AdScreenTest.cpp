// The screen the network shows: where its panels and buttons lie and which presses it takes.
#include "sdk/ads/AdScreen.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sdk::ads {
namespace {

// Builds a screen item with defaults that suit a small bottom banner, so each test names only what
// matters to it. The target is what later ties a button back to its ad.
AdScreenItem Item(AdPanelKind kind, std::uint64_t target = 0, std::string unit = {},
                  AdPosition position = AdPosition::Bottom, int widthDp = 320, int heightDp = 50)
{
    AdScreenItem item;
    item.kind = kind;
    item.target = target;
    item.adUnitId = std::move(unit);
    item.position = position;
    item.widthDp = widthDp;
    item.heightDp = heightDp;
    return item;
}

// Compares whole texts, not parts: a shape has to read exactly as given.
bool HasText(const AdScreen& screen, const std::string& text)
{
    return std::any_of(screen.shapes.begin(), screen.shapes.end(), [&](const AdShape& s) { return s.text == text; });
}

// The right and bottom edges are float sums, so they get a small tolerance; the left and top edges
// are compared as they are.
bool Inside(const AdRect& inner, const AdRect& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.Right() <= outer.Right() + 0.01f &&
           inner.Bottom() <= outer.Bottom() + 0.01f;
}

// Each panel is laid out alone at two canvas heights, so a position measured from the bottom has
// to follow the height.
TEST(AdScreenTest, EveryPanelIsLabelledATestAdAndKeepsItsButtonsOnTheCanvas)
{
    struct Case {
        AdScreenItem item;
        bool fullScreen;
        std::vector<AdButtonAction> buttons; // topmost first
    };
    const Case cases[] = {
        {Item(AdPanelKind::Banner, 1, "b", AdPosition::Bottom, AdSize::FullWidth, 56), false, {AdButtonAction::Click}},
        {Item(AdPanelKind::NativeOverlay, 2, "n", AdPosition::Top), false, {AdButtonAction::Click, AdButtonAction::Click}},
        {Item(AdPanelKind::Interstitial, 3, "i"), true, {AdButtonAction::Close, AdButtonAction::Click, AdButtonAction::Click}},
        {Item(AdPanelKind::Rewarded, 4, "r"), true, {AdButtonAction::Close, AdButtonAction::Click, AdButtonAction::Click}},
        {Item(AdPanelKind::AppOpen, 5, "a"),
         true,
         {AdButtonAction::Close, AdButtonAction::Click, AdButtonAction::Close, AdButtonAction::Click}},
    };
    for (const float height : {1920.0f, 2400.0f}) {
        const AdRect canvas{0, 0, 1080, height};
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(AdPanelKindName(c.item.kind)) + " at height " + std::to_string(height));
            const AdScreen screen = LayOutAdScreen({c.item}, 1080, height);
            EXPECT_TRUE(HasText(screen, "Test Ad"));
            EXPECT_EQ(screen.fullScreen, c.fullScreen);
            std::vector<AdButtonAction> actions;
            for (const AdButton& b : screen.buttons) {
                actions.push_back(b.action);
                EXPECT_TRUE(Inside(b.rect, canvas));
                // The target must come through on every button, since it is the only thing that
                // tells which ad a press belongs to.
                EXPECT_EQ(b.target, c.item.target);
            }
            // The order is part of the check: an earlier button lies above a later one, and an
            // app-open ad has two Close and two Click buttons.
            EXPECT_EQ(actions, c.buttons);
        }
    }
}

TEST(AdScreenTest, AFullScreenAdTakesEveryPressAndABannerOnlyItsOwn)
{
    const AdScreenItem banner = Item(AdPanelKind::Banner, 1, "b");
    const AdScreen strip = LayOutAdScreen({banner}, 1080, 1920);
    // On a canvas 1920 high, y = 1900 falls on the banner at the bottom, while y = 900 is well
    // above it and is left to the game.
    EXPECT_TRUE(strip.TakesPress(540, 1900));
    EXPECT_FALSE(strip.TakesPress(540, 900));
    EXPECT_EQ(strip.HitTest(540, 900), nullptr);

    const AdScreen covered = LayOutAdScreen({banner, Item(AdPanelKind::Interstitial, 2, "i")}, 1080, 1920);
    EXPECT_TRUE(covered.TakesPress(540, 900));
    const AdButton* close = covered.Find(AdButtonAction::Close);
    ASSERT_NE(close, nullptr);
    // One unit in from the corner, so the result does not depend on how the button's edge itself
    // is treated.
    const AdButton* hit = covered.HitTest(close->rect.x + 1, close->rect.y + 1);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->action, AdButtonAction::Close);
    EXPECT_EQ(hit->target, 2u);
    // The same point that hit the banner's strip above now belongs to target 2.
    const AdButton* onBanner = covered.HitTest(540, 1900);
    ASSERT_NE(onBanner, nullptr);
    EXPECT_EQ(onBanner->target, 2u) << "the banner lies under the full-screen ad";
}

TEST(AdScreenTest, TheRewardedCountdownSaysWhatClosingDoes)
{
    AdScreenItem item = Item(AdPanelKind::Rewarded, 1, "r");
    // The seconds shown are rounded up, so 2.2 reads as 3 and the display does not promise the
    // reward too early.
    item.secondsLeft = 2.2;
    EXPECT_TRUE(HasText(LayOutAdScreen({item}, 1080, 1920), "Reward in 3 s"));
    EXPECT_TRUE(HasText(LayOutAdScreen({item}, 1080, 1920), "Closing now earns nothing"));
    // The time left is still 2.2, so the text follows the earned flag and not the countdown.
    item.rewardEarned = true;
    EXPECT_TRUE(HasText(LayOutAdScreen({item}, 1080, 1920), "Reward earned"));
}

TEST(AdScreenTest, TheConsentFormOffersBothAnswers)
{
    const AdScreen screen = LayOutAdScreen({Item(AdPanelKind::ConsentForm)}, 1080, 1920);
    EXPECT_TRUE(screen.fullScreen);
    // Find gives null for an action without a button, so both are asserted before their labels are
    // read.
    ASSERT_NE(screen.Find(AdButtonAction::ConsentAccept), nullptr);
    ASSERT_NE(screen.Find(AdButtonAction::ConsentDecline), nullptr);
    EXPECT_EQ(screen.Find(AdButtonAction::ConsentAccept)->label, "Consent");
    EXPECT_EQ(screen.Find(AdButtonAction::ConsentDecline)->label, "Do not consent");
    EXPECT_TRUE(HasText(screen, "Your privacy"));
}

} // namespace
} // namespace sdk::ads
