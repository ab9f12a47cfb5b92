/*
 * Follows asset requests from the call to the release. Templates are registered as builder
 * functions under a key; Assets turns a key into a load or an instance and hands back a handle
 * that reports pending, succeeded or failed. Requests normally complete in the next Step, before
 * that frame's updates, unless completing inside the call is switched on or a per-key delay
 * applies. Copies of a handle share one operation, so releasing one invalidates the others, and a
 * handle counts as outstanding until released. Released instances go at the end of the frame,
 * which is why many tests call Step before counting objects.
 */
#include "support/WorldFixture.h"

#include "engine/assets/Assets.h"
#include "engine/core/World.h"

#include <string>
#include <unordered_map>
#include <vector>

using namespace engine;

namespace {

const AssetKey MemberKey("squad/member");
const AssetKey EnemyKey("enemy/grunt");

// Sits on a template's root: remembers what its Awake could see of the instance.
struct Probe : Component {
    bool sawChild = false;
    bool sawSibling = false;
    Vector3 positionAtAwake;
    int awakeCount = 0;

protected:
    void Awake() override;
};

struct Sibling : Component {};

// Defined outside the struct because it names Sibling, which is declared after Probe.
void Probe::Awake()
{
    ++awakeCount;
    sawChild = transform().Find("Gun") != nullptr;
    sawSibling = gameObject().GetComponent<Sibling>() != nullptr;
    positionAtAwake = transform().GetPosition();
}

// The probe is added first, before the child and the sibling exist. Its flags can therefore be
// true only if Awake waits until the whole builder has run.
void BuildMember(GameObject& root)
{
    root.AddComponent<Probe>();
    root.transform().localPosition = {0, 0, 5}; // the template's own placement
    root.world().CreateObject("Gun", &root.transform());
    root.AddComponent<Sibling>();
}

class AssetsTest : public testing_support::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // The library is reached through static calls and not through the world, so registrations
        // would carry over from one test to the next unless cleared.
        TemplateLibrary::Clear();
        TemplateLibrary::Register(MemberKey, BuildMember, "Member");
        // Registered with an empty builder and no name; the tests use this key for counting
        // handles and for the leak report, not to inspect the object.
        TemplateLibrary::Register(EnemyKey, {});
    }
    void TearDown() override
    {
        WorldFixture::TearDown();
        TemplateLibrary::Clear();
    }
    // Looked up on each call, so it follows the fixture when a test replaces its world.
    Assets& assets() { return world->System<Assets>(); }
    // Looks at root objects alone, so an instance made under a parent is not counted.
    std::size_t Count(std::string_view name) const
    {
        std::size_t n = 0;
        for (GameObject* root : world->RootObjects())
            if (root->name == name) ++n;
        return n;
    }
};

bool Near(Vector3 a, Vector3 b) { return Distance(a, b) < 1e-4f; }

TEST_F(AssetsTest, OperationsCompleteNextFrameByDefaultAndInsideTheCallWhenTold)
{
    for (bool inside : {false, true}) {
        SCOPED_TRACE(inside ? "inside the call" : "next frame");
        assets().SetCompleteInsideCall(inside);
        LoadHandle load = assets().LoadTemplateAsync(MemberKey);
        InstantiateHandle made = assets().InstantiateAsync(MemberKey);
        EXPECT_EQ(load.IsDone(), inside);
        EXPECT_EQ(made.IsDone(), inside);
        EXPECT_EQ(Count("Member"), inside ? 1u : 0u);
        EXPECT_EQ(made.Status(), inside ? AssetStatus::Succeeded : AssetStatus::Pending);
        Step();
        EXPECT_TRUE(load.Succeeded());
        EXPECT_TRUE(made.Succeeded());
        EXPECT_EQ(load.Result().Name(), "Member");
        ASSERT_NE(made.Result(), nullptr);
        EXPECT_EQ(made.Result()->name, "Member");
        load.Release();
        made.Release();
        // Destruction is deferred, so this frame is needed before the count falls to 0 and the
        // second pass starts with no leftover instance.
        Step();
        EXPECT_EQ(Count("Member"), 0u);
    }
}

