#include "support/WorldFixture.h"

#include "engine/core/World.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Sets a flag when destroyed: shows that a stopped routine's locals are cleaned up.
struct Cleanup {
    bool* flag;
    ~Cleanup() { *flag = true; }
};

class Host : public Component {
public:
    std::vector<std::string> steps;
    bool cleaned = false;
    RoutineHandle handle;

    Routine Immediate()
    {
        steps.push_back("first");
        co_return;
    }
    Routine Waits(float seconds, bool realtime)
    {
        Cleanup c{&cleaned};
        steps.push_back("before");
        if (realtime)
            co_await WaitForSecondsRealtime(seconds);
        else
            co_await WaitForSeconds(seconds);
        steps.push_back("after");
    }
    Routine Frames()
    {
        for (int i = 0; i < 3; ++i) {
            steps.push_back("frame" + std::to_string(i));
            co_await NextFrame();
        }
    }
    Routine StopsItself()
    {
        Cleanup c{&cleaned};
        co_await NextFrame(); // the handle is stored once the first step has returned
        steps.push_back("step");
        StopRoutine(handle); // from inside its own step
        steps.push_back("step finished");
        co_await NextFrame();
        steps.push_back("resumed");
    }
    Routine DisablesOwner()
    {
        steps.push_back("step");
        gameObject().SetActive(false);
        steps.push_back("step finished");
        co_await NextFrame();
        steps.push_back("resumed");
    }
};

class RoutineTest : public testing_support::WorldFixture {
protected:
    Host& host() { return *_host; }
    void SetUp() override
    {
        WorldFixture::SetUp();
        _host = &world->CreateObject("host").AddComponent<Host>();
    }

private:
    Host* _host = nullptr;
};

