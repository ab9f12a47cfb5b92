/*
 * Checks the queue that carries work from other threads to the main thread: Post stores an action,
 * and Drain runs a batch up to the queue's cap and returns how many it took. The tests cover
 * order, posting and draining from inside an action, exceptions, several posting threads and the
 * thread on which actions are destroyed. The last two go through World::Step, which drains the
 * process-wide queue, so they first clear what earlier tests may have left; the other queue tests
 * build their own.
 */
#include "engine/platform/MainThread.h"

#include "engine/core/World.h"
#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace engine {
namespace {

using platform_test::LogCapture;

TEST(MainThreadTest, TheThreadThatRunsMainIsTheMainThread)
{
    EXPECT_TRUE(IsMainThread());
    bool elsewhere = true;
    // The join comes before the flag is read, so the two threads never touch it at once.
    std::thread([&elsewhere] { elsewhere = IsMainThread(); }).join();
    EXPECT_FALSE(elsewhere);
}

TEST(MainThreadQueueTest, DrainsRunAtMostTheCapInPostingOrderAndAnEmptyActionTakesAPlace)
{
    MainThreadQueue queue(8);
    std::vector<int> ran;
    for (int i = 0; i < 20; ++i) {
        // The empty action counts as pending and as taken but adds nothing to ran, so the first
        // drain takes 8 and shows seven numbers.
        if (i == 3)
            queue.Post(nullptr);
        else
            queue.Post([i, &ran] { ran.push_back(i); });
    }
    EXPECT_EQ(queue.PendingCount(), 20u);

    struct Case {
        std::size_t taken;
        std::vector<int> ranSoFar;
    };
    // 20 actions with a cap of 8 come out as 8, 8 and 4, then 0 from the empty queue.
    const Case cases[] = {
        {8, {0, 1, 2, 4, 5, 6, 7}},
        {8, {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {4, {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {0, {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
    };
    for (std::size_t drain = 0; drain < std::size(cases); ++drain) {
        EXPECT_EQ(queue.Drain(), cases[drain].taken) << "drain " << drain;
        EXPECT_EQ(ran, cases[drain].ranSoFar) << "drain " << drain;
    }
}

TEST(MainThreadQueueTest, WhatAnActionPostsOrDrainsWaitsForTheNextDrain)
{
    MainThreadQueue queue(8);
    std::vector<std::string> log;
    queue.Post([&] {
        log.push_back("first");
        queue.Post([&] { log.push_back("posted by first"); });
        // If this ran anything, "second" could overtake the rest of the action that is still
        // running.
        EXPECT_EQ(queue.Drain(), 0u) << "a drain inside the queue's own action";
    });
    queue.Post([&] { log.push_back("second"); });

    // Two and not three, though the cap of 8 had room: an action posted during a drain is not part
    // of its batch.
    EXPECT_EQ(queue.Drain(), 2u);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(queue.Drain(), 1u);
    EXPECT_EQ(log.back(), "posted by first");
}

TEST(MainThreadQueueTest, AThrowingActionIsLoggedAndTheRestOfItsBatchRuns)
{
    LogCapture capture;
    MainThreadQueue queue(8);
    int ran = 0;
    queue.Post([&ran] { ++ran; });
    queue.Post([] { throw std::runtime_error("consent form broke"); });
    // Not a std::exception, so there is no message to log and the line says "unknown exception"
    // instead.
    queue.Post([] { throw 3; });
    queue.Post([&ran] { ++ran; });

    // Actions that throw count as taken too, so the drain reports 4 while only 2 reach their
    // increment.
    EXPECT_EQ(queue.Drain(), 4u);
    EXPECT_EQ(ran, 2);
    const auto errors = capture.Errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].text.find("consent form broke"), std::string::npos) << errors[0].text;
    EXPECT_NE(errors[1].text.find("unknown exception"), std::string::npos) << errors[1].text;
}

TEST(MainThreadQueueTest, ActionsFromManyThreadsArriveOnceEachInEachThreadsOrderAndDieOnTheDrainingThread)
{
    constexpr int Threads = 4;
    constexpr int PerThread = 500;
    MainThreadQueue queue(16);
    // Notes the thread it dies on; moved-from copies note nothing.
    struct Capture {
        std::vector<std::thread::id>* diedOn = nullptr;
        explicit Capture(std::vector<std::thread::id>* d) : diedOn(d) {}
        // The exchange empties the source, so however often an action is moved, one object is left
        // to report its death. It also rules out copying, which makes the posted lambda move-only.
        Capture(Capture&& o) noexcept : diedOn(std::exchange(o.diedOn, nullptr)) {}
        ~Capture()
        {
            if (diedOn) diedOn->push_back(std::this_thread::get_id());
        }
    };
    // Has no lock, so it relies on what the last loop checks: actions die on the draining thread
    // alone.
    std::vector<std::thread::id> diedOn; // written only where actions die
    std::vector<std::vector<int>> arrived(Threads);
    std::atomic<int> done{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < Threads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < PerThread; ++i)
                queue.Post([&arrived, t, i, capture = Capture(&diedOn)] { arrived[t].push_back(i); });
            // Counted after the thread's last post, so once all four are done nothing more can
            // arrive and the loop below may stop at an empty queue.
            done.fetch_add(1);
        });
    while (done.load() < Threads || queue.PendingCount() > 0) queue.Drain();
    for (auto& p : posters) p.join();

    std::vector<int> expected(PerThread);
    for (int i = 0; i < PerThread; ++i) expected[i] = i;
    for (int t = 0; t < Threads; ++t) EXPECT_EQ(arrived[t], expected) << "thread " << t;
    // 4 threads with 500 actions each must leave 2000 deaths, one for each action.
    ASSERT_EQ(diedOn.size(), static_cast<std::size_t>(Threads * PerThread));
    for (const std::thread::id& id : diedOn) ASSERT_EQ(id, std::this_thread::get_id());
}

TEST(MainThreadQueueTest, TheWorldRunsTheMainQueueOnceAFrameUpToItsCap)
{
    World world;
    MainThreadQueue& main = MainThreadQueue::Main();
    // Leftovers would use up places under the cap and upset the counts below.
    main.Drain(); // whatever an earlier test left
    const std::size_t cap = main.MaxActionsPerDrain();
    int ran = 0;
    // Joining at once puts all cap + 5 actions in the queue before the first step, so that step
    // meets more than it may run.
    std::thread([&] {
        for (std::size_t i = 0; i < cap + 5; ++i) main.Post([&ran] { ++ran; });
    }).join();
    EXPECT_EQ(ran, 0) << "posting runs nothing";

    world.Step(1.0 / 60.0);
    EXPECT_EQ(ran, static_cast<int>(cap));
    world.Step(1.0 / 60.0);
    // The 5 actions over the cap were kept for the second frame, not dropped.
    EXPECT_EQ(ran, static_cast<int>(cap + 5));
}

TEST(MainThreadQueueTest, WhatAnActionOfTheFrameDestroysIsGoneWhenTheFrameEnds)
{
    World world;
    MainThreadQueue& main = MainThreadQueue::Main();
    main.Drain();
    GameObject& doomed = world.CreateObject("doomed");
    Ref<GameObject> ref(&doomed);
    main.Post([&world, ref] {
        // The reference is asked when the action runs, so an object that went in the meantime
        // would be skipped.
        if (GameObject* o = ref.Get()) world.Destroy(*o);
    });
    world.Step(1.0 / 60.0);
    // Checked after a single step: the frame that runs the action must also finish the
    // destruction, leaving neither the reference nor the name behind.
    EXPECT_FALSE(ref);
    EXPECT_EQ(world.FindObject("doomed"), nullptr);
}

} // namespace
} // namespace engine
