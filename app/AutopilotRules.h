#pragma once
// What the autopilot knows about playing, kept apart from the scene reading so each choice can be
// checked on its own: which lane gives the squad its best fight, and which finger stroke moves the
// squad by a given distance. The rules themselves (GameRules, declared in Autopilot.h) read the
// scene each frame and act only through taps and drags.

#include <optional>
#include <span>

#include "engine/core/Math.h"

namespace app {

// What the bot sees of a fight at one moment; world units.
struct FightView {
    engine::Vector3 squad;                  // the squad root
    std::span<const float> laneX;           // each lane's centre x, left to right
    std::span<const engine::Vector3> enemies; // every living enemy
    float range = 60;                       // how far ahead (+z) a shot still hits
    int currentLane = -1;                   // the lane aimed at before, or -1
};

// The lane (index into laneX) with the most enemies ahead of the squad within range; an enemy
// counts for the lane whose centre is nearest to it, and one level with the squad (up to
// BehindTolerance behind) still counts. Ties go to currentLane, then to the lane of the nearest
// such enemy. -1 without lanes or without any enemy ahead.
int BestFightLane(const FightView& view);
inline constexpr float BehindTolerance = 0.5f;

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
