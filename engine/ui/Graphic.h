#pragma once
// Widgets that draw: images and texts. They are plain state; the renderer reads them through the
// UiSystem's draw list. A graphic draws, and is hit by touches, only while the component is enabled
// and its object is active in the hierarchy.

#include "engine/core/GameObject.h"

#include <string>

namespace engine {

class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true; // touches stop at this graphic (and reach the widget it belongs to)
};

enum class FillMethod {
    None,       // the whole rect
    Horizontal, // from the left edge, fillAmount of the width
    Vertical,   // from the bottom edge, fillAmount of the height
    Radial360,  // clockwise from the top, fillAmount of a full turn
};

// Sprites that the renderer draws as shapes of its own, without a texture.
namespace sprites {
inline constexpr const char* Star = "shape/star"; // a five-pointed star filling the rect; cornerRadius rounds its points
}

class Image : public Graphic {
public:
    std::string sprite;           // texture key or one of sprites::; empty draws a plain coloured rect
    FillMethod fillMethod = FillMethod::None;
    float cornerRadius = 0;       // canvas units

    float FillAmount() const { return _fillAmount; }
    void SetFillAmount(float amount); // clamped to 0..1 (default 1)

private:
    float _fillAmount = 1;
};

enum class TextAlignment {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

// Labels do not catch touches by default, so a label never hides the button under it.
class Text : public Graphic {
public:
    Text() { raycastTarget = false; }

    std::string text;
    float fontSize = 36; // canvas units
    TextAlignment alignment = TextAlignment::MiddleCenter;
    bool bold = false;
};

} // namespace engine
