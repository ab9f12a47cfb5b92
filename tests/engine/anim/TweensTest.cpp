/*
 * Runs tweens over fixed-length frames and compares transforms, callbacks and handle states with
 * values worked out by hand. A test starts tweens through tweens(), advances the world with Step,
 * then reads the objects, the handles or the events list that the Note callbacks fill. Frame works
 * out at 0.125 s, since four steps bring a one-second tween halfway, and the expected numbers rest
 * on that. Besides plain motion, the tests cover kills, destroyed targets, time scale, loops, and
 * callbacks that start or kill tweens.
 */
#include "TweenFixture.h"

#include <cmath>

using namespace engine;
using anim_testing::ExpectNear;
using anim_testing::Frame;

namespace {

class TweensTest : public anim_testing::TweenFixture {};

TEST_F(TweensTest, MoveReachesTheTargetExactlyWithTheEaseMidway)
{
    // Four of eight frames is halfway, so the deltas 8.3 and -3.7 are scaled by the curve's value
    // at 0.5.
    for (Ease ease : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::OutCubic, Ease::InOutSine, Ease::OutBack}) {
        Transform& t = Make("Mover", {1, 2, 3});
        tweens().Move(t, {9.3f, 2, -0.7f}, 1).SetEase(ease);
        Step(4, Frame);
        const float e = EvaluateEase(ease, 0.5f);
        ExpectNear(t.GetPosition(), {1 + 8.3f * e, 2, 3 - 3.7f * e});
        Step(4, Frame);
        // Compared without a tolerance: start plus delta in floats need not give exactly 9.3f, so
        // the last step has to land on the target value itself.
        EXPECT_EQ(t.GetPosition(), Vector3(9.3f, 2, -0.7f)) << EaseName(ease);
        Step(1, Frame); // and stays there
        EXPECT_EQ(t.GetPosition(), Vector3(9.3f, 2, -0.7f)) << EaseName(ease);
    }
}

TEST_F(TweensTest, DefaultEaseIsOutQuad)
{
    Transform& t = Make();
    tweens().Move(t, {4, 0, 0}, 1);
    Step(4, Frame);
    // OutQuad at 0.5 is 1 - 0.5 * 0.5 = 0.75, and 0.75 of 4 is 3; a linear default would give 2.
    EXPECT_FLOAT_EQ(t.GetPosition().x, 3.0f);
}

TEST_F(TweensTest, WorldAndLocalTargetsUnderAParent)
{
    Transform& parent = Make("Parent", {10, 0, 0});
    parent.localRotation = Quaternion::Euler(0, 90, 0);
    Transform& worldChild = Make("WorldChild");
    worldChild.SetParent(&parent, false);
    Transform& local = Make("LocalChild");
    local.SetParent(&parent, false);

    // 0.25 s is two frames, so both moves end in the Step below. The parent is shifted and turned,
    // so mixing up world and local targets would miss.
    tweens().Move(worldChild, {10, 0, -5}, 0.25f);
    tweens().MoveLocal(local, {0, 0, 2}, 0.25f);
    Step(2, Frame);
    ExpectNear(worldChild.GetPosition(), {10, 0, -5});
    EXPECT_EQ(local.localPosition, Vector3(0, 0, 2));
    ExpectNear(local.GetPosition(), {12, 0, 0}); // the parent's +z is the world's +x
}

TEST_F(TweensTest, StartValuesAreTakenWhenTheTweenStarts)
{
    Transform& t = Make();
    tweens().Move(t, {4, 0, 0}, 0.5f).SetEase(Ease::Linear).SetDelay(0.25f);
    t.localPosition = {2, 0, 0}; // moved before the tween starts
    Step(2, Frame);
    EXPECT_EQ(t.GetPosition(), Vector3(2, 0, 0)); // the delay has just ended
    Step(2, Frame);
    // Half of the 0.5 s has run: 2 + (4 - 2) * 0.5 = 3. A start value taken at creation, when x
    // was 0, would give 2.
    EXPECT_FLOAT_EQ(t.GetPosition().x, 3.0f);
}

