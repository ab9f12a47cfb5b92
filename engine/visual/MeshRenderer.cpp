/*
 * Maps shapes to and from text names through one shared table, and computes a shape's look at a
 * given game time from its stored motion, leaving the renderer unchanged.
 */
#include "engine/visual/MeshRenderer.h"

#include <algorithm>
#include <array>

namespace engine {

namespace {
// Indexed by the MeshShape value, so the order must match the enum.
constexpr std::array<const char*, 6> ShapeNames{"box", "sphere", "capsule", "cylinder", "cone", "plane"};
}

const char* MeshShapeName(MeshShape shape)
{
    const auto i = static_cast<std::size_t>(shape);
    return i < ShapeNames.size() ? ShapeNames[i] : "?";
}

std::optional<MeshShape> MeshShapeFromName(std::string_view name)
{
    for (std::size_t i = 0; i < ShapeNames.size(); ++i)
        if (name == ShapeNames[i]) return static_cast<MeshShape>(i);
    return std::nullopt;
}

bool MeshRenderer::PoseAt(double time, ShapePose& out) const
{
    out = {offset, scale, color};
    if (!_hasMotion) return true;
    const ShapeMotion& m = _motion;
    // Subtracts in double before narrowing, so small time steps survive late in a long game.
    const auto local = static_cast<float>(time - m.start);
    if (local < 0.0f) return false;
    const bool done = m.duration > 0.0f ? local >= m.duration : local > 0.0f;
    if (done) return false;
    const float t = m.duration > 0.0f ? std::clamp(local / m.duration, 0.0f, 1.0f) : 0.0f;
    // Quadratic ease-out: at t = 0.5 this gives 1 - 0.5 * 0.5 = 0.75.
    const float eased = 1.0f - (1.0f - t) * (1.0f - t);
    out.offset = Lerp(m.fromOffset, m.toOffset, eased);
    out.scale = Lerp(m.fromScale, m.toScale, eased);
    out.color.a = Lerp(m.fromAlpha, m.toAlpha, t);
    return true;
}

} // namespace engine
