/*
 * Drives a worker pool together with the main-thread queue: work given to Run executes on a
 * worker, and its result travels through the queue to a continuation that runs inside Drain. The
 * usual order is Run, then WaitIdleForTests so that the results are in the queue, then Drain, then
 * a look at what the continuations wrote. The later tests follow ownership instead, noting where
 * captures are destroyed, above all while the pool shuts down. Each local queue is declared before
 * its pool, so the pool is destroyed first and never outlives the queue it posts to.
 */
#include "engine/platform/WorkerPool.h"

#include "engine/platform/MainThread.h"

#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace engine {
namespace {

using platform_test::LogCapture;

// A one-shot gate a worker can wait on. The wait has a generous limit only so that a broken pool
// fails the test instead of hanging it.
class Gate {
public:
    // The flag is set under the mutex, so a waiter cannot find it false and then miss the
    // notification. Notifying after the unlock lets the woken thread take the mutex at once.
    void Open()
    {
        {
            std::lock_guard lock(_mutex);
            _open = true;
        }
        _cv.notify_all();
    }
    // The predicate is tested before sleeping, so Open may come before or after Wait, and a
    // spurious wakeup goes back to sleep. False means that 30 seconds passed with the gate still
    // shut.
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
    MainThreadQueue queue(1000);
    WorkerPool pool(2, queue);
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
    // The wait also orders the worker's write to workThread before the read below; without it the
    // two would race.
    pool.WaitIdleForTests();
    EXPECT_NE(workThread, mainThread);
    EXPECT_EQ(received, 0) << "finished work waits for the drain";

    EXPECT_EQ(queue.Drain(), 1u);
    EXPECT_EQ(received, 42);
    EXPECT_EQ(continuationThread, mainThread);
    EXPECT_EQ(queue.Drain(), 0u) << "a continuation runs once";
}

TEST(WorkerPoolTest, ExceptionsFromWorkReachTheContinuationAsFailures)
{
    MainThreadQueue queue(1000);
    // One worker keeps the results in submission order, which both expected lists rely on.
    WorkerPool pool(1, queue);
    std::vector<std::string> errors;
    std::vector<bool> oks;
    // Generic, so that one recorder takes results of int, std::string and void. It reads Error()
    // on successes too, which gives the empty entries in the expected list.
    auto record = [&](auto result) {
        oks.push_back(result.Ok());
        errors.push_back(result.Error());
    };

    // The explicit return type is needed: a lambda that just throws is deduced as returning void,
    // and would test Result<void> instead.
    pool.Run([]() -> int { throw std::runtime_error("cache file is not JSON"); }, record);
    // A thrown int has no what() to read, so the continuation gets the fixed text "unknown
    // exception".
    pool.Run([]() -> std::string { throw 7; }, record);
    pool.Run([] {}, record);
    pool.Run([] { throw std::logic_error("void work failed"); }, record);
    pool.Run([] { return std::string("fine"); }, record);
    pool.WaitIdleForTests();
    queue.Drain();

    EXPECT_EQ(oks, (std::vector<bool>{false, false, true, false, true}));
    EXPECT_EQ(errors, (std::vector<std::string>{"cache file is not JSON", "unknown exception", "", "void work failed", ""}));
}

TEST(WorkerPoolTest, SingleWorkerKeepsSubmissionOrder)
{
    MainThreadQueue queue(1000);
    WorkerPool pool(1, queue);
    std::vector<int> order;
    // i is copied because the loop may have moved on when a worker reads it. The order recorded
    // covers both the pool's job queue and the main-thread queue.
    for (int i = 0; i < 20; ++i) pool.Run([i] { return i; }, [&order](Result<int> r) { order.push_back(r.Value()); });
    pool.WaitIdleForTests();
    queue.Drain();
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i) expected[i] = i;
    EXPECT_EQ(order, expected);
}

TEST(WorkerPoolTest, ManyJobsOnManyThreadsEachDeliverOnce)
{
    MainThreadQueue queue(1000);
    WorkerPool pool(4, queue);
    constexpr int jobs = 500;
    // A lost job leaves a 0 and a repeated one a 2. The count from Drain alone would miss one of
    // each, as they cancel out to 500.
    std::vector<int> hits(jobs, 0);
    for (int i = 0; i < jobs; ++i)
        pool.Run([i] { return i; }, [&hits](Result<int> r) { ++hits[r.Value()]; });
    pool.WaitIdleForTests();
    EXPECT_EQ(queue.Drain(), static_cast<size_t>(jobs));
    EXPECT_EQ(hits, std::vector<int>(jobs, 1));
}

