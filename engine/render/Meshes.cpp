/*
 * Generates the vertices and triangles of the primitive shapes on the CPU and copies them into
 * static OpenGL buffers. BuildMeshData picks a tessellation, hands a Builder to the matching Add
 * function and takes the finished lists; the Meshes constructor does this for each pair of shape
 * and detail level and keeps one vertex array per pair. Winding is settled in one place,
 * Builder::Triangle, so the shape functions must supply outward normals but may list corners in
 * either rotation.
 */
#include "engine/render/Meshes.h"

#include <cmath>
#include <cstddef>

namespace engine {

namespace {

// Indexed by the enum's value, so the order must follow PrimitiveMesh; both name functions depend
// on it.
constexpr const char* MeshNames[PrimitiveMeshCount] = {"box", "sphere", "capsule", "cylinder", "cone", "plane"};

// Segments around and rings from pole to pole: the full level reads as smooth when a shape fills
// a good part of a phone screen; the coarse one is for shapes a few dozen pixels across.
struct Tessellation {
    int segments;
    int sphereRings;
    int capRings;   // per hemisphere of the capsule
};
// At both levels sphereRings is twice capRings, so the capsule's caps curve as finely as the
// sphere.
constexpr Tessellation FullDetail{18, 12, 6};
constexpr Tessellation CoarseDetail{8, 6, 3};
constexpr float Radius = 0.5f;

class Builder {
public:
    explicit Builder(Tessellation t) : tessellation(t) {}
    const Tessellation tessellation;

    // Indices are 16-bit, so a mesh may hold at most 65536 vertices. The largest here, the full
    // capsule, has 14 rings of 19 vertices, 266 in all.
    std::uint16_t Vertex(Vector3 position, Vector3 normal)
    {
        _data.vertices.push_back({position, normal.Normalized()});
        return static_cast<std::uint16_t>(_data.vertices.size() - 1);
    }

    // Adds the triangle wound outwards (its normals tell which side is out); drops degenerate ones,
    // which the poles of round shapes produce.
    void Triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c)
    {
        const MeshVertex& va = _data.vertices[a];
        const MeshVertex& vb = _data.vertices[b];
        const MeshVertex& vc = _data.vertices[c];
        const Vector3 face = Cross(vb.position - va.position, vc.position - va.position);
        // In float, sin(Pi) is tiny rather than zero, so the points at the bottom pole only nearly
        // coincide; a test for exact zero could let slivers through.
        if (face.SqrLength() < 1e-14f) return;
        // A negative dot product means the face looks inwards; exchanging two corners turns it
        // round.
        if (Dot(face, va.normal + vb.normal + vc.normal) < 0) std::swap(b, c);
        _data.indices.insert(_data.indices.end(), {a, b, c});
    }

    // The corners run round the edge, with a-c as the shared diagonal. Where two neighbouring
    // corners meet at a pole, one half collapses and is dropped, leaving a single triangle.
    void Quad(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d)
    {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }

    // Moves the lists out, so this must be the last call on a builder.
    MeshData Take() { return std::move(_data); }

private:
    MeshData _data;
};

Vector3 Around(float angle, float y, float radius) { return {std::cos(angle) * radius, y, std::sin(angle) * radius}; }

// For j equal to the segment count this gives a full turn, which closes the shape on its starting
// angle.
float SegmentAngle(const Builder& b, int j)
{
    return 2.0f * Pi * static_cast<float>(j) / static_cast<float>(b.tessellation.segments);
}

void AddBox(Builder& b)
{
    const Vector3 axes[3] = {Vector3::Right(), Vector3::Up(), Vector3::Forward()};
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {1.0f, -1.0f}) {
            // Each face gets four vertices of its own, 24 for the box, because a corner shared
            // between faces could not hold three flat normals.
            const Vector3 n = axes[axis] * sign;
            const Vector3 u = axes[(axis + 1) % 3] * 0.5f;
            const Vector3 v = axes[(axis + 2) % 3] * 0.5f;
            const Vector3 c = n * 0.5f;
            // C++ leaves the order of the four Vertex calls open. That only changes the numbering;
            // each index still reaches its own corner.
            b.Quad(b.Vertex(c - u - v, n), b.Vertex(c + u - v, n), b.Vertex(c + u + v, n), b.Vertex(c - u + v, n));
        }
}

// Latitude rings from the top pole down; `centreY(ring, repeat)` lifts each ring so the capsule
// can split the sphere at its equator.
template<class CentreY>
void AddLatLong(Builder& b, int rings, CentreY centreY, int equatorRing)
{
    std::vector<std::uint16_t> previous, current;
    for (int i = 0; i <= rings; ++i) {
        // The capsule repeats the equator: once for the upper half, once for the lower.
        const int repeats = (i == equatorRing) ? 2 : 1;
        for (int r = 0; r < repeats; ++r) {
            const float theta = Pi * static_cast<float>(i) / static_cast<float>(rings);
            const float y = centreY(i, r);
            current.clear();
            for (int j = 0; j <= b.tessellation.segments; ++j) {
                const Vector3 n = Around(SegmentAngle(b, j), std::cos(theta), std::sin(theta));
                current.push_back(b.Vertex(n * Radius + Vector3{0, y, 0}, n));
            }
            // The first ring has nothing above it to join. For the capsule, the quads between the
            // two equator rings form its straight wall, from y = 0.5 to y = -0.5.
            if (!previous.empty())
                for (int j = 0; j < b.tessellation.segments; ++j)
                    b.Quad(previous[j], previous[j + 1], current[j + 1], current[j]);
            std::swap(previous, current);
        }
    }
}

