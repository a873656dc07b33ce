// Small round parts draw into the shadow map, and into the picture where they span few pixels, from
// coarser shapes of themselves. Which meshes have them (only the engine's own round primitives,
// unedited), and what they do to the picture: shadows and silhouettes of small parts move by a
// little, parts that span many texels of the map or pixels of the picture keep their own shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/World.h"
#include "engine/render/Render.h"
#include "engine/render/detail/ShadowShape.h"
#include "support/OffscreenRender.h"

using namespace engine;

namespace {

struct ShapeCase {
    const char* name;
    std::function<std::shared_ptr<Mesh>()> mesh;
    std::function<std::shared_ptr<Mesh>()> coarser;     // for the shadow map; nullptr: none
    std::function<std::shared_ptr<Mesh>()> coarserView; // for the picture; nullptr: none
};

class CoarserShadowShape : public testing::TestWithParam<ShapeCase> {};

void ExpectShape(const std::shared_ptr<Mesh>& got, const std::function<std::shared_ptr<Mesh>()>& wanted, const Mesh& mesh) {
    if (!wanted) {
        EXPECT_EQ(got, nullptr);
        return;
    }
    ASSERT_NE(got, nullptr);
    const auto want = wanted();
    EXPECT_EQ(got->name, want->name);
    EXPECT_EQ(got->indices, want->indices);
    ASSERT_EQ(got->vertices.size(), want->vertices.size());
    for (std::size_t i = 0; i < want->vertices.size(); ++i) {
        EXPECT_LT((got->vertices[i] - want->vertices[i]).Length(), 1e-5f) << "vertex " << i;
    }
    EXPECT_LT(got->TriangleCount(), mesh.TriangleCount());
}

TEST_P(CoarserShadowShape, IsTheHalvedPrimitiveOrNone) {
    const auto mesh = GetParam().mesh();
    ExpectShape(render_detail::CoarserShadowShape(*mesh), GetParam().coarser, *mesh);
}

TEST_P(CoarserShadowShape, InTheViewIsTheThreeQuarterPrimitiveOrNone) {
    const auto mesh = GetParam().mesh();
    ExpectShape(render_detail::CoarserViewShape(*mesh), GetParam().coarserView, *mesh);
}

std::shared_ptr<Mesh> Edited(std::shared_ptr<Mesh> mesh, const std::function<void(Mesh&)>& edit) {
    edit(*mesh);
    mesh->RecalculateBounds();
    return mesh;
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, CoarserShadowShape,
    testing::Values(
        ShapeCase{"LimbCapsule", [] { return Mesh::Capsule(0.075f, 0.44f, 8); }, [] { return Mesh::Capsule(0.075f, 0.44f, 4); },
                  [] { return Mesh::Capsule(0.075f, 0.44f, 6); }},
        ShapeCase{"DefaultCapsule", [] { return Mesh::Capsule(); }, [] { return Mesh::Capsule(0.5f, 2.0f, 8); },
                  [] { return Mesh::Capsule(0.5f, 2.0f, 12); }},
        ShapeCase{"OddCapsule", [] { return Mesh::Capsule(0.2f, 1.0f, 10); }, [] { return Mesh::Capsule(0.2f, 1.0f, 5); },
                  [] { return Mesh::Capsule(0.2f, 1.0f, 7); }},
        ShapeCase{"HeadSphere", [] { return Mesh::Sphere(0.14f, 8, 6); }, [] { return Mesh::Sphere(0.14f, 4, 4); },
                  [] { return Mesh::Sphere(0.14f, 6, 4); }},
        ShapeCase{"DefaultSphere", [] { return Mesh::Sphere(); }, [] { return Mesh::Sphere(0.5f, 8, 6); },
                  [] { return Mesh::Sphere(0.5f, 12, 9); }},
        ShapeCase{"FinestCapsule", [] { return Mesh::Capsule(0.1f, 0.5f, 4); }, nullptr, nullptr},
        ShapeCase{"FinestSphere", [] { return Mesh::Sphere(0.1f, 4, 4); }, nullptr, nullptr},
        ShapeCase{"Box", [] { return Mesh::Box(); }, nullptr, nullptr},
        ShapeCase{"Cylinder", [] { return Mesh::Cylinder(); }, nullptr, nullptr},
        ShapeCase{"Plane", [] { return Mesh::Plane(); }, nullptr, nullptr},
        ShapeCase{"MovedVertex", [] { return Edited(Mesh::Capsule(0.1f, 0.5f, 8), [](Mesh& m) { m.vertices[9].x += 0.01f; }); }, nullptr,
                  nullptr},
        ShapeCase{"Shifted", [] { return Edited(Mesh::Sphere(0.1f, 8, 6), [](Mesh& m) { for (auto& v : m.vertices) v.y += 0.3f; }); },
                  nullptr, nullptr},
        ShapeCase{"Renamed", [] { return Edited(Mesh::Capsule(0.1f, 0.5f, 8), [](Mesh& m) { m.name = "Sphere"; }); }, nullptr, nullptr},
        ShapeCase{"Rewound", [] { return Edited(Mesh::Sphere(0.1f, 8, 6), [](Mesh& m) { std::swap(m.indices[3], m.indices[4]); }); },
                  nullptr, nullptr},
        ShapeCase{"Empty", [] { return std::make_shared<Mesh>(); }, nullptr, nullptr}),
    [](const testing::TestParamInfo<ShapeCase>& p) { return std::string(p.param.name); });

// --- in the picture ---

struct Counts {
    std::size_t differing = 0;
    long total = 0; // of each pixel's largest channel difference
};

Counts Compare(const FrameImage& a, const FrameImage& b) {
    Counts out;
    for (std::size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
        int most = 0;
        for (std::size_t k = 0; k < 3; ++k) most = std::max(most, std::abs(int{a.rgba[i + k]} - int{b.rgba[i + k]}));
        if (most == 0) continue;
        ++out.differing;
        out.total += most;
    }
    return out;
}

struct Shots {
    FrameImage coarse;
    FrameImage full;
    FrameImage unshadowed;
};

// A row of standing parts of the given radius under the sun, drawn with coarse shadows, without
// them, and without shadows at all.
Shots DrawRow(float radius, bool* started) {
    World world;
    auto& render = world.System<RenderSystem>();
    render.SetDrawEachFrame(false);
    const QuorvaneTest::LitOffscreen view =
        QuorvaneTest::StartLitOffscreen(world, 360, 640, {0, 8, -6}, Quat::Euler(55, 0, 0), Quat::Euler(40, -30, 0));
    *started = view.unavailable.empty();
    if (!*started) return {};
    view.camera->isMain = true;
    QuorvaneTest::DrawnGround(world, 30.0f, {0.4f, 0.7f, 0.3f});
    DirectionalLight& sun = *view.sun;
    const auto capsule = Mesh::Capsule(radius, radius * 6.0f, 8);
    const auto sphere = Mesh::Sphere(radius * 1.5f, 8, 6);
    for (int i = 0; i < 6; ++i) {
        GameObject& part = world.CreateObject("Part");
        const bool round = i % 2 == 0;
        part.GetTransform().SetLocalPosition({static_cast<float>(i) * radius * 5.0f - radius * 12.5f, radius * (round ? 3.0f : 1.5f), 0});
        part.GetTransform().SetLocalRotation(Quat::Euler(0, static_cast<float>(i) * 25.0f, round ? 0.0f : 70.0f));
        part.AddComponent<MeshFilter>().mesh = round ? capsule : sphere;
        part.AddComponent<MeshRenderer>().SetSharedMaterial(std::make_shared<Material>(Rgba{0.8f, 0.3f, 0.2f}));
    }
    world.Frame(1.0f / 60.0f);
    Shots out;
    render.DrawNow();
    out.coarse = render.ReadFrame();
    render.SetCoarseShadows(false);
    render.DrawNow();
    out.full = render.ReadFrame();
    sun.shadowStrength = 0.0f;
    render.DrawNow();
    out.unshadowed = render.ReadFrame();
    return out;
}

TEST(CoarseShadows, MoveTheShadowsOfSmallRoundPartsByALittle) {
    bool started = false;
    const Shots shots = DrawRow(0.08f, &started);
    if (!started) GTEST_SKIP() << "no offscreen GL here";
    const Counts shadows = Compare(shots.full, shots.unshadowed);
    const Counts coarse = Compare(shots.full, shots.coarse);
    ASSERT_GT(shadows.differing, 500u) << "the parts throw shadows";
    EXPECT_GT(coarse.differing, 0u) << "small parts draw coarser into the map";
    // Only along the shadows' edges, and by a part of the shadow's depth there.
    EXPECT_LT(coarse.total * 4, shadows.total) << coarse.differing << " pixels differ, " << shadows.differing << " are shadowed";
}

TEST(CoarseShadows, LeaveTheShadowsOfLargeRoundPartsAlone) {
    bool started = false;
    const Shots shots = DrawRow(0.8f, &started);
    if (!started) GTEST_SKIP() << "no offscreen GL here";
    ASSERT_GT(Compare(shots.full, shots.unshadowed).differing, 500u) << "the parts throw shadows";
    EXPECT_EQ(Compare(shots.full, shots.coarse).differing, 0u);
}

// --- in the view ---

struct PartShots {
    FrameImage coarse;
    FrameImage full;
    FrameImage without; // the parts hidden
};

// Outlined capsules and spheres of the given radius, standing and lying, seen from above as the
// battle camera sees figures, drawn with small parts coarser, without that, and without the parts.
PartShots DrawParts(float radius, bool* started) {
    World world;
    auto& render = world.System<RenderSystem>();
    render.SetDrawEachFrame(false);
    const QuorvaneTest::LitOffscreen view =
        QuorvaneTest::StartLitOffscreen(world, 360, 640, {0, 8, -6}, Quat::Euler(55, 0, 0), Quat::Euler(40, -30, 0));
    *started = view.unavailable.empty();
    if (!*started) return {};
    view.camera->isMain = true;
    QuorvaneTest::DrawnGround(world, 30.0f, {0.4f, 0.7f, 0.3f});
    auto outline = std::make_shared<Material>();
    outline->outlineWidth = radius * 0.3f;
    outline->outlineColor = {0.08f, 0.06f, 0.1f, 1};
    const auto capsule = Mesh::Capsule(radius, radius * 6.0f, 8);
    const auto sphere = Mesh::Sphere(radius * 1.5f, 8, 6);
    std::vector<GameObject*> parts;
    for (int i = 0; i < 12; ++i) {
        GameObject& part = world.CreateObject("Part");
        const bool round = i % 2 == 0;
        part.GetTransform().SetLocalPosition(
            {static_cast<float>(i % 6) * radius * 5.0f - radius * 12.5f, radius * 3.0f, static_cast<float>(i / 6) * radius * 8.0f});
        part.GetTransform().SetLocalRotation(Quat::Euler(static_cast<float>(i) * 15.0f, static_cast<float>(i) * 25.0f, round ? 0.0f : 70.0f));
        part.AddComponent<MeshFilter>().mesh = round ? capsule : sphere;
        part.AddComponent<MeshRenderer>().SetSharedMaterials({std::make_shared<Material>(Rgba{0.8f, 0.3f, 0.2f}), outline});
        parts.push_back(&part);
    }
    world.Frame(1.0f / 60.0f);
    PartShots out;
    render.DrawNow();
    out.coarse = render.ReadFrame();
    render.SetCoarseSmallParts(false);
    render.DrawNow();
    out.full = render.ReadFrame();
    for (GameObject* part : parts) part->SetActive(false);
    render.DrawNow();
    out.without = render.ReadFrame();
    return out;
}

// Limbs and hands of a figure in the battle view: about 5 to 10 pixels across.
TEST(CoarseSmallParts, MoveTheSilhouettesOfPartsAFewPixelsAcrossByALittle) {
    bool started = false;
    const PartShots shots = DrawParts(0.06f, &started);
    if (!started) GTEST_SKIP() << "no offscreen GL here";
    const Counts parts = Compare(shots.full, shots.without);
    const Counts coarse = Compare(shots.full, shots.coarse);
    ASSERT_GT(parts.differing, 500u) << "the parts show";
    EXPECT_GT(coarse.differing, 0u) << "small parts draw coarser";
    // Parts this small are mostly edge, so many of their pixels change, each by a part of a pixel's
    // worth of colour: a differing pixel by under a third of what the parts change on average, all
    // of them together by under a sixth of what the parts themselves make of the picture.
    const double meanChange = static_cast<double>(coarse.total) / static_cast<double>(std::max<std::size_t>(coarse.differing, 1));
    const double meanPart = static_cast<double>(parts.total) / static_cast<double>(parts.differing);
    EXPECT_LT(meanChange * 3.0, meanPart) << coarse.differing << " pixels differ by " << coarse.total;
    EXPECT_LT(coarse.total * 6, parts.total) << coarse.differing << " pixels differ, the parts cover " << parts.differing;
}

TEST(CoarseSmallParts, LeaveLargePartsAlone) {
    bool started = false;
    const PartShots shots = DrawParts(0.4f, &started);
    if (!started) GTEST_SKIP() << "no offscreen GL here";
    ASSERT_GT(Compare(shots.full, shots.without).differing, 5000u) << "the parts show";
    EXPECT_EQ(Compare(shots.full, shots.coarse).differing, 0u);
}

} // namespace
