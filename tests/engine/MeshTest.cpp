/*
 * Checks the built-in mesh shapes and the routines that recompute normals, tangents, bounds and
 * smoothed normals. The shape tests are parameterized: a table holds a factory with the expected
 * counts, bounds and volume, and each test calls the factory again, so no test sees a mesh another
 * has touched. The remaining tests build tiny meshes by hand whose answers can be worked out on
 * paper. Geometry is judged by sign and measure (outward faces, enclosed volume), not by comparing
 * vertex lists.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "engine/mesh/Mesh.h"
#include "engine/mesh/SmoothedNormals.h"

using engine::Bounds;
using engine::Cross;
using engine::Dot;
using engine::Mesh;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;

namespace {

struct PrimitiveCase {
    std::string name;
    // Called anew by each test, and only when the test runs, so no mesh is built while the table
    // is being registered.
    std::function<std::shared_ptr<Mesh>()> make;
    int vertices;
    int triangles;
    Bounds bounds;
    Vec3 inside; // a point inside the solid, for the outward test
    float volume; // 0 for open surfaces
    float volumeTolerance;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the shape's name in
// failure messages instead of the raw bytes of the struct.
void PrintTo(const PrimitiveCase& c, std::ostream* os) { *os << c.name; }

constexpr float kPi = engine::kPi;

class PrimitiveTest : public testing::TestWithParam<PrimitiveCase> {};

void ExpectNear(const Vec3& a, const Vec3& b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

Vec3 Xyz(const Vec4& v) { return {v.x, v.y, v.z}; }

TEST_P(PrimitiveTest, CountsAndBounds) {
    const auto& c = GetParam();
    const auto mesh = c.make();
    ASSERT_EQ(static_cast<int>(mesh->vertices.size()), c.vertices);
    EXPECT_EQ(mesh->TriangleCount(), c.triangles);
    EXPECT_EQ(mesh->indices.size() % 3, 0u);
    EXPECT_EQ(mesh->normals.size(), mesh->vertices.size());
    EXPECT_EQ(mesh->tangents.size(), mesh->vertices.size());
    EXPECT_EQ(mesh->uv.size(), mesh->vertices.size());
    // The other shape tests use the indices to read vertices without a check of their own, so a
    // value out of range has to show up here.
    for (const auto i : mesh->indices) {
        ASSERT_LT(i, mesh->vertices.size());
    }
    ExpectNear(mesh->GetBounds().center, c.bounds.center, 1e-5f);
    ExpectNear(mesh->GetBounds().extents, c.bounds.extents, 1e-5f);
}

TEST_P(PrimitiveTest, TrianglesAndNormalsFaceOutward) {
    const auto& c = GetParam();
    const auto mesh = c.make();
    const auto& v = mesh->vertices;
    for (std::size_t t = 0; t < mesh->indices.size(); t += 3) {
        const auto a = mesh->indices[t], b = mesh->indices[t + 1], d = mesh->indices[t + 2];
        // The cross product of two edges points to the side given by the winding and is twice the
        // triangle's area long, so a length of zero means that the triangle has collapsed.
        const Vec3 face = Cross(v[b] - v[a], v[d] - v[a]);
        ASSERT_GT(face.Length(), 0.0f) << "degenerate triangle " << t / 3;
        const Vec3 centroid = (v[a] + v[b] + v[d]) / 3.0f;
        // This holds because the solids are convex: a point inside lies behind every face. For the
        // open plane the point is (0, -1, 0), one unit below, so the test demands that both
        // triangles face up.
        EXPECT_GT(Dot(face, centroid - c.inside), 0.0f) << "triangle " << t / 3 << " faces inward";
        for (const auto i : {a, b, d}) {
            EXPECT_GT(Dot(face, mesh->normals[i]), 0.0f) << "vertex normal disagrees with its face";
        }
    }
    for (std::size_t i = 0; i < v.size(); ++i) {
        EXPECT_NEAR(mesh->normals[i].Length(), 1.0f, 1e-5f);
    }
}

TEST_P(PrimitiveTest, ClosedSolidsEncloseTheirVolume) {
    const auto& c = GetParam();
    if (c.volume == 0.0f) {
        GTEST_SKIP() << "open surface";
    }
    const auto mesh = c.make();
    const auto& v = mesh->vertices;
    float volume = 0.0f; // divergence theorem: positive only when every face points out
    for (std::size_t t = 0; t < mesh->indices.size(); t += 3) {
        // Each triangle and the origin span a tetrahedron of signed volume a · (b × c) / 6. For
        // the 2 x 1 x 4 box, each face adds a pyramid of 4/3 (the x = 1 face has area 4 and height
        // 1), and six of them make 8.
        volume += Dot(v[mesh->indices[t]], Cross(v[mesh->indices[t + 1]], v[mesh->indices[t + 2]])) / 6.0f;
    }
    EXPECT_NEAR(volume, c.volume, c.volumeTolerance);
}

TEST_P(PrimitiveTest, TangentsAreUnitPerpendicularAndSigned) {
    const auto mesh = GetParam().make();
    for (std::size_t i = 0; i < mesh->vertices.size(); ++i) {
        const Vec3 t = Xyz(mesh->tangents[i]);
        EXPECT_NEAR(t.Length(), 1.0f, 1e-4f);
        EXPECT_NEAR(Dot(t, mesh->normals[i]), 0.0f, 1e-4f);
        // The w component is a pure sign for the bitangent, so it is compared exactly, while the
        // direction gets a tolerance.
        EXPECT_EQ(std::fabs(mesh->tangents[i].w), 1.0f);
    }
}

// The radius is 0.5, and 0.125 is its cube, giving about 0.524.
const float kSphereVolume = 4.0f / 3.0f * kPi * 0.125f;

// A ring of n segments has n + 1 vertices, because the seam is stored twice for its two u values.
// The sphere thus has 13 rows of 17 vertices; its two pole rows give one triangle per segment
// instead of two, hence 16 * 12 * 2 - 32 = 352. The capsule's volume is a sphere plus a cylinder 3
// - 2 * 0.5 = 2 long. Curved shapes need a volume tolerance because flat facets cut inside the
// true surface: a 24-sided cylinder holds about 6.21 instead of 6.28.
INSTANTIATE_TEST_SUITE_P(
    MeshTest, PrimitiveTest,
    testing::Values(
        PrimitiveCase{"Box", [] { return Mesh::Box({2, 1, 4}); }, 24, 12, {{0, 0, 0}, {1, 0.5f, 2}}, {}, 8.0f, 1e-4f},
        PrimitiveCase{"Sphere", [] { return Mesh::Sphere(0.5f, 16, 12); }, 13 * 17, 16 * 12 * 2 - 32,
                      {{0, 0, 0}, {0.5f, 0.5f, 0.5f}}, {}, kSphereVolume, 0.08f * kSphereVolume},
        PrimitiveCase{"Capsule", [] { return Mesh::Capsule(0.5f, 3.0f, 16); }, 10 * 17, 16 * 9 * 2 - 32,
                      {{0, 0, 0}, {0.5f, 1.5f, 0.5f}}, {}, kSphereVolume + kPi * 0.25f * 2.0f, 0.1f},
        PrimitiveCase{"Cylinder", [] { return Mesh::Cylinder(1.0f, 2.0f, 24); }, 2 * 25 + 2 * 26, 24 * 4,
                      {{0, 0, 0}, {1, 1, 1}}, {}, 2.0f * kPi, 0.02f * 2.0f * kPi},
        PrimitiveCase{"Cone", [] { return Mesh::Cone(0.5f, 1.0f, 16); }, 2 * 17 + 18, 16 * 2,
                      {{0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}}, {0, 0.25f, 0}, kPi * 0.25f / 3.0f, 0.03f},
        PrimitiveCase{"Plane", [] { return Mesh::Plane({10, 4}); }, 4, 2, {{0, 0, 0}, {5, 0, 2}}, {0, -1, 0}, 0.0f,
                      0.0f}),
    [](const testing::TestParamInfo<PrimitiveCase>& param) { return param.param.name; });

TEST(MeshTest, BoxFaceNormalsAndUpFacingPlane) {
    const auto box = Mesh::Box();
    int perAxis[6] = {};
    for (const Vec3& n : box->normals) {
        const int axis = std::fabs(n.x) > 0.5f ? 0 : (std::fabs(n.y) > 0.5f ? 1 : 2);
        const float sign = axis == 0 ? n.x : (axis == 1 ? n.y : n.z);
        // Two slots per axis, positive first: a normal of (0, -1, 0) has axis 1 and a negative
        // sign, so it counts in slot 3.
        ++perAxis[axis * 2 + (sign > 0 ? 0 : 1)];
    }
    for (const int count : perAxis) {
        EXPECT_EQ(count, 4); // four hard-edged corners on each of the six faces
    }
    const auto plane = Mesh::Plane();
    for (const Vec3& n : plane->normals) {
        EXPECT_EQ(n, Vec3::Up());
    }
}

TEST(MeshTest, RecalculateNormalsAveragesSharedVertices) {
    Mesh m; // two triangles folded along the shared edge (0,0,0)-(1,0,0): one faces +y, one +z
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}};
    // Both triangles have the same area, so the expected mean at the shared vertices is the same
    // whether or not faces are weighted by area: (0, 1, 1) normalized, about 0.707 on y and z.
    m.indices = {0, 1, 2, 0, 1, 3};
    m.RecalculateNormals();
    ExpectNear(m.normals[2], {0, 1, 0}, 1e-6f);
    ExpectNear(m.normals[3], {0, 0, 1}, 1e-6f);
    const float h = std::sqrt(0.5f);
    ExpectNear(m.normals[0], {0, h, h}, 1e-6f);
    ExpectNear(m.normals[1], {0, h, h}, 1e-6f);
}

TEST(MeshTest, RecalculateTangentsFollowsTextureDirectionAndMirroring) {
    Mesh m; // a quad in the xy plane facing +z; u grows along +x
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    m.normals = {Vec3::Forward(), Vec3::Forward(), Vec3::Forward(), Vec3::Forward()};
    m.indices = {0, 1, 2, 0, 2, 3};
    m.uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m.RecalculateTangents();
    for (const Vec4& t : m.tangents) {
        EXPECT_EQ(t, (Vec4{1, 0, 0, 1})); // Cross(normal, tangent) = +y, the way v grows
    }
    m.uv = {{0, 1}, {1, 1}, {1, 0}, {0, 0}}; // v mirrored: the bitangent sign flips
    m.RecalculateTangents();
    for (const Vec4& t : m.tangents) {
        EXPECT_EQ(t, (Vec4{1, 0, 0, -1}));
    }
}

TEST(MeshTest, RecalculateTangentsWithoutUvStillPerpendicular) {
    Mesh m;
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m.indices = {0, 1, 2};
    m.RecalculateTangents(); // no normals either: they are made first
    ASSERT_EQ(m.normals.size(), 3u);
    // Without texture coordinates no particular direction is expected; any unit vector
    // perpendicular to the normal passes.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(Dot(Xyz(m.tangents[i]), m.normals[i]), 0.0f, 1e-6f);
        EXPECT_NEAR(Xyz(m.tangents[i]).Length(), 1.0f, 1e-6f);
    }
}

TEST(MeshTest, RecalculateBoundsFollowsEditsAndBumpsVersion) {
    const auto box = Mesh::Box();
    const auto before = box->Version();
    // Only one of the three vertices at this corner moves. The others stay at the old corner, so
    // the box still reaches 0.5 from the origin on the sides that the moved vertex does not pass.
    box->vertices[0] = {3, -4, 0.25f};
    box->RecalculateBounds();
    EXPECT_GT(box->Version(), before);
    ExpectNear(box->GetBounds().Min(), {-0.5f, -4, -0.5f}, 1e-6f);
    ExpectNear(box->GetBounds().Max(), {3, 0.5f, 0.5f}, 1e-6f);
    Mesh empty;
    empty.RecalculateBounds();
    EXPECT_EQ(empty.GetBounds(), Bounds{});
}

} // namespace

namespace {

TEST(SmoothedNormalsTest, PositionsARoundingApartShareTheLastGroupsMean) {
    // Two vertices at one corner, a third a rounding away (its own hash, so its own group), and a
    // fourth elsewhere without a normal.
    Mesh mesh;
    mesh.vertices = {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f + 3e-7f, 0.5f, 0.5f}, {2, 0, 0}};
    // Three normals for four vertices on purpose: the last vertex has none and must come back as
    // the up vector.
    mesh.normals = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Guards the setup: with equal hashes the three vertices would fall into one group and the
    // case of two neighbouring groups would go untested.
    ASSERT_NE(engine::PositionHash(mesh.vertices[0]), engine::PositionHash(mesh.vertices[2]));
    const std::vector<Vec3> smoothed = engine::SmoothedNormals(mesh);
    ASSERT_EQ(smoothed.size(), 4u);
    for (std::size_t i : {0u, 1u, 2u}) EXPECT_EQ(smoothed[i], Vec3(0, 0, 1)) << i; // the later group wins
    EXPECT_EQ(smoothed[3], Vec3::Up());

    mesh.vertices[2] = {0.5f, 0.5f, -0.5f}; // far apart: each group keeps its own mean
    const std::vector<Vec3> apart = engine::SmoothedNormals(mesh);
    // The mean of (1, 0, 0) and (0, 1, 0) is returned as it is, about 0.707 long, and is not
    // normalized.
    EXPECT_EQ(apart[0], Vec3(0.5f, 0.5f, 0));
    EXPECT_EQ(apart[1], Vec3(0.5f, 0.5f, 0));
    EXPECT_EQ(apart[2], Vec3(0, 0, 1));
}

TEST(SmoothedNormalsTest, SamePositionIsWithinTheToleranceOnEveryAxisAndCountsMinusZeroAsZero) {
    // The two checks bracket the tolerance: a difference of about 5e-7 still counts as the same
    // position, 2e-6 does not.
    EXPECT_TRUE(engine::SamePosition({1, 2, 3}, {1 + 5e-7f, 2, 3}));
    EXPECT_FALSE(engine::SamePosition({0, 0, 0}, {0, 2e-6f, 0}));
    // Minus zero equals zero in a comparison but has different bits, so a hash of the raw bits
    // would separate equal positions.
    EXPECT_EQ(engine::PositionHash({-0.0f, 0, -0.0f}), 0);
}

} // namespace
