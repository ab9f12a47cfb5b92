/*
 * Checks the order in which a World wakes, starts, updates, disables, destroys and frees its
 * objects, mostly by running frames and comparing the log that small components write. The
 * components append to a vector owned by the test, so calls from different objects land in one
 * sequence. Lifecycle tests take their World and Step from a fixture; the teardown, frame and
 * system tests make Worlds of their own. Adding a component to an active object runs Awake and
 * OnEnable before AddComponent returns, so what those two calls need must go through the
 * constructor or be set while the object is still being built or is inactive.
 */
#include "support/WorldFixture.h"

#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/MainThread.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Records every lifecycle call it gets, prefixed by its label.
class Recorder : public Component {
public:
    // The log is kept by reference, so recorders on different objects write to one sequence and a
    // test can compare their order. The label tells them apart.
    Recorder(std::vector<std::string>& log, std::string label) : _log(log), _label(std::move(label)) {}

    // Hooks let a test act from inside a lifecycle call; an empty one is skipped. Set on an object
    // already active, onAwake and onEnable come too late for the first call, because AddComponent
    // has made it by then.
    std::function<void(Recorder&)> onAwake;
    std::function<void(Recorder&)> onEnable;
    std::function<void(Recorder&)> onUpdate;

protected:
    void Awake() override
    {
        // The entry goes in before the hook runs, so whatever the hook triggers is logged after
        // its cause. If a's OnEnable hook switches the object off, the log reads "a.OnEnable",
        // "a.OnDisable".
        _log.push_back(_label + ".Awake");
        if (onAwake) onAwake(*this);
    }
    void OnEnable() override
    {
        _log.push_back(_label + ".OnEnable");
        if (onEnable) onEnable(*this);
    }
    void Start() override { _log.push_back(_label + ".Start"); }
    void Update() override
    {
        _log.push_back(_label + ".Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override { _log.push_back(_label + ".LateUpdate"); }
    void OnDisable() override { _log.push_back(_label + ".OnDisable"); }
    void OnDestroy() override { _log.push_back(_label + ".OnDestroy"); }

private:
    std::vector<std::string>& _log;
    std::string _label;
};

// A Recorder that differs only in its order: -100 puts it ahead of a plain Recorder in the start,
// update and late-update passes, whichever was created first. Being derived, it is also found by a
// lookup for Recorder.
class Early : public Recorder {
public:
    using Recorder::Recorder;
    int ExecutionOrder() const override { return -100; }
};

class WorldLifecycle : public testing_support::WorldFixture {
protected:
    std::vector<std::string> log;
    // Matches whole entries, label included, and gives 0 for one that never occurred. The cast
    // lets results be compared with plain int literals without mixing signed and unsigned.
    int Count(const std::string& entry) const { return static_cast<int>(std::count(log.begin(), log.end(), entry)); }
};

TEST_F(WorldLifecycle, CreationRunsAwakeAndEnableAtOnceThenStartBeforeFirstUpdate)
{
    GameObject& o = world->CreateObject("a");
    // Nothing has stepped yet, so the two entries checked next can only come from AddComponent
    // itself. Start is left to the frame.
    o.AddComponent<Recorder>(log, "a");
    EXPECT_EQ(log, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));
}

TEST_F(WorldLifecycle, TemplateBuildDefersAwakeUntilEveryComponentExists)
{
    world->CreateObject("root", nullptr, [&](GameObject& root) {
        root.AddComponent<Recorder>(log, "root");
        GameObject& child = world->CreateObject("child", &root.transform());
        child.AddComponent<Recorder>(log, "child");
        // Last act of the build callback: any Awake run during the build would stand before this
        // marker and take the front of the log.
        log.push_back("built");
    });
    // An assertion that stops the test here, because front() on an empty vector is undefined.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "built");
    EXPECT_EQ(Count("root.Awake"), 1);
    EXPECT_EQ(Count("child.Awake"), 1);
}

TEST_F(WorldLifecycle, ObjectDestroyedDuringItsOwnCreationIsNeverEnabledOrStarted)
{
    // The hook is attached inside the build callback, while Awake is still held back; once
    // CreateObject returns, Awake has already run and the object is marked for destruction.
    GameObject& o = world->CreateObject("duplicate", nullptr, [&](GameObject& root) {
        auto& r = root.AddComponent<Recorder>(log, "dup");
        r.onAwake = [](Recorder& self) { self.world().Destroy(self.gameObject()); };
    });
    Ref<GameObject> ref(&o);
    EXPECT_TRUE(ref); // still there until the end of the frame
    // Three frames rather than one, so that an Update or Start slipping through in a later frame
    // would also show in the log.
    Step(3);
    EXPECT_FALSE(ref);
    // OnDestroy comes because Awake had run. There is no OnDisable to match, since the component
    // was never enabled.
    EXPECT_EQ(log, (std::vector<std::string>{"dup.Awake", "dup.OnDestroy"}));
}

TEST_F(WorldLifecycle, DestructionTakesEffectAtTheEndOfTheFrame)
{
    GameObject& victim = world->CreateObject("victim");
    victim.AddComponent<Recorder>(log, "victim");
    Ref<GameObject> ref(&victim);
    GameObject& killer = world->CreateObject("killer");
    auto& k = killer.AddComponent<Recorder>(log, "killer");
    k.onUpdate = [&](Recorder&) {
        // The victim is reached through the Ref, which turns absent once the object is freed, so
        // the hook would do nothing in a later frame instead of using a dangling reference.
        if (ref) world->Destroy(*ref);
        EXPECT_TRUE(ref) << "a destroyed object stays until the frame ends";
    };
    Step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(Count("victim.OnDisable"), 1);
    EXPECT_EQ(Count("victim.OnDestroy"), 1);
    // The killer is the one object left; destroying another object from its Update does not affect
    // it.
    EXPECT_EQ(world->ObjectCount(), 1u);
}

TEST_F(WorldLifecycle, DestroyingAParentDestroysChildrenAndTheirRefsGoAbsent)
{
    GameObject& parent = world->CreateObject("p");
    GameObject& child = world->CreateObject("c", &parent.transform());
    auto& rc = child.AddComponent<Recorder>(log, "c");
    Ref<Recorder> compRef(&rc);
    Ref<GameObject> childRef(&child);
    world->Destroy(child); // child first, then the parent: both in one flush
    world->Destroy(parent);
    Step();
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(compRef);
    // The child is due for destruction twice, once by its own request and once through its parent,
    // yet must get a single OnDestroy.
    EXPECT_EQ(Count("c.OnDestroy"), 1);
    EXPECT_EQ(world->ObjectCount(), 0u);
}

TEST_F(WorldLifecycle, ComponentsCreatedDuringAFrameStartBeforeTheirFirstUpdateOnTheNextFrame)
{
    GameObject& spawner = world->CreateObject("spawner");
    auto& s = spawner.AddComponent<Recorder>(log, "spawner");
    bool spawned = false;
    s.onUpdate = [&](Recorder&) {
        // Spawns once only; without the flag the second frame would make another "late" object and
        // blur which Start belongs to which Update.
        if (spawned) return;
        spawned = true;
        world->CreateObject("late").AddComponent<Recorder>(log, "late");
    };
    Step();
    // The object was made in the middle of the Update pass, and that pass must not pick it up. Its
    // Start waits for the next frame too.
    EXPECT_EQ(Count("late.Update"), 0);
    EXPECT_EQ(Count("late.Start"), 0);
    Step();
    auto start = std::find(log.begin(), log.end(), "late.Start");
    auto update = std::find(log.begin(), log.end(), "late.Update");
    // Both entries must exist before their positions mean anything: a missing one would give
    // end(), and the comparison below could then pass by accident.
    ASSERT_NE(start, log.end());
    ASSERT_NE(update, log.end());
    EXPECT_LT(start, update);
}

TEST_F(WorldLifecycle, ActivationFollowsTheHierarchy)
{
    GameObject& parent = world->CreateObject("p");
    GameObject& child = world->CreateObject("c", &parent.transform());
    child.AddComponent<Recorder>(log, "c");
    log.clear();
    parent.SetActive(false);
    // The two flags part here: the child's own switch stays on while its parent's makes it
    // inactive, which is why switching the parent back on is enough to revive it.
    EXPECT_FALSE(child.ActiveInHierarchy());
    EXPECT_TRUE(child.ActiveSelf());
    // A whole frame while inactive must leave no trace. The final log holds only the disable and
    // the enable, with no Start or Update between them.
    Step();
    parent.SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"c.OnDisable", "c.OnEnable"}));
}