TEST_F(TweensTest, RotateScaleLookAtAndValue)
{
    Transform& t = Make();
    tweens().Rotate(t, Quaternion::Euler(0, 90, 0), 0.5f).SetEase(Ease::Linear);
    Transform& s = Make("Scaled");
    tweens().Scale(s, {3, 3, 3}, 0.5f).SetEase(Ease::Linear);
    Transform& looker = Make("Looker", {1, 0, 1});
    tweens().LookAt(looker, {1, 0, -5}, 0.5f);
    float fill = -1;
    tweens().Value(0, 1, 0.5f, [&fill](float v) { fill = v; }).SetEase(Ease::Linear);

    Step(2, Frame);
    // Halfway to 90 degrees is 45, whose sine and cosine are both the square root of 0.5. The
    // scale goes from 1 to 3, so halfway is 2.
    ExpectNear(t.Forward(), {std::sqrt(0.5f), 0, std::sqrt(0.5f)});
    ExpectNear(s.localScale, {2, 2, 2});
    EXPECT_FLOAT_EQ(fill, 0.5f);
    Step(2, Frame);
    EXPECT_EQ(t.GetRotation(), Quaternion::Euler(0, 90, 0));
    EXPECT_EQ(s.localScale, Vector3(3, 3, 3));
    ExpectNear(looker.Forward(), {0, 0, -1});
    EXPECT_EQ(fill, 1.0f);
}

TEST_F(TweensTest, RotateByTurnsPastAFullCircle)
{
    Transform& t = Make();
    // 450 degrees is a full circle plus 90. Blending towards the end rotation by the shortest way
    // would turn just 90, giving 22.5 degrees at a quarter instead of 112.5.
    tweens().RotateBy(t, {0, 450, 0}, 1).SetEase(Ease::Linear);
    Step(2, Frame); // a quarter of the way: 112.5 degrees
    ExpectNear(t.Forward(), {std::sin(112.5f * Deg2Rad), 0, std::cos(112.5f * Deg2Rad)});
    Step(6, Frame);
    ExpectNear(t.Forward(), {1, 0, 0});
}

TEST_F(TweensTest, OutBackOvershootsTheTurnToo)
{
    Transform& t = Make();
    tweens().Rotate(t, Quaternion::Euler(0, 90, 0), 1).SetEase(Ease::OutBack);
    Step(6, Frame); // OutBack is above 1 at three quarters
    // The factor above 1 must carry the turn beyond 90 degrees; clamping it to 1 would stop at the
    // target and fail here.
    EXPECT_NEAR(t.GetRotation().EulerAngles().y, 90 * EvaluateEase(Ease::OutBack, 0.75f), 0.05f);
}

TEST_F(TweensTest, EndingRunsTheRightCallbacks)
{
    enum class End { Naturally, Kill, KillAndComplete };
    struct Case {
        End end;
        std::vector<std::string> events;
        float x; // where the object is left
    } cases[] = {
        {End::Naturally, {"complete", "kill"}, 8},
        {End::Kill, {"kill"}, 4},
        {End::KillAndComplete, {"complete", "kill"}, 8},
    };
    for (const Case& c : cases) {
        events.clear();
        Transform& t = Make();
        TweenHandle h = tweens().Move(t, {8, 0, 0}, 1).SetEase(Ease::Linear).OnComplete(Note("complete")).OnKill(Note("kill"));
        Step(4, Frame);
        EXPECT_TRUE(h.IsActive());
        if (c.end == End::Kill) h.Kill();
        if (c.end == End::KillAndComplete) h.Kill(true);
        // A natural end needs the other four frames. After a kill, one frame is enough to show
        // that x stays at 4, or at 8 when completed.
        Step(c.end == End::Naturally ? 4 : 1, Frame);
        EXPECT_FALSE(h.IsActive());
        EXPECT_EQ(events, c.events);
        EXPECT_FLOAT_EQ(t.GetPosition().x, c.x);
        h.Kill(true); // an ended handle does nothing
        Step(4, Frame);
        EXPECT_EQ(events, c.events);
        EXPECT_FLOAT_EQ(t.GetPosition().x, c.x);
    }
    EXPECT_EQ(tweens().ActiveCount(), 0u);
}

TEST_F(TweensTest, KillAndCompleteBeforeTheFirstStepStillLandsOnTheTarget)
{
    Transform& t = Make("Thing", {1, 0, 0});
    // The delay has not run and no Step follows, so Kill(true) has to skip the wait and write the
    // target within the call.
    TweenHandle h = tweens().Move(t, {5, 0, 0}, 1).SetDelay(2).OnComplete(Note("complete"));
    h.Kill(true);
    EXPECT_EQ(t.GetPosition(), Vector3(5, 0, 0));
    EXPECT_EQ(events, std::vector<std::string>{"complete"});
    TweenHandle empty;
    empty.Kill(true);
    EXPECT_FALSE(empty.IsActive());
}

