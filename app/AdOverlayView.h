#pragma once
// The ads over the game: draws what the simulated ad network shows (banners, the native overlay,
// full-screen ads, the consent form) on a canvas above every other, moves the network's clock by
// each frame's real length, and hands it the player's taps on its buttons. While a full-screen ad
// or the consent form is up its page covers the game's own UI, so no press reaches that UI; a
// banner takes the presses on it the same way.
//
// The view lives on a kept object, so it stays across scene loads; headless runs keep it too, so
// ads load and count down on the same frames with and without a window. While a full-screen ad or
// the form is up the game is covered (Input::SetGameCovered): no press on it reaches the game at
// all, so a drag there does not steer the squad either.

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "sdk/ads/AdScreen.h"
#include "sdk/ads/SimulatedAds.h"

#include <memory>
#include <optional>

namespace engine {
class Canvas;
class World;
struct Touch;
} // namespace engine

namespace app {

class AdOverlayView final : public engine::Component {
public:
    static constexpr int SortingOrder = 30000; // above every canvas of the game

    // Makes the kept "AdOverlay" object with its canvas and this view, driving `network`.
    static AdOverlayView& Install(engine::World& world, std::shared_ptr<sdk::ads::SimulatedAds> network);

    const sdk::ads::AdScreen& Shown() const { return _shown; } // as of this frame's update
    // Canvas units (origin top-left, y down) of a point in screen pixels (origin bottom-left).
    engine::Vector2 ToScreenUnits(engine::Vector2 pixels) const;
    // Screen pixels of the centre of a rect of the shown screen: where a tap lands on it.
    engine::Vector2 PixelsOf(const sdk::ads::AdRect& rect) const;

protected:
    void Update() override;
    // The window minimised or back: the network tells its app-state listeners.
    void OnApplicationPause(bool paused) override;

private:
    void HandleTouches();
    void HandleTouch(const engine::Touch& touch);
    void Rebuild();

    std::shared_ptr<sdk::ads::SimulatedAds> _network;
    engine::Ref<engine::Canvas> _canvas; // on this object
    sdk::ads::AdScreen _shown;
    struct Press {
        int fingerId;
        sdk::ads::AdButton button;
    };
    std::optional<Press> _press;
};

} // namespace app
