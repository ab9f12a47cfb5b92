/*
 * Builds small worlds, draws them through SceneRenderer and checks the pixels read back and the
 * counts the draw returns. The base fixture sets up a world, a renderer and a camera; tests add
 * shapes, figures, labels or canvases and then call Render, which steps the world, draws it and
 * keeps the statistics. The second fixture adds a labelled button for the UI tests. Bitmap rows
 * count down from the top, while input and projected screen points count up from the bottom, so y
 * has to be flipped between them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "RenderFixture.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/SceneRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"
#include "engine/visual/CameraComponent.h"
#include "engine/visual/Figure.h"
#include "engine/visual/MeshRenderer.h"
#include "engine/visual/SceneEnvironment.h"
#include "engine/visual/WorldLabel.h"

namespace engine::test {
namespace {

const Color Sky{0.1f, 0.1f, 0.1f, 1.0f};

// The spread between the strongest and weakest channel: 0 for a grey, about 204 for the button's
// blue (230 - 26).
int Saturation(const Rgba8& p) { return std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}); }
int Brightness(const Rgba8& p) { return p.r + p.g + p.b; }

// A World seen by a camera five units in front of the origin, looking along +z, over a plain dark
// sky with no ground and flat light, so shapes show their own colour.
class SceneRendererTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before Context() is used.
        if (IsSkipped() || HasFatalFailure()) return;
        world = std::make_unique<World>();
        // Canvases scale by the screen size, so it has to match the frame: 180 / 1080 makes one
        // canvas unit a sixth of a pixel.
        world->System<Input>().SetScreenSize({static_cast<float>(FrameWidth), static_cast<float>(FrameHeight)});
        renderer = std::make_unique<SceneRenderer>(Context());
        GameObject& eye = world->CreateObject("Camera");
        eye.transform().localPosition = {0, 0, -5};
        camera = &eye.AddComponent<CameraComponent>();
        camera->clearColor = Sky;
        EnvironmentSettings& env = world->CreateObject("Environment").AddComponent<SceneEnvironment>().settings;
        env.drawGround = false;
        env.lightIntensity = 0;
        env.ambient = Color::White();
        env.fogEnd = 0;
    }

    // Runs after a skipped SetUp too, when both pointers are still null and reset does nothing.
    // The renderer goes before the world it draws.
    void TearDown() override
    {
        renderer.reset();
        world.reset();
    }

    // Each call moves the world on by 1/60 s before drawing, so injected input and changed fields
    // show in the frame that is returned. stats belongs to the latest call, so a test has to
    // render before reading it.
    Bitmap Render()
    {
        world->Step(1.0 / 60.0);
        stats = renderer->Draw(*world);
        return Context().ReadPixels();
    }

    MeshRenderer& Shape(MeshShape shape, Vector3 position, Vector3 scale, Color color)
    {
        GameObject& o = world->CreateObject("shape");
        o.transform().localPosition = position;
        MeshRenderer& r = o.AddComponent<MeshRenderer>();
        r.shape = shape;
        r.scale = scale;
        r.color = color;
        return r;
    }

    Canvas& ScreenCanvas()
    {
        GameObject& o = world->CreateObject("Canvas");
        o.AddComponent<RectTransform>();
        return o.AddComponent<Canvas>();
    }

    // A rect placed by its bottom-left corner, in canvas units (the canvas is 1080 x 1920 here).
    RectTransform& Place(const std::string& name, Transform& parent, Rect r)
    {
        GameObject& o = world->CreateObject(name, &parent);
        RectTransform& rect = o.AddComponent<RectTransform>();
        // With anchors and pivot all at the bottom-left corner, anchoredPosition is the distance
        // from the parent's corner and sizeDelta is the full size, whatever the parent's size.
        rect.anchorMin = rect.anchorMax = rect.pivot = {0, 0};
        rect.anchoredPosition = {r.x, r.y};
        rect.sizeDelta = {r.width, r.height};
        return rect;
    }

    static Rgba8 Centre(const Bitmap& image) { return image.At(image.width / 2, image.height / 2); }

    // Against the sky colour, a count of 0 means that nothing visible was drawn.
    static int CountDifferent(const Bitmap& image, Rgba8 from, int tolerance)
    {
        int n = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (!PixelNear(image.At(x, y), from, tolerance)) ++n;
        return n;
    }

    std::unique_ptr<World> world;
    std::unique_ptr<SceneRenderer> renderer;
    CameraComponent* camera = nullptr;
    SceneRenderStats stats;
};

TEST_F(SceneRendererTest, ARedBoxInFrontOfTheCameraColoursTheCentre)
{
    Shape(MeshShape::Box, {0, 0, 0}, Vector3::One(), {1, 0, 0, 1});
    const Bitmap image = Render();
    EXPECT_TRUE(PixelNear(Centre(image), {255, 0, 0, 255}, 3)) << ::testing::PrintToString(Centre(image));
    EXPECT_TRUE(PixelNear(image.At(2, 2), ToPixel(Sky), 2)) << "the camera's clear colour around it";
    EXPECT_EQ(stats.shapes, 1);
}

TEST_F(SceneRendererTest, OnlyActiveEnabledRenderersDraw)
{
    MeshRenderer& box = Shape(MeshShape::Box, {0, 0, 0}, Vector3::One(), {1, 0, 0, 1});
    const struct {
        const char* name;
        bool enabled, active, drawn;
    } cases[] = {
        {"enabled", true, true, true},
        {"disabled", false, true, false},
        {"inactive object", true, false, false},
    };
    for (const auto& c : cases) {
        box.SetEnabled(c.enabled);
        box.gameObject().SetActive(c.active);
        const Rgba8 centre = Centre(Render());
        EXPECT_EQ(PixelNear(centre, {255, 0, 0, 255}, 3), c.drawn) << c.name;
        EXPECT_EQ(stats.shapes, c.drawn ? 1 : 0) << c.name;
    }
}

TEST_F(SceneRendererTest, FlickerTurnsTheShapeTowardsWhite)
{
    MeshRenderer& box = Shape(MeshShape::Box, {0, 0, 0}, Vector3::One(), {1, 0, 0, 1});
    // Pure red has no green, so the green channel alone tells how far the flicker has moved the
    // shape towards white.
    box.SetFloat("_Flicker", 1.0f);
    const Rgba8 flashed = Centre(Render());
    EXPECT_GT(flashed.g, 200) << ::testing::PrintToString(flashed);
    box.SetFloat("_Flicker", 0.0f);
    EXPECT_LT(Centre(Render()).g, 20);
}

TEST_F(SceneRendererTest, FollowsTheShapesOffsetAndTheObjectsParent)
{
    GameObject& parent = world->CreateObject("parent");
    parent.transform().localPosition = {-1.5f, 0, 0};
    GameObject& child = world->CreateObject("child", &parent.transform());
    MeshRenderer& r = child.AddComponent<MeshRenderer>();
    r.color = {0, 1, 0, 1};
    r.offset = {1.5f, 0, 0};   // back to the middle of the screen
    r.scale = Vector3::One() * 0.6f;
    EXPECT_TRUE(PixelNear(Centre(Render()), {0, 255, 0, 255}, 3));
    // The shape's middle moves to x = -4 + 1.5 = -2.5, and at 0.6 wide it reaches only to -2.2,
    // clear of the centre.
    parent.transform().localPosition = {-4, 0, 0};
    EXPECT_TRUE(PixelNear(Centre(Render()), ToPixel(Sky), 2));
}

TEST_F(SceneRendererTest, AShapeInMotionIsDrawnWhereItsMotionHasItAtTheWorldsTime)
{
    MeshRenderer& box = Shape(MeshShape::Box, {0, 0, 0}, Vector3::One(), {1, 0, 0, 1});
    const Rgba8 red{255, 0, 0, 255};
    // Taken once for all cases: the renders move time on by a few sixtieths of a second, which is
    // little against a 5 second motion.
    const double now = world->time().time; // Render() steps a frame of 1/60 s first
    // The last two motions have no offset, so a centre without red means that the box is not drawn
    // at all before its motion starts (now + 10) or after it ends (now - 10 + 5).
    const struct {
        const char* name;
        double start;
        Vector3 offset;
        bool redInTheCentre;
    } cases[] = {
        {"moved aside by its motion", now, {3, 0, 0}, false},
        {"held in the centre by its motion", now, {}, true},
        {"not begun", now + 10, {}, false},
        {"done", now - 10, {}, false},
    };
    for (const auto& c : cases) {
        // The start and end offsets are equal, as are the scales, so the box stands still for the
        // whole motion and the exact frame time does not matter.
        box.SetMotion({c.start, 5.0f, c.offset, c.offset, Vector3::One(), Vector3::One(), 1, 1});
        EXPECT_EQ(PixelNear(Centre(Render()), red, 3), c.redInTheCentre) << c.name;
    }
    box.ClearMotion();
    EXPECT_TRUE(PixelNear(Centre(Render()), red, 3)) << "without a motion the fields place it";
}

TEST_F(SceneRendererTest, AFigureAppears)
{
    const Rgba8 sky = ToPixel(Sky);
    // The empty scene is checked first, so that pixels that differ later can be put down to the
    // figure.
    EXPECT_EQ(CountDifferent(Render(), sky, 4), 0);
    GameObject& o = world->CreateObject("Soldier");
    o.transform().localPosition = {0, -1.0f, 0};
    o.transform().localRotation = Quaternion::Euler(0, 180, 0);   // facing the camera
    Figure& figure = o.AddComponent<Figure>(FigureStyle::Soldier());
    const Bitmap image = Render();
    EXPECT_EQ(stats.figures, 1);
    EXPECT_GT(CountDifferent(image, sky, 4), 1500);
    // The shirt shows in the middle of the frame, the legs below it in the trousers' colour.
    int shirt = 0;
    for (int y = image.height / 3; y < image.height * 2 / 3; ++y)
        for (int x = 0; x < image.width; ++x)
            if (PixelNear(image.At(x, y), ToPixel(figure.style.shirt), 6)) ++shirt;
    EXPECT_GT(shirt, 200);
    EXPECT_GE(stats.world.instances, FigurePartCount - 1);
}

TEST_F(SceneRendererTest, AWorldLabelAppearsAtItsProjectedPoint)
{
    GameObject& gate = world->CreateObject("Gate");
    gate.transform().localPosition = {1, 1, 0};
    WorldLabel& label = gate.AddComponent<WorldLabel>();
    label.text = "88";
    label.fontSize = 150;
    label.offset = {0, 0.5f, 0};
    label.shadow = false;
    const Bitmap image = Render();
    EXPECT_EQ(stats.labels, 1);
    // The bounds start inside out, so the first bright pixel sets them all; if there is none, maxX
    // stays at -1 and the assertion below stops the test.
    int minX = image.width, maxX = -1, minY = image.height, maxY = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (Brightness(image.At(x, y)) > 600) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    ASSERT_GE(maxX, 0) << "no label pixels";
    const auto expected = camera->WorldToScreenPoint(label.AnchorPosition(), {float(FrameWidth), float(FrameHeight)});
    ASSERT_TRUE(expected);
    // The middle of the bright area is compared with the projected anchor; glyph shapes and
    // rounding can shift it a little, hence the slack.
    EXPECT_NEAR((minX + maxX) * 0.5f, expected->x, 4.0f);
    EXPECT_NEAR((minY + maxY) * 0.5f, FrameHeight - expected->y, 4.0f);
    EXPECT_GT(maxX - minX, 10) << "150 units are 25 pixels here: two digits are wider than that";

    label.SetEnabled(false);
    EXPECT_EQ(CountDifferent(Render(), ToPixel(Sky), 4), 0);
}

TEST_F(SceneRendererTest, LabelsBehindTheCameraAreSkipped)
{
    GameObject& o = world->CreateObject("behind");
    // The eye is at z = -5 and looks along +z, so this is five units behind it.
    o.transform().localPosition = {0, 0, -10};
    o.AddComponent<WorldLabel>().text = "hidden";
    const Bitmap image = Render();
    EXPECT_EQ(stats.labels, 0);
    EXPECT_EQ(CountDifferent(image, ToPixel(Sky), 4), 0);
}

// A 600 x 240 button at (240, 600) on the 1080 x 1920 canvas: pixels 40..140 across and rows
// 180..220 of the 180 x 320 frame.
class SceneUiTest : public SceneRendererTest {
protected:
    void SetUp() override
    {
        SceneRendererTest::SetUp();
        // The base SetUp may have returned before making the world, which the lines below need.
        if (IsSkipped() || HasFatalFailure()) return;
        Canvas& canvas = ScreenCanvas();
        RectTransform& rect = Place("PlayButton", canvas.transform(), {240, 600, 600, 240});
        image = &rect.gameObject().AddComponent<Image>();
        image->color = Blue;
        button = &rect.gameObject().AddComponent<Button>();
        RectTransform& labelRect = Place("Label", rect.transform(), {0, 0, 600, 240});
        label = &labelRect.gameObject().AddComponent<Text>();
        label->text = "PLAY";
        label->fontSize = 110;
        label->bold = true;
    }

    // Counts near-white pixels two pixels in from the button's edges, so blending at the border
    // stays out. The button's blue sums to about 332, far below the limit of 690, so what counts
    // is lettering.
    static int WhiteInside(const Bitmap& image)
    {
        int n = 0;
        for (int y = 182; y < 218; ++y)
            for (int x = 42; x < 138; ++x)
                if (Brightness(image.At(x, y)) > 690) ++n;
        return n;
    }

    static constexpr Color Blue{0.1f, 0.3f, 0.9f, 1};
    Image* image = nullptr;
    Button* button = nullptr;
    Text* label = nullptr;
};

TEST_F(SceneUiTest, AButtonIsDrawnInsideItsRectWithItsLabel)
{
    // From here on the local bitmap hides the fixture's image member.
    const Bitmap image = Render();
    EXPECT_TRUE(PixelNear(image.At(44, 184), ToPixel(Blue), 3)) << ::testing::PrintToString(image.At(44, 184));
    EXPECT_TRUE(PixelNear(image.At(136, 216), ToPixel(Blue), 3));
    // Points three or four pixels outside the left, right, top and bottom edges in turn.
    for (auto [x, y] : {std::pair{37, 200}, {143, 200}, {90, 176}, {90, 224}})
        EXPECT_TRUE(PixelNear(image.At(x, y), ToPixel(Sky), 3)) << x << "," << y;
    EXPECT_GT(WhiteInside(image), 40) << "the label's letters";
    EXPECT_EQ(stats.uiItems, 2);

    label->text.clear();
    EXPECT_EQ(WhiteInside(Render()), 0);
}

TEST_F(SceneUiTest, PressedButtonsAreDarkerAndDisabledOnesGreyed)
{
    // Four pixels in from the button's top-left corner, away from the letters, so the sample shows
    // the image's colour alone.
    const Rgba8 normal = Render().At(44, 184);
    // A finger held on the button (input pixels from the bottom-left).
    world->System<Input>().InjectTouch(1, TouchPhase::Began, {90, 120});
    // The touch at y = 120 is row 320 - 120 = 200, the button's middle, and Render steps the
    // world, so the press already shows in this frame.
    const Rgba8 pressed = Render().At(44, 184);
    EXPECT_TRUE(button->IsPressed());
    EXPECT_LT(Brightness(pressed), Brightness(normal) - 30);
    world->System<Input>().InjectTouch(1, TouchPhase::Ended, {90, 120});
    // Lets the button see the release, so the disabled colour is not mixed with the pressed one.
    Render();

    button->interactable = false;
    const Rgba8 disabled = Render().At(44, 184);
    EXPECT_LT(Saturation(disabled), Saturation(normal) / 2) << ::testing::PrintToString(disabled);
}

TEST_F(SceneUiTest, FillAmountShowsPartOfTheImage)
{
    image->fillMethod = FillMethod::Horizontal;
    // Half of columns 40 to 140 leaves 40 to 90 filled, so column 60 is blue and column 120 is
    // sky.
    image->SetFillAmount(0.5f);
    label->text.clear();
    const Bitmap half = Render();
    EXPECT_TRUE(PixelNear(half.At(60, 200), ToPixel(Blue), 3));
    EXPECT_TRUE(PixelNear(half.At(120, 200), ToPixel(Sky), 3));
}

TEST_F(SceneUiTest, MasksClipTheWidgetsBelowThem)
{
    label->text.clear();
    image->color = Color::Clear();
    Canvas& canvas = ScreenCanvas();
    // 540 units are 90 pixels, so the viewport covers the left half of the frame while its content
    // is as wide as the whole frame; row 300 is 20 pixels up, inside both.
    RectTransform& viewport = Place("Viewport", canvas.transform(), {0, 0, 540, 540});
    viewport.gameObject().AddComponent<RectMask>();
    RectTransform& content = Place("Content", viewport.transform(), {0, 0, 1080, 540});
    content.gameObject().AddComponent<Image>().color = {0, 1, 0, 1};
    const Bitmap image = Render();
    EXPECT_TRUE(PixelNear(image.At(45, 300), {0, 255, 0, 255}, 3)) << "inside the viewport";
    EXPECT_TRUE(PixelNear(image.At(135, 300), ToPixel(Sky), 3)) << "outside it";
}

TEST_F(SceneRendererTest, WorldSpaceCanvasesFollowTheirObject)
{
    GameObject& enemy = world->CreateObject("Enemy");
    enemy.transform().localPosition = {0, 0, 0};
    GameObject& bar = world->CreateObject("HealthBar", &enemy.transform());
    bar.transform().localPosition = {0, 1.0f, 0};
    bar.AddComponent<RectTransform>();
    Canvas& canvas = bar.AddComponent<Canvas>();
    canvas.renderMode = CanvasRenderMode::WorldSpace;
    canvas.worldSize = {100, 20};
    RectTransform& fill = Place("Fill", bar.transform(), {0, 0, 100, 20});
    // Replaces the fixed placement, so the image fills the canvas rect, which for a world space
    // canvas lies around its pivot.
    fill.Stretch();
    fill.gameObject().AddComponent<Image>().color = {1, 0, 0, 1};

    const auto onScreen = camera->WorldToScreenPoint({0, 1.0f, 0}, {float(FrameWidth), float(FrameHeight)});
    ASSERT_TRUE(onScreen);
    const int x = static_cast<int>(onScreen->x), y = FrameHeight - static_cast<int>(onScreen->y);
    Bitmap image = Render();
    EXPECT_TRUE(PixelNear(image.At(x, y), {255, 0, 0, 255}, 3)) << ::testing::PrintToString(image.At(x, y));
    EXPECT_TRUE(PixelNear(image.At(x, y + 15), ToPixel(Sky), 3)) << "a bar, not a block";

    enemy.transform().localPosition = {3, 0, 0};
    image = Render();
    EXPECT_TRUE(PixelNear(image.At(x, y), ToPixel(Sky), 3)) << "the bar moved with its enemy";
}

TEST_F(SceneRendererTest, TenThousandShapesAreAFewDrawCalls)
{
    // A wall of small boxes filling the view at z = 20.
    const int side = 100;
    // The centres run from -8.415 to 8.415 across and -14.85 to 14.85 up. Boxes 0.16 wide at steps
    // of 0.17 leave thin gaps, so the coverage checks below cannot ask for every pixel.
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            Shape(MeshShape::Box, {(static_cast<float>(i) - 49.5f) * 0.17f, (static_cast<float>(j) - 49.5f) * 0.3f, 20},
                  {0.16f, 0.28f, 0.16f}, {0.9f, 0.5f, 0.1f, 1});
    const Bitmap image = Render();
    EXPECT_EQ(stats.shapes, side * side);
    EXPECT_EQ(stats.world.instances, side * side);
    EXPECT_LE(stats.world.drawCalls, 2);
    // The wall covers the whole frame: every corner and the middle show box colour.
    int covered = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.At(x, y).r > 150) ++covered;
    EXPECT_GT(covered, image.width * image.height * 6 / 10);
    for (auto [x, y] : {std::pair{3, 3}, {176, 3}, {3, 316}, {176, 316}}) {
        // A single sample could land in a gap, so one box pixel in the 5 x 5 block is enough. The
        // blocks reach columns 1 to 178 and rows 1 to 318, which stays inside the frame.
        int near = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (image.At(x + dx, y + dy).r > 150) ++near;
        EXPECT_GT(near, 0) << x << "," << y;
    }
}

TEST_F(SceneRendererTest, WithoutACameraTheSceneIsSeenFromADefaultEye)
{
    // With the camera off its clear colour cannot be counted on, so the test looks for red pixels
    // instead of comparing with the sky.
    camera->SetEnabled(false);
    Shape(MeshShape::Box, {0, 0, 0}, Vector3::One() * 2, {1, 0, 0, 1});
    const Bitmap image = Render();
    int red = 0;
    for (int y = image.height / 4; y < image.height * 3 / 4; ++y)
        for (int x = image.width / 4; x < image.width * 3 / 4; ++x)
            if (image.At(x, y).r > 200 && image.At(x, y).g < 60) ++red;
    EXPECT_GT(red, 100) << "the default eye looks at the origin";
}

} // namespace
} // namespace engine::test
