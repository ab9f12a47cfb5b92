#pragma once
// One primitive shape drawn at its object's Transform: the look of projectiles, pickups, gates,
// scenery and anything else that is a coloured box, ball or pill.

#include "engine/visual/Renderer.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

// The shapes the scene renderer can draw; sizes at scale 1:
//   Box       1 x 1 x 1 cube           Sphere    diameter 1
//   Capsule   diameter 1, height 2     Cylinder  diameter 1, height 1 (along y)
//   Cone      base diameter 1 at the bottom, height 1
//   Plane     1 x 1 square in the xz plane, facing up
enum class MeshShape : std::uint8_t { Box, Sphere, Capsule, Cylinder, Cone, Plane };

const char* MeshShapeName(MeshShape shape);                        // "box", "sphere", ...
std::optional<MeshShape> MeshShapeFromName(std::string_view name); // the inverse; empty for an unknown name

class MeshRenderer : public Renderer {
public:
    MeshRenderer() : Renderer(RendererKind::Mesh) {}

    MeshShape shape = MeshShape::Box;
    Color color = Color::White();           // alpha below 1 draws see-through
    Vector3 offset;                         // the shape's centre in the object's local space
    Quaternion rotation;                    // the shape's turn in the object's local space
    Vector3 scale = Vector3::One();         // the shape's size in the object's local space (positive)
    float glow = 0.0f;                      // 0..1: towards 1 the colour shines as it is, unlit (flashes, lamps)

    // The shape's own placement inside its object (offset, rotation, scale).
    Matrix4 ShapeMatrix() const { return Matrix4::TRS(offset, rotation, scale); }
};

} // namespace engine
