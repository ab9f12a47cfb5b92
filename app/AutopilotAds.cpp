#include <cstdint>
#include <memory>
#include <string_view>

#include "app/AdOverlayView.h"
#include "app/Autopilot.h"
#include "engine/core/World.h"
#include "engine/ui/Selectable.h"
#include "game/scenes/GameplayScreens.h"

namespace app {
namespace {

constexpr std::int64_t AdTapCooldownFrames = 30;  // a tap on the ad that did not take is tried again after this
constexpr std::int64_t AdLookFrames = 60;         // a player looks at an ad for a second before closing it
constexpr std::int64_t RetryAfterSkipFrames = 30; // the skip had its chance to take the failed panel away

// What the ad rules remember between frames.
struct AdMemory {
    std::int64_t lastAdTapFrame = -AdTapCooldownFrames;
    std::int64_t adShownFrame = -1; // the frame the full-screen ad in view first showed; -1: none
    bool onFailedPanel = false; // the failed panel was up last frame
    bool skipNext = false;      // lost levels are retried and skipped in turn
    std::int64_t skipTapFrame = -RetryAfterSkipFrames;
};

bool ShowsText(const sdk::ads::AdScreen& screen, std::string_view text)
{
    for (const sdk::ads::AdShape& shape : screen.shapes)
        if (shape.text == text) return true;
    return false;
}

// A full-screen ad is watched as a player does: looked at for a moment, then the consent form is
// accepted, a rewarded ad closed once it has paid, any other closed. While one is up nothing else acts.
bool WatchAd(AutopilotContext& c, AdMemory& memory)
{
    const AdOverlayView* view = c.World().FindObjectOfType<AdOverlayView>();
    if (view == nullptr || !view->Shown().fullScreen) {
        memory.adShownFrame = -1;
        return false;
    }
    if (memory.adShownFrame < 0) memory.adShownFrame = c.Frame();
    const sdk::ads::AdScreen& screen = view->Shown();
    if (c.Frame() - memory.adShownFrame < AdLookFrames) return true;
    if (screen.Shows(sdk::ads::AdPanelKind::Rewarded) && !ShowsText(screen, "Reward earned")) return true;
    if (c.Frame() - memory.lastAdTapFrame < AdTapCooldownFrames) return true;
    const sdk::ads::AdButton* button = screen.Find(sdk::ads::AdButtonAction::ConsentAccept);
    if (button == nullptr) button = screen.Find(sdk::ads::AdButtonAction::Close);
    if (button != nullptr) {
        c.TapAt(view->PixelsOf(button->rect));
        memory.lastAdTapFrame = c.Frame();
    }
    return true;
}

// On each showing of the failed panel the bot either leaves the retry to the game rules or skips
// the level after a rewarded ad, in turn. A skip that finds no ad leaves the panel up, and
// the retry follows.
bool SkipLostLevel(AutopilotContext& c, AdMemory& memory)
{
    namespace names = game::screen_names;
    engine::GameObject* object = c.FindButton(names::SkipButton);
    const bool onPanel = object != nullptr || c.FindButton(names::RetryButton) != nullptr;
    const bool newShowing = onPanel && !memory.onFailedPanel;
    memory.onFailedPanel = onPanel;
    if (!onPanel) return false;
    if (c.Frame() - memory.skipTapFrame < RetryAfterSkipFrames) return true;
    if (!newShowing) return false;
    const bool skip = memory.skipNext;
    memory.skipNext = !memory.skipNext;
    const auto* button = object != nullptr ? object->GetComponent<engine::Button>() : nullptr;
    if (!skip || button == nullptr || !c.TapIfReachable(*button)) return false;
    memory.skipTapFrame = c.Frame();
    return true;
}

} // namespace

std::vector<AutopilotRule> AdRules()
{
    auto memory = std::make_shared<AdMemory>();
    return {
        {"watch ad", [memory](AutopilotContext& c) { return WatchAd(c, *memory); }},
        {"skip lost level", [memory](AutopilotContext& c) { return SkipLostLevel(c, *memory); }},
    };
}

} // namespace app
