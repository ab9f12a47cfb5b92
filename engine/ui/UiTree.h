#pragma once
// The walk over a canvas's tree that drawing, hit testing and layout share (internal to engine/ui).

#include "engine/core/GameObject.h"
#include "engine/ui/Rect.h"

#include <cstdint>
#include <vector>

namespace engine {

class Canvas;
class ContentSizeFitter;
class VerticalLayoutGroup;

namespace detail {

// One active object of a canvas's tree, with what its parents decide for it.
struct UiNode {
    GameObject* object = nullptr;
    Rect rect;                  // canvas units
    bool clipped = false;       // a viewport or RectMask above limits it to `clip`
    Rect clip;
    float alpha = 1;            // product of the CanvasGroup alphas above and on it
    bool blocksRaycasts = true; // no CanvasGroup above or on it lets touches through
};

// The canvas's object and every active object below it, in hierarchy order (a parent before its
// children, siblings in order). Objects being destroyed and the trees of nested canvases are left out.
void CollectUiNodes(const Canvas& canvas, std::vector<UiNode>& out);

// The size fitters and vertical layout groups of a canvas's tree, inactive ones included, in the
// order the layout runs them. Found once and kept while the canvas object's HierarchyVersion holds,
// so a frame of a tree without layout costs no more than that check.
struct LayoutPlan {
    const Canvas* canvas = nullptr;
    std::uint64_t hierarchyVersion = 0;
    std::vector<Ref<ContentSizeFitter>> fitters; // children before their parents
    std::vector<Ref<VerticalLayoutGroup>> groups; // parents before their children
};

// Refills `plan` from the tree under `canvas` (nested canvases' trees left out); keeps its storage.
void PlanLayout(const Canvas& canvas, LayoutPlan& plan);

// Runs the plan's fitters that are enabled and active in the hierarchy, then its groups.
void RunLayout(const LayoutPlan& plan);

} // namespace detail
} // namespace engine
