/*
 * Checks that queued ad destroys are spread over frames under a count budget and a time budget,
 * and can also be flushed at once. The queue belongs to a component in a test world, Step()
 * advances the frames, and the clock is a plain number that the queued actions push forward, so
 * timing is exact. Queue() adds actions that raise one shared counter, and PerFrame() turns that
 * counter into a count for each frame.
 */
#include "game/ads/AdDestroyQueue.h"

#include "engine/core/GameObject.h"
#include "tests/support/WorldFixture.h"

#include <memory>
#include <stdexcept>
#include <vector>

namespace game {
namespace {

// Owns a queue whose clock moves only when a destroy action says so.
class QueueOwner : public engine::Component {
public:
    double nowMs = 0;
    // Reads nowMs through the owner, so a destroy that adds to it has visibly taken time by the
    // moment the queue next looks at the clock.
    AdDestroyQueue queue{*this, [this] { return nowMs; }};
};

class AdDestroyQueueTest : public testing_support::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        owner = &world->CreateObject("Ads").AddComponent<QueueOwner>();
        Step();
    }

    // Queues `count` destroys, each taking `costMs` of the owner's clock.
    void Queue(int count, double costMs = 0)
    {
        for (int i = 0; i < count; ++i)
            owner->queue.EnqueueAdDestroyAction([this, costMs] {
                owner->nowMs += costMs;
                ++destroyed;
            });
    }

    // How many were destroyed in each of the next frames until the queue is empty.
    std::vector<int> PerFrame()
    {
        std::vector<int> counts;
        // The limit of 50 frames turns a queue that never drains into a failed comparison instead
        // of a hang. A routine that stayed on after its last action would add a trailing 0 and
        // fail the comparison too.
        for (int frame = 0; frame < 50 && (owner->queue.PendingCount() > 0 || owner->queue.IsRoutineRunning()); ++frame) {
            const int before = destroyed;
            Step();
            counts.push_back(destroyed - before);
        }
        return counts;
    }

    QueueOwner* owner = nullptr;
    int destroyed = 0;
};

TEST_F(AdDestroyQueueTest, DestroysWithinTheCountAndTimeBudgetsStartingTheFrameAfterTheCleanup)
{
    // With a 1.5 ms budget and 0.8 ms a destroy, the clock reads 0.8 after the first action, so
    // another runs. It then reads 1.6, which ends the frame at 2, and 7 destroys take {2, 2, 2,
    // 1}.
    const struct {
        int perFrame;
        float timeBudgetMs;
        double costMs;
        int count;
        std::vector<int> frames;
    } cases[] = {
        {3, 1.5f, 0, 10, {3, 3, 3, 1}},
        {3, 1.5f, 2, 4, {1, 1, 1, 1}},    // a slow destroy ends the frame, yet one always runs
        {3, 1.5f, 0.8, 7, {2, 2, 2, 1}}, // the time is compared after each action
        {0, 1.5f, 0, 3, {1, 1, 1}},      // a count budget below 1 counts as 1
        {-5, 0, 5, 2, {1, 1}},
        {2, 0, 100, 5, {2, 2, 1}},       // no time limit
        {2, -1, 100, 3, {2, 1}},
    };
    for (const auto& c : cases) {
        // The cases share one queue, and nowMs is not set back between them. The expected counts
        // therefore hold only if each frame measures its time from its own start, not from zero.
        owner->queue.adDestroyBudgetPerFrame = c.perFrame;
        owner->queue.adDestroyTimeBudgetMs = c.timeBudgetMs;
        destroyed = 0;
        Queue(c.count, c.costMs);
        EXPECT_EQ(destroyed, 0) << "nothing is destroyed inside the cleanup that queued it";
        EXPECT_EQ(PerFrame(), c.frames) << "budget " << c.perFrame << ", " << c.timeBudgetMs << " ms";
        EXPECT_FALSE(owner->queue.IsRoutineRunning());
    }
}

TEST_F(AdDestroyQueueTest, AFailingDestroyIsLoggedAndTheNextOneRuns)
{
    // One Step() covers both actions, so the throw must neither escape the routine nor end the
    // frame before the next action.
    owner->queue.EnqueueAdDestroyAction([] { throw std::runtime_error("view gone"); });
    Queue(1);
    Step();
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(Logged("Ad destroy action failed: view gone", engine::LogLevel::Warning));
}

TEST_F(AdDestroyQueueTest, WhileItsOwnerIsDisabledTheQueueWaitsAndDrainsOnceEnabledAgain)
{
    owner->SetEnabled(false);
    Queue(4);
    Step(3);
    EXPECT_EQ(destroyed, 0);
    EXPECT_FALSE(owner->queue.IsRoutineRunning());

    owner->SetEnabled(true);
    // No budget is set in this test, so the 3 in {3, 1} is the queue's default count per frame.
    owner->queue.EnsureAdDestroyRoutine();
    EXPECT_EQ(PerFrame(), (std::vector<int>{3, 1}));
}

TEST_F(AdDestroyQueueTest, StoppingKeepsTheQueueAndTheFlushesRunItAtOnce)
{
    // Queueing has already started the routine, and it is stopped before its first frame, so all 6
    // are still pending after two steps.
    Queue(6);
    owner->queue.StopAdDestroyRoutine();
    Step(2);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(owner->queue.PendingCount(), 6u);

    // The failing action goes in last, making 7. Flushing runs from the front: one leaves 6, two
    // more leave 4, and FlushAll() runs the last three counted destroys and then the throw, so the
    // counter ends at 6. No Step() follows, so these counts come from the flushes alone.
    owner->queue.EnqueueAdDestroyAction([] { throw std::runtime_error("late"); });
    owner->queue.FlushAdDestroyQueueBounded(0);
    EXPECT_EQ(destroyed, 1) << "a bound below 1 runs one";
    owner->queue.FlushAdDestroyQueueBounded(2);
    EXPECT_EQ(destroyed, 3);
    owner->queue.FlushAll();
    EXPECT_EQ(destroyed, 6);
    EXPECT_EQ(owner->queue.PendingCount(), 0u);
    EXPECT_TRUE(Logged("Ad destroy flush action failed: late", engine::LogLevel::Warning));
}

} // namespace
} // namespace game
