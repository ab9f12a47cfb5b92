#pragma once
// The eye the scene is drawn through: a perspective camera at its object's Transform, looking
// along the object's +z. The main camera is the first one enabled that is still active and enabled.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <optional>

namespace engine {

class World;

class CameraComponent : public Component {
public:
    float fieldOfView = 60.0f;                       // vertical, degrees
    float nearClip = 0.1f;                           // world units
    float farClip = 300.0f;                          // world units
    Color clearColor{0.56f, 0.78f, 0.96f, 1.0f};     // the sky behind everything (and the fog's colour)

    static CameraComponent* Main(World& world);      // nullptr without an enabled camera

    // World to clip space for a screen of this aspect (width / height).
    Matrix4 ViewProjection(float aspect) const;
    // Where a world point shows on a screen of `screenPixels`, in pixels from the bottom-left (the
    // Input's convention); empty when the point is behind the camera.
    std::optional<Vector2> WorldToScreenPoint(Vector3 world, Vector2 screenPixels) const;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace engine