TEST(WorkerPoolTest, MoveOnlyWorkAndResults)
{
    MainThreadQueue queue(1000);
    WorkerPool pool(1, queue);
    auto payload = std::make_unique<int>(5);
    std::unique_ptr<int> received;
    // The captured unique_ptr makes the lambda move-only, so the pool cannot keep it in anything
    // that needs a copy. The std::move is required: a capture is not moved implicitly on return,
    // and copying it would not compile.
    pool.Run([p = std::move(payload)]() mutable { *p += 1; return std::move(p); },
             [&received](Result<std::unique_ptr<int>> r) { received = std::move(r).Value(); });
    pool.WaitIdleForTests();
    queue.Drain();
    ASSERT_TRUE(received);
    EXPECT_EQ(*received, 6);
}

TEST(WorkerPoolTest, WorkQueuedFromWorkAndFromAContinuationIsDelivered)
{
    MainThreadQueue queue(1000);
    WorkerPool pool(2, queue);
    std::vector<std::string> log;
    pool.Run(
        [&pool, &log] {
            // Run is called on a worker here. The nested job is queued before the outer work
            // returns, so the pool has no idle moment between them and one wait covers both.
            pool.Run([] { return 2; }, [&log](Result<int>) { log.push_back("nested work"); });
            return 1;
        },
        [&pool, &log](Result<int>) {
            log.push_back("outer");
            pool.Run([] { return 3; }, [&log](Result<int>) { log.push_back("from continuation"); });
        });
    pool.WaitIdleForTests();
    EXPECT_EQ(queue.Drain(), 2u);
    // Two workers may finish the nested and the outer work in either order, so just the number of
    // entries is checked.
    EXPECT_EQ(log.size(), 2u);

    // Queued during the drain, so it waits for the next one.
    pool.WaitIdleForTests();
    EXPECT_EQ(queue.Drain(), 1u);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log.back(), "from continuation");
}

TEST(WorkerPoolTest, ThrowingContinuationIsLoggedAndTheOthersStillRun)
{
    LogCapture capture;
    MainThreadQueue queue(1000);
    WorkerPool pool(1, queue);
    int ran = 0;
    pool.Run([] { return 1; }, [&ran](Result<int>) { ++ran; });
    pool.Run([] { return 2; }, [](Result<int>) { throw std::runtime_error("handler broke"); });
    pool.Run([] { return 3; }, [&ran](Result<int>) { ++ran; });
    pool.WaitIdleForTests();

    // The throwing continuation counts as drained, so this is 3 while ran reaches 2. It sits
    // between two good ones, so the last increment shows that the drain went on after the failure.
    EXPECT_EQ(queue.Drain(), 3u);
    EXPECT_EQ(ran, 2);
    const auto errors = capture.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].text.find("handler broke"), std::string::npos) << errors[0].text;
}

// Writes the thread it is destroyed on into `where`; a moved-from copy writes nothing.
struct DeathPlace {
    std::thread::id* where = nullptr;
    explicit DeathPlace(std::thread::id* w) : where(w) {}
    // Clearing the source leaves one holder of the pointer, so however often the guard is moved,
    // just the last holder reports. Declaring this constructor also rules out copies, which makes
    // lambdas that hold a guard move-only.
    DeathPlace(DeathPlace&& o) noexcept : where(std::exchange(o.where, nullptr)) {}
    DeathPlace& operator=(DeathPlace&&) = delete;
    ~DeathPlace()
    {
        if (where) *where = std::this_thread::get_id();
    }
};

TEST(WorkerPoolTest, CapturesDieWhereTheyRanWhicheverThreadCallsRun)
{
    constexpr int Jobs = 10000;
    MainThreadQueue queue(Jobs);
    WorkerPool pool(2, queue);
    // Sized up front so that no write moves the storage. Each job touches its own elements, so
    // threads can write side by side without a lock.
    std::vector<std::thread::id> workDied(Jobs);
    std::vector<std::thread::id> workRan(Jobs);
    std::vector<std::thread::id> continuationDied(Jobs);
    std::atomic<int> drained{0};
    // Run from a thread of its own while the main thread drains, so a share of a continuation kept
    // by the caller would outlive the drain.
    std::thread caller([&] {
        for (int i = 0; i < Jobs; ++i)
            pool.Run([i, &workRan, guard = DeathPlace(&workDied[i])] { workRan[i] = std::this_thread::get_id(); },
                     [&drained, guard = DeathPlace(&continuationDied[i])](Result<void>) { drained.fetch_add(1); });
    });
    while (drained.load() < Jobs) queue.Drain();
    // Joining before the drain loop would let the Run calls finish first, and a drain that races
    // with a returning Run would never be tried.
    caller.join();

    const std::thread::id mainThread = std::this_thread::get_id();
    for (int i = 0; i < Jobs; ++i) {
        // With two workers, the id must be that of the one that ran this job, not just of some
        // worker. A guard that never died leaves a default id, which belongs to no running thread,
        // so a leak fails too.
        ASSERT_EQ(workDied[i], workRan[i]) << "job " << i << ": the work's captures died away from its worker";
        ASSERT_EQ(continuationDied[i], mainThread) << "job " << i << ": the continuation's captures died off the draining thread";
    }
}

