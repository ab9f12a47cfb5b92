/*
 * Moves a content rect under a viewport by editing only the content's anchoredPosition. BeginDrag
 * stores the start position; DragTo then derives each new position from it, clamps it and
 * notifies. SetNormalizedPosition leaves through the same NotifyIfMoved, which compares the
 * content's rect relative to the viewport with the last one recorded. That record is empty after
 * enabling, so both BeginDrag and SetNormalizedPosition fill it before anything moves.
 */
#include "engine/ui/ScrollRect.h"

#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace engine {
namespace {

// The normalized position along one axis: 0 with the content's low edge at the viewport's low edge,
// 1 with its high edge at the viewport's high edge.
float AxisPosition(float contentMin, float contentSize, float viewMin, float viewSize)
{
    const float hidden = contentSize - viewSize;
    // Content that fits has no range to report, so the answer is one end or the other; this also
    // keeps a near-zero divisor out of the division below.
    if (hidden <= 1e-4f) return viewMin > contentMin ? 1.0f : 0.0f;
    // Content at -50 with size 300 in a view from 0 to 100 hides 200, giving 50 / 200 = 0.25.
    return (viewMin - contentMin) / hidden;
}

// How far the content must move along one axis so that it covers the view (0 when it does).
float AxisCorrection(float contentMin, float contentSize, float viewMin, float viewSize)
{
    // Content that fits is left where it is. Otherwise, over a view from 0 to 100, content from 20
    // to 320 returns -20 and content from -250 to 50 returns 50.
    if (contentSize <= viewSize) return 0;
    if (contentMin > viewMin) return viewMin - contentMin;
    if (contentMin + contentSize < viewMin + viewSize) return viewMin + viewSize - (contentMin + contentSize);
    return 0;
}

} // namespace

RectTransform* ScrollRect::Viewport() const
{
    if (RectTransform* v = viewport.Get()) return v;
    return gameObject().GetComponent<RectTransform>();
}

Rect ScrollRect::ViewportRect() const
{
    const RectTransform* v = Viewport();
    return v ? v->GetRect() : Rect{};
}

Vector2 ScrollRect::NormalizedPosition() const
{
    const RectTransform* c = content.Get();
    if (!c) return {};
    const Rect cr = c->GetRect();
    const Rect vr = ViewportRect();
    return {AxisPosition(cr.x, cr.width, vr.x, vr.width), AxisPosition(cr.y, cr.height, vr.y, vr.height)};
}

void ScrollRect::SetNormalizedPosition(Vector2 position)
{
    RectTransform* c = content.Get();
    if (!c) return;
    // Without a baseline, NotifyIfMoved would merely record the new place and this move would
    // raise no event.
    if (!_lastContentRect) _lastContentRect = RelativeContentRect();
    const Rect cr = c->GetRect();
    const Rect vr = ViewportRect();
    const float hiddenX = cr.width - vr.width;
    const float hiddenY = cr.height - vr.height;
    // Shifting anchoredPosition shifts the rect by the same amount, so target minus current is
    // added. With 200 hidden, position 0.25 puts the content's low edge 50 below the view's. The
    // horizontal and vertical switches are not consulted here.
    if (hiddenX > 0) c->anchoredPosition.x += (vr.x - Clamp01(position.x) * hiddenX) - cr.x;
    if (hiddenY > 0) c->anchoredPosition.y += (vr.y - Clamp01(position.y) * hiddenY) - cr.y;
    NotifyIfMoved();
}

void ScrollRect::SetVerticalNormalizedPosition(float y) { SetNormalizedPosition({NormalizedPosition().x, y}); }

void ScrollRect::BeginDrag()
{
    const RectTransform* c = content.Get();
    if (!c) return;
    if (!_lastContentRect) _lastContentRect = RelativeContentRect();
    _dragging = true;
    _dragStartPosition = c->anchoredPosition;
}

void ScrollRect::DragTo(Vector2 offset)
{
    RectTransform* c = content.Get();
    if (!c || !_dragging) return;
    const Rect cr = c->GetRect();
    const Rect vr = ViewportRect();
    // Content that fits the viewport along an axis does not move along it.
    Vector2 target = c->anchoredPosition;
    // The offset is the total since the drag began, not a step. A finger that overshoots an edge
    // by 50 must come back 50 before the content follows it again.
    if (horizontal && cr.width > vr.width) target.x = _dragStartPosition.x + offset.x;
    if (vertical && cr.height > vr.height) target.y = _dragStartPosition.y + offset.y;
    c->anchoredPosition = target;
    Clamp();
    NotifyIfMoved();
}

void ScrollRect::Clamp()
{
    RectTransform* c = content.Get();
    if (!c) return;
    const Rect cr = c->GetRect();
    const Rect vr = ViewportRect();
    if (horizontal) c->anchoredPosition.x += AxisCorrection(cr.x, cr.width, vr.x, vr.width);
    if (vertical) c->anchoredPosition.y += AxisCorrection(cr.y, cr.height, vr.y, vr.height);
}

// Relative to the viewport, so a layout pass that moves both is not a scroll.
Rect ScrollRect::RelativeContentRect() const
{
    const RectTransform* c = content.Get();
    if (!c) return {};
    const Rect cr = c->GetRect();
    const Rect vr = ViewportRect();
    return {cr.x - vr.x, cr.y - vr.y, cr.width, cr.height};
}

void ScrollRect::NotifyIfMoved()
{
    if (!content.Get()) return;
    const Rect relative = RelativeContentRect();
    if (!_lastContentRect) {
        _lastContentRect = relative;
        return;
    }
    if (*_lastContentRect == relative) return;
    // Stored before the event, so a handler that calls back into NotifyIfMoved without moving the
    // content does not raise it again.
    _lastContentRect = relative;
    onValueChanged.Invoke(NormalizedPosition());
}

void ScrollRect::OnEnable()
{
    // Forgetting the old rect keeps moves made while disabled from being reported as a scroll.
    _lastContentRect.reset();
    world().System<UiSystem>().Register(*this);
}

void ScrollRect::OnDisable()
{
    _dragging = false;
    if (UiSystem* ui = world().FindSystem<UiSystem>()) ui->Unregister(*this);
}

} // namespace engine
