/*
 * Drives the UI for a world: it lays out canvases, turns touches and the mouse into widget calls,
 * reports scrolling and produces draw items. In the input step, layout runs before the pointers so
 * that hit tests see current rects. Each contact becomes a Pointer when it goes down, remembers
 * the widgets found there, and is looked up by id until it ends. Widget handlers can run arbitrary
 * code, so the lists they might change are copied, or searched again, around those calls. Canvases
 * are collected in drawing order; hit testing walks that order backwards.
 */
#include "engine/ui/UiSystem.h"

#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiTree.h"

#include <algorithm>

namespace engine {
namespace {

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Tests just the component that GetComponent returns; when that one is disabled the result is
// null.
template <class T>
T* ActiveComponent(const GameObject& object)
{
    T* c = object.GetComponent<T>();
    return c && c->IsActiveAndEnabled() ? c : nullptr;
}

// What a touch on `hit` reaches: the first widget to press and the first slider or scroll view to drag,
// on the object or its parents up to its canvas.
struct Targets {
    Selectable* press = nullptr;
    Slider* slider = nullptr;
    ScrollRect* scroll = nullptr;
};

// Press and drag targets are searched for independently. A button inside a scroll view yields
// both, so a tap clicks and a longer move scrolls. A slider inside a scroll view claims the drag
// itself and leaves scroll null, so slider and scroll are never both set.
Targets FindTargets(GameObject* hit)
{
    Targets t;
    bool dragFound = false;
    for (Transform* tr = hit ? &hit->transform() : nullptr; tr; tr = tr->Parent()) {
        const GameObject& o = tr->gameObject();
        // Interactability is not tested, so a disabled-looking button still takes the press
        // instead of passing it to a widget above it.
        if (!t.press) t.press = ActiveComponent<Selectable>(o);
        if (!dragFound) {
            if ((t.slider = ActiveComponent<Slider>(o)))
                dragFound = true;
            else if ((t.scroll = ActiveComponent<ScrollRect>(o)))
                dragFound = true;
        }
        // Checked last, so components on the canvas's own object can still be targets.
        if (o.GetComponent<Canvas>()) break;
    }
    return t;
}

} // namespace

UiSystem::UiSystem(World& world) : _world(world)
{
    // Created first, so Input is stepped before us in every frame's input step.
    _world.System<Input>();
}

void UiSystem::Step(FramePhase phase)
{
    if (phase == FramePhase::Input) {
        RebuildLayout();
        DeliverPointers();
    } else if (phase == FramePhase::Late) {
        // Game code may have changed the UI since the input step, and the scroll check below
        // compares rects, so they are laid out again first.
        RebuildLayout();
        NotifyScrolls();
    }
}

// ---- canvases ----

void UiSystem::Register(Canvas& canvas)
{
    if (std::find(_canvases.begin(), _canvases.end(), &canvas) == _canvases.end()) _canvases.emplace_back(&canvas);
}

void UiSystem::Unregister(Canvas& canvas)
{
    // Entries whose object is already gone are swept out along with the one asked for.
    std::erase_if(_canvases, [&canvas](const Ref<Canvas>& c) { return c.Raw() == &canvas || !c; });
}

void UiSystem::Register(ScrollRect& scroll)
{
    if (std::find(_scrolls.begin(), _scrolls.end(), &scroll) == _scrolls.end()) _scrolls.emplace_back(&scroll);
}

void UiSystem::Unregister(ScrollRect& scroll)
{
    std::erase_if(_scrolls, [&scroll](const Ref<ScrollRect>& s) { return s.Raw() == &scroll || !s; });
}

std::vector<Canvas*> UiSystem::Canvases() const
{
    std::vector<Canvas*> out;
    CollectCanvases(out);
    return out;
}

void UiSystem::CollectCanvases(std::vector<Canvas*>& out) const
{
    out.clear();
    // World-space canvases come before screen-space ones whatever their sortingOrder; within each
    // kind, lower orders come first.
    auto drawsBefore = [](const Canvas* a, const Canvas* b) {
        if (a->IsScreenSpace() != b->IsScreenSpace()) return !a->IsScreenSpace();
        return a->sortingOrder < b->sortingOrder;
    };
    // A stable insertion sort: a handful of canvases, and no scratch buffer each frame.
    for (const Ref<Canvas>& c : _canvases) {
        Canvas* live = c.Get();
        if (!live || !live->IsActiveAndEnabled() || live->gameObject().IsBeingDestroyed()) continue;
        // Steps back only past canvases that must draw later, so equal orders keep their
        // registration order: orders 0, 5, 0 end up as first 0, second 0, 5.
        auto at = out.end();
        while (at != out.begin() && drawsBefore(live, *(at - 1))) --at;
        out.insert(at, live);
    }
}

Canvas* UiSystem::FindCanvas(std::string_view objectName) const
{
    for (Canvas* c : Canvases())
        if (c->gameObject().name == objectName) return c;
    return nullptr;
}

// Searches screen-space canvases only, in drawing order, and returns the first match among the
// nodes collected for each.
GameObject* UiSystem::FindActiveObject(std::string_view objectName) const
{
    std::vector<detail::UiNode> nodes;
    for (Canvas* c : Canvases()) {
        if (!c->IsScreenSpace()) continue;
        nodes.clear();
        detail::CollectUiNodes(*c, nodes);
        for (const detail::UiNode& n : nodes)
            if (n.object->name == objectName) return n.object;
    }
    return nullptr;
}

// ---- layout ----

void UiSystem::RebuildLayout()
{
    CollectCanvases(_layoutCanvases);
    // The list grows but never shrinks, so plans beyond the current canvas count stay for later
    // reuse. Plans are matched to canvases by index.
    if (_layoutPlans.size() < _layoutCanvases.size()) _layoutPlans.resize(_layoutCanvases.size());
    // A plan is found again when its canvas took another place in the order or its tree changed shape.
    for (std::size_t i = 0; i < _layoutCanvases.size(); ++i) {
        detail::LayoutPlan& plan = _layoutPlans[i];
        const Canvas& canvas = *_layoutCanvases[i];
        // Planning is repeated only for a different canvas or a changed hierarchy version; running
        // the plan happens on every pass because sizes can change without either.
        if (plan.canvas != &canvas || plan.hierarchyVersion != canvas.gameObject().HierarchyVersion())
            detail::PlanLayout(canvas, plan);
        detail::RunLayout(plan);
    }
}

// ---- hit testing ----

GameObject* UiSystem::Raycast(Vector2 screenPixels) const { return Raycast(screenPixels, nullptr); }

// Returns the topmost object that has an enabled raycast-target graphic under the point. On a miss
// hitCanvas is left untouched, so callers set it to null beforehand.
GameObject* UiSystem::Raycast(Vector2 screenPixels, Canvas** hitCanvas) const
{
    const std::vector<Canvas*> canvases = Canvases();
    std::vector<detail::UiNode> nodes;
    // Topmost first: the last canvas drawn, and in it the last object drawn.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        Canvas* canvas = *it;
        if (!canvas->IsScreenSpace()) continue;
        nodes.clear();
        detail::CollectUiNodes(*canvas, nodes);
        // Each canvas has its own scale, so the pixel position is converted once per canvas before
        // being compared with node rects.
        const Vector2 point = canvas->ScreenToCanvas(screenPixels);
        for (auto n = nodes.rbegin(); n != nodes.rend(); ++n) {
            // A clipped node must contain the point in its clip rect as well, so the part of a
            // list item scrolled out of view takes no touches.
            if (!n->blocksRaycasts || !n->rect.Contains(point) || (n->clipped && !n->clip.Contains(point))) continue;
            for (const Graphic* g : n->object->GetComponents<Graphic>())
                if (g->raycastTarget && g->IsActiveAndEnabled()) {
                    if (hitCanvas) *hitCanvas = canvas;
                    return n->object;
                }
        }
    }
    return nullptr;
}

