#pragma once
// What the simulated ad network shows over the game, as plain data the app draws with its own
// renderer: shapes and texts in canvas units (origin top-left, y down) for one canvas size, bottom
// first, and the buttons as rects that a press is tested against (topmost first).
//
//   const sdk::ads::AdScreen screen = network.Screen(1080, 1920);
//   if (const sdk::ads::AdButton* b = screen.HitTest(x, y)) network.Press(*b);

#include "engine/core/Math.h"
#include "sdk/ads/MobileAds.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sdk::ads {

struct AdRect {
    float x = 0, y = 0, width = 0, height = 0;
    float Right() const { return x + width; }
    float Bottom() const { return y + height; }
    bool Contains(float px, float py) const { return px >= x && py >= y && px < Right() && py < Bottom(); }
    bool operator==(const AdRect&) const = default;
};

enum class AdTextAlign { Left, Center, Right };

// A rounded box, or a text when `text` is not empty (drawn inside `rect`, wrapped at its width).
struct AdShape {
    AdRect rect;
    engine::Color color = engine::Color::White();
    float cornerRadius = 0;
    std::string text;
    float fontSize = 0;
    bool bold = false;
    AdTextAlign align = AdTextAlign::Center;
    bool operator==(const AdShape&) const = default;
};

enum class AdPanelKind { Banner, NativeOverlay, Interstitial, Rewarded, AppOpen, ConsentForm };
const char* AdPanelKindName(AdPanelKind kind); // "banner", "native overlay", "interstitial", ...

enum class AdButtonAction {
    Close,          // ends a full-screen ad
    Click,          // the ad itself, or its call to action
    ConsentAccept,  // the consent form's "Consent"
    ConsentDecline, // the consent form's "Do not consent"
};

struct AdButton {
    AdButtonAction action = AdButtonAction::Close;
    AdRect rect;
    std::uint64_t target = 0; // the ad the button belongs to; 0 for the consent form
    std::string label;
};

struct AdPanel {
    AdPanelKind kind = AdPanelKind::Banner;
    AdRect rect;
    std::string adUnitId; // empty for the consent form
};

struct AdScreen {
    std::vector<AdPanel> panels;   // bottom first
    std::vector<AdShape> shapes;   // bottom first
    std::vector<AdButton> buttons; // topmost first
    bool fullScreen = false;       // a full-screen ad or the consent form covers the game: it takes every press

    bool Empty() const { return panels.empty(); }
    bool Shows(AdPanelKind kind) const;
    // The topmost button under the point, or nullptr; valid while this screen lives.
    const AdButton* HitTest(float x, float y) const;
    const AdButton* Find(AdButtonAction action) const; // the topmost button of that kind
    // Whether a press at the point belongs to the ads (a button, a panel, or anywhere under a full screen).
    bool TakesPress(float x, float y) const;
};

// ---- laying a screen out ----

// One thing the network shows, before layout.
struct AdScreenItem {
    AdPanelKind kind = AdPanelKind::Banner;
    std::uint64_t target = 0;
    std::string adUnitId;
    int widthDp = 320, heightDp = 50; // banner: its size; -1 wide stretches over the screen
    AdPosition position = AdPosition::Bottom; // banner and native overlay
    double secondsLeft = 0;           // rewarded: until the reward
    bool rewardEarned = false;        // rewarded
    bool privacyOptions = false;      // consent form: opened again from the privacy options
};

// The screen for `items` (bottom first) on a canvas `width` x `height` canvas units, taken as 360
// density-independent pixels wide.
AdScreen LayOutAdScreen(const std::vector<AdScreenItem>& items, float width, float height);

} // namespace sdk::ads
