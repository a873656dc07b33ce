#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <array>
#include <map>
#include <tuple>
#include <memory>

#include "engine/core/World.h"
#include "engine/render/Render.h"
#include "engine/window/Window.h"
#include "support/ScratchDir.h"

using namespace engine;

// Mesa's software GL keeps some allocations for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libGLX_mesa\nleak:libEGL_mesa\nleak:swrast_dri\nleak:libLLVM\nleak:libgallium\nleak:libglapi\n"
           "leak:libdbus\nleak:libSDL2\n";
}

namespace {

Camera& MakeCamera(World& world, const Vec3& position, const Quat& rotation, bool isMain = true) {
    GameObject& go = world.CreateObject("Camera");
    go.GetTransform().SetLocalPosition(position);
    go.GetTransform().SetLocalRotation(rotation);
    Camera& camera = go.AddComponent<Camera>();
    camera.isMain = isMain;
    return camera;
}

MeshRenderer& MakeBox(World& world, const Vec3& position, const Rgba& color, int layer = 0) {
    GameObject& go = world.CreateObject("Box");
    go.SetLayer(layer);
    go.GetTransform().SetLocalPosition(position);
    go.AddComponent<MeshFilter>().mesh = Mesh::Box();
    MeshRenderer& renderer = go.AddComponent<MeshRenderer>();
    renderer.SetSharedMaterials({std::make_shared<Material>(color)});
    return renderer;
}

void ExpectNear(const Vec3& a, const Vec3& b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

struct CameraPose {
    Vec3 position;
    Quat rotation;
};

class RenderCameraTest : public testing::TestWithParam<CameraPose> {};

TEST_P(RenderCameraTest, PointStraightAheadIsTheScreenCentre) {
    World world;
    const auto [position, rotation] = GetParam();
    Camera& camera = MakeCamera(world, position, rotation);
    const Transform& t = camera.GetTransform();
    const Vec3 ahead = position + t.Forward() * 7.0f;
    ExpectNear(camera.WorldToScreenPoint(ahead), {360.0f, 640.0f, 7.0f}, 1e-3f);
    // Right of the view is right on the screen, up is up, behind has negative depth.
    const Vec3 rightUp = camera.WorldToScreenPoint(ahead + t.Right() + t.Up());
    EXPECT_GT(rightUp.x, 360.0f);
    EXPECT_GT(rightUp.y, 640.0f);
    EXPECT_LT(camera.WorldToScreenPoint(position - t.Forward()).z, 0.0f);
    // A ray through a screen point passes through the points that project onto it.
    const ScreenRay ray = camera.ScreenPointToRay({100.0f, 900.0f});
    const Vec3 back = camera.WorldToScreenPoint(ray.origin + ray.direction * 12.0f);
    EXPECT_NEAR(back.x, 100.0f, 1e-2f);
    EXPECT_NEAR(back.y, 900.0f, 1e-2f);
}

INSTANTIATE_TEST_SUITE_P(RenderTest, RenderCameraTest,
                         testing::Values(CameraPose{{0, 0, 0}, Quat::Identity()},
                                         CameraPose{{3, 10, -8}, Quat::Euler(50, 0, 0)},
                                         CameraPose{{-2, 1, 4}, Quat::Euler(20, 135, 10)}));

TEST(RenderTest, FieldOfViewFramesTheViewHeight) {
    World world;
    Camera& camera = MakeCamera(world, {}, Quat::Identity());
    camera.fieldOfView = 90.0f; // at depth d the view spans d above and below the centre
    EXPECT_NEAR(camera.WorldToScreenPoint({0, 5, 5}).y, 1280.0f, 1e-2f);
    camera.orthographic = true;
    camera.orthographicSize = 2.0f;
    EXPECT_NEAR(camera.WorldToScreenPoint({0, 2, 50}).y, 1280.0f, 1e-2f);
    EXPECT_NEAR(camera.WorldToScreenPoint({0, -1, 3}).y, 320.0f, 1e-2f);
}

TEST(RenderTest, CullingMaskExcludesALayer) {
    World world;
    Camera& camera = MakeCamera(world, {}, Quat::Identity());
    MeshRenderer& onDefault = MakeBox(world, {0, 0, 5}, {1, 0, 0});
    MeshRenderer& onUi = MakeBox(world, {0, 0, 5}, {0, 1, 0}, 5);
    auto& system = world.System<RenderSystem>();
    EXPECT_EQ(system.VisibleRenderers(camera), (std::vector<Renderer*>{&onDefault, &onUi}));
    camera.cullingMask &= ~Layers::MaskOf(5);
    EXPECT_EQ(system.VisibleRenderers(camera), (std::vector<Renderer*>{&onDefault}));
    onDefault.SetEnabled(false);
    EXPECT_TRUE(system.VisibleRenderers(camera).empty());
}

TEST(RenderTest, MainCameraIsTheFirstEnabledOneMarkedMain) {
    World world;
    EXPECT_EQ(Camera::Main(), nullptr);
    MakeCamera(world, {}, Quat::Identity(), false);
    Camera& first = MakeCamera(world, {}, Quat::Identity());
    Camera& second = MakeCamera(world, {}, Quat::Identity());
    EXPECT_EQ(Camera::Main(), &first);
    first.GetGameObject().SetActive(false);
    EXPECT_EQ(Camera::Main(), &second);
}

TEST(RenderTest, PerInstanceMaterialsLeaveTheSharedOneAlone) {
    RegisterRenderTypes(); // instancing copies the described fields
    World world;
    MeshRenderer& a = MakeBox(world, {}, {1, 0, 0});
    MeshRenderer& b = world.Instantiate(a);
    const MaterialPtr shared = a.GetSharedMaterial();
    ASSERT_EQ(b.GetSharedMaterial(), shared); // instancing shares materials

    const MaterialPtr own = a.GetMaterial();
    ASSERT_NE(own, shared);
    own->color = {0, 0, 1};
    own->SetFloat("_Switch", 1.0f);
    EXPECT_EQ(shared->color, (Rgba{1, 0, 0}));
    EXPECT_FALSE(shared->HasFloat("_Switch"));
    EXPECT_EQ(a.GetMaterial(), own);           // made once
    EXPECT_EQ(a.GetSharedMaterial(), own);     // and now the renderer's own list
    EXPECT_EQ(b.GetSharedMaterial(), shared);  // the other instance is untouched

    MeshRenderer& c = world.Instantiate(a); // a copy of a copy makes its own on first use
    EXPECT_NE(c.GetMaterial(), own);
    EXPECT_EQ(c.GetSharedMaterial()->color, (Rgba{0, 0, 1}));

    shared->color = {0, 1, 0}; // the shared one still reaches everyone who shares it
    EXPECT_EQ(b.GetSharedMaterial()->color, (Rgba{0, 1, 0}));
}

TEST(RenderTest, MaterialFloatsAndSwitchColour) {
    Material m({0.2f, 0.4f, 0.6f, 1.0f});
    EXPECT_EQ(m.GetFloat("_Switch", -1.0f), -1.0f);
    EXPECT_EQ(m.DrawColor(), m.color);
    m.SetFloat("_Switch", 1.0f);
    m.SetFloat("_Switch", 0.5f);
    EXPECT_EQ(m.Floats().values.size(), 1u);
    const Rgba c = m.DrawColor();
    EXPECT_NEAR(c.r, 0.6f, 1e-6f);
    EXPECT_NEAR(c.b, 0.8f, 1e-6f);
    EXPECT_FALSE(m.IsBlended());
    m.color.a = 0.5f;
    EXPECT_TRUE(m.IsBlended());
    Material outline;
    outline.outlineWidth = 0.05f;
    outline.outlineColor = {0, 0, 0, 1};
    EXPECT_TRUE(outline.IsOutline());
    EXPECT_EQ(outline.DrawColor(), (Rgba{0, 0, 0, 1}));
}

TEST(RenderTest, ContentFormsOfMeshesAndMaterials) {
    MeshFilter filter;
    ReadContext ctx;
    TypeOf<MeshFilter>().ReadFields(Json::parse(R"({"mesh": {"primitive": "Box", "size": [2, 1, 4]}})"), &filter, ctx);
    ASSERT_TRUE(filter.mesh);
    EXPECT_EQ(filter.mesh->GetBounds().extents, (Vec3{1, 0.5f, 2}));
    TypeOf<MeshFilter>().ReadFields(Json::parse(R"({"mesh": {"primitive": "Plane", "size": [4, 6]}})"), &filter, ctx);
    EXPECT_EQ(filter.mesh->GetBounds().extents, (Vec3{2, 0, 3}));

    MeshRenderer renderer;
    TypeOf<MeshRenderer>().ReadFields(
        Json::parse(R"({"materials": ["#ff0000", {"color": [0, 0, 0], "outlineWidth": 0.03, "floats": {"_Switch": 0}}]})"),
        &renderer, ctx);
    ASSERT_EQ(renderer.SharedMaterials().size(), 2u);
    EXPECT_EQ(renderer.SharedMaterials()[0]->color, (Rgba{1, 0, 0, 1}));
    EXPECT_TRUE(renderer.SharedMaterials()[1]->IsOutline());
    EXPECT_TRUE(renderer.SharedMaterials()[1]->HasFloat("_Switch"));

    try {
        TypeOf<MeshFilter>().ReadFields(Json::parse(R"({"mesh": {"primitive": "Torus"}})"), &filter, ctx);
        FAIL() << "an unknown primitive was accepted";
    } catch (const ContentError& e) {
        EXPECT_EQ(e.fieldPath, "mesh.primitive");
        EXPECT_NE(e.problem.find("Torus"), std::string::npos);
    }
}

TEST(RenderTest, TrailKeepsRecentPositionsAndForgetsOnEnable) {
    World world;
    GameObject& go = world.CreateObject("Arrow");
    TrailRenderer& trail = go.AddComponent<TrailRenderer>();
    trail.time = 0.1f;
    trail.minVertexDistance = 0.0f;
    for (int i = 0; i < 10; ++i) {
        go.GetTransform().SetLocalPosition({static_cast<float>(i), 0, 0});
        world.Frame(0.02f);
    }
    // Samples come every 0.02 s; those older than 0.1 s are gone.
    ASSERT_GE(trail.Points().size(), 5u);
    ASSERT_LE(trail.Points().size(), 7u);
    EXPECT_EQ(trail.Points().back().position, (Vec3{9, 0, 0}));
    for (const auto& p : trail.Points()) EXPECT_GE(p.time, world.GameTime() - trail.time - 1e-6f);
    go.SetActive(false);
    go.SetActive(true);
    EXPECT_TRUE(trail.Points().empty());
}

TEST(RenderTest, SpriteBoundsFollowSizeAndScale) {
    World world;
    GameObject& go = world.CreateObject("Coin");
    go.GetTransform().SetLocalPosition({1, 2, 3});
    go.GetTransform().SetLocalScale({2, 2, 2});
    SpriteRenderer& sprite = go.AddComponent<SpriteRenderer>();
    sprite.width = 1.0f;
    sprite.height = 3.0f;
    EXPECT_EQ(sprite.WorldBounds().center, (Vec3{1, 2, 3}));
    EXPECT_EQ(sprite.WorldBounds().extents, (Vec3{3, 3, 3}));
}

TEST(RenderTest, DebugLinesLastTheirGameTimeAndGizmosOneFrame) {
    World world;
    auto& system = world.System<RenderSystem>();
    DebugDraw::Line({0, 0, 0}, {1, 0, 0}, {1, 0, 0, 1}, 0.05f);
    DebugDraw::Line({0, 0, 0}, {0, 1, 0});
    const Rgba before = Gizmos::Color();
    Gizmos::SetColor({0, 1, 1, 1});
    Gizmos::DrawLine({0, 0, 0}, {0, 0, 1});
    Gizmos::SetColor(before);
    ASSERT_EQ(system.GizmoLines().size(), 1u);
    EXPECT_EQ(system.GizmoLines()[0].color, (Rgba{0, 1, 1, 1}));
    world.Frame(0.02f);
    EXPECT_EQ(system.DebugLines().size(), 1u); // the one-frame line was drawn once and went
    EXPECT_TRUE(system.GizmoLines().empty());
    world.Frame(0.02f);
    EXPECT_EQ(system.DebugLines().size(), 1u);
    world.Frame(0.02f);
    EXPECT_TRUE(system.DebugLines().empty());
}

TEST(RenderTest, HeadlessHasNoFrameToRead) {
    World world;
    auto& system = world.System<RenderSystem>();
    world.Frame(0.02f);
    EXPECT_FALSE(system.IsDrawing());
    EXPECT_EQ(system.BackendName(), "none");
    EXPECT_THROW(system.ReadFrame(), RenderError);
    EXPECT_THROW(system.SetSize(0, 10), std::invalid_argument);
}

// --- offscreen GL ---

// The averaged normal of all vertices at each position, into the tangent channel, as models
// prepared for outlines carry it.
void SmoothTangents(Mesh& mesh) {
    std::map<std::tuple<float, float, float>, Vec3> sums;
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Vec3& p = mesh.vertices[i];
        sums[{p.x, p.y, p.z}] += mesh.normals[i];
    }
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Vec3& p = mesh.vertices[i];
        const Vec3 s = sums[{p.x, p.y, p.z}] / 3.0f;
        mesh.tangents[i] = {s.x, s.y, s.z, 0.0f};
    }
    mesh.MarkChanged();
}

class OffscreenTest : public testing::Test {
protected:
    void SetUp() override {
        system = &world.System<RenderSystem>();
        system->SetSize(90, 160);
        try {
            system->StartOffscreen();
        } catch (const RenderError& e) {
            GTEST_SKIP() << "no offscreen GL here: " << e.what();
        }
        camera = &MakeCamera(world, {0, 0, -5}, Quat::Identity());
        camera->clearColor = {0, 0, 1, 1};
        GameObject& light = world.CreateObject("Sun");
        light.GetTransform().SetLocalRotation(Quat::LookRotation({0, 0, 1})); // straight at the faces we see
        light.AddComponent<DirectionalLight>().ambient = {0, 0, 0, 1};
    }

