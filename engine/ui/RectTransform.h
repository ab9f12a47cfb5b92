#pragma once
// The rectangle of a UI object, laid out in its parent's rectangle.
//
// Units are canvas units, origin at the bottom-left of the canvas, y up. Each anchor is a point of
// the parent's rect given in 0..1 of its size; the pivot is a point of this rect in 0..1 of its own
// size. With both anchors equal, sizeDelta is the size and anchoredPosition places the pivot relative
// to the anchor point; with stretched anchors, sizeDelta is added to the span between the anchors.
// The parent rect is the nearest parent object's RectTransform, or the canvas's rect; a RectTransform
// on the canvas's own object always takes the canvas's rect. Rects are computed from these fields on
// every call; the Transform's pose is not used by UI layout.

#include "engine/core/GameObject.h"
#include "engine/ui/Rect.h"

namespace engine {

class Canvas;

enum class RectAxis { Horizontal, Vertical };

class RectTransform : public Component {
public:
    // ---- layout fields ----
    Vector2 anchorMin{0.5f, 0.5f};    // 0..1 of the parent rect
    Vector2 anchorMax{0.5f, 0.5f};    // 0..1 of the parent rect
    Vector2 pivot{0.5f, 0.5f};        // 0..1 of this rect
    Vector2 sizeDelta{100, 100};      // canvas units added to the anchors' span
    Vector2 anchoredPosition{0, 0};   // canvas units from the anchors' reference point to the pivot

    // ---- computed rects ----
    Rect GetRect() const;             // canvas units, in the canvas's space
    Rect GetParentRect() const;       // the rect this one is laid out in
    // Pixels, origin bottom-left of the screen; for a world-space canvas (or none) the canvas rect.
    Rect GetScreenRect() const;
    // The rect this one gets inside `parent` (the layout rule, for one level).
    Rect ComputeRect(const Rect& parent) const;

    // ---- lookup ----
    Canvas* GetCanvas() const;        // the nearest canvas on this object or a parent, or nullptr

    // ---- helpers ----
    // Anchors at the parent's corners, no size delta, no offset: fills the parent.
    void Stretch();
    // Changes sizeDelta so that the rect's size along `axis` is `size`, keeping the anchors.
    void SetSizeWithCurrentAnchors(RectAxis axis, float size);
};

} // namespace engine
