/*
 * Computes a figure's pose from its style, motion and clock, keeping no state between calls, so
 * equal inputs give equal poses. MotionFromState first settles the action and its times from the
 * animator state's name, or from the parameters when the name says nothing. PoseFigure lets one
 * action function fill a zeroed Angles, adds recoil and strafe, and has Assemble turn the angles
 * into placed parts. BlendPoses works on finished poses, so it needs to know nothing of actions or
 * joints.
 */
#include "engine/visual/FigurePose.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace engine {

// Poses are built for a 1.8-unit figure and scaled to the style's height at the end. A pose is a
// set of joint angles (degrees, Euler x = pitch, z = roll) chosen per action, with the recoil and
// the strafe lean laid over it, then assembled down the chain: root (fall), hips, torso, head and
// arms from the torso, legs from the hips. A limb is a capsule hanging from its joint along -y, so
// a pitch of -90 points it forward (+z) and a positive roll swings its end towards +x.

namespace {

constexpr float ReferenceHeight = 1.8f;
constexpr float TwoPi = 2.0f * Pi;

// Equal to the leg length, so a straight leg ends at ground level. Stacked up, hips 0.8, torso
// 0.62 and the headgear's top 0.37 above the neck give about 1.79, which is why these sizes go
// with ReferenceHeight.
constexpr float HipHeight = 0.8f;
constexpr float LegLength = 0.8f;
constexpr float LegThickness = 0.19f;
constexpr float HipHalfWidth = 0.11f;
constexpr float TorsoLength = 0.62f;
constexpr float ShoulderHeight = 0.52f;     // above the hips, along the torso
constexpr float ShoulderHalfWidth = 0.27f;
constexpr float ArmLength = 0.6f;
constexpr float ArmThickness = 0.14f;
constexpr float HeadDiameter = 0.36f;
constexpr float TorsoHalfDepth = 0.135f;    // the lift that rests a fallen body on the ground

constexpr float RecoilSeconds = 0.2f;
constexpr float FallSeconds = 0.6f;

// All zero is a figure standing straight with its arms hanging. Action functions set only the
// joints they use and rely on the rest being zero.
struct Angles {
    float bob = 0;                       // hips up and down
    float jump = 0;                      // the whole figure off the ground
    float torsoPitch = 0, torsoRoll = 0;
    float headPitch = 0, headRoll = 0;
    float leftArmPitch = 0, leftArmRoll = 0;
    float rightArmPitch = 0, rightArmRoll = 0;
    float leftLegPitch = 0, leftLegRoll = 0;
    float rightLegPitch = 0, rightLegRoll = 0;
    float rightShoulderBack = 0;         // the gun arm pulled back by a shot
    float fall = 0;                      // 0 standing .. 1 lying
    bool fallForward = false;
};

// Eases in and out with no speed at either end: 0.25 gives 0.156, 0.5 gives 0.5. Input outside
// 0..1 is clamped.
float Smooth(float x)
{
    x = Clamp01(x);
    return x * x * (3.0f - 2.0f * x);
}

// Finds word anywhere inside text. Only text is lowered, so word must already be lower case.
bool ContainsNoCase(std::string_view text, std::string_view word)
{
    if (word.size() > text.size()) return false;
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
        bool match = true;
        for (std::size_t j = 0; j < word.size() && match; ++j)
            match = std::tolower(static_cast<unsigned char>(text[i + j])) == word[j];
        if (match) return true;
    }
    return false;
}

bool IsUndead(const FigureStyle& style) { return style.kind == FigureKind::Undead; }

// ---- actions ----

