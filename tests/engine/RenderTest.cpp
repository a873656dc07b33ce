// Also looks inside the render module: one test hands the render system a back end of its own
// (engine/render/detail/Backend.h) to prove what the back end is given and when.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <array>
#include <map>
#include <tuple>
#include <memory>
#include <algorithm>
#include <cctype>
#include <functional>

#include <unistd.h>

#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/mesh/SmoothedNormals.h"
#include "engine/render/detail/Backend.h"
#include "engine/render/Render.h"
#include "engine/window/Window.h"
#include "support/ScratchDir.h"
#include "support/OffscreenRender.h"

using namespace engine;

// Mesa's software GL keeps some allocations for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer calls this hook by name and reads one "leak:" pattern per line. A pattern is
    // matched against the whole call stack of a leak, so a block allocated on behalf of SDL or the
    // GL driver is ignored too. Keep the newline after each entry: without it two patterns fuse
    // into one that matches neither library.
    return "leak:libGLX_mesa\nleak:libEGL_mesa\nleak:swrast_dri\nleak:libLLVM\nleak:libgallium\nleak:libglapi\n"
           "leak:libdbus\nleak:libSDL2\n";
}

namespace {

// The camera has no parent, so the local pose set here is also its world pose. Cameras are marked
// main unless the caller says otherwise, so a test that makes several has several main ones and
// relies on creation order. The reference points into the world and is good only while that world
// lives.
Camera& MakeCamera(World& world, const Vec3& position, const Quat& rotation, bool isMain = true) {
    GameObject& go = world.CreateObject("Camera");
    go.GetTransform().SetLocalPosition(position);
    go.GetTransform().SetLocalRotation(rotation);
    Camera& camera = go.AddComponent<Camera>();
    camera.isMain = isMain;
    return camera;
}

// Gives the box a new Material of its own on every call, so its colour can serve as its name in a
// draw list and changing it leaves the other boxes alone. The position is local; a caller that
// parents the box afterwards has to place it again.
MeshRenderer& MakeBox(World& world, const Vec3& position, const Rgba& color, int layer = 0) {
    GameObject& go = world.CreateObject("Box");
    go.SetLayer(layer);
    go.GetTransform().SetLocalPosition(position);
    go.AddComponent<MeshFilter>().mesh = Mesh::Box();
    MeshRenderer& renderer = go.AddComponent<MeshRenderer>();
    renderer.SetSharedMaterials({std::make_shared<Material>(color)});
    return renderer;
}

// Checks the axes separately with an absolute tolerance. The checks are non-fatal, so one failure
// still reports the other two axes.
void ExpectNear(const Vec3& a, const Vec3& b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// An aggregate, so the suite can list poses in braces and the test can unpack one with a
// structured binding.
struct CameraPose {
    Vec3 position;
    Quat rotation;
};

class RenderCameraTest : public testing::TestWithParam<CameraPose> {};

// Uses the camera's own axes to build the points, so the same expectations hold for each pose. The
// expected centre (360, 640) is half of the 720x1280 screen the camera assumes here, and the third
// component is the depth along the view, 7 for a point 7 units ahead.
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
    // The round trip goes screen to ray to world to screen, so the two conversions have to be each
    // other's inverse. Depth is not compared: the 12 units run along a slanted ray, not along the
    // camera's forward axis. The tolerance is in pixels and looser than above because the errors
    // of both conversions add up.
    const Vec3 back = camera.WorldToScreenPoint(ray.origin + ray.direction * 12.0f);
    EXPECT_NEAR(back.x, 100.0f, 1e-2f);
    EXPECT_NEAR(back.y, 900.0f, 1e-2f);
}

// From the plain case to the general one: no transform, then an offset with pitch alone, then an
// offset with rotation about three axes, which would show a wrong order of rotations.
INSTANTIATE_TEST_SUITE_P(RenderTest, RenderCameraTest,
                         testing::Values(CameraPose{{0, 0, 0}, Quat::Identity()},
                                         CameraPose{{3, 10, -8}, Quat::Euler(50, 0, 0)},
                                         CameraPose{{-2, 1, 4}, Quat::Euler(20, 135, 10)}));

TEST(RenderTest, FieldOfViewFramesTheViewHeight) {
    World world;
    Camera& camera = MakeCamera(world, {}, Quat::Identity());
    camera.fieldOfView = 90.0f; // at depth d the view spans d above and below the centre
    // Five up at depth 5 is exactly 45 degrees, half of the 90, so the point lands on the top
    // edge: 640 + 640 = 1280. This pins the angle as the vertical one; taken as horizontal it
    // would give 640 + 360 = 1000.
    EXPECT_NEAR(camera.WorldToScreenPoint({0, 5, 5}).y, 1280.0f, 1e-2f);
    camera.orthographic = true;
    // The size is half the view height, so 2 units fill 640 pixels and one unit is 320. Height 2
    // gives 640 + 640 = 1280 and height -1 gives 640 - 320 = 320. The depths 50 and 3 differ on
    // purpose, since depth must not change an orthographic position.
    camera.orthographicSize = 2.0f;
    EXPECT_NEAR(camera.WorldToScreenPoint({0, 2, 50}).y, 1280.0f, 1e-2f);
    EXPECT_NEAR(camera.WorldToScreenPoint({0, -1, 3}).y, 320.0f, 1e-2f);
}

TEST(RenderTest, CullingMaskExcludesALayer) {
    World world;
    Camera& camera = MakeCamera(world, {}, Quat::Identity());
    // Both boxes stand at the same place, so nothing but the layer can tell them apart when the
    // mask changes.
    MeshRenderer& onDefault = MakeBox(world, {0, 0, 5}, {1, 0, 0});
    MeshRenderer& onUi = MakeBox(world, {0, 0, 5}, {0, 1, 0}, 5);
    auto& system = world.System<RenderSystem>();
    EXPECT_EQ(system.VisibleRenderers(camera), (std::vector<Renderer*>{&onDefault, &onUi}));
    // Clears one bit and leaves the rest of the mask set. The UI box stays masked for the
    // remainder of the test, which is why disabling the other one empties the result.
    camera.cullingMask &= ~Layers::MaskOf(5);
    EXPECT_EQ(system.VisibleRenderers(camera), (std::vector<Renderer*>{&onDefault}));
    onDefault.SetEnabled(false);
    EXPECT_TRUE(system.VisibleRenderers(camera).empty());
}

TEST(RenderTest, MainCameraIsTheFirstEnabledOneMarkedMain) {
    World world;
    EXPECT_EQ(Camera::Main(), nullptr);
    // Created before the others but not marked main: being first is not enough to be chosen.
    MakeCamera(world, {}, Quat::Identity(), false);
    Camera& first = MakeCamera(world, {}, Quat::Identity());
    Camera& second = MakeCamera(world, {}, Quat::Identity());
    EXPECT_EQ(Camera::Main(), &first);
    // The flag on the first camera stays set. Switching its object off is enough to pass the role
    // to the next marked camera, with no call to reassign it.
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

    // The first call copies the shared material and puts the copy in this renderer's list, so the
    // writes below reach this renderer alone. Code that wants to tint one instance must go through
    // GetMaterial; writing to GetSharedMaterial would tint each renderer that shares it.
    const MaterialPtr own = a.GetMaterial();
    ASSERT_NE(own, shared);
    own->color = {0, 0, 1};
    own->SetFloat("_Switch", 1.0f);
    EXPECT_EQ(shared->color, (Rgba{1, 0, 0}));
    EXPECT_FALSE(shared->HasFloat("_Switch"));
    EXPECT_EQ(a.GetMaterial(), own);           // made once
    EXPECT_EQ(a.GetSharedMaterial(), own);     // and now the renderer's own list
    EXPECT_EQ(b.GetSharedMaterial(), shared);  // the other instance is untouched

    // The new instance starts out sharing the blue copy, since that is what the source's list
    // holds by now. Its own first GetMaterial call then copies that one, which is why the colour
    // read below is blue and not the original red.
    MeshRenderer& c = world.Instantiate(a); // a copy of a copy makes its own on first use
    EXPECT_NE(c.GetMaterial(), own);
    EXPECT_EQ(c.GetSharedMaterial()->color, (Rgba{0, 0, 1}));

    shared->color = {0, 1, 0}; // the shared one still reaches everyone who shares it
    EXPECT_EQ(b.GetSharedMaterial()->color, (Rgba{0, 1, 0}));
}

TEST(RenderTest, MaterialFloatsAndSwitchColour) {
    Material m({0.2f, 0.4f, 0.6f, 1.0f});
    // A float that was not set returns the caller's fallback, here a value that could not be
    // mistaken for a real switch.
    EXPECT_EQ(m.GetFloat("_Switch", -1.0f), -1.0f);
    EXPECT_EQ(m.DrawColor(), m.color);
    m.SetFloat("_Switch", 1.0f);
    // Setting a name again replaces its value; it must not append a second entry, or lookups would
    // depend on which one is found first.
    m.SetFloat("_Switch", 0.5f);
    EXPECT_EQ(m.Floats().values.size(), 1u);
    // The switch moves the colour towards white by its value. At 0.5, red goes from 0.2 to 0.2 +
    // 0.5 * 0.8 = 0.6 and blue from 0.6 to 0.6 + 0.5 * 0.4 = 0.8. The stored colour itself is
    // unchanged.
    const Rgba c = m.DrawColor();
    EXPECT_NEAR(c.r, 0.6f, 1e-6f);
    EXPECT_NEAR(c.b, 0.8f, 1e-6f);
    EXPECT_FALSE(m.IsBlended());
    // Alpha below one is enough to count as blended; the transparent flag is not set here.
    m.color.a = 0.5f;
    EXPECT_TRUE(m.IsBlended());
    Material outline;
    outline.outlineWidth = 0.05f;
    outline.outlineColor = {0, 0, 0, 1};
    // A width above zero makes the material an outline, and from then on the draw colour comes
    // from outlineColor instead of color.
    EXPECT_TRUE(outline.IsOutline());
    EXPECT_EQ(outline.DrawColor(), (Rgba{0, 0, 0, 1}));
}

TEST(RenderTest, ContentFormsOfMeshesAndMaterials) {
    MeshFilter filter;
    ReadContext ctx;
    // The size in content is the full size while bounds hold half of it, so [2, 1, 4] reads back
    // as (1, 0.5, 2). A plane's two numbers are its x and z sizes: [4, 6] gives (2, 0, 3), flat in
    // y. The second read replaces the mesh the first one left in the same filter.
    TypeOf<MeshFilter>().ReadFields(Json::parse(R"({"mesh": {"primitive": "Box", "size": [2, 1, 4]}})"), &filter, ctx);
    ASSERT_TRUE(filter.mesh);
    EXPECT_EQ(filter.mesh->GetBounds().extents, (Vec3{1, 0.5f, 2}));
    TypeOf<MeshFilter>().ReadFields(Json::parse(R"({"mesh": {"primitive": "Plane", "size": [4, 6]}})"), &filter, ctx);
    EXPECT_EQ(filter.mesh->GetBounds().extents, (Vec3{2, 0, 3}));

    MeshRenderer renderer;
    // A material may be written as a bare colour string, which gets alpha 1, or as an object with
    // named fields. The switch is given as 0 to show that HasFloat answers whether the name is
    // present, not whether its value is non-zero.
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
        // The error has to lead a content author to the place: the path goes down to the nested
        // field, and the message repeats the name that was not recognised.
        EXPECT_EQ(e.fieldPath, "mesh.primitive");
        EXPECT_NE(e.problem.find("Torus"), std::string::npos);
    }
}

