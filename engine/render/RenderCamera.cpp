#include "engine/render/RenderCamera.h"

namespace engine {

RenderCamera RenderCamera::Perspective(Vector3 eye, Quaternion rotation, float fovYDeg, float aspect, float nearZ, float farZ)
{
    return {Matrix4::View(eye, rotation), Matrix4::Perspective(fovYDeg, aspect, nearZ, farZ)};
}

Vector3 RenderCamera::Position() const
{
    // The view is [R^T | -R^T eye]; its translation column is t = -R^T eye, so eye = -R t.
    const Vector3 t{view.m[12], view.m[13], view.m[14]};
    Vector3 eye;
    eye.x = -(view(0, 0) * t.x + view(1, 0) * t.y + view(2, 0) * t.z);
    eye.y = -(view(0, 1) * t.x + view(1, 1) * t.y + view(2, 1) * t.z);
    eye.z = -(view(0, 2) * t.x + view(1, 2) * t.y + view(2, 2) * t.z);
    return eye;
}

} // namespace engine
