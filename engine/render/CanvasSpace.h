#pragma once
// The UI canvas: rects in canvas units laid out for a 1080 x 1920 reference screen.
//
// By default the canvas is scaled by min(pixelsWide / 1080, pixelsHigh / 1920) and always covers
// the whole drawable: the reference area fits inside, and the other axis grows (a taller phone
// gets a taller canvas, a wide window a wider one). Layout anchors against Size(), which is then
// at least 1080 x 1920. A layout with its own scale rule passes its pixels per unit instead.
// Canvas coordinates start at the top-left corner, x right, y down; FlipVertical converts rects
// of a y-up layout.

#include <optional>

#include "engine/core/Math.h"
#include "engine/render/RenderCamera.h"

namespace engine {

inline constexpr float CanvasReferenceWidth = 1080.0f;
inline constexpr float CanvasReferenceHeight = 1920.0f;

struct CanvasRect {
    float x = 0, y = 0;            // top-left corner, canvas units
    float width = 0, height = 0;   // canvas units
    constexpr bool operator==(const CanvasRect&) const = default;

    constexpr float Right() const { return x + width; }
    constexpr float Bottom() const { return y + height; }
    constexpr Vector2 Centre() const { return {x + width * 0.5f, y + height * 0.5f}; }
    constexpr bool Empty() const { return width <= 0 || height <= 0; }
    constexpr bool Contains(Vector2 p) const { return p.x >= x && p.y >= y && p.x < Right() && p.y < Bottom(); }
    CanvasRect Intersection(const CanvasRect& other) const;   // the overlap; empty (zero size) when they do not meet
};

class CanvasSpace {
public:
    CanvasSpace() : CanvasSpace(static_cast<int>(CanvasReferenceWidth), static_cast<int>(CanvasReferenceHeight)) {}
    CanvasSpace(int pixelWidth, int pixelHeight);   // the drawable in pixels, default scale; sizes below 1 count as 1
    CanvasSpace(int pixelWidth, int pixelHeight, float pixelsPerUnit);   // a given scale (kept above zero)

    float Scale() const { return _scale; }                    // pixels per canvas unit
    Vector2 Size() const { return _size; }                    // canvas units covering the drawable
    int PixelWidth() const { return _pixelWidth; }
    int PixelHeight() const { return _pixelHeight; }
    CanvasRect Bounds() const { return {0, 0, _size.x, _size.y}; }

    Vector2 ToPixels(Vector2 canvas) const { return canvas * _scale; }   // top-left origin, y down
    Vector2 ToCanvas(Vector2 pixels) const { return pixels / _scale; }
    // The same rect measured from the bottom edge with y up, or back: the conversion is its own inverse.
    CanvasRect FlipVertical(const CanvasRect& r) const { return {r.x, _size.y - r.y - r.height, r.width, r.height}; }

private:
    int _pixelWidth, _pixelHeight;
    float _scale;
    Vector2 _size;
};

// Where a world point shows on the canvas through `camera` (for labels that follow objects);
// empty when the point is behind the camera. Points off screen still map, outside Bounds().
std::optional<Vector2> WorldToCanvas(Vector3 world, const RenderCamera& camera, const CanvasSpace& canvas);

} // namespace engine
