#pragma once
// Shared setup of the render tests: an offscreen context, or a skip (a failure under CI=true).

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "engine/render/GraphicsContext.h"
#include "engine/render/Bitmap.h"

namespace engine {

void PrintTo(const Rgba8& p, std::ostream* os);

namespace test {

// Small frames keep llvmpipe quick; 9:16 like the game.
inline constexpr int FrameWidth = 180;
inline constexpr int FrameHeight = 320;

// Opens an offscreen context with the test process's environment set up for it.
Result<std::unique_ptr<GraphicsContext>> OpenOffscreenContext(GraphicsOptions options = {});

bool RunningInCi();

// Every channel within `tolerance` of the expected value.
::testing::AssertionResult PixelNear(const Rgba8& actual, const Rgba8& expected, int tolerance = 2);

Rgba8 ToPixel(Color c);

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override;
    virtual GraphicsOptions Options() const;

    GraphicsContext& Context() { return *_context; }

    std::unique_ptr<GraphicsContext> _context;
};

} // namespace test
} // namespace engine

// Use at the start of a test body that opens its own context.
#define REQUIRE_CONTEXT(result)                                                                          \
    do {                                                                                                 \
        if (!(result)) {                                                                                 \
            if (::engine::test::RunningInCi()) FAIL() << "CI always renders: " << (result).Error();      \
            GTEST_SKIP() << "no OpenGL ES 3 context on this machine: " << (result).Error();              \
        }                                                                                                \
    } while (false)
