// The look of figures: materials swapped by index, their tweens, the hit blink, fades, outlines,
// multisampling and the main light's shadows. Pixel tests read the offscreen picture back and
// compare regions of it with each other; they skip where no offscreen GL can be made.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/World.h"
#include "engine/render/Render.h"
#include "support/OffscreenRender.h"

using namespace engine;

namespace {

// Checks what materials, outlines, shadows and sample counts do to drawn figures, at two levels.
// The headless tests build a World and inspect the materials or the list that BuildDrawList
// returns, so they need no GL. The pixel tests derive from LookOffscreenTest: Draw steps the world
// one frame and reads the picture back, and AtWorld turns a world point into the pixel to inspect.
// The small factories create objects inside the given world and return references to them, so
// those references are good only while that world lives.
MeshRenderer& MakeMesh(World& world, const std::shared_ptr<Mesh>& mesh, const Vec3& position, std::vector<MaterialPtr> materials) {
    GameObject& go = world.CreateObject("Mesh");
    go.GetTransform().SetLocalPosition(position);
    go.AddComponent<MeshFilter>().mesh = mesh;
    MeshRenderer& renderer = go.AddComponent<MeshRenderer>();
    renderer.SetSharedMaterials(std::move(materials));
    return renderer;
}

// Alpha below one is enough to send the material to the blended pass, so Colour({1, 1, 1, 0.5f})
// makes glass without setting any flag.
MaterialPtr Colour(const Rgba& c) { return std::make_shared<Material>(c); }

// A width above zero is what makes a material an outline. It then draws outlineColor, while color
// keeps its default.
MaterialPtr OutlineMaterial(const Rgba& c, float width) {
    auto m = std::make_shared<Material>();
    m->outlineWidth = width;
    m->outlineColor = c;
    return m;
}

Camera& MakeCamera(World& world, const Vec3& position, const Quat& rotation) {
    GameObject& go = world.CreateObject("Camera");
    go.GetTransform().SetLocalPosition(position);
    go.GetTransform().SetLocalRotation(rotation);
    Camera& camera = go.AddComponent<Camera>();
    camera.isMain = true;
    return camera;
}

DirectionalLight& MakeLight(World& world, const Vec3& direction) {
    GameObject& go = world.CreateObject("Sun");
    // LookRotation needs an up vector that is not parallel to the direction. For {0, -1, 0} the
    // size of y is 1, above 0.99, so the z axis serves as up; for {0, 0, 1} the usual up is kept.
    // The threshold assumes a direction of unit length.
    go.GetTransform().SetLocalRotation(Quat::LookRotation(direction, std::fabs(direction.y) > 0.99f ? Vec3{0, 0, 1} : Vec3::Up()));
    DirectionalLight& light = go.AddComponent<DirectionalLight>();
    // With no ambient, this light is the one source of brightness on lit materials, which keeps
    // lit and shadowed pixels far apart.
    light.ambient = {0, 0, 0, 1};
    light.color = {1, 1, 1, 1};
    return light;
}

// --- materials by index ---

TEST(RenderLookTest, SharedMaterialsByIndexAsASkinSwapsItsOutlineAndLooks) {
    World world;
    MakeCamera(world, {0, 0, -5}, Quat::Identity());
    const MaterialPtr surface = Colour({1, 0, 0, 1});
    const MaterialPtr outline = OutlineMaterial({0, 0, 0, 1}, 0.05f);
    const MaterialPtr fade = Colour({1, 1, 1, 0});
    MeshRenderer& r = MakeMesh(world, Mesh::Box(), {}, {surface, outline});
    auto& system = world.System<RenderSystem>();
    // Builds a fresh list on each call, so the count follows the materials as they are now. at(0)
    // would throw on an empty list, hence the camera made first.
    const auto outlines = [&] { return system.BuildDrawList().cameras.at(0).outlines.size(); };

    EXPECT_EQ(r.GetSharedMaterial(1), outline);
    // Reading one past the end gives nullptr, whereas writing there throws, as checked further
    // down.
    EXPECT_EQ(r.GetSharedMaterial(2), nullptr);
    EXPECT_EQ(outlines(), 1u);
    ASSERT_TRUE(r.RemoveSharedMaterial(1)); // the outline goes with its material
    EXPECT_EQ(r.SharedMaterials(), (std::vector<MaterialPtr>{surface}));
    EXPECT_EQ(outlines(), 0u);
    EXPECT_FALSE(r.RemoveSharedMaterial(1));
    // Inserting at an index equal to the size appends: with one material left, index 1 is the end.
    r.InsertSharedMaterial(1, outline);
    EXPECT_EQ(r.SharedMaterials(), (std::vector<MaterialPtr>{surface, outline}));
    EXPECT_EQ(outlines(), 1u);

    // An alpha of zero still yields a transparent entry; an invisible surface is not dropped from
    // the list.
    r.SetSharedMaterial(0, fade);
    EXPECT_EQ(r.SharedMaterials(), (std::vector<MaterialPtr>{fade, outline}));
    EXPECT_EQ(system.BuildDrawList().cameras.at(0).transparent.size(), 1u);
    // With two materials, setting needs an index below 2 and inserting one of at most 2, so 2 and
    // 3 are the first indices to throw. The size check after them shows that a refused call leaves
    // the list as it was.
    EXPECT_THROW(r.SetSharedMaterial(2, surface), std::out_of_range);
    EXPECT_THROW(r.InsertSharedMaterial(3, surface), std::out_of_range);
    EXPECT_EQ(r.SharedMaterials().size(), 2u);

    // Per instance: a copy of the material at the index, made once, kept through later swaps.
    const MaterialPtr own = r.GetMaterial(1);
    ASSERT_NE(own, outline);
    EXPECT_EQ(own->outlineWidth, outline->outlineWidth);
    EXPECT_EQ(r.GetMaterial(1), own);
    // The copy has taken the original's place in the renderer's list, so the shared getter now
    // returns the copy too.
    EXPECT_EQ(r.GetSharedMaterial(1), own);
    EXPECT_EQ(r.GetMaterial(5), nullptr);
    ASSERT_TRUE(r.RemoveSharedMaterial(1));
    r.InsertSharedMaterial(1, own);
    EXPECT_EQ(r.GetMaterial(1), own); // still its own: no second copy
}

TEST(RenderLookTest, MaterialTweensMoveColourAlphaAndFloatsPerInstance) {
    World world;
    MeshRenderer& r = MakeMesh(world, Mesh::Box(), {}, {Colour({1, 0, 0, 1}), OutlineMaterial({0, 0, 0, 1}, 0.05f)});
    // Must be fetched before GetMaterial, which replaces the list entry with the copy; afterwards
    // the renderer no longer leads to the shared material.
    const MaterialPtr shared = r.GetSharedMaterial(0);
    const MaterialPtr body = r.GetMaterial(0);
    const MaterialPtr outline = r.GetMaterial(1);
    body->SetAlpha(0.0f); // a fade-in starts see-through at once
    TweenAlpha(body, 1.0f, 1.0f).SetEase(Ease::Linear);
    TweenColor(outline, {1, 1, 1, 0.5f}, 1.0f).SetEase(Ease::Linear); // an outline's drawn colour
    // Half as long as the other two tweens: thirty frames of 1/60 s make 0.5 s, so this one is
    // finished when the colours are halfway.
    TweenFloat(outline, "_Switch", 1.0f, 0.5f).SetEase(Ease::Linear);
    for (int i = 0; i < 30; ++i) world.Frame(1.0f / 60.0f);
    // Halfway, alpha going from 0 to 1 is 0.5, and the outline's alpha going from 1 to 0.5 is
    // 0.75. The tolerance of 0.02 is a little more than one frame's step of 1/60.
    EXPECT_NEAR(body->color.a, 0.5f, 0.02f);
    EXPECT_NEAR(outline->outlineColor.r, 0.5f, 0.02f);
    EXPECT_NEAR(outline->outlineColor.a, 0.75f, 0.02f);
    EXPECT_NEAR(outline->GetFloat("_Switch"), 1.0f, 1e-6f);
    // Seventy frames in all are about 1.17 s, past the one-second end, so the end values must be
    // met exactly, with no remainder from the steps.
    for (int i = 0; i < 40; ++i) world.Frame(1.0f / 60.0f);
    EXPECT_EQ(body->color.a, 1.0f);
    EXPECT_EQ(outline->outlineColor, (Rgba{1, 1, 1, 0.5f}));
    EXPECT_EQ(outline->color, (Rgba{})); // the surface colour of an outline is not what it draws
    EXPECT_EQ(shared->color, (Rgba{1, 0, 0, 1})); // the shared one is untouched

    // A tween outliving its material does nothing.
    auto lost = Colour({0, 0, 0, 1});
    TweenAlpha(lost, 0.0f, 0.5f);
    // The material goes while the tween still has its whole 0.5 s to run. The loop below has no
    // expectation: it passes if the frames run without a crash.
    lost.reset();
    for (int i = 0; i < 40; ++i) world.Frame(1.0f / 60.0f);
}

TEST(RenderLookTest, AnOutlinesSwitchBlinksTheWholeFigure) {
    World world;
    MakeCamera(world, {0, 0, -5}, Quat::Identity());
    auto surface = Colour({1, 0, 0, 1});
    auto outline = OutlineMaterial({0, 0, 0, 1}, 0.05f);
    outline->switchColor = {0, 1, 0, 1};
    MakeMesh(world, Mesh::Box(), {}, {surface, outline});
    auto& system = world.System<RenderSystem>();
    outline->SetFloat("_Switch", 0.5f);
    DrawList list = system.BuildDrawList();
    // Red mixed halfway with green gives {0.5, 0.5, 0}, and the black outline gives {0, 0.5, 0}.
    // The surface has no "_Switch" and no green of its own here: both the amount and the colour
    // come from the outline beside it.
    EXPECT_EQ(list.cameras[0].opaque.at(0).color, (Rgba{0.5f, 0.5f, 0, 1}));
    EXPECT_EQ(list.cameras[0].outlines.at(0).color, (Rgba{0, 0.5f, 0, 1}));
    outline->SetFloat("_Switch", 0.0f);
    list = system.BuildDrawList();
    EXPECT_EQ(list.cameras[0].opaque.at(0).color, (Rgba{1, 0, 0, 1}));
}

TEST(RenderLookTest, SamplesPerPixelAreOneTwoFourOrEight) {
    World world;
    auto& system = world.System<RenderSystem>();
    EXPECT_EQ(system.Samples(), 4);
    // One system takes all four refusals in turn, and the check after the loop shows that none of
    // them disturbed the count of four it started with.
    for (const int bad : {0, 3, 16, -4}) EXPECT_THROW(system.SetSamples(bad), std::invalid_argument) << bad;
    EXPECT_EQ(system.Samples(), 4);
    system.SetSamples(8);
    EXPECT_EQ(system.Samples(), 8);
}

// --- the shadow map, headless ---

TEST(RenderLookTest, ShadowMapIsFittedToTheViewAndTakesTheCasters) {
    World world;
    // From 10 up and 10 back, a pitch of 45 degrees looks straight at the origin, where the
    // casters stand.
    MakeCamera(world, {0, 10, -10}, Quat::Euler(45, 0, 0));
    DirectionalLight& light = MakeLight(world, Vec3{0.3f, -1, 0.2f}.Normalized());
    MakeMesh(world, Mesh::Plane({20, 20}), {}, {Colour({0, 1, 0, 1})});
    MeshRenderer& box = MakeMesh(world, Mesh::Box(), {1, 1, 2}, {Colour({1, 0, 0, 1})});
    MeshRenderer& glass = MakeMesh(world, Mesh::Box(), {-1, 1, 2}, {Colour({1, 1, 1, 0.5f})});
    MeshRenderer& far = MakeMesh(world, Mesh::Box(), {0, 1, 400}, {Colour({1, 0, 0, 1})}); // past shadowDistance
    auto& system = world.System<RenderSystem>();

    DrawShadow shadow = system.BuildDrawList().shadow;
    ASSERT_TRUE(shadow.enabled);
    EXPECT_EQ(shadow.strength, light.shadowStrength);
    EXPECT_EQ(shadow.casters.size(), 2u); // the plane and the opaque box; not the glass, not the far box
    // The box's corners and two points on the ground must lie strictly between -1 and 1 on each
    // axis of the light's clip space; a point outside that range would have no place in the map.
    for (const Vec3& p : {box.WorldBounds().Min(), box.WorldBounds().Max(), Vec3{0, 0, 0}, Vec3{4, 0, 6}}) {
        const Vec3 c = shadow.viewProjection.MultiplyPoint(p);
        EXPECT_LT(std::fabs(c.x), 1.0f);
        EXPECT_LT(std::fabs(c.y), 1.0f);
        EXPECT_LT(std::fabs(c.z), 1.0f);
    }
    EXPECT_GT(shadow.texelSize, 0.0f);
    EXPECT_LT(shadow.texelSize, 0.05f); // the view near the ground, not the whole frustum
    (void)glass;
    (void)far;

    box.castShadows = false;
    EXPECT_EQ(system.BuildDrawList().shadow.casters.size(), 1u);
    // Zero strength switches the whole shadow off, though the plane still casts.
    light.shadowStrength = 0.0f;
    EXPECT_FALSE(system.BuildDrawList().shadow.enabled);
}

// --- pixels ---

class LookOffscreenTest : public QuorvaneTest::OffscreenRenderTest {
protected:
    // The pixel where a world point shows (rows of the image run from the top).
    std::array<int, 3> AtWorld(const FrameImage& image, const Camera& camera, const Vec3& p) const {
        const Vec3 s = camera.WorldToScreenPoint(p);
        // Screen y counts from the bottom and image rows from the top, hence the flip: in an image
        // 160 high, y 80.5 becomes row 160 - 1 - 80 = 79. The casts drop the fraction, which picks
        // the pixel that contains the point.
        return At(image, static_cast<int>(s.x), image.height - 1 - static_cast<int>(s.y));
    }
    static int Sum(const std::array<int, 3>& p) { return p[0] + p[1] + p[2]; }

