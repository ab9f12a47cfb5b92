/*
 * Tests the life of a graphics context: opening it offscreen, drawing between BeginFrame and
 * EndFrame, and reading the finished frame back as a bitmap or a PNG file. BeginFrame takes the
 * frame size from the window and clears to the given colour, while ReadPixels and WritePng deliver
 * the last ended frame, so they come after EndFrame. Creation gives a result that holds either the
 * context or an error text. A parameterised fixture repeats the readback test with and without
 * multisampling.
 */
#include <GLES3/gl3.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "RenderFixture.h"
#include "engine/render/GraphicsContext.h"

namespace engine::test {
namespace {

TEST(GraphicsContextCreate, RejectsWindowSizesBelowOnePixel)
{
    for (auto [w, h] : std::array<std::pair<int, int>, 3>{{{0, 100}, {100, 0}, {-4, 10}}}) {
        GraphicsOptions options;
        options.width = w;
        options.height = h;
        options.offscreen = true;
        const auto created = GraphicsContext::Create(options);
        EXPECT_FALSE(created) << w << "x" << h;
        // Looking for "size" keeps a failure with another cause, such as a missing driver, from
        // passing as a rejected size.
        EXPECT_NE(created.Error().find("size"), std::string::npos) << created.Error();
    }
}

TEST(GraphicsContextCreate, OpensAgainAfterTheFirstIsClosed)
{
    auto first = OpenOffscreenContext();
    REQUIRE_CONTEXT(first);
    // Destroys the first context before the second opens; the result object stays behind with an
    // empty pointer.
    first.Value().reset();
    auto second = OpenOffscreenContext();
    // One context has already opened here, so a failure now is an error and not a lack of graphics
    // support.
    ASSERT_TRUE(second) << second.Error();
    second.Value()->BeginFrame(Color{0, 0, 1, 1});
    second.Value()->EndFrame();
    EXPECT_TRUE(PixelNear(second.Value()->ReadPixels().At(1, 1), {0, 0, 255, 255}, 0));
}

using GraphicsContextTest = RenderTest;

TEST_F(GraphicsContextTest, ReportsItsSizesInPixels)
{
    EXPECT_TRUE(Context().Offscreen());
    EXPECT_FALSE(Context().RendererName().empty());
    EXPECT_EQ(Context().WindowSize(), (PixelSize{FrameWidth, FrameHeight}));
    // The offscreen driver has no high-DPI scaling: one pixel per screen coordinate.
    EXPECT_EQ(Context().DrawableSize(), Context().WindowSize());
    EXPECT_FLOAT_EQ(Context().PixelDensity(), 1.0f);
    Context().BeginFrame();
    EXPECT_TRUE(Context().InFrame());
    EXPECT_EQ(Context().FrameSize(), Context().DrawableSize());
    Context().EndFrame();
    EXPECT_FALSE(Context().InFrame());
    // Holds only if no earlier test has ended a frame on this context.
    EXPECT_EQ(Context().FramesEnded(), 1u);
}

TEST_F(GraphicsContextTest, HasNoPictureBeforeTheFirstFrame)
{
    EXPECT_TRUE(Context().ReadPixels().Empty());
    const auto path = std::filesystem::temp_directory_path() / "render_no_frame.png";
    EXPECT_FALSE(Context().WritePng(path.string()));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(GraphicsContextTest, FollowsTheWindowWhenItIsResized)
{
    // The resize comes before BeginFrame because the frame takes its size there.
    SDL_SetWindowSize(Context().Window(), 90, 200);
    Context().BeginFrame(Color{0, 1, 0, 1});
    EXPECT_EQ(Context().FrameSize(), (PixelSize{90, 200}));
    Context().EndFrame();
    const Bitmap image = Context().ReadPixels();
    EXPECT_EQ(image.width, 90);
    EXPECT_EQ(image.height, 200);
    EXPECT_TRUE(PixelNear(image.At(89, 199), {0, 255, 0, 255}, 0));
}

TEST_F(GraphicsContextTest, WritesTheLastFrameAsPng)
{
    Context().BeginFrame(Color{1, 0.5f, 0, 1});
    Context().EndFrame();
    // The process id keeps test processes that run side by side from writing to the same file.
    const auto path = std::filesystem::temp_directory_path() / ("render_shot_" + std::to_string(getpid()) + ".png");
    ASSERT_TRUE(Context().WritePng(path.string()));

    std::ifstream file(path, std::ios::binary);
    // A PNG starts with an 8-byte signature and the IHDR chunk: its length at byte 8, its type at
    // 12, the width at 16 and the height at 20. So 24 bytes hold all that is checked.
    std::array<unsigned char, 24> head{};
    file.read(reinterpret_cast<char*>(head.data()), head.size());
    // A file shorter than 24 bytes sets the stream's fail bit and stops the test here.
    ASSERT_TRUE(file);
    const std::array<unsigned char, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_TRUE(std::equal(signature.begin(), signature.end(), head.begin()));
    EXPECT_EQ(std::string(head.begin() + 12, head.begin() + 16), "IHDR");
    // PNG stores the high byte first: 0, 0, 1, 44 is 256 + 44 = 300.
    auto bigEndian = [&](int at) { return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3]; };
    EXPECT_EQ(bigEndian(16), FrameWidth);
    EXPECT_EQ(bigEndian(20), FrameHeight);
    file.close();
    std::filesystem::remove(path);
}

TEST_F(GraphicsContextTest, ReportsAPngThatCannotBeWritten)
{
    Context().BeginFrame();
    Context().EndFrame();
    EXPECT_FALSE(Context().WritePng("/nonexistent-folder/shot.png"));
}

// Multisampled frames resolve into the readable buffer; plain frames are drawn there directly.
class GraphicsContextSamples : public RenderTest, public ::testing::WithParamInterface<int> {
protected:
    GraphicsOptions Options() const override
    {
        GraphicsOptions options = RenderTest::Options();
        options.msaaSamples = GetParam();
        return options;
    }
};

TEST_P(GraphicsContextSamples, ReadsBackTopRowFirst)
{
    // Just a lower bound: a request for 0 samples must still report at least 1, and a request for
    // 4 need not be met in full.
    EXPECT_GE(Context().MsaaSamples(), 1);
    Context().BeginFrame(Color{0, 0, 0, 1});
    // GL counts rows from the bottom: this paints the upper half of the picture.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, FrameHeight / 2, FrameWidth, FrameHeight / 2);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Switched off before EndFrame, because the scissor box also clips framebuffer blits and could
    // cut a multisample resolve to the upper half.
    glDisable(GL_SCISSOR_TEST);
    Context().EndFrame();

    const Bitmap image = Context().ReadPixels();
    ASSERT_EQ(image.width, FrameWidth);
    ASSERT_EQ(image.height, FrameHeight);
    ASSERT_EQ(image.pixels.size(), static_cast<size_t>(FrameWidth * FrameHeight * 4));
    EXPECT_TRUE(PixelNear(image.At(5, 0), {0, 255, 0, 255}, 0));
    // This row and the next one checked lie on either side of the colour edge, so a picture
    // shifted by one row fails as well as a flipped one.
    EXPECT_TRUE(PixelNear(image.At(5, FrameHeight / 2 - 1), {0, 255, 0, 255}, 0));
    EXPECT_TRUE(PixelNear(image.At(5, FrameHeight / 2), {0, 0, 0, 255}, 0));
    EXPECT_TRUE(PixelNear(image.At(FrameWidth - 1, FrameHeight - 1), {0, 0, 0, 255}, 0));
}

INSTANTIATE_TEST_SUITE_P(Samples, GraphicsContextSamples, ::testing::Values(0, 4));

} // namespace
} // namespace engine::test
