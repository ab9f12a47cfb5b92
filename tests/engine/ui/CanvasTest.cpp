/*
 * Checks how canvases turn screen pixels into canvas units, where their widgets land and how the
 * UI system finds and orders them. For a screen canvas the scale follows from the screen size, the
 * canvas rect is the screen divided by that scale, and widget pixels are canvas units multiplied
 * by it. World space canvases take their size from worldSize instead and follow their object.
 */
#include "tests/engine/ui/UiFixture.h"

#include <cmath>

using namespace engine;

namespace {

class CanvasTest : public testing_support::UiFixture {};

TEST_F(CanvasTest, ScaleFollowsTheScreenByItsMode)
{
    using Mode = CanvasScaleMode;
    struct Case {
        Vector2 screen;
        Mode mode;
        float match;
        float expected;
    };
    // The reference is 1080 x 1920. Expand takes the smaller of the two ratios: 720 x 1920 gives
    // min(720 / 1080, 1) = 2/3. Matching weighs the ratios as powers: at 0.5, 1080 x 2400 gives
    // 1^0.5 * 1.25^0.5, and 2160 x 960 gives 2^0.5 * 0.5^0.5 = 1.
    const Case cases[] = {
        {{1080, 1920}, Mode::Expand, 0, 1},
        {{540, 960}, Mode::Expand, 0, 0.5f},
        {{1080, 2400}, Mode::Expand, 0, 1},          // taller phone: the reference width fits
        {{2160, 1920}, Mode::Expand, 0, 1},          // wide window: the reference height fits
        {{720, 1920}, Mode::Expand, 0, 2.0f / 3},    // narrow window: the width decides
        {{1080, 1920}, Mode::MatchWidthOrHeight, 0.5f, 1},
        {{2160, 3840}, Mode::MatchWidthOrHeight, 0.0f, 2},
        {{1080, 2400}, Mode::MatchWidthOrHeight, 0.0f, 1},
        {{1080, 2400}, Mode::MatchWidthOrHeight, 1.0f, 1.25f},
        {{1080, 2400}, Mode::MatchWidthOrHeight, 0.5f, std::sqrt(1.25f)}, // halfway in log space
        {{2160, 960}, Mode::MatchWidthOrHeight, 0.5f, 1},                 // twice as wide, half as tall
        {{1080, 1920}, Mode::MatchWidthOrHeight, 7.0f, 1},                // match is clamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " mode " << static_cast<int>(c.mode)
                                        << " match " << c.match);
        EXPECT_NEAR(Canvas::ScaleFor(c.screen, {1080, 1920}, c.mode, c.match), c.expected, 1e-4f);
    }
}

TEST_F(CanvasTest, CanvasSizeIsTheScreenInCanvasUnitsAndWidgetsKeepTheirPlaceAcrossScreens)
{
    Canvas& canvas = MakeCanvas();
    RectTransform& corner = world->CreateObject("corner", &canvas.transform()).AddComponent<RectTransform>();
    corner.anchorMin = corner.anchorMax = corner.pivot = {1, 1};
    corner.sizeDelta = {200, 100};

    struct Case {
        Vector2 screen;
        Rect canvasRect;
        Rect cornerPixels;
    };
    // For 540 x 960 the scale is 0.5 and the canvas stays 1080 x 1920, so the corner at (880,
    // 1820) lands on pixel (440, 910) at half size. At 1080 x 2400 the canvas grows to 2400 and
    // the corner moves up to 2300.
    const Case cases[] = {
        {{1080, 1920}, {0, 0, 1080, 1920}, {880, 1820, 200, 100}},
        {{540, 960}, {0, 0, 1080, 1920}, {440, 910, 100, 50}},
        {{1080, 2400}, {0, 0, 1080, 2400}, {880, 2300, 200, 100}},
        {{2160, 1920}, {0, 0, 2160, 1920}, {1960, 1820, 200, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
        input().SetScreenSize(c.screen);
        EXPECT_EQ(canvas.RootRect(), c.canvasRect);
        EXPECT_EQ(corner.GetScreenRect(), c.cornerPixels);
        const Vector2 px{100, 300};
        EXPECT_EQ(canvas.CanvasToScreen(canvas.ScreenToCanvas(px)), px);
    }
}

TEST_F(CanvasTest, WorldSpaceCanvasSitsAroundItsPivotAndIsNotHitByTouches)
{
    GameObject& member = world->CreateObject("member");
    member.transform().localPosition = {2, 0, 5};
    GameObject& bar = world->CreateObject("healthBar", &member.transform());
    bar.transform().localPosition = {0, 2, 0};
    auto& canvas = bar.AddComponent<Canvas>();
    canvas.renderMode = CanvasRenderMode::WorldSpace;
    canvas.worldSize = {120, 20};
    RectTransform& fill = MakeRect("fill", bar.transform(), {0, 0, 0, 0});
    fill.Stretch();
    fill.gameObject().GetComponent<Image>()->SetFillAmount(0.25f);

    EXPECT_EQ(canvas.RootRect(), (Rect{-60, -10, 120, 20}));
    EXPECT_EQ(fill.GetRect(), (Rect{-60, -10, 120, 20}));
    EXPECT_FALSE(ui().IsPointerOverUi({540, 960}));
    EXPECT_FALSE(ui().IsPointerOverUi({0, 0}));

    // The bar follows its member.
    member.transform().localPosition = {3, 0, 8};
    // The position is current when items are collected: (3, 0, 8) + (0, 2, 0) = (3, 2, 8), with no
    // step in between.
    std::vector<UiDrawItem> items;
    ui().CollectDrawItems(items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].worldSpace);
    EXPECT_EQ(items[0].worldPosition, (Vector3{3, 2, 8}));
    EXPECT_FLOAT_EQ(items[0].worldUnitsPerCanvasUnit, 0.01f);
    EXPECT_FLOAT_EQ(items[0].fillAmount, 0.25f);
}

TEST_F(CanvasTest, LookupFindsLiveCanvasesByNameInDrawingOrder)
{
    // Made in the opposite of drawing order, so the result shows sorting: world space first, then
    // sorting order 0, then 10.
    Canvas& top = MakeCanvas("Overlay", 10);
    Canvas& hud = MakeCanvas("Hud", 0);
    GameObject& worldBar = world->CreateObject("Bar");
    worldBar.AddComponent<Canvas>().renderMode = CanvasRenderMode::WorldSpace;
    EXPECT_EQ(ui().FindCanvas("Hud"), &hud);
    const auto all = ui().Canvases();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->gameObject().name, "Bar");
    EXPECT_EQ(all[1], &hud);
    EXPECT_EQ(all[2], &top);
    top.gameObject().SetActive(false);
    EXPECT_EQ(ui().FindCanvas("Overlay"), nullptr);
    world->Destroy(hud.gameObject());
    Step();
    EXPECT_EQ(ui().FindCanvas("Hud"), nullptr);
    // Only the world space bar is left, as the overlay is inactive and the HUD destroyed.
    EXPECT_EQ(ui().Canvases().size(), 1u);
}

} // namespace