// Asks for an instance in the Update of frame 2 and notes the first Update that sees it done.
struct Requester : Component {
    InstantiateHandle handle;
    std::int64_t doneSeenAt = -1;

protected:
    void Update() override
    {
        const std::int64_t frame = world().time().frameCount;
        if (frame == 2) handle = world().System<Assets>().InstantiateAsync(MemberKey);
        // An empty handle reports itself as done, so without the IsValid check a frame before the
        // request would be recorded.
        if (doneSeenAt < 0 && handle.IsValid() && handle.IsDone()) doneSeenAt = frame;
    }
};

TEST_F(AssetsTest, RequestMadeDuringAFrameCompletesBeforeTheUpdatesOfTheNextFrame)
{
    Requester& r = world->CreateObject("requester").AddComponent<Requester>();
    Step(4);
    // The request is made in the Update of frame 2. Seeing it done in the Update of frame 3 proves
    // it completed earlier in that frame; completing after the updates would give 4.
    EXPECT_EQ(r.doneSeenAt, 3);
    r.handle.Release();
}

struct Waiter : Component {
    AssetKey key;
    LoadHandle handle;
    std::int64_t resumedAt = -1;

    // Reads key when it runs, so key must be set before the routine starts. The handle is kept in
    // a member so that the test can watch and release it.
    Routine Load()
    {
        handle = world().System<Assets>().LoadTemplateAsync(key);
        co_await WaitFor(handle);
        resumedAt = world().time().frameCount;
    }
};

TEST_F(AssetsTest, RoutineWaitingForALoadResumesOnTheFrameItCompletes)
{
    struct Case {
        const char* name;
        bool inside;
        int delayFrames; // per-key delay; it wins over completing inside the call
        std::int64_t expectedFrame;
    } cases[] = {
        {"default", false, 0, 1},
        {"delayed three frames", false, 3, 3},
        {"delayed, inside-call switch on", true, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.reset(); // the old World goes first, so the new one is the current one
        world = std::make_unique<World>();
        assets().SetCompleteInsideCall(c.inside);
        // The switch and the delay are set again in each pass because the pass has a new world,
        // and with it a new Assets.
        assets().SetLoadDelayFrames(MemberKey, c.delayFrames);
        Waiter& w = world->CreateObject("waiter").AddComponent<Waiter>();
        w.key = MemberKey;
        w.StartRoutine(w.Load());
        // Checks that nothing arrives early: with a delay of 3, frames 1 and 2 must still be
        // pending and the Step after the loop is frame 3. With an expected frame of 1 the loop
        // does not run.
        for (std::int64_t f = 1; f < c.expectedFrame; ++f) {
            Step();
            EXPECT_FALSE(w.handle.IsDone()) << "frame " << f;
        }
        Step();
        EXPECT_TRUE(w.handle.Succeeded());
        EXPECT_EQ(w.resumedAt, c.expectedFrame);
        w.handle.Release();
    }
}

TEST_F(AssetsTest, InstanceIsBuiltWholeAtTheRequestedPoseUnderTheParentBeforeAwake)
{
    GameObject& squad = world->CreateObject("squad");
    // Shifted and turned so that world and local poses differ. The template's local (0, 0, 5) ends
    // up at world (15, 0, 0), because the parent's +z points along the world's +x.
    squad.transform().SetPositionAndRotation({10, 0, 0}, Quaternion::Euler(0, 90, 0));
    const Vector3 position{1, 2, 3};
    const Quaternion rotation = Quaternion::Euler(0, 45, 0);

    InstantiateHandle posed = assets().InstantiateAsync(MemberKey, position, rotation, &squad.transform());
    InstantiateHandle local = assets().InstantiateAsync(MemberKey, &squad.transform());
    Step();

    GameObject* a = posed.Result();
    GameObject* b = local.Result();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    for (GameObject* o : {a, b}) {
        EXPECT_EQ(o->transform().Parent(), &squad.transform());
        const Probe* p = o->GetComponent<Probe>();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->awakeCount, 1);
        EXPECT_TRUE(p->sawChild);
        EXPECT_TRUE(p->sawSibling);
        // Awake must already see the final world position, so both the parent and the pose have to
        // be applied before it runs.
        EXPECT_TRUE(Near(p->positionAtAwake, o->transform().GetPosition()));
    }
    // The requested pose is in world space even with a parent, while the overload without a pose
    // keeps the template's own local placement.
    EXPECT_TRUE(Near(a->transform().GetPosition(), position));
    EXPECT_LT(Angle(a->transform().GetRotation(), rotation), 0.05f);
    EXPECT_TRUE(Near(b->transform().localPosition, {0, 0, 5}));
    posed.Release();
    local.Release();
}

