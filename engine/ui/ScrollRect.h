#pragma once
// A scroll view: a content rect moved inside a viewport by dragging, kept so that the content covers
// the viewport (no elastic overshoot, no inertia). The viewport clips the widgets below it, for
// drawing and for touches.
//
// The normalized position is 0..1 per axis: x 0 shows the content's left edge, y 0 its bottom edge
// and y 1 its top edge. onValueChanged is raised whenever the content has moved since the last check
// (a drag, SetNormalizedPosition, or code that moved the content's anchoredPosition); the UiSystem
// checks right after each drag step and once per frame in its late step.

#include "engine/core/GameObject.h"
#include "engine/ui/Event.h"
#include "engine/ui/Rect.h"

#include <optional>

namespace engine {

class RectTransform;

class ScrollRect : public Component {
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport; // unset: this object's own RectTransform
    bool vertical = true;
    bool horizontal = false;
    Event<Vector2> onValueChanged; // the new normalized position

    RectTransform* Viewport() const;   // the viewport in use, or nullptr
    Rect ViewportRect() const;         // canvas units
    Vector2 NormalizedPosition() const;
    void SetNormalizedPosition(Vector2 position);  // each axis clamped to 0..1; notifies when it moved
    float VerticalNormalizedPosition() const { return NormalizedPosition().y; }
    void SetVerticalNormalizedPosition(float y);
    bool IsDragging() const { return _dragging; }

    // ---- called by the UiSystem ----
    void BeginDrag();
    // Places the content at its drag-start position plus `offset` (canvas units), then clamps it.
    void DragTo(Vector2 offset);
    void EndDrag() { _dragging = false; }
    // Raises onValueChanged when the content moved since the last check. The first check only records.
    void NotifyIfMoved();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Clamp();
    Rect RelativeContentRect() const;

    bool _dragging = false;
    Vector2 _dragStartPosition;
    std::optional<Rect> _lastContentRect;
};

} // namespace engine