TEST_F(TweensTest, KillAllOnStopsEveryTweenOnThatObjectOnly)
{
    Transform& item = Make("Item");
    Transform& other = Make("Other");
    tweens().Move(item, {0, 0, 4}, 1).OnKill(Note("move killed")).OnComplete(Note("move completed"));
    tweens().Rotate(item, Quaternion::Euler(0, 90, 0), 1).OnKill(Note("turn killed"));
    TweenSequence seq = tweens().Sequence();
    // The first step scales the other object and a later one scales the item. That later step is
    // enough for KillAllOn(item) to end the whole sequence.
    seq.Append(tweens().Scale(other, {2, 2, 2}, 1)).Append(tweens().Scale(item, {2, 2, 2}, 1));
    TweenHandle untouched = tweens().Move(other, {4, 0, 0}, 1);
    EXPECT_TRUE(tweens().IsTweening(item.gameObject()));

    Step(2, Frame);
    // The move, the turn and the sequence as one make 3. "move completed" is missing from the
    // events because a plain kill does not complete.
    EXPECT_EQ(tweens().KillAllOn(item), 3);
    EXPECT_EQ(events, (std::vector<std::string>{"move killed", "turn killed"}));
    EXPECT_FALSE(tweens().IsTweening(item.gameObject()));
    EXPECT_FALSE(seq.IsActive());
    EXPECT_TRUE(untouched.IsActive());
    const Vector3 left = item.GetPosition();
    Step(4, Frame);
    EXPECT_EQ(item.GetPosition(), left);
    EXPECT_EQ(tweens().KillAllOn(item), 0);
}

TEST_F(TweensTest, KillAllOnWithCompleteLandsOnTheTargets)
{
    Transform& item = Make("Item");
    tweens().Move(item, {0, 0, 4}, 1);
    tweens().Rotate(item, Quaternion::Euler(0, 90, 0), 1);
    Step(1, Frame);
    EXPECT_EQ(tweens().KillAllOn(item.gameObject(), true), 2);
    EXPECT_EQ(item.GetPosition(), Vector3(0, 0, 4));
    EXPECT_EQ(item.GetRotation(), Quaternion::Euler(0, 90, 0));
}

TEST_F(TweensTest, DestroyedTargetDropsItsTweensWithoutTouchingThem)
{
    Transform& t = Make();
    GameObject* heldByValue = &Make("Label").gameObject();
    TweenHandle move = tweens().Move(t, {4, 0, 0}, 1).OnComplete(Note("complete")).OnKill(Note("kill")).OnUpdate(Note("update"));
    int setterCalls = 0;
    // A value tween has just a setter and no object of its own; SetTarget ties it to the label, so
    // destroying the label ends it.
    TweenHandle value = tweens().Value(0, 1, 1, [&](float) { ++setterCalls; }).SetTarget(*heldByValue);
    TweenSequence seq = tweens().Sequence().Append(tweens().Delay(0.25f)).Append(tweens().Scale(t, {2, 2, 2}, 1));
    Step(1, Frame);
    events.clear();
    setterCalls = 0;

    world->Destroy(t.gameObject());
    world->Destroy(*heldByValue);
    Step(1, Frame); // freed at the end of this frame; the tweens still see live objects here
    events.clear();
    setterCalls = 0;
    // These frames go past the sequence's 0.25 s delay, so a scale that had not been dropped would
    // now write to a freed object. Dropping runs no callback, not even the kill one.
    Step(4, Frame);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(value.IsActive());
    EXPECT_FALSE(seq.IsActive());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(setterCalls, 0);
    EXPECT_EQ(tweens().ActiveCount(), 0u);
    move.Kill(true); // the handles stay safe to use
    seq.Kill(true);
}