TEST(WorkerPoolTest, ContinuationsLeftInTheQueueAreDroppedByTheDrainOnceThePoolIsGone)
{
    MainThreadQueue queue(1000);
    auto tracker = std::make_shared<int>(0);
    bool called = false;
    {
        WorkerPool pool(2, queue);
        pool.Run([tracker] { return 1; }, [tracker, &called](Result<int>) { called = true; });
        // Makes sure that the work has run and its continuation is queued. Otherwise the pool
        // could drop the whole job on destruction, and the queue would be empty.
        pool.WaitIdleForTests();
    }
    // One count is the local tracker and one the continuation's copy; the copy held by the work is
    // already gone, or this would be 3.
    EXPECT_EQ(tracker.use_count(), 2) << "the continuation waits in the queue";
    EXPECT_EQ(queue.Drain(), 1u);
    EXPECT_FALSE(called);
    EXPECT_EQ(tracker.use_count(), 1) << "the drain destroyed the dropped continuation";
}

TEST(WorkerPoolTest, ShutdownFinishesRunningWorkThenDropsQueuedWorkOnTheDestroyingThread)
{
    MainThreadQueue queue(1000);
    std::atomic<bool> running{false};
    Gate started;
    bool queuedWorkRan = false;
    bool anyContinuation = false;
    std::thread::id queuedDied;
    std::thread::id postedDuringShutdownDied;
    // Starts as true so that a witness that never reports fails the test.
    bool runningWhenQueuedDied = true;
    // Notes whether the running work was still going when a dropped job's captures died.
    struct Witness {
        std::atomic<bool>* running;
        bool* seen;
        // Members are destroyed after the destructor body, so the running flag is read first and
        // the thread noted second.
        DeathPlace place;
        Witness(std::atomic<bool>* r, bool* s, std::thread::id* w) : running(r), seen(s), place(w) {}
        Witness(Witness&& o) noexcept : running(o.running), seen(std::exchange(o.seen, nullptr)), place(std::move(o.place)) {}
        ~Witness()
        {
            if (seen) *seen = running->load();
        }
    };
    {
        WorkerPool pool(1, queue);
        // The only worker stays busy until the shutdown has begun, so the job queued behind it can
        // only be dropped; the busy work then posts once more, into a pool that is stopping.
        pool.Run(
            [&] {
                running = true;
                started.Open();
                // This worker is busy with this very job, so the pool cannot become idle and only
                // the shutdown can end the wait.
                pool.WaitIdleForTests(); // returns once the shutdown begins
                pool.Run([guard = DeathPlace(&postedDuringShutdownDied)] {}, [&](Result<void>) { anyContinuation = true; });
                // Keeps the running flag set a little longer, so that a pool destroying its queued
                // jobs before the worker has finished is caught by the witness.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                running = false;
            },
            [&](Result<void>) { anyContinuation = true; });
        // If the pool were destroyed before the first job had started, that job could be dropped
        // as well and the shutdown would have no running work to wait for.
        ASSERT_TRUE(started.Wait());
        pool.Run([&, witness = Witness(&running, &runningWhenQueuedDied, &queuedDied)] { queuedWorkRan = true; },
                 [&](Result<void>) { anyContinuation = true; });
    }
    // Gives continuations left in the queue their chance to run; without it anyContinuation could
    // stay false whatever the pool had posted.
    queue.Drain();
    const std::thread::id mainThread = std::this_thread::get_id();
    EXPECT_FALSE(queuedWorkRan);
    EXPECT_FALSE(anyContinuation);
    EXPECT_FALSE(runningWhenQueuedDied) << "the queued job was destroyed while the running work still ran";
    EXPECT_EQ(queuedDied, mainThread);
    EXPECT_EQ(postedDuringShutdownDied, mainThread) << "work posted during the shutdown died on the worker";
}

TEST(WorkerPoolTest, SharedPoolIsOneInstanceWithWorkers)
{
    WorkerPool& shared = WorkerPool::Shared();
    EXPECT_EQ(&shared, &WorkerPool::Shared());
    EXPECT_GE(shared.ThreadCount(), 1u);
    int value = 0;
    shared.Run([] { return 9; }, [&value](Result<int> r) { value = r.Value(); });
    shared.WaitIdleForTests();
    // The shared pool delivers to the process-wide main queue, so that one is drained. It has to
    // happen before the test returns, because the continuation refers to the local value.
    MainThreadQueue::Main().Drain();
    EXPECT_EQ(value, 9);
}

} // namespace
} // namespace engine
