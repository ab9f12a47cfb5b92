/*
 * Renders small 3D scenes offscreen and checks pixel colours, draw calls and instance counts. The
 * fixture holds a camera, a light and an environment that tests change before calling a shared
 * helper, which runs one frame with them and keeps its statistics. Many tests first switch
 * directional light off, so a visible surface shows its item's own colour and one pixel tells
 * which object is in front. Derived fixtures change the context options to try multisampling and a
 * larger square frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RenderFixture.h"
#include "engine/platform/Log.h"
#include "engine/render/CanvasSpace.h"
#include "engine/render/Renderer3D.h"

namespace engine::test {
namespace {

const Color Background{0.1f, 0.1f, 0.1f, 1.0f};

// A camera five units in front of the origin, looking along +z.
class Renderer3DTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // Without a context the base SetUp has already skipped or failed the test, and Context()
        // below would dereference null.
        if (IsSkipped() || HasFatalFailure()) return;
        renderer = std::make_unique<Renderer3D>(Context());
        const PixelSize size = Context().DrawableSize();
        // The 180 x 320 frame has an aspect of 0.5625, the number written out where tests build
        // their own camera.
        camera = RenderCamera::Perspective({0, 0, -5}, Quaternion::Identity(), 60.0f,
                                     static_cast<float>(size.width) / static_cast<float>(size.height), 0.1f, 100.0f);
        // Keeps the ground out of both the image and the counts; the tests that need it switch it
        // on.
        environment.drawGround = false;
    }

    // Ambient alone, at full strength: surfaces show exactly their own colour.
    void Unlit()
    {
        // Stays in force for later renders of the same test; the next test starts with a new
        // fixture.
        light.intensity = 0.0f;
        light.ambient = Color::White();
    }

    Bitmap Render(const std::vector<DrawItem>& items)
    {
        Context().BeginFrame(Background);
        // Reads the members as they are now, so a test can change the light or camera between two
        // calls and compare the images. `stats` describes the latest draw.
        stats = renderer->Draw(camera, light, environment, items);
        Context().EndFrame();
        return Context().ReadPixels();
    }

    Rgba8 Centre(const Bitmap& image) { return image.At(image.width / 2, image.height / 2); }

    static DrawItem Item(PrimitiveMesh mesh, Vector3 position, float scale, Color color)
    {
        return {mesh, Matrix4::TRS(position, Quaternion::Identity(), Vector3::One() * scale), color, 0.0f};
    }

    // Destroyed before the context it was built with, because the context belongs to the base
    // class.
    std::unique_ptr<Renderer3D> renderer;
    RenderCamera camera;
    DirectionalLight light;
    RenderEnvironment environment;
    RenderStats stats;
};

TEST_F(Renderer3DTest, LitRedBoxFillsTheCentre)
{
    light.direction = {0, 0, 1};   // from the eye onto the box's front face
    const Rgba8 centre = Centre(Render({Item(PrimitiveMesh::Box, {}, 1, {1, 0, 0, 1})}));
    // Limits and not an exact colour, since Unlit() was not called and shading changes the red.
    EXPECT_GT(centre.r, 200) << ::testing::PrintToString(centre);
    EXPECT_LT(centre.g, 100) << ::testing::PrintToString(centre);
    EXPECT_LT(centre.b, 100) << ::testing::PrintToString(centre);
    EXPECT_EQ(stats.drawCalls, 1);
    EXPECT_EQ(stats.instances, 1);
}

TEST_F(Renderer3DTest, FacesTurnedFromTheLightKeepOnlyAmbient)
{
    const DrawItem box = Item(PrimitiveMesh::Box, {}, 1, {1, 0, 0, 1});
    light.direction = {0, 0, 1};
    const Rgba8 lit = Centre(Render({box}));
    // Only the sign of the direction differs from the first render, so the drop in red is the
    // light's direct share.
    light.direction = {0, 0, -1};
    const Rgba8 unlit = Centre(Render({box}));
    // The 8-bit channel is promoted to int here, so adding 60 cannot wrap around.
    EXPECT_GT(lit.r, unlit.r + 60) << ::testing::PrintToString(lit) << " vs " << ::testing::PrintToString(unlit);
    EXPECT_GT(unlit.r, 60) << "ambient light should still show the box";
}

TEST_F(Renderer3DTest, ShowsTheFrontOfAOneSidedPlaneOnly)
{
    // The plane faces +y: seen from above it shows, from below it is culled.
    const DrawItem plane = Item(PrimitiveMesh::Plane, {}, 6, {0.9f, 0.8f, 0.1f, 1});
    Unlit();
    // A pitch of 90 looks straight down from y = 5; the -90 below looks straight up from y = -5.
    camera = RenderCamera::Perspective({0, 5, 0}, Quaternion::Euler(90, 0, 0), 60.0f, 0.5625f, 0.1f, 100.0f);
    EXPECT_TRUE(PixelNear(Centre(Render({plane})), ToPixel(plane.color)));
    camera = RenderCamera::Perspective({0, -5, 0}, Quaternion::Euler(-90, 0, 0), 60.0f, 0.5625f, 0.1f, 100.0f);
    EXPECT_TRUE(PixelNear(Centre(Render({plane})), ToPixel(Background)));
}

TEST_F(Renderer3DTest, NearerShapesHideFartherOnesInAnyOrder)
{
    Unlit();
    const DrawItem nearBox = Item(PrimitiveMesh::Box, {0, 0, 0}, 1, {1, 0, 0, 1});
    const DrawItem farBox = Item(PrimitiveMesh::Box, {0, 0, 4}, 3, {0, 1, 0, 1});
    // The box centres are 5 and 9 units from the eye, and both boxes cover the middle pixel. If
    // drawing order decided instead of depth, one of the two renders would show green.
    EXPECT_TRUE(PixelNear(Centre(Render({nearBox, farBox})), ToPixel(nearBox.color)));
    EXPECT_TRUE(PixelNear(Centre(Render({farBox, nearBox})), ToPixel(nearBox.color)));
}

TEST_F(Renderer3DTest, FlickerBlendsTowardsWhite)
{
    Unlit();
    const Color base{0.2f, 0.4f, 0.6f, 1};
    for (float flicker : {0.0f, 0.5f, 1.0f}) {
        DrawItem box = Item(PrimitiveMesh::Box, {}, 1, base);
        box.flicker = flicker;
        // At 0.5, red goes from 0.2 to 0.6 and blue from 0.6 to 0.8, or 153 and 204 as pixel
        // values. Alpha stays at 1.
        const Color expected{Lerp(base.r, 1, flicker), Lerp(base.g, 1, flicker), Lerp(base.b, 1, flicker), 1};
        EXPECT_TRUE(PixelNear(Centre(Render({box})), ToPixel(expected))) << "flicker " << flicker;
    }
}

TEST_F(Renderer3DTest, TranslucentItemsBlendOverOpaqueOnes)
{
    Unlit();
    // Blue at alpha 0.5 over red gives (128, 0, 128) only if it blends once. Were the box's back
    // face blended too, red would fall to a quarter, about 64.
    const DrawItem glass = Item(PrimitiveMesh::Box, {0, 0, 0}, 1, {0, 0, 1, 0.5f});
    const DrawItem wall = Item(PrimitiveMesh::Box, {0, 0, 4}, 3, {1, 0, 0, 1});
    // Listed first, drawn after the opaque wall all the same.
    EXPECT_TRUE(PixelNear(Centre(Render({glass, wall})), {128, 0, 128, 255}, 3));
    // Both items are boxes, yet the translucent one cannot share the opaque one's call.
    EXPECT_EQ(stats.drawCalls, 2);
}

TEST_F(Renderer3DTest, FadesDistantSurfacesIntoFog)
{
    Unlit();
    environment.fogColor = {0, 1, 0, 1};
    // Seen from z = -5, the box at z = 40 is centred 45 units away, far past fogEnd, and takes the
    // fog colour entirely. The box at the origin is 5 away, short of fogStart, and keeps its red.
    environment.fogStart = 10;
    environment.fogEnd = 20;
    EXPECT_TRUE(PixelNear(Centre(Render({Item(PrimitiveMesh::Box, {0, 0, 40}, 10, {1, 0, 0, 1})})), {0, 255, 0, 255}));
    EXPECT_TRUE(PixelNear(Centre(Render({Item(PrimitiveMesh::Box, {0, 0, 0}, 1, {1, 0, 0, 1})})), {255, 0, 0, 255}));
}

TEST_F(Renderer3DTest, DrawsTheGroundBelowTheHorizon)
{
    Unlit();
    environment.drawGround = true;
    environment.ground = {0.3f, 0.6f, 0.2f, 1};
    // Half the field of view is 30 degrees, so with a downward pitch of 15 the bottom row looks
    // about 45 degrees down and the top row about 15 degrees up, above the horizon.
    camera = RenderCamera::Perspective({0, 3, -10}, Quaternion::Euler(15, 0, 0), 60.0f, 0.5625f, 0.1f, 500.0f);
    const Bitmap image = Render({});
    EXPECT_TRUE(PixelNear(image.At(image.width / 2, image.height - 2), ToPixel(environment.ground)));
    EXPECT_TRUE(PixelNear(image.At(image.width / 2, 1), ToPixel(Background)));
    // The item list is empty, so this one call and one instance are the ground's own.
    EXPECT_EQ(stats.drawCalls, 1);
    EXPECT_EQ(stats.instances, 1);
}

TEST_F(Renderer3DTest, DrawsEachMeshWithOneCallHoweverManyItems)
{
    std::vector<DrawItem> items;
    for (int i = 0; i < PrimitiveMeshCount; ++i)
        for (int k = 0; k < 50; ++k)
            items.push_back(Item(static_cast<PrimitiveMesh>(i), {float(i) - 2.5f, float(k) * 0.1f, 3}, 0.3f,
                                 {1, 1, 1, 1}));
    environment.drawGround = true;
    Render(items);
    EXPECT_EQ(stats.drawCalls, PrimitiveMeshCount);   // the ground shares the planes' call
    // Fifty items per mesh, plus one instance for the ground.
    EXPECT_EQ(stats.instances, PrimitiveMeshCount * 50 + 1);
}

TEST_F(Renderer3DTest, DrawsSmallRoundShapesCoarselyAndStillShowsThem)
{
    Unlit();
    const DrawItem nearSphere = Item(PrimitiveMesh::Sphere, {-0.6f, 0, -2}, 1, {1, 0, 0, 1});
    const DrawItem farSphere = Item(PrimitiveMesh::Sphere, {1.2f, 0, 10}, 0.5f, {0, 0, 1, 1});
    const std::vector<DrawItem> items{nearSphere, farSphere};
    // One world unit covers about 92 pixels at the near sphere's depth of 3, while half a unit at
    // the far one's depth of 15 covers about 9. A limit of 24 falls between them and splits the
    // spheres into two calls; with 0 neither is coarse and they share one.
    const struct {
        float coarseBelow;
        int drawCalls;
    } cases[] = {{24, 2}, {0, 1}};
    for (const auto& c : cases) {
        renderer->SetCoarseBelowPixels(c.coarseBelow);
        const Bitmap image = Render(items);
        EXPECT_EQ(stats.drawCalls, c.drawCalls) << "coarse below " << c.coarseBelow;
        const CanvasSpace canvas(image.width, image.height);
        for (const DrawItem& item : items) {
            // Elements 12 to 14 of the model matrix hold the translation, which is the position
            // given to Item().
            const Vector3 centre{item.model.m[12], item.model.m[13], item.model.m[14]};
            const Vector2 px = canvas.ToPixels(*WorldToCanvas(centre, camera, canvas));
            EXPECT_TRUE(PixelNear(image.At(int(px.x), int(px.y)), ToPixel(item.color)))
                << "coarse below " << c.coarseBelow;
        }
    }
}

TEST_F(Renderer3DTest, PlacesWorldLabelsOverTheirObjects)
{
    Unlit();
    // At depth 7 the view reaches about 4.04 units up and 2.27 sideways from its middle, so this
    // point lands near pixel (137.5, 219.4) of the 180 x 320 frame.
    const Vector3 where{1.2f, -1.5f, 2};
    const Bitmap image = Render({Item(PrimitiveMesh::Sphere, where, 0.4f, {1, 1, 0, 1})});
    const CanvasSpace canvas(image.width, image.height);
    const auto label = WorldToCanvas(where, camera, canvas);
    // The projection may yield no position, so this must hold before `*label` is read.
    ASSERT_TRUE(label);
    const Vector2 px = canvas.ToPixels(*label);
    EXPECT_GT(px.x, image.width / 2.0f);
    // Pixel rows count downwards, so a negative world y lies below the middle, at a larger pixel
    // y.
    EXPECT_GT(px.y, image.height / 2.0f);
    EXPECT_TRUE(PixelNear(image.At(static_cast<int>(px.x), static_cast<int>(px.y)), {255, 255, 0, 255}));
}

TEST_F(Renderer3DTest, SkipsDrawingOutsideAFrame)
{
    std::vector<std::string> warnings;
    // The hook refers to the local vector, so it is removed before the ASSERT below can leave the
    // test.
    const auto hook = Log::AddHook([&](LogLevel level, std::string_view line) {
        if (level == LogLevel::Warning) warnings.emplace_back(line);
    });
    // No BeginFrame() came first: the draw must return zero counts and log a single warning that
    // names the renderer.
    const RenderStats skipped = renderer->Draw(camera, light, environment, std::vector<DrawItem>{Item(PrimitiveMesh::Box, {}, 1, {})});
    Log::RemoveHook(hook);
    EXPECT_EQ(skipped.drawCalls, 0);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Renderer3D"), std::string::npos);
}

// A box turned about the view axis: its slanted edges show how the offscreen frame is sampled.
class Renderer3DEdgeTest : public Renderer3DTest, public ::testing::WithParamInterface<int> {
protected:
    GraphicsOptions Options() const override
    {
        GraphicsOptions options = RenderTest::Options();
        // Read while SetUp creates the context, so each parameter value gets a context of its own.
        options.msaaSamples = GetParam();
        return options;
    }
    // Pixels that are neither the background nor the box: the blended edge pixels.
    int BlendedPixels()
    {
        Unlit();
        // The tilt makes the edges cross pixels at a slant. Upright edges could fall on pixel
        // borders and leave nothing to blend even with several samples.
        const DrawItem box{PrimitiveMesh::Box, Matrix4::TRS({}, Quaternion::Euler(0, 0, 30), Vector3::One() * 2),
                           {1, 1, 1, 1}, 0.0f};
        const Bitmap image = Render({box});
        int blended = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const Rgba8 p = image.At(x, y);
                // The background is about 26 and the box 255, so a margin of 8 at both ends leaves
                // the levels from 35 to 246 to count as blended.
                if (!PixelNear(p, ToPixel(Background), 8) && !PixelNear(p, {255, 255, 255, 255}, 8)) ++blended;
            }
        return blended;
    }
};

TEST_P(Renderer3DEdgeTest, MultisampledOffscreenFramesBlendTheirEdges)
{
    const int blended = BlendedPixels();
    // Several samples let an edge pixel average the two colours, while a single sample gives it
    // one or the other.
    if (GetParam() > 1)
        EXPECT_GT(blended, 100) << "the resolved frame keeps its edge samples (" << Context().MsaaSamples() << " samples)";
    else
        EXPECT_LT(blended, 20) << "a single-sampled edge is hard";
}

// The run with 1 is the control: it shows that the blended pixels come from multisampling and not
// from shading or readback.
INSTANTIATE_TEST_SUITE_P(Samples, Renderer3DEdgeTest, ::testing::Values(1, 4));

// Ten thousand boxes in a 100 x 100 grid, five pixels apart, seen straight on.
class Renderer3DManyTest : public Renderer3DTest {
protected:
    GraphicsOptions Options() const override
    {
        GraphicsOptions options = RenderTest::Options();
        options.width = 500;
        options.height = 500;
        return options;
    }
    // Red follows the column and green the row, from 0 at index 0 to full at index 99, so a colour
    // points back to its place in the grid.
    static Color GridColor(int i, int j) { return {float(i) / 99.0f, float(j) / 99.0f, 0.5f, 1}; }
};

TEST_F(Renderer3DManyTest, DrawsTenThousandInstancedBoxesInOneCall)
{
    Unlit();
    camera.view = Matrix4::View({0, 0, 0}, Quaternion::Identity());
    // Replaces the perspective camera from SetUp. 100 units across 500 pixels make 5 pixels per
    // unit, and starting at -0.5 puts box 0 in the middle of the first five.
    camera.projection = Matrix4::Orthographic(-0.5f, 99.5f, -0.5f, 99.5f, 0.1f, 100.0f);
    std::vector<DrawItem> items;
    for (int j = 0; j < 100; ++j)
        for (int i = 0; i < 100; ++i) items.push_back(Item(PrimitiveMesh::Box, {float(i), float(j), 5}, 0.5f, GridColor(i, j)));
    const Bitmap image = Render(items);
    // All the instances must fit in one batch; splitting them would raise this count.
    EXPECT_EQ(stats.drawCalls, 1);
    EXPECT_EQ(stats.instances, 10000);

    // Each box shows its own colour: the instance data reaches every box.
    for (auto [i, j] : std::vector<std::pair<int, int>>{{0, 0}, {99, 99}, {0, 99}, {99, 0}, {50, 50}, {37, 81}, {72, 13}}) {
        // Box i is centred at (i + 0.5) * 5, inside pixel i * 5 + 2. Rows count from the top while
        // j counts upwards, hence 99 - j: box (37, 81) is at pixel (187, 92).
        const int x = i * 5 + 2, y = (99 - j) * 5 + 2;
        EXPECT_TRUE(PixelNear(image.At(x, y), ToPixel(GridColor(i, j)), 3)) << "box " << i << "," << j;
    }
    // And the gaps between them stay empty.
    EXPECT_TRUE(PixelNear(image.At(50 * 5, 50 * 5 + 2), ToPixel(Background)));
}

} // namespace
} // namespace engine::test