    FrameImage Draw() {
        world.Frame(0.02f);
        return system->ReadFrame();
    }
};

struct ShadowCase {
    const char* what;
    float strength;
    bool boxCasts;
    bool groundReceives;
    bool dark;
};

// Takes WithParamInterface rather than TestWithParam, because the latter would bring in
// testing::Test a second time beside the fixture's own.
class ShadowPixelTest : public LookOffscreenTest, public testing::WithParamInterface<ShadowCase> {};

TEST_P(ShadowPixelTest, ABoxAboveAPlaneLitFromAboveDarkensThePlaneUnderItOnly) {
    const ShadowCase& c = GetParam();
    Camera& camera = MakeCamera(world, {0, 6, -6}, Quat::Euler(45, 0, 0));
    DirectionalLight& light = MakeLight(world, {0, -1, 0});
    light.shadowStrength = c.strength;
    MeshRenderer& ground = MakeMesh(world, Mesh::Plane({12, 12}), {}, {Colour({0.8f, 0.8f, 0.8f, 1})});
    ground.receiveShadows = c.groundReceives;
    // The box hangs from y 1 to 2, so the camera sees the ground beneath it: at that height the
    // sight line to the origin passes at z -1 to -2, in front of the box's -0.5 to 0.5.
    MeshRenderer& box = MakeMesh(world, Mesh::Box(), {0, 1.5f, 0}, {Colour({1, 0, 0, 1})});
    box.castShadows = c.boxCasts;
    const FrameImage frame = Draw();
    const auto under = AtWorld(frame, camera, {0, 0, 0});
    const auto away = AtWorld(frame, camera, {2.5f, 0, 0});
    const auto awayOther = AtWorld(frame, camera, {-2.5f, 0, 1.5f});
    // At full light a grey of 0.8 is 204 per channel, 612 in sum, so 500 leaves some room.
    EXPECT_GT(Sum(away), 500); // the lit ground
    EXPECT_EQ(away, awayOther);  // away from the box, the ground is evenly lit
    if (c.dark) {
        EXPECT_LT(Sum(under), Sum(away) - 200) << "no shadow under the box";
    } else {
        EXPECT_EQ(under, away) << "a shadow where there should be none";
    }
}

// The first row has strength, a casting box and a receiving ground; each other row takes away one
// of them, and any one missing must leave no trace. The lambda makes the test name from the row's
// text, so the texts must differ.
INSTANTIATE_TEST_SUITE_P(RenderLookTest, ShadowPixelTest,
                         testing::Values(ShadowCase{"shadow", 0.8f, true, true, true},
                                         ShadowCase{"noStrength", 0.0f, true, true, false},
                                         ShadowCase{"boxDoesNotCast", 0.8f, false, true, false},
                                         ShadowCase{"groundDoesNotReceive", 0.8f, true, false, false}),
                         [](const auto& param) { return std::string(param.param.what); });

TEST_F(LookOffscreenTest, MultisamplingBlendsTheEdgesOfAQuad) {
    MakeCamera(world, {0, 0, -5}, Quat::Identity()).clearColor = {0, 0, 0, 1};
    auto white = Colour({1, 1, 1, 1});
    // Unlit, so that the face is pure white and grey pixels can come from the edges alone.
    white->lit = false;
    MeshRenderer& quad = MakeMesh(world, Mesh::Box({2, 2, 0.1f}), {}, {white});
    quad.GetTransform().SetLocalRotation(Quat::Euler(0, 0, 27)); // slanted edges cross pixels
    // Counts pixels whose red is clearly neither black nor white. With four samples a partly
    // covered pixel is near 64, 128 or 191, all inside the range.
    const auto between = [](const FrameImage& f) {
        int n = 0;
        for (int y = 0; y < f.height; ++y) {
            for (int x = 0; x < f.width; ++x) {
                const int v = f.Pixel(x, y)[0];
                if (v > 20 && v < 235) ++n;
            }
        }
        return n;
    };
    EXPECT_EQ(system->Samples(), 4);
    const int blended = between(Draw());
    EXPECT_GT(blended, 40) << "edge pixels should mix the quad with the clear colour";
    system->SetSamples(1);
    EXPECT_EQ(between(Draw()), 0); // one sample: every pixel is one or the other
}

TEST_F(LookOffscreenTest, AnOutlineAtIndexOneRingsAnyMeshAndGoesWithItsMaterial) {
    // A plain primitive: its tangent channel holds texture tangents, not smoothed normals.
    Camera& camera = MakeCamera(world, {0, 0, -5}, Quat::Identity());
    camera.clearColor = {0, 0, 1, 1};
    MakeLight(world, {0, 0, 1});
    MeshRenderer& box = MakeMesh(world, Mesh::Box(), {}, {Colour({1, 0, 0, 1})});
    box.GetTransform().SetLocalRotation(Quat::Euler(0, 0, 10));
    const auto green = [](const FrameImage& f) {
        int n = 0;
        for (int y = 0; y < f.height; ++y) {
            for (int x = 0; x < f.width; ++x) {
                const std::uint8_t* p = f.Pixel(x, y);
                if (p[1] > 200 && p[0] < 40 && p[2] < 40) ++n;
            }
        }
        return n;
    };
    // Just outside each side of the silhouette, on the two axes through the centre.
    const auto ringed = [&](const FrameImage& f) {
        int sides = 0;
        for (const Vec3& d : {Vec3{1, 0, 0}, Vec3{-1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, -1, 0}}) {
            // The unit box ends 0.5 from its centre, so 0.58 is just outside it and well within
            // the outline's 0.3. The directions turn with the box; the front face's z can be added
            // afterwards because the turn is about z.
            const Vec3 p = box.GetTransform().Rotation() * (d * 0.58f) + Vec3{0, 0, -0.5f};
            const auto c = AtWorld(f, camera, p);
            if (c[1] > 200 && c[0] < 40) ++sides;
        }
        return sides;
    };
    const FrameImage plain = Draw();
    EXPECT_EQ(green(plain), 0);
    box.InsertSharedMaterial(1, OutlineMaterial({0, 1, 0, 1}, 0.3f));
    const FrameImage outlined = Draw();
    EXPECT_GT(green(outlined), 100);
    EXPECT_EQ(ringed(outlined), 4) << "the outline must close round every side";
    EXPECT_GT(AtWorld(outlined, camera, {0, 0, -0.5f})[0], 200); // the box still in front of it
    ASSERT_TRUE(box.RemoveSharedMaterial(1));
    // Compared byte for byte: the world has moved on two frames, but nothing in the scene depends
    // on time.
    EXPECT_EQ(Draw().rgba, plain.rgba);
}

// A box drawn in part over a blue wall keeps the share of its pixels that its coverage says, in
// the fixed pattern, and the wall shows through the rest; its outline, drawn through the same
// pattern, never shows in the gaps.
TEST_F(LookOffscreenTest, ARendererDrawnInPartLetsWhatIsBehindShowThroughTheRestOfItsPixels) {
    Camera& camera = MakeCamera(world, {0, 0, -5}, Quat::Identity());
    camera.clearColor = {0, 0, 0, 1};
    auto flat = [](const Rgba& c) {
        auto m = Colour(c);
        m->lit = false;
        return m;
    };
    MakeMesh(world, Mesh::Box({20, 20, 0.1f}), {0, 0, 3}, {flat({0, 0, 1, 1})});
    MeshRenderer& box = MakeMesh(world, Mesh::Box({2, 2, 0.2f}), {}, {flat({1, 0, 0, 1}), OutlineMaterial({0, 1, 0, 1}, 0.2f)});
    // A square of 16x16 pixels inside the box's face: every cell of the 4x4 pattern 16 times.
    const Vec3 c = camera.WorldToScreenPoint({0, 0, -0.1f});
    const auto shares = [&](const FrameImage& f) {
        int red = 0, blue = 0, other = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const auto p = At(f, static_cast<int>(c.x) - 8 + x, f.height - 1 - (static_cast<int>(c.y) - 8 + y));
                if (p[0] > 200 && p[1] < 40 && p[2] < 40) ++red;
                else if (p[2] > 200 && p[0] < 40 && p[1] < 40) ++blue;
                else ++other;
            }
        }
        return std::array<int, 3>{red, blue, other};
    };
    for (const float coverage : {1.0f, 0.5f, 0.3f, 0.0f}) {
        box.coverage = coverage;
        for (const bool batched : {true, false}) {
            system->SetBatching(batched);
            const auto [red, blue, other] = shares(Draw());
            const std::string what = "coverage " + std::to_string(coverage) + (batched ? ", batched" : ", item by item");
            EXPECT_EQ(other, 0) << what << ": neither the outline nor a blend shows in the face";
            EXPECT_NEAR(red / 256.0f, coverage, 1.0f / 16.0f) << what;
            EXPECT_EQ(red + blue, 256) << what;
        }
    }
}

