/*
 * Exercises the process-wide log: which lines reach its hooks and in what order, and what happens
 * when a hook is removed from inside itself or during a call on another thread, or when a worker
 * logs while the process exits. Level, echo and hooks are global, so most tests add hooks through
 * the fixture, which removes them again and resets the rest. The exit test runs in a child process
 * because its body ends in exit.
 */
#include "engine/platform/Log.h"

#include "engine/platform/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {
namespace {

// Restores the process-wide log settings a test changes.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override { Log::SetEchoToStderr(false); }
    void TearDown() override
    {
        // The hooks refer to locals of the test body, which are already gone here, so they must be
        // removed before anything logs again.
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
    // The text is only a view, so it is copied to outlast the call.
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
    // "one" reaches both hooks in the order they were added, "two" only the one that is left.
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 2}));
}

TEST_F(LogTest, HookMayLogAndRemoveItselfWithoutDeadlock)
{
    int outerCalls = 0;
    std::vector<std::string> seen;
    // Added first, so it notes "trigger" before the second hook gets that line and logs "from
    // hook".
    Add([&](LogLevel, std::string_view text) { seen.emplace_back(text); });
    // Declared ahead of the lambda, which needs the id that Add returns only after the lambda is
    // built.
    Log::HookId self = 0;
    self = Add([&](LogLevel, std::string_view text) {
        ++outerCalls;
        if (text == "trigger") {
            Log::RemoveHook(self);
            // The hook is already removed, so this line does not come back to it and outerCalls
            // stays 1.
            Log::Info("from hook");
        }
    });
    Log::Info("trigger");
    Log::Info("after");
    EXPECT_EQ(outerCalls, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"trigger", "from hook", "after"}));
}

TEST_F(LogTest, AHookIsNeverCalledOnceRemoveHookHasReturnedAndIsDestroyedByThen)
{
    // The hook's first call, on another thread, stays open until the removal returns (or a while
    // has passed).
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        bool inHook = false;
        bool removed = false;
        int callsAfterRemoval = 0;
    } shared;
    // The hook's copy makes the count 2; back at 1, the hook and its captures are destroyed.
    auto token = std::make_shared<int>(0);
    const Log::HookId id = Log::AddHook([&shared, token](LogLevel, std::string_view) {
        std::unique_lock lock(shared.mutex);
        if (shared.removed) ++shared.callsAfterRemoval;
        shared.inHook = true;
        shared.changed.notify_all();
        // removed is set only after RemoveHook returns, and RemoveHook has to wait for this call,
        // so a wait without a limit would never end. Should the removal return early, the flag
        // turns true during the wait and the check below counts it.
        shared.changed.wait_for(lock, std::chrono::milliseconds(200), [&] { return shared.removed; });
        if (shared.removed) ++shared.callsAfterRemoval;
    });
    std::atomic<bool> stop{false};
    std::thread writer([&stop] {
        while (!stop.load()) Log::Info("from the writer");
    });
    {
        std::unique_lock lock(shared.mutex);
        // Makes sure the removal meets a call that is in progress.
        shared.changed.wait(lock, [&] { return shared.inHook; });
    }
    Log::RemoveHook(id);
    EXPECT_EQ(token.use_count(), 1) << "the removed hook is still alive";
    {
        std::lock_guard lock(shared.mutex);
        shared.removed = true;
        shared.changed.notify_all();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5)); // the writer goes on logging
    stop = true;
    writer.join();
    std::lock_guard lock(shared.mutex);
    EXPECT_EQ(shared.callsAfterRemoval, 0);
}

// The shared pool's workers are joined while the process exits; one that logs then must find the
// log still there. The pool is made before the log is first used, as at a cold start.
void LogFromAWorkerThroughExit()
{
    WorkerPool& pool = WorkerPool::Shared();
    // A static needs no capture, and its trivial destructor leaves it usable while the process
    // exits.
    static std::atomic<int> heard{0};
    Log::SetEchoToStderr(false);
    Log::AddHook([](LogLevel, std::string_view) { heard.fetch_add(1); });
    pool.Run(
        [] {
            // Exit begins once 100 lines were heard, so with 20000 to write the worker is most
            // likely still in this loop.
            for (int i = 0; i < 20000; ++i) Log::Info("a worker still logging");
        },
        [](Result<void>) {});
    while (heard.load() < 100) std::this_thread::yield();
    std::exit(0);
}

TEST(LogExitTest, AWorkerMayLogWhileTheProcessExits)
{
    // This style starts the test binary afresh for the child, so threads left by other tests play
    // no part.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LogFromAWorkerThroughExit(), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace engine
