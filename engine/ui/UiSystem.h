#pragma once
// The UI service of a World: keeps the canvases, runs automatic layout, turns touches into presses,
// clicks, slider drags and scrolls, and hands the renderer a draw list.
//
// Frame: in the input step (after Input's own step) layout runs, then touches are delivered: a touch
// that begins finds the topmost raycast target under it (higher canvas sortingOrder first, then later
// in hierarchy order; inactive objects, disabled graphics and widgets clipped away by a viewport or
// RectMask are skipped), and the first Selectable and the first ScrollRect or Slider on that object or
// its parents take the touch. A button clicks when the touch ends over the same button, still
// interactable and active; a toggle flips the same way; a slider follows the touch; a scroll view
// scrolls once the touch has moved dragThresholdPixels, and the press below it is then dropped.
// In the late step layout runs again and scroll views report movement. With touch simulation off the
// mouse button drives a pointer of its own, so the UI works with the mouse either way.

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Rect.h"
#include "engine/ui/UiTree.h"

#include <string>
#include <vector>

namespace engine {

class ScrollRect;
class Selectable;
class Slider;

enum class UiDrawKind { Image, Text };

// One thing to draw. Rects are in canvas units: for a screen-space canvas from its bottom-left
// corner (multiply by scaleFactor for pixels); for a world-space canvas relative to the canvas's pivot.
struct UiDrawItem {
    UiDrawKind kind = UiDrawKind::Image;
    const Canvas* canvas = nullptr;  // valid while the canvas lives; do not keep across frames
    bool worldSpace = false;
    int sortingOrder = 0;
    float scaleFactor = 1;           // screen-space: pixels per canvas unit
    Vector2 canvasSize;              // the canvas's size in canvas units (flip y with it for a top-left origin)
    Vector3 worldPosition;           // world-space: the canvas pivot in the world
    Quaternion worldRotation;        // world-space: the canvas's rotation
    float worldUnitsPerCanvasUnit = 0.01f;
    Rect rect;
    bool clipped = false;            // clipRect applies
    Rect clipRect;
    Color color;                     // colour x state tint x canvas group alpha
    // Image
    std::string sprite;
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1;
    float cornerRadius = 0;
    // Text
    std::string text;
    float fontSize = 0;
    TextAlignment alignment = TextAlignment::MiddleCenter;
    bool bold = false;
};

class UiSystem final : public WorldSystem {
public:
    explicit UiSystem(World& world);
    void Step(FramePhase phase) override;

    float dragThresholdPixels = 10; // a touch must move this far before a scroll view takes it

    // ---- canvases ----
    // Live canvases in drawing order: world-space first, then screen-space by sortingOrder.
    std::vector<Canvas*> Canvases() const;
    Canvas* FindCanvas(std::string_view objectName) const;
    // An active object of this name below a screen-space canvas (the autopilot finds buttons so).
    GameObject* FindActiveObject(std::string_view objectName) const;

    // ---- layout ----
    // Runs every enabled size fitter and vertical layout group now. Which ones a canvas has is found
    // again only after its tree changed shape (GameObject::HierarchyVersion).
    void RebuildLayout();

    // ---- hit testing (screen pixels, origin bottom-left) ----
    // The object of the topmost raycast target under the point on a screen-space canvas, or nullptr.
    GameObject* Raycast(Vector2 screenPixels) const;
    bool IsPointerOverUi(Vector2 screenPixels) const { return Raycast(screenPixels) != nullptr; }

    // ---- drawing ----
    // Appends every visible graphic in drawing order: canvases in Canvases() order, each in hierarchy order.
    void CollectDrawItems(std::vector<UiDrawItem>& out) const;

    // ---- registration (by the components) ----
    void Register(Canvas& canvas);
    void Unregister(Canvas& canvas);
    void Register(ScrollRect& scroll);
    void Unregister(ScrollRect& scroll);

private:
    struct Pointer {
        int id = 0;                  // finger id; MousePointerId for the mouse
        Ref<Selectable> press;       // the widget pressed, if any
        Ref<Slider> slider;          // a slider the touch drags
        Ref<ScrollRect> scroll;      // a scroll view the touch may drag
        Ref<Canvas> canvas;          // the canvas hit at the start
        Vector2 startPixels;
        bool dragging = false;
    };
    static constexpr int MousePointerId = -1000;

    void DeliverPointers();
    void PointerDown(int id, Vector2 pixels);
    void PointerMove(Pointer& p, Vector2 pixels);
    void PointerUp(Pointer& p, Vector2 pixels, bool canceled);
    GameObject* Raycast(Vector2 screenPixels, Canvas** hitCanvas) const;
    void NotifyScrolls();

    World& _world;
    void CollectCanvases(std::vector<Canvas*>& out) const;

    std::vector<Ref<Canvas>> _canvases;   // in registration order
    // Reused each frame so layout and drawing allocate nothing in steady state.
    std::vector<Canvas*> _layoutCanvases;
    std::vector<detail::LayoutPlan> _layoutPlans; // one for each of _layoutCanvases, in its order
    mutable std::vector<Canvas*> _drawCanvases;
    mutable std::vector<detail::UiNode> _drawNodes;
    std::vector<Ref<ScrollRect>> _scrolls;
    std::vector<Pointer> _pointers;
};

} // namespace engine
