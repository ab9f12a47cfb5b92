// Runs in a program of its own: it replaces the global allocator to count allocations.
// The World's own bookkeeping of a frame in which pooled objects come and go, start for the first
// time and are destroyed must take nothing from the heap once its lists have grown.
#include "alloc/CountingAllocator.h"

#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {

constexpr double Frame = 1.0 / 60.0;

class Part : public Component {
public:
    int updates = 0;
    int starts = 0;

protected:
    void Start() override { ++starts; }
    void Update() override { ++updates; }
};

// A root with two children, one with a child of its own, a Part on each; built inactive, as a
// pool makes its objects.
GameObject& BuildInactiveTree(World& world)
{
    return world.CreateObject("tree", nullptr, [&world](GameObject& root) {
        root.AddComponent<Part>();
        GameObject& left = world.CreateObject("left", &root.transform());
        left.AddComponent<Part>();
        world.CreateObject("leaf", &left.transform()).AddComponent<Part>();
        world.CreateObject("right", &root.transform()).AddComponent<Part>();
        root.SetActive(false);
    });
}

// One frame of a pool at work: the first half of the trees switched on and a component of each
// switched off, the second half switched off, end-of-frame work queued.
void PoolFrame(World& world, const std::vector<GameObject*>& trees, bool firstHalfOn, int& endOfFrameRuns)
{
    for (std::size_t i = 0; i < trees.size(); ++i) {
        const bool on = (i < trees.size() / 2) == firstHalfOn;
        trees[i]->SetActive(on);
        trees[i]->GetComponent<Part>()->SetEnabled(!on);
    }
    world.RunAtEndOfFrame([&endOfFrameRuns] { ++endOfFrameRuns; });
    world.Step(Frame);
}

TEST(WorldAllocation, PooledObjectsSwitchedOnAndOffAllocateNothingOnceWarm)
{
    World world;
    std::vector<GameObject*> trees;
    for (int i = 0; i < 40; ++i) trees.push_back(&BuildInactiveTree(world));
    int endOfFrameRuns = 0;
    for (int frame = 0; frame < 8; ++frame) PoolFrame(world, trees, frame % 2 == 0, endOfFrameRuns);

    long allocations = -1;
    {
        testing_support::AllocationCounter counter;
        for (int frame = 0; frame < 60; ++frame) PoolFrame(world, trees, frame % 2 == 0, endOfFrameRuns);
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(endOfFrameRuns, 68);
    EXPECT_GT(trees.back()->transform().Children()[0]->gameObject().GetComponent<Part>()->updates, 0);
}

TEST(WorldAllocation, StartingAndDestroyingHierarchiesAllocatesNothingOnceWarm)
{
    World world;
    long allocations = 0;
    std::vector<GameObject*> trees;
    for (int round = 0; round < 6; ++round) {
        trees.clear();
        for (int i = 0; i < 30; ++i) trees.push_back(&BuildInactiveTree(world));
        // Warm-up rounds grow the lists; the later ones are counted.
        const bool counted = round >= 3;
        testing_support::AllocationCounter counter;
        for (GameObject* tree : trees) tree->SetActive(true); // first enabling: Start is pending
        world.Step(Frame);
        // A child and a whole tree go with the same flush, the child's parent later.
        for (std::size_t i = 0; i < trees.size(); ++i)
            world.Destroy(i % 2 == 0 ? *trees[i] : trees[i]->transform().Children()[0]->gameObject());
        world.Step(Frame);
        for (std::size_t i = 1; i < trees.size(); i += 2) world.Destroy(*trees[i]);
        world.Step(Frame);
        if (counted) allocations += counter.Count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(world.ObjectCount(), 0u);
}

} // namespace
