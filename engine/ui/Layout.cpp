/*
 * Measures UI objects and stacks children vertically. The free Preferred functions and the group's
 * methods call each other, so nested groups are measured from the innermost outwards. Arrange
 * writes the anchors, sizes and positions of the children, while Fit writes the size of its own
 * object; both work from the rects as they stand when called.
 */
#include "engine/ui/Layout.h"

#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <vector>

namespace engine {
namespace {

// A disabled element counts as absent, so its preferred sizes and its ignoreLayout flag have no
// effect.
const LayoutElement* ActiveElement(const GameObject& object)
{
    const LayoutElement* e = object.GetComponent<LayoutElement>();
    return e && e->IsActiveAndEnabled() ? e : nullptr;
}

const VerticalLayoutGroup* ActiveGroup(const GameObject& object)
{
    const VerticalLayoutGroup* g = object.GetComponent<VerticalLayoutGroup>();
    return g && g->IsActiveAndEnabled() ? g : nullptr;
}

// The children a group lays out: active, with a rect, not asking to be left alone.
std::vector<RectTransform*> LaidOutChildren(const GameObject& parent)
{
    std::vector<RectTransform*> out;
    for (const Transform* child : parent.transform().Children()) {
        const GameObject& c = child->gameObject();
        if (!c.ActiveSelf() || c.IsBeingDestroyed()) continue;
        RectTransform* rect = c.GetComponent<RectTransform>();
        const LayoutElement* element = ActiveElement(c);
        if (rect && !(element && element->ignoreLayout)) out.push_back(rect);
    }
    return out;
}

// 0 for left (or upper), 0.5 for centre (or middle), 1 for right (or lower).
float HorizontalShare(TextAlignment a) { return static_cast<float>(static_cast<int>(a) % 3) * 0.5f; }
// Relies on TextAlignment listing rows of three from upper left: MiddleRight is 5, so the column
// is 5 % 3 = 2, share 1, and the row is 5 / 3 = 1, share 0.5.
float VerticalShare(TextAlignment a) { return static_cast<float>(static_cast<int>(a) / 3) * 0.5f; }

} // namespace

float PreferredHeight(const GameObject& object)
{
    // An explicit size wins over a group, and a group over the current rect. A negative value
    // means unset; 0 is a real size.
    if (const LayoutElement* e = ActiveElement(object); e && e->preferredHeight >= 0) return e->preferredHeight;
    if (const VerticalLayoutGroup* g = ActiveGroup(object)) return g->PreferredHeight();
    const RectTransform* rect = object.GetComponent<RectTransform>();
    return rect ? rect->GetRect().height : 0;
}

float PreferredWidth(const GameObject& object)
{
    if (const LayoutElement* e = ActiveElement(object); e && e->preferredWidth >= 0) return e->preferredWidth;
    if (const VerticalLayoutGroup* g = ActiveGroup(object)) return g->PreferredWidth();
    const RectTransform* rect = object.GetComponent<RectTransform>();
    return rect ? rect->GetRect().width : 0;
}

// ---- VerticalLayoutGroup ----

float VerticalLayoutGroup::PreferredHeight() const
{
    const auto children = LaidOutChildren(gameObject());
    float total = padding.top + padding.bottom;
    // The engine:: prefix is needed, since the member of the same name hides the free function.
    for (const RectTransform* c : children) total += engine::PreferredHeight(c->gameObject());
    if (children.size() > 1) total += spacing * static_cast<float>(children.size() - 1);
    return total;
}

float VerticalLayoutGroup::PreferredWidth() const
{
    // Children are stacked, so the width follows the widest one instead of a sum.
    float widest = 0;
    for (const RectTransform* c : LaidOutChildren(gameObject()))
        widest = std::max(widest, engine::PreferredWidth(c->gameObject()));
    return padding.left + padding.right + widest;
}

void VerticalLayoutGroup::Arrange()
{
    const RectTransform* own = gameObject().GetComponent<RectTransform>();
    if (!own) return;
    const Rect rect = own->GetRect();
    const auto children = LaidOutChildren(gameObject());
    if (children.empty()) return;

    const float innerWidth = rect.width - padding.left - padding.right;
    const float innerHeight = rect.height - padding.top - padding.bottom;
    // All sizes are read before any child is changed: the total height is needed to place the
    // first child, and moving anchors can alter what GetRect returns.
    std::vector<Vector2> sizes;
    float block = spacing * static_cast<float>(children.size() - 1);
    for (const RectTransform* c : children) {
        const Rect current = c->GetRect();
        const Vector2 size{controlChildWidth ? innerWidth : current.width,
                           controlChildHeight ? engine::PreferredHeight(c->gameObject()) : current.height};
        sizes.push_back(size);
        block += size.y;
    }

    // Offsets are measured from the parent's top-left corner, where every child is anchored.
    float top = padding.top + (innerHeight - block) * VerticalShare(childAlignment);
    for (std::size_t i = 0; i < children.size(); ++i) {
        RectTransform& c = *children[i];
        const Vector2 size = sizes[i];
        const float left = padding.left + (innerWidth - size.x) * HorizontalShare(childAlignment);
        // With both anchors on one point, sizeDelta is the child's full size, independent of the
        // parent's.
        c.anchorMin = c.anchorMax = {0, 1};
        c.sizeDelta = size;
        // The position is that of the pivot, and y points up, hence the minus. At top 90, a 50
        // high child with pivot 0.5 gets y = -(90 + 25) = -115; with spacing 20 the next one
        // starts at 160.
        c.anchoredPosition = {left + size.x * c.pivot.x, -(top + size.y * (1 - c.pivot.y))};
        top += size.y + spacing;
    }
}

// ---- ContentSizeFitter ----

void ContentSizeFitter::Fit()
{
    RectTransform* own = gameObject().GetComponent<RectTransform>();
    if (!own) return;
    if (horizontalFit == FitMode::PreferredSize)
        own->SetSizeWithCurrentAnchors(RectAxis::Horizontal, PreferredWidth(gameObject()));
    if (verticalFit == FitMode::PreferredSize)
        own->SetSizeWithCurrentAnchors(RectAxis::Vertical, PreferredHeight(gameObject()));
}

} // namespace engine
