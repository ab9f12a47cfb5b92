#pragma once
// The pose of a character figure made of primitives, as a pure function of its style, what its
// animator says it is doing, and time. No GL here: the scene renderer turns the parts into shapes.
//
// Figure space: the feet stand at the origin, +y up, the figure faces +z, its right hand is on +x.
// Part sizes follow the style's height (1.8 world units at scale 1 by default).

#include "engine/anim/Animator.h"
#include "engine/core/Math.h"
#include "engine/visual/MeshRenderer.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace engine {

enum class FigureKind : std::uint8_t {
    Soldier,   // upright, gun held forward
    Undead,    // hunched, arms reaching forward, falls on its face
    Clone,     // a soldier in the clone squad's colours
};

struct FigureStyle {
    FigureKind kind = FigureKind::Soldier;
    float height = 1.8f;                            // feet to the top of the head, world units at scale 1
    Color skin{0.98f, 0.8f, 0.64f, 1};
    Color shirt{0.22f, 0.46f, 0.88f, 1};
    Color pants{0.2f, 0.24f, 0.34f, 1};
    Color headgear{0.3f, 0.44f, 0.28f, 1};          // helmet
    Color gun{0.16f, 0.17f, 0.2f, 1};
    bool hasGun = true;                             // a gun in the right hand
    bool hasHeadgear = true;

    static FigureStyle Soldier();
    static FigureStyle Undead();
    static FigureStyle Clone();
};

enum class FigurePart : std::uint8_t { LeftLeg, RightLeg, Torso, Head, Headgear, LeftArm, RightArm, Gun, Shadow };
inline constexpr int FigurePartCount = 9;

struct FigurePartPose {
    MeshShape shape = MeshShape::Capsule;
    Vector3 position;                               // centre of the shape, figure space
    Quaternion rotation;
    Vector3 scale = Vector3::One();                 // size of the unit shape
    Color color = Color::White();
    bool visible = true;
};

using FigurePose = std::array<FigurePartPose, FigurePartCount>;   // indexed by FigurePart

inline const FigurePartPose& PartOf(const FigurePose& pose, FigurePart part)
{
    return pose[static_cast<std::size_t>(part)];
}

enum class FigureAction : std::uint8_t { Idle, Run, Attack, Die, Victory };

// What the figure is doing this frame.
struct FigureMotion {
    FigureAction action = FigureAction::Idle;
    float actionTime = 0;      // seconds since the action began (the fall, the victory hops, the swings)
    float cycleLength = 0;     // seconds of the state's clip (a stride, a swing, the fall); 0: the figure's own
    float fireTime = -1;       // seconds since the latest shot; negative: no recoil showing
    float strafe = 0;          // sideways lean, -1 (left) to 1 (right)
};

// Animator parameters that pose a figure whose controller has no state of that kind.
struct FigureParameters {
    bool die = false;          // "Die" set (trigger) or true (bool)
    bool victory = false;      // "Victory"
    bool attack = false;       // "Attack"
    bool run = false;          // "Run"
    float actionTime = 0;      // seconds since the parameter above went on
    float strafe = 0;          // float "Strafe"
    float fireTime = -1;       // seconds since "Fire" was set; negative: none recently
};

// The action a state's name stands for: "Die", "Death" -> Die; "Victory", "Win" -> Victory;
// "Attack" -> Attack; "Run", "Walk" -> Run; anything else (also "Fire") -> Idle. Case does not matter.
FigureAction ActionOfState(std::string_view stateName);
// True for a shot state ("Fire", "Shoot"), which shows the recoil from its start.
bool IsFireState(std::string_view stateName);

// What a state's name says, found once per state rather than once per frame.
struct FigureStateKind {
    FigureAction action = FigureAction::Idle; // ActionOfState of the name
    bool fire = false;                        // IsFireState of the name
};
FigureStateKind KindOfState(std::string_view stateName);

// The motion for the animator's current state, with the parameters where the state says only idle.
FigureMotion MotionFromState(const AnimatorStateInfo& state, const FigureParameters& parameters);
// The same for a state whose kind is already known.
FigureMotion MotionFromState(const AnimatorStateInfo& state, FigureStateKind kind, const FigureParameters& parameters);

// The figure's parts for `motion`; `time` (seconds) drives breathing and strides.
FigurePose PoseFigure(const FigureStyle& style, const FigureMotion& motion, float time);
inline FigurePose PoseFigure(const FigureStyle& style, const AnimatorStateInfo& state,
                             const FigureParameters& parameters, float time)
{
    return PoseFigure(style, MotionFromState(state, parameters), time);
}

// Between two poses part by part (t = 0: from, 1: to), for smooth changes of action.
FigurePose BlendPoses(const FigurePose& from, const FigurePose& to, float t);

} // namespace engine
