#pragma once
// What the 3D renderer looks through: a view and a projection in the engine's left-handed space.

#include "engine/core/Math.h"

namespace engine {

struct RenderCamera {
    Matrix4 view;         // world to view space (Matrix4::View)
    Matrix4 projection;   // view to clip space (Matrix4::Perspective or Orthographic)

    // A perspective camera at `eye` looking along +z of `rotation`; fov is vertical, in degrees.
    static RenderCamera Perspective(Vector3 eye, Quaternion rotation, float fovYDeg, float aspect, float nearZ, float farZ);

    Matrix4 ViewProjection() const { return projection * view; }
    Vector3 Position() const;   // the eye in world space, recovered from the view matrix
};

} // namespace engine
