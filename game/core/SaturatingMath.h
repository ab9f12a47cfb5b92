#pragma once
// Saturating int32 arithmetic for coins, counts and budgets: a result past the int32 range sticks
// at the nearest end instead of wrapping (signed overflow would also be undefined behaviour).

#include <cstddef>
#include <cstdint>
#include <limits>

namespace game {

constexpr int32_t SaturatingAdd(int32_t a, int32_t b); // a + b, held to [INT32_MIN, INT32_MAX]
constexpr int32_t SaturatingSub(int32_t a, int32_t b); // a - b, held to [INT32_MIN, INT32_MAX]
constexpr int32_t SaturatingMul(int32_t a, int32_t b); // a * b, held to [INT32_MIN, INT32_MAX]
constexpr int32_t SaturatingCount(std::size_t count);  // a container size as int32, at most INT32_MAX

namespace detail {

constexpr int32_t ClampToInt32(int64_t value)
{
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value < lo ? lo : (value > hi ? hi : value));
}

} // namespace detail

// Every int32 sum, difference and product fits in int64, so the wide result is exact before the clamp.
constexpr int32_t SaturatingAdd(int32_t a, int32_t b) { return detail::ClampToInt32(int64_t{a} + int64_t{b}); }
constexpr int32_t SaturatingSub(int32_t a, int32_t b) { return detail::ClampToInt32(int64_t{a} - int64_t{b}); }
constexpr int32_t SaturatingMul(int32_t a, int32_t b) { return detail::ClampToInt32(int64_t{a} * int64_t{b}); }

constexpr int32_t SaturatingCount(std::size_t count)
{
    constexpr auto hi = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(count > hi ? hi : count);
}

} // namespace game
