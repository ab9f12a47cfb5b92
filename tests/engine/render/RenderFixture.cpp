/*
 * Opens the offscreen context that render tests draw in and compares pixels with readable failure
 * messages. SetUp takes its options from an overridable method and keeps the context, or leaves
 * early when none could be opened.
 */
#include "RenderFixture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace engine {

void PrintTo(const Rgba8& p, std::ostream* os)
{
    *os << "rgba(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}

namespace test {

Result<std::unique_ptr<GraphicsContext>> OpenOffscreenContext(GraphicsOptions options)
{
    // No display here: SDL renders through its offscreen (EGL) driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    options.offscreen = true;
    return GraphicsContext::Create(options);
}

bool RunningInCi()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

::testing::AssertionResult PixelNear(const Rgba8& actual, const Rgba8& expected, int tolerance)
{
    // The channels arrive as int, so a difference can be negative before abs.
    auto near = [&](int a, int e) { return std::abs(a - e) <= tolerance; };
    if (near(actual.r, expected.r) && near(actual.g, expected.g) && near(actual.b, expected.b) &&
        near(actual.a, expected.a))
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    std::ostringstream text;
    PrintTo(actual, &text);
    text << " is not within " << tolerance << " of ";
    PrintTo(expected, &text);
    return failure << text.str();
}

Rgba8 ToPixel(Color c)
{
    // Rounds to the nearest level: 0.5 * 255 = 127.5 becomes 128, and values outside 0 to 1 are
    // clamped first.
    auto channel = [](float v) { return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.0f)); };
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

GraphicsOptions RenderTest::Options() const
{
    GraphicsOptions options;
    options.width = FrameWidth;
    options.height = FrameHeight;
    return options;
}

void RenderTest::SetUp()
{
    auto created = OpenOffscreenContext(Options());
    // On failure this returns from SetUp, leaving _context null, so a derived SetUp must check for
    // a skip or fatal failure before using Context().
    REQUIRE_CONTEXT(created);
    _context = std::move(created).Value();
}

} // namespace test
} // namespace engine
