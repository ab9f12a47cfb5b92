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

void FitSizes(GameObject& object)
{
    for (Transform* child : object.transform().Children())
        if (child->gameObject().ActiveSelf() && !child->gameObject().GetComponent<Canvas>()) FitSizes(child->gameObject());
    if (ContentSizeFitter* fitter = object.GetComponent<ContentSizeFitter>())
        if (fitter->IsActiveAndEnabled()) fitter->Fit();
}

void ArrangeGroups(GameObject& object)
{
    if (VerticalLayoutGroup* group = object.GetComponent<VerticalLayoutGroup>())
        if (group->IsActiveAndEnabled()) group->Arrange();
    for (Transform* child : object.transform().Children())
        if (child->gameObject().ActiveSelf() && !child->gameObject().GetComponent<Canvas>())
            ArrangeGroups(child->gameObject());
}

} // namespace

void CollectUiNodes(const Canvas& canvas, std::vector<UiNode>& out)
{
    GameObject& root = canvas.gameObject();
    if (!root.ActiveInHierarchy() || root.IsBeingDestroyed()) return;
    Walk walk{out, {}};
    walk.Visit(root, canvas.RootRect(), UiNode{});
}

void RunLayout(GameObject& root)
{
    FitSizes(root);
    ArrangeGroups(root);
}

} // namespace engine::detail
