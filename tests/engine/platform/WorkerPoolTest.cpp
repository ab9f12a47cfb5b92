#include "engine/platform/WorkerPool.h"

#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace engine {
namespace {

using platform_test::LogCapture;

// A one-shot gate a worker can wait on. The wait has a generous limit only so that a broken pool
// fails the test instead of hanging it.
class Gate {
public:
    void Open()
    {
        {
            std::lock_guard lock(_mutex);
            _open = true;
        }
        _cv.notify_all();
    }
    bool Wait()
    {
        std::unique_lock lock(_mutex);
        return _cv.wait_for(lock, std::chrono::seconds(30), [this] { return _open; });
    }

private:
    std::mutex _mutex;
    std::condition_variable _cv;
    bool _open = false;
};

TEST(WorkerPoolTest, WorkRunsOnAWorkerAndTheContinuationOnlyInsideDrain)
{
    WorkerPool pool(2);
    const std::thread::id mainThread = std::this_thread::get_id();
    std::thread::id workThread;
    std::thread::id continuationThread;
    int received = 0;

    pool.Run([&] { workThread = std::this_thread::get_id(); return 41 + 1; },
             [&](Result<int> r) {
                 continuationThread = std::this_thread::get_id();
                 ASSERT_TRUE(r.Ok());
                 received = r.Value();
             });
    pool.WaitIdleForTests();
    EXPECT_NE(workThread, mainThread);
    EXPECT_EQ(received, 0) << "finished work waits for the drain";

    EXPECT_EQ(pool.DrainContinuations(), 1u);
    EXPECT_EQ(received, 42);
    EXPECT_EQ(continuationThread, mainThread);
    EXPECT_EQ(pool.DrainContinuations(), 0u) << "a continuation runs once";
}

TEST(WorkerPoolTest, ExceptionsFromWorkReachTheContinuationAsFailures)
{
    WorkerPool pool(1);
    std::vector<std::string> errors;
    std::vector<bool> oks;
    auto record = [&](auto result) {
        oks.push_back(result.Ok());
        errors.push_back(result.Error());
    };

    pool.Run([]() -> int { throw std::runtime_error("cache file is not JSON"); }, record);
    pool.Run([]() -> std::string { throw 7; }, record);
    pool.Run([] {}, record);
    pool.Run([] { throw std::logic_error("void work failed"); }, record);
    pool.Run([] { return std::string("fine"); }, record);
    pool.WaitIdleForTests();
    pool.DrainContinuations();

    EXPECT_EQ(oks, (std::vector<bool>{false, false, true, false, true}));
    EXPECT_EQ(errors, (std::vector<std::string>{"cache file is not JSON", "unknown exception", "", "void work failed", ""}));
}

TEST(WorkerPoolTest, SingleWorkerKeepsSubmissionOrder)
{
    WorkerPool pool(1);
    std::vector<int> order;
    for (int i = 0; i < 20; ++i) pool.Run([i] { return i; }, [&order](Result<int> r) { order.push_back(r.Value()); });
    pool.WaitIdleForTests();
    pool.DrainContinuations();
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i) expected[i] = i;
    EXPECT_EQ(order, expected);
}

TEST(WorkerPoolTest, ManyJobsOnManyThreadsEachDeliverOnce)
{
    WorkerPool pool(4);
    constexpr int jobs = 500;
    std::vector<int> hits(jobs, 0);
    for (int i = 0; i < jobs; ++i)
        pool.Run([i] { return i; }, [&hits](Result<int> r) { ++hits[r.Value()]; });
    pool.WaitIdleForTests();
    EXPECT_EQ(pool.DrainContinuations(), static_cast<size_t>(jobs));
    EXPECT_EQ(hits, std::vector<int>(jobs, 1));
}

TEST(WorkerPoolTest, MoveOnlyWorkAndResults)
{
    WorkerPool pool(1);
    auto payload = std::make_unique<int>(5);
    std::unique_ptr<int> received;
    pool.Run([p = std::move(payload)]() mutable { *p += 1; return std::move(p); },
             [&received](Result<std::unique_ptr<int>> r) { received = std::move(r).Value(); });
    pool.WaitIdleForTests();
    pool.DrainContinuations();
    ASSERT_TRUE(received);
    EXPECT_EQ(*received, 6);
}