void Idle(const FigureStyle& style, float t, Angles& a)
{
    // The sways run at 1.3 and 0.9 radians a second, apart from the 2.6-second breath, so the
    // motion does not visibly repeat. Arm pitches near -90 hold the arms out in front.
    if (IsUndead(style)) {
        const float b = std::sin(t * TwoPi / 2.6f);
        a.bob = 0.01f * b;
        a.torsoPitch = 14 + 2 * b;
        a.torsoRoll = 4 * std::sin(t * 1.3f);
        a.headPitch = 8;
        a.headRoll = 12 * std::sin(t * 0.9f);
        a.leftArmPitch = -78 + 5 * b;
        a.rightArmPitch = -76 - 5 * b;
        a.leftArmRoll = 6;
        a.rightArmRoll = -6;
        a.leftLegRoll = -4;
        a.rightLegRoll = 4;
        return;
    }
    // One breath takes 3.2 seconds, the same span over which Figure::Awake spreads the clocks, so
    // offsets cover a whole breath.
    const float b = std::sin(t * TwoPi / 3.2f);
    a.bob = 0.008f * b;
    a.torsoPitch = 1.5f * b;
    // Takes back most of the torso's tilt, leaving the head to nod by only 0.5 degrees.
    a.headPitch = -1.0f * b;
    if (style.hasGun) {
        a.rightArmPitch = -82 + 1.5f * b;
        a.rightArmRoll = -8;
        // The positive roll brings the left hand across towards +x, where the right arm holds the
        // gun.
        a.leftArmPitch = -62 + 1.5f * b;
        a.leftArmRoll = 30;
    } else {
        a.leftArmPitch = 4 * b;
        a.rightArmPitch = 4 * b;
        a.leftArmRoll = -6;
        a.rightArmRoll = 6;
    }
    a.leftLegRoll = -3;
    a.rightLegRoll = 3;
}

void Run(const FigureStyle& style, const FigureMotion& m, float t, Angles& a)
{
    const bool undead = IsUndead(style);
    // The stride follows the clip's length when there is a usable one. Lengths up to 0.05 seconds,
    // including zero, would make the phase race or divide by zero, so a fixed period for the kind
    // stands in.
    const float cycle = m.cycleLength > 0.05f ? m.cycleLength : (undead ? 0.77f : 0.53f);
    const float phase = t * TwoPi / cycle;
    const float swing = std::sin(phase);
    const float stride = undead ? 30.0f : 38.0f;
    a.leftLegPitch = -stride * swing;
    a.rightLegPitch = stride * swing;
    // Highest when the legs pass each other and lowest when they are furthest apart, so the hips
    // rise twice in each cycle.
    a.bob = (undead ? 0.04f : 0.05f) * std::fabs(std::cos(phase));
    if (undead) {
        a.torsoPitch = 18;
        a.torsoRoll = 6 * swing;
        a.headRoll = 8 * swing;
        a.headPitch = 6;
        a.leftArmPitch = -85 + 8 * std::sin(2 * phase);
        a.rightArmPitch = -85 - 8 * std::sin(2 * phase);
        a.leftArmRoll = 6;
        a.rightArmRoll = -6;
        return;
    }
    a.torsoPitch = 8;
    a.headPitch = -4;
    if (style.hasGun) {
        a.rightArmPitch = -80 + 4 * swing;
        a.rightArmRoll = -8;
        a.leftArmPitch = -55 + 10 * swing;
        a.leftArmRoll = 26;
    } else {
        a.leftArmPitch = 34 * swing;     // opposite to the left leg
        a.rightArmPitch = -34 * swing;
        a.leftArmRoll = -6;
        a.rightArmRoll = 6;
    }
}

void Attack(const FigureStyle& style, const FigureMotion& m, float t, Angles& a)
{
    // Supplies the breathing, head and leg roll; the arms, torso pitch and leg pitches are then
    // overwritten.
    Idle(style, t, a);
    const float cycle = m.cycleLength > 0.05f ? m.cycleLength : 1.0f;
    // Position within the current swing, 0 up to 1. Time past the clip's end wraps, so a held
    // attack keeps swinging.
    const float x = std::fmod(std::max(m.actionTime, 0.0f), cycle) / cycle;
    // Wind up over the head, strike down fast, come back to the reach.
    float arm;
    float lean;
    // Each stage starts at the angles where the previous one ended, and the last returns to -80
    // and 12, where the first begins, so repeats join without a jump. Keep these values matched
    // when changing one.
    if (x < 0.45f) {
        arm = Lerp(-80, -160, Smooth(x / 0.45f));
        lean = Lerp(12, 0, Smooth(x / 0.45f));
    } else if (x < 0.6f) {
        // Linear, unlike the eased stages around it, so the strike starts at full speed. At 1.5
        // seconds in a 1-second cycle, x is 0.5 and k a third: the arms are at about -118 degrees
        // and the lean at 10.7.
        const float k = (x - 0.45f) / 0.15f;
        arm = Lerp(-160, -35, k);
        lean = Lerp(0, 32, k);
    } else {
        const float k = Smooth((x - 0.6f) / 0.4f);
        arm = Lerp(-35, -80, k);
        lean = Lerp(32, 12, k);
    }
    a.leftArmPitch = arm;
    a.rightArmPitch = arm;
    a.leftArmRoll = 10;
    a.rightArmRoll = -10;
    a.torsoPitch = lean;
    a.leftLegPitch = -12;   // a step into the swing
    a.rightLegPitch = 8;
}

