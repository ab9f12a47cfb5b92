#pragma once
// What the autopilot knows about playing, kept apart from the scene reading so each choice can be
// checked on its own: which lane gives the squad its best fight, and which finger stroke moves the
// squad by a given distance. The rules themselves (GameRules, declared in Autopilot.h) read the
// scene each frame and act only through taps and drags.

#include <optional>
#include <span>

#include "engine/core/Math.h"

namespace app {

// One living enemy as the bot sees it.
struct FightEnemy {
    engine::Vector3 position;
    float health = 1;                       // hit points left: what it costs to shoot it down
};

// A clone gate still to be used, as the bot sees it.
struct FightGate {
    engine::Vector3 position;
    bool walkThrough = false;   // dynamic: meeting it applies its value; static: shooting it open does
    bool grows = true;          // static: it adds or multiplies (the other operations give nothing)
    int points = 0;             // dynamic: its signed value; static: the hits it still needs
};

// What the bot sees of a fight at one moment; world units.
struct FightView {
    engine::Vector3 squad;                  // the squad root
    std::span<const float> laneX;           // each lane's centre x, left to right
    std::span<const FightEnemy> enemies;    // every living enemy
    std::span<const FightEnemy> pickups;    // pickups and gates worth having; health: what each is worth
    float range = 60;                       // how far ahead (+z) a shot still hits
    int currentLane = -1;                   // the lane aimed at before, or -1
    std::span<const FightGate> gates;       // the clone gates still to be used
};

// The lane (index into laneX) where the squad's fire does the most good now: each enemy ahead of
// the squad within range (one level with it, up to BehindTolerance behind, still counts) weighs
// its health, and the nearer it is the more: at UrgencyDistance ahead it weighs half as much as
// one at the squad. A pickup worth having weighs what it is worth, the same way, and so do the
// clone gates (CloneGateWorth, below). An enemy counts for the lane whose centre is nearest to it.
// The lane aimed at before is kept unless another weighs more than SwitchMargin times as much, so
// the squad does not sway between lanes of about equal weight. A lane where a dynamic gate about
// to be met would take clones away is never chosen; with nothing else to aim at, the squad still
// steps out of it into the nearest free lane. -1 without lanes, or with nothing ahead and nothing
// to step away from.
int BestFightLane(const FightView& view);
inline constexpr float BehindTolerance = 0.5f;
inline constexpr float UrgencyDistance = 10.0f;
inline constexpr float SwitchMargin = 1.25f;
// What a pickup's hit point is worth against an enemy's health (a bullet takes 10 health or 1 point).
inline constexpr float PickupWorthPerPoint = 20.0f;

// Clone gates: shooting a static gate that grows the squad is worth what a pickup of its hits
// is; one that gives nothing is worth no shot. Every hit on a dynamic gate adds a clone, so it is
// worth DynamicGateShotWorth wherever its value stands. Once a dynamic gate is within MeetDistance
// ahead, its lane is where the squad must be while the value is above zero (MeetWorth outweighs
// any fight) and where it must not be while the value is below zero: that lane is left, whatever
// its enemies weigh, as long as another lane is free of such a gate.
float CloneGateWorth(const FightGate& gate);
inline constexpr float DynamicGateShotWorth = 3 * PickupWorthPerPoint;
inline constexpr float MeetDistance = 6.0f;
inline constexpr float MeetWorth = 100000.0f;

// How the squad answers a finger: it slides unitsPerPixel world units per pixel of horizontal
// travel, as long as one frame's travel stays between the dead zone and the full axis.
struct DragResponse {
    float unitsPerPixel = 0;      // move speed x frame seconds / drag sensitivity
    float fullAxisPixels = 200;   // one frame's travel that gives a full axis (it saturates beyond)
    float deadZonePixels = 5;     // one frame's travel below which nothing moves
};

// One stroke: finger down at fromX, moved evenly over `frames` frames to toX, lifted.
struct Stroke {
    float fromX = 0;
    float toX = 0;
    int frames = 1;
};

// The stroke that slides the squad by `units` (negative: to the left), centred on a screen
// `screenWidth` pixels wide and at most StrokeScreenShare of it long (a longer move takes several
// strokes); none for a move the response cannot make.
std::optional<Stroke> PlanStroke(float units, const DragResponse& response, float screenWidth);
inline constexpr float StrokeScreenShare = 0.7f;
inline constexpr float StrokeAxisShare = 0.8f; // of fullAxisPixels per frame, so the axis never saturates

} // namespace app
