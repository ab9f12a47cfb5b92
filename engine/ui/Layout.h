#pragma once
// Automatic layout, run by the UiSystem once in its input step and once in its late step (and on
// RebuildLayout()). Each part can be switched off through its component's enabled switch; switched
// off, it leaves the rects as they are, so code can place the children itself.

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"

namespace engine {

class RectTransform;

// Sizes one object asks its layout group for. A negative value means "not set".
class LayoutElement : public Component {
public:
    float preferredWidth = -1;
    float preferredHeight = -1;
    bool ignoreLayout = false; // the group leaves this object alone
};

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

// Stacks the active children of its object from the top down, in sibling order. Each child's anchors
// are moved to the parent's top-left corner and its anchoredPosition places it; its pivot is kept.
// A block shorter than the inner height sits at the top, middle or bottom by childAlignment; a child
// narrower than the inner width sits left, centre or right.
class VerticalLayoutGroup : public Component {
public:
    float spacing = 0;               // canvas units between children
    Padding padding;
    TextAlignment childAlignment = TextAlignment::UpperLeft; // where the block and each child sit
    bool controlChildWidth = true;   // children take the inner width
    bool controlChildHeight = false; // children take their preferred height (else keep their own)

    // Top and bottom padding, spacing and the children's preferred heights.
    float PreferredHeight() const;
    // Left and right padding plus the widest child's preferred width.
    float PreferredWidth() const;
    // Places the children in this object's current rect.
    void Arrange();
};

enum class FitMode { Unconstrained, PreferredSize };

// Sizes its own object to its preferred size (its layout group's, else its LayoutElement's).
class ContentSizeFitter : public Component {
public:
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    void Fit();
};

// Clips the widgets below its object to its rect (a ScrollRect's viewport clips without one).
class RectMask : public Component {};

// The preferred size of a UI object: its enabled layout group's, else its LayoutElement's, else its rect's.
float PreferredHeight(const GameObject& object);
float PreferredWidth(const GameObject& object);

} // namespace engine
