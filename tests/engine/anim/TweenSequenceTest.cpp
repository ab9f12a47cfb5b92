/*
 * Plays tween sequences frame by frame and compares the callbacks they fire, in order, with the
 * expected list. Tweens are made by the world's runner, handed to a sequence before it starts, and
 * from then on timed and stopped by it. Callbacks append names to the events list of the fixture,
 * which some tests clear to look at one stretch alone. The last tests move objects along paths and
 * check the spacing, the facing and the landing point.
 */
#include "TweenFixture.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace engine;
using anim_testing::ExpectNear;
using anim_testing::Frame;

namespace {

class TweenSequenceTest : public anim_testing::TweenFixture {
protected:
    // A move to (4, 0, 0) in 0.5 s with a joined 0.25 s scale, a 0.25 s pause, a callback, then a
    // 0.25 s move to (4, 0, 4) that must start from where the first one ended.
    TweenSequence Build(Transform& t)
    {
        TweenSequence seq = tweens().Sequence();
        // Append places a step at the current end and Join starts one together with the step last
        // appended. The move therefore covers 0 to 0.5 s and the scale 0 to 0.25, the pause lasts
        // until 0.75, where the callback fires, and the second move ends at 1.
        seq.Append(tweens().Move(t, {4, 0, 0}, 0.5f).SetEase(Ease::Linear).OnStart(Note("move start")).OnComplete(Note("move end")))
            .Join(tweens().Scale(t, {2, 2, 2}, 0.25f).OnStart(Note("scale start")).OnComplete(Note("scale end")))
            .AppendInterval(0.25f)
            .AppendCallback(Note("callback"))
            .Append(tweens().Move(t, {4, 0, 4}, 0.25f).OnStart(Note("second start")).OnComplete(Note("second end")))
            .OnComplete(Note("done"))
            .OnKill(Note("killed"));
        return seq;
    }
};

TEST_F(TweenSequenceTest, StepsRunInOrderAtTheirTimes)
{
    Transform& t = Make();
    TweenSequence seq = Build(t);
    EXPECT_FLOAT_EQ(seq.Duration(), 1.0f);

    // One list for each frame of 0.125 s. A step whose start falls on the end of a frame starts in
    // that frame, so the second move reports its start at 0.75 s together with the callback.
    const std::vector<std::vector<std::string>> perFrame = {
        {"move start", "scale start"}, // 0.125
        {"scale end"},                 // 0.25
        {},
        {"move end"},                  // 0.5
        {},
        {"callback", "second start"},  // 0.75
        {},
        {"second end", "done", "killed"}, // 1.0
    };
    for (std::size_t frame = 0; frame < perFrame.size(); ++frame) {
        events.clear();
        Step(1, Frame);
        EXPECT_EQ(events, perFrame[frame]) << "frame " << frame + 1;
        // Index 6 is the seventh frame, 0.875 s, half way through the second move. It sets no ease
        // and gets out-quad: 1 - 0.5 * 0.5 = 0.75 of the 4 units, so z is 3.
        if (frame == 6) ExpectNear(t.GetPosition(), {4, 0, 3}); // out-quad half way from (4, 0, 0)
    }
    EXPECT_EQ(t.GetPosition(), Vector3(4, 0, 4));
    EXPECT_EQ(t.localScale, Vector3(2, 2, 2));
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenSequenceTest, OneLongFrameRunsEveryStepInTheOrderOfTheirStarts)
{
    Transform& t = Make();
    Build(t);
    // The world caps the length of a frame, so the cap is raised first; otherwise the step of two
    // seconds could be cut short before the sequence ends.
    world->time().maximumDeltaTime = 5;
    Step(1, 2.0);
    // Steps that start together run in the order they were added, each to its end.
    EXPECT_EQ(events, (std::vector<std::string>{"move start", "move end", "scale start", "scale end", "callback", "second start",
                                                "second end", "done", "killed"}));
    EXPECT_EQ(t.GetPosition(), Vector3(4, 0, 4));
}

TEST_F(TweenSequenceTest, KillStopsTheRemainingStepsAndKillWithCompleteRunsThem)
{
    for (bool complete : {false, true}) {
        events.clear();
        Transform& t = Make();
        TweenSequence seq = Build(t);
        // After 0.25 s the linear move is half way, at x 2, and the scale has just finished. Its
        // end was recorded before the list is cleared, so completing the sequence must not report
        // it a second time.
        Step(2, Frame);
        events.clear();
        // Both ways end with the kill callback. Completing first runs the remaining steps to their
        // ends in order, including the start of the move that had not begun.
        seq.Kill(complete);
        Step(8, Frame);
        if (complete) {
            EXPECT_EQ(events, (std::vector<std::string>{"move end", "callback", "second start", "second end", "done", "killed"}));
            EXPECT_EQ(t.GetPosition(), Vector3(4, 0, 4));
        } else {
            EXPECT_EQ(events, std::vector<std::string>{"killed"});
            EXPECT_FLOAT_EQ(t.GetPosition().x, 2.0f);
        }
    }
}

TEST_F(TweenSequenceTest, CallbackMayKillItsOwnSequence)
{
    Transform& t = Make();
    // The callback holds this variable by reference, so it must outlive the steps below that run
    // it.
    TweenSequence seq = tweens().Sequence();
    seq.Append(tweens().Move(t, {1, 0, 0}, 0.25f))
        .AppendCallback([&seq] { seq.Kill(); })
        .Append(tweens().Move(t, {2, 0, 0}, 0.25f).OnStart(Note("never")))
        .OnComplete(Note("complete"))
        .OnKill(Note("killed"));
    // Six frames are 0.75 s, more than the 0.5 s both moves need, so the second move had time to
    // start if the kill had not stopped it. A kill from inside is no completion either.
    Step(6, Frame);
    EXPECT_EQ(events, std::vector<std::string>{"killed"});
    EXPECT_EQ(t.GetPosition(), Vector3(1, 0, 0));
}

TEST_F(TweenSequenceTest, InsertPlacesStepsAtTimesAndSequencesNest)
{
    Transform& t = Make();
    TweenSequence inner = tweens().Sequence();
    inner.AppendInterval(0.25f).AppendCallback(Note("inner"));
    TweenSequence outer = tweens().Sequence();
    // The inserted move ends at 0.75 s and sets the length so far; the callback at 0.125 does not
    // extend it. The nested sequence is appended at 0.75 and lasts 0.25, so its own callback and
    // the outer end both fall on 1 s.
    outer.Insert(0.5f, tweens().Move(t, {1, 0, 0}, 0.25f).OnStart(Note("inserted")))
        .InsertCallback(0.125f, Note("early"))
        .Append(inner)
        .OnComplete(Note("outer done"));
    EXPECT_FLOAT_EQ(outer.Duration(), 1.0f);
    Step(3, Frame);
    EXPECT_EQ(events, std::vector<std::string>{"early"});
    Step(5, Frame);
    EXPECT_EQ(events, (std::vector<std::string>{"early", "inserted", "inner", "outer done"}));
}

TEST_F(TweenSequenceTest, StepsAreAddedOnlyBeforeItStarts)
{
    Transform& t = Make();
    // Left outside a sequence, this tween is started by the runner on the first step, which makes
    // it unfit to be a step later.
    TweenHandle started = tweens().Move(t, {1, 0, 0}, 1);
    TweenSequence seq = tweens().Sequence();
    seq.Append(tweens().Move(t, {0, 1, 0}, 0.25f));
    Step(1, Frame);
    seq.Append(tweens().Move(t, {0, 0, 1}, 0.25f)); // the sequence runs already
    TweenSequence other = tweens().Sequence();
    other.Append(started);                           // the tween runs already
    other.Append(other);                             // itself
    EXPECT_TRUE(Logged("only before it starts", LogLevel::Warning));
    EXPECT_TRUE(Logged("has already started", LogLevel::Warning));
    EXPECT_TRUE(Logged("cannot hold itself", LogLevel::Warning));
    // Refused steps add no length: the running sequence keeps its 0.25 s, and the other one,
    // refused both of its steps, stays at 0.
    EXPECT_FLOAT_EQ(seq.Duration(), 0.25f);
    EXPECT_EQ(other.Duration(), 0.0f);
}

TEST_F(TweenSequenceTest, StepsAreControlledThroughTheirSequence)
{
    Transform& t = Make();
    TweenHandle step = tweens().Move(t, {1, 0, 0}, 0.5f);
    TweenSequence seq = tweens().Sequence().Append(step);
    Step(1, Frame);
    EXPECT_TRUE(step.IsActive());
    // The sequence owns the timing of its steps, so a kill through the step's handle is refused
    // with a warning and both go on. Killing the sequence ends the step as well.
    step.Kill();
    EXPECT_TRUE(Logged("stopped through its sequence", LogLevel::Warning));
    EXPECT_TRUE(seq.IsActive());
    EXPECT_EQ(tweens().ActiveCount(), 1u); // steps are not counted on their own
    seq.Kill();
    EXPECT_FALSE(step.IsActive());
}

TEST_F(TweenSequenceTest, PathPassesThroughItsWaypointsAtEvenSpeed)
{
    Transform& t = Make();
    const std::vector<Vector3> waypoints{{0, 0, 4}, {4, 2, 8}, {8, 0, 4}};
    tweens().MovePath(t, waypoints, 1).SetEase(Ease::Linear);
    std::vector<Vector3> trail{t.GetPosition()};
    // A frame of 1/512 s is exact in binary, so 512 of them add up to the one second of the tween
    // and the last position can be compared exactly.
    for (int i = 0; i < 512; ++i) {
        Step(1, 1.0 / 512);
        trail.push_back(t.GetPosition());
    }
    EXPECT_EQ(trail.back(), waypoints.back());
    for (const Vector3& w : waypoints) {
        // Frames need not fall right on a waypoint, so the closest trail position has to come
        // within a small distance of it.
        float nearest = std::numeric_limits<float>::max();
        for (const Vector3& p : trail) nearest = std::min(nearest, Distance(p, w));
        EXPECT_LT(nearest, 0.05f);
    }
    float shortest = std::numeric_limits<float>::max(), longest = 0;
    for (std::size_t i = 1; i < trail.size(); ++i) {
        const float d = Distance(trail[i - 1], trail[i]);
        shortest = std::min(shortest, d);
        longest = std::max(longest, d);
    }
    // With linear easing the frames should cover nearly equal distances; the ratio of the longest
    // to the shortest shows a rush or a stall anywhere on the trail.
    EXPECT_LT(longest / shortest, 1.1f);
}

TEST_F(TweenSequenceTest, PathLooksAlongItsWay)
{
    Transform& t = Make("Flyer", {0, 0, 0});
    PathOptions look;
    look.lookAlongPath = true;
    // The object's own position serves as the start of the path, so the two waypoints listed make
    // two stretches.
    tweens().MovePath(t, {{5, 0, 5}, {10, 0, 0}}, 1, look).SetEase(Ease::Linear);
    Vector3 previous = t.GetPosition();
    for (int i = 0; i < 64; ++i) {
        Step(1, 1.0 / 64);
        const Vector3 travelled = (t.GetPosition() - previous).Normalized();
        previous = t.GetPosition();
        // The movement over a frame is a short chord and the facing a direction at one moment, so
        // they agree closely but not exactly; 0.98 allows about 11 degrees.
        EXPECT_GT(Dot(t.Forward(), travelled), 0.98f) << "frame " << i + 1;
    }
    EXPECT_GT(Dot(t.Forward(), Vector3(1, 0, -1).Normalized()), 0.98f); // arriving along the last stretch
}

TEST_F(TweenSequenceTest, ArcFlightWithAJoinedTurnToTheEnd)
{
    // The shape a won gun flies: an eased arc with a short turn to face where it lands.
    Transform& gun = Make("Gun", {2, 1, 0});
    const Vector3 end{2, 0, 10};
    // The mean of start and end is (2, 0.5, 5), and raising it by 2 puts the top of the arc at (2,
    // 2.5, 5).
    const Vector3 middle = (gun.GetPosition() + end) * 0.5f + Vector3::Up() * 2.0f;
    PathOptions options;
    options.resolution = 10;
    TweenSequence flight = tweens().Sequence();
    flight.Append(tweens().MovePath(gun, {gun.GetPosition(), middle, end}, 0.75f, options).SetEase(Ease::InOutSine))
        .Join(tweens().LookAt(gun, end, 0.2f))
        .OnComplete(Note("arrived"));
    // Two frames are 0.25 s, just past the 0.2 s turn, while the flight of 0.75 s is still under
    // way.
    Step(2, Frame);
    const Vector3 facing = gun.Forward();
    EXPECT_GT(Dot(facing, (end - Vector3(2, 1, 0)).Normalized()), 0.99f);
    EXPECT_GT(gun.GetPosition().y, 1.0f); // climbing the arc
    Step(2, Frame);
    // Compared exactly: without the look option the path moves the gun and leaves its rotation to
    // the joined turn.
    EXPECT_EQ(gun.Forward(), facing); // the turn is over; the path does not turn it
    Step(2, Frame);
    EXPECT_EQ(gun.GetPosition(), end);
    EXPECT_EQ(events, std::vector<std::string>{"arrived"});
}

} // namespace