TEST_F(AssetsTest, LoadedTemplateMakesCopiesSynchronouslyAndOutlivesItsHandle)
{
    assets().SetCompleteInsideCall(true);
    LoadHandle load = assets().LoadTemplateAsync(MemberKey);
    const Template t = load.Result();
    ASSERT_TRUE(t);
    EXPECT_EQ(t.Key(), MemberKey);
    // The template was copied out beforehand, because a released handle no longer gives one; the
    // copy stays usable for the calls below.
    load.Release();
    EXPECT_FALSE(load.Result()) << "a released handle gives no template";

    GameObject& holder = world->CreateObject("holder");
    GameObject* kept = assets().Instantiate(t, &holder.transform());
    GameObject* posed = assets().Instantiate(t, {4, 0, 0}, Quaternion(), nullptr);
    ASSERT_TRUE(kept && posed);
    EXPECT_EQ(kept->transform().Parent(), &holder.transform());
    EXPECT_TRUE(Near(kept->transform().localPosition, {0, 0, 5}));
    EXPECT_TRUE(Near(posed->transform().GetPosition(), {4, 0, 0}));
    EXPECT_TRUE(posed->GetComponent<Probe>()->sawChild);
    EXPECT_FALSE(assets().ReleaseInstance(*kept)) << "copies are not owned by a handle";
    EXPECT_EQ(assets().OutstandingHandles(), 0u);

    EXPECT_EQ(assets().Instantiate(Template(), nullptr), nullptr);
    EXPECT_TRUE(Logged("empty template", LogLevel::Error));
}

