/*
 * Draws small scenes through the 2D renderer and checks them by reading the pixels back. A test
 * hands a drawing lambda to a shared helper, which wraps it in a frame and a UI pass, keeps that
 * pass's statistics and returns the image; probes then turn canvas positions into pixels. Expected
 * colours go through the fixture's own conversion, so a flat fill must match within two levels.
 * Other tests look at draw-call counts, text measurements, the number of cached textures or the
 * log output.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RenderFixture.h"
#include "engine/platform/Log.h"
#include "engine/render/Renderer2D.h"

namespace engine::test {
namespace {

// About 13 in each colour channel (0.05 * 255 = 12.75), against about 230 in Blue's blue channel,
// so even the tolerance of 40 used below separates the two.
const Color Background{0.05f, 0.05f, 0.05f, 1};
const Color Blue{0.1f, 0.3f, 0.9f, 1};

// 360 x 640 pixels: one pixel is three canvas units.
class Renderer2DTest : public RenderTest {
protected:
    GraphicsOptions Options() const override
    {
        GraphicsOptions options = RenderTest::Options();
        options.width = 360;
        options.height = 640;
        return options;
    }

    void SetUp() override
    {
        RenderTest::SetUp();
        // A skip or failure in the base SetUp returns only from that function, so control still
        // arrives here without a context. Going on would dereference a null pointer in Context().
        if (IsSkipped() || HasFatalFailure()) return;
        // Fonts() is called from SetUp, when the object is fully constructed, so a derived
        // fixture's override takes effect.
        ui = std::make_unique<Renderer2D>(Context(), Fonts());
    }
    virtual FontFiles Fonts() const { return {}; }

    template<class Draw>
    Bitmap Render(Draw&& draw)
    {
        // The pass runs inside an open frame, and the pixels are read once the frame has ended.
        // Each call replaces `stats`, so a test that renders twice sees the numbers of the latest
        // pass.
        Context().BeginFrame(Background);
        ui->Begin();
        draw(*ui);
        stats = ui->End();
        Context().EndFrame();
        return Context().ReadPixels();
    }

    // Canvas units to the pixel that holds them.
    static Rgba8 At(const Bitmap& image, float canvasX, float canvasY)
    {
        // Dividing and truncating picks the pixel that contains the point: canvas (186, 900) is
        // pixel (62, 300). The fixed 3 holds for the 360 x 640 frame at its default scale.
        return image.At(static_cast<int>(canvasX / 3.0f), static_cast<int>(canvasY / 3.0f));
    }

    // Pixels inside `area` (canvas units) that differ from `fill`.
    static int CountDiffering(const Bitmap& image, const CanvasRect& area, Color fill)
    {
        // Starts are inclusive and ends exclusive: {390, 900, 300, 120} scans columns 130 to 229
        // and rows 300 to 339, 4000 pixels. The tolerance of 40 passes over faintly tinted edge
        // pixels and counts clear differences.
        int count = 0;
        const Rgba8 expected = ToPixel(fill);
        for (int y = int(area.y / 3); y < int(area.Bottom() / 3); ++y)
            for (int x = int(area.x / 3); x < int(area.Right() / 3); ++x)
                if (!PixelNear(image.At(x, y), expected, 40)) ++count;
        return count;
    }

    // Leftmost and rightmost pixel columns inside `area` that differ from `fill`; {-1, -1} when none.
    static std::pair<int, int> InkColumns(const Bitmap& image, const CanvasRect& area, Color fill)
    {
        // Columns are the outer loop and run left to right, so `first` is set once, by the first
        // match, while `second` keeps moving to the latest. The results are pixel columns, not
        // canvas units.
        std::pair<int, int> columns{-1, -1};
        for (int x = int(area.x / 3); x < int(area.Right() / 3); ++x)
            for (int y = int(area.y / 3); y < int(area.Bottom() / 3); ++y)
                if (!PixelNear(image.At(x, y), ToPixel(fill), 40)) {
                    if (columns.first < 0) columns.first = x;
                    columns.second = x;
                }
        return columns;
    }

    // Destroyed before the context it was built with, since a derived class's members go before
    // those of its base.
    std::unique_ptr<Renderer2D> ui;
    RenderStats stats;
};

TEST_F(Renderer2DTest, RoundedRectFillsItsShapeOnly)
{
    // Spans x 180 to 900 and y 600 to 1200. With radius 150 the top-left arc is centred on (330,
    // 750); the probe at (183, 603) is about 208 units from there, outside the arc, so it stays
    // background.
    const CanvasRect rect{180, 600, 720, 600};
    const Bitmap image = Render([&](Renderer2D& r) { r.DrawRect(rect, {Blue, 150}); });
    const Rgba8 blue = ToPixel(Blue), background = ToPixel(Background);
    EXPECT_TRUE(PixelNear(At(image, 540, 900), blue));                // centre
    EXPECT_TRUE(PixelNear(At(image, 186, 900), blue));                // just inside the left edge
    EXPECT_TRUE(PixelNear(At(image, 540, 606), blue));                // just inside the top edge
    EXPECT_TRUE(PixelNear(At(image, 183, 603), background));          // the rounded-off corner
    EXPECT_TRUE(PixelNear(At(image, 897, 1197), background));
    EXPECT_TRUE(PixelNear(At(image, 170, 900), background));          // outside
    EXPECT_TRUE(PixelNear(At(image, 540, 1210), background));
    EXPECT_EQ(stats.drawCalls, 1);
}

TEST_F(Renderer2DTest, SquareCornersReachTheRectCorner)
{
    const Bitmap image = Render([&](Renderer2D& r) { r.DrawRect({180, 600, 720, 600}, {Blue, 0}); });
    // The same point that the rounded rect leaves empty; with radius 0 it is filled.
    EXPECT_TRUE(PixelNear(At(image, 183, 603), ToPixel(Blue)));
}

TEST_F(Renderer2DTest, StarFillsItsPointsAndLeavesTheRestOfTheRect)
{
    // A square around (540, 960): the star's top point nearly reaches its top edge.
    RectStyle style{Blue, 0};
    style.shape = RectShape::Star;
    const Bitmap image = Render([&](Renderer2D& r) { r.DrawRect({240, 660, 600, 600}, style); });
    const Rgba8 blue = ToPixel(Blue), background = ToPixel(Background);
    EXPECT_TRUE(PixelNear(At(image, 540, 960), blue)) << "centre";
    EXPECT_TRUE(PixelNear(At(image, 540, 700), blue)) << "top point";
    EXPECT_TRUE(PixelNear(At(image, 320, 890), blue)) << "left point";
    EXPECT_TRUE(PixelNear(At(image, 660, 1150), blue)) << "lower right point";
    // A plain filled square would pass the four probes above. This gap and the box corners below
    // are what tell the star from its rect.
    EXPECT_TRUE(PixelNear(At(image, 540, 1220), background)) << "between the lower points";
    for (const Vector2 corner : {Vector2{260, 680}, Vector2{820, 680}, Vector2{260, 1240}, Vector2{820, 1240}})
        EXPECT_TRUE(PixelNear(At(image, corner.x, corner.y), background)) << "box corner " << corner.x << "," << corner.y;
    EXPECT_EQ(stats.drawCalls, 1);
}

TEST_F(Renderer2DTest, FillAmountShowsPartOfTheRect)
{
    // Quadrants of a square around (540, 960): top-right, bottom-right, bottom-left, top-left.
    const CanvasRect square{240, 660, 600, 600};
    // The centre of each quadrant, 150 units from the square's middle lines and well clear of its
    // rounded corners.
    const Vector2 probes[4] = {{690, 810}, {690, 1110}, {390, 1110}, {390, 810}};
    // Horizontal fill grows from the left, vertical from the bottom, and radial clockwise from the
    // top. Vertical 0.2 covers y 1140 to 1260 and misses the lower probes at 1110; 0.8 starts at y
    // 780 and takes in the upper ones at 810. An amount above 1, such as 1.7, shows the whole
    // rect.
    const struct {
        RectFill method;
        float amount;
        bool shown[4];
    } cases[] = {
        {RectFill::Horizontal, 0.5f, {false, false, true, true}},
        {RectFill::Horizontal, 0.0f, {false, false, false, false}},
        {RectFill::Vertical, 0.5f, {false, true, true, false}},
        {RectFill::Vertical, 0.2f, {false, false, false, false}},
        {RectFill::Vertical, 0.8f, {true, true, true, true}},
        {RectFill::Radial, 0.25f, {true, false, false, false}},
        {RectFill::Radial, 0.5f, {true, true, false, false}},
        {RectFill::Radial, 0.75f, {true, true, true, false}},
        {RectFill::Radial, 1.0f, {true, true, true, true}},
        {RectFill::Radial, 1.7f, {true, true, true, true}},
    };
    for (const auto& c : cases) {
        RectStyle style{Blue, 40, c.method, c.amount};
        const Bitmap image = Render([&](Renderer2D& r) { r.DrawRect(square, style); });
        for (int q = 0; q < 4; ++q)
            EXPECT_TRUE(PixelNear(At(image, probes[q].x, probes[q].y), ToPixel(c.shown[q] ? Blue : Background)))
                << "fill " << int(c.method) << " amount " << c.amount << ", quadrant " << q;
    }
}

TEST_F(Renderer2DTest, ButtonShowsItsLabelInsideItsFill)
{
    const CanvasRect button{240, 840, 600, 240};
    const Bitmap image = Render([&](Renderer2D& r) {
        r.DrawRect(button, {Blue, 40});
        r.DrawText(button, "PLAY", {90, Color::White(), TextAlign::Center, TextVerticalAlign::Middle, true});
    });
    EXPECT_TRUE(PixelNear(At(image, 270, 960), ToPixel(Blue)));        // inside, left of the label
    EXPECT_TRUE(PixelNear(At(image, 540, 855), ToPixel(Blue)));        // inside, above it
    EXPECT_TRUE(PixelNear(At(image, 540, 1100), ToPixel(Background))); // below the button
    // The text's rect is the button itself, so centring puts the label around (540, 960), in the
    // middle of this window. The strip near the button's left edge must hold no ink, which a
    // left-aligned label would break.
    const int ink = CountDiffering(image, {390, 900, 300, 120}, Blue);
    EXPECT_GT(ink, 60) << "the label should be drawn over the fill";
    EXPECT_EQ(CountDiffering(image, {246, 900, 60, 120}, Blue), 0) << "the label should stay centred";
}

TEST_F(Renderer2DTest, AlignsTextWithinItsRect)
{
    const CanvasRect line{60, 900, 960, 120};
    // The ranges are for the ink's ends, not for the rect. Centred text, for example, must begin
    // left of x 540 and end right of it, 540 being the middle of the line's span from 60 to 1020.
    const struct {
        TextAlign align;
        float minLeft, maxLeft, minRight, maxRight;   // canvas units allowed for the ink's ends
    } cases[] = {
        {TextAlign::Left, 60, 110, 100, 600},
        {TextAlign::Right, 480, 980, 960, 1021},
        {TextAlign::Center, 300, 540, 540, 780},
    };
    for (const auto& c : cases) {
        const Bitmap image = Render([&](Renderer2D& r) { r.DrawText(line, "Level 12", {60, Color::White(), c.align}); });
        const auto [left, right] = InkColumns(image, line, Background);
        // InkColumns gives -1 when nothing was drawn; stopping here keeps that from being read as
        // a position.
        ASSERT_GE(left, 0);
        // Multiplying by 3 turns a pixel column back into the canvas x of its left edge.
        EXPECT_GE(left * 3, c.minLeft);
        EXPECT_LE(left * 3, c.maxLeft);
        EXPECT_GE(right * 3, c.minRight);
        EXPECT_LE(right * 3, c.maxRight);
    }
}

TEST_F(Renderer2DTest, BoldTextCoversMoreThanRegular)
{
    const CanvasRect line{60, 900, 960, 120};
    // Only `bold` changes between the two renders, so a difference in ink comes from the weight
    // alone.
    auto ink = [&](bool bold) {
        const Bitmap image = Render([&](Renderer2D& r) {
            r.DrawText(line, "Coins", {72, Color::White(), TextAlign::Center, TextVerticalAlign::Middle, bold});
        });
        return CountDiffering(image, line, Background);
    };
    const int regular = ink(false);
    EXPECT_GT(regular, 0);
    EXPECT_GT(ink(true), regular);
}

TEST_F(Renderer2DTest, ClipsToTheIntersectionOfPushedRects)
{
    const Color red{1, 0, 0, 1}, green{0, 1, 0, 1};
    const Bitmap image = Render([&](Renderer2D& r) {
        r.PushClip({0, 0, 540, 1920});            // left half
        r.PushClip({0, 960, 1080, 960});          // and the bottom half: the bottom-left quarter
        // Covers the whole canvas, so the clips alone decide where red appears: x 0 to 540 and y
        // 960 to 1920.
        r.DrawRect({0, 0, 1080, 1920}, {red});
        r.PopClip();                              // back to the left half
        // Lies wholly above the inner clip, so green at (270, 150) shows that the pop restored the
        // outer rect, and no green at (810, 150) shows that the outer rect still applies.
        r.DrawRect({0, 0, 1080, 300}, {green});
        r.PopClip();
        r.DrawRect({900, 1800, 180, 120}, {Blue}); // unclipped again
    });
    EXPECT_TRUE(PixelNear(At(image, 270, 1500), ToPixel(red)));
    EXPECT_TRUE(PixelNear(At(image, 270, 600), ToPixel(Background)));   // left, but above the inner clip
    EXPECT_TRUE(PixelNear(At(image, 810, 1500), ToPixel(Background)));  // right of the outer clip
    EXPECT_TRUE(PixelNear(At(image, 270, 150), ToPixel(green)));
    EXPECT_TRUE(PixelNear(At(image, 810, 150), ToPixel(Background)));
    EXPECT_TRUE(PixelNear(At(image, 990, 1860), ToPixel(Blue)));
}

TEST_F(Renderer2DTest, LaterDrawingCoversEarlier)
{
    const Color red{1, 0, 0, 1};
    const Bitmap image = Render([&](Renderer2D& r) {
        r.DrawRect({0, 0, 600, 600}, {red});
        r.DrawRect({300, 300, 600, 600}, {Blue});
        // White at alpha 0.5 over red gives 0.5 * 1 + 0.5 * 0 = 0.5, or 128, in green and blue,
        // while red stays at 255.
        r.DrawRect({0, 0, 200, 200}, {Color{1, 1, 1, 0.5f}});
    });
    EXPECT_TRUE(PixelNear(At(image, 150, 450), ToPixel(red)));
    EXPECT_TRUE(PixelNear(At(image, 450, 450), ToPixel(Blue)));
    EXPECT_TRUE(PixelNear(At(image, 100, 100), {255, 128, 128, 255}, 2));   // half white over red
}

TEST_F(Renderer2DTest, ScalesTheCanvasToTheFrame)
{
    EXPECT_FLOAT_EQ(ui->Canvas().Scale(), 1.0f);   // before the first pass
    const Bitmap image = Render([&](Renderer2D& r) { r.DrawRect({0, 0, 540, 960}, {Blue}); });
    // 360 / 1080 and 640 / 1920 are both 1/3, so the 540 x 960 rect covers columns 0 to 179 and
    // rows 0 to 319. The probes below sit on either side of that border.
    EXPECT_FLOAT_EQ(ui->Canvas().Scale(), 1.0f / 3.0f);
    EXPECT_TRUE(PixelNear(image.At(179, 319), ToPixel(Blue)));
    EXPECT_TRUE(PixelNear(image.At(180, 100), ToPixel(Background)));
    EXPECT_TRUE(PixelNear(image.At(100, 320), ToPixel(Background)));
}

TEST_F(Renderer2DTest, TakesTheLayoutsScale)
{
    // At two pixels per unit the canvas is 180 x 320 units; the rect covers its right half.
    Context().BeginFrame(Background);
    // Render() always begins with the default scale, so its steps are written out here. The probes
    // use raw pixels because At() assumes three units per pixel.
    ui->Begin(2.0f);
    EXPECT_EQ(ui->Canvas().Size(), (Vector2{180, 320}));
    // x 90 to 180 at two pixels per unit is columns 180 to 359.
    ui->DrawRect({90, 0, 90, 320}, {Blue});
    ui->End();
    Context().EndFrame();
    const Bitmap image = Context().ReadPixels();
    EXPECT_TRUE(PixelNear(image.At(181, 10), ToPixel(Blue)));
    EXPECT_TRUE(PixelNear(image.At(178, 10), ToPixel(Background)));
}

TEST_F(Renderer2DTest, BatchesShapesUntilATextureOrClipChanges)
{
    // A rect can share a batch with a text's texture, so three rects and two different texts take
    // two calls. A clip ends the batch both when it is pushed and when it is popped, which splits
    // three rects into three calls.
    const struct {
        std::string name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*draw)(Renderer2D&);
        int drawCalls;
    } cases[] = {
        {"fifty rects", [](Renderer2D& r) { for (int i = 0; i < 50; ++i) r.DrawRect({float(i) * 20, 0, 10, 10}, {Blue}); }, 1},
        {"rects between two texts",
         [](Renderer2D& r) {
             r.DrawRect({0, 0, 100, 100}, {Blue});
             r.DrawText({0, 0, 500, 100}, "one", {});
             r.DrawRect({0, 200, 100, 100}, {Blue});
             r.DrawText({0, 200, 500, 100}, "two", {});
             r.DrawRect({0, 400, 100, 100}, {Blue});
         },
         2},
        {"a clip in the middle",
         [](Renderer2D& r) {
             r.DrawRect({0, 0, 100, 100}, {Blue});
             r.PushClip({0, 0, 500, 500});
             r.DrawRect({0, 200, 100, 100}, {Blue});
             r.PopClip();
             r.DrawRect({0, 400, 100, 100}, {Blue});
         },
         3},
        {"nothing visible",
         [](Renderer2D& r) {
             // Zero width, a clear colour, an empty string and an empty clip each leave nothing to
             // draw, and an empty batch must not cost a call.
             r.DrawRect({0, 0, 0, 100}, {Blue});
             r.DrawRect({0, 0, 100, 100}, {Color::Clear()});
             r.DrawText({0, 0, 100, 100}, "", {});
             r.PushClip({0, 0, 0, 0});
             r.DrawRect({0, 0, 100, 100}, {Blue});
             r.PopClip();
         },
         0},
    };
    for (const auto& c : cases) {
        // The image is dropped; the call is made for the `stats` it stores.
        Render(c.draw);
        EXPECT_EQ(stats.drawCalls, c.drawCalls) << c.name;
    }
}

TEST_F(Renderer2DTest, MeasuresTextInCanvasUnits)
{
    Render([](Renderer2D&) {});   // the canvas scale comes from the frame
    const Vector2 one = ui->MeasureText("W", 60);
    const Vector2 four = ui->MeasureText("WWWW", 60);
    const Vector2 large = ui->MeasureText("WWWW", 120);
    EXPECT_GT(one.x, 0);
    EXPECT_NEAR(four.x / one.x, 4.0f, 0.5f);
    EXPECT_NEAR(large.x / four.x, 2.0f, 0.2f);
    EXPECT_NEAR(large.y / four.y, 2.0f, 0.2f);
    EXPECT_EQ(ui->MeasureText("", 60), Vector2{});
    const Vector2 wrapped = ui->MeasureText("a sentence long enough to need three lines", 60, false, 400);
    EXPECT_LE(wrapped.x, 400.0f);
    // More than 2.5 single-line heights takes at least three lines, so the sentence was wrapped at
    // 400 units and not merely cut off there.
    EXPECT_GT(wrapped.y, 2.5f * four.y);
}

TEST_F(Renderer2DTest, CachesTextByStringAndSizeButNotColour)
{
    Render([](Renderer2D& r) {
        r.DrawText({0, 0, 1080, 200}, "Score", {60, Color{1, 0, 0, 1}});
        r.DrawText({0, 200, 1080, 200}, "Score", {60, Color{0, 0, 1, 1}});
    });
    // Two colours share one texture and even one draw call, so the colour is applied while drawing
    // and is not part of the cached image.
    EXPECT_EQ(ui->Text().TextureCount(), 1u);
    EXPECT_EQ(stats.drawCalls, 1);
    Render([](Renderer2D& r) { r.DrawText({0, 0, 1080, 200}, "Score", {90}); });
    // Size 90 adds a second texture, and the one for size 60 still counts although this frame did
    // not draw it.
    EXPECT_EQ(ui->Text().TextureCount(), 2u);
}

class Renderer2DMissingFontTest : public Renderer2DTest {
protected:
    FontFiles Fonts() const override { return {"/nonexistent/regular.ttf", "/nonexistent/bold.ttf"}; }
};

TEST_F(Renderer2DMissingFontTest, DrawsShapesAndReportsTheFontOnce)
{
    std::vector<std::string> errors;
    // Added after SetUp, so `errors` collects what this render logs. The lambda refers to that
    // local vector, so the hook has to go before the test can return, which the ASSERT below may
    // do early.
    const auto hook = Log::AddHook([&](LogLevel level, std::string_view line) {
        if (level == LogLevel::Error) errors.emplace_back(line);
    });
    const Bitmap image = Render([](Renderer2D& r) {
        r.DrawRect({0, 0, 1080, 1920}, {Blue});
        r.DrawText({0, 0, 1080, 1920}, "PLAY", {120, Color{1, 0, 0, 1}});
        r.DrawText({0, 0, 1080, 1920}, "again", {120, Color{1, 0, 0, 1}});
    });
    Log::RemoveHook(hook);
    // The rect covers the whole canvas, so a count of 0 means that the failed texts left no mark
    // and did not stop the shape.
    EXPECT_EQ(CountDiffering(image, {0, 0, 1080, 1920}, Blue), 0);
    // Two texts were drawn but one message is expected. The ASSERT also guards the errors[0]
    // access that follows.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("/nonexistent/regular.ttf"), std::string::npos);
}

} // namespace
} // namespace engine::test
