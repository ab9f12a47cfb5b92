#pragma once
// One primitive shape drawn at its object's Transform: the look of projectiles, pickups, gates,
// scenery and anything else that is a coloured box, ball or pill.
//
// A shape can be given a motion: over a stretch of game time it moves, grows and fades by itself,
// posed where it is drawn. Effects play thousands of such shapes at once, and a shape nobody draws
// (a headless run, a frame not drawn) then costs nothing frame by frame.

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

// From `start` for `duration` game seconds the shape goes from its from- to its to-values, its
// offset and scale easing out (fast at first, settling at the end) and its alpha linearly; before
// `start` and from `start + duration` on it draws nothing (a duration of 0: only at `start` itself).
struct ShapeMotion {
    double start = 0;                        // game time (World::time().time) the motion begins
    float duration = 0;                      // game seconds
    Vector3 fromOffset;
    Vector3 toOffset;
    Vector3 fromScale = Vector3::One();
    Vector3 toScale = Vector3::One();
    float fromAlpha = 1;
    float toAlpha = 0;
};

// How a shape looks at one moment: its offset and scale in the object's local space, its colour.
struct ShapePose {
    Vector3 offset;
    Vector3 scale;
    Color color;
};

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

    // ---- motion ----
    // While set, the motion poses the shape in place of offset, scale and colour alpha.
    void SetMotion(const ShapeMotion& motion)
    {
        _motion = motion;
        _hasMotion = true;
    }
    void ClearMotion() { _hasMotion = false; }
    bool HasMotion() const { return _hasMotion; }
    // The shape as drawn at game time `time`; false when it draws nothing then.
    bool PoseAt(double time, ShapePose& out) const;

private:
    ShapeMotion _motion;
    bool _hasMotion = false;
};

} // namespace engine