// ---- touches ----

void UiSystem::DeliverPointers()
{
    const Input& input = _world.System<Input>();
    struct Contact {
        int id;
        TouchPhase phase;
        Vector2 position;
    };
    std::vector<Contact> contacts;
    for (int i = 0; i < input.TouchCount(); ++i) {
        const Touch& t = input.GetTouch(i);
        contacts.push_back({t.fingerId, t.phase, t.position});
    }
    // The mouse joins as one more contact under its own id, and only while touch simulation is
    // off.
    if (!input.IsTouchSimulationEnabled() && input.MousePresent()) {
        const Vector2 at = input.MousePosition();
        if (input.GetMouseButtonDown())
            contacts.push_back({MousePointerId, TouchPhase::Began, at});
        else if (input.GetMouseButtonUp())
            contacts.push_back({MousePointerId, TouchPhase::Ended, at});
        else if (input.GetMouseButton())
            contacts.push_back({MousePointerId, TouchPhase::Moved, at});
    }

    // A pointer whose touch is gone without an end (the input was reset) is dropped without a click.
    for (std::size_t i = 0; i < _pointers.size();) {
        const int id = _pointers[i].id;
        const bool present = std::any_of(contacts.begin(), contacts.end(), [id](const Contact& c) { return c.id == id; });
        if (present) {
            ++i;
            continue;
        }
        // PointerUp erases this entry, so the index stays put and the next pointer slides into its
        // place. The copy keeps the argument valid during that call.
        Pointer gone = _pointers[i];
        PointerUp(gone, gone.startPixels, true);
    }

    for (const Contact& c : contacts) {
        auto it = std::find_if(_pointers.begin(), _pointers.end(), [&c](const Pointer& p) { return p.id == c.id; });
        switch (c.phase) {
        case TouchPhase::Began:
            // A new touch reusing an id that is still held cancels the old pointer first, which
            // keeps ids unique in the list.
            if (it != _pointers.end()) PointerUp(*it, c.position, true);
            PointerDown(c.id, c.position);
            break;
        case TouchPhase::Moved:
            if (it != _pointers.end()) PointerMove(*it, c.position);
            break;
        case TouchPhase::Stationary: break;
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            if (it != _pointers.end()) PointerUp(*it, c.position, c.phase == TouchPhase::Canceled);
            break;
        }
    }
}

