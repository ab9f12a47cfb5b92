/*
 * Resolves a UI rectangle on demand from its layout fields, keeping no result between calls.
 * GetRect needs the parent's rect, and GetParentRect calls GetRect higher up, so the recursion
 * climbs until a canvas supplies its root rect; ComputeRect then applies one level at a time on
 * the way back. A change to an ancestor's fields therefore shows in the next call.
 */
#include "engine/ui/RectTransform.h"

#include "engine/ui/Canvas.h"

namespace engine {

Rect RectTransform::ComputeRect(const Rect& parent) const
{
    const Vector2 lo{parent.x + parent.width * anchorMin.x, parent.y + parent.height * anchorMin.y};
    const Vector2 hi{parent.x + parent.width * anchorMax.x, parent.y + parent.height * anchorMax.y};
    const Vector2 span = hi - lo;
    const Vector2 size = span + sizeDelta;
    const Vector2 pivotPoint{lo.x + span.x * pivot.x + anchoredPosition.x, lo.y + span.y * pivot.y + anchoredPosition.y};
    // With the default fields in a 200 by 100 parent at the origin, the pivot point is (100, 50)
    // and the result is x 50, y 0, 100 by 100.
    return {pivotPoint.x - size.x * pivot.x, pivotPoint.y - size.y * pivot.y, size.x, size.y};
}

Rect RectTransform::GetParentRect() const
{
    // Objects without a RectTransform in between pass their parent's rect through.
    for (const Transform* t = transform().Parent(); t; t = t->Parent()) {
        const GameObject& o = t->gameObject();
        if (const Canvas* canvas = o.GetComponent<Canvas>()) return canvas->RootRect();
        if (const RectTransform* rect = o.GetComponent<RectTransform>()) return rect->GetRect();
    }
    return {};
}

Rect RectTransform::GetRect() const
{
    if (const Canvas* canvas = gameObject().GetComponent<Canvas>()) return canvas->RootRect();
    return ComputeRect(GetParentRect());
}

Rect RectTransform::GetScreenRect() const
{
    const Canvas* canvas = GetCanvas();
    const Rect rect = GetRect();
    return canvas && canvas->IsScreenSpace() ? canvas->CanvasToScreen(rect) : rect;
}

Canvas* RectTransform::GetCanvas() const { return gameObject().GetComponentInParent<Canvas>(); }

void RectTransform::Stretch()
{
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
}

void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size)
{
    const Rect parent = GetParentRect();
    // For anchors 0 to 1 in a parent 600 wide, a size of 500 gives a sizeDelta of -100.
    if (axis == RectAxis::Horizontal)
        sizeDelta.x = size - parent.width * (anchorMax.x - anchorMin.x);
    else
        sizeDelta.y = size - parent.height * (anchorMax.y - anchorMin.y);
}

} // namespace engine
