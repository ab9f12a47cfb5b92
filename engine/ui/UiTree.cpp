#include "engine/ui/UiTree.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

#include <algorithm>

namespace engine::detail {
namespace {

struct Walk {
    std::vector<UiNode>& out;
    std::vector<const RectTransform*> viewports; // viewports of the scroll views above

    void Visit(GameObject& object, const Rect& rect, const UiNode& inherited)
    {
        UiNode node = inherited;
        node.object = &object;
        node.rect = rect;
        for (const CanvasGroup* group : object.GetComponents<CanvasGroup>())
            if (group->IsActiveAndEnabled()) {
                node.alpha *= group->alpha;
                node.blocksRaycasts = node.blocksRaycasts && group->blocksRaycasts;
            }
        out.push_back(node);

        const std::size_t viewportMark = viewports.size();
        const ScrollRect* scroll = object.GetComponent<ScrollRect>();
        if (scroll && scroll->IsActiveAndEnabled())
            if (const RectTransform* v = scroll->Viewport()) viewports.push_back(v);

        // What clips this object's children: its mask, or its being a viewport, within any clip above.
        UiNode below = node;
        const RectMask* mask = object.GetComponent<RectMask>();
        const RectTransform* own = object.GetComponent<RectTransform>();
        const bool isViewport = own && std::find(viewports.begin(), viewports.end(), own) != viewports.end();
        if ((mask && mask->IsActiveAndEnabled()) || isViewport) {
            below.clip = node.clipped ? Intersect(node.clip, node.rect) : node.rect;
            below.clipped = true;
        }
        for (Transform* child : object.transform().Children()) {
            GameObject& c = child->gameObject();
            if (!c.ActiveSelf() || c.IsBeingDestroyed() || c.GetComponent<Canvas>()) continue;
            const RectTransform* childRect = c.GetComponent<RectTransform>();
            Visit(c, childRect ? childRect->ComputeRect(node.rect) : node.rect, below);
        }
        viewports.resize(viewportMark);
    }
};

// Fitters run children first, since a parent's preferred size reads its children's fitted rects;
// groups run parents first, since a child's group arranges inside the rect its parent's gave it.
void PlanTree(GameObject& object, LayoutPlan& plan)
{
    if (VerticalLayoutGroup* group = object.GetComponent<VerticalLayoutGroup>()) plan.groups.emplace_back(group);
    for (Transform* child : object.transform().Children())
        if (!child->gameObject().GetComponent<Canvas>()) PlanTree(child->gameObject(), plan);
    if (ContentSizeFitter* fitter = object.GetComponent<ContentSizeFitter>()) plan.fitters.emplace_back(fitter);
}

// Enabled, and every object from it up to the canvas active: an inactive subtree is left as it is.
template <class T>
T* Runs(const Ref<T>& part)
{
    T* live = part.Get();
    return live && live->IsActiveAndEnabled() && live->gameObject().ActiveInHierarchy() ? live : nullptr;
}

} // namespace

void CollectUiNodes(const Canvas& canvas, std::vector<UiNode>& out)
{
    GameObject& root = canvas.gameObject();
    if (!root.ActiveInHierarchy() || root.IsBeingDestroyed()) return;
    Walk walk{out, {}};
    walk.Visit(root, canvas.RootRect(), UiNode{});
}

void PlanLayout(const Canvas& canvas, LayoutPlan& plan)
{
    plan.canvas = &canvas;
    plan.hierarchyVersion = canvas.gameObject().HierarchyVersion();
    plan.fitters.clear();
    plan.groups.clear();
    PlanTree(canvas.gameObject(), plan);
}

void RunLayout(const LayoutPlan& plan)
{
    for (const Ref<ContentSizeFitter>& fitter : plan.fitters)
        if (ContentSizeFitter* live = Runs(fitter)) live->Fit();
    for (const Ref<VerticalLayoutGroup>& group : plan.groups)
        if (VerticalLayoutGroup* live = Runs(group)) live->Arrange();
}

} // namespace engine::detail