TEST(RenderTest, TrailKeepsRecentPositionsAndForgetsOnEnable) {
    World world;
    GameObject& go = world.CreateObject("Arrow");
    TrailRenderer& trail = go.AddComponent<TrailRenderer>();
    trail.time = 0.1f;
    // With no minimum distance, a sample is not dropped for being close to the one before it, so
    // the count below depends on time alone.
    trail.minVertexDistance = 0.0f;
    // Ten frames of 0.02 s run for 0.2 s, twice the trail's time, so early samples must have
    // expired by the end. A window of 0.1 s holds six samples if both ends count and five if one
    // does; the range of 5 to 7 below leaves room for rounding at the old end.
    for (int i = 0; i < 10; ++i) {
        go.GetTransform().SetLocalPosition({static_cast<float>(i), 0, 0});
        world.Frame(0.02f);
    }
    // Samples come every 0.02 s; those older than 0.1 s are gone.
    ASSERT_GE(trail.Points().size(), 5u);
    ASSERT_LE(trail.Points().size(), 7u);
    EXPECT_EQ(trail.Points().back().position, (Vec3{9, 0, 0}));
    for (const auto& p : trail.Points()) EXPECT_GE(p.time, world.GameTime() - trail.time - 1e-6f);
    // Off and on again must start an empty trail. Otherwise an object that is switched off, moved
    // and reused would draw a ribbon from the place where it last was.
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
    // The larger side decides: height 3 times scale 2 is 6, half of it is 3, and that goes on the
    // three axes alike. Width alone would give 1. A sprite turns to face the camera, so its box
    // has to hold it whichever way it is turned.
    EXPECT_EQ(sprite.WorldBounds().center, (Vec3{1, 2, 3}));
    EXPECT_EQ(sprite.WorldBounds().extents, (Vec3{3, 3, 3}));
}

TEST(RenderTest, DebugLinesLastTheirGameTimeAndGizmosOneFrame) {
    World world;
    auto& system = world.System<RenderSystem>();
    // One line with a duration and one without, so the same frames show both lifetimes. They are
    // added through static calls and read back from this world's render system.
    DebugDraw::Line({0, 0, 0}, {1, 0, 0}, {1, 0, 0, 1}, 0.05f);
    DebugDraw::Line({0, 0, 0}, {0, 1, 0});
    const Rgba before = Gizmos::Color();
    Gizmos::SetColor({0, 1, 1, 1});
    Gizmos::DrawLine({0, 0, 0}, {0, 0, 1});
    // The gizmo colour is global state that outlives the line, so it is put back for whatever
    // draws next. The line drawn above keeps the colour it was drawn with.
    Gizmos::SetColor(before);
    ASSERT_EQ(system.GizmoLines().size(), 1u);
    EXPECT_EQ(system.GizmoLines()[0].color, (Rgba{0, 1, 1, 1}));
    world.Frame(0.02f);
    EXPECT_EQ(system.DebugLines().size(), 1u); // the one-frame line was drawn once and went
    EXPECT_TRUE(system.GizmoLines().empty());
    // The timed line has 0.05 s to live: after two frames 0.04 s have passed and it is still
    // there, after the third 0.06 s have and it is gone.
    world.Frame(0.02f);
    EXPECT_EQ(system.DebugLines().size(), 1u);
    world.Frame(0.02f);
    EXPECT_TRUE(system.DebugLines().empty());
}

TEST(RenderTest, HeadlessHasNoFrameToRead) {
    World world;
    auto& system = world.System<RenderSystem>();
    // A frame runs normally without a back end, so game logic can be tested with no GL at all;
    // just reading a picture back is an error. A bad size is refused even though there is nothing
    // to resize.
    world.Frame(0.02f);
    EXPECT_FALSE(system.IsDrawing());
    EXPECT_EQ(system.BackendName(), "none");
    EXPECT_THROW(system.ReadFrame(), RenderError);
    EXPECT_THROW(system.SetSize(0, 10), std::invalid_argument);
}

// --- the draw list ---

// The colours of a pass's entries, in drawing order: each test box has its own colour.
std::vector<Rgba> Colours(const std::vector<DrawItem>& pass) {
    std::vector<Rgba> out;
    for (const auto& item : pass) out.push_back(item.color);
    return out;
}

const Rgba kRed{1, 0, 0, 1};
const Rgba kGreen{0, 1, 0, 1};
const Rgba kBlue{0, 0, 1, 1};

// One material and the number of entries it should leave in each pass. In each row the three
// counts add up to one: a material goes to a single pass.
struct MaterialCase {
    const char* what;
    Material material;
    int opaque, outlines, transparent;
};

// A width of zero gives a material that has an outline colour but is no outline, which one of the
// cases below needs.
Material Outline(float width, float alpha = 1.0f) {
    Material m;
    m.outlineWidth = width;
    m.outlineColor = {0, 0, 0, alpha};
    return m;
}

// Sets the flag and the alpha independently, since either one alone must send a surface to the
// transparent pass.
Material Flagged(bool transparent, float alpha) {
    Material m({1, 1, 1, alpha});
    m.transparent = transparent;
    return m;
}

class DrawListPassTest : public testing::TestWithParam<MaterialCase> {};

