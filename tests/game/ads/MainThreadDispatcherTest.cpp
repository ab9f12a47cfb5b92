/*
 * Posts numbered actions to the main thread dispatcher's queue and checks in which frame and order
 * they run. The queue is static and not tied to a world: actions can be posted before a dispatcher
 * exists, and leftovers would reach the next test, so SetUp checks that it is empty and TearDown
 * drains it. Each action records its number in a vector, and stepping the world is what makes a
 * dispatcher take its next batch.
 */
#include "game/ads/MainThreadDispatcher.h"

#include "engine/core/GameObject.h"
#include "tests/support/WorldFixture.h"

#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace game {
namespace {

class MainThreadDispatcherTest : public testing_support::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        ASSERT_EQ(MainThreadDispatcher::PendingCount(), 0u) << "an earlier test left actions queued";
    }

    void TearDown() override
    {
        // The queue outlives the World: leave it empty for the next test.
        if (MainThreadDispatcher::PendingCount() > 0 && world->FindObjectOfType<MainThreadDispatcher>() == nullptr)
            AddDispatcher();
        // Draining has to come before the base TearDown, since it needs a live world and the
        // actions write to this fixture. The limit of 100 frames keeps a queue that never empties
        // from hanging the run; the next SetUp would then report it.
        for (int i = 0; i < 100 && MainThreadDispatcher::PendingCount() > 0; ++i) Step();
        WorldFixture::TearDown();
    }

    MainThreadDispatcher& AddDispatcher(const char* name = "Dispatcher")
    {
        return world->CreateObject(name).AddComponent<MainThreadDispatcher>();
    }

    void Post(int value) { MainThreadDispatcher::Enqueue([this, value] { ran.push_back(value); }); }

    std::vector<int> ran;
};

TEST_F(MainThreadDispatcherTest, RunsAtMostEightAFrameInPostingOrderAndANullActionTakesAPlace)
{
    AddDispatcher();
    Step();
    for (int i = 0; i < 20; ++i) {
        if (i == 3) MainThreadDispatcher::Enqueue(engine::Action());
        else Post(i);
    }

    Step();
    // The first batch is 0 to 7. The null action at 3 uses up one of the eight places, so only
    // seven numbers are recorded.
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 4, 5, 6, 7}));
    Step();
    // The second batch, 8 to 15, adds eight for 15 in all; the last four follow in the third
    // frame.
    EXPECT_EQ(ran.size(), 15u);
    Step();
    std::vector<int> all;
    for (int i = 0; i < 20; ++i)
        if (i != 3) all.push_back(i);
    EXPECT_EQ(ran, all);
    EXPECT_EQ(MainThreadDispatcher::PendingCount(), 0u);
}

TEST_F(MainThreadDispatcherTest, AnActionPostedByAnActionRunsInALaterFrame)
{
    AddDispatcher();
    Step();
    MainThreadDispatcher::Enqueue([this] {
        ran.push_back(1);
        // Only one of the eight places is in use, so it is not the limit that holds 2 back: a
        // batch is settled before its actions run.
        Post(2);
    });
    Step();
    EXPECT_EQ(ran, std::vector<int>{1});
    Step();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST_F(MainThreadDispatcherTest, AThrowingActionIsLoggedAndTheRestOfItsBatchRuns)
{
    AddDispatcher();
    Step();
    Post(1);
    MainThreadDispatcher::Enqueue([] { throw std::runtime_error("consent exploded"); });
    Post(2);
    Step();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_TRUE(Logged("consent exploded", engine::LogLevel::Error));
}

TEST_F(MainThreadDispatcherTest, ActionsPostedBeforeAnyDispatcherWaitForTheFirstOne)
{
    Post(1);
    Post(2);
    Step(3);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(MainThreadDispatcher::PendingCount(), 2u);

    AddDispatcher();
    Step();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST_F(MainThreadDispatcherTest, ASecondDispatcherDestroysItsOwnObjectAndTheFirstKeepsDraining)
{
    MainThreadDispatcher& first = AddDispatcher("First");
    Step();
    MainThreadDispatcher& second = AddDispatcher("Second");
    // A Ref turns false once its object is destroyed, whereas the plain reference `second` must
    // not be used after the next step.
    engine::Ref<engine::GameObject> secondObject(&second.gameObject());
    Step();
    EXPECT_FALSE(secondObject);
    EXPECT_EQ(MainThreadDispatcher::Instance(), &first);

    // Nine is one more than a batch. Two working dispatchers would empty the queue in a single
    // frame.
    for (int i = 0; i < 9; ++i) Post(i);
    Step();
    EXPECT_EQ(ran.size(), 8u) << "only one dispatcher takes actions";
    Step();
    EXPECT_EQ(ran.size(), 9u);
}

TEST_F(MainThreadDispatcherTest, PostsFromSeveralThreadsArriveOnceEachInEachThreadsOrder)
{
    AddDispatcher();
    Step();
    constexpr int Threads = 4;
    constexpr int PerThread = 50;
    // Needs no lock: the posting threads only enqueue, and the actions that write here run later,
    // inside Step on the test's own thread.
    std::vector<std::pair<int, int>> arrived;
    std::vector<std::thread> posters;
    for (int t = 0; t < Threads; ++t)
        posters.emplace_back([t, &arrived] {
            for (int i = 0; i < PerThread; ++i) MainThreadDispatcher::Enqueue([t, i, &arrived] { arrived.emplace_back(t, i); });
        });
    // With all posters finished the queue is complete, so 200 actions leave in batches of at most
    // eight.
    for (std::thread& poster : posters) poster.join();

    std::size_t before = 0;
    while (MainThreadDispatcher::PendingCount() > 0) {
        Step();
        EXPECT_LE(arrived.size() - before, 8u);
        before = arrived.size();
    }
    ASSERT_EQ(arrived.size(), static_cast<std::size_t>(Threads * PerThread));
    std::vector<int> next(Threads, 0);
    // Each thread's index must equal the number already seen from it, so a lost, doubled or
    // swapped action fails. The order between threads is left open.
    for (auto [thread, index] : arrived) EXPECT_EQ(index, next[thread]++) << "thread " << thread;
}

// The routine holds only a pointer across its wait, so the vector has to outlive it; here that is
// the fixture's own member.
engine::Routine RecordOverTwoFrames(std::vector<int>* ran)
{
    ran->push_back(1);
    co_await engine::NextFrame();
    ran->push_back(2);
}

TEST_F(MainThreadDispatcherTest, AQueuedRoutineStartsOnTheDispatcher)
{
    AddDispatcher();
    Step();
    // What is queued is a function that makes the routine, not a routine already made, so its
    // first half runs in the dispatcher's frame and the rest one frame later.
    MainThreadDispatcher::Enqueue(std::function<engine::Routine()>([this] { return RecordOverTwoFrames(&ran); }));
    Step();
    EXPECT_EQ(ran, std::vector<int>{1});
    Step();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

} // namespace
} // namespace game
