#pragma once
// The walk over a canvas's tree that drawing, hit testing and layout share (internal to engine/ui).

#include "engine/core/GameObject.h"
#include "engine/ui/Rect.h"

#include <vector>

namespace engine {

class Canvas;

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

// Runs the enabled size fitters (children first) and then the enabled vertical layout groups
// (parents first) of the tree under `root`.
void RunLayout(GameObject& root);

} // namespace detail
} // namespace engine
