#pragma once
// The geometry of the gameplay scene, shared by the scene and the templates that must agree with
// it: three lanes side by side along +z, the squad at the near end, the camera behind and above it.

#include <array>
#include <cmath>

#include "engine/core/Math.h"

namespace game::layout {

inline constexpr int LaneCount = 3;
inline constexpr int SlotsPerLane = 15;
inline constexpr std::array<float, LaneCount> LaneX{-2.0f, 0.0f, 2.0f}; // Left, Center, Right
inline constexpr float LaneWidth = 2.0f;
inline constexpr float FirstSlotZ = 6.0f;
inline constexpr float SlotSpacing = 2.0f;
// World z of slot `index` (0-based) of any lane.
constexpr float SlotZ(int index) { return FirstSlotZ + SlotSpacing * static_cast<float>(index); }
inline constexpr float FieldEndZ = SlotZ(SlotsPerLane - 1) + 4.0f; // where wave enemies come from
inline constexpr float FieldStartZ = -6.0f;

inline constexpr engine::Vector3 SquadStart{0.0f, 0.0f, 0.0f};
inline constexpr float SquadMinX = LaneX[0] - LaneWidth * 0.5f;   // the squad stays on the lanes
inline constexpr float SquadMaxX = LaneX[2] + LaneWidth * 0.5f;

inline constexpr engine::Vector3 CameraPosition{0.0f, 11.0f, -9.7f};
inline constexpr engine::Vector3 CameraTarget{0.0f, 0.0f, 6.0f};
inline constexpr float CameraFieldOfView = 58.0f;

// Enemies and pickups placed at a slot face the squad.
inline engine::Quaternion FacingSquad() { return engine::Quaternion::Euler(0, 180, 0); }
// The camera's downward tilt, in degrees; world-space bars lean by it so they face the camera.
inline float CameraPitch()
{
    const engine::Vector3 d = CameraTarget - CameraPosition;
    return std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z)) * 180.0f / 3.14159265f;
}

} // namespace game::layout
