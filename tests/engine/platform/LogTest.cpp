#include "engine/platform/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

// Restores the process-wide log settings a test changes.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override { Log::SetEchoToStderr(false); }
    void TearDown() override
    {
        for (Log::HookId id : _hooks) Log::RemoveHook(id);
        Log::SetMinimumLevel(LogLevel::Info);
        Log::SetEchoToStderr(true);
    }
    Log::HookId Add(Log::Hook hook) { return _hooks.emplace_back(Log::AddHook(std::move(hook))); }

    std::vector<Log::HookId> _hooks;
};

TEST_F(LogTest, HooksReceiveLinesAtOrAboveTheMinimumLevel)
{
    std::vector<std::string> seen;
    Add([&](LogLevel level, std::string_view text) { seen.push_back(std::string(LogLevelName(level)) + ":" + std::string(text)); });

    Log::SetMinimumLevel(LogLevel::Warning);
    EXPECT_EQ(Log::MinimumLevel(), LogLevel::Warning);
    Log::Info("dropped");
    Log::Warning("kept warning");
    Log::Error("kept error");
    Log::Write(LogLevel::Info, "dropped too");

    EXPECT_EQ(seen, (std::vector<std::string>{"warning:kept warning", "error:kept error"}));
}

TEST_F(LogTest, HooksRunInOrderAndStopAfterRemoval)
{
    std::vector<int> calls;
    const Log::HookId first = Add([&](LogLevel, std::string_view) { calls.push_back(1); });
    Add([&](LogLevel, std::string_view) { calls.push_back(2); });
    Log::Info("one");
    Log::RemoveHook(first);
    Log::Info("two");
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 2}));
}

TEST_F(LogTest, HookMayLogAndRemoveItselfWithoutDeadlock)
{
    int outerCalls = 0;
    std::vector<std::string> seen;
    Add([&](LogLevel, std::string_view text) { seen.emplace_back(text); });
    Log::HookId self = 0;
    self = Add([&](LogLevel, std::string_view text) {
        ++outerCalls;
        if (text == "trigger") {
            Log::RemoveHook(self);
            Log::Info("from hook");
        }
    });
    Log::Info("trigger");
    Log::Info("after");
    EXPECT_EQ(outerCalls, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"trigger", "from hook", "after"}));
}

} // namespace
} // namespace engine