// Hops on the figure's own clock, so a short victory clip that holds its end keeps cheering.
void Victory(const FigureStyle& style, float t, Angles& a)
{
    // The absolute value makes every half wave a hop: one each 0.67 seconds, peaking at 0.22
    // units.
    a.jump = 0.22f * std::fabs(std::sin(t * Pi * 1.5f));
    const float wave = 12 * std::sin(t * 9.0f);
    a.leftArmPitch = -165 + wave;
    a.rightArmPitch = -165 - wave;
    a.leftArmRoll = -25;
    a.rightArmRoll = 25;
    a.headPitch = -10;
    // One full kick per hop; the sine is zero at take-off and landing, so the legs are straight
    // when the feet touch the ground.
    a.leftLegPitch = -6 * std::sin(t * Pi * 3.0f);
    a.rightLegPitch = -a.leftLegPitch;
    if (IsUndead(style)) a.torsoPitch = 10;
}

void Die(const FigureStyle& style, const FigureMotion& m, float t, Angles& a)
{
    // The fall starts from the breathing stance, and the blends below carry each joint from there
    // to its lying angle.
    Idle(style, t, a);
    // A short death clip ends the fall sooner: the body lies down by the clip's end.
    const float seconds = m.cycleLength > 0.05f ? std::min(FallSeconds, m.cycleLength) : FallSeconds;
    // Clamped, so the body stays down however long the state lasts. With the full 0.6 seconds, 0.3
    // seconds in gives x 0.5 and f 0.25, a tilt of 22.5 degrees.
    const float x = Clamp01(m.actionTime / seconds);
    const float f = x * x;   // falls like a weight: slow, then fast onto the ground
    a.fall = f;
    // Undead drop on their face, the others on their back; Assemble takes the fall's direction and
    // the shadow's side from this.
    a.fallForward = IsUndead(style);
    a.bob = 0;
    a.torsoPitch = Lerp(a.torsoPitch, 0, f);
    a.torsoRoll = Lerp(a.torsoRoll, 0, f);
    a.headPitch = Lerp(a.headPitch, a.fallForward ? 10.0f : -20.0f, f);
    a.leftArmPitch = Lerp(a.leftArmPitch, -150, f);
    a.rightArmPitch = Lerp(a.rightArmPitch, -150, f);
    a.leftArmRoll = Lerp(a.leftArmRoll, -25, f);
    a.rightArmRoll = Lerp(a.rightArmRoll, 25, f);
    a.leftLegPitch = Lerp(a.leftLegPitch, 0, f);
    a.rightLegPitch = Lerp(a.rightLegPitch, 0, f);
    a.leftLegRoll = Lerp(a.leftLegRoll, -10, f);
    a.rightLegRoll = Lerp(a.rightLegRoll, 10, f);
}

// Adds to the angles the action chose, so it must run after it. A dying figure gets neither
// effect, which keeps the body flat.
void LayRecoilAndStrafe(const FigureStyle& style, const FigureMotion& m, Angles& a)
{
    if (m.action != FigureAction::Die) {
        const float strafe = Clamp(m.strafe, -1.0f, 1.0f);
        // Subtracted because a positive roll moves a hanging limb's end to +x but an upright
        // torso's top to -x. At full strafe the torso rolls 10 degrees and the head, which
        // inherits that, ends at 6.
        a.torsoRoll -= 10 * strafe;            // the top leans the way the squad slides
        a.headRoll += 4 * strafe;              // the head stays a little more upright
        a.leftLegRoll -= 5 * strafe;
        a.rightLegRoll -= 5 * strafe;
    }
    // A negative fireTime means there was no recent shot.
    if (style.hasGun && m.fireTime >= 0 && m.fireTime < RecoilSeconds && m.action != FigureAction::Die) {
        // Strongest at the shot and fading quickly: halfway, at 0.1 seconds, k is 0.25 and the arm
        // is raised by 4 degrees instead of 16.
        const float k = (1 - m.fireTime / RecoilSeconds) * (1 - m.fireTime / RecoilSeconds);
        a.rightArmPitch -= 16 * k;              // the muzzle kicks up
        a.rightShoulderBack -= 0.07f * k;       // and the arm is pushed back
        a.leftArmPitch -= 8 * k;
        a.torsoPitch -= 3 * k;
    }
}