// A pointer is recorded even when nothing was hit; its canvas is then null and later moves return
// early.
void UiSystem::PointerDown(int id, Vector2 pixels)
{
    Canvas* canvas = nullptr;
    GameObject* hit = Raycast(pixels, &canvas);
    Pointer p;
    p.id = id;
    p.startPixels = pixels;
    p.canvas = canvas;
    const Targets t = FindTargets(hit);
    p.press = t.press;
    p.slider = t.slider;
    p.scroll = t.scroll;
    // Stored before the handler runs, so the pointer is already in the list if that handler
    // reaches back into the UI.
    _pointers.push_back(p);
    // A press target implies a hit, and a hit sets the canvas, so the canvas is not null inside
    // this block.
    if (t.press && t.press->IsInteractable()) {
        t.press->SetPressedState(true);
        t.press->HandlePointerDown(canvas->ScreenToCanvas(pixels));
    }
}

void UiSystem::PointerMove(Pointer& p, Vector2 pixels)
{
    // Handlers below may register or drop pointers; work on a copy and write it back by id.
    Pointer state = p;
    const Canvas* canvas = state.canvas.Get();
    if (!canvas) return;
    ScrollRect* scroll = state.scroll.Get();
    // Distance is measured from the touch-down point, not from the last move, so a slow drag also
    // reaches the threshold.
    if (scroll && !state.dragging && (pixels - state.startPixels).Length() >= dragThresholdPixels) {
        // The scroll view takes the touch over: the press below it will not click.
        state.dragging = true;
        if (Selectable* pressed = state.press.Get()) pressed->SetPressedState(false);
        state.press.Reset();
        // Must come before DragTo, which does nothing until a drag has begun.
        scroll->BeginDrag();
    }
    // Converts the total pixel travel to canvas units: 60 pixels at a scale factor of 2 move the
    // content by 30.
    if (state.dragging && scroll) scroll->DragTo((pixels - state.startPixels) / canvas->ScaleFactor());
    // No hit test here, so a held slider keeps following the finger after it leaves the slider's
    // rect.
    if (Slider* slider = state.slider.Get(); slider && slider->IsInteractable())
        slider->HandlePointerDrag(canvas->ScreenToCanvas(pixels));
    // The pressed look goes off when the touch slides away and returns when it slides back. The
    // press target itself is kept, so coming back before release still clicks.
    if (Selectable* pressed = state.press.Get())
        pressed->SetPressedState(pressed->IsInteractable() && FindTargets(Raycast(pixels)).press == pressed);

    // The earlier reference may be stale if a handler changed the list, so the entry is found
    // again by id; if it was removed meanwhile, the copy is discarded.
    auto it = std::find_if(_pointers.begin(), _pointers.end(), [&state](const Pointer& q) { return q.id == state.id; });
    if (it != _pointers.end()) *it = state;
}

