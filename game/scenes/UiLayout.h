#pragma once
// Small builders for the screens made in code: a rect placed in its parent, a coloured panel, a
// label, a button with its caption and a fill bar. Every builder creates one object under `parent`
// through World::CreateObject, so when called inside a scene or template build the components
// wake only once the whole build is done, with every field already wired.

#include <string>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace game::ui {

// Where a rect sits in its parent: anchors and pivot in 0..1, size and position in canvas units.
struct Place {
    engine::Vector2 anchorMin{0.5f, 0.5f};
    engine::Vector2 anchorMax{0.5f, 0.5f};
    engine::Vector2 pivot{0.5f, 0.5f};
    engine::Vector2 size{100, 100};     // sizeDelta: the size itself for equal anchors
    engine::Vector2 position{0, 0};     // anchoredPosition

    // Fills the parent, inset by `margin` canvas units on every side.
    static Place Fill(float margin = 0);
    // A rect of `size` whose pivot sits at `anchor` of the parent (both 0..1), moved by `offset`.
    static Place At(engine::Vector2 anchor, engine::Vector2 size, engine::Vector2 offset = {0, 0});
    // Centred in the parent, moved by `offset`.
    static Place Centre(engine::Vector2 size, engine::Vector2 offset = {0, 0});
};

// The look of a button: face colour, caption colour and size, corner rounding.
struct ButtonStyle {
    engine::Color face{0.2f, 0.72f, 0.35f, 1};
    engine::Color caption = engine::Color::White();
    float fontSize = 64;
    float cornerRadius = 36;
};

// A root object of the current scene carrying a screen-space canvas drawn in `sortingOrder`
// (higher is drawn later and takes touches first); `build` fills it.
engine::GameObject& CreateCanvasRoot(engine::World& world, std::string name, int sortingOrder,
                                     const engine::ObjectBuilder& build);
// An object with a RectTransform laid out at `place`.
engine::GameObject& CreateRect(engine::Transform& parent, std::string name, const Place& place);
// A plain coloured image; a raycast target, so it takes the touches that land on it.
engine::Image& CreatePanel(engine::Transform& parent, std::string name, const Place& place, engine::Color color,
                           float cornerRadius = 0);
// A text label (no raycast target).
engine::Text& CreateLabel(engine::Transform& parent, std::string name, const Place& place, std::string_view text,
                          float fontSize, engine::Color color = engine::Color::White(), bool bold = true,
                          engine::TextAlignment alignment = engine::TextAlignment::MiddleCenter);
// A button named `name` (the name the autopilot finds it by) with a centred caption child "Caption".
engine::Button& CreateButton(engine::Transform& parent, std::string name, const Place& place,
                             std::string_view caption, const ButtonStyle& style = {});
// A horizontal bar: a rounded track and a fill image filling it from the left; returns the fill.
engine::Image& CreateFillBar(engine::Transform& parent, std::string name, const Place& place, engine::Color track,
                             engine::Color fill, float fillAmount);

// A horizontal slider from `min` to `max` in whole steps: a rounded track that takes the drag, a fill
// up to the value and a round handle riding on it. The value starts at `min`.
engine::Slider& CreateSlider(engine::Transform& parent, std::string name, const Place& place, float min, float max,
                             engine::Color fill);
// A check box: a rounded box that takes the tap and, while the toggle is on, a filled mark inside it.
engine::Toggle& CreateToggle(engine::Transform& parent, std::string name, const Place& place, engine::Color mark);

// Colours shared by the screens.
namespace palette {
inline constexpr engine::Color Ink{0.11f, 0.13f, 0.2f, 1};
inline constexpr engine::Color Card{0.98f, 0.97f, 0.94f, 1};
inline constexpr engine::Color Dim{0.04f, 0.05f, 0.1f, 0.6f};
inline constexpr engine::Color Green{0.22f, 0.74f, 0.36f, 1};
inline constexpr engine::Color Orange{1.0f, 0.58f, 0.16f, 1};
inline constexpr engine::Color Blue{0.2f, 0.52f, 0.95f, 1};
inline constexpr engine::Color Red{0.9f, 0.26f, 0.24f, 1};
inline constexpr engine::Color Gold{1.0f, 0.8f, 0.18f, 1};
inline constexpr engine::Color Track{0.82f, 0.83f, 0.86f, 1};
inline constexpr engine::Color Muted{0.45f, 0.48f, 0.56f, 1};
} // namespace palette

} // namespace game::ui