// ---- assembly ----

FigurePartPose Limb(Vector3 joint, Quaternion rotation, float length, float thickness, Color color)
{
    FigurePartPose p;
    p.shape = MeshShape::Capsule;
    p.rotation = rotation;
    // The shape is placed by its centre, half a length down the limb from the joint.
    p.position = joint + rotation * Vector3{0, -length * 0.5f, 0};
    p.scale = {thickness, length * 0.5f, thickness};   // the capsule is 2 units long
    p.color = color;
    return p;
}

FigurePose Assemble(const FigureStyle& style, const Angles& a)
{
    const bool undead = IsUndead(style);
    FigurePose pose;
    // Positive pitch tips the upright body towards +z, negative towards -z.
    const float fallAngle = (a.fallForward ? 90.0f : -90.0f) * a.fall;
    const Quaternion fall = Quaternion::Euler(fallAngle, 0, 0);
    const Vector3 root{0, a.jump + TorsoHalfDepth * a.fall, 0};

    // The fall turns about the root at ground level, not the hips, so the body topples from its
    // feet.
    const Vector3 hips = root + fall * Vector3{0, HipHeight + a.bob, 0};
    // Each joint's own rotation goes on the right of its parent's, so it is measured in the
    // parent's frame. Swapping the factors would turn the torso about the figure's axes after it
    // has fallen.
    const Quaternion torso = fall * Quaternion::Euler(a.torsoPitch, 0, a.torsoRoll);
    const float torsoWidth = undead ? 0.38f : 0.44f;
    {
        FigurePartPose& p = pose[static_cast<std::size_t>(FigurePart::Torso)];
        p.shape = MeshShape::Capsule;
        p.rotation = torso;
        p.position = hips + torso * Vector3{0, TorsoLength * 0.48f, 0};
        p.scale = {torsoWidth, TorsoLength * 0.5f, 0.27f};
        p.color = style.shirt;
    }

    const Vector3 neck = hips + torso * Vector3{0, TorsoLength, 0};
    const Quaternion head = torso * Quaternion::Euler(a.headPitch, 0, a.headRoll);
    {
        FigurePartPose& p = pose[static_cast<std::size_t>(FigurePart::Head)];
        p.shape = MeshShape::Sphere;
        p.rotation = head;
        p.position = neck + head * Vector3{0, HeadDiameter * 0.47f, 0};
        p.scale = Vector3::One() * HeadDiameter;
        p.color = style.skin;
    }
    {
        FigurePartPose& p = pose[static_cast<std::size_t>(FigurePart::Headgear)];
        p.shape = MeshShape::Sphere;
        p.rotation = head;
        // Covers about 0.33 to 1.03 head diameters above the neck, while the head spans -0.03 to
        // 0.97. Being wider than the head, it encloses the top and leaves the lower face bare.
        p.position = neck + head * Vector3{0, HeadDiameter * 0.68f, -0.01f};
        p.scale = {HeadDiameter * 1.12f, HeadDiameter * 0.7f, HeadDiameter * 1.16f};
        p.color = style.headgear;
        p.visible = style.hasHeadgear;
    }

    const Vector3 leftShoulder = hips + torso * Vector3{-ShoulderHalfWidth * (undead ? 0.9f : 1.0f), ShoulderHeight, 0};
    const Vector3 rightShoulder =
        hips + torso * Vector3{ShoulderHalfWidth * (undead ? 0.9f : 1.0f), ShoulderHeight, a.rightShoulderBack};
    // Arms hang from the torso's rotation, so arm pitches are relative to its lean: -80 with the
    // torso at 8 points the arm 72 degrees up from hanging.
    const Quaternion leftArm = torso * Quaternion::Euler(a.leftArmPitch, 0, a.leftArmRoll);
    const Quaternion rightArm = torso * Quaternion::Euler(a.rightArmPitch, 0, a.rightArmRoll);
    const Color sleeve = undead ? style.skin : style.shirt;
    pose[static_cast<std::size_t>(FigurePart::LeftArm)] = Limb(leftShoulder, leftArm, ArmLength, ArmThickness, sleeve);
    pose[static_cast<std::size_t>(FigurePart::RightArm)] = Limb(rightShoulder, rightArm, ArmLength, ArmThickness, sleeve);

    {
        FigurePartPose& p = pose[static_cast<std::size_t>(FigurePart::Gun)];
        const Vector3 hand = rightShoulder + rightArm * Vector3{0, -ArmLength * 0.92f, 0};
        p.shape = MeshShape::Box;
        // Without this quarter turn the box's long z side would stand across the arm.
        p.rotation = rightArm * Quaternion::Euler(90, 0, 0);   // the barrel runs on along the arm
        // In the gun's own axes: 0.1 further along the barrel, and 0.05 to the side that faces up
        // when the arm points forward.
        p.position = hand + p.rotation * Vector3{0, 0.05f, 0.1f};
        p.scale = {0.08f, 0.12f, 0.42f};
        p.color = style.gun;
        // A hidden part is still placed, so each slot of the pose holds usable values for
        // blending.
        p.visible = style.hasGun;
    }

    // Legs take the fall but not the torso's rotation, so leaning or breathing does not drag the
    // feet.
    const Quaternion leftLeg = fall * Quaternion::Euler(a.leftLegPitch, 0, a.leftLegRoll);
    const Quaternion rightLeg = fall * Quaternion::Euler(a.rightLegPitch, 0, a.rightLegRoll);
    pose[static_cast<std::size_t>(FigurePart::LeftLeg)] =
        Limb(hips + fall * Vector3{-HipHalfWidth, 0, 0}, leftLeg, LegLength, LegThickness, style.pants);
    pose[static_cast<std::size_t>(FigurePart::RightLeg)] =
        Limb(hips + fall * Vector3{HipHalfWidth, 0, 0}, rightLeg, LegLength, LegThickness, style.pants);

    {
        // A soft dark disc on the ground that stretches out under a fallen body.
        FigurePartPose& p = pose[static_cast<std::size_t>(FigurePart::Shadow)];
        p.shape = MeshShape::Cylinder;
        // Placed without the root or hips, so it stays on the ground while the figure jumps. In a
        // fall it slides to the side where the body comes down.
        p.position = {0, 0.012f, (a.fallForward ? 0.75f : -0.75f) * a.fall};
        // A 0.22 jump narrows the width by about a fifth, to 0.63. Lying down stretches the length
        // from 0.78 to 2.08, longer than the 1.8 figure.
        p.scale = {0.78f * (1 - 0.3f * std::min(a.jump * 3, 1.0f)), 0.01f, 0.78f + 1.3f * a.fall};
        p.color = {0, 0, 0, 0.22f};
    }
    return pose;
}

} // namespace