// Ends a pointer and clicks when allowed. The argument may live inside the pointer list, so it is
// copied before the erase and not read afterwards.
void UiSystem::PointerUp(Pointer& p, Vector2 pixels, bool canceled)
{
    const Pointer state = p;
    const int id = state.id;
    // Removed before any handler runs, so code triggered by the click no longer finds this
    // pointer.
    std::erase_if(_pointers, [id](const Pointer& q) { return q.id == id; });

    if (ScrollRect* scroll = state.scroll.Get(); scroll && state.dragging) scroll->EndDrag();
    Selectable* pressed = state.press.Get();
    if (!pressed) return;
    pressed->SetPressedState(false);
    // The pressed state and the drag have been cleared by now, so a canceled touch leaves nothing
    // held and simply skips the click.
    if (canceled || state.dragging) return;
    // A click needs the touch to end over the widget it went down on, which must still take it.
    if (FindTargets(Raycast(pixels)).press == pressed && pressed->IsInteractable()) pressed->HandlePointerClick();
}

void UiSystem::NotifyScrolls()
{
    // A handler may enable or disable scroll views, which edits the registered list; looping over
    // a copy keeps the iteration valid, and the references skip views that are gone.
    const std::vector<Ref<ScrollRect>> scrolls = _scrolls;
    for (const Ref<ScrollRect>& s : scrolls)
        if (ScrollRect* live = s.Get(); live && live->IsActiveAndEnabled()) live->NotifyIfMoved();
}

// ---- drawing ----

void UiSystem::CollectDrawItems(std::vector<UiDrawItem>& out) const
{
    std::vector<detail::UiNode>& nodes = _drawNodes;
    CollectCanvases(_drawCanvases);
    for (const Canvas* canvas : _drawCanvases) {
        nodes.clear();
        detail::CollectUiNodes(*canvas, nodes);
        // Holds what every graphic on this canvas shares; each item starts as a copy of it. The
        // world pose is filled in for world-space canvases only.
        UiDrawItem base;
        base.canvas = canvas;
        base.worldSpace = !canvas->IsScreenSpace();
        base.sortingOrder = canvas->sortingOrder;
        base.scaleFactor = canvas->ScaleFactor();
        base.canvasSize = canvas->RootRect().Size();
        if (base.worldSpace) {
            base.worldPosition = canvas->transform().GetPosition();
            base.worldRotation = canvas->transform().GetRotation();
            base.worldUnitsPerCanvasUnit = canvas->worldUnitsPerCanvasUnit;
        }
        for (const detail::UiNode& n : nodes) {
            const Selectable* selectable = ActiveComponent<Selectable>(*n.object);
            bool first = true;
            for (const Graphic* g : n.object->GetComponents<Graphic>()) {
                // The tint belongs to the first graphic even when that one is disabled; the second
                // does not inherit it.
                const bool tinted = first && selectable;
                first = false;
                if (!g->IsActiveAndEnabled()) continue;
                UiDrawItem item = base;
                item.rect = n.rect;
                item.clipped = n.clipped;
                item.clipRect = n.clip;
                item.color = tinted ? Multiply(g->color, selectable->CurrentTint()) : g->color;
                // Group alpha multiplies in last: an opaque graphic with a tint alpha of 0.5 under
                // a node alpha of 0.5 draws at 0.25.
                item.color.a *= n.alpha;
                if (const auto* image = dynamic_cast<const Image*>(g)) {
                    item.kind = UiDrawKind::Image;
                    item.sprite = image->sprite;
                    item.fillMethod = image->fillMethod;
                    item.fillAmount = image->FillAmount();
                    item.cornerRadius = image->cornerRadius;
                } else if (const auto* text = dynamic_cast<const Text*>(g)) {
                    item.kind = UiDrawKind::Text;
                    item.text = text->text;
                    item.fontSize = text->fontSize;
                    item.alignment = text->alignment;
                    item.bold = text->bold;
                } else {
                    // A graphic that is neither an image nor text produces no item.
                    continue;
                }
                out.push_back(std::move(item));
            }
        }
    }
}

} // namespace engine
