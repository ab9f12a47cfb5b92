#include "engine/platform/Action.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

namespace engine {
namespace {

// A capture whose copies share one count, so a test sees when the last copy of it dies.
using Token = std::shared_ptr<int>;

// A callable kept inside the action, one too big for it, and one whose move may throw (kept on the
// heap whatever its size): each must run where it was moved to and die exactly once.
struct Small {
    Token token;
    int* calls;
    void operator()() { ++*calls; }
};
struct Big {
    Token token;
    int* calls;
    std::array<char, Action::InlineBytes + 1> padding{};
    void operator()() { ++*calls; }
};
struct ThrowingMove {
    ThrowingMove(Token t, int* c) : token(std::move(t)), calls(c) {}
    ThrowingMove(ThrowingMove&& other) noexcept(false) : token(std::move(other.token)), calls(other.calls) {}
    Token token;
    int* calls;
    void operator()() { ++*calls; }
};

TEST(ActionTest, ACallableRunsWhereItWasMovedAndItsCapturesDieOnceWithTheLastHolder)
{
    struct Case {
        const char* name;
        std::function<Action(Token, int*)> make;
    };
    const Case cases[] = {
        {"kept inside", [](Token t, int* c) { return Action(Small{std::move(t), c}); }},
        {"too big to keep inside", [](Token t, int* c) { return Action(Big{std::move(t), c, {}}); }},
        {"a move that may throw", [](Token t, int* c) { return Action(ThrowingMove(std::move(t), c)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        Token token = std::make_shared<int>(0);
        const std::weak_ptr<int> watch = token;
        Action first = c.make(std::move(token), &calls);
        Action second = std::move(first);
        EXPECT_FALSE(first);
        ASSERT_TRUE(second);
        second();
        second();
        EXPECT_EQ(calls, 2);
        EXPECT_EQ(watch.use_count(), 1) << "moves leave one live capture";

        Action third;
        third = std::move(second);
        EXPECT_EQ(watch.use_count(), 1);
        third = [&calls] { calls += 10; }; // the old callable dies as the new one arrives
        EXPECT_TRUE(watch.expired());
        third();
        EXPECT_EQ(calls, 12);
    }
}

} // namespace
} // namespace engine