FigureStyle FigureStyle::Soldier() { return {}; }

FigureStyle FigureStyle::Undead()
{
    FigureStyle s;
    s.kind = FigureKind::Undead;
    s.skin = {0.56f, 0.78f, 0.45f, 1};
    s.shirt = {0.5f, 0.36f, 0.52f, 1};
    s.pants = {0.33f, 0.3f, 0.26f, 1};
    // Having no gun also switches off the recoil in LayRecoilAndStrafe.
    s.hasGun = false;
    s.hasHeadgear = false;
    return s;
}

// Fields not set here, such as skin and hasGun, keep the style's defaults.
FigureStyle FigureStyle::Clone()
{
    FigureStyle s;
    s.kind = FigureKind::Clone;
    s.shirt = {0.3f, 0.75f, 0.95f, 1};
    s.pants = {0.22f, 0.36f, 0.55f, 1};
    s.headgear = {0.85f, 0.9f, 0.95f, 1};
    return s;
}

// Groups are tried in order and the first match decides, so "RunAttack" is an Attack. The words
// must be lower case for ContainsNoCase; "celebrat" is cut short to catch both "celebrate" and
// "celebration".
FigureAction ActionOfState(std::string_view name)
{
    for (std::string_view w : {"die", "death", "dead"})
        if (ContainsNoCase(name, w)) return FigureAction::Die;
    for (std::string_view w : {"victory", "win", "cheer", "dance", "celebrat"})
        if (ContainsNoCase(name, w)) return FigureAction::Victory;
    for (std::string_view w : {"attack", "swing", "strike", "punch", "bite"})
        if (ContainsNoCase(name, w)) return FigureAction::Attack;
    for (std::string_view w : {"run", "walk", "jog", "sprint"})
        if (ContainsNoCase(name, w)) return FigureAction::Run;
    // Also the answer for unknown names, which is what lets MotionFromState turn to the
    // parameters.
    return FigureAction::Idle;
}

