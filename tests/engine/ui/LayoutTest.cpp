/*
 * Builds small trees of rects under a vertical layout group, runs the layout and compares the
 * resulting rectangles with values worked out by hand. The tests set fields on the group, the
 * children or a size fitter first, then call Step or RebuildLayout, because the rects are arranged
 * in that pass and not when a field is written. Y grows upwards and a rect's y is its bottom edge,
 * so a stacked child's y is the previous bottom edge minus the spacing minus its own height. The
 * last test repeats this on a list whose tree changes between two passes.
 */
#include "tests/engine/ui/UiFixture.h"

#include "engine/ui/Layout.h"

#include <functional>

using namespace engine;

namespace {

// A 400 x 1000 list at (100, 100) with a vertical layout group; its top edge is at y 1100.
class LayoutTest : public testing_support::UiFixture {
protected:
    void SetUp() override
    {
        // Must come first: the canvas and the list are created in the world that the base fixtures
        // hold.
        UiFixture::SetUp();
        canvas = &MakeCanvas();
        list = &MakeRect("List", canvas->transform(), {100, 100, 400, 1000});
        group = &list->gameObject().AddComponent<VerticalLayoutGroup>();
    }

    // Starts the child in its parent's bottom-left corner with the given size, so a rect that
    // differs from that afterwards was set by the layout. A null parent means the fixture's list.
    RectTransform& Child(const std::string& name, Vector2 size, Transform* parent = nullptr)
    {
        return MakeRect(name, parent ? *parent : list->transform(), {0, 0, size.x, size.y});
    }

    Canvas* canvas = nullptr;
    RectTransform* list = nullptr;
    VerticalLayoutGroup* group = nullptr;
};

TEST_F(LayoutTest, ChildrenStackFromTheTopWithPaddingAndSpacingSkippingInactiveOnes)
{
    group->spacing = 20;
    // The order is left, right, top, bottom. Left and right take 20 from the width of 400, and a's
    // top edge is 1100 - 30 = 1070, which puts its bottom at 970. Then b sits at 970 - 20 - 200 =
    // 750 and d at 750 - 20 - 50 = 680; the hidden child adds neither height nor a gap.
    group->padding = {10, 10, 30, 0};
    RectTransform& a = Child("a", {50, 100});
    RectTransform& b = Child("b", {50, 200});
    RectTransform& hidden = Child("hidden", {50, 70});
    hidden.gameObject().SetActive(false);
    RectTransform& d = Child("d", {50, 50});
    Step();
    EXPECT_EQ(a.GetRect(), (Rect{110, 970, 380, 100}));
    EXPECT_EQ(b.GetRect(), (Rect{110, 750, 380, 200}));
    EXPECT_EQ(d.GetRect(), (Rect{110, 680, 380, 50}));
    EXPECT_EQ(hidden.GetRect(), (Rect{100, 100, 50, 70})) << "an inactive child keeps its place";
    EXPECT_FLOAT_EQ(group->PreferredHeight(), 30 + 100 + 200 + 50 + 2 * 20);
}

TEST_F(LayoutTest, ChildAlignmentPlacesTheBlockAndNarrowChildren)
{
    struct Case {
        TextAlignment alignment;
        Rect first, second;
    };
    // The two children form a block 200 high in a list of 1000, leaving 800 spare. Middle puts
    // half of that above the block, so it spans 700 down to 500. Horizontally each child is placed
    // by its own width: centred, the first is at 100 + (400 - 100) / 2 = 250 and the second at
    // 200.
    const Case cases[] = {
        {TextAlignment::UpperLeft, {100, 1000, 100, 100}, {100, 900, 200, 100}},
        {TextAlignment::MiddleCenter, {250, 600, 100, 100}, {200, 500, 200, 100}},
        {TextAlignment::LowerRight, {400, 200, 100, 100}, {300, 100, 200, 100}},
    };
    // With width control on, the children would be stretched to 400 and horizontal alignment would
    // not show.
    group->controlChildWidth = false;
    RectTransform& first = Child("first", {100, 100});
    RectTransform& second = Child("second", {200, 100});
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        group->childAlignment = c.alignment;
        ui().RebuildLayout();
        EXPECT_EQ(first.GetRect(), c.first);
        EXPECT_EQ(second.GetRect(), c.second);
    }
}