TEST_P(DrawListPassTest, EachMaterialGoesToItsPass) {
    World world;
    MakeCamera(world, {}, Quat::Identity());
    MeshRenderer& box = MakeBox(world, {0, 0, 5}, kRed);
    box.SetSharedMaterials({std::make_shared<Material>(GetParam().material)});
    // The list is built directly, with no frame run and no back end started. That lets these tests
    // check what would be drawn on a machine without a display.
    const DrawList list = world.System<RenderSystem>().BuildDrawList();
    ASSERT_EQ(list.cameras.size(), 1u);
    const CameraDraws& c = list.cameras[0];
    EXPECT_EQ(static_cast<int>(c.opaque.size()), GetParam().opaque);
    EXPECT_EQ(static_cast<int>(c.outlines.size()), GetParam().outlines);
    EXPECT_EQ(static_cast<int>(c.transparent.size()), GetParam().transparent);
    for (const auto& item : c.outlines) {
        EXPECT_EQ(item.outlineWidth, GetParam().material.outlineWidth);
        EXPECT_FALSE(item.lit); // an outline is flat
    }
    for (const auto& item : c.opaque) EXPECT_EQ(item.outlineWidth, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(RenderTest, DrawListPassTest,
                         testing::Values(MaterialCase{"opaque", Material(kRed), 1, 0, 0},
                                         MaterialCase{"outline", Outline(0.05f), 0, 1, 0},
                                         // An outline colour alone does not make an outline.
                                         MaterialCase{"outline colour, no width", Outline(0.0f), 1, 0, 0},
                                         // A see-through outline is still drawn in the outline pass.
                                         MaterialCase{"blended outline", Outline(0.05f, 0.5f), 0, 1, 0},
                                         MaterialCase{"alpha below one", Flagged(false, 0.5f), 0, 0, 1},
                                         MaterialCase{"transparent flag", Flagged(true, 1.0f), 0, 0, 1}),
                         [](const auto& param) {
                             // A test name may hold only letters, digits and underscores, so other
                             // characters are replaced: "outline colour, no width" becomes
                             // "outline_colour__no_width". Names must still differ after that, or
                             // registration fails.
                             std::string name = param.param.what;
                             for (char& ch : name) {
                                 // The cast matters because isalnum is undefined for a negative
                                 // char.
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

TEST(RenderTest, DrawListSplitsAModelsMaterialsIntoPassesAndCarriesItsMatrixAndColour) {
    World world;
    MakeCamera(world, {}, Quat::Identity());
    GameObject& parent = world.CreateObject("Parent");
    // A parent that is both moved and turned makes the model's world matrix differ from its local
    // one, so a list that carried the local matrix would fail below.
    parent.GetTransform().SetPosition({1, 2, 10});
    parent.GetTransform().SetRotation(Quat::Euler(0, 30, 0));
    MeshRenderer& model = MakeBox(world, {}, kRed);
    model.GetTransform().SetParent(&parent.GetTransform());
    // Set after the parent is attached and as a world position, so the model ends up at (2, 2, 10)
    // whatever attaching did to its local pose.
    model.GetTransform().SetPosition({2, 2, 10});
    auto hit = std::make_shared<Material>(Rgba{0.2f, 0.2f, 0.2f, 1});
    hit->SetFloat("_Switch", 1.0f);
    hit->lit = false;
    auto outline = std::make_shared<Material>(Outline(0.04f));
    auto glass = std::make_shared<Material>(Rgba{1, 1, 1, 0.5f});
    // The empty slot must be skipped without disturbing the materials after it: the other three
    // still arrive, in this order.
    model.SetSharedMaterials({hit, nullptr, outline, glass});

    const DrawList list = world.System<RenderSystem>().BuildDrawList();
    const CameraDraws& c = list.cameras.at(0);
    ASSERT_EQ(c.opaque.size(), 1u);
    ASSERT_EQ(c.outlines.size(), 1u);
    ASSERT_EQ(c.transparent.size(), 1u);
    EXPECT_EQ(c.opaque[0].color, hit->DrawColor()); // after "_Switch": the blink colour
    // The switch is at 1, so the grey of 0.2 goes all the way to white.
    EXPECT_EQ(c.opaque[0].color, (Rgba{1, 1, 1, 1}));
    EXPECT_FALSE(c.opaque[0].lit);
    EXPECT_TRUE(c.transparent[0].lit);
    EXPECT_TRUE(c.transparent[0].blended);
    // Compared element by element and exactly: the list has to carry this very matrix, and the
    // surfaces of one renderer must share it.
    const Matrix4x4 world4 = LocalToWorldMatrix(model.GetTransform());
    for (const DrawItem* item : {&c.opaque[0], &c.outlines[0], &c.transparent[0]}) {
        EXPECT_EQ(item->kind, DrawKind::Mesh);
        EXPECT_EQ(item->mesh, model.GetGameObject().GetComponent<MeshFilter>()->mesh);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(item->model.m[i], world4.m[i]);
        // The camera stands at the origin and looks along +z, so depth is the model's z alone. The
        // true distance to (2, 2, 10) is about 10.4 and would fail.
        EXPECT_NEAR(item->depth, 10.0f, 1e-4f);
    }
    // Materials keep their order within the renderer.
    EXPECT_LT(c.opaque[0].order, c.outlines[0].order);
    // The numbers are compared across different pass lists, so they count over the whole renderer
    // and do not restart in each pass.
    EXPECT_LT(c.outlines[0].order, c.transparent[0].order);
}

// A renderer drawn in part: its opaque surfaces and outlines move to the faded passes with its
// coverage, its blended ones keep their pass with the coverage in their alpha, and at 0 it is gone
// from the view while it still casts its shadow.
TEST(RenderTest, DrawListPutsARendererDrawnInPartIntoTheFadedPassesAndKeepsItsShadow) {
    // A coverage and the number of entries the box should leave in each pass. The ground is not
    // counted here and is added at the check.
    struct Case {
        float coverage;
        std::size_t opaque, outlines, faded, fadedOutlines, transparent;
    };
    // Values outside 0 to 1 act like the nearer end: -2 gives the same counts as 0, and 3 the same
    // as 1. In between, at 0.4, the opaque surface and the outline change pass while the glass
    // stays where it was.
    const Case cases[] = {{1.0f, 1, 1, 0, 0, 1}, {0.4f, 0, 0, 1, 1, 1}, {0.0f, 0, 0, 0, 0, 0}, {-2.0f, 0, 0, 0, 0, 0}, {3.0f, 1, 1, 0, 0, 1}};
    for (const Case& c : cases) {
        World world;
        MakeCamera(world, {0, 4, -6}, Quat::Euler(30, 0, 0));
        world.CreateObject("Sun").AddComponent<DirectionalLight>();
        MeshRenderer& ground = MakeBox(world, {0, -0.5f, 0}, kGreen);
        ground.GetTransform().SetLocalScale({20, 1, 20});
        MeshRenderer& box = MakeBox(world, {0, 1, 0}, kRed);
        auto glass = std::make_shared<Material>(Rgba{1, 1, 1, 0.5f});
        // One material of each sort on a single box, so one coverage value is seen to act on the
        // three kinds of surface at once.
        box.SetSharedMaterials({std::make_shared<Material>(kRed), std::make_shared<Material>(Outline(0.05f)), glass});
        box.coverage = c.coverage;
        const DrawList list = world.System<RenderSystem>().BuildDrawList();
        const CameraDraws& d = list.cameras.at(0);
        const std::string what = "coverage " + std::to_string(c.coverage);
        EXPECT_EQ(d.opaque.size(), c.opaque + 1) << what; // the ground stays whole
        EXPECT_EQ(d.outlines.size(), c.outlines) << what;
        EXPECT_EQ(d.faded.size(), c.faded) << what;
        EXPECT_EQ(d.fadedOutlines.size(), c.fadedOutlines) << what;
        EXPECT_EQ(d.transparent.size(), c.transparent) << what;
        for (const auto* pass : {&d.faded, &d.fadedOutlines}) {
            for (const DrawItem& item : *pass) {
                EXPECT_FLOAT_EQ(item.coverage, c.coverage) << what;
                EXPECT_FALSE(item.blended) << what;
            }
        }
        for (const DrawItem& item : d.opaque) EXPECT_EQ(item.coverage, 1.0f) << what;
        if (!d.transparent.empty()) {
            // The glass has alpha 0.5, so coverage 0.4 leaves 0.5 * 0.4 = 0.2. The min covers the
            // case of 3, where the alpha must stay 0.5 and not grow to 1.5. Zero and below need no
            // such care, because the pass is empty then.
            EXPECT_FLOAT_EQ(d.transparent[0].color.a, 0.5f * std::min(1.0f, c.coverage)) << what;
        }
        ASSERT_TRUE(list.shadow.enabled) << what;
        // Two entries are the ground and the box, whose three materials bring one between them.
        // The count is the same at each coverage, zero included, so a box faded out of the view
        // keeps its shadow on the ground.
        EXPECT_EQ(list.shadow.casters.size(), 2u) << what << ": the box still casts";
    }
}

TEST(RenderTest, DrawListLeavesOutWhatACameraDoesNotDraw) {
    World world;
    Camera& camera = MakeCamera(world, {}, Quat::Identity());
    camera.cullingMask &= ~Layers::MaskOf(5);
    MakeBox(world, {0, 0, 5}, kRed);                                      // drawn
    MakeBox(world, {0, 0, 5}, kGreen, 5);                                 // layer not in the mask
    MakeBox(world, {0, 0, 5}, kBlue).GetGameObject().SetActive(false);    // inactive
    MakeBox(world, {0, 0, 5}, {1, 1, 0, 1}).SetEnabled(false);            // renderer disabled
    MakeBox(world, {0, 0, 5}, {0, 1, 1, 1}).GetGameObject().GetComponent<MeshFilter>()->mesh.reset(); // no mesh
    MakeBox(world, {0, 0, 5}, {1, 0, 1, 1}).SetSharedMaterials({nullptr});                         // no material
    GameObject& bare = world.CreateObject("Bare");
    bare.AddComponent<MeshRenderer>().SetSharedMaterials({std::make_shared<Material>(kBlue)}); // no filter
    GameObject& arrow = world.CreateObject("Arrow");
    arrow.AddComponent<TrailRenderer>(); // no points yet: nothing to draw

    const DrawList list = world.System<RenderSystem>().BuildDrawList();
    ASSERT_EQ(list.cameras.size(), 1u);
    // Comparing colours and not just a count tells which object got in when this fails.
    EXPECT_EQ(Colours(list.cameras[0].opaque), (std::vector<Rgba>{kRed}));
    EXPECT_TRUE(list.cameras[0].outlines.empty());
    EXPECT_TRUE(list.cameras[0].transparent.empty());
}

TEST(RenderTest, DrawListOpaqueInEnablingOrderTransparentBackToFront) {
    World world;
    // With the camera at z = -1 looking along +z, a depth is the object's z plus one.
    MakeCamera(world, {0, 0, -1}, Quat::Identity());
    // Opaque surfaces keep the order the scene enabled them in, whatever their distance.
    MakeBox(world, {0, 0, 3}, kRed);
    MakeBox(world, {0, 0, 20}, kGreen);
    MakeBox(world, {0, 0, 9}, kBlue);
    const Rgba nearGlass{1, 0, 0, 0.5f};
    const Rgba farGlass{0, 1, 0, 0.5f};
    const Rgba midGlassA{0, 0, 1, 0.5f};
    const Rgba midGlassB{1, 1, 0, 0.5f};
    MakeBox(world, {0, 0, 2}, nearGlass);
    MakeBox(world, {0, 0, 5}, midGlassA);
    MakeBox(world, {0, 0, 12}, farGlass);
    // The sideways offset separates depth from distance. Along the view both mid panes are at 6,
    // but measured from the camera this one is about 6.3 away and would be drawn before the other.
    // Equal depths must keep enabling order, so the sort has to be stable.
    MakeBox(world, {2, 0, 5}, midGlassB); // as far as midGlassA: enabled later, drawn later
    GameObject& coin = world.CreateObject("Coin");
    coin.GetTransform().SetPosition({0, 1, 8});
    // Fully opaque in colour, yet it is expected in the transparent pass: sprites are blended
    // whatever their alpha.
    coin.AddComponent<SpriteRenderer>().color = {1, 1, 1, 1};
    GameObject& arrow = world.CreateObject("Arrow");
    TrailRenderer& trail = arrow.AddComponent<TrailRenderer>();
    trail.minVertexDistance = 0.0f;
    arrow.GetTransform().SetPosition({0, 0, 29});
    // No frame runs in this test, so the trail is sampled by hand. It needs two points before
    // there is a ribbon to draw.
    trail.Sample();
    arrow.GetTransform().SetPosition({0, 0, 31});
    trail.Sample(); // bounds centred 31 units ahead of the camera: the farthest

    // Taken by value on purpose: BuildDrawList returns a temporary that dies at the end of this
    // statement, and a reference obtained through at() would dangle.
    const CameraDraws c = world.System<RenderSystem>().BuildDrawList().cameras.at(0);
    EXPECT_EQ(Colours(c.opaque), (std::vector<Rgba>{kRed, kGreen, kBlue}));
    std::vector<DrawKind> kinds;
    std::vector<float> depths;
    for (const auto& item : c.transparent) {
        kinds.push_back(item.kind);
        depths.push_back(item.depth);
        EXPECT_TRUE(item.blended);
    }
    EXPECT_EQ(kinds, (std::vector<DrawKind>{DrawKind::Trail, DrawKind::Mesh, DrawKind::Sprite, DrawKind::Mesh, DrawKind::Mesh,
                                            DrawKind::Mesh}));
    ASSERT_EQ(c.transparent.size(), 6u);
    EXPECT_EQ(c.transparent[1].color, farGlass);
    EXPECT_EQ(c.transparent[3].color, midGlassA);
    EXPECT_EQ(c.transparent[4].color, midGlassB);
    EXPECT_EQ(c.transparent[5].color, nearGlass);
    // Reading the list backwards it must not decrease, so forwards the depths run 31, 13, 9, 6, 6,
    // 3. Ties are allowed, as the two mid panes need.
    EXPECT_TRUE(std::is_sorted(depths.rbegin(), depths.rend()));
    EXPECT_EQ(c.transparent[0].triangles.size(), 6u); // two points: one quad of the ribbon
    EXPECT_EQ(c.transparent[2].triangles.size(), 6u); // the sprite's quad
    EXPECT_EQ(c.transparent[2].image.pixels, nullptr); // no image: a plain quad
}

TEST(RenderTest, DrawListHasEachActiveCameraInDepthOrderWithItsOwnMaskAndView) {
    World world;
    Camera& overlay = MakeCamera(world, {0, 0, -5}, Quat::Identity());
    // Created first but given the higher depth, so it must come second. Creation order and draw
    // order disagree here, which shows which of them the list follows.
    overlay.depth = 1.0f;
    overlay.clearFlags = CameraClear::DepthOnly;
    overlay.cullingMask = Layers::MaskOf(5);
    Camera& scene = MakeCamera(world, {0, 0, -10}, Quat::Identity());
    scene.cullingMask = Layers::kEverything & ~Layers::MaskOf(5);
    scene.clearColor = {0.5f, 0.25f, 0, 1};
    Camera& off = MakeCamera(world, {}, Quat::Identity());
    // Its depth would put it ahead of the others if a disabled camera were listed.
    off.depth = -1.0f;
    off.SetEnabled(false);
    MakeBox(world, {0, 0, 0}, kRed);
    MakeBox(world, {0, 0, 0}, kGreen, 5);
    GameObject& coin = world.CreateObject("Coin");
    coin.AddComponent<SpriteRenderer>();

    const DrawList list = world.System<RenderSystem>().BuildDrawList();
    ASSERT_EQ(list.cameras.size(), 2u);
    const CameraDraws& first = list.cameras[0];
    const CameraDraws& second = list.cameras[1];
    EXPECT_EQ(first.clearFlags, CameraClear::SolidColor);
    EXPECT_EQ(first.clearColor, scene.clearColor);
    EXPECT_EQ(Colours(first.opaque), (std::vector<Rgba>{kRed}));
    EXPECT_EQ(first.transparent.size(), 1u); // the coin is on the default layer
    EXPECT_EQ(second.clearFlags, CameraClear::DepthOnly);
    EXPECT_EQ(Colours(second.opaque), (std::vector<Rgba>{kGreen}));
    EXPECT_TRUE(second.transparent.empty());
    const Matrix4x4 sceneView = scene.ProjectionMatrix() * scene.WorldToCameraMatrix();
    // Projection times view, in that order, because points are multiplied from the right. The
    // comparison is exact, so the list must use the camera's own matrices.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(first.viewProjection.m[i], sceneView.m[i]);
    // Both boxes are at the origin. The depths 10 and 5 differ because each is measured from the
    // camera that draws it.
    EXPECT_NEAR(first.opaque[0].depth, 10.0f, 1e-4f);
    EXPECT_NEAR(second.opaque[0].depth, 5.0f, 1e-4f);

    // A billboard faces the camera that draws it.
    scene.GetTransform().SetRotation(Quat::Euler(0, 90, 0));
    // The camera has turned away and the coin is now off to its side, yet the test needs it in the
    // list: an object outside the view is still listed. The quad is built when the list is, so the
    // earlier list keeps the old orientation.
    const DrawList turned = world.System<RenderSystem>().BuildDrawList();
    const auto& quad = turned.cameras[0].transparent.at(0).triangles;
    ASSERT_EQ(quad.size(), 6u);
    const Vec3 across = quad[1].position - quad[0].position; // bottom edge, along the camera's right
    ExpectNear(across.Normalized(), scene.GetTransform().Right(), 1e-5f);
}

TEST(RenderTest, DrawListCarriesTheLightAndLines) {
    World world;
    MakeCamera(world, {}, Quat::Identity());
    auto& system = world.System<RenderSystem>();
    const DrawList unlit = system.BuildDrawList();
    EXPECT_GT(unlit.light.color.r, 0.0f); // a neutral light, so shapes still read as solid

    GameObject& sun = world.CreateObject("Sun");
    // Almost straight down. The tiny z keeps the direction from being parallel to the up axis,
    // where a look rotation has no defined roll; the tolerance of 1e-3 below absorbs the tilt.
    sun.GetTransform().SetRotation(Quat::LookRotation({0, -1, 0.0001f}));
    DirectionalLight& light = sun.AddComponent<DirectionalLight>();
    light.color = {1, 0.5f, 0.25f, 1};
    light.intensity = 2.0f;
    DebugDraw::Line({0, 0, 0}, {1, 0, 0}, kRed);
    Gizmos::DrawLine({0, 0, 0}, {0, 1, 0});
    DrawList list = system.BuildDrawList();
    ExpectNear(list.light.direction, {0, -1, 0}, 1e-3f);
    // The intensity is already multiplied in: (1, 0.5, 0.25) times 2 gives (2, 1, 0.5). Alpha
    // stays 1, and the result may exceed one. The ambient colour is passed on unscaled.
    EXPECT_EQ(list.light.color, (Rgba{2, 1, 0.5f, 1}));
    EXPECT_EQ(list.light.ambient, light.ambient);
    // Lines are stored as vertices, two for each, so the debug line alone gives 2 and the gizmo
    // brings it to 4. Building a list does not use the lines up, which is why the second build
    // still finds both.
    ASSERT_EQ(list.lines.size(), 2u); // gizmos only when asked for
    EXPECT_EQ(list.lines[1].position, (Vec3{1, 0, 0}));
    EXPECT_EQ(list.lines[1].color, kRed);
    system.drawGizmos = true;
    EXPECT_EQ(system.BuildDrawList().lines.size(), 4u);
}

// A back end that keeps what it is handed.
struct RecordingBackend final : RenderSystem::Backend {
    // The back end is handed over to the render system and the test keeps no pointer to it, so
    // what it records goes into a vector the test owns. That vector must exist for as long as
    // frames are drawn.
    explicit RecordingBackend(std::vector<DrawList>& into) : lists(into) {}
    // Stores a full copy, so a recorded list can be examined after later frames and after the
    // scene has changed.
    void Draw(const DrawList& list) override { lists.push_back(list); }
    FrameImage ReadFrame() const override { return {1, 1, {0, 0, 0, 255}}; }
    std::string Name() const override { return "recording"; }
    void Resize(int, int) override {}
    std::vector<DrawList>& lists;
};

TEST(RenderTest, TheBackEndIsHandedTheListEachFrameOrOnlyWhenAsked) {
    World world;
    MakeCamera(world, {}, Quat::Identity());
    MakeBox(world, {0, 0, 5}, kRed);
    auto& system = world.System<RenderSystem>();
    std::vector<DrawList> drawn;
    system.StartWith(std::make_unique<RecordingBackend>(drawn));
    // Starting with a back end is enough to have frames drawn; no further switch is needed.
    EXPECT_TRUE(system.DrawsEachFrame());
    world.Frame(0.02f);
    world.Frame(0.02f);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(Colours(drawn[1].cameras.at(0).opaque), (std::vector<Rgba>{kRed}));
    EXPECT_EQ(system.FramesDrawn(), 2);

    // A run that keeps one picture: frames draw nothing, DrawNow draws the scene as it is now,
    // including what a frame's end has just brought.
    system.SetDrawEachFrame(false);
    world.Frame(0.02f);
    EXPECT_EQ(drawn.size(), 2u);
    // Added after the last frame, so it appears in the picture only if DrawNow builds a new list
    // instead of repeating the previous one.
    MakeBox(world, {0, 0, 6}, kGreen);
    system.DrawNow();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(Colours(drawn[2].cameras.at(0).opaque), (std::vector<Rgba>{kRed, kGreen}));
    // The count is of pictures drawn, not of frames run: two frames and one DrawNow make 3, and
    // the frame that drew nothing is left out.
    EXPECT_EQ(system.FramesDrawn(), 3);
}

TEST(RenderTest, DrawNowWithoutABackEndDrawsNothing) {
    World world;
    auto& system = world.System<RenderSystem>();
    system.DrawNow();
    EXPECT_EQ(system.FramesDrawn(), 0);
    EXPECT_THROW(system.ReadFrame(), RenderError);
}

// --- image files ---

struct ImagePathCase {
    const char* what;
    // A function and not a path, because the scratch folder exists only once the test runs. It
    // also puts the obstacle in place, where one is needed, before it returns the path to try.
    std::function<std::filesystem::path(const std::filesystem::path& dir)> make;
    const char* reason; // strerror's words
};

class ImagePathTest : public testing::TestWithParam<ImagePathCase> {};

TEST_P(ImagePathTest, AFileThatCannotBeMadeIsRefusedWithTheReason) {
    QuorvaneTest::ScratchDir dir("render-path");
    // Runs before the try block, so an error while setting up the obstacle is not mistaken for the
    // refusal under test.
    const std::filesystem::path file = GetParam().make(dir.path);
    try {
        CheckImageFileCanBeWritten(file);
        FAIL() << file << " was accepted";
    } catch (const RenderError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().reason), std::string::npos) << e.what();
        // The message must name the file as well as the reason, since the reason alone does not
        // say which path was wrong.
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    RenderTest, ImagePathTest,
    testing::Values(ImagePathCase{"MissingFolder", [](const auto& d) { return d / "missing" / "shot.png"; },
                                  "No such file or directory"},
                    ImagePathCase{"AFolder",
                                  [](const auto& d) {
                                      // The obstacle is a folder with the very name the picture
                                      // should get.
                                      std::filesystem::create_directory(d / "shot.png");
                                      return d / "shot.png";
                                  },
                                  "Is a directory"},
                    ImagePathCase{"UnderAFile",
                                  [](const auto& d) {
                                      // Here a plain file stands where a parent folder is
                                      // expected, a different error from a parent that is missing.
                                      QuorvaneTest::WriteText(d / "file", "x");
                                      return d / "file" / "shot.png";
                                  },
                                  "Not a directory"}),
    [](const auto& param) { return std::string(param.param.what); });

TEST(RenderTest, AWritableImagePathIsLeftAsItWas) {
    QuorvaneTest::ScratchDir dir("render-path");
    const auto fresh = dir.path / "new.png";
    CheckImageFileCanBeWritten(fresh);
    EXPECT_FALSE(std::filesystem::exists(fresh)); // made to try, then taken away

    const auto existing = dir.path / "old.png";
    // Content that must survive the check: opening the file in a mode that truncates would pass as
    // writable and still destroy the earlier picture.
    QuorvaneTest::WriteText(existing, "earlier picture");
    CheckImageFileCanBeWritten(existing);
    EXPECT_EQ(QuorvaneTest::ReadText(existing), "earlier picture");
}

TEST(RenderTest, AReadOnlyImageFileIsRefused) {
    if (::geteuid() == 0) GTEST_SKIP() << "file permissions do not bind root";
    QuorvaneTest::ScratchDir dir("render-path");
    const auto file = dir.path / "shot.png";
    QuorvaneTest::WriteText(file, "kept");
    // The file alone is read-only here; its folder can still be written. The next step turns this
    // round and tests a new name in a folder that allows reading and entering but no new files.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    EXPECT_THROW(CheckImageFileCanBeWritten(file), RenderError);
    std::filesystem::permissions(dir.path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_THROW(CheckImageFileCanBeWritten(dir.path / "other.png"), RenderError);
    // Write access has to come back before the scratch folder goes, or the file inside it could
    // not be deleted.
    std::filesystem::permissions(dir.path, std::filesystem::perms::owner_all);
    EXPECT_EQ(QuorvaneTest::ReadText(file), "kept");
}

// --- offscreen GL ---

// The averaged normal of all vertices at each position, into the tangent channel, as models
// prepared for outlines carry it.
// Smoothed normals in the tangent channel (w = 0), as a model prepared for outlines brings them.
void SmoothTangents(Mesh& mesh) {
    const std::vector<Vec3> smoothed = SmoothedNormals(mesh);
    // Writes by index and does not resize, so the mesh must already have one tangent per vertex.
    // SmoothedNormals has finished before the first write and returns one normal for each vertex,
    // in the same order.
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) mesh.tangents[i] = {smoothed[i].x, smoothed[i].y, smoothed[i].z, 0.0f};
    // The arrays were edited in place, so the mesh has to be told. One test below calls this on a
    // mesh that has already been drawn and expects the next frame to use the new tangents.
    mesh.MarkChanged();
}

// Adds a fixed view to the offscreen target: a camera at z = -5 looking at the origin, a blue
// background and a light along the view. The tests below read colours at fixed pixels and depend
// on this arrangement, so a change here moves their expectations.
class OffscreenTest : public QuorvaneTest::OffscreenRenderTest {
protected:
    void SetUp() override {
        OffscreenRenderTest::SetUp();
        // A skip in the base SetUp returns from that function only and control comes back here.
        // Without this check the scene would be built on a render system that was not set up.
        if (IsSkipped()) return;
        camera = &MakeCamera(world, {0, 0, -5}, Quat::Identity());
        camera->clearColor = {0, 0, 1, 1};
        GameObject& light = world.CreateObject("Sun");
        light.GetTransform().SetLocalRotation(Quat::LookRotation({0, 0, 1})); // straight at the faces we see
        // With no ambient light and the sun along the view, a face square to the camera shows its
        // full colour and faces turned away go dark. That keeps the colour thresholds in the tests
        // simple.
        light.AddComponent<DirectionalLight>().ambient = {0, 0, 0, 1};
    }

    // Belongs to the world; it stays null when the test is skipped.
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
    // The outline is the mesh pushed outwards along the tangent channel. Smoothed normals agree
    // where faces meet, so the pushed faces stay joined at the box's corners.
    SmoothTangents(*filter->mesh);
    auto outline = std::make_shared<Material>();
    outline->outlineWidth = 0.3f;
    outline->outlineColor = {0, 1, 0, 1};
    // The red material stays first and the outline is added as a second one. Setting the outline
    // alone would leave nothing in the middle to hide it.
    box.SetSharedMaterials({box.GetSharedMaterial(), outline});
    world.Frame(0.02f);
    const FrameImage outlined = system->ReadFrame();
    // An exact match is possible because an outline is drawn flat: the light does not shade its
    // green.
    EXPECT_EQ(At(outlined, edge + 2, 80), (std::array<int, 3>{0, 255, 0}));
    EXPECT_GT(At(outlined, 45, 80)[0], 200); // the outline stays behind the box

    // The same scene draws the same bytes.
    world.Frame(0.02f);
    EXPECT_EQ(system->ReadFrame().rgba, outlined.rgba);
    // Three frames were run and several pictures read: reading back does not draw.
    EXPECT_EQ(system->FramesDrawn(), 3);
}

// A mesh without smoothed normals of its own is outlined by the rule the outline tools store: the
// corners of this box lie a rounding apart on each face (apart for an exact comparison, one
// position within the tolerance), and its outline is the same drawn either way.
TEST_F(OffscreenTest, AnOutlineAlongTheBackEndsSmoothingIsTheOutlineAlongPreparedNormals) {
    MeshRenderer& box = MakeBox(world, {0, 0, 0}, {1, 0, 0});
    box.GetGameObject().GetTransform().SetLocalRotation(Quat::Euler(30, 40, 0)); // corners and edges in view
    auto mesh = Mesh::Box({1.5f, 1.5f, 1.5f});
    for (std::size_t i = 0; i < mesh->vertices.size(); ++i) {
        // Steps of 0, 1.5, 3 and 4.5 times 1e-7 by position within a group of four. At 0.75, half
        // the box's side, neighbouring floats are about 6e-8 apart, so the nudges are not rounded
        // away and vertices at one corner really do differ.
        const float nudge = static_cast<float>(i % 4) * 1.5e-7f;
        mesh->vertices[i] += Vec3{nudge, nudge, nudge};
    }
    mesh->RecalculateBounds();
    box.GetGameObject().GetComponent<MeshFilter>()->mesh = mesh;
    auto outline = std::make_shared<Material>();
    outline->outlineWidth = 0.3f;
    outline->outlineColor = {0, 1, 0, 1};
    box.SetSharedMaterials({box.GetSharedMaterial(), outline});
    world.Frame(0.02f);
    const FrameImage drawn = system->ReadFrame();
    // The frame above had to smooth the normals in the back end; this one finds them in the mesh.
    // Equal bytes mean both follow the same rule for which vertices count as one position.
    SmoothTangents(*mesh);
    world.Frame(0.02f);
    const FrameImage prepared = system->ReadFrame();
    EXPECT_EQ(drawn.rgba, prepared.rgba);
}

TEST_F(OffscreenTest, TransparentInFrontBlendsAndScreenshotWritesPng) {
    MakeBox(world, {0, 0, 0}, {1, 0, 0});
    MeshRenderer& glass = MakeBox(world, {0, 0, -2}, {1, 1, 1, 0.5f});
    // Small enough to cover the middle of the box and thin enough to stay well in front of it.
    glass.GetTransform().SetLocalScale({0.5f, 0.5f, 0.1f});
    world.Frame(0.02f);
    const auto centre = At(system->ReadFrame(), 45, 80);
    // Half white over red keeps red high and lifts green to about half of 255. Near 0 would mean
    // the glass is missing, near 255 that it was drawn solid.
    EXPECT_GT(centre[0], 200);
    EXPECT_GT(centre[1], 80); // half white over red
    EXPECT_LT(centre[1], 180);

    QuorvaneTest::ScratchDir dir("render");
    const auto file = dir.path / "shot.png";
    system->Screenshot(file);
    std::ifstream in(file, std::ios::binary);
    char signature[8] = {};
    in.read(signature, 8);
    // A PNG signature starts with a non-text byte and then the three letters, so the comparison
    // skips the first one. The buffer starts zeroed, so a file that is too short fails here too.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    EXPECT_THROW(system->Screenshot(dir.path / "missing" / "shot.png"), RenderError);
}

// --- window input ---

struct RecordingSink : IInputSink {
    void PushKeyDown(KeyCode k) override { downs.push_back(k); }
    void PushKeyUp(KeyCode) override {}
    void SetAxes(float h, float v) override { axes.push_back({h, v}); }
    // The pressed state goes into z as 1 or 0, so one Vec3 comparison checks a whole pointer
    // report.
    void SetPointer(float x, float y, bool pressed) override { pointer = {x, y, pressed ? 1.0f : 0.0f}; }
    std::vector<KeyCode> downs;
    std::vector<Vec2> axes;
    Vec3 pointer;
};

TEST(RenderTest, JoystickFromKeysWhileADragIsTheInputs) {
    WindowInputMapper mapper;
    RecordingSink sink;
    // The drag becomes axes inside the input (InputJoystickDrag tests): here it is the pointer only.
    mapper.PointerDown(300, 500, sink);
    mapper.PointerMove(300, 800, sink);
    mapper.Flush(sink);
    EXPECT_TRUE(sink.axes.empty());
    EXPECT_EQ(sink.pointer, (Vec3{300, 800, 1}));
    mapper.PointerUp(300, 800, sink);
    mapper.Flush(sink);
    // Letting go must not report axes either, not even a zero, because a drag is not the mapper's
    // to turn into axes.
    EXPECT_TRUE(sink.axes.empty());

    mapper.Key(KeyCode::D, true, sink);
    mapper.Key(KeyCode::UpArrow, true, sink);
    mapper.Flush(sink);
    // Two keys at right angles would add up to (1, 1); the mapper scales that to length one, so a
    // diagonal is no faster than a straight direction.
    EXPECT_NEAR(sink.axes.back().x, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(sink.axes.back().y, std::sqrt(0.5f), 1e-6f);
    const auto reports = sink.axes.size();
    // Nothing changed since the last flush, so no report is sent.
    mapper.Flush(sink);
    EXPECT_EQ(sink.axes.size(), reports);
}

TEST(RenderTest, WindowHelpers) {
    // The scale is the smaller of the two ratios. Here height limits it: 1280 / 1280 is 1, so the
    // picture stays 720 wide and (1000 - 720) / 2 = 140 is left on each side. In the second case
    // width limits it to 0.5, giving 360x640 with (1000 - 640) / 2 = 180 above and below.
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
    // A code with no mapping gives None and is not an error.
    EXPECT_EQ(KeyFromSdl(0x40000999), KeyCode::None);
}

} // namespace

// An overlay source that draws one batch, tagged with its number, for the cameras it accepts, and
// only for the camera it was last laid out for.
struct TaggedOverlay final : IOverlaySource {
    // With no camera given, the source accepts whichever one it was laid out for.
    TaggedOverlay(std::uint64_t tag_, const Camera* only_ = nullptr) : tag(tag_), only(only_) {}
    void PrepareOverlay(const Camera& camera) override { laidOutFor = &camera; }
    void AppendOverlay(const Camera& camera, std::vector<OverlayBatch>& out) const override {
        // The second condition checks the order of calls. If the system prepared a source for both
        // cameras first and collected afterwards, the first camera would get nothing.
        if ((only && &camera != only) || laidOutFor != &camera) return;
        OverlayBatch batch;
        // The version serves as a tag here. No back end draws this list, so nothing takes it for a
        // real image version.
        batch.image.version = tag;
        out.push_back(std::move(batch));
    }
    std::uint64_t tag;
    const Camera* only;
    const Camera* laidOutFor = nullptr;
};

TEST(RenderTest, OverlaySourcesAddTheirBatchesPerCameraInTheOrderTheyWereAdded) {
    World world;
    Camera& first = MakeCamera(world, {}, Quat::Identity());
    Camera& second = MakeCamera(world, {}, Quat::Identity(), false);
    second.depth = 1.0f;
    auto& system = world.System<RenderSystem>();
    TaggedOverlay a(1), b(2, &second), c(3);
    system.AddOverlaySource(a);
    system.AddOverlaySource(b);
    system.AddOverlaySource(c);
    // A second add must neither duplicate the source nor move it behind the others, so tag 1 is
    // expected once and first.
    system.AddOverlaySource(a); // once only
    system.RemoveOverlaySource(c);
    const auto tags = [](const CameraDraws& draws) {
        std::vector<std::uint64_t> out;
        for (const OverlayBatch& batch : draws.overlay) out.push_back(batch.image.version);
        return out;
    };
    // Each source lays out for a camera before it hands over that camera's overlay.
    const DrawList list = system.BuildDrawList();
    ASSERT_EQ(list.cameras.size(), 2u);
    EXPECT_EQ(tags(list.cameras[0]), (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(tags(list.cameras[1]), (std::vector<std::uint64_t>{1, 2}));
    (void)first;
}

// --- the overlay drawn by the GL back end ---

namespace {

// Quads in render pixels, each its own batch.
struct QuadOverlay final : IOverlaySource {
    // Two opposite corners, with y counted upwards from the bottom of the target. An empty image
    // means plain colour, and an absent clip means the whole quad shows.
    struct Quad {
        float x0, y0, x1, y1;
        Rgba color;
        DrawImage image;
        std::optional<OverlayClip> clip;
    };
    void AppendOverlay(const Camera&, std::vector<OverlayBatch>& out) const override {
        for (const Quad& q : quads) {
            OverlayBatch batch;
            batch.image = q.image;
            batch.clip = q.clip;
            const OverlayVertex a{{q.x0, q.y0}, {0, 0}, q.color}, b{{q.x1, q.y0}, {1, 0}, q.color};
            const OverlayVertex c{{q.x1, q.y1}, {1, 1}, q.color}, d{{q.x0, q.y1}, {0, 1}, q.color};
            // Two triangles that share the diagonal from a to c and turn the same way. Image
            // coordinates run from (0, 0) at a to (1, 1) at c.
            batch.triangles = {a, b, c, a, c, d};
            out.push_back(std::move(batch));
        }
    }
    // Read anew for each list, so a test can edit a quad between frames and the next frame shows
    // it.
    std::vector<Quad> quads;
};

// Render pixel (x, y from the bottom-left) of a frame, alpha included.
std::array<int, 4> RenderPixel(const FrameImage& image, int x, int y) {
    // The image's rows run from the top while overlay positions count from the bottom: in a
    // picture 160 high, y = 0 is row 159.
    const std::uint8_t* p = image.Pixel(x, image.height - 1 - y);
    return {p[0], p[1], p[2], p[3]};
}

void ExpectColour(const std::array<int, 4>& got, const std::array<int, 3>& want, int tolerance, const char* what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << ", channel " << i;
    // Alpha is exact whatever the tolerance: blending may change the colours but must leave the
    // picture opaque.
    EXPECT_EQ(got[3], 255) << what << ": the picture stays opaque";
}

} // namespace

TEST_F(OffscreenTest, OverlayDrawsPanelsImagesPixelsBlendsAndClipsOverThePicture) {
    MakeBox(world, {0, 0, 0}, {1, 0, 0}); // red in the middle of the 90x160 target
    // The sprite is loaded from a copy of the content that is gone before the first frame: the back
    // end draws the pixels it is handed and reads no file.
    std::shared_ptr<const Sprite> corners;
    {
        QuorvaneTest::ScratchDir content("render-sprite");
        std::filesystem::create_directories(content.path / "overlay");
        std::filesystem::copy_file(std::filesystem::path(QUORVANE_FIXTURES_DIR) / "overlay/corners.png",
                                   content.path / "overlay/corners.png");
        corners = ContentStore(content.path).LoadAsset<Sprite>("overlay/corners.png");
    }
    // Checked while the content folder is already gone, so the pixels must be held by the sprite
    // itself.
    ASSERT_TRUE(corners->pixels);
    auto pixels = std::make_shared<FrameImage>();
    pixels->width = 1;
    pixels->height = 1;
    pixels->rgba = {255, 0, 255, 255};

    QuadOverlay source;
    DrawImage sprite;
    sprite.pixels = corners->pixels; // 2x2 from the top: red, green / blue, white
    DrawImage runtime;
    runtime.pixels = pixels;
    runtime.version = 1;
    source.quads = {
        {5, 130, 25, 150, {0, 1, 0, 1}, {}, {}},                        // plain panel
        {50, 110, 90, 150, {1, 1, 1, 1}, sprite, {}},                   // sprite
        {5, 5, 25, 25, {1, 1, 1, 1}, runtime, {}},                      // run-time pixels
        {35, 70, 55, 90, {1, 1, 1, 0.5f}, {}, {}},                      // half white over the box
        {60, 5, 85, 30, {1, 1, 0, 1}, {}, OverlayClip{60, 0, 12, 160}}, // only x 60..72 shows
        {10, 135, 20, 145, {0, 0, 0, 1}, {}, {}},                       // later batches draw on top
    };
    system->AddOverlaySource(source);
    world.Frame(0.02f);
    FrameImage frame = system->ReadFrame();

    ExpectColour(RenderPixel(frame, 7, 132), {0, 255, 0}, 0, "panel");
    ExpectColour(RenderPixel(frame, 15, 140), {0, 0, 0}, 0, "the panel's later cover");
    ExpectColour(RenderPixel(frame, 27, 140), {0, 0, 255}, 0, "beside the panel");
    // uv (0, 0) is the image's bottom-left: blue there, red top-left, green top-right, white bottom-right.
    ExpectColour(RenderPixel(frame, 60, 120), {0, 0, 255}, 20, "sprite, bottom-left");
    // Pixel 60 lies 10.5 of 40 pixels into the quad, at u = 0.26, close to the centre of the first
    // of two texels at 0.25. Little of the neighbour can mix in there, and the tolerance of 20
    // covers that.
    ExpectColour(RenderPixel(frame, 60, 140), {255, 0, 0}, 20, "sprite, top-left");
    ExpectColour(RenderPixel(frame, 80, 140), {0, 255, 0}, 20, "sprite, top-right");
    ExpectColour(RenderPixel(frame, 80, 120), {255, 255, 255}, 20, "sprite, bottom-right");
    ExpectColour(RenderPixel(frame, 15, 15), {255, 0, 255}, 0, "run-time pixels");
    const auto blended = RenderPixel(frame, 45, 80);
    // Over red the result is about (255, 128, 128); over the blue background it would be (128,
    // 128, 255). High red therefore shows that the overlay was blended after the scene.
    EXPECT_GT(blended[0], 240);
    EXPECT_NEAR(blended[1], 128, 12); // half white over red, not over the clear colour
    EXPECT_NEAR(blended[2], 128, 12);
    EXPECT_EQ(blended[3], 255);
    ExpectColour(RenderPixel(frame, 65, 15), {255, 255, 0}, 0, "clipped quad, inside the clip");
    ExpectColour(RenderPixel(frame, 80, 15), {0, 0, 255}, 0, "clipped quad, outside the clip");

    // Run-time pixels go up once per version: a change that keeps the version is not seen.
    pixels->rgba = {0, 255, 255, 255};
    world.Frame(0.02f);
    ExpectColour(RenderPixel(system->ReadFrame(), 15, 15), {255, 0, 255}, 0, "same version");
    // The quad shares the pixel buffer but holds its own copy of the version, so the new number
    // has to be set on the quad. Whoever changes pixels in place must raise it, or the old picture
    // stays.
    source.quads[2].image.version = 2;
    world.Frame(0.02f);
    ExpectColour(RenderPixel(system->ReadFrame(), 15, 15), {0, 255, 255}, 0, "new version");
    // A new size makes a new texture.
    pixels->width = 2;
    pixels->rgba = {255, 255, 0, 255, 0, 0, 0, 255};
    source.quads[2].image.version = 3;
    world.Frame(0.02f);
    const FrameImage resized = system->ReadFrame();
    ExpectColour(RenderPixel(resized, 7, 15), {255, 255, 0}, 10, "resized, left");
    ExpectColour(RenderPixel(resized, 23, 15), {0, 0, 0}, 10, "resized, right");
    // The source is a local of this test while the system belongs to the fixture and still refers
    // to it, so it has to be taken out before it goes out of scope.
    system->RemoveOverlaySource(source);
}

TEST_F(OffscreenTest, OverlayBatchesThatShareADrawCallStillDrawInListOrderAndStrayVerticesAreLeftOut) {
    auto atlas = std::make_shared<FrameImage>();
    atlas->width = 2;
    atlas->height = 1;
    // White texels let the quad's own colour through unchanged, so the order can be read from
    // plain colours even though these quads are textured.
    atlas->rgba = {255, 255, 255, 255, 255, 255, 255, 255};
    DrawImage image;
    image.pixels = atlas;
    auto shortImage = std::make_shared<FrameImage>();
    shortImage->width = 64;
    shortImage->height = 64;
    // Four bytes where 64 x 64 pixels need 16384. Uploading this as declared would read far past
    // the end of the buffer.
    shortImage->rgba = {0, 0, 0, 255};
    DrawImage short_;
    short_.pixels = shortImage;
    QuadOverlay source;
    source.quads = {
        {10, 10, 40, 40, {1, 0, 0, 1}, image, {}},
        {20, 20, 50, 50, {0, 1, 0, 1}, image, {}}, // same texture: may share a draw call, still on top
        {25, 25, 35, 35, {1, 0, 1, 1}, {}, {}},    // plain colour between them: still in order
        {30, 30, 34, 34, {0, 1, 1, 1}, image, {}},
        {0, 100, 90, 160, {1, 1, 0, 1}, {}, OverlayClip{-20, 120, 200, 1000}}, // clip past the target
        {60, 10, 80, 20, {0.5f, 0.5f, 0.5f, 1}, short_, {}}, // too few bytes for its size: drawn plain
    };
    system->AddOverlaySource(source);

    // A source that hands a batch with a stray vertex after its one triangle.
    struct Stray final : IOverlaySource {
        void AppendOverlay(const Camera&, std::vector<OverlayBatch>& out) const override {
            OverlayBatch batch;
            const Rgba white{1, 1, 1, 1};
            // The fourth vertex is the stray. If it were kept, it would join the next batch's two
            // vertices into the triangle (90, 90), (90, 0), (0, 90), which covers the pixel (60,
            // 60) checked below.
            batch.triangles = {{{0, 60}, {}, white}, {{5, 60}, {}, white}, {{0, 65}, {}, white}, {{90, 90}, {}, white}};
            out.push_back(batch);
            OverlayBatch next;
            next.triangles = {{{90, 0}, {}, white}, {{0, 90}, {}, white}};
            out.push_back(next);
        }
    } stray;
    system->AddOverlaySource(stray);
    world.Frame(0.02f);
    const FrameImage frame = system->ReadFrame();
    ExpectColour(RenderPixel(frame, 15, 15), {255, 0, 0}, 0, "first");
    ExpectColour(RenderPixel(frame, 22, 22), {0, 255, 0}, 0, "second over first");
    ExpectColour(RenderPixel(frame, 45, 45), {0, 255, 0}, 0, "second");
    ExpectColour(RenderPixel(frame, 27, 27), {255, 0, 255}, 0, "plain over second");
    // This pixel lies in the first four quads. Gathering the textured ones into a single call
    // across the plain quad would put magenta on top here.
    ExpectColour(RenderPixel(frame, 32, 32), {0, 255, 255}, 0, "textured over plain");
    // The clip starts at y = 120 and reaches beyond the target on the other sides; the excess must
    // not shift or widen the part that shows.
    ExpectColour(RenderPixel(frame, 45, 110), {0, 0, 255}, 0, "below the clip");
    ExpectColour(RenderPixel(frame, 45, 130), {255, 255, 0}, 0, "inside the clip");
    ExpectColour(RenderPixel(frame, 1, 61), {255, 255, 255}, 0, "the whole triangle");
    ExpectColour(RenderPixel(frame, 60, 60), {0, 0, 255}, 0, "no triangle from stray vertices");
    // Drawn in the quad's own grey, 0.5 * 255 = 127.5, so either rounding is accepted.
    ExpectColour(RenderPixel(frame, 70, 15), {128, 128, 128}, 1, "an image that lacks pixels");
    system->RemoveOverlaySource(stray);
    system->RemoveOverlaySource(source);
}

TEST_F(OffscreenTest, BlendedSurfacesLeaveThePictureOpaque) {
    // A screenshot of the scene must not turn see-through where glass or a sprite is drawn.
    MakeBox(world, {0, 0, 0}, {1, 0, 0});
    MeshRenderer& glass = MakeBox(world, {0, 0, -2}, {1, 1, 1, 0.5f});
    glass.GetTransform().SetLocalScale({0.5f, 0.5f, 0.1f});
    GameObject& puff = world.CreateObject("Puff");
    puff.GetTransform().SetLocalPosition({1.2f, 1.5f, -1});
    SpriteRenderer& sprite = puff.AddComponent<SpriteRenderer>();
    sprite.color = {0, 1, 0, 0.4f};
    world.Frame(0.02f);
    const FrameImage frame = system->ReadFrame();
    const auto glassPixel = RenderPixel(frame, 45, 80);
    EXPECT_GT(glassPixel[1], 80); // the glass is drawn there
    // Blending alpha with the same factors as colour would leave 0.5 * 0.5 + 1 * 0.5 = 0.75 here,
    // about 191, and the saved picture would show through.
    EXPECT_EQ(glassPixel[3], 255);
    int spritePixels = 0;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const std::uint8_t* p = frame.Pixel(x, y);
            // Green at alpha 0.4 gives about 102 over the blue with no red. Box and glass both
            // have high red, so this counts the sprite's pixels alone.
            if (p[1] > 60 && p[0] < 40) ++spritePixels; // green over the blue clear colour
            EXPECT_EQ(p[3], 255) << "at " << x << ", " << y;
            // Stops at the first bad pixel, since one wrong blend could otherwise print thousands
            // of failures.
            if (p[3] != 255) return;
        }
    }
    // Proves that the sprite was really drawn; without it the alpha check could pass on an empty
    // background.
    EXPECT_GT(spritePixels, 20);
}