// Independent of the action, so "RunFire" both runs and recoils.
bool IsFireState(std::string_view name)
{
    return ContainsNoCase(name, "fire") || ContainsNoCase(name, "shoot");
}

FigureStateKind KindOfState(std::string_view name) { return {ActionOfState(name), IsFireState(name)}; }

FigureMotion MotionFromState(const AnimatorStateInfo& state, const FigureParameters& parameters)
{
    return MotionFromState(state, KindOfState(state.name), parameters);
}

// Takes a kind already worked out, so a caller that remembers kinds avoids searching the name each
// frame.
FigureMotion MotionFromState(const AnimatorStateInfo& state, FigureStateKind kind, const FigureParameters& parameters)
{
    FigureMotion m;
    m.strafe = parameters.strafe;
    m.fireTime = parameters.fireTime;
    // Seconds since the state began, not wrapped: 2.5 times through a 0.8-second state is 2
    // seconds. Negative times count as the start.
    const float stateSeconds = std::max(state.normalizedTime, 0.0f) * state.length;
    // A fire state's own time replaces the parameter's shot timer.
    if (kind.fire) m.fireTime = stateSeconds;
    m.action = kind.action;
    // A state name that tells the action outranks every parameter.
    if (m.action != FigureAction::Idle) {
        m.actionTime = stateSeconds;
        m.cycleLength = state.length;
        return m;
    }
    // A controller without such states still says what happens through its parameters.
    if (parameters.die) m.action = FigureAction::Die;
    else if (parameters.victory) m.action = FigureAction::Victory;
    else if (parameters.attack) m.action = FigureAction::Attack;
    else if (parameters.run) m.action = FigureAction::Run;
    // The state's time says nothing about when a parameter went on, so the reader's own timer is
    // used. cycleLength is left at its default here, since the clip's length does not belong to
    // this action.
    m.actionTime = m.action == FigureAction::Idle ? stateSeconds : parameters.actionTime;
    return m;
}

FigurePose PoseFigure(const FigureStyle& style, const FigureMotion& motion, float time)
{
    Angles a;
    switch (motion.action) {
    case FigureAction::Idle: Idle(style, time, a); break;
    case FigureAction::Run: Run(style, motion, time, a); break;
    case FigureAction::Attack: Attack(style, motion, time, a); break;
    case FigureAction::Die: Die(style, motion, time, a); break;
    case FigureAction::Victory: Victory(style, time, a); break;
    }
    LayRecoilAndStrafe(style, motion, a);
    FigurePose pose = Assemble(style, a);
    // The floor keeps a zero or negative height from collapsing or mirroring the parts. A height
    // of 2.7 gives a factor of 1.5.
    const float s = std::max(style.height, 0.01f) / ReferenceHeight;
    if (s != 1.0f)
        for (FigurePartPose& p : pose) {
            // Positions and sizes must grow together or the limbs would come away from their
            // joints; rotations do not depend on size.
            p.position *= s;
            p.scale *= s;
        }
    return pose;
}

FigurePose BlendPoses(const FigurePose& from, const FigurePose& to, float t)
{
    t = Clamp01(t);
    // Shape, colour and visibility come from the target at once; only placement is blended.
    FigurePose out = to;
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i].position = Lerp(from[i].position, to[i].position, t);
        // Each part is mixed on its own in the figure's space, not through the joints. Slerp keeps
        // the rotation valid, which mixing the components alone would not.
        out[i].rotation = Quaternion::Slerp(from[i].rotation, to[i].rotation, t);
        out[i].scale = Lerp(from[i].scale, to[i].scale, t);
    }
    return out;
}

} // namespace engine
