#pragma once
// The root of a tree of UI objects, and the group switch for a subtree.
//
// A screen-space canvas covers the screen and is scaled with the screen size. Its rect is the screen
// size divided by the scale factor (pixels per canvas unit), origin bottom-left, y up, so at the
// reference aspect the canvas is exactly the reference resolution. The factor, by scaleMode:
// - Expand (default): min(screen.x / ref.x, screen.y / ref.y). The reference area always fits and one
//   side grows (a taller phone gets a taller canvas), as the renderer's canvas space does.
// - MatchWidthOrHeight: 2^lerp(log2(screen.x / ref.x), log2(screen.y / ref.y), matchWidthOrHeight).
//
// A world-space canvas is placed in the 3D world by its object's Transform (it follows its parent,
// e.g. a squad member's health bar). Its rect is worldSize canvas units around worldPivot, its pivot
// sits at the Transform's world position, and one canvas unit is worldUnitsPerCanvasUnit world units.
// The renderer draws it at its projected position; touches do not hit it.
//
// Nested canvases are not combined: a Canvas below another starts its own tree.

#include "engine/core/GameObject.h"
#include "engine/ui/Rect.h"

namespace engine {

enum class CanvasRenderMode { ScreenSpace, WorldSpace };
enum class CanvasScaleMode { Expand, MatchWidthOrHeight };

class Canvas : public Component {
public:
    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpace;
    Vector2 referenceResolution{1080, 1920}; // canvas units of the reference screen
    CanvasScaleMode scaleMode = CanvasScaleMode::Expand;
    float matchWidthOrHeight = 0.5f;         // MatchWidthOrHeight: 0 follows the width, 1 the height
    int sortingOrder = 0;                    // higher draws later and gets touches first
    Vector2 worldSize{100, 100};             // world-space: rect size in canvas units
    Vector2 worldPivot{0.5f, 0.5f};          // world-space: the point of the rect at the Transform
    float worldUnitsPerCanvasUnit = 0.01f;   // world-space: scale into the world

    bool IsScreenSpace() const { return renderMode == CanvasRenderMode::ScreenSpace; }
    // Pixels per canvas unit for a screen-space canvas, from the screen size the Input holds; 1 in world space.
    float ScaleFactor() const;
    // The canvas's rect, in canvas units: (0, 0, screen / scale) on screen, around the pivot in world space.
    Rect RootRect() const;
    Vector2 ScreenToCanvas(Vector2 pixels) const;
    Vector2 CanvasToScreen(Vector2 units) const;
    Rect CanvasToScreen(const Rect& units) const;

    // The scale rule on its own: pixels per canvas unit (matchWidthOrHeight is read only by MatchWidthOrHeight).
    static float ScaleFor(Vector2 screenPixels, Vector2 referenceResolution, CanvasScaleMode mode,
                          float matchWidthOrHeight = 0.5f);

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// Fades and switches off the widgets of its object and everything below it.
class CanvasGroup : public Component {
public:
    float alpha = 1;             // multiplies the colour alpha of every widget below
    bool interactable = true;    // off: buttons, sliders, toggles below do not react
    bool blocksRaycasts = true;  // off: touches go through the widgets below
};

} // namespace engine
