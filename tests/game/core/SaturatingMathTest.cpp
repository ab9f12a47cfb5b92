/*
 * Checks that int32 addition, subtraction and multiplication stop at the nearer end of the range
 * when the true result does not fit, and that a std::size_t count becomes an int32 under the same
 * upper limit. One table feeds each pair of operands to all three operations.
 */
#include "game/core/SaturatingMath.h"

#include <cstddef>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace game {
namespace {

constexpr int32_t Max = std::numeric_limits<int32_t>::max();
constexpr int32_t Min = std::numeric_limits<int32_t>::min();

struct Case {
    int32_t a;
    int32_t b;
    int32_t sum;
    int32_t difference;
    int32_t product;
};

TEST(SaturatingMathTest, ResultsStickAtTheEndsOfTheInt32Range)
{
    // Overflowing rows sit beside rows that only just fit: Max times -1 is -Max, which is
    // representable because the range reaches one further below zero.
    const Case cases[] = {
        {2, 3, 5, -1, 6},
        {-7, 4, -3, -11, -28},
        {Max, 1, Max, Max - 1, Max},
        {Max, Max, Max, 0, Max},
        {Min, -1, Min, Min + 1, Max},      // -Min does not fit: the product saturates high
        {Min, 1, Min + 1, Min, Min},
        {1, Min, Min + 1, Max, Min},       // 1 - Min does not fit
        {Max, -1, Max - 1, Max, -Max},
        {65536, 65536, 131072, 0, Max},    // 2^32 does not fit
        {-65536, 65536, 0, -131072, Min},
        {0, Min, Min, Max, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " and " << c.b);
        EXPECT_EQ(SaturatingAdd(c.a, c.b), c.sum);
        EXPECT_EQ(SaturatingSub(c.a, c.b), c.difference);
        EXPECT_EQ(SaturatingMul(c.a, c.b), c.product);
    }
}

TEST(SaturatingMathTest, CountsPastInt32ArePinnedAtTheMaximum)
{
    EXPECT_EQ(SaturatingCount(0), 0);
    EXPECT_EQ(SaturatingCount(10), 10);
    EXPECT_EQ(SaturatingCount(static_cast<std::size_t>(Max)), Max);
    // A plain cast would wrap here, giving Min, and would turn the largest std::size_t into -1.
    EXPECT_EQ(SaturatingCount(static_cast<std::size_t>(Max) + 1), Max);
    EXPECT_EQ(SaturatingCount(std::numeric_limits<std::size_t>::max()), Max);
}

} // namespace
} // namespace game
