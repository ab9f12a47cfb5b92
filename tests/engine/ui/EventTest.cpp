/*
 * Checks that an event calls its listeners in the order they were added, and that listeners may
 * add or remove others while it runs.
 */
#include "engine/ui/Event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

TEST(EventTest, ListenersRunInOrderAndGoByTheirId)
{
    Event<int> e;
    std::vector<std::string> calls;
    const ListenerId a = e.AddListener([&](int v) { calls.push_back("a" + std::to_string(v)); });
    e.AddListener([&](int v) { calls.push_back("b" + std::to_string(v)); });
    e.Invoke(1);
    EXPECT_TRUE(e.RemoveListener(a));
    EXPECT_FALSE(e.RemoveListener(a));
    e.Invoke(2);
    e.RemoveAllListeners();
    e.Invoke(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "b2"}));
    // An empty callback is not stored, and the id returned is 0.
    EXPECT_EQ(e.AddListener({}), 0u);
    EXPECT_EQ(e.ListenerCount(), 0u);
}

TEST(EventTest, ChangesMadeByListenersDuringInvokeAreSafe)
{
    Event<> e;
    std::vector<std::string> calls;
    ListenerId second = 0;
    e.AddListener([&] {
        calls.push_back("first");
        e.RemoveListener(second);                                // not called in this invoke
        e.AddListener([&] { calls.push_back("added"); });        // called from the next invoke on
    });
    second = e.AddListener([&] { calls.push_back("second"); });
    const ListenerId self = e.AddListener([&] { calls.push_back("self"); });
    e.AddListener([&] { e.RemoveListener(self); });
    e.Invoke();
    e.Invoke();
    // First call: "first" and "self", with "second" removed before its turn. Second call: "first"
    // and the "added" from the first call; the one added just now waits.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "self", "first", "added"}));
}

} // namespace
