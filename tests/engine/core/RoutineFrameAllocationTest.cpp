// Runs in a program of its own: it replaces the global allocator to count allocations.
#include "alloc/CountingAllocator.h"

#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

using namespace engine;

namespace {

// Starts routines each frame the way the game does per hit and per attack loop: some wait frames
// or seconds, one ends at once, one is stopped early, one keeps a large local across its wait.
class Starter : public Component {
public:
    int finished = 0;

protected:
    Routine Frames(int count)
    {
        for (int i = 0; i < count; ++i) co_await NextFrame();
        ++finished;
    }
    Routine Timed()
    {
        co_await WaitForSeconds(0.05f);
        ++finished;
    }
    Routine AtOnce()
    {
        ++finished;
        co_return;
    }
    Routine Large()
    {
        std::array<char, 3000> scratch{};
        co_await NextFrame();
        finished += scratch[0] + 1;
    }
    void Update() override
    {
        StartRoutine(Frames(2));
        StartRoutine(Timed());
        StartRoutine(AtOnce());
        StartRoutine(Large());
        RoutineHandle early = StartRoutine(Frames(5));
        StopRoutine(early);
    }
};

TEST(RoutineFrames, StartingAndFinishingRoutinesAllocatesNothingOnceWarm)
{
    World world;
    auto& starter = world.CreateObject("starter").AddComponent<Starter>();
    world.StepFrames(30, 1.0 / 60.0); // the recycled frames and the scheduler's list have grown
    const int warm = starter.finished;
    long allocations = 0;
    {
        testing_support::AllocationCounter counter;
        world.StepFrames(120, 1.0 / 60.0);
        allocations = counter.Count();
    }
    EXPECT_GE(starter.finished - warm, 4 * 120 - 8) << "the routines ran to their end";
    EXPECT_EQ(allocations, 0);
}

// As a horde forming its line: one more routine joins each frame and all of them keep waiting.
class PileUp : public Component {
protected:
    Routine Wait()
    {
        for (;;) co_await NextFrame();
    }
    void Update() override { StartRoutine(Wait()); }
};

TEST(RoutineFrames, RoutinesThatPileUpAllocateInGrowingBlocksNotOneEach)
{
    World world;
    world.CreateObject("pile").AddComponent<PileUp>();
    world.StepFrames(16, 1.0 / 60.0);
    long allocations = 0;
    {
        testing_support::AllocationCounter counter;
        world.StepFrames(1000, 1.0 / 60.0);
        allocations = counter.Count();
    }
    // Frames a block doubling as it goes, and the scheduler's list growing the same way: a few
    // dozen at most, against one per routine.
    EXPECT_LT(allocations, 40);
}

Routine NeverStarted() { co_await NextFrame(); }

// A routine made and never started holds its frame past the last World; releasing the cached
// frames then must not free the memory under it (the sanitizer build sees a use after free).
TEST(RoutineFrames, AFrameOutlivingEveryWorldKeepsItsMemory)
{
    std::optional<Routine> kept;
    {
        World world;
        kept.emplace(NeverStarted());
    }
    kept.reset();
    World next;
    next.CreateObject("starter").AddComponent<Starter>();
    next.StepFrames(3, 1.0 / 60.0);
}

} // namespace