// A nested group's height has to be known before the outer group can place it, while its children
// can be placed only after that. The section needs 50 + 10 + 50 = 110, so it lands at 950 - 110 =
// 840, and x hangs from its top edge at 950 - 50 = 900. The plain child has no layout element and
// keeps its own 80.
TEST_F(LayoutTest, ControlledHeightsComeFromLayoutElementsAndNestedGroups)
{
    group->controlChildHeight = true;
    RectTransform& header = Child("header", {50, 10});
    header.gameObject().AddComponent<LayoutElement>().preferredHeight = 150;
    RectTransform& section = Child("section", {50, 10});
    auto& inner = section.gameObject().AddComponent<VerticalLayoutGroup>();
    inner.spacing = 10;
    RectTransform& x = Child("x", {20, 50}, &section.transform());
    Child("y", {20, 50}, &section.transform());
    RectTransform& plain = Child("plain", {50, 80});
    Step();
    EXPECT_EQ(header.GetRect(), (Rect{100, 950, 400, 150}));
    EXPECT_EQ(section.GetRect(), (Rect{100, 840, 400, 110}));
    EXPECT_EQ(x.GetRect(), (Rect{100, 900, 400, 50})) << "the inner group arranges inside its new rect";
    EXPECT_EQ(plain.GetRect(), (Rect{100, 760, 400, 80}));
}

TEST_F(LayoutTest, SizeFitterGivesTheListItsPreferredHeight)
{
    group->spacing = 10;
    auto& fitter = list->gameObject().AddComponent<ContentSizeFitter>();
    fitter.verticalFit = FitMode::PreferredSize;
    RectTransform& a = Child("a", {50, 100});
    Child("b", {50, 100});
    Step();
    // 100 + 10 + 100 = 210. The list's pivot is at its bottom, so y stays 100 and the top edge
    // comes down to 310, from which a is placed. Adding c brings another gap and 40, making 260.
    EXPECT_EQ(list->GetRect(), (Rect{100, 100, 400, 210}));
    EXPECT_EQ(a.GetRect(), (Rect{100, 210, 400, 100}));
    Child("c", {50, 40});
    Step();
    EXPECT_FLOAT_EQ(list->GetRect().height, 260);
}

TEST_F(LayoutTest, SwitchedOffLayoutAndFitterLeaveTheRectsAlone)
{
    auto& fitter = list->gameObject().AddComponent<ContentSizeFitter>();
    fitter.verticalFit = FitMode::PreferredSize;
    RectTransform& a = Child("a", {50, 100});
    Step();
    // Proves that both components were at work before they are switched off; the fitter has shrunk
    // the list to a's height.
    ASSERT_EQ(a.GetRect(), (Rect{100, 100, 400, 100}));

    // What the level list does: switch both off and place the rows itself.
    group->SetEnabled(false);
    fitter.SetEnabled(false);
    list->sizeDelta.y = 3000;
    a.anchoredPosition = {0, 500};
    RectTransform& late = Child("late", {60, 60});
    Step();
    EXPECT_FLOAT_EQ(list->GetRect().height, 3000);
    EXPECT_FLOAT_EQ(a.anchoredPosition.y, 500);
    EXPECT_EQ(late.GetRect(), (Rect{100, 100, 60, 60}));
}

