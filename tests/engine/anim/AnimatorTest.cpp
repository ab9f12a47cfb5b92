/*
 * Builds small animator controllers in code, plays them in a world and checks which state,
 * normalized time, parameters and warnings come out. Parameters are set between frames, Step lets
 * the animators take transitions, and the getters then show the result; Play and a controller swap
 * are instead expected to show at once. Two controllers serve most of the tests: a soldier with
 * one-shot and exit-time transitions, and an enemy whose attacks start from any state. The log
 * lines gathered by the world fixture prove the warnings and the builder errors.
 */
#include "support/WorldFixture.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

using namespace engine;

namespace {

constexpr double Frame = 0.125; // exact in binary, so normalized times compare exactly

// A soldier: idle loop, a one-shot fire that returns to idle, death from any state.
std::shared_ptr<const AnimatorController> SoldierController()
{
    // ExitTime and CanTransitionToSelf qualify the transition written just before them, so moving
    // one of these lines changes another transition. The first state added is the one the animator
    // starts in. Fire to idle has no condition and leaves on its exit time alone.
    return AnimatorController::Builder("Soldier")
        .Trigger("Fire")
        .Trigger("Die")
        .Int("WeaponType")
        .Float("Strafe")
        .Bool("Aiming")
        .State("Pistol Idle", {"pistol_idle", 1.0f, true})
        .State("Pistol Fire", {"pistol_fire", 0.5f, false})
        .State("Pistol Aim", {"pistol_aim", 1.0f, true})
        .State("Die", {"die", 1.0f, false})
        .Transition("Pistol Idle", "Pistol Fire", {AnimatorCondition::If("Fire")})
        .Transition("Pistol Fire", "Pistol Idle")
        .ExitTime(1)
        // Aiming is taken only in the tail of each idle loop.
        .Transition("Pistol Idle", "Pistol Aim", {AnimatorCondition::If("Aiming")})
        .ExitTime(0.75f)
        .AnyState("Die", {AnimatorCondition::If("Die")})
        .CanTransitionToSelf(false)
        .Build();
}

// An enemy whose attack clip is chosen by an integer index, restarted by every swing.
std::shared_ptr<const AnimatorController> EnemyController()
{
    AnimatorController::Builder b("Enemy");
    b.Trigger("Attack").Int("AttackIndex");
    b.State("Idle 0", {"idle_0", 2.0f, true});
    // The three any-state transitions share one trigger and differ in the index they require, so
    // an index from 0 to 2 matches a single attack and other values match none. The self switch is
    // left at its default, which lets an attack restart itself.
    for (int i = 0; i < 3; ++i) {
        const std::string name = "Attack " + std::to_string(i);
        b.State(name, {"attack_" + std::to_string(i), 1.0f, false});
        b.AnyState(name, {AnimatorCondition::If("Attack"), AnimatorCondition::Equals("AttackIndex", i)});
        b.Transition(name, "Idle 0").ExitTime(1);
    }
    return b.Build();
}

class AnimatorTest : public testing_support::WorldFixture {
protected:
    Animator& Make(std::shared_ptr<const RuntimeAnimatorController> controller)
    {
        // The component is added before it has a controller, so handing over the controller must
        // enter the default state by itself; several tests read that state without stepping first.
        GameObject& o = world->CreateObject("Soldier");
        Animator& a = o.AddComponent<Animator>();
        a.SetRuntimeAnimatorController(std::move(controller));
        return a;
    }

    int Warnings(std::string_view text) const
    {
        // Counts the matching warnings instead of looking for one, because the tests of repeated
        // bad calls must tell a single warning from several.
        return static_cast<int>(std::count_if(logLines.begin(), logLines.end(), [&](const Line& l) {
            return l.level == LogLevel::Warning && l.text.find(text) != std::string::npos;
        }));
    }

