/*
 * Runs Figure components in a small world and checks what they read from their Animator. A test
 * changes the animator, calls Step, and then looks at Motion() or at the pose the figure computes;
 * the change shows after the step, not before it. The expected times count frames of 1/60 second.
 * Two controllers separate the two sources of an action: one has a state for each action it shows,
 * the other has a lone idle state, so there the parameters must do the work.
 */
#include "support/WorldFixture.h"

#include "engine/anim/Animator.h"
#include "engine/visual/Figure.h"
#include "engine/visual/VisualSystem.h"

#include <functional>
#include <string_view>

using namespace engine;

namespace {

// The objects made here belong to the world, and the tests hold plain references to them. Each
// call of a controller builder makes a new controller, so figures share one just when a test
// passes the same pointer twice.
class FigureTest : public testing_support::WorldFixture {
protected:
    // A soldier with an animator on a child (where a model's rig would be).
    Figure& MakeFigure(std::shared_ptr<const RuntimeAnimatorController> controller, bool animatorOnChild = false)
    {
        // The callback fills the object before CreateObject returns. The animator is added ahead
        // of the figure, so it is already there whenever the figure looks for it.
        GameObject& root = world->CreateObject("Soldier", nullptr, [&](GameObject& o) {
            // Both branches are references, so the rig is either the new child or the soldier
            // itself, and nothing is copied.
            GameObject& rig = animatorOnChild ? world->CreateObject("Rig", &o.transform()) : o;
            rig.AddComponent<Animator>().SetRuntimeAnimatorController(controller);
            o.AddComponent<Figure>(FigureStyle::Soldier());
        });
        return *root.GetComponent<Figure>();
    }
    // The pointer is followed without a check, so this may be used just for figures that have
    // found an animator.
    Animator& AnimatorOf(Figure& f) { return *f.GetAnimator(); }

    // ComputePose includes the blend between actions, so soon after a change this height lies
    // between the old pose and the new one.
    float HeadHeight(const Figure& f)
    {
        FigurePose pose;
        f.ComputePose(pose);
        return PartOf(pose, FigurePart::Head).position.y;
    }

    // States for every action, as a member's controller would have them.
    static std::shared_ptr<const AnimatorController> FullController()
    {
        // A shot leaves the idle state by its trigger and comes back once its clip of 0.3 seconds
        // has played to the end. Die and Victory can be entered from any state and have no
        // transition of their own back to idle. The clip names in lower case are separate from the
        // state names, and overrides go by the clip names.
        return AnimatorController::Builder("Member")
            .Trigger("Fire").Trigger("Die").Trigger("Victory").Float("Strafe")
            .State("Pistol Idle", {"idle", 2.0f, true})
            .State("Pistol Fire", {"fire", 0.3f, false})
            .State("Die", {"die", 1.0f, false})
            .State("Victory", {"victory", 1.0f, true})
            .Transition("Pistol Idle", "Pistol Fire", {AnimatorCondition::If("Fire")})
            .Transition("Pistol Fire", "Pistol Idle").ExitTime(1)
            .AnyState("Die", {AnimatorCondition::If("Die")})
            .AnyState("Victory", {AnimatorCondition::If("Victory")})
            .Build();
    }

