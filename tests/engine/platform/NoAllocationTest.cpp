// Paths that must not allocate: the crash path of the log (it may run in a signal handler), the
// drain of a main-thread queue (it runs every frame), and, once warm, the posts, the worker pool's
// round trips and a request sent again and again that run through the frames.

#include "alloc/CountingAllocator.h"
#include "engine/platform/Http.h"
#include "engine/platform/Log.h"
#include "engine/platform/MainThread.h"
#include "engine/platform/WorkerPool.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace engine {
namespace {

char g_sunk[256];
std::size_t g_sunkSize = 0;
void Sink(std::string_view message) noexcept
{
    g_sunkSize = message.copy(g_sunk, sizeof g_sunk);
}

TEST(NoAllocationTest, TheCrashPathWritesStderrAndTheSinkWithoutAllocatingOrCallingHooks)
{
    int hookCalls = 0;
    const Log::HookId hook = Log::AddHook([&hookCalls](LogLevel, std::string_view) { ++hookCalls; });
    Log::SetCrashSink(&Sink);
    const std::string message = "signal 11 in the physics step; " + std::string(64, 'x'); // past any small buffer

    // stderr goes to a file for the call.
    std::FILE* captured = std::tmpfile();
    ASSERT_NE(captured, nullptr);
    std::fflush(stderr);
    const int savedStderr = ::dup(STDERR_FILENO);
    ::dup2(::fileno(captured), STDERR_FILENO);
    long allocations = -1;
    {
        testing_support::AllocationCounter counter;
        Log::WriteCrash(message);
        allocations = counter.Count();
    }
    ::dup2(savedStderr, STDERR_FILENO);
    ::close(savedStderr);

    std::rewind(captured);
    char written[512] = {};
    const std::size_t length = std::fread(written, 1, sizeof written - 1, captured);
    std::fclose(captured);
    Log::SetCrashSink(nullptr);
    Log::RemoveHook(hook);

    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(std::string(written, length), "[crash] " + message + "\n");
    EXPECT_EQ(std::string(g_sunk, g_sunkSize), message);
    EXPECT_EQ(hookCalls, 0);
}

TEST(NoAllocationTest, ADrainOfAMainThreadQueueAllocatesNothing)
{
    MainThreadQueue queue(8);
    int ran = 0;
    for (int i = 0; i < 20; ++i) queue.Post([&ran] { ++ran; });
    long allocations = -1;
    {
        testing_support::AllocationCounter counter;
        while (queue.Drain() > 0) {
        }
        allocations = counter.Count();
    }
    EXPECT_EQ(ran, 20);
    EXPECT_EQ(allocations, 0);
}

TEST(NoAllocationTest, OnceWarmPostsAndWorkerRoundTripsAllocateNothingOnTheMainThread)
{
    MainThreadQueue queue(64);
    WorkerPool pool(1, queue);
    int sum = 0;
    auto round = [&] {
        for (int i = 0; i < 40; ++i) queue.Post([&sum] { ++sum; });
        for (int i = 0; i < 8; ++i)
            pool.Run([i] { return i; }, [&sum](Result<int> result) { sum += result.Value(); });
        pool.WaitIdleForTests();
        while (queue.Drain() > 0) {
        }
    };
    round(); // the queues grow to what a round needs
    long allocations = -1;
    {
        testing_support::AllocationCounter counter;
        for (int i = 0; i < 5; ++i) round();
        allocations = counter.Count();
    }
    EXPECT_EQ(sum, 6 * (40 + 28));
    EXPECT_EQ(allocations, 0);
}

// The client of a machine without a network, as the bench session uses: the request's state and
// its answer's way to the main thread are all a send costs.
class OfflineClient final : public IHttpClient {
public:
    HttpRequestHandle Send(const HttpRequest& request) override
    {
        std::shared_ptr<HttpRequestHandle::State> state = HttpRequestHandle::State::Make(request);
        HttpRequestHandle::State::Deliver(state, {HttpError::Resolve, 0, {}, "offline", {}});
        return HttpRequestHandle(std::move(state));
    }
};

TEST(NoAllocationTest, ARequestKeptAndSentAgainAllocatesNothingOnceWarm)
{
    OfflineClient client;
    HttpRequest request(HttpMethod::Head, "https://connectivity.test/generate_204?" + std::string(40, 'q'), 5);
    int answered = 0;
    auto probe = [&] {
        HttpRequestHandle handle = client.Send(request);
        while (!handle.IsDone() && MainThreadQueue::Main().Drain() > 0) {
        }
        answered += handle.IsDone() && !handle.Response().Reached() ? 1 : 0;
    };
    probe();
    long allocations = -1;
    {
        testing_support::AllocationCounter counter;
        for (int i = 0; i < 5; ++i) probe();
        allocations = counter.Count();
    }
    EXPECT_EQ(answered, 6);
    EXPECT_EQ(allocations, 0);
}

} // namespace
} // namespace engine