// A fan around its own centre and rim vertices, kept apart from the side so that the edge shades
// sharply.
void AddDisc(Builder& b, float y, Vector3 normal)
{
    const std::uint16_t centre = b.Vertex({0, y, 0}, normal);
    std::uint16_t last = b.Vertex(Around(SegmentAngle(b, 0), y, Radius), normal);
    for (int j = 1; j <= b.tessellation.segments; ++j) {
        const std::uint16_t v = b.Vertex(Around(SegmentAngle(b, j), y, Radius), normal);
        b.Triangle(centre, last, v);
        last = v;
    }
}

void AddCylinder(Builder& b)
{
    for (int j = 0; j < b.tessellation.segments; ++j) {
        const float a0 = SegmentAngle(b, j), a1 = SegmentAngle(b, j + 1);
        // Neighbouring side quads do not share vertices, but they use the same normal at their
        // common edge, so the wall still shades smoothly.
        const Vector3 n0 = Around(a0, 0, 1), n1 = Around(a1, 0, 1);
        b.Quad(b.Vertex(Around(a0, -0.5f, Radius), n0), b.Vertex(Around(a1, -0.5f, Radius), n1),
               b.Vertex(Around(a1, 0.5f, Radius), n1), b.Vertex(Around(a0, 0.5f, Radius), n0));
    }
    AddDisc(b, 0.5f, Vector3::Up());
    AddDisc(b, -0.5f, -Vector3::Up());
}

void AddCone(Builder& b)
{
    // The side leans in by radius over height, so its normal tilts up by the same ratio.
    const float rise = Radius / 1.0f;
    for (int j = 0; j < b.tessellation.segments; ++j) {
        const float a0 = SegmentAngle(b, j), a1 = SegmentAngle(b, j + 1);
        const float mid = 0.5f * (a0 + a1);
        // With a rise of 0.5 the normal (1, 0.5) normalizes to about (0.89, 0.45). The apex has no
        // single normal, so each segment gets its own apex vertex with the normal of its middle
        // angle.
        b.Triangle(b.Vertex(Around(a0, -0.5f, Radius), Around(a0, rise, 1)),
                   b.Vertex(Around(a1, -0.5f, Radius), Around(a1, rise, 1)),
                   b.Vertex({0, 0.5f, 0}, Around(mid, rise, 1)));
    }
    AddDisc(b, -0.5f, -Vector3::Up());
}

void AddPlane(Builder& b)
{
    const Vector3 n = Vector3::Up();
    b.Quad(b.Vertex({-0.5f, 0, -0.5f}, n), b.Vertex({0.5f, 0, -0.5f}, n), b.Vertex({0.5f, 0, 0.5f}, n),
           b.Vertex({-0.5f, 0, 0.5f}, n));
}

} // namespace

const char* PrimitiveMeshName(PrimitiveMesh mesh) { return MeshNames[static_cast<size_t>(mesh)]; }

std::optional<PrimitiveMesh> PrimitiveMeshFromName(std::string_view name)
{
    for (int i = 0; i < PrimitiveMeshCount; ++i)
        if (name == MeshNames[i]) return static_cast<PrimitiveMesh>(i);
    return std::nullopt;
}

MeshData BuildMeshData(PrimitiveMesh mesh, MeshDetail detail)
{
    // A coarse box or plane is built exactly like the full one, so callers may ask for either
    // level of any shape.
    Builder b(detail == MeshDetail::Coarse && HasCoarseDetail(mesh) ? CoarseDetail : FullDetail);
    const int capRings = b.tessellation.capRings;
    switch (mesh) {
    case PrimitiveMesh::Box: AddBox(b); break;
    case PrimitiveMesh::Sphere:
        // No ring has index -1, so the sphere's equator is not doubled.
        AddLatLong(b, b.tessellation.sphereRings, [](int, int) { return 0.0f; }, -1);
        break;
    case PrimitiveMesh::Capsule:
        // At full detail, rings 0 to 5 and the first copy of ring 6 are raised by 0.5; the second
        // copy and rings 7 to 12 are lowered by 0.5.
        AddLatLong(b, 2 * capRings, [capRings](int ring, int repeat) {
            return (ring < capRings || (ring == capRings && repeat == 0)) ? 0.5f : -0.5f;
        }, capRings);
        break;
    case PrimitiveMesh::Cylinder: AddCylinder(b); break;
    case PrimitiveMesh::Cone: AddCone(b); break;
    case PrimitiveMesh::Plane: AddPlane(b); break;
    }
    return b.Take();
}

Meshes::Meshes()
{
    for (size_t i = 0; i < _meshes.size(); ++i) {
        // Undoes Meshes::Index: slot 5 is shape 2, the capsule, at level 1, coarse, since 2 * 2 +
        // 1 = 5.
        const auto mesh = static_cast<PrimitiveMesh>(i / MeshDetailCount);
        const auto detail = static_cast<MeshDetail>(i % MeshDetailCount);
        const MeshData data = BuildMeshData(mesh, detail);
        GpuMesh& gpu = _meshes[i];
        gpu.vao = gl::MakeVertexArray();
        gpu.vertices = gl::MakeBuffer();
        gpu.indices = gl::MakeBuffer();
        gpu.indexCount = static_cast<GLsizei>(data.indices.size());
        // The vertex array must be bound first: it records the index buffer binding, and each
        // attribute pointer captures the array buffer bound at that moment.
        glBindVertexArray(gpu.vao.Id());
        glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices.Id());
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                     data.vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices.Id());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint16_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
    }
    // Unbound so that a later index buffer binding cannot change the last mesh's vertex array.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

} // namespace engine
