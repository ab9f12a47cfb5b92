#include "engine/visual/MeshRenderer.h"

#include <array>

namespace engine {

namespace {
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

} // namespace engine
