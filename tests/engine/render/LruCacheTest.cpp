/*
 * Checks a cache that keeps a cost with each entry and, when Trim is given a cost and a count
 * limit, drops the least recently used entries until both hold.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/render/LruCache.h"

namespace engine {
namespace {

class LruCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cache.Insert("a", 1, 10);
        cache.Insert("b", 2, 10);
        cache.Insert("c", 3, 10);
    }
    LruCache<std::string, int> cache;
};

TEST_F(LruCacheTest, EvictsTheLeastRecentlyUsedFirst)
{
    // Find counts as a use and moves "a" behind "c" in the order of eviction.
    ASSERT_NE(cache.Find("a"), nullptr);   // "b" is now the oldest
    cache.Trim(20, 100);
    EXPECT_FALSE(cache.Contains("b"));
    EXPECT_TRUE(cache.Contains("a"));
    EXPECT_TRUE(cache.Contains("c"));
    EXPECT_EQ(cache.TotalCost(), 20u);
}

TEST_F(LruCacheTest, HoldsBothTheCostAndTheCountLimit)
{
    cache.Trim(1000, 1);
    EXPECT_EQ(cache.Count(), 1u);
    EXPECT_TRUE(cache.Contains("c"));
    // The entry left costs 10, over the limit of 5, so even the newest one goes.
    cache.Trim(5, 100);
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_EQ(cache.TotalCost(), 0u);
}

TEST_F(LruCacheTest, ReplacingAnEntryReplacesItsCost)
{
    cache.Insert("a", 7, 50);
    EXPECT_EQ(cache.Count(), 3u);
    // "b" and "c" cost 20 and the new "a" 50; keeping its old 10 would give 80.
    EXPECT_EQ(cache.TotalCost(), 70u);
    EXPECT_EQ(*cache.Find("a"), 7);
    EXPECT_TRUE(cache.Erase("a"));
    EXPECT_FALSE(cache.Erase("a"));
    EXPECT_EQ(cache.Find("a"), nullptr);
    EXPECT_EQ(cache.TotalCost(), 20u);
}

} // namespace
} // namespace engine