// A handler may switch off, destroy or move things while a switch-on walks a hierarchy (an object
// with components a and b, and a child with c): the rest of the walk goes by what is true by then.
TEST_F(WorldLifecycle, ASwitchOnHeedsWhatItsOwnHandlersChange)
{
    using Act = std::function<void(GameObject& self, GameObject& child)>;
    // Each row gives what a does from its hook and the full log expected of the switch-on. Without
    // interference the walk would take a, then b, then the child's c, so a missing entry shows
    // which part of the walk was called off.
    const struct {
        const char* name;
        bool inAwake; // a acts in its Awake, else in its OnEnable
        Act act;
        std::vector<std::string> expected;
    } cases[] = {
        {"a switches its own object off", false, [](GameObject& self, GameObject&) { self.SetActive(false); },
         {"a.Awake", "a.OnEnable", "a.OnDisable"}},
        {"a switches its own object off on waking", true, [](GameObject& self, GameObject&) { self.SetActive(false); },
         {"a.Awake"}},
        {"a switches the child off", false, [](GameObject&, GameObject& child) { child.SetActive(false); },
         {"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}},
        {"a destroys its own object", false, [this](GameObject& self, GameObject&) { world->Destroy(self); },
         {"a.Awake", "a.OnEnable"}},
        {"a moves the child under a switched-off object", false,
         [this](GameObject&, GameObject& child) {
             // Switched off before the child moves under it, so the child is inactive by the time
             // the walk would reach it, and c never wakes.
             GameObject& hidden = world->CreateObject("hidden");
             hidden.SetActive(false);
             child.transform().SetParent(&hidden.transform());
         },
         {"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}},
        {"a switches the child back on after switching it off", false,
         [](GameObject&, GameObject& child) {
             // The nested switch-on wakes c at once, inside a's handler, which is why c stands
             // before b in the expected log. The outer walk must not wake or enable it a second
             // time afterwards.
             child.SetActive(false);
             child.SetActive(true);
         },
         {"a.Awake", "a.OnEnable", "c.Awake", "c.OnEnable", "b.Awake", "b.OnEnable"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* child = nullptr;
        Recorder* a = nullptr;
        // The object is switched off within its own build, so no component wakes while the hooks
        // are still being attached. The first Awake then falls inside the SetActive(true) under
        // test.
        GameObject& object = world->CreateObject("o", nullptr, [&](GameObject& o) {
            a = &o.AddComponent<Recorder>(log, "a");
            o.AddComponent<Recorder>(log, "b");
            child = &world->CreateObject("child", &o.transform());
            child->AddComponent<Recorder>(log, "c");
            o.SetActive(false);
        });
        GameObject& self = object;
        // A copy, which the hook then captures by value together with the child pointer, so the
        // hook depends on no variable of this loop except the object itself.
        const Act act = c.act;
        (c.inAwake ? a->onAwake : a->onEnable) = [&self, child, act](Recorder&) { act(self, *child); };
        log.clear();
        object.SetActive(true);
        EXPECT_EQ(log, c.expected);
        // Both hooks are dropped before the clean-up, so the row's act cannot run again during the
        // frame that frees the objects.
        a->onAwake = a->onEnable = nullptr;
        world->Destroy(object);
        // In the row that moves the child, destroying the object no longer takes the child along,
        // so its new parent is destroyed and the child goes with it. Reading child here is valid
        // because destroyed objects stay until the Step below.
        if (child->transform().Parent() != &object.transform()) world->Destroy(child->transform().Parent()->gameObject());
        Step();
    }
}

TEST_F(WorldLifecycle, InactiveObjectIsAwokenOnlyWhenFirstActivated)
{
    GameObject& o = world->CreateObject("o", nullptr, [&](GameObject& root) {
        root.AddComponent<Recorder>(log, "o");
        root.SetActive(false);
    });
    EXPECT_TRUE(log.empty());
    Step();
    o.SetActive(true);
    // No Start yet: the earlier frame ran while the object was inactive, and none has run since
    // the switch-on.
    EXPECT_EQ(log, (std::vector<std::string>{"o.Awake", "o.OnEnable"}));
}

TEST_F(WorldLifecycle, DisabledComponentGetsNoUpdates)
{
    auto& r = world->CreateObject("o").AddComponent<Recorder>(log, "o");
    // This frame uses up Start. That is why the log after re-enabling goes straight from OnEnable
    // to Update, showing that Start is not repeated.
    Step();
    r.SetEnabled(false);
    // Drops the OnDisable entry as well, so an empty log after the next frame means no per-frame
    // call arrived.
    log.clear();
    Step();
    EXPECT_TRUE(log.empty());
    r.SetEnabled(true);
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"o.OnEnable", "o.Update", "o.LateUpdate"}));
}

TEST_F(WorldLifecycle, ExecutionOrderRunsLowerOrderFirst)
{
    // The component that should run last is created first, so plain creation order would give the
    // opposite of the expected log.
    world->CreateObject("late").AddComponent<Recorder>(log, "normal");
    world->CreateObject("early").AddComponent<Early>(log, "early");
    log.clear();
    Step();
    // The passes do not interleave: both Starts come before the first Update and both Updates
    // before the first LateUpdate, with the lower order leading in each pass.
    EXPECT_EQ(log, (std::vector<std::string>{"early.Start", "normal.Start", "early.Update", "normal.Update",
                                             "early.LateUpdate", "normal.LateUpdate"}));
}

// Writes its number at each Update.
class Numbered : public Component {
public:
    // Numbers instead of labels make an update order easy to compare as a list. Like the recorder,
    // it writes through a reference, so the vector must live as long as the component may still be
    // updated.
    Numbered(std::vector<int>& log, int number) : _log(log), _number(number) {}

protected:
    void Update() override { _log.push_back(_number); }

private:
    std::vector<int>& _log;
    int _number;
};

// Pooled objects leave the update list and join it again at its end, frame after frame; whether
// the list has a few holes or mostly holes, the order stays the order of enabling.
TEST_F(WorldLifecycle, UpdatesFollowTheOrderOfEnablingAsComponentsLeaveAndRejoin)
{
    // One round of leaving and rejoining. In the second row 6, 1, 0, 4 and 7 go off, leaving 2, 3,
    // 5; then 4 and 0 come back in that order and line up behind them: 2, 3, 5, 4, 0. The others
    // stay off.
    struct Case {
        const char* name;
        std::vector<int> disabled;  // of 0..7, in this order
        std::vector<int> reenabled; // in this order, a frame later
        std::vector<int> whileOff;  // the update order with `disabled` off
        std::vector<int> after;     // the update order once `reenabled` are back
    };
    const std::vector<Case> cases{
        {"one leaves and rejoins", {3}, {3}, {0, 1, 2, 4, 5, 6, 7}, {0, 1, 2, 4, 5, 6, 7, 3}},
        {"most leave, some rejoin", {6, 1, 0, 4, 7}, {4, 0}, {2, 3, 5}, {2, 3, 5, 4, 0}},
        {"all leave, rejoin reversed", {0, 1, 2, 3, 4, 5, 6, 7}, {7, 5, 3, 1}, {}, {7, 5, 3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> order;
        std::vector<Numbered*> numbered;
        // Eight objects enabled as 0 to 7, which is therefore the update order before anything is
        // switched off.
        for (int i = 0; i < 8; ++i) numbered.push_back(&world->CreateObject("n").AddComponent<Numbered>(order, i));
        Step();
        for (const int i : c.disabled) numbered[static_cast<std::size_t>(i)]->SetEnabled(false);
        order.clear();
        Step();
        EXPECT_EQ(order, c.whileOff);
        for (const int i : c.reenabled) numbered[static_cast<std::size_t>(i)]->SetEnabled(true);
        // The second frame shows that the order lasts: rejoined components must not shift once the
        // list has been run through and its holes dealt with.
        for (int frame = 0; frame < 2; ++frame) {
            order.clear();
            Step();
            EXPECT_EQ(order, c.after) << "frame " << frame;
        }
        // The components refer to this round's order vector, so they must be freed before it goes
        // out of scope. It also leaves the next row an update list without leftovers.
        for (Numbered* n : numbered) world->Destroy(n->gameObject());
        Step();
    }
}

// Overrides one of the two per-frame calls only.
class OnlyUpdate : public Component {
public:
    int calls = 0;

protected:
    void Update() override { ++calls; }
};
class OnlyLateUpdate : public Component {
public:
    int calls = 0;

protected:
    void LateUpdate() override { ++calls; }
};

// The World stops calling a component's empty Update or LateUpdate; the other one goes on, also
// after the component has been switched off and on again.
TEST_F(WorldLifecycle, AComponentWithOneOfTheFrameCallsKeepsGettingIt)
{
    GameObject& o = world->CreateObject("o");
    auto& early = o.AddComponent<OnlyUpdate>();
    auto& late = o.AddComponent<OnlyLateUpdate>();
    // Several frames are needed: dropping the calls a component does not override must not also
    // drop the one it does, which would show as a count that stops growing.
    Step(3);
    EXPECT_EQ(early.calls, 3);
    EXPECT_EQ(late.calls, 3);
    o.SetActive(false);
    Step();
    o.SetActive(true);
    Step(2);
    // Three frames before, none while switched off, two after: 3 + 0 + 2 = 5. A component that
    // failed to rejoin would stay at 3, and one called while off would reach 6.
    EXPECT_EQ(early.calls, 5);
    EXPECT_EQ(late.calls, 5);
}

TEST_F(WorldLifecycle, ComponentsVersionFollowsTheListAndNeverRepeatsAnotherObjects)
{
    // What was worked out from a list at one value must never be taken for another list: not one
    // of this object's later lists, nor that of an object made after this one was freed.
    std::vector<std::uint64_t> seen;
    GameObject& a = world->CreateObject("a");
    seen.push_back(a.ComponentsVersion());
    Recorder& first = a.AddComponent<Recorder>(log, "first");
    EXPECT_NE(a.ComponentsVersion(), seen.back());
    seen.push_back(a.ComponentsVersion());
    world->Destroy(first);
    EXPECT_EQ(a.ComponentsVersion(), seen.back()); // still on the list until the frame ends
    Step();
    // Only now has the list itself shrunk, so only now may the version move. The request to
    // destroy alone left both as they were.
    EXPECT_EQ(a.Components().size(), 0u);
    EXPECT_NE(a.ComponentsVersion(), seen.back());
    seen.push_back(a.ComponentsVersion());
    world->Destroy(a);
    Step();
    // Each round frees its object before the next is made, so a new object may land at an old
    // address. A version that started afresh for each object would then repeat and pass for one
    // already seen.
    for (int i = 0; i < 3; ++i) {
        GameObject& b = world->CreateObject("b");
        // Checked against the whole history, not just the last value, both with the list still
        // empty and after a component is added.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), b.ComponentsVersion()), 0);
        seen.push_back(b.ComponentsVersion());
        b.AddComponent<Recorder>(log, "b");
        EXPECT_EQ(std::count(seen.begin(), seen.end(), b.ComponentsVersion()), 0);
        seen.push_back(b.ComponentsVersion());
        world->Destroy(b);
        Step();
    }
}

// What was worked out from the shape of a tree (a canvas's layout plan) is kept while its root's
// version holds: every change of shape in the tree must move it, and neither a change in another
// tree nor switching on and off, which pooled objects do all the time, may.
TEST_F(WorldLifecycle, HierarchyVersionMovesWithTheShapeOfTheTreeBelowOnly)
{
    // Two separate trees: ui, panel, label in one, apart and item in the other. Only ui's version
    // is watched, so changes deep below it must reach the root while those under apart must not.
    GameObject& ui = world->CreateObject("ui");
    GameObject& panel = world->CreateObject("panel", &ui.transform());
    GameObject& label = world->CreateObject("label", &panel.transform());
    GameObject& apart = world->CreateObject("apart");
    GameObject& item = world->CreateObject("item", &apart.transform());
    Recorder& recorder = label.AddComponent<Recorder>(log, "label");
    const struct {
        const char* name;
        std::function<void()> act;
        bool moves;
    } cases[] = {
        {"an object made below", [&] { world->CreateObject("made", &label.transform()); }, true},
        {"an object made in another tree", [&] { world->CreateObject("made", &item.transform()); }, false},
        {"a component added below", [&] { label.AddComponent<Recorder>(log, "more"); }, true},
        {"a component added in another tree", [&] { item.AddComponent<Recorder>(log, "item"); }, false},
        {"an object moved in", [&] { item.transform().SetParent(&panel.transform()); }, true},
        {"a sibling place changed below", [&] { item.transform().SetAsFirstSibling(); }, true},
        {"the same parent set again", [&] { item.transform().SetParent(&panel.transform()); }, false},
        {"an object switched off and on", [&] { label.SetActive(false); label.SetActive(true); }, false},
        {"a component switched off", [&] { recorder.SetEnabled(false); }, false},
        {"an object moved out", [&] { item.transform().SetParent(&apart.transform()); }, true},
        {"a component removed below, at the end of the frame", [&] { world->Destroy(recorder); Step(); }, true},
        {"an object freed from below, at the end of the frame", [&] { world->Destroy(label); Step(); }, true},
        {"a frame with no change", [&] { Step(); }, false},
    };
    // Rows build on one another, so their order matters. item sits under panel from the row that
    // moves it in until the row that moves it out, and the sibling and same-parent rows rely on
    // that; recorder and label are destroyed last because earlier rows use them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Read again for each row, so a row is judged by its own act alone and not by what earlier
        // rows moved.
        const std::uint64_t before = ui.HierarchyVersion();
        c.act();
        EXPECT_EQ(ui.HierarchyVersion() != before, c.moves);
    }
}

TEST_F(WorldLifecycle, ScenesReplaceEverythingButKeptObjects)
{
    // The builder runs when the scene is loaded, not when it is registered, and makes its objects
    // in the World handed to it.
    world->Scenes().Register("A", [this](World& w) { w.CreateObject("a-thing").AddComponent<Recorder>(log, "a"); });
    world->Scenes().Register("B", [this](World& w) { w.CreateObject("b-thing").AddComponent<Recorder>(log, "b"); });
    GameObject& kept = world->CreateObject("kept");
    world->KeepOnLoad(kept);
    std::vector<std::string> loaded;
    world->Scenes().AddLoadedHandler([&](const std::string& name) { loaded.push_back(name); });

    // The direct load is complete on return: without any frame in between, A is already the active
    // scene below.
    ASSERT_TRUE(world->Scenes().LoadScene("A"));
    // The asynchronous load only queues the change. Until the next frame the operation is not done
    // and A stays active; then B replaces it.
    AsyncOperation op = world->Scenes().LoadSceneAsync("B");
    EXPECT_FALSE(op.IsDone());
    EXPECT_EQ(world->Scenes().ActiveSceneName(), "A");
    Step();
    EXPECT_TRUE(op.Succeeded());
    EXPECT_EQ(world->Scenes().ActiveSceneName(), "B");
    EXPECT_EQ(loaded, (std::vector<std::string>{"A", "B"}));
    // A's object went with its scene, while "kept", made outside both scenes and marked, outlived
    // two loads.
    EXPECT_EQ(world->FindObject("a-thing"), nullptr);
    EXPECT_NE(world->FindObject("b-thing"), nullptr);
    EXPECT_NE(world->FindObject("kept"), nullptr);
    EXPECT_EQ(Count("a.OnDestroy"), 1);
}

TEST_F(WorldLifecycle, UnknownSceneFailsWithAnErrorAndChangesNothing)
{
    AsyncOperation op = world->Scenes().LoadSceneAsync("Nowhere");
    // A name that was never registered fails at once, with no frame needed, so the caller gets a
    // finished operation whose error text names the scene.
    EXPECT_TRUE(op.IsDone());
    EXPECT_FALSE(op.Succeeded());
    EXPECT_NE(op.Error().find("Nowhere"), std::string::npos);
    EXPECT_TRUE(Logged("Nowhere", LogLevel::Error));
}

TEST_F(WorldLifecycle, TimeScaleZeroFreezesGameTimeButNotRealTime)
{
    world->time().timeScale = 0;
    // Ten frames of 0.1 s add up to 1.0 s of real time, while game time gains 0.1 × 0 each frame
    // and stays exactly 0. The real-time check allows a tolerance because 0.1 has no exact binary
    // form and the sum picks up rounding; frames are counted regardless of the scale.
    Step(10, 0.1);
    EXPECT_DOUBLE_EQ(world->time().time, 0.0);
    EXPECT_NEAR(world->time().realtimeSinceStartup, 1.0, 1e-9);
    EXPECT_EQ(world->time().frameCount, 10);
}

TEST_F(WorldLifecycle, ReparentingUnderAnInactiveParentDisablesAndBackEnables)
{
    // Both ways of treating the pose must give the same disabling and enabling; only the resulting
    // position differs.
    for (bool keepWorldPose : {true, false}) {
        SCOPED_TRACE(keepWorldPose ? "keeping the world pose" : "keeping the local pose");
        log.clear();
        GameObject& hidden = world->CreateObject("hidden");
        hidden.transform().localPosition = {10, 0, 0};
        hidden.SetActive(false);
        GameObject& mover = world->CreateObject("mover");
        mover.transform().localPosition = {1, 2, 3};
        mover.AddComponent<Recorder>(log, "m");
        // Gets Start out of the way, so that its absence from the last log shows that coming back
        // from an inactive parent does not start the component again.
        Step();
        log.clear();

        mover.transform().SetParent(&hidden.transform(), keepWorldPose);
        EXPECT_FALSE(mover.ActiveInHierarchy());
        EXPECT_EQ(log, (std::vector<std::string>{"m.OnDisable"}));
        // Keeping the world pose leaves x at 1. Keeping the local pose adds the new parent's
        // offset: 10 + 1 = 11. The inactive parent still counts for the transform.
        EXPECT_FLOAT_EQ(mover.transform().GetPosition().x, keepWorldPose ? 1.0f : 11.0f);
        Step(2);
        EXPECT_EQ(log, (std::vector<std::string>{"m.OnDisable"})) << "no updates under an inactive parent";

        log.clear();
        // A null parent makes the mover a root again, so its own switch, never turned off, decides
        // alone and it is enabled at once.
        mover.transform().SetParent(nullptr, keepWorldPose);
        EXPECT_TRUE(mover.ActiveInHierarchy());
        EXPECT_EQ(log, (std::vector<std::string>{"m.OnEnable"}));
        Step();
        EXPECT_EQ(log, (std::vector<std::string>{"m.OnEnable", "m.Update", "m.LateUpdate"}));

        world->Destroy(mover);
        world->Destroy(hidden);
        Step();
    }
}

TEST_F(WorldLifecycle, EndOfFrameActionsRunBeforeTheDestructionFlush)
{
    GameObject& victim = world->CreateObject("victim");
    victim.AddComponent<Recorder>(log, "victim");
    GameObject& late = world->CreateObject("late");
    late.AddComponent<Recorder>(log, "late");
    Ref<GameObject> victimRef(&victim);
    Ref<GameObject> lateRef(&late);
    bool victimSeen = false;
    bool victimMarked = false;

    auto& killer = world->CreateObject("killer").AddComponent<Recorder>(log, "killer");
    killer.onUpdate = [&](Recorder&) {
        if (!victimRef) return;
        world->Destroy(*victimRef);
        // The action captures the test's variables by reference, which holds because it runs
        // within the Step below, before they go out of scope.
        world->RunAtEndOfFrame([&] {
            log.push_back("end of frame");
            victimSeen = static_cast<bool>(victimRef);
            // The check of the Ref comes first, so that it is not dereferenced if the object were
            // already gone. A marked object is still reachable but says that it is on its way out.
            victimMarked = victimSeen && victimRef->IsBeingDestroyed();
            world->Destroy(*lateRef);
        });
    };
    Step();
    EXPECT_TRUE(victimSeen) << "an object destroyed this frame is still there for the action";
    EXPECT_TRUE(victimMarked);
    EXPECT_FALSE(victimRef);
    EXPECT_FALSE(lateRef) << "a destroy requested inside the action takes effect in the same frame";
    // Position of the first matching entry, or the log's size if there is none. A missing "end of
    // frame" would thus never count as earlier than anything, and the checks would fail.
    const auto at = [&](const std::string& entry) { return std::find(log.begin(), log.end(), entry) - log.begin(); };
    EXPECT_LT(at("end of frame"), at("victim.OnDestroy"));
    EXPECT_LT(at("end of frame"), at("late.OnDestroy"));
}

TEST_F(WorldLifecycle, ComponentLookupOnParentsAndInactiveChildren)
{
    GameObject& root = world->CreateObject("root");
    auto& rootRec = root.AddComponent<Recorder>(log, "root");
    GameObject& mid = world->CreateObject("mid", &root.transform());
    GameObject& leaf = world->CreateObject("leaf", &mid.transform());
    // An Early on the leaf serves both lookups: found as a Recorder through its base class, and as
    // an Early that nothing else in the tree can satisfy.
    auto& leafRec = leaf.AddComponent<Early>(log, "leaf");
    mid.SetActive(false);

    EXPECT_EQ(leaf.GetComponentInParent<Recorder>(), &leafRec); // itself first
    // mid has no component of its own, so the search climbs to root. That mid is switched off does
    // not stop it.
    EXPECT_EQ(mid.GetComponentInParent<Recorder>(), &rootRec);
    // The search downwards passes over inactive objects unless told otherwise. leaf's own switch
    // is on, but its parent is off, so it takes the true argument to reach it.
    EXPECT_EQ(root.GetComponentInChildren<Early>(), nullptr);
    EXPECT_EQ(root.GetComponentInChildren<Early>(true), &leafRec);
    // The lookup by name reaches a grandchild, not just direct children, and goes through the
    // inactive mid.
    EXPECT_EQ(root.transform().Find("leaf"), &leaf.transform());
}

} // namespace

namespace {

// Destroys another root from its own OnDestroy, as an owner releasing what it created does.
class DestroysOther : public Component {
public:
    Ref<GameObject> other;
    void OnDestroy() override
    {
        // The Ref is asked first because the other object may already have been freed by the time
        // this OnDestroy runs.
        if (other) world().Destroy(*other);
    }
};

TEST(WorldTeardown, OnDestroyThatDestroysAnotherRootIsSafe)
{
    // Held by pointer so that the test chooses the moment of teardown and can still look at
    // World::Current() afterwards.
    auto world = std::make_unique<World>();
    GameObject& a = world->CreateObject("a");
    GameObject& b = world->CreateObject("b");
    // The target is set after AddComponent has returned. That is early enough, as only OnDestroy
    // reads it.
    a.AddComponent<DestroysOther>().other = Ref<GameObject>(&b);
    world->Step(1.0 / 60.0);
    world.reset(); // ASan proves nothing is touched after it is freed
    EXPECT_EQ(World::Current(), nullptr);
}

// Logs its end: disabling, destruction and being freed, under its object's name and its own.
class EndLogger : public Component {
public:
    EndLogger(std::vector<std::string>& log, std::string label) : _log(log), _label(std::move(label)) {}
    // Marks when the component itself is freed, as distinct from OnDestroy, while it still exists.
    // The log is written during destruction, so it must outlive the World.
    ~EndLogger() override { _log.push_back(_label + " freed"); }
    void Start() override { _log.push_back(_label + " Start"); }
    void OnDisable() override { _log.push_back(_label + " OnDisable"); }
    void OnDestroy() override { _log.push_back(_label + " OnDestroy"); }

private:
    std::vector<std::string>& _log;
    std::string _label;
};

// A hierarchy goes in three passes: every component disabled, parents before children; then
// every OnDestroy in the same order; then freed, children first. A destruction at the end of a
// frame and the World's teardown keep that order; what was destroyed before its first frame is
// never started, while what was made beside it is.
TEST(WorldTeardown, AHierarchyEndsInThePromisedOrder)
{
    // "Parents first" goes level by level: a and b before a1, although a1 hangs under a. Freeing
    // takes the objects in reverse, a1, b, a, root, but the components of one object keep the
    // order they were added in, hence root.x before root.y.
    const std::vector<std::string> expected = {
        "root.x OnDisable", "root.y OnDisable", "a.x OnDisable", "b.x OnDisable", "a1.x OnDisable",
        "root.x OnDestroy", "root.y OnDestroy", "a.x OnDestroy", "b.x OnDestroy", "a1.x OnDestroy",
        "a1.x freed",       "b.x freed",        "a.x freed",     "root.x freed",  "root.y freed"};
    enum class End { FrameAfterStart, FrameThatMadeIt, TeardownAfterStart, TeardownBeforeAnyFrame };
    for (const End end : {End::FrameAfterStart, End::FrameThatMadeIt, End::TeardownAfterStart, End::TeardownBeforeAnyFrame}) {
        SCOPED_TRACE(static_cast<int>(end));
        // Declared before the World, and so destroyed after it; the components' destructors still
        // write here.
        std::vector<std::string> log;
        auto world = std::make_unique<World>();
        world->CreateObject("other").AddComponent<EndLogger>(log, "other");
        GameObject* root = nullptr;
        // Shared by the four endings so that the tree is identical in each. It is a lambda because
        // one ending has to build it from inside an end-of-frame action.
        auto build = [&] {
            root = &world->CreateObject("root");
            root->AddComponent<EndLogger>(log, "root.x");
            root->AddComponent<EndLogger>(log, "root.y");
            GameObject& a = world->CreateObject("a", &root->transform());
            a.AddComponent<EndLogger>(log, "a.x");
            world->CreateObject("b", &root->transform()).AddComponent<EndLogger>(log, "b.x");
            world->CreateObject("a1", &a.transform()).AddComponent<EndLogger>(log, "a1.x");
        };
        const bool started = end == End::FrameAfterStart || end == End::TeardownAfterStart;
        if (end == End::FrameThatMadeIt) {
            // Built and destroyed in the same end-of-frame action, the tree is gone before any
            // frame could start it. "beside" is made between the two steps and must not be skipped
            // along with it.
            world->RunAtEndOfFrame([&] {
                build();
                world->CreateObject("beside").AddComponent<EndLogger>(log, "beside");
                world->Destroy(*root);
            });
            world->Step(1.0 / 60.0);
            // An object made at the end of one frame gets its Start in the next, so it takes this
            // second frame for "beside" to log one.
            world->Step(1.0 / 60.0);
            EXPECT_EQ(std::count(log.begin(), log.end(), "beside Start"), 1);
        } else {
            build();
            if (started) world->Step(1.0 / 60.0);
            if (end == End::FrameAfterStart) {
                world->Destroy(*root);
                world->Step(1.0 / 60.0);
            }
        }
        // For the two teardown endings this is what destroys the tree. For the others the tree is
        // already freed and only the bystanders go here.
        world.reset();
        const auto hierarchyStarts = std::count_if(log.begin(), log.end(), [](const std::string& line) {
            return line.ends_with(" Start") && !line.starts_with("other") && !line.starts_with("beside");
        });
        // Five components, root.x, root.y, a.x, b.x and a1.x, start if a frame ran while they
        // lived, otherwise none do.
        EXPECT_EQ(hierarchyStarts, started ? 5 : 0);
        // Starts were counted above and the bystanders are not part of the promise, so both are
        // removed. What remains must be the same fifteen lines for every ending, OnDisable
        // included, even where nothing was ever started.
        std::erase_if(log, [](const std::string& line) {
            return line.ends_with(" Start") || line.starts_with("other") || line.starts_with("beside");
        });
        EXPECT_EQ(log, expected);
    }
}

TEST(WorldTeardown, CurrentIsTheLatestLiveWorld)
{
    auto first = std::make_unique<World>();
    auto second = std::make_unique<World>();
    EXPECT_EQ(World::Current(), second.get());
    // Destroying the older World must not clear or change Current, which belongs to the newer one.
    // Only when that goes too is there none.
    first.reset();
    EXPECT_EQ(World::Current(), second.get());
    second.reset();
    EXPECT_EQ(World::Current(), nullptr);
}

} // namespace

namespace {

// Logs each frame phase as the World runs its systems. Made before the physics world, so it
// steps first within a phase.
class PhaseProbe final : public WorldSystem {
public:
    explicit PhaseProbe(World&) {}
    // Null until the test sets it, since the system is made first and handed its log afterwards.
    // Phases before that go unrecorded.
    std::vector<std::string>* log = nullptr;
    void Step(FramePhase phase) override
    {
        // Indexed by the phase's integer value, so the names must stay in the order of FramePhase,
        // with one for each phase.
        static const char* const names[] = {"input", "physics", "animate", "late"};
        if (log) log->push_back(std::string(names[static_cast<int>(phase)]) + " phase");
    }
};

// A body resting in a trigger that logs where each of its calls falls in the frame.
class Subject : public Component {
public:
    // Set only after AddComponent returns, by which time OnEnable has already run. OnEnable must
    // therefore not write to it, which is why this component does not log its enabling.
    std::vector<std::string>* log = nullptr;

protected:
    Routine Resumes()
    {
        // The wait comes first, so nothing touches the log until a frame runs and the test has set
        // the pointer. The resumption falls after Update and before the animate phase.
        co_await NextFrame();
        log->push_back("routine");
    }
    void OnEnable() override { StartRoutine(Resumes()); }
    void Start() override { log->push_back("Start"); }
    void Update() override
    {
        log->push_back("Update");
        // This action and the next copy the log pointer instead of capturing the component, so
        // neither depends on the component when it runs.
        MainThreadQueue::Main().Post([out = log] { out->push_back("main-thread queue"); });
        world().RunAtEndOfFrame([out = log] { out->push_back("end of frame"); });
        // Destroyed in its first Update, the body still gets the rest of its frame, LateUpdate
        // included. OnDisable and OnDestroy come after the end-of-frame action.
        world().Destroy(gameObject());
    }
    void LateUpdate() override { log->push_back("LateUpdate"); }
    void OnDisable() override { log->push_back("OnDisable"); }
    void OnDestroy() override { log->push_back("OnDestroy"); }

public:
    void OnTriggerEnter(Collider&) override { log->push_back("trigger enter"); }
};

TEST(WorldFrame, OneFrameRunsItsStepsInOrderAndTriggersMayPrecedeStart)
{
    World world;
    std::vector<std::string> log;
    world.System<PhaseProbe>().log = &log;
    // Neither the gate nor the body is given a position, so the two spheres overlap from the start
    // and the first physics step reports the trigger.
    world.CreateObject("gate").AddComponent<SphereCollider>().isTrigger = true;

    // Enabled before the frame below, as if made during the previous one.
    GameObject& body = world.CreateObject("body");
    body.AddComponent<SphereCollider>();
    // Without gravity the body stays where it is, inside the gate.
    body.AddComponent<Rigidbody>().useGravity = false;
    // The body's components are already enabled here, but Start waits for the frame, which is what
    // lets the trigger notice come first.
    body.AddComponent<Subject>().log = &log;
    Ref<GameObject> bodyRef(&body);

    world.Step(1.0 / 64.0);
    // Physics comes before Start: a component's first trigger notice can reach it before its Start.
    EXPECT_EQ(log, (std::vector<std::string>{"input phase", "physics phase", "trigger enter", "Start", "Update",
                                             "routine", "animate phase", "LateUpdate", "late phase",
                                             "main-thread queue", "end of frame", "OnDisable", "OnDestroy"}));
    EXPECT_FALSE(bodyRef);
}


// A system that writes its name at the physics phase.
template <int Number>
class NamedSystem : public WorldSystem {
public:
    explicit NamedSystem(World&) {}
    // Null until the test hands over a log, so a system made only by a lookup in a check could be
    // stepped without writing anything.
    std::vector<std::string>* log = nullptr;
    void Step(FramePhase phase) override
    {
        // Writing at one phase only gives one entry per system and frame, so the logs show nothing
        // but the order of stepping.
        if (log && phase == FramePhase::Physics) log->push_back(Number == 1 ? "first" : "second");
    }
};
using FirstSystem = NamedSystem<1>;
using SecondSystem = NamedSystem<2>;

TEST(WorldSystems, EachWorldMakesItsOwnOnFirstUseAndStepsThemInTheOrderMade)
{
    World a;
    World b;
    // FindSystem only looks; it is System that makes one when there is none yet.
    EXPECT_EQ(a.FindSystem<FirstSystem>(), nullptr);
    // Made in the opposite orders: each World steps its own in the order it made them.
    std::vector<std::string> logA, logB;
    b.System<SecondSystem>().log = &logB;
    a.System<FirstSystem>().log = &logA;
    a.System<SecondSystem>().log = &logA;
    b.System<FirstSystem>().log = &logB;
    // A second call to System returns the one already made, so it neither adds another nor changes
    // the stepping order.
    EXPECT_EQ(a.FindSystem<FirstSystem>(), &a.System<FirstSystem>());
    EXPECT_NE(a.FindSystem<FirstSystem>(), b.FindSystem<FirstSystem>());
    // The two classes are unrelated to each other, so one pointer is converted to their common
    // base to make the comparison possible.
    EXPECT_NE(static_cast<WorldSystem*>(a.FindSystem<FirstSystem>()), a.FindSystem<SecondSystem>());
    a.Step(1.0 / 60.0);
    b.Step(1.0 / 60.0);
    // Made first and second in a, second and first in b: the logs mirror that, so order belongs to
    // each World and not to the system's type.
    EXPECT_EQ(logA, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(logB, (std::vector<std::string>{"second", "first"}));
}

} // namespace