TEST_F(AssetsTest, ReleasingInFlightMeansTheObjectIsNeverMade)
{
    struct Case {
        const char* name;
        int delayFrames;
        // In the second case the release comes after two of the three delay frames, when the
        // operation is under way but nothing has been made.
        int framesBeforeRelease;
    } cases[] = {{"at once", 0, 0}, {"while arriving late", 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        assets().SetLoadDelayFrames(MemberKey, c.delayFrames);
        InstantiateHandle h = assets().InstantiateAsync(MemberKey);
        bool called = false;
        h.OnCompleted([&called](const InstantiateHandle&) { called = true; });
        Step(c.framesBeforeRelease);
        h.Release();
        EXPECT_FALSE(h.IsValid());
        EXPECT_TRUE(h.IsDone()) << "a routine waiting for it must not hang";
        EXPECT_FALSE(h.Succeeded());
        // Long enough to pass the three-frame delay, so an operation that was not really cancelled
        // would show up as an object or a handler call.
        Step(5);
        EXPECT_EQ(Count("Member"), 0u);
        EXPECT_EQ(h.Result(), nullptr);
        EXPECT_FALSE(called);
        EXPECT_EQ(assets().OutstandingHandles(), 0u);
        EXPECT_EQ(assets().PendingOperations(), 0u);
    }
}

// Releases its handle in Update and notes whether the object was still there right after.
struct Releaser : Component {
    InstantiateHandle handle;
    Ref<GameObject> made;
    bool aliveAfterRelease = false;

protected:
    void Update() override
    {
        // Also keeps later frames from releasing again, since the handle is no longer valid after
        // the first release.
        if (!handle.IsValid() || !handle.IsDone()) return;
        // Taken before the release, because afterwards the handle gives no result. The Ref turns
        // false by itself once the object is destroyed.
        made = handle.ResultRef();
        handle.Release();
        aliveAfterRelease = static_cast<bool>(made);
    }
};

TEST_F(AssetsTest, ReleasingAfterArrivalDestroysTheObjectAtTheEndOfThatFrame)
{
    Releaser& r = world->CreateObject("releaser").AddComponent<Releaser>();
    r.handle = assets().InstantiateAsync(MemberKey);
    Step();
    EXPECT_TRUE(r.aliveAfterRelease) << "destruction is deferred to the end of the frame";
    EXPECT_FALSE(r.made);
    EXPECT_EQ(Count("Member"), 0u);
    EXPECT_EQ(assets().OutstandingHandles(), 0u);
}

TEST_F(AssetsTest, ReleaseInstanceReleasesTheHandleThatMadeIt)
{
    assets().SetCompleteInsideCall(true);
    InstantiateHandle h = assets().InstantiateAsync(MemberKey);
    Ref<GameObject> made = h.ResultRef();
    ASSERT_TRUE(made);
    EXPECT_TRUE(assets().ReleaseInstance(*made));
    EXPECT_FALSE(h.IsValid());
    // The object still exists because no frame has ended since the release, so dereferencing it
    // again is valid.
    EXPECT_FALSE(assets().ReleaseInstance(*made)) << "its handle is already released";
    Step();
    EXPECT_FALSE(made);
    EXPECT_EQ(assets().OutstandingHandles(), 0u);
}

TEST_F(AssetsTest, OutstandingHandlesAreCountedPerKeyUntilReleased)
{
    // Storing load and instantiate handles as their common base keeps the link to the operation:
    // releasing these copies below brings the count down to 0.
    std::vector<AssetHandle> handles{assets().LoadTemplateAsync(MemberKey), assets().InstantiateAsync(MemberKey),
                                     assets().InstantiateAsync(EnemyKey), assets().LoadTemplateAsync(AssetKey("nope"))};
    EXPECT_EQ(assets().OutstandingHandles(), 4u);
    Step(); // arrival changes nothing: a done handle is outstanding until released, failed ones too
    EXPECT_EQ(assets().OutstandingHandles(MemberKey), 2u);
    EXPECT_EQ(assets().OutstandingHandles(EnemyKey), 1u);
    EXPECT_EQ(assets().OutstandingByKey(),
              (std::map<std::string, std::size_t>{{"enemy/grunt", 1}, {"nope", 1}, {"squad/member", 2}}));
    for (AssetHandle& h : handles) h.Release();
    EXPECT_EQ(assets().OutstandingHandles(), 0u);
    EXPECT_TRUE(assets().OutstandingByKey().empty());
}

TEST_F(AssetsTest, EmptyAndUnknownKeysFailWithAnErrorNamingTheKey)
{
    struct Case {
        const char* name;
        AssetKey key;
        std::string expected;
    } cases[] = {
        {"empty", AssetKey(), "\"\": the asset key is empty"},
        {"unknown", AssetKey("enemy/missing"), "\"enemy/missing\": no template is registered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the second case could match an error line left by the first.
        logLines.clear();
        LoadHandle load = assets().LoadTemplateAsync(c.key);
        InstantiateHandle made = assets().InstantiateAsync(c.key, {1, 0, 0}, Quaternion());
        Step();
        for (const AssetHandle* h : {static_cast<const AssetHandle*>(&load), static_cast<const AssetHandle*>(&made)}) {
            EXPECT_TRUE(h->IsDone());
            EXPECT_EQ(h->Status(), AssetStatus::Failed);
            EXPECT_NE(h->Error().find(c.expected), std::string::npos) << h->Error();
            EXPECT_TRUE(Logged(h->Error(), LogLevel::Error));
        }
        EXPECT_FALSE(load.Result());
        EXPECT_EQ(made.Result(), nullptr);
        // A failed request must not leave a partly built object behind.
        EXPECT_EQ(world->ObjectCount(), 0u);
        load.Release();
        made.Release();
    }
}

TEST_F(AssetsTest, ParentDestroyedBeforeArrivalFailsTheInstantiation)
{
    GameObject& holder = world->CreateObject("holder");
    InstantiateHandle h = assets().InstantiateAsync(MemberKey, &holder.transform());
    world->Destroy(holder);
    Step();
    // The parent was there at the request but is gone by the arrival. The operation fails instead
    // of placing the instance at the root, and the object count of 0 confirms that none was made.
    EXPECT_EQ(h.Status(), AssetStatus::Failed);
    EXPECT_NE(h.Error().find("parent was destroyed"), std::string::npos);
    EXPECT_EQ(world->ObjectCount(), 0u);
    h.Release();
}

TEST_F(AssetsTest, ReleasingTwiceWarnsAndDoesNothingMore)
{
    assets().SetCompleteInsideCall(true);
    InstantiateHandle h = assets().InstantiateAsync(MemberKey);
    InstantiateHandle copy = h;
    copy.Release();
    // The first release is silent whichever copy makes it. The warning belongs to the second one,
    // made through h on the same operation.
    EXPECT_FALSE(Logged("already released", LogLevel::Warning));
    h.Release();
    EXPECT_TRUE(Logged("\"squad/member\" was already released", LogLevel::Warning));
    Step();
    EXPECT_EQ(Count("Member"), 0u);
    EXPECT_EQ(assets().OutstandingHandles(), 0u);

    InstantiateHandle empty;
    EXPECT_TRUE(empty.IsDone());
    empty.Release();
    EXPECT_TRUE(Logged("empty handle", LogLevel::Warning));
}

TEST_F(AssetsTest, CopiesShareOneOperationAndCompareEqual)
{
    InstantiateHandle a = assets().InstantiateAsync(MemberKey);
    InstantiateHandle b = assets().InstantiateAsync(MemberKey);
    InstantiateHandle copy = a;
    EXPECT_TRUE(copy == a);
    // Equality goes by operation, not by key: both handles ask for the same template and still
    // differ.
    EXPECT_FALSE(b == a);
    // The hash has to agree with that equality, so that looking up a copy finds the entry stored
    // under the original.
    std::unordered_map<AssetHandle, int, AssetHandleHash> recorded{{a, 1}, {b, 2}};
    EXPECT_EQ(recorded.at(copy), 1);
    Step();
    EXPECT_EQ(copy.Result(), a.Result()) << "a copy sees the arrival";
    copy.Release();
    EXPECT_FALSE(a.IsValid());
    b.Release();
}

TEST_F(AssetsTest, CompletionHandlersRunOnceOnArrivalOrAtOnceWhenAlreadyDone)
{
    std::vector<std::string> calls;
    InstantiateHandle h = assets().InstantiateAsync(MemberKey);
    h.OnCompleted([&calls](const InstantiateHandle& done) {
        calls.push_back(done.Succeeded() && done.Result() ? "arrived" : "failed");
    });
    InstantiateHandle dropped = assets().InstantiateAsync(MemberKey);
    dropped.OnCompleted([&calls](const InstantiateHandle&) { calls.push_back("dropped"); });
    // Removes the handlers without cancelling the request, so the handle still needs its release
    // at the end.
    dropped.ClearCompletedHandlers();
    EXPECT_TRUE(calls.empty());
    // The second frame shows that a handler does not run again once the arrival has been reported.
    Step(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"arrived"}));
    h.OnCompleted([&calls](const InstantiateHandle&) { calls.push_back("late"); });
    // No Step lies between, so a handler added to a finished operation runs inside OnCompleted.
    EXPECT_EQ(calls.back(), "late");
    h.Release();
    dropped.Release();
}