    // Hashed once for the class. Other tests pass the names as strings, so both forms of the
    // parameter calls are exercised.
    static inline const int FireHash = Animator::StringToHash("Fire");
    static inline const int DieHash = Animator::StringToHash("Die");
};

TEST_F(AnimatorTest, HashIsStableFnv1a)
{
    EXPECT_EQ(Animator::StringToHash(""), static_cast<int>(2166136261u));
    // One FNV-1a round: the byte is XORed into the basis, the result is multiplied by the prime
    // and wrapped to 32 bits. The top bit is set here, so the value is negative as an int, and
    // callers must not treat a hash as an index or a sign as an error.
    EXPECT_EQ(Animator::StringToHash("a"), static_cast<int>(0xe40c292cu));
    EXPECT_NE(Animator::StringToHash("Fire"), Animator::StringToHash("fire"));
}

TEST_F(AnimatorTest, StartsInTheDefaultStateWithDefaultParameters)
{
    Animator& a = Make(SoldierController());
    EXPECT_TRUE(a.IsInState(0, "Pistol Idle"));
    EXPECT_EQ(a.GetCurrentNormalizedTime(0), 0.0f);
    EXPECT_FALSE(a.IsTriggerSet(FireHash));
    EXPECT_EQ(a.GetInteger("WeaponType"), 0);
}

TEST_F(AnimatorTest, TriggerIsConsumedByTheTransitionThatUsesIt)
{
    Animator& a = Make(SoldierController());
    // Setting the trigger only marks it; the state changes in the next step, which also clears the
    // mark.
    a.SetTrigger(FireHash);
    EXPECT_TRUE(a.IsTriggerSet(FireHash));
    Step(1, Frame);
    EXPECT_TRUE(a.IsInState(0, "Pistol Fire"));
    EXPECT_EQ(a.GetCurrentNormalizedTime(0), 0.0f); // the new state starts this frame
    EXPECT_FALSE(a.IsTriggerSet(FireHash));
}

TEST_F(AnimatorTest, UnusedTriggerWaitsForATransitionAndResetTriggerClearsIt)
{
    Animator& a = Make(SoldierController());
    a.SetTrigger(FireHash);
    Step(1, Frame);
    ASSERT_TRUE(a.IsInState(0, "Pistol Fire"));

    // No transition out of the fire state uses the trigger: it stays set...
    a.SetTrigger(FireHash);
    // The fourth frame reaches normalized time 1 and returns to idle. The pending trigger is not
    // spent in that same step: a layer takes one transition here, and the shot follows a frame
    // later.
    Step(4, Frame); // 0.5 s: the fire clip ends and the state goes back to idle
    EXPECT_TRUE(a.IsInState(0, "Pistol Idle"));
    EXPECT_TRUE(a.IsTriggerSet(FireHash));
    // ...and fires the next shot as soon as idle can take it.
    Step(1, Frame);
    EXPECT_TRUE(a.IsInState(0, "Pistol Fire"));

    Step(4, Frame);
    ASSERT_TRUE(a.IsInState(0, "Pistol Idle"));
    a.SetTrigger(FireHash);
    // Set and reset happen between two frames, so the step in between sees nothing pending and
    // idle stays.
    a.ResetTrigger(FireHash);
    Step(1, Frame);
    EXPECT_TRUE(a.IsInState(0, "Pistol Idle"));
    EXPECT_FALSE(a.IsTriggerSet(FireHash));
}

TEST_F(AnimatorTest, ExitTimeReturnsWhenTheClipEnds)
{
    Animator& a = Make(SoldierController());
    a.SetTrigger(FireHash);
    Step(1, Frame);
    Step(3, Frame); // 0.375 s of a 0.5 s clip
    EXPECT_TRUE(a.IsInState(0, "Pistol Fire"));
    EXPECT_FLOAT_EQ(a.GetCurrentNormalizedTime(0), 0.75f);
    // The fourth frame brings the clip to 0.5 of 0.5 s, normalized 1, which meets the exit time
    // exactly; an inexact frame length could miss it by one frame.
    Step(1, Frame);
    EXPECT_TRUE(a.IsInState(0, "Pistol Idle"));
}

TEST_F(AnimatorTest, ExitTimeBelowOneOnALoopWaitsForTheTailOfALoop)
{
    Animator& a = Make(SoldierController());
    // Aiming is switched on after the first tail has gone by. The total normalized time of 1.125
    // is already above 0.75, so comparing the total would leave at once; the exit time has to be
    // compared within the current loop.
    Step(9, Frame); // 1.125 loops of idle
    a.SetBool("Aiming", true);
    Step(4, Frame); // 1.625: not yet in the tail of the second loop
    EXPECT_TRUE(a.IsInState(0, "Pistol Idle"));
    // The fraction of the second loop is now 0.75, equal to the exit time, and equality is enough.
    Step(1, Frame); // 1.75
    EXPECT_TRUE(a.IsInState(0, "Pistol Aim"));
}

TEST_F(AnimatorTest, IntegerParameterPicksTheVariant)
{
    const int attackIndex = Animator::StringToHash("AttackIndex");
    // A fresh animator for each index keeps the result independent of the attack chosen before it.
    for (int index : {0, 1, 2}) {
        Animator& a = Make(EnemyController());
        a.SetInteger(attackIndex, index);
        a.SetTrigger("Attack");
        Step(1, Frame);
        EXPECT_EQ(a.GetCurrentStateName(0), "Attack " + std::to_string(index));
        EXPECT_EQ(a.GetCurrentAnimatorStateInfo(0).clipName, "attack_" + std::to_string(index));
    }
    // An index with no variant takes no transition and leaves the trigger pending.
    Animator& a = Make(EnemyController());
    // The attack conditions cover 0, 1 and 2, so with 5 the trigger condition holds but the index
    // condition fails on each transition. A trigger is spent by a transition that is taken, not by
    // one that is merely tested.
    a.SetInteger(attackIndex, 5);
    a.SetTrigger("Attack");
    Step(1, Frame);
    EXPECT_TRUE(a.IsInState(0, "Idle 0"));
    EXPECT_TRUE(a.IsTriggerSet("Attack"));
}

TEST_F(AnimatorTest, AnyStateTransitionRestartsOrNotByItsSelfSwitch)
{
    // AttackIndex is left at its default of 0, so both swings pick Attack 0 and the second one is
    // a transition from a state to itself.
    Animator& enemy = Make(EnemyController());
    enemy.SetTrigger("Attack");
    Step(1, Frame);
    // The clip lasts one second, so two frames give 0.25. Being away from 0 matters: a restart
    // could not be seen otherwise.
    Step(2, Frame);
    ASSERT_FLOAT_EQ(enemy.GetCurrentNormalizedTime(0), 0.25f);
    enemy.SetTrigger("Attack"); // the next swing restarts the clip
    Step(1, Frame);
    EXPECT_TRUE(enemy.IsInState(0, "Attack 0"));
    EXPECT_EQ(enemy.GetCurrentNormalizedTime(0), 0.0f);

    Animator& soldier = Make(SoldierController());
    soldier.SetTrigger(DieHash);
    Step(1, Frame);
    Step(2, Frame);
    soldier.SetTrigger(DieHash); // death may not restart itself
    // The refused self transition leaves time running: three frames since death began make 0.375,
    // where a restart would have shown 0.
    Step(1, Frame);
    EXPECT_TRUE(soldier.IsInState(0, "Die"));
    EXPECT_FLOAT_EQ(soldier.GetCurrentNormalizedTime(0), 0.375f);
}

TEST_F(AnimatorTest, PlayJumpsToAStateFromItsStart)
{
    Animator& a = Make(SoldierController());
    a.SetTrigger(DieHash);
    Step(1, Frame);
    Step(4, Frame);
    ASSERT_TRUE(a.IsInState(0, "Die"));
    ASSERT_FLOAT_EQ(a.GetCurrentNormalizedTime(0), 0.5f);

    // Play changes the state during the call, without waiting for a step or for a transition that
    // leads there; Die has none leading out.
    a.Play("Pistol Idle", 0);
    EXPECT_TRUE(a.IsInState(0, "Pistol Idle"));
    EXPECT_EQ(a.GetCurrentNormalizedTime(0), 0.0f);
    Step(2, Frame);
    EXPECT_FLOAT_EQ(a.GetCurrentNormalizedTime(0), 0.25f);
    a.Play("Pistol Idle", 0); // the same state starts over too
    EXPECT_EQ(a.GetCurrentNormalizedTime(0), 0.0f);
    // Layer -1 leaves the choice of layer to the animator, and the third argument is the
    // normalized time to start from, so the clip begins half way.
    a.Play(Animator::StringToHash("Pistol Aim"), -1, 0.5f);
    EXPECT_TRUE(a.IsInState(0, "Pistol Aim"));
    EXPECT_EQ(a.GetCurrentNormalizedTime(0), 0.5f);
}

TEST_F(AnimatorTest, PlayOfAMissingStateOrLayerWarnsAndChangesNothing)
{
    Animator& a = Make(SoldierController());
    Step(2, Frame);
    // The first call has a good layer and an unknown state, the second a known state and a layer
    // the controller lacks. Both must leave the two frames of idle, 0.25, untouched.
    a.Play("Rifle Idle", 0);
    a.Play("Pistol Aim", 3);
    EXPECT_TRUE(a.IsInState(0, "Pistol Idle"));
    EXPECT_FLOAT_EQ(a.GetCurrentNormalizedTime(0), 0.25f);
    EXPECT_EQ(Warnings("no state \"Rifle Idle\""), 1);
    EXPECT_EQ(Warnings("no state \"Pistol Aim\" in layer 3"), 1);
}

TEST_F(AnimatorTest, OverrideSetKeepsStatesAndParametersButChangesClips)
{
    auto base = SoldierController();
    auto rifle = std::make_shared<AnimatorOverrideController>(base, "Rifle");
    // The override is keyed by the name of the clip, not of the state, so a state that plays the
    // clip keeps its own name and transitions.
    rifle->Override("pistol_idle", {"rifle_idle", 2.0f, true});

    Animator& a = Make(base);
    a.SetInteger("WeaponType", 1);
    Step(2, Frame);
    // The override set wraps the same base controller, so the swap keeps the state, the parameters
    // and the normalized time. It is the fraction that survives, not the seconds: 0.25 of a
    // one-second clip becomes 0.25 of a two-second one, which is half a second in.
    a.SetRuntimeAnimatorController(rifle);
    AnimatorStateInfo info = a.GetCurrentAnimatorStateInfo(0);
    EXPECT_EQ(info.name, "Pistol Idle");
    EXPECT_EQ(info.clipName, "rifle_idle");
    EXPECT_EQ(info.length, 2.0f);
    EXPECT_FLOAT_EQ(info.normalizedTime, 0.25f);
    EXPECT_EQ(a.GetInteger("WeaponType"), 1);
    // The longer clip advances the fraction more slowly: 0.5 s of 2 s adds 0.25 to the 0.25
    // carried over.
    Step(4, Frame); // half a second of a two-second clip
    EXPECT_FLOAT_EQ(a.GetCurrentNormalizedTime(0), 0.5f);

    // States the override leaves alone keep their clips; the fire trigger still works.
    a.SetTrigger(FireHash);
    Step(1, Frame);
    EXPECT_EQ(a.GetCurrentAnimatorStateInfo(0).clipName, "pistol_fire");

    // Going back from the override to its base is a swap within the same state machine too, so the
    // shot in progress is not cut off.
    a.SetRuntimeAnimatorController(base);
    EXPECT_TRUE(a.IsInState(0, "Pistol Fire"));
    EXPECT_EQ(a.GetCurrentAnimatorStateInfo(0).length, 0.5f);
}

TEST_F(AnimatorTest, AnotherControllerStartsFromItsDefaults)
{
    Animator& a = Make(SoldierController());
    // Both the parameter and the state are moved off their defaults first, so that a reset of
    // either can be seen.
    a.SetInteger("WeaponType", 2);
    a.SetTrigger(DieHash);
    Step(1, Frame);
    a.SetRuntimeAnimatorController(SoldierController()); // equal content, another state machine
    EXPECT_TRUE(a.IsInState(0, "Pistol Idle"));
    EXPECT_EQ(a.GetInteger("WeaponType"), 0);

    a.SetRuntimeAnimatorController(nullptr);
    EXPECT_FALSE(a.HasController());
    EXPECT_EQ(a.GetCurrentStateName(0), "");
    a.SetTrigger(FireHash);
    // The trigger call gives the one expected warning; stepping an animator without a controller
    // must not add another.
    Step(1, Frame);
    EXPECT_EQ(Warnings("has no controller"), 1);
}

TEST_F(AnimatorTest, UnknownParameterWarnsOncePerName)
{
    Animator& a = Make(SoldierController());
    // Setting a trigger, resetting it and setting a float under one missing name share a single
    // warning, so a call repeated each frame cannot flood the log.
    a.SetTrigger("Victory");
    a.ResetTrigger("Victory");
    a.SetFloat("Victory", 1);
    // A read warns as well and answers 0. It uses up the warning for this name, so the write that
    // follows is silent.
    EXPECT_EQ(a.GetFloat("Speed"), 0.0f);
    a.SetFloat("Speed", 2);
    EXPECT_EQ(Warnings("\"Victory\" does not exist"), 1);
    EXPECT_EQ(Warnings("\"Speed\" does not exist"), 1);

    // A parameter of another kind is a warning too, once.
    a.SetFloat(FireHash, 1);
    // A call of the wrong kind must not write through to the parameter: setting Fire as a bool to
    // true leaves the trigger unset.
    a.SetBool(FireHash, true);
    EXPECT_EQ(Warnings("\"Fire\" of controller \"Soldier\" is a Trigger"), 1);
    EXPECT_FALSE(a.IsTriggerSet(FireHash));
}

TEST_F(AnimatorTest, BuilderReportsAndDropsBadTransitions)
{
    // The first four transitions each break a different rule: a missing target, an undeclared
    // parameter, an equality test on a float, and neither condition nor exit time. Build still
    // returns a controller, holding the states and the one transition that is sound, from B to A.
    auto c = AnimatorController::Builder("Broken")
                 .Trigger("Go")
                 .Float("Speed")
                 .State("A", {"a", 1, true})
                 .State("B", {"b", 1, true})
                 .Transition("A", "Missing", {AnimatorCondition::If("Go")})
                 .Transition("A", "B", {AnimatorCondition::If("Undeclared")})
                 .Transition("A", "B", {AnimatorCondition::Equals("Speed", 1)})
                 .Transition("A", "B")
                 .Transition("B", "A", {AnimatorCondition::Greater("Speed", 0.5f)})
                 .Build();
    EXPECT_TRUE(Logged("names a state missing", LogLevel::Error));
    EXPECT_TRUE(Logged("undeclared parameter \"Undeclared\"", LogLevel::Error));
    EXPECT_TRUE(Logged("condition that does not fit", LogLevel::Error));
    EXPECT_TRUE(Logged("neither a condition nor an exit time", LogLevel::Error));
    // The builder opens a layer by itself when none is named. This is an assertion that stops the
    // test, because the next lines index into that layer.
    ASSERT_EQ(c->Layers().size(), 1u);
    EXPECT_TRUE(c->Layers()[0].states[0].transitions.empty());
    EXPECT_EQ(c->Layers()[0].states[1].transitions.size(), 1u);
}

TEST_F(AnimatorTest, DisablingRebindsUnlessTheStateIsKept)
{
    // Without the switch, the state and the integer return to the controller's defaults; with it,
    // Die and the value 2 survive the time spent inactive.
    for (bool keep : {false, true}) {
        Animator& a = Make(SoldierController());
        a.keepStateOnDisable = keep;
        a.SetInteger("WeaponType", 2);
        a.SetTrigger(DieHash);
        Step(1, Frame);
        a.gameObject().SetActive(false);
        Step(2, Frame); // a disabled animator does not move
        a.gameObject().SetActive(true);
        EXPECT_EQ(a.IsInState(0, "Die"), keep) << "keep " << keep;
        EXPECT_EQ(a.GetInteger("WeaponType"), keep ? 2 : 0) << "keep " << keep;
        // Zero is right in both runs for different reasons. The kept Die state was entered on the
        // last active step and has not advanced since, while the rebound animator is at the start
        // of idle.
        EXPECT_EQ(a.GetCurrentNormalizedTime(0), 0.0f) << "keep " << keep;
    }
}

// Readers re-read an animator only when its version moved: every change of what can be read must
// move it, and time passing or a value stored again must not.
TEST_F(AnimatorTest, VersionMovesWithEveryChangeAndOnlyThen)
{
    auto base = SoldierController();
    auto rifle = std::make_shared<AnimatorOverrideController>(base, "Rifle");
    struct Case {
        const char* change;
        std::function<void(Animator&)> apply;
        bool moves;
    };
    // The cases run in this order on one animator and build on each other. Setting a trigger
    // again, or a value to itself, counts as no change only because an earlier case stored it, so
    // a case moved or removed can alter what the later ones expect.
    const Case cases[] = {
        {"a step taking no transition", [&](Animator&) { Step(1, Frame); }, false},
        {"trigger set", [](Animator& a) { a.SetTrigger(DieHash); }, true},
        {"trigger set again", [](Animator& a) { a.SetTrigger(DieHash); }, false},
        {"trigger reset", [](Animator& a) { a.ResetTrigger(DieHash); }, true},
        {"bool to its own value", [](Animator& a) { a.SetBool("Aiming", false); }, false},
        {"bool", [](Animator& a) { a.SetBool("Aiming", true); }, true},
        {"int", [](Animator& a) { a.SetInteger("WeaponType", 2); }, true},
        {"int to its own value", [](Animator& a) { a.SetInteger("WeaponType", 2); }, false},
        {"float", [](Animator& a) { a.SetFloat("Strafe", 0.5f); }, true},
        {"float to its own value", [](Animator& a) { a.SetFloat("Strafe", 0.5f); }, false},
        {"unknown parameter", [](Animator& a) { a.SetFloat("Missing", 1); }, false},
        {"layer weight", [](Animator& a) { a.SetLayerWeight(0, 0.5f); }, true},
        {"layer weight to its own value", [](Animator& a) { a.SetLayerWeight(0, 0.5f); }, false},
        {"play", [](Animator& a) { a.Play("Pistol Idle", 0, 0.5f); }, true},
        {"play of a missing state", [](Animator& a) { a.Play("Missing", 0); }, false},
        {"a step taking a transition", [&](Animator& a) { a.SetTrigger(FireHash); Step(1, Frame); }, true},
        {"an override set", [&](Animator& a) { a.SetRuntimeAnimatorController(rifle); }, true},
        {"rebind", [](Animator& a) { a.Rebind(); }, true},
        {"no controller", [](Animator& a) { a.SetRuntimeAnimatorController(nullptr); }, true},
    };
    Animator& a = Make(base);
    // Runs on the same controller and is left untouched by the cases, so a version number derived
    // from the controller or counted per animator could collide with it.
    const Animator& other = Make(base);
    for (const Case& c : cases) {
        // Taken anew for each case, so a move is charged to the change just applied and not to an
        // earlier one.
        const std::uint64_t before = a.Version();
        c.apply(a);
        EXPECT_EQ(a.Version() != before, c.moves) << c.change;
        EXPECT_NE(a.Version(), other.Version()) << c.change << ": versions are never shared";
    }
}

// A settled animator checks only exit times; whatever changes it afterwards must still be taken
// the frame it would have been.
TEST_F(AnimatorTest, ASettledAnimatorTakesWhatChangesItAtOnce)
{
    auto controller = SoldierController();
    Animator& a = Make(controller);
    Animator& b = Make(controller); // shares the state machine
    // Three frames with nothing to take let both animators settle before the first change arrives.
    Step(3, Frame);

    a.SetTrigger(FireHash);
    Step(1, Frame);
    EXPECT_TRUE(a.IsInState(0, "Pistol Fire"));
    EXPECT_TRUE(b.IsInState(0, "Pistol Idle")) << "another animator's trigger is its own";
    b.SetTrigger(FireHash);
    Step(1, Frame);
    EXPECT_TRUE(b.IsInState(0, "Pistol Fire"));
    // The first animator fired a frame earlier, so its 0.5 s clip ends on the third of these
    // frames and the other's on the fourth.
    Step(4, Frame); // both one-shot clips end on their exit times, with nothing else changing
    EXPECT_TRUE(a.IsInState(0, "Pistol Idle"));
    EXPECT_TRUE(b.IsInState(0, "Pistol Idle"));

    // Set in the head of a loop, taken in its tail, many unchanged frames later.
    a.Play("Pistol Idle", 0);
    Step(1, Frame);
    a.SetBool("Aiming", true);
    // One frame before the switch and four after it make 0.625, still short of the 0.75 exit time;
    // the next frame reaches it exactly.
    Step(4, Frame);
    EXPECT_TRUE(a.IsInState(0, "Pistol Idle"));
    Step(1, Frame);
    EXPECT_TRUE(a.IsInState(0, "Pistol Aim"));

    // Set while disabled with the state kept: taken on the first frame back.
    b.keepStateOnDisable = true;
    b.SetEnabled(false);
    // A disabled animator accepts the trigger but takes no transition, so it has to stay pending
    // through the two frames and be noticed again on return.
    b.SetTrigger(DieHash);
    Step(2, Frame);
    EXPECT_TRUE(b.IsInState(0, "Pistol Idle"));
    b.SetEnabled(true);
    Step(1, Frame);
    EXPECT_TRUE(b.IsInState(0, "Die"));
}

// A layer keeps where its clip is; an override changed after it was handed over must still count.
TEST_F(AnimatorTest, AnOverrideChangedWhilePlayingIsPlayedFromThen)
{
    auto rifle = std::make_shared<AnimatorOverrideController>(SoldierController(), "Rifle");
    Animator& a = Make(rifle);
    Step(2, Frame);
    EXPECT_FLOAT_EQ(a.GetCurrentNormalizedTime(0), 0.25f);
    // Edits the override set the animator is already playing, with no new call on the animator.
    // The reads just below must show the new clip before the next step.
    rifle->Override("pistol_idle", {"rifle_idle", 0.5f, true});
    EXPECT_EQ(a.GetCurrentAnimatorStateInfo(0).clipName, "rifle_idle");
    EXPECT_EQ(a.GetCurrentAnimatorStateInfo(0).length, 0.5f);
    // The fraction of 0.25 carries over to the new length, and 0.125 s of a 0.5 s clip adds
    // another 0.25. Using the old one-second length would give 0.375.
    Step(1, Frame);
    EXPECT_FLOAT_EQ(a.GetCurrentNormalizedTime(0), 0.5f);
}

TEST_F(AnimatorTest, TimeFollowsSpeedTimeScaleAndUpdateMode)
{
    struct Case {
        float speed;
        float timeScale;
        AnimatorUpdateMode mode;
        float expected; // normalized time of the 1 s idle after 0.25 s of real time
    } cases[] = {
        {1, 1, AnimatorUpdateMode::Normal, 0.25f},
        {2, 1, AnimatorUpdateMode::Normal, 0.5f},
        {1, 0, AnimatorUpdateMode::Normal, 0.0f},
        {1, 0, AnimatorUpdateMode::UnscaledTime, 0.25f},
        {1, 0.5f, AnimatorUpdateMode::Normal, 0.125f},
    };
    // In normal mode the expected time is 0.25 s times speed times time scale, so speed 2 gives
    // 0.5 and scale 0.5 gives 0.125. Unscaled mode leaves the scale out and still reaches 0.25
    // with scale 0.
    for (const Case& c : cases) {
        Animator& a = Make(SoldierController());
        a.speed = c.speed;
        a.updateMode = c.mode;
        world->time().timeScale = c.timeScale;
        Step(2, Frame);
        EXPECT_FLOAT_EQ(a.GetCurrentNormalizedTime(0), c.expected) << "speed " << c.speed << " scale " << c.timeScale;
        // Removes this case's object before the next case changes the time scale that the whole
        // world shares.
        world->Destroy(a.gameObject());
    }
}

TEST_F(AnimatorTest, StateSpeedParameterScalesTheState)
{
    // SpeedParameter qualifies the state added just before it. With RunSpeed at 3, one frame of
    // 0.125 s advances the one-second clip by 0.375; its default of 1 would leave the speed
    // unchanged.
    auto c = AnimatorController::Builder("Runner")
                 .Float("RunSpeed", 1)
                 .State("Run", {"run", 1, true})
                 .SpeedParameter("RunSpeed")
                 .Build();
    Animator& a = Make(c);
    a.SetFloat("RunSpeed", 3);
    Step(1, Frame);
    EXPECT_FLOAT_EQ(a.GetCurrentNormalizedTime(0), 0.375f);
}

TEST_F(AnimatorTest, LayersRunTheirOwnStates)
{
    // States added before the Layer call go to the implicit first layer and those after it to
    // Arms. Parameters belong to the controller as a whole, so one trigger reaches the transition
    // in the second layer while the first keeps walking.
    auto c = AnimatorController::Builder("Layered")
                 .Trigger("Wave")
                 .State("Walk", {"walk", 1, true})
                 .Layer("Arms", 0.5f)
                 .State("Arms Rest", {"arms_rest", 1, true})
                 .State("Arms Wave", {"arms_wave", 0.5f, false})
                 .Transition("Arms Rest", "Arms Wave", {AnimatorCondition::If("Wave")})
                 .Build();
    Animator& a = Make(c);
    ASSERT_EQ(a.LayerCount(), 2);
    EXPECT_EQ(a.GetLayerWeight(1), 0.5f);
    a.SetTrigger("Wave");
    Step(1, Frame);
    EXPECT_TRUE(a.IsInState(0, "Walk"));
    EXPECT_TRUE(a.IsInState(1, "Arms Wave"));
    a.Play("Arms Rest"); // layer -1: the first layer that has the state
    EXPECT_TRUE(a.IsInState(1, "Arms Rest"));
    EXPECT_EQ(a.GetCurrentStateName(7), "");
}

TEST_F(AnimatorTest, StateInfoPhaseWrapsLoopsAndHoldsOneShots)
{
    // The same 2.25 plays of a clip give two phases: a loop keeps the fraction, 0.25, and a
    // one-shot stays at its end, 1.
    AnimatorStateInfo loop;
    loop.loop = true;
    loop.normalizedTime = 2.25f;
    EXPECT_FLOAT_EQ(loop.Phase(), 0.25f);
    AnimatorStateInfo once;
    once.loop = false;
    once.normalizedTime = 2.25f;
    EXPECT_FLOAT_EQ(once.Phase(), 1.0f);
}

TEST_F(AnimatorTest, SystemTracksOnlyEnabledAnimators)
{
    Animator& a = Make(SoldierController());
    Animator& b = Make(SoldierController());
    AnimationSystem& system = world->System<AnimationSystem>();
    EXPECT_EQ(system.AnimatorCount(), 2u);
    // Disabling must lower the count at once, without a step, whereas the destroyed animator
    // further down is counted after the world has stepped.
    a.SetEnabled(false);
    EXPECT_EQ(system.AnimatorCount(), 1u);
    Step(2, Frame);
    EXPECT_EQ(a.GetCurrentNormalizedTime(0), 0.0f);
    EXPECT_FLOAT_EQ(b.GetCurrentNormalizedTime(0), 0.25f);
    world->Destroy(b.gameObject());
    Step(1, Frame);
    EXPECT_EQ(system.AnimatorCount(), 0u);
}

} // namespace