TEST(WorkerPoolTest, WorkQueuedFromWorkAndFromAContinuationIsDelivered)
{
    WorkerPool pool(2);
    std::vector<std::string> log;
    pool.Run(
        [&pool, &log] {
            pool.Run([] { return 2; }, [&log](Result<int>) { log.push_back("nested work"); });
            return 1;
        },
        [&pool, &log](Result<int>) {
            log.push_back("outer");
            pool.Run([] { return 3; }, [&log](Result<int>) { log.push_back("from continuation"); });
        });
    pool.WaitIdleForTests();
    EXPECT_EQ(pool.DrainContinuations(), 2u);
    EXPECT_EQ(log.size(), 2u);

    // Queued during the drain, so it waits for the next one.
    pool.WaitIdleForTests();
    EXPECT_EQ(pool.DrainContinuations(), 1u);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log.back(), "from continuation");
}

TEST(WorkerPoolTest, ThrowingContinuationIsLoggedAndTheOthersStillRun)
{
    LogCapture capture;
    WorkerPool pool(1);
    int ran = 0;
    pool.Run([] { return 1; }, [&ran](Result<int>) { ++ran; });
    pool.Run([] { return 2; }, [](Result<int>) { throw std::runtime_error("handler broke"); });
    pool.Run([] { return 3; }, [&ran](Result<int>) { ++ran; });
    pool.WaitIdleForTests();

    EXPECT_EQ(pool.DrainContinuations(), 3u);
    EXPECT_EQ(ran, 2);
    const auto errors = capture.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].text.find("handler broke"), std::string::npos) << errors[0].text;
}

TEST(WorkerPoolTest, UndrainedContinuationsAreDroppedAtDestruction)
{
    auto tracker = std::make_shared<int>(0);
    bool called = false;
    {
        WorkerPool pool(2);
        pool.Run([tracker] { return 1; }, [tracker, &called](Result<int>) { called = true; });
        pool.WaitIdleForTests();
        EXPECT_GT(tracker.use_count(), 1);
    }
    EXPECT_FALSE(called);
    EXPECT_EQ(tracker.use_count(), 1) << "the dropped callables were destroyed";
}

// Releases a gate when destroyed: lets a test see the moment queued work is dropped.
struct OpensGateWhenDropped {
    std::shared_ptr<Gate> gate;
    ~OpensGateWhenDropped()
    {
        if (gate) gate->Open();
    }
    OpensGateWhenDropped(std::shared_ptr<Gate> g) : gate(std::move(g)) {}
    OpensGateWhenDropped(OpensGateWhenDropped&& o) noexcept : gate(std::move(o.gate)) {}
};

TEST(WorkerPoolTest, DestructionFinishesRunningWorkAndDropsQueuedWork)
{
    auto started = std::make_shared<Gate>();
    auto dropped = std::make_shared<Gate>();
    bool runningWorkFinished = false;
    bool queuedWorkRan = false;
    bool anyContinuation = false;
    bool releasedByDrop = false;
    {
        WorkerPool pool(1);
        // The only worker blocks until the queued job behind it is destroyed, so that job can only
        // be dropped, never run, and the destructor must not wait for it.
        pool.Run(
            [&, started, dropped] {
                started->Open();
                releasedByDrop = dropped->Wait();
                runningWorkFinished = true;
            },
            [&](Result<void>) { anyContinuation = true; });
        ASSERT_TRUE(started->Wait());
        pool.Run([&, guard = OpensGateWhenDropped(dropped)] { queuedWorkRan = true; },
                 [&](Result<void>) { anyContinuation = true; });
    }
    EXPECT_TRUE(releasedByDrop) << "the queued job was not dropped at destruction";
    EXPECT_TRUE(runningWorkFinished);
    EXPECT_FALSE(queuedWorkRan);
    EXPECT_FALSE(anyContinuation);
}

TEST(WorkerPoolTest, SharedPoolIsOneInstanceWithWorkers)
{
    WorkerPool& shared = WorkerPool::Shared();
    EXPECT_EQ(&shared, &WorkerPool::Shared());
    EXPECT_GE(shared.ThreadCount(), 1u);
    int value = 0;
    shared.Run([] { return 9; }, [&value](Result<int> r) { value = r.Value(); });
    shared.WaitIdleForTests();
    shared.DrainContinuations();
    EXPECT_EQ(value, 9);
}

} // namespace
} // namespace engine
