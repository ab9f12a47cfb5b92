/*
 * Drives an AnimationClipPlayer through whole frames of world time and reads back its clip name,
 * play state and time. Make builds one object whose player knows a looping one-second clip and a
 * half-second one-shot. The tests then start, stop or disable that player and call Step between
 * reads. A frame is an eighth of a second, which binary holds exactly, so the expected times do
 * not drift.
 */
#include "support/WorldFixture.h"

#include "engine/anim/AnimationClipPlayer.h"

using namespace engine;

namespace {

constexpr double Frame = 0.125;

class AnimationClipPlayerTest : public testing_support::WorldFixture {
protected:
    AnimationClipPlayer& Make(bool playAutomatically = false)
    {
        AnimationClipPlayer* player = nullptr;
        // The clips and the flag are set inside the creation callback because a player that starts
        // automatically is expected to be playing as soon as CreateObject returns.
        world->CreateObject("Gate", nullptr, [&](GameObject& o) {
            player = &o.AddComponent<AnimationClipPlayer>();
            player->clips = {{"Idle", 1.0f, true}, {"Hit", 0.5f, false}};
            player->playAutomatically = playAutomatically;
        });
        return *player;
    }
};

TEST_F(AnimationClipPlayerTest, PlayRestartsTheNamedClip)
{
    AnimationClipPlayer& p = Make();
    EXPECT_FALSE(p.IsPlaying());
    ASSERT_TRUE(p.Play("Hit"));
    Step(2, Frame);
    EXPECT_TRUE(p.IsPlaying("Hit"));
    EXPECT_FLOAT_EQ(p.CurrentTime(), 0.25f);
    EXPECT_FLOAT_EQ(p.NormalizedTime(), 0.5f);
    p.Play("Hit"); // a hit during a hit starts over
    EXPECT_EQ(p.CurrentTime(), 0.0f);
}

TEST_F(AnimationClipPlayerTest, OneShotEndsAndLoopWraps)
{
    AnimationClipPlayer& p = Make();
    p.Play("Hit");
    // Five frames are 0.625 s, one frame past the 0.5 s clip, so the time must be held at the
    // clip's end while its name stays readable.
    Step(5, Frame);
    EXPECT_FALSE(p.IsPlaying());
    EXPECT_EQ(p.CurrentClipName(), "Hit");
    EXPECT_EQ(p.CurrentTime(), 0.5f);

    p.Play("Idle");
    // Ten frames are 1.25 s of a one-second loop, which wraps to 0.25.
    Step(10, Frame);
    EXPECT_TRUE(p.IsPlaying("Idle"));
    EXPECT_FLOAT_EQ(p.CurrentTime(), 0.25f);
}

TEST_F(AnimationClipPlayerTest, StopForgetsTheClip)
{
    AnimationClipPlayer& p = Make();
    p.Play("Idle");
    Step(1, Frame);
    p.Stop();
    EXPECT_FALSE(p.IsPlaying());
    EXPECT_EQ(p.CurrentClipName(), "");
    Step(1, Frame);
    EXPECT_EQ(p.CurrentTime(), 0.0f);
    p.Stop(); // stopping twice is harmless
    EXPECT_FALSE(p.IsPlaying());
}

TEST_F(AnimationClipPlayerTest, UnknownClipWarnsAndKeepsTheCurrentOne)
{
    AnimationClipPlayer& p = Make();
    p.Play("Idle");
    EXPECT_FALSE(p.Play("Explode"));
    EXPECT_TRUE(Logged("no clip \"Explode\"", LogLevel::Warning));
    EXPECT_TRUE(p.IsPlaying("Idle"));
}

TEST_F(AnimationClipPlayerTest, PlaysAutomaticallyWhenEnabledAndPausesWhileDisabled)
{
    AnimationClipPlayer& p = Make(true);
    EXPECT_TRUE(p.IsPlaying("Idle")); // the first clip is the default
    Step(2, Frame);
    p.SetEnabled(false);
    Step(2, Frame);
    EXPECT_FLOAT_EQ(p.CurrentTime(), 0.25f);
    // Changed while disabled, so enabling must start the new default from the list instead of
    // resuming Idle at 0.25 s.
    p.defaultClip = "Hit";
    p.SetEnabled(true);
    EXPECT_TRUE(p.IsPlaying("Hit"));
}

TEST_F(AnimationClipPlayerTest, FollowsGameTime)
{
    AnimationClipPlayer& p = Make();
    p.Play("Idle");
    world->time().timeScale = 0;
    Step(4, Frame);
    EXPECT_EQ(p.CurrentTime(), 0.0f);
}

} // namespace
