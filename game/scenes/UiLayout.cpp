/*
 * Builds the widgets of the screens by stacking small helpers: a rect comes first, a panel or
 * label adds a graphic to it, and buttons, bars, sliders and toggles are assembled from panels.
 * Each compound widget leaves just one graphic open to touches, or none for a bar, so that a touch
 * reaches the object holding the control. Inner sizes and corner radii are fractions of the
 * Place's size, so those widgets need a Place with equal anchors, where size is the real size. The
 * references returned point at components owned by the world's objects.
 */
#include "game/scenes/UiLayout.h"

#include <algorithm>
#include <utility>

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"

namespace game::ui {

// With anchors on the parent's corners, size is added to the parent's size. A margin of 10 gives
// -20, so a 300 by 100 parent yields 280 by 80, and the centred default pivot shares the inset
// equally between the sides.
Place Place::Fill(float margin)
{
    Place p;
    p.anchorMin = {0, 0};
    p.anchorMax = {1, 1};
    p.size = {-2 * margin, -2 * margin};
    return p;
}

// Using the anchor as pivot too keeps an edge-anchored rect inside its parent: anchor {1, 0.5}
// lays right edge on right edge, and an offset of {-20, 0} then leaves a gap of 20.
Place Place::At(engine::Vector2 anchor, engine::Vector2 size, engine::Vector2 offset)
{
    Place p;
    p.anchorMin = anchor;
    p.anchorMax = anchor;
    p.pivot = anchor;
    p.size = size;
    p.position = offset;
    return p;
}

Place Place::Centre(engine::Vector2 size, engine::Vector2 offset) { return At({0.5f, 0.5f}, size, offset); }

engine::GameObject& CreateCanvasRoot(engine::World& world, std::string name, int sortingOrder,
                                     const engine::ObjectBuilder& build)
{
    return world.CreateObject(std::move(name), nullptr, [&](engine::GameObject& root) {
        auto& canvas = root.AddComponent<engine::Canvas>();
        canvas.sortingOrder = sortingOrder;
        // Added before `build` runs, so children created there already find a rect on their
        // parent.
        root.AddComponent<engine::RectTransform>();
        build(root);
    });
}

engine::GameObject& CreateRect(engine::Transform& parent, std::string name, const Place& place)
{
    engine::World& world = parent.gameObject().world();
    // All layout fields are set within the builder, so the rect is never handed back with default
    // values.
    return world.CreateObject(std::move(name), &parent, [&place](engine::GameObject& object) {
        auto& rect = object.AddComponent<engine::RectTransform>();
        rect.anchorMin = place.anchorMin;
        rect.anchorMax = place.anchorMax;
        rect.pivot = place.pivot;
        rect.sizeDelta = place.size;
        rect.anchoredPosition = place.position;
    });
}

engine::Image& CreatePanel(engine::Transform& parent, std::string name, const Place& place, engine::Color color,
                           float cornerRadius)
{
    engine::GameObject& object = CreateRect(parent, std::move(name), place);
    auto& image = object.AddComponent<engine::Image>();
    image.color = color;
    image.cornerRadius = cornerRadius;
    return image;
}

engine::Text& CreateLabel(engine::Transform& parent, std::string name, const Place& place, std::string_view text,
                          float fontSize, engine::Color color, bool bold, engine::TextAlignment alignment)
{
    engine::GameObject& object = CreateRect(parent, std::move(name), place);
    auto& label = object.AddComponent<engine::Text>();
    // Copies the characters, so the caller's view need not outlive the call.
    label.text = std::string(text);
    label.fontSize = fontSize;
    label.color = color;
    label.bold = bold;
    label.alignment = alignment;
    return label;
}

engine::Button& CreateButton(engine::Transform& parent, std::string name, const Place& place,
                             std::string_view caption, const ButtonStyle& style)
{
    // The face and the Button share one object, which carries `name`. The caption on top is no
    // raycast target, so it does not take touches from the face.
    engine::Image& face = CreatePanel(parent, std::move(name), place, style.face, style.cornerRadius);
    auto& button = face.gameObject().AddComponent<engine::Button>();
    CreateLabel(face.transform(), "Caption", Place::Fill(), caption, style.fontSize, style.caption);
    return button;
}

engine::Image& CreateFillBar(engine::Transform& parent, std::string name, const Place& place, engine::Color track,
                             engine::Color fill, float fillAmount)
{
    // A radius of half the height gives round ends. The fill uses the same radius and covers the
    // whole track; the fill amount decides how much of it shows.
    engine::Image& trackImage = CreatePanel(parent, std::move(name), place, track, place.size.y * 0.5f);
    trackImage.raycastTarget = false;
    engine::Image& fillImage = CreatePanel(trackImage.transform(), "Fill", Place::Fill(), fill, place.size.y * 0.5f);
    fillImage.raycastTarget = false;
    fillImage.fillMethod = engine::FillMethod::Horizontal;
    fillImage.SetFillAmount(fillAmount);
    return fillImage;
}

engine::Slider& CreateSlider(engine::Transform& parent, std::string name, const Place& place, float min, float max,
                             engine::Color fill)
{
    // Everything scales from the height. At 100 the track is 30 thick with radius 15, the handle
    // 100 across, and the knob 64 across with radius 32, a full circle.
    const float height = place.size.y;
    // The track is thinner than the slider's rect, so a finger need not land on the line itself.
    engine::GameObject& object = CreateRect(parent, std::move(name), place);
    // Invisible, but the one raycast target of the slider: it spans the full rect, and every
    // visible part below switches its own off.
    engine::Image& touchArea = object.AddComponent<engine::Image>();
    touchArea.color = {0, 0, 0, 0};
    engine::Transform& t = object.transform();
    engine::Image& track = CreatePanel(t, "Track", Place::At({0.5f, 0.5f}, {place.size.x, height * 0.3f}), palette::Track,
                                       height * 0.15f);
    track.raycastTarget = false;
    engine::Image& fillImage = CreatePanel(track.transform(), "Fill", Place::Fill(), fill, height * 0.15f);
    fillImage.raycastTarget = false;
    engine::GameObject& handleArea = CreateRect(t, "HandleArea", Place::Fill());
    engine::Image& handle = CreatePanel(handleArea.transform(), "Handle", Place::At({0, 0.5f}, {height, height}),
                                        engine::Color::White(), height * 0.5f);
    handle.raycastTarget = false;
    // Place::At set the pivot to the left edge. Centring it makes the handle's middle mark the
    // value, so at the left end half the handle hangs over the track's edge.
    handle.gameObject().GetComponent<engine::RectTransform>()->pivot = {0.5f, 0.5f};
    engine::Image& knob = CreatePanel(handle.transform(), "Knob", Place::Fill(height * 0.18f), fill, height * 0.32f);
    knob.raycastTarget = false;

    // Added last because it points at the fill and handle made above. The range is set before the
    // value, which then starts at its lower end.
    auto& slider = object.AddComponent<engine::Slider>();
    slider.fillRect = fillImage.gameObject().GetComponent<engine::RectTransform>();
    slider.handleRect = handle.gameObject().GetComponent<engine::RectTransform>();
    slider.SetMinValue(min);
    slider.SetMaxValue(max);
    slider.SetWholeNumbers(true);
    slider.SetValueWithoutNotify(min);
    return slider;
}

engine::Toggle& CreateToggle(engine::Transform& parent, std::string name, const Place& place, engine::Color mark)
{
    // Insets come from the shorter side, so borders stay even in an oblong box. At 100 the rim
    // starts 6 in, the inside 10 in (6 + 4, as it is nested in the rim) and the mark 20 in,
    // measured from the box.
    const float size = std::min(place.size.x, place.size.y);
    engine::Image& box = CreatePanel(parent, std::move(name), place, engine::Color::White(), size * 0.22f);
    engine::Image& rim = CreatePanel(box.transform(), "Rim", Place::Fill(size * 0.06f), palette::Track, size * 0.18f);
    rim.raycastTarget = false;
    engine::Image& inside = CreatePanel(rim.transform(), "Inside", Place::Fill(size * 0.04f), engine::Color::White(),
                                        size * 0.15f);
    inside.raycastTarget = false;
    engine::Image& check = CreatePanel(box.transform(), "Mark", Place::Fill(size * 0.2f), mark, size * 0.12f);
    check.raycastTarget = false;
    auto& toggle = box.gameObject().AddComponent<engine::Toggle>();
    // The mark is a child of the box rather than of the rim, so the toggle can show or hide it
    // without touching the frame.
    toggle.graphic = &check;
    return toggle;
}

} // namespace game::ui