TEST_F(AssetsTest, HandlerMayReleaseItsOwnHandleAndLaterHandlersAreSkipped)
{
    int later = 0;
    InstantiateHandle h = assets().InstantiateAsync(MemberKey);
    // The handler gets its own copy of the handle, and releasing it invalidates h as well. The
    // remaining handlers are then skipped, as they would be told of an instance already given up.
    h.OnCompleted([](InstantiateHandle done) { done.Release(); });
    h.OnCompleted([&later](const InstantiateHandle&) { ++later; });
    Step();
    EXPECT_EQ(later, 0);
    EXPECT_FALSE(h.IsValid());
    Step();
    EXPECT_EQ(Count("Member"), 0u);
    EXPECT_EQ(assets().OutstandingHandles(), 0u);
}

TEST_F(AssetsTest, HandlesOutliveTheirWorldWithoutDanglingAndLeaksAreReported)
{
    InstantiateHandle done = assets().InstantiateAsync(MemberKey);
    Step();
    InstantiateHandle inFlight = assets().InstantiateAsync(EnemyKey);
    world.reset();
    // Both the arrived handle and the pending one count as leaked, because arrival does not end
    // the need to release.
    EXPECT_TRUE(Logged("2 handle(s) never released", LogLevel::Warning));
    EXPECT_TRUE(Logged("\"enemy/grunt\"", LogLevel::Warning));
    EXPECT_EQ(done.Result(), nullptr);
    // The pending operation ends as done but not succeeded, so code that waits on IsDone does not
    // wait forever for a world that is gone.
    EXPECT_TRUE(inFlight.IsDone());
    EXPECT_FALSE(inFlight.Succeeded());
    // Releasing late is allowed once the world is gone, and the check below makes sure that it
    // does not log a double release.
    done.Release();
    inFlight.Release();
    EXPECT_FALSE(Logged("already released", LogLevel::Warning));
}

} // namespace