struct SwitchCase {
    const char* what;
    std::size_t index; // the material that carries "_Switch"
    float value;
    bool green;
};

class SwitchPixelTest : public LookOffscreenTest, public testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchPixelTest, SwitchDrawsTheBlinkColour) {
    Camera& camera = MakeCamera(world, {0, 0, -5}, Quat::Identity());
    MakeLight(world, {0, 0, 1});
    auto surface = Colour({1, 0, 0, 1});
    auto outline = OutlineMaterial({0, 0, 0, 1}, 0.05f);
    // The loop runs over copies of the pointers, which still lead to the same two materials.
    for (auto& m : {surface, outline}) m->switchColor = {0, 1, 0, 1};
    MeshRenderer& box = MakeMesh(world, Mesh::Box(), {}, {surface, outline});
    box.GetSharedMaterial(GetParam().index)->SetFloat("_Switch", GetParam().value);
    const auto centre = AtWorld(Draw(), camera, {0, 0, -0.5f});
    if (GetParam().green) {
        EXPECT_GT(centre[1], 200);
        EXPECT_LT(centre[0], 30);
    } else {
        EXPECT_GT(centre[0], 200);
        EXPECT_LT(centre[1], 30);
    }
}

INSTANTIATE_TEST_SUITE_P(RenderLookTest, SwitchPixelTest,
                         testing::Values(SwitchCase{"outlineOn", 1, 1.0f, true}, SwitchCase{"surfaceOn", 0, 1.0f, true},
                                         SwitchCase{"outlineOff", 1, 0.0f, false}),
                         [](const auto& param) { return std::string(param.param.what); });

