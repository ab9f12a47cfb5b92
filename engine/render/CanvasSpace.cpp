/*
 * Derives a canvas's scale and size from a drawable, and projects world points to pixels and on to
 * canvas units.
 */
#include "engine/render/CanvasSpace.h"

#include <algorithm>

namespace engine {

CanvasRect CanvasRect::Intersection(const CanvasRect& other) const
{
    const float x0 = std::max(x, other.x), y0 = std::max(y, other.y);
    const float x1 = std::min(Right(), other.Right()), y1 = std::min(Bottom(), other.Bottom());
    // Rects that merely share an edge count as apart.
    if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

// The smaller ratio wins: 1080 x 2400 pixels gives min(1, 1.25) = 1, so the canvas is 1080 x 2400
// units.
CanvasSpace::CanvasSpace(int pixelWidth, int pixelHeight)
    : CanvasSpace(pixelWidth, pixelHeight,
                  std::min(static_cast<float>(std::max(pixelWidth, 1)) / CanvasReferenceWidth,
                           static_cast<float>(std::max(pixelHeight, 1)) / CanvasReferenceHeight))
{
}

CanvasSpace::CanvasSpace(int pixelWidth, int pixelHeight, float pixelsPerUnit)
    : _pixelWidth(std::max(pixelWidth, 1)), _pixelHeight(std::max(pixelHeight, 1)),
      _scale(std::max(pixelsPerUnit, 1e-6f))
{
    _size = {static_cast<float>(_pixelWidth) / _scale, static_cast<float>(_pixelHeight) / _scale};
}

std::optional<Vector2> WorldToCanvas(Vector3 world, const RenderCamera& camera, const CanvasSpace& canvas)
{
    const Matrix4 vp = camera.ViewProjection();
    auto row = [&](int r) { return vp(r, 0) * world.x + vp(r, 1) * world.y + vp(r, 2) * world.z + vp(r, 3); };
    const float w = row(3);
    // Also rejects w near zero, where the division would blow up; a negative w would mirror the
    // point.
    if (w <= 1e-6f) return std::nullopt;
    const float ndcX = row(0) / w, ndcY = row(1) / w;
    // NDC has y up and pixels y down: ndcY = 1 lands on row 0.
    const Vector2 pixels{(ndcX * 0.5f + 0.5f) * static_cast<float>(canvas.PixelWidth()),
                         (0.5f - ndcY * 0.5f) * static_cast<float>(canvas.PixelHeight())};
    return canvas.ToCanvas(pixels);
}

} // namespace engine
