#include "app/AdOverlayView.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <string>

namespace app {
namespace {

engine::TextAlignment ToAlignment(sdk::ads::AdTextAlign align)
{
    switch (align) {
    case sdk::ads::AdTextAlign::Left: return engine::TextAlignment::MiddleLeft;
    case sdk::ads::AdTextAlign::Right: return engine::TextAlignment::MiddleRight;
    case sdk::ads::AdTextAlign::Center: break;
    }
    return engine::TextAlignment::MiddleCenter;
}

bool SameButton(const sdk::ads::AdButton& a, const sdk::ads::AdButton& b)
{
    return a.action == b.action && a.target == b.target && a.label == b.label;
}

} // namespace

AdOverlayView& AdOverlayView::Install(engine::World& world, std::shared_ptr<sdk::ads::SimulatedAds> network)
{
    engine::GameObject& object = world.CreateObject("AdOverlay");
    world.KeepOnLoad(object);
    engine::Canvas& canvas = object.AddComponent<engine::Canvas>();
    canvas.sortingOrder = SortingOrder;
    AdOverlayView& view = object.AddComponent<AdOverlayView>();
    view._network = std::move(network);
    view._canvas = &canvas;
    return view;
}

engine::Vector2 AdOverlayView::ToScreenUnits(engine::Vector2 pixels) const
{
    const engine::Vector2 units = _canvas->ScreenToCanvas(pixels);
    return {units.x, _canvas->RootRect().height - units.y};
}

engine::Vector2 AdOverlayView::PixelsOf(const sdk::ads::AdRect& rect) const
{
    const float height = _canvas->RootRect().height;
    return _canvas->CanvasToScreen(engine::Vector2{rect.x + rect.width / 2, height - (rect.y + rect.height / 2)});
}

void AdOverlayView::Update()
{
    if (!_network || !_canvas) return;
    HandleTouches();
    _network->Advance(world().time().unscaledDeltaTime);
    const engine::Rect root = _canvas->RootRect();
    sdk::ads::AdScreen screen = _network->Screen(root.width, root.height);
    const bool changed = screen.shapes != _shown.shapes;
    _shown = std::move(screen);
    if (changed) Rebuild();
    // As a phone's ad window would, the full-screen page keeps every press from the game, also
    // the drags its buttons never see.
    world().System<engine::Input>().SetGameCovered(_shown.fullScreen);
}

void AdOverlayView::OnApplicationPause(bool paused)
{
    if (_network) _network->NotifyAppState(paused ? sdk::ads::AppState::Background : sdk::ads::AppState::Foreground);
}

// A tap presses a button when it begins and ends on it, as the game's own buttons do. The page's
// presses come from the layer's touches, a banner's from the game's.
void AdOverlayView::HandleTouches()
{
    const engine::Input& input = world().System<engine::Input>();
    for (int i = 0; i < input.LayerTouchCount(); ++i) HandleTouch(input.GetLayerTouch(i));
    for (int i = 0; i < input.TouchCount(); ++i) HandleTouch(input.GetTouch(i));
}

void AdOverlayView::HandleTouch(const engine::Touch& touch)
{
    const engine::Vector2 at = ToScreenUnits(touch.position);
    if (touch.phase == engine::TouchPhase::Began && !_press) {
        if (const sdk::ads::AdButton* button = _shown.HitTest(at.x, at.y)) _press = Press{touch.fingerId, *button};
    } else if ((touch.phase == engine::TouchPhase::Ended || touch.phase == engine::TouchPhase::Canceled) && _press &&
               _press->fingerId == touch.fingerId) {
        const sdk::ads::AdButton* button = _shown.HitTest(at.x, at.y);
        if (touch.phase == engine::TouchPhase::Ended && button && SameButton(*button, _press->button))
            _network->Press(*button);
        _press.reset();
    }
}

void AdOverlayView::Rebuild()
{
    // One child per shape: the old ones go at the end of this frame, before anything is drawn.
    for (engine::Transform* child : transform().Children()) world().Destroy(child->gameObject());
    for (const sdk::ads::AdShape& shape : _shown.shapes) {
        engine::GameObject& part = world().CreateObject(shape.text.empty() ? "AdBox" : "AdText", &transform());
        auto& rect = part.AddComponent<engine::RectTransform>();
        rect.anchorMin = rect.anchorMax = rect.pivot = {0, 1};
        rect.anchoredPosition = {shape.rect.x, -shape.rect.y};
        rect.sizeDelta = {shape.rect.width, shape.rect.height};
        if (shape.text.empty()) {
            // Every box catches touches, so nothing under an ad is pressed through it.
            auto& image = part.AddComponent<engine::Image>();
            image.color = shape.color;
            image.cornerRadius = shape.cornerRadius;
        } else {
            auto& text = part.AddComponent<engine::Text>();
            text.text = shape.text;
            text.color = shape.color;
            text.fontSize = shape.fontSize;
            text.bold = shape.bold;
            text.alignment = ToAlignment(shape.align);
        }
    }
}

} // namespace app