TEST_F(TweensTest, TimeScaleZeroFreezesGameTimeTweensOnly)
{
    Transform& game = Make("Game");
    Transform& real = Make("Real");
    tweens().Move(game, {4, 0, 0}, 1).SetEase(Ease::Linear);
    tweens().Move(real, {4, 0, 0}, 1).SetEase(Ease::Linear).SetRealTime();
    bool delayed = false;
    tweens().Delay(0.25f, [&delayed] { delayed = true; });
    world->time().timeScale = 0;
    Step(4, Frame);
    EXPECT_EQ(game.GetPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(real.GetPosition().x, 2.0f);
    EXPECT_FALSE(delayed);
    world->time().timeScale = 0.5f;
    // Four frames at half speed add 0.25 s of game time: the move covers a quarter of its 4 units,
    // and the 0.25 s delay just runs out.
    Step(4, Frame);
    EXPECT_FLOAT_EQ(game.GetPosition().x, 1.0f);
    EXPECT_TRUE(delayed);
}

TEST_F(TweensTest, LoopsRestartOrYoyo)
{
    struct Case {
        int loops;
        TweenLoop type;
        float atOneAndAQuarter; // x after 1.25 s of a 1 s linear move to 4
        float atEnd;            // x once every loop has played (or after 4 s)
    } cases[] = {
        {1, TweenLoop::Restart, 4, 4},
        {3, TweenLoop::Restart, 1, 4},
        {2, TweenLoop::Yoyo, 3, 0},
        {3, TweenLoop::Yoyo, 3, 4},
        {-1, TweenLoop::Yoyo, 3, 0}, // forever: at 4 s it is back at the start, still running
    };
    for (const Case& c : cases) {
        Transform& t = Make();
        TweenHandle h = tweens().Move(t, {4, 0, 0}, 1).SetEase(Ease::Linear).SetLoops(c.loops, c.type);
        // Ten frames are 1.25 s, a quarter into the second loop. Restart stands at 4 * 0.25 = 1,
        // while Yoyo is on its way back at 4 - 1 = 3.
        Step(10, Frame);
        EXPECT_FLOAT_EQ(t.GetPosition().x, c.atOneAndAQuarter) << c.loops;
        Step(22, Frame);
        EXPECT_FLOAT_EQ(t.GetPosition().x, c.atEnd) << c.loops;
        EXPECT_EQ(h.IsActive(), c.loops < 0) << c.loops;
        h.Kill(true); // an endless tween completes at the end of a loop
        // At 4 s the endless tween is about to play its fifth loop, a forward one, so completing
        // it lands on 4. The finite ones have ended, so the kill changes nothing.
        EXPECT_FLOAT_EQ(t.GetPosition().x, c.loops < 0 ? 4.0f : c.atEnd) << c.loops;
    }
}

TEST_F(TweensTest, CallbacksMayStartAndKillTweens)
{
    Transform& t = Make();
    // Completion starts the next move, which begins with the next frame.
    tweens().Move(t, {1, 0, 0}, 0.25f).OnComplete([&] { tweens().Move(t, {1, 0, 1}, 0.25f).SetEase(Ease::Linear); });
    Step(2, Frame);
    // The first move ends on the second frame. If the follow-up also stepped in that frame, z
    // would already be above 0.
    EXPECT_EQ(t.GetPosition(), Vector3(1, 0, 0));
    Step(1, Frame);
    EXPECT_FLOAT_EQ(t.GetPosition().z, 0.5f);

    // A tween that kills itself from its own update stops there.
    Transform& u = Make("Self");
    TweenHandle self;
    int updates = 0;
    // The handle is assigned after the lambda is built, so it is captured by reference; a copy
    // would hold the empty handle and kill nothing.
    self = tweens().Move(u, {8, 0, 0}, 1).SetEase(Ease::Linear).OnUpdate([&] {
        if (++updates == 2) self.Kill();
    }).OnKill(Note("self killed"));
    Step(4, Frame);
    EXPECT_EQ(updates, 2);
    EXPECT_FLOAT_EQ(u.GetPosition().x, 2.0f);

    // Completing itself from its own update finishes right after that step.
    Transform& v = Make("Completer");
    TweenHandle completer;
    completer = tweens().Move(v, {8, 0, 0}, 1).OnUpdate([&] { completer.Kill(true); }).OnComplete(Note("completed early"));
    Step(1, Frame);
    EXPECT_EQ(v.GetPosition(), Vector3(8, 0, 0));
    EXPECT_EQ(events, (std::vector<std::string>{"self killed", "completed early"}));

    // A kill callback that kills everything, itself included, is safe.
    Transform& w = Make("All");
    TweenHandle a = tweens().Move(w, {1, 0, 0}, 1);
    // KillAllOn is still ending the tweens of this object when the callback calls KillAll, so
    // ending a tween has to cope with a nested kill.
    tweens().Move(w, {2, 0, 0}, 1).OnKill([&] { tweens().KillAll(); });
    tweens().KillAllOn(w);
    EXPECT_FALSE(a.IsActive());
    EXPECT_EQ(tweens().ActiveCount(), 0u);
}

TEST_F(TweensTest, ZeroDurationCompletesOnItsFirstStep)
{
    Transform& t = Make();
    TweenHandle h = tweens().Move(t, {3, 0, 0}, 0).OnComplete(Note("complete"));
    // Even with no time to run, completion waits for a Step, which leaves room to attach callbacks
    // after Move returns.
    EXPECT_TRUE(h.IsActive());
    Step(1, Frame);
    EXPECT_EQ(t.GetPosition(), Vector3(3, 0, 0));
    EXPECT_EQ(events, std::vector<std::string>{"complete"});
}

TEST_F(TweensTest, TeardownDropsTweensWithoutCallbacks)
{
    Transform& t = Make();
    TweenHandle h = tweens().Move(t, {3, 0, 0}, 1).OnKill(Note("kill"));
    Step(1, Frame);
    world.reset();
    EXPECT_FALSE(h.IsActive());
    // The handle has outlived its world, so Kill must find nothing to end and run no callback.
    h.Kill();
    EXPECT_TRUE(events.empty());
}

} // namespace