// Which groups and fitters a canvas has is worked out once and found again only when its tree
// changes shape; whether each runs is still decided every frame. Each case lays out a list of a
// (100 high) and b (200 high) at the top of the fixture's list rect, changes it, and lays it out again.
TEST_F(LayoutTest, AListChangedAfterItWasLaidOutIsLaidOutAgain)
{
    // Holds references, so a case's change and check act on the very objects the loop built.
    struct Tree {
        RectTransform& list;
        RectTransform& a;
        RectTransform& b;
    };
    const struct {
        const char* name;
        std::function<void(Tree&)> change;
        std::function<void(Tree&)> check;
    } cases[] = {
        {"a child added and put first",
         [this](Tree& t) { Child("first", {50, 50}, &t.list.transform()).transform().SetAsFirstSibling(); },
         [](Tree& t) { EXPECT_EQ(t.a.GetRect(), (Rect{100, 950, 400, 100})); }},
        {"the children swapped", [](Tree& t) { t.b.transform().SetAsFirstSibling(); },
         [](Tree& t) {
             EXPECT_EQ(t.b.GetRect(), (Rect{100, 900, 400, 200}));
             EXPECT_EQ(t.a.GetRect(), (Rect{100, 800, 400, 100}));
         }},
        {"a child moved out", [this](Tree& t) { t.a.transform().SetParent(&canvas->transform(), false); },
         [](Tree& t) { EXPECT_EQ(t.b.GetRect(), (Rect{100, 900, 400, 200})); }},
        {"a group added to a child",
         [this](Tree& t) {
             t.a.gameObject().AddComponent<VerticalLayoutGroup>();
             Child("inner", {20, 30}, &t.a.transform());
         },
         [](Tree& t) {
             // The group on a arranges inside a's rect, whose top edge is 1100, so a child 30 high
             // sits at 1070.
             EXPECT_EQ(t.a.transform().GetChild(0)->gameObject().GetComponent<RectTransform>()->GetRect(),
                       (Rect{100, 1070, 400, 30}));
         }},
        {"the list switched off, changed, its child moved, the list switched on",
         [this](Tree& t) {
             t.list.gameObject().SetActive(false);
             Child("late", {50, 10}, &t.list.transform());
             // This frame passes with the list inactive and a new child in it. Moving a afterwards
             // means that it can be back at 1000 only if the list is laid out again once active.
             Step();
             t.a.anchoredPosition = {0, 0};
             t.list.gameObject().SetActive(true);
         },
         [](Tree& t) { EXPECT_EQ(t.a.GetRect(), (Rect{100, 1000, 400, 100})); }},
        {"the group removed, then a child placed by hand",
         [this](Tree& t) {
             world->Destroy(*t.list.gameObject().GetComponent<VerticalLayoutGroup>());
             Step();
             // The earlier layout left a anchored to the list's top-left corner (100, 1100) and
             // 400 wide, hence (105, 1105) here. A group that still ran would pull it back to y
             // 1000.
             t.a.anchoredPosition = {5, 5};
         },
         [](Tree& t) { EXPECT_EQ(t.a.GetRect(), (Rect{105, 1105, 400, 100})); }},
    };
    list->gameObject().SetActive(false); // the fixture's own list stays out of the way
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform& own = MakeRect("Own", canvas->transform(), {100, 100, 400, 1000});
        own.gameObject().AddComponent<VerticalLayoutGroup>();
        // Braced initialisers are evaluated left to right, so a is created before b and is the
        // upper child.
        Tree tree{own, Child("a", {50, 100}, &own.transform()), Child("b", {50, 200}, &own.transform())};
        Step();
        ASSERT_EQ(tree.a.GetRect(), (Rect{100, 1000, 400, 100}));
        c.change(tree);
        Step();
        c.check(tree);
        world->Destroy(own.gameObject());
        // A child moved out to the canvas does not go with its old list, and would stay behind for
        // the next case.
        if (tree.a.transform().Parent() != &own.transform()) world->Destroy(tree.a.gameObject());
        Step();
    }
}

} // namespace
