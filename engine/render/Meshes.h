#pragma once
// The primitive shapes every figure is made of, built once per context.
//
// All shapes are centred on the origin in their own space and have outward normals:
//   Box       1 x 1 x 1 cube, faces at +-0.5
//   Sphere    diameter 1 (radius 0.5)
//   Capsule   diameter 1, total height 2 along y (round caps of radius 0.5 centred at y = +-0.5);
//             scale it uniformly to keep the caps round
//   Cylinder  diameter 1, height 1 along y, capped
//   Cone      base of diameter 1 at y = -0.5, apex at y = +0.5, capped
//   Plane     1 x 1 square in the xz plane at y = 0, facing +y only (one-sided)
// Triangles are wound so that Cross(b - a, c - a) points out of the shape, which is clockwise on
// screen for a visible face in the engine's left-handed space.
//
// Round shapes come in two levels of detail: full for shapes that are large on screen, coarse
// (fewer segments) for small or distant ones such as projectiles. Box and plane have one level.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/GlObjects.h"

namespace engine {

enum class PrimitiveMesh : std::uint8_t { Box, Sphere, Capsule, Cylinder, Cone, Plane };
inline constexpr int PrimitiveMeshCount = 6;

enum class MeshDetail : std::uint8_t { Full, Coarse };
inline constexpr int MeshDetailCount = 2;

const char* PrimitiveMeshName(PrimitiveMesh mesh);                    // "box", "sphere", ...
std::optional<PrimitiveMesh> PrimitiveMeshFromName(std::string_view name); // the inverse; empty for an unknown name

struct MeshVertex {
    Vector3 position;
    Vector3 normal;   // unit length
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint16_t> indices;   // three per triangle
};

// The vertices and triangles of a primitive, built on the CPU (no context needed).
MeshData BuildMeshData(PrimitiveMesh mesh, MeshDetail detail = MeshDetail::Full);
// True for the round shapes, whose coarse level has fewer triangles than the full one.
constexpr bool HasCoarseDetail(PrimitiveMesh mesh) { return mesh != PrimitiveMesh::Box && mesh != PrimitiveMesh::Plane; }

// GPU copies of every primitive. Needs a current context; must not outlive it.
class Meshes {
public:
    Meshes();

    // Vertex array of the mesh: attribute 0 position, 1 normal, with its index buffer bound;
    // attributes from 2 on are left to the renderer that instances it.
    GLuint VertexArray(PrimitiveMesh mesh, MeshDetail detail = MeshDetail::Full) const
    {
        return _meshes[Index(mesh, detail)].vao.Id();
    }
    GLsizei IndexCount(PrimitiveMesh mesh, MeshDetail detail = MeshDetail::Full) const
    {
        return _meshes[Index(mesh, detail)].indexCount;
    }

private:
    struct GpuMesh {
        gl::VertexArray vao;
        gl::Buffer vertices;
        gl::Buffer indices;
        GLsizei indexCount = 0;
    };
    static size_t Index(PrimitiveMesh mesh, MeshDetail detail)
    {
        return static_cast<size_t>(mesh) * MeshDetailCount + static_cast<size_t>(detail);
    }

    std::array<GpuMesh, PrimitiveMeshCount * MeshDetailCount> _meshes;
};

} // namespace engine
