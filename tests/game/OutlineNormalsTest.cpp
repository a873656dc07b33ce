/*
 * Checks the position comparer, the smoothing of outline normals and the component that applies it
 * to a model's meshes. Smoothing groups vertices by position, averages each group's normals and
 * stores the mean in the tangents, so the normals stay free for lighting. The function tests run
 * on bare meshes, while the component tests instantiate a small model in a world. The instances
 * share the model's one mesh, so what one of them writes is seen through all of them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "SimpleOutline/OutlineMeshes.h"
#include "SimpleOutline/OutlineNormalsGenerator.h"
#include "Utils/Vector3Comparer.h"
#include "engine/core/World.h"
#include "engine/mesh/Mesh.h"
#include "engine/render/Render.h"

using namespace Quorvane::SimpleOutline;
using Quorvane::Utils::Vector3Comparer;
using engine::Vec3;
using engine::Vec4;

namespace {

Vec3 Xyz(const Vec4& v) { return {v.x, v.y, v.z}; }

TEST(Vector3ComparerTest, EqualsWithinTheTolerancePerAxis) {
    struct Case {
        Vec3 a, b;
        bool equal;
    };
    // The differences bracket the tolerance: 5e-7 on one axis still counts as equal, 2e-6 does
    // not, whichever sign it has.
    for (const Case& c : {Case{{1, 2, 3}, {1, 2, 3}, true}, Case{{1, 2, 3}, {1 + 5e-7f, 2, 3}, true},
                          Case{{0, 0, 0}, {0, 2e-6f, 0}, false}, Case{{0, 0, 0}, {0, 0, -2e-6f}, false},
                          Case{{0.0f, 0, 0}, {-0.0f, 0, 0}, true}}) {
        EXPECT_EQ(Vector3Comparer::Equals(c.a, c.b), c.equal) << c.a.x << "," << c.a.y << "," << c.a.z;
    }
}

TEST(Vector3ComparerTest, HashMixesTheBitPatternsAndCountsMinusZeroAsZero) {
    EXPECT_EQ(Vector3Comparer::Hash({0.0f, -0.0f, 0.0f}), 0);
    EXPECT_EQ(Vector3Comparer::Hash({-0.0f, 0, 0}), Vector3Comparer::Hash({0.0f, 0, 0}));
    // 1.0f is 0x3f800000: x as is, y shifted left by 2 (bits beyond 32 dropped), z shifted right by 2.
    EXPECT_EQ(Vector3Comparer::Hash({1, 0, 0}), 0x3f800000);
    // 0x3f800000 shifted left by 2 sets the top bit, so the hash is negative as an int; the cast
    // lets it be compared with the unsigned literal.
    EXPECT_EQ(static_cast<std::uint32_t>(Vector3Comparer::Hash({0, 1, 0})), 0xfe000000u);
    EXPECT_EQ(Vector3Comparer::Hash({0, 0, 1}), 0x0fe00000);
    // Negative z: the right shift keeps the sign.
    EXPECT_EQ(static_cast<std::uint32_t>(Vector3Comparer::Hash({0, 0, -1})), 0xefe00000u);

    // The comparer serves as both hash and equality. Keys that compare equal must also hash alike,
    // or the two zeros below would land in separate groups: {1, 2, 3} twice and {±0, 2, 3} twice
    // make 2 groups.
    std::unordered_map<Vec3, int, Vector3Comparer, Vector3Comparer> groups;
    ++groups[{1, 2, 3}];
    ++groups[{1, 2, 3}];
    ++groups[{-0.0f, 2, 3}];
    ++groups[{0.0f, 2, 3}];
    EXPECT_EQ(groups.size(), 2u);
}

TEST(OutlineNormalsTest, CubeCornersGetTheMeanOfTheirThreeFaceNormals) {
    auto cube = engine::Mesh::Box({2, 2, 2});
    // Six faces with four corners each: every one of the 8 positions is held by three vertices,
    // one for each face meeting there.
    ASSERT_EQ(cube->vertices.size(), 24u);
    GenerateSmoothNormals(*cube);
    ASSERT_EQ(cube->tangents.size(), 24u);
    for (std::size_t i = 0; i < cube->vertices.size(); ++i) {
        const Vec3& p = cube->vertices[i];
        // At (1, 1, 1) the face normals (1,0,0), (0,1,0) and (0,0,1) add up to (1,1,1), and a
        // third of that is (1/3, 1/3, 1/3), of length √3/3 = 0.57735.
        const Vec3 expected{p.x / 3.0f, p.y / 3.0f, p.z / 3.0f}; // corners at ±1 on each axis
        const Vec4& t = cube->tangents[i];
        EXPECT_NEAR(t.x, expected.x, 1e-6);
        EXPECT_NEAR(t.y, expected.y, 1e-6);
        EXPECT_NEAR(t.z, expected.z, 1e-6);
        EXPECT_EQ(t.w, 0.0f);
        EXPECT_NEAR(Xyz(t).Length(), 0.57735f, 1e-4) << "not re-normalised";
    }
    EXPECT_EQ(cube->normals.size(), 24u) << "lighting keeps the real normals";
    EXPECT_NE(cube->normals[0], Xyz(cube->tangents[0]));
}

TEST(OutlineNormalsTest, VerticesAtOneCornerOnlyMeetTheirOwnGroup) {
    engine::Mesh mesh;
    // Vertices 0, 1 and 3 share a position, with the lone vertex 2 between them, so grouping must
    // go by position and not by neighbouring indices.
    mesh.vertices = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}};
    mesh.normals = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}};
    GenerateSmoothNormals(mesh);
    const Vec3 third{1.0f / 3, 1.0f / 3, 1.0f / 3};
    for (std::size_t i : {0u, 1u, 3u}) {
        EXPECT_NEAR(mesh.tangents[i].x, third.x, 1e-6);
        EXPECT_NEAR(mesh.tangents[i].y, third.y, 1e-6);
        EXPECT_NEAR(mesh.tangents[i].z, third.z, 1e-6);
    }
    // A group of one averages to its own normal, hence the exact comparison.
    EXPECT_EQ(mesh.tangents[2], Vec4(0, 0, 1, 0));
}

TEST(OutlineNormalsTest, ASmoothSphereKeepsItsNormals) {
    // One vertex per position, apart from the seam and the poles: the normals stay as they are there.
    auto sphere = engine::Mesh::Sphere(0.5f, 12, 8);
    GenerateSmoothNormals(*sphere);
    // Counts the vertices at each position with the same comparer, so that the loop below can pass
    // over those whose normals may have been averaged with others.
    std::unordered_map<Vec3, int, Vector3Comparer, Vector3Comparer> shared;
    for (const Vec3& p : sphere->vertices) ++shared[p];
    int checked = 0;
    for (std::size_t i = 0; i < sphere->vertices.size(); ++i) {
        if (shared[sphere->vertices[i]] != 1) continue;
        const Vec3 t = Xyz(sphere->tangents[i]);
        EXPECT_NEAR(Distance(t, sphere->normals[i]), 0.0f, 1e-6);
        ++checked;
    }
    // Keeps the test from passing with few or no vertices compared.
    EXPECT_GT(checked, 40);
}

TEST(OutlineNormalsTest, ResetWritesTheRegularNormals) {
    auto cube = engine::Mesh::Box();
    GenerateSmoothNormals(*cube);
    // Taken after the smoothing, so that only the reset can account for a higher version.
    const auto version = cube->Version();
    SetRegularNormals(*cube);
    EXPECT_GT(cube->Version(), version) << "the GPU copy must follow";
    for (std::size_t i = 0; i < cube->vertices.size(); ++i) {
        const Vec3& n = cube->normals[i];
        EXPECT_EQ(cube->tangents[i], Vec4(n.x, n.y, n.z, 0));
    }
}

TEST(OutlineNormalsTest, AMeshWithTooFewNormalsIsRefused) {
    engine::Mesh mesh;
    mesh.name = "broken";
    // Two vertices but one normal: both functions must throw before they write a tangent.
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}};
    mesh.normals = {{0, 1, 0}};
    EXPECT_THROW(GenerateSmoothNormals(mesh), std::invalid_argument);
    EXPECT_THROW(SetRegularNormals(mesh), std::invalid_argument);
    EXPECT_TRUE(mesh.tangents.empty());
}

// A model template: a mesh filter with a box and a generator that lists it.
struct Model {
    Model() {
        engine::RegisterRenderTypes();
        engine::RegisterType<OutlineNormalsGenerator>();
        root = std::make_unique<engine::GameObject>("Enemy");
        engine::GameObject& body = root->AdoptChild(std::make_unique<engine::GameObject>("Body"));
        engine::MeshFilter& filter = body.AddComponent<engine::MeshFilter>();
        filter.mesh = mesh;
        generator = &root->AddComponent<OutlineNormalsGenerator>();
        generator->SetMeshFilters({engine::Ref<engine::MeshFilter>(&filter)});
    }
    // Member initialisers run before the constructor's body, so the mesh already exists when the
    // filter takes it.
    std::shared_ptr<engine::Mesh> mesh = engine::Mesh::Box();
    std::unique_ptr<engine::GameObject> root;
    OutlineNormalsGenerator* generator = nullptr;
};

// Tells the two states apart by the first tangent's length: 0.57735 after smoothing, 1 for a
// regular normal. This holds for a box, where three perpendicular faces meet at each corner. The
// empty check comes first because a mesh not yet processed may have no tangents to index.
bool IsSmoothed(const engine::Mesh& mesh) {
    return !mesh.tangents.empty() && std::fabs(Xyz(mesh.tangents[0]).Length() - 0.57735f) < 1e-4f;
}

TEST(OutlineNormalsGeneratorTest, AMeshIsProcessedWhenTheFirstObjectIsCreatedAndSkippedAfter) {
    Model model;
    engine::World world;
    // The record is asked through the class, not an instance; each Model makes a new mesh, which
    // starts out unprocessed.
    EXPECT_FALSE(OutlineNormalsGenerator::IsProcessed(model.mesh));
    world.Instantiate(*model.root);
    EXPECT_TRUE(IsSmoothed(*model.mesh));
    EXPECT_TRUE(OutlineNormalsGenerator::IsProcessed(model.mesh));

    // "Reset" leaves the mesh in the record of processed meshes: the next enemy does not smooth it.
    auto& second = *world.Instantiate(*model.root).GetComponent<OutlineNormalsGenerator>();
    second.OnResetButtonClicked();
    // Were the mesh processed again here, its tangents would be back at length 0.57735 and the
    // next check would fail.
    world.Instantiate(*model.root);
    EXPECT_FALSE(IsSmoothed(*model.mesh));

    second.OnGenerateButtonClicked();
    EXPECT_TRUE(IsSmoothed(*model.mesh)) << "Generate processes whether processed before or not";
}

TEST(OutlineNormalsGeneratorTest, EditingFillsAnEmptyListWithTheFiltersBelow) {
    Model model;
    // Clears the list that Model filled in, leaving the filter on the child "Body" to be found
    // from the root.
    model.generator->SetMeshFilters({});
    EXPECT_EQ(model.generator->MeshesCount(), 0);
    model.generator->FillMissingLists();
    ASSERT_EQ(model.generator->MeshesCount(), 1);
    EXPECT_EQ(model.generator->GetMesh(0), model.mesh);
    // A second call must not add the same filter again, which would make the count 2.
    model.generator->FillMissingLists();
    EXPECT_EQ(model.generator->MeshesCount(), 1) << "a list that is there is kept";
}

} // namespace