    static std::array<int, 3> At(const FrameImage& image, int x, int y) {
        const std::uint8_t* p = image.Pixel(x, y);
        return {p[0], p[1], p[2]};
    }

    World world;
    RenderSystem* system = nullptr;
    Camera* camera = nullptr;
};

TEST_F(OffscreenTest, RedBoxWithOutline) {
    MeshRenderer& box = MakeBox(world, {0, 0, 0}, {1, 0, 0});
    world.Frame(0.02f);
    FrameImage plain = system->ReadFrame();
    ASSERT_EQ(plain.width, 90);
    ASSERT_EQ(plain.height, 160);
    const auto centre = At(plain, 45, 80);
    EXPECT_GT(centre[0], 200);
    EXPECT_LT(centre[1], 30);
    EXPECT_LT(centre[2], 30);
    EXPECT_EQ(At(plain, 2, 2), (std::array<int, 3>{0, 0, 255})); // clear colour

    // Find the box's right edge on the middle row, then add an outline and look just past it.
    int edge = 45;
    while (edge < 89 && At(plain, edge + 1, 80)[0] > 128) ++edge;
    ASSERT_LT(edge, 80);

    auto* filter = box.GetGameObject().GetComponent<MeshFilter>();
    SmoothTangents(*filter->mesh);
    auto outline = std::make_shared<Material>();
    outline->outlineWidth = 0.3f;
    outline->outlineColor = {0, 1, 0, 1};
    box.SetSharedMaterials({box.GetSharedMaterial(), outline});
    world.Frame(0.02f);
    const FrameImage outlined = system->ReadFrame();
    EXPECT_EQ(At(outlined, edge + 2, 80), (std::array<int, 3>{0, 255, 0}));
    EXPECT_GT(At(outlined, 45, 80)[0], 200); // the outline stays behind the box

    // The same scene draws the same bytes.
    world.Frame(0.02f);
    EXPECT_EQ(system->ReadFrame().rgba, outlined.rgba);
    EXPECT_EQ(system->FramesDrawn(), 3);
}

TEST_F(OffscreenTest, TransparentInFrontBlendsAndScreenshotWritesPng) {
    MakeBox(world, {0, 0, 0}, {1, 0, 0});
    MeshRenderer& glass = MakeBox(world, {0, 0, -2}, {1, 1, 1, 0.5f});
    glass.GetTransform().SetLocalScale({0.5f, 0.5f, 0.1f});
    world.Frame(0.02f);
    const auto centre = At(system->ReadFrame(), 45, 80);
    EXPECT_GT(centre[0], 200);
    EXPECT_GT(centre[1], 80); // half white over red
    EXPECT_LT(centre[1], 180);

    QuorvaneTest::ScratchDir dir("render");
    const auto file = dir.path / "shot.png";
    system->Screenshot(file);
    std::ifstream in(file, std::ios::binary);
    char signature[8] = {};
    in.read(signature, 8);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    EXPECT_THROW(system->Screenshot(dir.path / "missing" / "shot.png"), RenderError);
}

// --- window input ---

struct RecordingSink : IInputSink {
    void PushKeyDown(KeyCode k) override { downs.push_back(k); }
    void PushKeyUp(KeyCode) override {}
    void SetAxes(float h, float v) override { axes.push_back({h, v}); }
    void SetPointer(float x, float y, bool pressed) override { pointer = {x, y, pressed ? 1.0f : 0.0f}; }
    std::vector<KeyCode> downs;
    std::vector<Vec2> axes;
    Vec3 pointer;
};

TEST(RenderTest, JoystickFromDragAndKeys) {
    WindowInputMapper mapper({80.0f, 0.05f});
    RecordingSink sink;
    mapper.PointerDown(300, 500, sink);
    mapper.Flush(sink);
    EXPECT_TRUE(sink.axes.empty()); // nothing changed yet
    mapper.PointerMove(340, 500, sink);
    mapper.Flush(sink);
    ASSERT_EQ(sink.axes.size(), 1u);
    EXPECT_EQ(sink.axes.back(), (Vec2{0.5f, 0.0f}));
    mapper.PointerMove(300, 800, sink); // far up: clamped to full deflection
    mapper.Flush(sink);
    EXPECT_NEAR(sink.axes.back().x, 0.0f, 1e-6f);
    EXPECT_NEAR(sink.axes.back().y, 1.0f, 1e-6f);
    EXPECT_EQ(sink.pointer, (Vec3{300, 800, 1}));
    mapper.PointerUp(300, 800, sink);
    mapper.Flush(sink);
    EXPECT_EQ(sink.axes.back(), (Vec2{0, 0}));

    mapper.Key(KeyCode::D, true, sink);
    mapper.Key(KeyCode::UpArrow, true, sink);
    mapper.Flush(sink);
    EXPECT_NEAR(sink.axes.back().x, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(sink.axes.back().y, std::sqrt(0.5f), 1e-6f);
    const auto reports = sink.axes.size();
    mapper.Flush(sink);
    EXPECT_EQ(sink.axes.size(), reports);
}

TEST(RenderTest, WindowHelpers) {
    const FitRect wide = FitRect::Fit(1000, 1280, 720, 1280);
    EXPECT_EQ(wide.width, 720);
    EXPECT_EQ(wide.x, 140);
    const FitRect small = FitRect::Fit(360, 1000, 720, 1280);
    EXPECT_EQ(small.width, 360);
    EXPECT_EQ(small.height, 640);
    EXPECT_EQ(small.y, 180);
    EXPECT_EQ(KeyFromSdl('a'), KeyCode::A);
    EXPECT_EQ(KeyFromSdl(' '), KeyCode::Space);
    EXPECT_EQ(KeyFromSdl(0x40000052), KeyCode::UpArrow); // SDLK_UP
    EXPECT_EQ(KeyFromSdl(0x4000003A), KeyCode::F1);      // SDLK_F1
    EXPECT_EQ(KeyFromSdl(0x40000999), KeyCode::None);
}

} // namespace
