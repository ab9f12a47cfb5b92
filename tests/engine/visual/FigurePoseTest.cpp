/*
 * Poses figures straight from a style, a motion and a time with PoseFigure, without a world or
 * frame steps, and measures where the parts end up. The checks use tolerance bands and comparisons
 * between poses, so small tuning of the look passes while a wrong direction or order fails. In
 * these figures x is right, y is up and z is forward, and the ground is at y 0. The last tests
 * cover the step before posing, where MotionFromState turns an animator state and parameters into
 * the motion that PoseFigure takes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/visual/FigurePose.h"

namespace engine {
namespace {

// The reference points into the given pose. A temporary pose may therefore be read within the same
// expression, as several tests do, but a reference kept in a variable needs a named pose.
const FigurePartPose& Part(const FigurePose& pose, FigurePart part) { return PartOf(pose, part); }

// The far end of a limb capsule (hand or foot): the limbs hang from their joint along -y.
Vector3 LimbEnd(const FigurePartPose& limb) { return limb.position + limb.rotation * Vector3{0, -limb.scale.y, 0}; }

// Fields not set here keep the defaults of FigureMotion, and each test then changes just what it
// is about. The actionTime is in seconds since the action began.
FigureMotion Motion(FigureAction action, float actionTime = 0)
{
    FigureMotion m;
    m.action = action;
    m.actionTime = actionTime;
    return m;
}

TEST(FigurePose, IdleStandsOnItsFeetWithTheHeadOnTop)
{
    for (const FigureStyle& style : {FigureStyle::Soldier(), FigureStyle::Undead(), FigureStyle::Clone()}) {
        const FigurePose pose = PoseFigure(style, Motion(FigureAction::Idle), 0.4f);
        // A leg's position is its upper joint, so the foot has to be worked out with LimbEnd
        // before it can be compared with the ground.
        EXPECT_NEAR(LimbEnd(Part(pose, FigurePart::LeftLeg)).y, 0.0f, 0.03f);
        EXPECT_NEAR(LimbEnd(Part(pose, FigurePart::RightLeg)).y, 0.0f, 0.03f);
        // The head's position is its centre, so half its height is added to reach the top.
        const float headTop = Part(pose, FigurePart::Head).position.y + Part(pose, FigurePart::Head).scale.y * 0.5f;
        EXPECT_NEAR(headTop, style.height, 0.12f);
        EXPECT_GT(Part(pose, FigurePart::Head).position.y, Part(pose, FigurePart::Torso).position.y);
        EXPECT_NEAR(Part(pose, FigurePart::Shadow).position.y, 0.0f, 0.02f);
    }
}

TEST(FigurePose, PartsFollowTheStyleHeight)
{
    FigureStyle tall = FigureStyle::Soldier();
    // The factor 2 in the checks below fits a soldier of height 1.8. If FigureStyle::Soldier()
    // gets another height, this number must change with it.
    tall.height = 3.6f;
    const FigurePose normal = PoseFigure(FigureStyle::Soldier(), Motion(FigureAction::Idle), 1.0f);
    // Both figures are posed at the same time, so the idle movement is at the same point in each
    // and the height alone makes the difference.
    const FigurePose big = PoseFigure(tall, Motion(FigureAction::Idle), 1.0f);
    EXPECT_NEAR(Part(big, FigurePart::Head).position.y, 2 * Part(normal, FigurePart::Head).position.y, 1e-4f);
    EXPECT_NEAR(Part(big, FigurePart::Torso).scale.x, 2 * Part(normal, FigurePart::Torso).scale.x, 1e-4f);
}

TEST(FigurePose, StyleDecidesTheGunAndTheHeadgear)
{
    const struct {
        FigureStyle style;
        bool gun, headgear;
    } cases[] = {
        {FigureStyle::Soldier(), true, true},
        {FigureStyle::Clone(), true, true},
        {FigureStyle::Undead(), false, false},
    };
    for (const auto& c : cases) {
        const FigurePose pose = PoseFigure(c.style, Motion(FigureAction::Idle), 0);
        // The kind is cast to int so that a failure message can tell which style failed.
        EXPECT_EQ(Part(pose, FigurePart::Gun).visible, c.gun) << int(c.style.kind);
        EXPECT_EQ(Part(pose, FigurePart::Headgear).visible, c.headgear) << int(c.style.kind);
        EXPECT_EQ(Part(pose, FigurePart::Torso).color, c.style.shirt);
    }
}

// The legs' spread front to back at the top of a stride.
float Stride(const FigurePose& pose)
{
    // The absolute value hides which foot leads. RunCycleAlternatesTheLegs needs that sign and so
    // subtracts the feet itself.
    return std::fabs(LimbEnd(Part(pose, FigurePart::LeftLeg)).z - LimbEnd(Part(pose, FigurePart::RightLeg)).z);
}

TEST(FigurePose, IdleRunAndDeathDiffer)
{
    FigureMotion run = Motion(FigureAction::Run);
    run.cycleLength = 0.8f;
    const float peak = 0.2f;   // a quarter of the stride: legs furthest apart
    // The bands are set apart so that one action cannot pass as another: an idle stride is at most
    // 0.05 while a run needs 0.5, and a dead head is at most 0.45 high while a standing one needs
    // at least 1.35. The wide stride range for the dead leaves the legs free. At 3 seconds the
    // fall is long over.
    const struct {
        const char* name;
        FigureMotion motion;
        float minStride, maxStride;
        float minHeadY, maxHeadY;
    } cases[] = {
        {"idle", Motion(FigureAction::Idle), 0.0f, 0.05f, 1.4f, 1.8f},
        {"run", run, 0.5f, 2.0f, 1.35f, 1.8f},
        {"dead", Motion(FigureAction::Die, 3.0f), 0.0f, 2.0f, 0.0f, 0.45f},
    };
    for (const auto& c : cases) {
        const FigurePose pose = PoseFigure(FigureStyle::Soldier(), c.motion, peak);
        EXPECT_GE(Stride(pose), c.minStride) << c.name;
        EXPECT_LE(Stride(pose), c.maxStride) << c.name;
        EXPECT_GE(Part(pose, FigurePart::Head).position.y, c.minHeadY) << c.name;
        EXPECT_LE(Part(pose, FigurePart::Head).position.y, c.maxHeadY) << c.name;
    }
}

TEST(FigurePose, RunCycleAlternatesTheLegs)
{
    FigureMotion run = Motion(FigureAction::Run);
    // With a cycle of 0.8 seconds, time 0.2 is a quarter of the way through and 0.6 is three
    // quarters, so the two poses are half a cycle apart and the legs must have changed places.
    run.cycleLength = 0.8f;
    const FigurePose first = PoseFigure(FigureStyle::Soldier(), run, 0.2f);
    const FigurePose second = PoseFigure(FigureStyle::Soldier(), run, 0.6f);
    // This is left foot minus right foot, with its sign kept: above zero the left foot is in
    // front. Stride would give a positive number for both poses and could not show the change.
    const float leftAhead1 = LimbEnd(Part(first, FigurePart::LeftLeg)).z - LimbEnd(Part(first, FigurePart::RightLeg)).z;
    const float leftAhead2 = LimbEnd(Part(second, FigurePart::LeftLeg)).z - LimbEnd(Part(second, FigurePart::RightLeg)).z;
    EXPECT_GT(leftAhead1, 0.3f);
    EXPECT_LT(leftAhead2, -0.3f);
}

TEST(FigurePose, DeathLaysTheFigureDown)
{
    const struct {
        FigureStyle style;
        float lyingHeadZSign;   // soldiers fall on their back, undead on their face
    } cases[] = {{FigureStyle::Soldier(), -1.0f}, {FigureStyle::Undead(), 1.0f}, {FigureStyle::Clone(), -1.0f}};
    for (const auto& c : cases) {
        // Three moments of one fall: its start, where the figure must still stand, a point on the
        // way down, and a time well past the end, where it must stay down.
        const FigurePose start = PoseFigure(c.style, Motion(FigureAction::Die, 0.0f), 0);
        const FigurePose falling = PoseFigure(c.style, Motion(FigureAction::Die, 0.3f), 0);
        const FigurePose lying = PoseFigure(c.style, Motion(FigureAction::Die, 5.0f), 0);
        const float standingHead = Part(start, FigurePart::Head).position.y;
        EXPECT_GT(standingHead, 1.3f);
        EXPECT_LT(Part(falling, FigurePart::Head).position.y, standingHead);
        EXPECT_GT(Part(falling, FigurePart::Head).position.y, Part(lying, FigurePart::Head).position.y);
        const Vector3 head = Part(lying, FigurePart::Head).position;
        EXPECT_LT(head.y, 0.45f) << int(c.style.kind);
        // Multiplying by the sign lets one check serve both directions. A soldier's head at z -1.5
        // gives 1.5 and passes, while at z 1.5 it would give -1.5 and fail.
        EXPECT_GT(head.z * c.lyingHeadZSign, 1.2f) << int(c.style.kind);
        // The torso lies flat, its length along the ground, and no part sinks far below it.
        const Vector3 torsoAxis = Part(lying, FigurePart::Torso).rotation * Vector3::Up();
        // The rotated up vector has length 1, so a y below 0.1 means the torso is within about 6
        // degrees of level.
        EXPECT_LT(std::fabs(torsoAxis.y), 0.1f);
        // Hidden parts are skipped because they are not seen, such as the gun and headgear of the
        // undead.
        for (const FigurePartPose& p : lying)
            if (p.visible) {
                EXPECT_GT(p.position.y, -0.05f);
            }
    }
}

TEST(FigurePose, AShortDeathClipLiesDownByItsEnd)
{
    // The actionTime equals the clip's length, so this is the last moment of the clip. In the test
    // above, a fall without a given length is still under way at 0.3 seconds. Here the head must
    // be down by 0.35, so the fall has to fit itself to a short clip.
    FigureMotion m = Motion(FigureAction::Die, 0.35f);
    m.cycleLength = 0.35f;
    EXPECT_LT(Part(PoseFigure(FigureStyle::Soldier(), m, 0), FigurePart::Head).position.y, 0.45f);
}

TEST(FigurePose, StrafeLeansTheTorsoTowardsTheStrafe)
{
    for (FigureAction action : {FigureAction::Idle, FigureAction::Run}) {
        // The value 3 is beyond full strafe and must still lean to the right, and half a strafe
        // must already give a visible lean.
        const struct {
            float strafe;
            float sign;
        } cases[] = {{1.0f, 1.0f}, {-1.0f, -1.0f}, {0.5f, 1.0f}, {3.0f, 1.0f}};
        FigureMotion still = Motion(action);
        // The upright pose uses the same action and time as the leaning ones, so any sway of the
        // run itself cancels out in the shift.
        const float upright = Part(PoseFigure(FigureStyle::Soldier(), still, 0.1f), FigurePart::Head).position.x;
        for (const auto& c : cases) {
            FigureMotion m = still;
            m.strafe = c.strafe;
            const FigurePose pose = PoseFigure(FigureStyle::Soldier(), m, 0.1f);
            const float shift = Part(pose, FigurePart::Head).position.x - upright;
            // The sign folds left onto right: a shift of -0.08 with sign -1 becomes 0.08 and
            // passes.
            EXPECT_GT(shift * c.sign, 0.05f) << "strafe " << c.strafe;
            // The tilt is checked as well as the shift, because a figure that merely slid sideways
            // would also move its head.
            const Vector3 torsoTop = Part(pose, FigurePart::Torso).rotation * Vector3::Up();
            EXPECT_GT(torsoTop.x * c.sign, 0.05f) << "strafe " << c.strafe;
        }
        // Beyond full strafe it leans no further.
        FigureMotion full = still, over = still;
        full.strafe = 1;
        over.strafe = 4;
        EXPECT_NEAR(Part(PoseFigure(FigureStyle::Soldier(), full, 0.1f), FigurePart::Head).position.x,
                    Part(PoseFigure(FigureStyle::Soldier(), over, 0.1f), FigurePart::Head).position.x, 1e-5f);
    }
}

TEST(FigurePose, FireRecoilsTheGunArmAndSettles)
{
    // The three poses share the time 0.5, so the idle movement is equal in them and what differs
    // comes from fireTime alone.
    const FigurePose calm = PoseFigure(FigureStyle::Soldier(), Motion(FigureAction::Idle), 0.5f);
    FigureMotion shot = Motion(FigureAction::Idle);
    // Zero is the very moment of the shot, and the full kick is expected at once, with no
    // build-up. A negative fireTime means no shot.
    shot.fireTime = 0.0f;
    const FigurePose kicked = PoseFigure(FigureStyle::Soldier(), shot, 0.5f);
    // After 0.45 seconds the gun must be back within 1e-5 of its calm place, so the recoil has to
    // come to an end and not just grow small.
    shot.fireTime = 0.45f;
    const FigurePose settled = PoseFigure(FigureStyle::Soldier(), shot, 0.5f);

    const Vector3 calmGun = Part(calm, FigurePart::Gun).position;
    const Vector3 kickedGun = Part(kicked, FigurePart::Gun).position;
    EXPECT_LT(kickedGun.z, calmGun.z - 0.04f) << "pushed back";
    EXPECT_GT(kickedGun.y, calmGun.y + 0.02f) << "muzzle up";
    // The barrel's direction shows whether the gun turned upwards, which its position alone cannot
    // tell.
    const Vector3 calmBarrel = Part(calm, FigurePart::Gun).rotation * Vector3::Forward();
    const Vector3 kickedBarrel = Part(kicked, FigurePart::Gun).rotation * Vector3::Forward();
    EXPECT_GT(kickedBarrel.y, calmBarrel.y + 0.1f);
    EXPECT_NEAR(Distance(Part(settled, FigurePart::Gun).position, calmGun), 0.0f, 1e-5f);
    // The legs do not care.
    EXPECT_NEAR(Distance(Part(kicked, FigurePart::LeftLeg).position, Part(calm, FigurePart::LeftLeg).position), 0, 1e-5f);
}

TEST(FigurePose, TheGunPointsForwardFromTheRightHand)
{
    const FigurePose pose = PoseFigure(FigureStyle::Soldier(), Motion(FigureAction::Idle), 0);
    const FigurePartPose& gun = Part(pose, FigurePart::Gun);
    // A z above 0.9 on a vector of length 1 keeps the barrel within about 26 degrees of straight
    // ahead.
    EXPECT_GT((gun.rotation * Vector3::Forward()).z, 0.9f);
    EXPECT_GT(gun.position.x, 0.0f);
    EXPECT_GT(gun.position.z, 0.3f);
    // The gun must lie between 0.03 and 0.27 from the hand: close enough to look held, yet not
    // exactly on the hand's end.
    EXPECT_NEAR(Distance(LimbEnd(Part(pose, FigurePart::RightArm)), gun.position), 0.15f, 0.12f);
}

TEST(FigurePose, VictoryRaisesTheArmsAboveTheHead)
{
    const FigurePose pose = PoseFigure(FigureStyle::Soldier(), Motion(FigureAction::Victory, 0.3f), 0.3f);
    const float head = Part(pose, FigurePart::Head).position.y;
    EXPECT_GT(LimbEnd(Part(pose, FigurePart::LeftArm)).y, head);
    EXPECT_GT(LimbEnd(Part(pose, FigurePart::RightArm)).y, head);
    // Each hand stays on its own side, so arms crossed above the head would fail.
    EXPECT_LT(LimbEnd(Part(pose, FigurePart::LeftArm)).x, 0.0f);
    EXPECT_GT(LimbEnd(Part(pose, FigurePart::RightArm)).x, 0.0f);
}

TEST(FigurePose, AttackWindsUpOverTheHeadThenStrikesForward)
{
    FigureMotion m = Motion(FigureAction::Attack);
    // A cycle of one second lets the times below read as fractions of the swing.
    m.cycleLength = 1.0f;
    // The lambda writes to the shared motion but overwrites just the actionTime, so the cycle
    // length set above holds for each call and the order of the calls does not matter.
    auto hand = [&](float t) {
        m.actionTime = t;
        return LimbEnd(Part(PoseFigure(FigureStyle::Undead(), m, 0), FigurePart::RightArm));
    };
    // At 0 the arms reach out, at 0.45 the hand is raised, at 0.6 it has come down in front, and
    // at 1.0 the next swing begins, which must match the first sample.
    const Vector3 reach = hand(0.0f), windUp = hand(0.45f), strike = hand(0.6f), nextReach = hand(1.0f);
    EXPECT_GT(windUp.y, reach.y + 0.3f);
    EXPECT_LT(strike.y, reach.y);
    EXPECT_GT(strike.z, windUp.z);
    EXPECT_NEAR(Distance(reach, nextReach), 0.0f, 0.05f);   // the swing loops
}

TEST(FigurePose, BlendGoesFromOnePoseToTheOther)
{
    // A standing and a lying pose are used because their heads are far apart, which leaves clear
    // room for the halfway check. Weight 0 gives the first pose and weight 1 the second.
    const FigurePose a = PoseFigure(FigureStyle::Soldier(), Motion(FigureAction::Idle), 0);
    const FigurePose b = PoseFigure(FigureStyle::Soldier(), Motion(FigureAction::Die, 5.0f), 0);
    const auto head = [](const FigurePose& p) { return Part(p, FigurePart::Head).position; };
    EXPECT_NEAR(Distance(head(BlendPoses(a, b, 0)), head(a)), 0, 1e-5f);
    EXPECT_NEAR(Distance(head(BlendPoses(a, b, 1)), head(b)), 0, 1e-5f);
    // Halfway must lie strictly between the two, but the exact middle is not demanded.
    const float mid = head(BlendPoses(a, b, 0.5f)).y;
    EXPECT_LT(mid, head(a).y);
    EXPECT_GT(mid, head(b).y);
}

TEST(FigureMotion, StateNamesStandForActions)
{
    // The names show the rules of matching: extra words and numbers do not matter, nor do
    // capitals, and an empty name counts as idle. A fire state maps to Idle with a separate flag,
    // because a shot is laid over an action and is not one itself.
    const struct {
        const char* state;
        FigureAction action;
        bool fire;
    } cases[] = {
        {"Pistol Idle", FigureAction::Idle, false}, {"Idle 2", FigureAction::Idle, false},
        {"Run", FigureAction::Run, false},          {"Zombie Walk", FigureAction::Run, false},
        {"Attack", FigureAction::Attack, false},    {"Die", FigureAction::Die, false},
        {"Death 1", FigureAction::Die, false},      {"VICTORY", FigureAction::Victory, false},
        {"Rifle Fire", FigureAction::Idle, true},   {"Shoot", FigureAction::Idle, true},
        {"", FigureAction::Idle, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ActionOfState(c.state), c.action) << c.state;
        EXPECT_EQ(IsFireState(c.state), c.fire) << c.state;
    }
}

// The normalizedTime counts in lengths of the clip, not in seconds: 0.5 in a clip of 1.2 seconds
// is 0.6 seconds in.
AnimatorStateInfo State(std::string_view name, float normalizedTime, float length, bool loop)
{
    AnimatorStateInfo s;
    s.name = name;
    s.normalizedTime = normalizedTime;
    s.length = length;
    s.loop = loop;
    return s;
}

TEST(FigureMotion, StatesWinAndParametersFillIn)
{
    FigureParameters dying;
    dying.die = true;
    dying.actionTime = 0.25f;
    FigureParameters running;
    running.run = true;
    running.attack = true;   // the stronger one shows
    FigureParameters none;
    // A state that names an action brings its own time: 0.5 * 1.2 = 0.6 for the fall and 0.25 *
    // 0.8 = 0.2 for the run. When an idle state gives way to a parameter, the time comes from the
    // parameters, so the third case expects 0.25 and not 3.0 * 1.0. With nothing set, idle keeps
    // the state's time, 0.5 * 2.0 = 1.0.
    const struct {
        const char* name;
        AnimatorStateInfo state;
        FigureParameters params;
        FigureAction action;
        float actionTime;
    } cases[] = {
        {"a death state times the fall by the clip", State("Die", 0.5f, 1.2f, false), none, FigureAction::Die, 0.6f},
        {"a named state beats the parameters", State("Run", 0.25f, 0.8f, true), dying, FigureAction::Run, 0.2f},
        {"an idle state shows the trigger", State("Idle", 3.0f, 1.0f, true), dying, FigureAction::Die, 0.25f},
        {"attack before run", State("Idle", 0, 1, true), running, FigureAction::Attack, 0.0f},
        {"nothing set stays idle", State("Idle", 0.5f, 2.0f, true), none, FigureAction::Idle, 1.0f},
    };
    for (const auto& c : cases) {
        const FigureMotion m = MotionFromState(c.state, c.params);
        EXPECT_EQ(m.action, c.action) << c.name;
        EXPECT_NEAR(m.actionTime, c.actionTime, 1e-5f) << c.name;
    }
}

TEST(FigureMotion, AFireStateShowsTheRecoilFromItsStart)
{
    FigureParameters params;
    params.strafe = -0.5f;
    // The recoil time is the time spent in the state, 0.25 * 0.4 = 0.1 seconds. The strafe still
    // comes from the parameters, since a state does not carry one.
    const FigureMotion m = MotionFromState(State("Pistol Fire", 0.25f, 0.4f, false), params);
    EXPECT_NEAR(m.fireTime, 0.1f, 1e-5f);
    EXPECT_EQ(m.action, FigureAction::Idle);
    EXPECT_FLOAT_EQ(m.strafe, -0.5f);
    EXPECT_LT(MotionFromState(State("Pistol Idle", 0.25f, 0.4f, true), {}).fireTime, 0.0f);
}

} // namespace
} // namespace engine
