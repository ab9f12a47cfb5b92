/*
 * Builds the primitive meshes at both detail levels and checks their geometry: bounds, indices,
 * normals and winding. The MeshShape tests run once for each pair of a Cases row and a detail
 * level, and each builds its own mesh data, so they share no results. Two plain tests then compare
 * the index counts of the levels and turn mesh names back into their values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <tuple>

#include "engine/render/Meshes.h"

namespace engine {
namespace {

// min and max are the corners of the box that the shape should fill. The boxes are centred on the
// origin, which the winding test relies on.
struct MeshCase {
    PrimitiveMesh mesh;
    Vector3 min;
    Vector3 max;
};

const MeshCase Cases[] = {
    {PrimitiveMesh::Box, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {PrimitiveMesh::Sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {PrimitiveMesh::Capsule, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},
    {PrimitiveMesh::Cylinder, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {PrimitiveMesh::Cone, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {PrimitiveMesh::Plane, {-0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, 0.5f}},
};

// GoogleTest finds this through the argument's namespace and prints the mesh name in failures in
// place of raw bytes.
void PrintTo(const MeshCase& c, std::ostream* os) { *os << PrimitiveMeshName(c.mesh); }

class MeshShape : public ::testing::TestWithParam<std::tuple<MeshCase, MeshDetail>> {
protected:
    const MeshCase& Case() const { return std::get<0>(GetParam()); }
    MeshData Build() const { return BuildMeshData(Case().mesh, std::get<1>(GetParam())); }
};

TEST_P(MeshShape, FillsItsDocumentedBounds)
{
    const MeshData data = Build();
    ASSERT_FALSE(data.vertices.empty());
    // The box starts inside out, so the first vertex replaces both corners.
    Vector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const MeshVertex& v : data.vertices) {
        lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
        hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
    }
    // Round shapes touch their bounds only at segment vertices, so allow the chord's sag.
    constexpr float sag = 0.02f;
    // The nearest vertex is at most half a segment off the axis. With 12 segments that is 15
    // degrees, and 0.5 * (1 - cos 15°) = 0.017 stays within the limit.
    EXPECT_NEAR(lo.x, Case().min.x, sag);
    EXPECT_NEAR(lo.y, Case().min.y, 1e-5f);
    EXPECT_NEAR(lo.z, Case().min.z, sag);
    EXPECT_NEAR(hi.x, Case().max.x, sag);
    EXPECT_NEAR(hi.y, Case().max.y, 1e-5f);
    EXPECT_NEAR(hi.z, Case().max.z, sag);
}

TEST_P(MeshShape, HasWholeTrianglesOverItsVertices)
{
    const MeshData data = Build();
    ASSERT_FALSE(data.indices.empty());
    EXPECT_EQ(data.indices.size() % 3, 0u);
    for (auto i : data.indices) ASSERT_LT(i, data.vertices.size());
    for (const MeshVertex& v : data.vertices) EXPECT_NEAR(v.normal.Length(), 1.0f, 1e-4f);
}

// Culling keeps clockwise-on-screen faces, which needs Cross(b - a, c - a) to point out of the
// shape; all the shapes are convex, so out means away from the centre as well as along the normals.
TEST_P(MeshShape, WindsEveryTriangleOutwards)
{
    const MeshData data = Build();
    // The plane lies in y = 0 and contains the centre, so its faces are at right angles to their
    // centroids and the outward test would give 0. It has to face up instead.
    const bool flat = Case().mesh == PrimitiveMesh::Plane;
    for (size_t t = 0; t < data.indices.size(); t += 3) {
        const MeshVertex& a = data.vertices[data.indices[t]];
        const MeshVertex& b = data.vertices[data.indices[t + 1]];
        const MeshVertex& c = data.vertices[data.indices[t + 2]];
        // The length is twice the triangle's area, so 0 means that corners coincide or lie in one
        // line, as can happen at the pole of a sphere.
        const Vector3 face = Cross(b.position - a.position, c.position - a.position);
        ASSERT_GT(face.Length(), 0.0f) << "triangle " << t / 3 << " is degenerate";
        EXPECT_GT(Dot(face, a.normal + b.normal + c.normal), 0.0f) << "triangle " << t / 3;
        const Vector3 centroid = (a.position + b.position + c.position) / 3.0f;
        if (flat) EXPECT_GT(face.y, 0.0f);
        else EXPECT_GT(Dot(face, centroid), 0.0f) << "triangle " << t / 3 << " faces inwards";
    }
}

INSTANTIATE_TEST_SUITE_P(All, MeshShape, ::testing::Combine(::testing::ValuesIn(Cases),
                                                            ::testing::Values(MeshDetail::Full, MeshDetail::Coarse)),
                         [](const auto& info) {
                             // Test names must be unique and are limited to letters, digits and
                             // underscores, so the suffix tells the two levels of a mesh apart.
                             return std::string(PrimitiveMeshName(std::get<0>(info.param).mesh)) +
                                    (std::get<1>(info.param) == MeshDetail::Full ? "_full" : "_coarse");
                         });

TEST(MeshDetail, CoarseRoundShapesHaveFewerTriangles)
{
    // The cast relies on the enum's values running from 0 without gaps.
    for (int i = 0; i < PrimitiveMeshCount; ++i) {
        const auto mesh = static_cast<PrimitiveMesh>(i);
        const size_t full = BuildMeshData(mesh, MeshDetail::Full).indices.size();
        const size_t coarse = BuildMeshData(mesh, MeshDetail::Coarse).indices.size();
        // Coarse must have less than half the indices: against 600 at full detail, 300 already
        // fails.
        if (HasCoarseDetail(mesh)) EXPECT_LT(coarse * 2, full) << PrimitiveMeshName(mesh);
        else EXPECT_EQ(coarse, full) << PrimitiveMeshName(mesh);
    }
}

TEST(PrimitiveMeshNames, RoundTripAndRejectUnknownNames)
{
    for (int i = 0; i < PrimitiveMeshCount; ++i) {
        const auto mesh = static_cast<PrimitiveMesh>(i);
        EXPECT_EQ(PrimitiveMeshFromName(PrimitiveMeshName(mesh)), mesh);
    }
    EXPECT_EQ(PrimitiveMeshFromName("cube"), std::nullopt);
    // Refused although the enum value is spelled this way: the lookup goes by the exact text that
    // PrimitiveMeshName gives.
    EXPECT_EQ(PrimitiveMeshFromName("Box"), std::nullopt);
    EXPECT_EQ(PrimitiveMeshFromName(""), std::nullopt);
}

} // namespace
} // namespace engine
