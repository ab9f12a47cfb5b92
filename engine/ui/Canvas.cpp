/*
 * Converts between screen pixels and canvas units and keeps the canvas registered with the
 * UiSystem while enabled. The conversions and the screen-space root rect go through ScaleFactor,
 * which reads the Input's current screen size on each call, so a resize takes effect without any
 * notification.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

namespace engine {

float Canvas::ScaleFor(Vector2 screenPixels, Vector2 referenceResolution, CanvasScaleMode mode, float matchWidthOrHeight)
{
    // A size not yet known gives 1, which keeps the divisions and logarithms below defined and
    // lets callers divide by the factor.
    if (screenPixels.x <= 0 || screenPixels.y <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    if (mode == CanvasScaleMode::Expand)
        return std::min(screenPixels.x / referenceResolution.x, screenPixels.y / referenceResolution.y);
    // Blending in log space keeps the factor symmetric: twice as wide and half as tall gives 1 at 0.5.
    const float logWidth = std::log2(screenPixels.x / referenceResolution.x);
    const float logHeight = std::log2(screenPixels.y / referenceResolution.y);
    // With a 1080 by 1920 reference, a 1080 by 2400 screen has ratios 1 and 1.25; at 0.5 this
    // gives about 1.118, where Expand gives 1.
    return std::exp2(Lerp(logWidth, logHeight, Clamp01(matchWidthOrHeight)));
}

float Canvas::ScaleFactor() const
{
    if (!IsScreenSpace()) return 1;
    return ScaleFor(world().System<Input>().ScreenSize(), referenceResolution, scaleMode, matchWidthOrHeight);
}

Rect Canvas::RootRect() const
{
    // The pivot is the origin: size 100 by 100 with pivot 0.5, 0.5 gives a rect from -50 to 50 on
    // both axes.
    if (!IsScreenSpace())
        return {-worldSize.x * worldPivot.x, -worldSize.y * worldPivot.y, worldSize.x, worldSize.y};
    const Vector2 screen = world().System<Input>().ScreenSize();
    const float scale = ScaleFactor();
    return {0, 0, screen.x / scale, screen.y / scale};
}

Vector2 Canvas::ScreenToCanvas(Vector2 pixels) const { return pixels / ScaleFactor(); }

Vector2 Canvas::CanvasToScreen(Vector2 units) const { return units * ScaleFactor(); }

Rect Canvas::CanvasToScreen(const Rect& units) const
{
    const float scale = ScaleFactor();
    return {units.x * scale, units.y * scale, units.width * scale, units.height * scale};
}

void Canvas::OnEnable() { world().System<UiSystem>().Register(*this); }

void Canvas::OnDisable()
{
    // The system is looked up and tested here, so disabling also works in a world that has no
    // UiSystem.
    if (UiSystem* ui = world().FindSystem<UiSystem>()) ui->Unregister(*this);
}

} // namespace engine