// Two camera-facing squares, one behind the other, in one mesh: a figure whose surfaces overlap.
std::shared_ptr<Mesh> TwoLayers() {
    auto mesh = std::make_shared<Mesh>();
    for (const float z : {0.0f, 0.5f}) {
        // The number of vertices so far, 0 for the front square and 4 for the back one, shifts the
        // shared index pattern to this square's corners.
        const auto first = static_cast<std::uint32_t>(mesh->vertices.size());
        for (const Vec3& p : {Vec3{-1, -1, z}, Vec3{1, -1, z}, Vec3{1, 1, z}, Vec3{-1, 1, z}}) {
            mesh->vertices.push_back(p);
            mesh->normals.push_back({0, 0, -1});
        }
        // Wound so that Cross(b - a, c - a) points at the camera (-z).
        for (const std::uint32_t i : {0u, 2u, 1u, 0u, 3u, 2u}) mesh->indices.push_back(first + i);
    }
    // Both are derived from arrays filled by hand, so they have to be computed after the last
    // vertex is in.
    mesh->RecalculateTangents();
    mesh->RecalculateBounds();
    return mesh;
}

TEST_F(LookOffscreenTest, ATransparentMaterialAtHalfAlphaBlendsOnceOverWhatIsBehind) {
    Camera& camera = MakeCamera(world, {0, 0, -5}, Quat::Identity());
    camera.clearColor = {0, 0, 1, 1};
    auto fade = Colour({1, 0, 0, 0.5f});
    fade->lit = false;
    fade->transparent = true;
    MakeMesh(world, TwoLayers(), {}, {fade});
    const auto centre = AtWorld(Draw(), camera, {0, 0, 0});
    // Half red over blue, drawn once: the layer behind does not show through the front one.
    EXPECT_NEAR(centre[0], 128, 6);
    // If both squares had blended, blue would be down to a quarter, about 64, and red up to about
    // 191.
    EXPECT_NEAR(centre[2], 128, 6);
    EXPECT_LT(centre[1], 10);
}

} // namespace
