#include "engine/platform/UniqueId.h"

#include "engine/platform/Random.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace engine {
namespace {

bool IsLowerHex32(const std::string& id)
{
    if (id.size() != 32) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

TEST(UniqueIdTest, IsThirtyTwoLowercaseHexDigits)
{
    for (int i = 0; i < 100; ++i) {
        const std::string id = NewUniqueId();
        EXPECT_TRUE(IsLowerHex32(id)) << id;
    }
}

TEST(UniqueIdTest, IdsDifferEvenAfterReseedingTheGameSource)
{
    std::set<std::string> ids;
    for (int i = 0; i < 1000; ++i) {
        Random::Seed(1); // a replay's seed must not repeat install ids
        ids.insert(NewUniqueId());
    }
    EXPECT_EQ(ids.size(), 1000u);
}

TEST(UniqueIdTest, EveryDigitPositionVaries)
{
    // A stuck digit (a constant field, a formatting slip) shows up as one position never changing.
    const std::string first = NewUniqueId();
    std::string changed(32, '.');
    for (int i = 0; i < 200; ++i) {
        const std::string id = NewUniqueId();
        for (size_t p = 0; p < 32; ++p)
            if (id[p] != first[p]) changed[p] = 'x';
    }
    EXPECT_EQ(changed, std::string(32, 'x'));
}

} // namespace
} // namespace engine