TEST_F(RoutineTest, FirstStepRunsInsideStartAndHandleReportsEndedWhenItEndedThere)
{
    RoutineHandle h = host().StartRoutine(host().Immediate());
    EXPECT_EQ(host().steps, (std::vector<std::string>{"first"}));
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(RoutineTest, NextFrameResumesOncePerFrame)
{
    RoutineHandle h = host().StartRoutine(host().Frames());
    EXPECT_EQ(host().steps.size(), 1u);
    Step();
    EXPECT_EQ(host().steps.size(), 2u);
    Step(2);
    EXPECT_EQ(host().steps, (std::vector<std::string>{"frame0", "frame1", "frame2"}));
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(RoutineTest, GameTimeWaitsFreezeAtTimeScaleZeroWhileRealTimeWaitsGoOn)
{
    struct Case {
        bool realtime;
        bool expectDone;
    } cases[] = {{false, false}, {true, true}};
    for (const Case& c : cases) {
        host().steps.clear();
        world->time().timeScale = 0;
        RoutineHandle h = host().StartRoutine(host().Waits(0.5f, c.realtime));
        Step(60, 1.0 / 60.0);
        EXPECT_EQ(!h.IsRunning(), c.expectDone) << (c.realtime ? "real time" : "game time");
        world->time().timeScale = 1;
        Step(60, 1.0 / 60.0);
        EXPECT_FALSE(h.IsRunning());
        EXPECT_EQ(host().steps.back(), "after");
    }
}

TEST_F(RoutineTest, GameTimeWaitEndsOnTheFrameThatReachesIt)
{
    RoutineHandle h = host().StartRoutine(host().Waits(0.25f, false));
    Step(1, 0.125);
    EXPECT_TRUE(h.IsRunning());
    Step(1, 0.125);
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(RoutineTest, StoppingRunsCleanupAndNeverResumes)
{
    RoutineHandle h = host().StartRoutine(host().Waits(1.0f, false));
    host().StopRoutine(h);
    EXPECT_TRUE(host().cleaned);
    EXPECT_FALSE(h.IsRunning());
    Step(120);
    EXPECT_EQ(host().steps, (std::vector<std::string>{"before"}));
}

TEST_F(RoutineTest, StoppedFromInsideItsOwnStepFinishesTheStepAndNeverResumes)
{
    host().handle = host().StartRoutine(host().StopsItself());
    Step();
    EXPECT_EQ(host().steps, (std::vector<std::string>{"step", "step finished"}));
    EXPECT_TRUE(host().cleaned);
    EXPECT_FALSE(host().handle.IsRunning());
    Step(3);
    EXPECT_EQ(host().steps.size(), 2u);
}

TEST_F(RoutineTest, DisablingTheOwnerStopsItsRoutinesEvenFromInsideAStep)
{
    RoutineHandle h = host().StartRoutine(host().DisablesOwner());
    EXPECT_FALSE(h.IsRunning());
    host().gameObject().SetActive(true);
    Step(3);
    EXPECT_EQ(host().steps, (std::vector<std::string>{"step", "step finished"}));
}

// More owners than the scheduler keeps count buckets for, so owners share buckets: disabling any
// of them stops exactly its own routines, whether its bucket-mates' routines still run, ended by
// themselves or were stopped before.
TEST_F(RoutineTest, DisablingStopsExactlyTheOwnersRoutinesAmongThousands)
{
    struct Owner : Component {
        Routine Long() { co_await WaitForSeconds(100.0f); }
        Routine Short() { co_await NextFrame(); }
    };
    constexpr int Count = 6000;
    std::vector<Owner*> owners;
    std::vector<RoutineHandle> longs;
    for (int i = 0; i < Count; ++i) {
        Owner& o = world->CreateObject("owner").AddComponent<Owner>();
        owners.push_back(&o);
        longs.push_back(o.StartRoutine(o.Long()));
        if (i % 3 == 0) o.StartRoutine(o.Short()); // ends at the next frame
    }
    Step(2);
    for (int i = 0; i < Count; i += 2) owners[i]->SetEnabled(false);
    for (int i = 1; i < Count; i += 4) owners[i]->StopRoutine(longs[i]);
    for (int i = 0; i < Count; ++i) {
        const bool stopped = i % 2 == 0 || i % 4 == 1;
        ASSERT_EQ(longs[i].IsRunning(), !stopped) << "owner " << i;
    }
    EXPECT_EQ(world->Routines().Count(), static_cast<std::size_t>(Count / 4));
    // The rest still stop when their owners go.
    for (int i = 3; i < Count; i += 4) owners[i]->SetEnabled(false);
    EXPECT_EQ(world->Routines().Count(), 0u);
}

// An owner with hundreds of routines, some of them stopped one by one: disabling it still stops
// every one left (256 of them, a count that wraps a byte).
TEST_F(RoutineTest, DisablingStopsTheRestOfAnOwnersHundredsOfRoutines)
{
    struct Owner : Component {
        Routine Long() { co_await WaitForSeconds(100.0f); }
    };
    Owner& owner = world->CreateObject("owner").AddComponent<Owner>();
    std::vector<RoutineHandle> handles;
    for (int i = 0; i < 266; ++i) handles.push_back(owner.StartRoutine(owner.Long()));
    for (std::size_t i = 0; i < 10; ++i) owner.StopRoutine(handles[i]);
    EXPECT_EQ(world->Routines().Count(), 256u);
    owner.SetEnabled(false);
    EXPECT_EQ(world->Routines().Count(), 0u);
    for (const RoutineHandle& h : handles) EXPECT_FALSE(h.IsRunning());
}

// Disabling an owner ends its routines in the order they started, also when a routine's cleanup
// stops another of them on the way.
TEST_F(RoutineTest, DisablingEndsTheOwnersRoutinesInStartOrderWhateverTheirCleanupsStop)
{
    struct Owner : Component {
        struct Noted {
            Owner* owner;
            std::string name;
            std::function<void()> atEnd;
            ~Noted()
            {
                owner->ended.push_back(name);
                if (atEnd) atEnd();
            }
        };
        std::vector<std::string> ended;
        Routine Long(std::string name, std::function<void()> atEnd)
        {
            Noted noted{this, std::move(name), std::move(atEnd)};
            co_await WaitForSeconds(100.0f);
        }
    };
    Owner& owner = world->CreateObject("owner").AddComponent<Owner>();
    Owner& other = world->CreateObject("other").AddComponent<Owner>();
    RoutineHandle second;
    owner.StartRoutine(owner.Long("first", [&] { owner.StopRoutine(second); }));
    other.StartRoutine(other.Long("other's", {}));
    second = owner.StartRoutine(owner.Long("second", {}));
    owner.StartRoutine(owner.Long("third", {}));
    owner.SetEnabled(false);
    EXPECT_EQ(owner.ended, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_TRUE(other.ended.empty());
    EXPECT_EQ(world->Routines().Count(), 1u);
}

TEST_F(RoutineTest, DestroyingTheOwnerRunsCleanup)
{
    bool cleaned = false;
    struct Owner : Component {
        bool* flag;
        Routine Long()
        {
            Cleanup c{flag};
            co_await WaitForSeconds(5.0f);
        }
    };
    auto& owner = world->CreateObject("owner").AddComponent<Owner>();
    owner.flag = &cleaned;
    RoutineHandle h = owner.StartRoutine(owner.Long());
    world->Destroy(owner.gameObject());
    Step();
    EXPECT_TRUE(cleaned);
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(RoutineTest, StartingOnAnInactiveComponentIsRefusedWithAWarning)
{
    host().gameObject().SetActive(false);
    RoutineHandle h = host().StartRoutine(host().Immediate());
    EXPECT_FALSE(h.IsRunning());
    EXPECT_TRUE(host().steps.empty());
    EXPECT_TRUE(Logged("inactive", LogLevel::Warning));
}

TEST_F(RoutineTest, WaitUntilAndWaitForRoutine)
{
    bool flag = false;
    RoutineHandle waiter;
    struct Chain : Component {
        std::vector<std::string>* out;
        bool* flag;
        Routine Inner()
        {
            co_await WaitUntil([this] { return *flag; });
            out->push_back("inner done");
        }
        Routine Outer()
        {
            co_await WaitForRoutine(StartRoutine(Inner()));
            out->push_back("outer done");
        }
    };
    auto& chain = world->CreateObject("chain").AddComponent<Chain>();
    chain.out = &host().steps;
    chain.flag = &flag;
    waiter = chain.StartRoutine(chain.Outer());
    Step(5);
    EXPECT_TRUE(host().steps.empty());
    flag = true;
    Step(3);
    EXPECT_EQ(host().steps, (std::vector<std::string>{"inner done", "outer done"}));
    EXPECT_FALSE(waiter.IsRunning());
}

} // namespace

namespace {

enum class WaitOn { GameTime, RealTime, NextFrame };

// Starts a routine from its own Update on the first frame, as a button handler would.
class StartsInUpdate : public Component {
public:
    WaitOn kind = WaitOn::NextFrame;
    std::vector<std::int64_t> resumedOnFrames;
    Routine WaitNoTime()
    {
        if (kind == WaitOn::GameTime) co_await WaitForSeconds(0);
        if (kind == WaitOn::RealTime) co_await WaitForSecondsRealtime(0);
        if (kind == WaitOn::NextFrame) co_await NextFrame();
        resumedOnFrames.push_back(world().time().frameCount);
    }
    void Update() override
    {
        if (world().time().frameCount == 1) StartRoutine(WaitNoTime());
    }
};

// Also a wait of no time at all, whose deadline has already come when the frame's routines step.
TEST_F(RoutineTest, ARoutineStartedDuringAFrameResumesOnTheNextFrame)
{
    const struct Case {
        const char* name;
        WaitOn kind;
    } cases[] = {
        {"next frame", WaitOn::NextFrame},
        {"no game time", WaitOn::GameTime},
        {"no real time", WaitOn::RealTime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World own;
        auto& starter = own.CreateObject("c").AddComponent<StartsInUpdate>();
        starter.kind = c.kind;
        own.StepFrames(3, 1.0 / 64.0);
        EXPECT_EQ(starter.resumedOnFrames, (std::vector<std::int64_t>{2}));
    }
}

// Routines due in one step resume in the order they were started, whatever their deadlines, kinds
// of wait, or the routines stopped and started before them.
TEST_F(RoutineTest, DueRoutinesResumeInStartOrderWhateverTheirDeadlines)
{
    struct Owner : Component {
        std::vector<int> resumed;
        Routine After(int name, float seconds, bool realtime)
        {
            if (realtime)
                co_await WaitForSecondsRealtime(seconds);
            else
                co_await WaitForSeconds(seconds);
            resumed.push_back(name);
        }
        Routine Next(int name)
        {
            co_await NextFrame();
            resumed.push_back(name);
        }
    };
    auto& owner = world->CreateObject("owner").AddComponent<Owner>();
    std::vector<RoutineHandle> stopped;
    for (int i = 0; i < 40; ++i) {
        if (i % 7 == 3)
            owner.StartRoutine(owner.Next(i));
        else
            owner.StartRoutine(owner.After(i, 0.3f - 0.007f * static_cast<float>(i), i % 5 == 0));
        if (i % 9 == 4) stopped.push_back(owner.StartRoutine(owner.After(100 + i, 0.1f, false)));
    }
    for (RoutineHandle& h : stopped) owner.StopRoutine(h);
    Step(1, 1.0 / 3.0); // the longest frame the clock takes
    std::vector<int> expected(40);
    for (int i = 0; i < 40; ++i) expected[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(owner.resumed, expected);
    EXPECT_EQ(world->Routines().Count(), 0u);
}

// Thousands of deadlines, a third of them stopped on the way (from outside or by a routine that
// resumed just before in the same step): each of the others resumes on the first frame whose clock
// has reached its deadline, and a stopped one never does.
TEST_F(RoutineTest, EachDeadlineEndsOnTheFirstFrameThatReachesItAmongThousands)
{
    constexpr double Frame = 1.0 / 64.0; // exact clocks
    static constexpr std::size_t Count = 3000;
    struct Owner : Component {
        std::vector<std::int64_t> resumedOn = std::vector<std::int64_t>(Count, -1);
        std::vector<RoutineHandle> handles = std::vector<RoutineHandle>(Count);
        Routine After(int name, float seconds, int stops)
        {
            co_await WaitForSeconds(seconds);
            resumedOn[static_cast<std::size_t>(name)] = world().time().frameCount;
            if (stops >= 0) StopRoutine(handles[static_cast<std::size_t>(stops)]);
        }
    };
    auto& owner = world->CreateObject("owner").AddComponent<Owner>();
    // The first frame whose clock reaches a wait started at time 0.
    const auto dueFrame = [&](float seconds) {
        std::int64_t frame = 1;
        while (static_cast<double>(frame) * Frame < static_cast<double>(seconds)) ++frame;
        return frame;
    };
    std::vector<float> seconds(Count);
    std::uint32_t random = 12345;
    for (float& s : seconds) {
        random = random * 1664525u + 1013904223u;
        s = static_cast<float>(random >> 8) / 16777216.0f * 2.0f;
    }
    std::vector<bool> stopped(Count, false);
    for (std::size_t i = 0; i < Count; ++i) {
        // Every sixth stops the next one: it is still waiting unless its own deadline came first.
        const bool stops = i % 6 == 0 && i + 1 < Count;
        if (stops) stopped[i + 1] = dueFrame(seconds[i + 1]) >= dueFrame(seconds[i]);
        const int next = stops ? static_cast<int>(i + 1) : -1;
        owner.handles[i] = owner.StartRoutine(owner.After(static_cast<int>(i), seconds[i], next));
    }
    for (std::size_t i = 2; i < Count; i += 6) {
        owner.StopRoutine(owner.handles[i]);
        stopped[i] = true;
    }
    Step(200, Frame);
    for (std::size_t i = 0; i < Count; ++i)
        ASSERT_EQ(owner.resumedOn[i], stopped[i] ? -1 : dueFrame(seconds[i]))
            << "routine " << i << " waiting " << seconds[i];
    EXPECT_EQ(world->Routines().Count(), 0u);
}

} // namespace

namespace {

// Records the frame of its own World on which its one wait ended.
class Waiter : public Component {
public:
    std::int64_t resumedOnFrame = -1;
    Routine Wait(WaitOn kind)
    {
        if (kind == WaitOn::GameTime) co_await WaitForSeconds(0.5f);
        if (kind == WaitOn::RealTime) co_await WaitForSecondsRealtime(0.5f);
        if (kind == WaitOn::NextFrame) co_await NextFrame();
        resumedOnFrame = world().time().frameCount;
    }
};

TEST(RoutineClock, EachWorldResumesItsRoutinesOnItsOwnClock)
{
    // Frames of 1/64 s keep the clocks exact: 0.5 s is 32 frames.
    constexpr double Frame = 1.0 / 64.0;
    struct Case {
        const char* name;
        WaitOn kind;
        std::int64_t framesWaited;
    } cases[] = {
        {"game time", WaitOn::GameTime, 32},
        {"real time", WaitOn::RealTime, 32},
        {"next frame", WaitOn::NextFrame, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World older;
        World newer; // the current World from here on
        older.StepFrames(64, Frame);
        newer.StepFrames(640, Frame);
        auto& inOlder = older.CreateObject("waiter").AddComponent<Waiter>();
        auto& inNewer = newer.CreateObject("waiter").AddComponent<Waiter>();
        const RoutineHandle olderWait = inOlder.StartRoutine(inOlder.Wait(c.kind));
        const RoutineHandle newerWait = inNewer.StartRoutine(inNewer.Wait(c.kind));
        for (int i = 0; i < 64; ++i) {
            older.Step(Frame);
            newer.Step(Frame);
        }
        EXPECT_EQ(inOlder.resumedOnFrame, 64 + c.framesWaited);
        EXPECT_EQ(inNewer.resumedOnFrame, 640 + c.framesWaited);
        EXPECT_FALSE(olderWait.IsRunning());
        EXPECT_FALSE(newerWait.IsRunning());
    }
}

} // namespace