    // Parameters only: every state change must come from the parameters.
    static std::shared_ptr<const AnimatorController> ParametersOnly()
    {
        // No transition uses the triggers, so nothing consumes them and they stay on until a test
        // resets them. The lone state's time says nothing about a shot or a fall, so the figure
        // has to time those itself.
        return AnimatorController::Builder("Bare")
            .Trigger("Fire").Trigger("Die").Bool("Run").Float("Strafe")
            .State("Idle", {"idle", 1.0f, true})
            .Build();
    }
};

TEST_F(FigureTest, FindsTheAnimatorOnItsObjectOrBelow)
{
    for (bool onChild : {false, true}) {
        Figure& f = MakeFigure(FullController(), onChild);
        ASSERT_NE(f.GetAnimator(), nullptr) << onChild;
        // With the animator on a child, the soldier's own object has none, so the two pointers
        // must differ.
        EXPECT_EQ(f.GetAnimator() == f.gameObject().GetComponent<Animator>(), !onChild);
    }
}

TEST_F(FigureTest, FollowsTheDeathStateAndLiesDown)
{
    Figure& f = MakeFigure(FullController());
    Step();
    EXPECT_EQ(f.Motion().action, FigureAction::Idle);
    // The standing height is taken before the trigger is set, as a reference from the same figure.
    const float standing = HeadHeight(f);
    AnimatorOf(f).SetTrigger("Die");
    Step();
    EXPECT_EQ(f.Motion().action, FigureAction::Die);
    // Sixty frames are one second, the full length of the death clip.
    Step(60);
    EXPECT_LT(HeadHeight(f), 0.5f);
    EXPECT_GT(standing, 1.3f);
}

TEST_F(FigureTest, ParametersPoseAControllerWithoutSuchStates)
{
    Figure& f = MakeFigure(ParametersOnly());
    Step();
    AnimatorOf(f).SetBool("Run", true);
    Step();
    EXPECT_EQ(f.Motion().action, FigureAction::Run);
    AnimatorOf(f).SetTrigger("Die");   // never consumed: the figure stays dead
    Step(30);
    EXPECT_EQ(f.Motion().action, FigureAction::Die);
    // The frame that first sees the trigger counts as time 0, so after 30 frames 29 have passed:
    // 29 / 60 is about 0.483 seconds.
    EXPECT_NEAR(f.Motion().actionTime, 29.0f / 60.0f, 1e-3f);
    // The Run parameter was left on all the while. Once the stronger Die goes off, it shows again.
    AnimatorOf(f).ResetTrigger("Die");
    Step();
    EXPECT_EQ(f.Motion().action, FigureAction::Run);
}

TEST_F(FigureTest, EachShotShowsARecoil)
{
    // With a fire state the trigger is consumed and the state shows the shot.
    Figure& withState = MakeFigure(FullController());
    // Without one each time the trigger goes on is a shot.
    Figure& bare = MakeFigure(ParametersOnly());
    Step();
    EXPECT_LT(withState.Motion().fireTime, 0.0f);
    EXPECT_LT(bare.Motion().fireTime, 0.0f);
    AnimatorOf(withState).SetTrigger("Fire");
    AnimatorOf(bare).SetTrigger("Fire");
    Step();
    EXPECT_GE(withState.Motion().fireTime, 0.0f);
    // Here the time comes from the fire state, so the test allows up to three frames. The bare
    // figure starts its own clock in the frame it sees the trigger, so exactly 0 is expected
    // there.
    EXPECT_LT(withState.Motion().fireTime, 0.05f);
    EXPECT_NEAR(bare.Motion().fireTime, 0.0f, 1e-6f);
    // The trigger is still on during these six frames, yet the time runs to 6 / 60 = 0.1. A held
    // trigger must not start a new shot each frame.
    Step(6);
    EXPECT_NEAR(bare.Motion().fireTime, 0.1f, 1e-3f);
    AnimatorOf(bare).ResetTrigger("Fire");
    // This step lets the figure see the trigger off, so that setting it again counts as a second
    // shot.
    Step();
    AnimatorOf(bare).SetTrigger("Fire");
    Step();
    EXPECT_NEAR(bare.Motion().fireTime, 0.0f, 1e-6f);
    // One second later the trigger is still on, but the recoil is over and the time must go back
    // to negative.
    Step(60);
    EXPECT_LT(bare.Motion().fireTime, 0.0f) << "an old shot is forgotten";
}

// A figure remembers the kinds of the states it has met; coming back to one, also after more states
// than it keeps have passed, reads that state's own action, never the one read last.
TEST_F(FigureTest, EveryStateReadsAsItsOwnActionWhenTheFigureComesBack)
{
    struct Case {
        const char* state;
        FigureAction action;
    };
    const Case states[] = {
        {"Idle", FigureAction::Idle},   {"Walk", FigureAction::Run},     {"Death", FigureAction::Die},
        {"Cheer", FigureAction::Victory}, {"Punch", FigureAction::Attack}, {"Rest", FigureAction::Idle},
        {"Sprint", FigureAction::Run},  {"Bite", FigureAction::Attack},  {"Dance", FigureAction::Victory},
        {"Dead", FigureAction::Die},
    };
    AnimatorController::Builder builder("Many");
    // The states have no transitions between them, so Play alone decides which one is current.
    for (const Case& c : states) builder.State(c.state, {c.state, 1.0f, true});
    Figure& f = MakeFigure(builder.Build());
    // The order first goes back and forth, then visits all ten states, then jumps between the two
    // ends of the list. Except for the last step, each entry has a different action from the one
    // before it, so a result left over from the previous state would show.
    const int order[] = {0, 1, 0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 0, 9, 1, 8, 2, 7, 3, 6, 4, 5, 0};
    for (const int i : order) {
        AnimatorOf(f).Play(states[i].state, 0);
        Step();
        EXPECT_EQ(f.Motion().action, states[i].action) << states[i].state;
    }
}

// A figure re-reads its animator only when the animator's version moved: each change must show the
// frame it is made, and the state's time must run on in the frames between.
TEST_F(FigureTest, ShowsEachChangeOfItsAnimatorTheFrameItIsMade)
{
    Figure& f = MakeFigure(FullController());
    Animator& a = AnimatorOf(f);
    struct Case {
        const char* change;
        std::function<void()> apply;
        FigureAction action;
        float strafe;
    };
    // The rows run one after another on the same figure, so what a row sets lasts into the next
    // ones. That is why the strafe of 0.25 is still expected after the figure has won, been put
    // back to idle and died.
    const Case frames[] = {
        {"nothing", [] {}, FigureAction::Idle, 0},
        {"strafe", [&] { a.SetFloat("Strafe", -0.5f); }, FigureAction::Idle, -0.5f},
        {"nothing", [] {}, FigureAction::Idle, -0.5f},
        {"strafe again", [&] { a.SetFloat("Strafe", 0.25f); }, FigureAction::Idle, 0.25f},
        {"victory (a transition the same frame)", [&] { a.SetTrigger("Victory"); }, FigureAction::Victory, 0.25f},
        {"nothing", [] {}, FigureAction::Victory, 0.25f},
        {"play idle", [&] { a.Play("Pistol Idle", 0); }, FigureAction::Idle, 0.25f},
        {"die", [&] { a.SetTrigger("Die"); }, FigureAction::Die, 0.25f},
    };
    // Starting below zero lets the first row pass even if its time is still 0.
    float lastTime = -1;
    for (const Case& c : frames) {
        c.apply();
        Step();
        EXPECT_EQ(f.Motion().action, c.action) << c.change;
        EXPECT_FLOAT_EQ(f.Motion().strafe, c.strafe) << c.change;
        // The string_view compares the text, where comparing two char pointers would compare
        // addresses. Just the rows without a change are checked, because a new action may start
        // its time again from 0.
        if (std::string_view(c.change) == "nothing") {
            EXPECT_GT(f.Motion().actionTime, lastTime) << "the state's time runs on";
        }
        // Stored on each row, so that a row without a change is compared with the frame directly
        // before it.
        lastTime = f.Motion().actionTime;
    }
    Step(5);
    // The last row entered the death state at time 0, so five more frames give 5 / 60, about 0.083
    // seconds.
    EXPECT_NEAR(f.Motion().actionTime, 5.0f / 60.0f, 1e-4f) << "the fall runs on in unchanged frames";
}

TEST_F(FigureTest, FiguresSharingAControllerEachReadTheirOwnAnimator)
{
    // One controller object serves three animators. The values are set per animator, so anything
    // the figures kept per controller would leak from one to another.
    const auto controller = ParametersOnly();
    Figure& runner = MakeFigure(controller);
    Figure& idler = MakeFigure(controller);
    Figure& shooter = MakeFigure(controller);
    Step();
    AnimatorOf(runner).SetBool("Run", true);
    AnimatorOf(shooter).SetTrigger("Fire");
    Step();
    EXPECT_EQ(runner.Motion().action, FigureAction::Run);
    EXPECT_EQ(idler.Motion().action, FigureAction::Idle);
    // A shot leaves the action at Idle and appears in fireTime alone.
    EXPECT_EQ(shooter.Motion().action, FigureAction::Idle);
    EXPECT_LT(runner.Motion().fireTime, 0.0f);
    EXPECT_LT(idler.Motion().fireTime, 0.0f);
    EXPECT_NEAR(shooter.Motion().fireTime, 0.0f, 1e-6f);
}

TEST_F(FigureTest, AnAnimatorDisabledAndEnabledAgainShowsWhatItHoldsThen)
{
    for (const bool keep : {false, true}) {
        Figure& f = MakeFigure(FullController());
        Animator& a = AnimatorOf(f);
        a.keepStateOnDisable = keep;
        a.SetTrigger("Victory");
        Step();
        // Without keepStateOnDisable the animator falls back to its starting state, so the figure
        // shows idle while it is off. With it, the victory stays. After it is enabled again, the
        // death trigger must work in both cases.
        a.SetEnabled(false);
        Step();
        EXPECT_EQ(f.Motion().action, keep ? FigureAction::Victory : FigureAction::Idle) << "keep " << keep;
        a.SetEnabled(true);
        a.SetTrigger("Die");
        Step();
        EXPECT_EQ(f.Motion().action, FigureAction::Die) << "keep " << keep;
    }
}

// The figure's animator's controller replaced by one with the same parameters at other places, or
// the animator replaced by another: the next frame reads the new one.
TEST_F(FigureTest, AReplacedControllerOrAnimatorIsReadFromTheNextFrame)
{
    Figure& f = MakeFigure(ParametersOnly());
    Animator& first = AnimatorOf(f);
    first.SetBool("Run", true);
    Step();
    EXPECT_EQ(f.Motion().action, FigureAction::Run);

    // In the first controller Run is the third parameter, and here it is the second, while Die is
    // now the third. A figure that held on to the old place would read Die when it wants Run.
    first.SetRuntimeAnimatorController(AnimatorController::Builder("Reordered")
                                           .Float("Strafe").Bool("Run").Trigger("Die").Trigger("Fire")
                                           .State("Idle", {"idle", 1.0f, true})
                                           .Build());
    Step();
    EXPECT_EQ(f.Motion().action, FigureAction::Idle) << "the new controller starts from its defaults";
    first.SetBool("Run", true);
    first.SetFloat("Strafe", 0.5f);
    Step();
    EXPECT_EQ(f.Motion().action, FigureAction::Run);
    EXPECT_FLOAT_EQ(f.Motion().strafe, 0.5f);

    GameObject& spare = world->CreateObject("Spare rig", &f.transform());
    Animator& other = spare.AddComponent<Animator>();
    other.SetRuntimeAnimatorController(ParametersOnly());
    other.SetTrigger("Die");
    // The first animator still runs with a strafe of 0.5, so a strafe of 0 below proves that the
    // figure has let go of it.
    f.SetAnimator(&other);
    Step();
    EXPECT_EQ(f.Motion().action, FigureAction::Die);
    EXPECT_FLOAT_EQ(f.Motion().strafe, 0.0f);

    world->Destroy(other); // at the end of this frame
    // The animator is destroyed at the end of the first frame, and the second shows the figure
    // without it. The figure does not turn back to the first animator, although that one still
    // exists.
    Step(2);
    EXPECT_EQ(f.GetAnimator(), nullptr);
    EXPECT_EQ(f.Motion().action, FigureAction::Idle);
}

TEST_F(FigureTest, AnOverrideChangedWhilePlayingShowsItsClipTheNextFrame)
{
    const auto set = std::make_shared<AnimatorOverrideController>(FullController(), "Short");
    Figure& f = MakeFigure(set);
    AnimatorOf(f).SetTrigger("Victory");
    Step();
    EXPECT_FLOAT_EQ(f.Motion().cycleLength, 1.0f);
    // The override is keyed by the clip name "victory", not by the state "Victory". The state
    // stays the same throughout, so the figure must notice the new clip without a change of state.
    set->Override("victory", {"short_victory", 0.5f, true});
    Step();
    EXPECT_FLOAT_EQ(f.Motion().cycleLength, 0.5f);
}

TEST_F(FigureTest, ReadsTheStrafe)
{
    Figure& f = MakeFigure(FullController());
    AnimatorOf(f).SetFloat("Strafe", -0.75f);
    Step();
    EXPECT_FLOAT_EQ(f.Motion().strafe, -0.75f);
}

TEST_F(FigureTest, ChangesOfActionBlend)
{
    Figure& f = MakeFigure(FullController());
    // Ten frames at idle give the blend a settled pose to start from.
    Step(10);
    const float standing = HeadHeight(f);
    AnimatorOf(f).SetTrigger("Victory");
    Step();
    FigurePose blended, target;
    f.ComputePose(blended);
    // PoseFigure gives the end pose of the present motion without any blend, to hold the figure's
    // own blended pose against.
    target = PoseFigure(f.style, f.Motion(), 0);
    const float handNow = PartOf(blended, FigurePart::LeftArm).position.y;
    EXPECT_LT(handNow, PartOf(target, FigurePart::LeftArm).position.y - 0.05f) << "still on the way up";
    // Half a second is enough for the blend to have run its course.
    Step(30);
    f.ComputePose(blended);
    EXPECT_GT(PartOf(blended, FigurePart::LeftArm).position.y, HeadHeight(f) - 0.3f);
    EXPECT_GT(standing, 1.3f);
}

TEST_F(FigureTest, WithoutAnAnimatorItBreathesAtIdle)
{
    GameObject& o = world->CreateObject("Statue");
    Figure& f = o.AddComponent<Figure>();
    Step();
    EXPECT_EQ(f.GetAnimator(), nullptr);
    EXPECT_EQ(f.Motion().action, FigureAction::Idle);
    const float first = HeadHeight(f);
    // With no animator the figure has to keep its own time for breathing. After 40 frames, about
    // 0.67 seconds, any difference in height passes.
    Step(40);
    EXPECT_NE(HeadHeight(f), first);
}

TEST_F(FigureTest, FreezesWhileTheGameIsPaused)
{
    Figure& f = MakeFigure(FullController());
    Step(5);
    // The frames still run at scale 0 but no game time passes in them, so the figure must take its
    // time from the scaled clock.
    world->time().timeScale = 0;
    const float before = HeadHeight(f);
    Step(20);
    EXPECT_FLOAT_EQ(HeadHeight(f), before);
}

TEST_F(FigureTest, FlickerBrightensEveryPart)
{
    Figure& f = MakeFigure(FullController());
    EXPECT_FLOAT_EQ(f.Flicker(), 0.0f);
    // The figure uses the float store it has as a Renderer, and the new value can be read at once,
    // without a step.
    f.SetFloat(Renderer::FlickerId, 1.0f);
    EXPECT_FLOAT_EQ(f.Flicker(), 1.0f);
    EXPECT_EQ(f.Kind(), RendererKind::Figure);
}

} // namespace
