/*
 * Checks that a text cache hands back one texture per combination of text, size and boldness, and
 * that trimming it to a byte budget drops the entry that has gone unused longest.
 */
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/render/TextCache.h"

namespace engine::test {
namespace {

using TextCacheTest = RenderTest;

TEST_F(TextCacheTest, ReturnsTheSameTextureForTheSameText)
{
    TextCache cache;
    const TextTexture* first = cache.Get("Go", 32, false);
    ASSERT_NE(first, nullptr);
    EXPECT_GT(first->width, 0);
    EXPECT_GT(first->height, 0);
    const GLuint texture = first->texture;
    EXPECT_EQ(cache.Get("Go", 32, false)->texture, texture);
    EXPECT_NE(cache.Get("Go", 32, true)->texture, texture);
    EXPECT_NE(cache.Get("Go", 33, false)->texture, texture);
    EXPECT_EQ(cache.TextureCount(), 3u);
    EXPECT_EQ(cache.Get("", 32, false), nullptr);
}

TEST_F(TextCacheTest, TrimsTheLeastRecentlyUsedBeyondItsBudget)
{
    // Digits share one advance width, so these three textures weigh the same.
    std::size_t each = 0;
    {
        TextCache probe;
        ASSERT_NE(probe.Get("11", 40, false), nullptr);
        each = probe.TextureBytes();
    }
    // Room for two and a half textures: three go over the budget and two fit, so trimming has to
    // drop just one.
    TextCache cache({}, each * 2 + each / 2);
    cache.Get("11", 40, false);
    cache.Get("22", 40, false);
    cache.Get("33", 40, false);
    cache.Get("11", 40, false);   // "22" is now the oldest
    // Get may go past the budget; it is Trim that brings the cache back under it.
    ASSERT_EQ(cache.TextureBytes(), each * 3);
    cache.Trim();
    EXPECT_EQ(cache.TextureCount(), 2u);
    cache.Get("11", 40, false);
    cache.Get("33", 40, false);
    EXPECT_EQ(cache.TextureCount(), 2u) << "the recent ones stay cached";
    cache.Get("22", 40, false);
    EXPECT_EQ(cache.TextureCount(), 3u) << "the oldest was dropped";
}

} // namespace
} // namespace engine::test
