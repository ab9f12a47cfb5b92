/*
 * Sets anchors, pivot, size and position on rects and compares the rectangles they produce, in
 * canvas units and in pixels. No test runs a frame before reading: GetRect has to reflect the
 * fields as they stand at the call. Rects are resolved from the parent's rect, passing through
 * objects that have none, up to the canvas, whose own rect ignores its fields.
 */
#include "tests/engine/ui/UiFixture.h"

#include <cmath>

using namespace engine;

namespace {

class RectTransformTest : public testing_support::UiFixture {};

// Allows a small error per component, since fractional anchors and scaling need not give exact
// floats.
void ExpectRect(const Rect& actual, const Rect& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.width, expected.width, 1e-3f);
    EXPECT_NEAR(actual.height, expected.height, 1e-3f);
}

TEST_F(RectTransformTest, LayoutFromAnchorsPivotSizeAndPosition)
{
    struct Case {
        const char* name;
        Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
        Rect expected; // inside a parent at (100, 200) of 400 x 800
    };
    // The size is the anchor span in the parent plus sizeDelta; the pivot point lies at
    // anchoredPosition from the anchors, measured from the middle of the span in the stretched
    // rows. For the insets row the size is 400 - 20 by 800 - 40, the pivot point is (300 + 5,
    // 600), and subtracting half the size gives (115, 220).
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, {250, 575, 100, 50}},
        {"centred, offset", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {10, -20}, {260, 555, 100, 50}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {40, 30}, {5, 6}, {105, 206, 40, 30}},
        {"top-right corner, pivot top-right", {1, 1}, {1, 1}, {1, 1}, {40, 30}, {-10, -10}, {450, 960, 40, 30}},
        {"pivot at the bottom centre", {0.5f, 1}, {0.5f, 1}, {0.5f, 0}, {80, 20}, {0, -100}, {260, 900, 80, 20}},
        {"stretch both ways fills the parent", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 200, 400, 800}},
        {"stretch with insets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -40}, {5, 0}, {115, 220, 380, 760}},
        {"stretched across the bottom (a list row)", {0, 0}, {1, 0}, {0.5f, 0}, {0, 250}, {0, 600}, {100, 800, 400, 250}},
        {"stretched down the left edge", {0, 0}, {0, 1}, {0, 0.5f}, {60, -100}, {10, 0}, {110, 250, 60, 700}},
        {"anchors spanning the middle half", {0.25f, 0.25f}, {0.75f, 0.75f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {200, 400, 200, 400}},
    };
    Canvas& canvas = MakeCanvas();
    RectTransform& parent = MakeRect("parent", canvas.transform(), {100, 200, 400, 800});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created directly, because MakeRect would set point anchors and add an Image.
        RectTransform& rect = world->CreateObject(c.name, &parent.transform()).AddComponent<RectTransform>();
        rect.anchorMin = c.anchorMin;
        rect.anchorMax = c.anchorMax;
        rect.pivot = c.pivot;
        rect.sizeDelta = c.sizeDelta;
        rect.anchoredPosition = c.anchoredPosition;
        ExpectRect(rect.GetRect(), c.expected);
        ExpectRect(rect.GetParentRect(), {100, 200, 400, 800});
    }
}

TEST_F(RectTransformTest, ObjectsWithoutARectPassTheirParentsRectThrough)
{
    Canvas& canvas = MakeCanvas();
    RectTransform& panel = MakeRect("panel", canvas.transform(), {100, 100, 200, 200});
    RectTransform& child = world->CreateObject("child", &panel.transform()).AddComponent<RectTransform>();
    child.Stretch();
    // Set after Stretch, which alone fills the parent, as deep shows. Taking 20 off around a
    // central pivot insets the rect by 10 on each side: 110 and 180.
    child.sizeDelta = {-20, -20};
    GameObject& plain = world->CreateObject("plain", &child.transform()); // no rect of its own
    RectTransform& deep = world->CreateObject("deep", &plain.transform()).AddComponent<RectTransform>();
    deep.Stretch();
    ExpectRect(child.GetRect(), {110, 110, 180, 180});
    ExpectRect(deep.GetRect(), {110, 110, 180, 180});
    // The search for the canvas also has to climb past the object without a rect.
    EXPECT_EQ(deep.GetCanvas(), &canvas);
}

TEST_F(RectTransformTest, TheCanvasObjectsRectIsTheCanvasWhateverItsFields)
{
    Canvas& canvas = MakeCanvas();
    RectTransform& own = *canvas.gameObject().GetComponent<RectTransform>();
    own.sizeDelta = {5, 5};
    own.anchoredPosition = {300, 300};
    // Neither the size of 5 nor the offset of 300 shows: the canvas fills its full 1080 x 1920.
    ExpectRect(own.GetRect(), {0, 0, 1080, 1920});
}

TEST_F(RectTransformTest, SetSizeWithCurrentAnchorsKeepsStretchedAnchors)
{
    Canvas& canvas = MakeCanvas();
    RectTransform& parent = MakeRect("parent", canvas.transform(), {0, 0, 400, 800});
    RectTransform& rect = world->CreateObject("r", &parent.transform()).AddComponent<RectTransform>();
    rect.anchorMin = {0, 0.5f};
    rect.anchorMax = {1, 1};
    // The anchors span half of 800, which is 400, so a height of 100 needs a sizeDelta of -300,
    // not 100. Horizontally the span is the full 400, and a width of 300 needs -100.
    rect.SetSizeWithCurrentAnchors(RectAxis::Vertical, 100);
    rect.SetSizeWithCurrentAnchors(RectAxis::Horizontal, 300);
    EXPECT_EQ(rect.anchorMin, (Vector2{0, 0.5f}));
    EXPECT_NEAR(rect.GetRect().height, 100, 1e-3f);
    EXPECT_NEAR(rect.GetRect().width, 300, 1e-3f);
}

TEST_F(RectTransformTest, ScreenRectIsTheCanvasRectInPixels)
{
    input().SetScreenSize({540, 960}); // half the reference: 0.5 pixels per unit
    Canvas& canvas = MakeCanvas();
    RectTransform& button = MakeRect("button", canvas.transform(), {100, 200, 300, 100});
    ExpectRect(button.GetRect(), {100, 200, 300, 100});
    // Position and size are both scaled by 540 / 1080 = 0.5, while GetRect above stays in canvas
    // units.
    ExpectRect(button.GetScreenRect(), {50, 100, 150, 50});
}

} // namespace
