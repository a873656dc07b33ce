// The back end's batching (draws of one mesh in one instanced call, what cannot reach the view left
// out) must not change a pixel: each scene here is drawn twice from one state of the world, item by
// item and batched, and the two pictures are compared byte for byte. The scenes are the cases where
// order or culling could show (a renderer's two surfaces over one mesh, a fading outline among
// solid ones, renderers drawn in part, figures cut by the edge of the view or behind the eye, a
// squashed box), the game's hub and a crowd of the game's armed figures. Set
// QUORVANE_BATCHING_PNG_DIR to keep the pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "App/CommandLine.h"
#include "App/Game.h"
#include "View/Characters/CharacterSkin.h"
#include "View/Characters/EnemyCharacter.h"
#include "View/Pool/Vfx.h"
#include "View/Weapons/Weapon.h"
#include "engine/core/World.h"
#include "engine/render/Render.h"
#include "support/ContentWorld.h"
#include "support/OffscreenRender.h"
#include "game/HubFixture.h"

using namespace engine;

namespace {

struct Pictures {
    FrameImage itemByItem;
    FrameImage batched;
};

// The scene as it stands, drawn both ways (batched last, as the system was found).
Pictures DrawBothWays(RenderSystem& render) {
    Pictures out;
    render.SetBatching(false);
    render.DrawNow();
    out.itemByItem = render.ReadFrame();
    render.SetBatching(true);
    render.DrawNow();
    out.batched = render.ReadFrame();
    return out;
}

void Keep(const Pictures& p, const std::string& name) {
    const char* dir = std::getenv("QUORVANE_BATCHING_PNG_DIR");
    if (!dir) return;
    WritePng(p.itemByItem, std::filesystem::path(dir) / (name + "-item-by-item.png"));
    WritePng(p.batched, std::filesystem::path(dir) / (name + "-batched.png"));
}

// Byte for byte, with the number of differing bytes and the largest difference when they differ.
void ExpectSamePicture(const Pictures& p, const std::string& name) {
    Keep(p, name);
    ASSERT_EQ(p.itemByItem.width, p.batched.width);
    ASSERT_EQ(p.itemByItem.height, p.batched.height);
    ASSERT_EQ(p.itemByItem.rgba.size(), p.batched.rgba.size());
    std::size_t differing = 0;
    int largest = 0;
    for (std::size_t i = 0; i < p.batched.rgba.size(); ++i) {
        const int d = std::abs(int{p.itemByItem.rgba[i]} - int{p.batched.rgba[i]});
        if (d == 0) continue;
        ++differing;
        largest = std::max(largest, d);
    }
    EXPECT_EQ(differing, 0u) << name << ": " << differing << " bytes differ, by up to " << largest;
}

MaterialPtr Look(const Rgba& color, bool lit = true) {
    auto m = std::make_shared<Material>(color);
    m->lit = lit;
    return m;
}

MaterialPtr Outline(const Rgba& color, float width) {
    auto m = std::make_shared<Material>();
    m->outlineWidth = width;
    m->outlineColor = color;
    return m;
}

MeshRenderer& Put(World& world, const std::shared_ptr<Mesh>& mesh, const Vec3& position, std::vector<MaterialPtr> materials,
                  const Vec3& scale = Vec3::One()) {
    GameObject& go = world.CreateObject("Part");
    go.GetTransform().SetLocalPosition(position);
    go.GetTransform().SetLocalRotation(Quat::Euler(10, position.x * 20.0f, 0));
    go.GetTransform().SetLocalScale(scale);
    go.AddComponent<MeshFilter>().mesh = mesh;
    MeshRenderer& r = go.AddComponent<MeshRenderer>();
    r.SetSharedMaterials(std::move(materials));
    return r;
}

void LightAndCamera(World& world, const Vec3& eye, const Quat& look) {
    QuorvaneTest::AddCameraAndSun(world, eye, look, Quat::Euler(50, -30, 0)).camera.isMain = true;
    QuorvaneTest::DrawnGround(world, 30.0f, {0.4f, 0.7f, 0.3f});
}

struct SmallScene {
    const char* name;
    std::function<void(World&)> build;
};

class BatchedPicture : public testing::TestWithParam<SmallScene> {};

TEST_P(BatchedPicture, IsTheItemByItemPictureByteForByte) {
    World world;
    auto& render = world.System<RenderSystem>();
    render.SetDrawEachFrame(false);
    const std::string unavailable = QuorvaneTest::StartOffscreen(render, 180, 320);
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    GetParam().build(world);
    world.Frame(1.0f / 60.0f);
    ExpectSamePicture(DrawBothWays(render), GetParam().name);
}

const auto kBox = Mesh::Box();
const auto kSphere = Mesh::Sphere();
const auto kCapsule = Mesh::Capsule(0.3f, 1.2f);

INSTANTIATE_TEST_SUITE_P(
    Scenes, BatchedPicture,
    testing::Values(
        // One renderer's two surfaces over one mesh: the later wins at one depth, lit or flat, while
        // other meshes come between them in the list.
        SmallScene{"TwoSurfacesOverOneMesh",
                   [](World& w) {
                       LightAndCamera(w, {0, 6, -8}, Quat::Euler(35, 0, 0));
                       for (int i = 0; i < 6; ++i) {
                           const float x = static_cast<float>(i) * 1.4f - 3.5f;
                           Put(w, kBox, {x, 0.5f, 0}, {Look({0.9f, 0.1f, 0.1f}), Look({0.1f, 0.2f, 0.9f}, i % 2 == 0)});
                           Put(w, kSphere, {x, 1.4f, 0.5f}, {Look({0.9f, 0.9f, 0.2f}, false), Look({0.2f, 0.9f, 0.2f})});
                           Put(w, kBox, {x, 0.5f, 2.0f}, {Look({0.5f, 0.5f, 0.5f}), Outline({0, 0, 0, 1}, 0.04f)});
                       }
                   }},
        // A fading outline between solid ones of the same mesh keeps its place in the outline pass.
        SmallScene{"FadingOutlineAmongSolidOnes",
                   [](World& w) {
                       LightAndCamera(w, {0, 5, -6}, Quat::Euler(35, 0, 0));
                       for (int i = 0; i < 7; ++i) {
                           const float x = static_cast<float>(i) * 0.8f - 2.4f;
                           const Rgba edge = i == 3 ? Rgba{1, 1, 1, 0.4f} : Rgba{0, 0, 0, 1};
                           Put(w, kCapsule, {x, 0.6f, static_cast<float>(i % 2) * 0.5f},
                               {Look({0.8f, 0.5f, 0.2f}), Outline(edge, 0.12f)});
                       }
                   }},
        // Parts cut by every edge of the view, one straddling the near plane, one behind the eye and
        // one beyond the far plane's reach: culling keeps what shows and drops only the unseen.
        SmallScene{"PartsAtTheEdgesOfTheView",
                   [](World& w) {
                       LightAndCamera(w, {0, 3, -6}, Quat::Euler(20, 0, 0));
                       const Vec3 places[] = {{-3.4f, 1, 0}, {3.4f, 1, 0}, {0, 4.7f, 0}, {0, 0.2f, -3.6f}, {0.9f, 3, -5.6f},
                                              {0, 3, -7.5f}, {1, 1, 3}};
                       for (const Vec3& p : places) {
                           Put(w, kSphere, p, {Look({0.9f, 0.3f, 0.6f}), Outline({0.1f, 0.1f, 0.1f, 1}, 0.1f)}, {1.5f, 1.5f, 1.5f});
                       }
                   }},
        // Renderers drawn in part (trees the player walks behind) among whole ones of the same
        // meshes: their surfaces and outlines through the screen pattern, in their own passes.
        SmallScene{"PartlyDrawnAmongWholeOnes",
                   [](World& w) {
                       LightAndCamera(w, {0, 5, -6}, Quat::Euler(35, 0, 0));
                       for (int i = 0; i < 6; ++i) {
                           const float x = static_cast<float>(i) * 1.1f - 2.8f;
                           Put(w, kSphere, {x, 0.8f, 1.5f}, {Look({0.2f, 0.4f, 0.9f}), Outline({0, 0, 0, 1}, 0.06f)});
                           MeshRenderer& front = Put(w, kBox, {x, 0.6f, 0}, {Look({0.8f, 0.5f, 0.2f}), Outline({0, 0, 0, 1}, 0.05f)});
                           front.coverage = i % 3 == 0 ? 1.0f : 0.25f * static_cast<float>(i % 3) + 0.1f;
                       }
                   }},
        // Non-uniform scale: normals through the inverse transpose, outlines grown in world units.
        SmallScene{"SquashedAndStretched", [](World& w) {
                       LightAndCamera(w, {0, 4, -6}, Quat::Euler(30, 0, 0));
                       Put(w, kBox, {-1.2f, 0.5f, 0}, {Look({0.3f, 0.6f, 0.9f}), Outline({0, 0, 0, 1}, 0.05f)}, {2.5f, 0.4f, 1});
                       Put(w, kSphere, {1.2f, 0.8f, 0}, {Look({0.9f, 0.6f, 0.3f}), Outline({0, 0, 0, 1}, 0.05f)}, {0.6f, 1.8f, 0.9f});
                   }}),
    [](const testing::TestParamInfo<SmallScene>& scene) { return std::string(scene.param.name); });

// The game's own hub, as the game draws it at the phone size.
using BatchedHubPicture = QuorvaneTest::HubFixture;

TEST_F(BatchedHubPicture, IsTheItemByItemPicture) {
    options.seed.reset();
    options.screenshotFile = (dir / "unused.png").string();
    options.screen = Quorvane::App::ScreenSize{540, 960};
    LaunchGame();
    if (IsSkipped()) return;
    Frames(5);
    ExpectSamePicture(DrawBothWays(game->World().System<RenderSystem>()), "hub");
}

// A hundred of the game's figures, the enemy kinds mixed and armed, in the first chapter under the
// game's camera, animated for half a second, with looping effects among them.
TEST(BatchedPicture, OfAHundredArmedFiguresIsTheItemByItemPicture) {
    const auto content = QuorvaneTest::ShippedContent();
    World world;
    QuorvaneTest::UseGameLayers(world);
    auto& render = world.System<RenderSystem>();
    render.SetDrawEachFrame(false);
    const std::string unavailable = QuorvaneTest::StartOffscreen(render, 540, 960);
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    world.Instantiate(*content->LoadTemplate("templates/chapters/Chapter0.json"));
    Camera& camera = QuorvaneTest::AddCameraAndSun(world, {0, 21, -9.5f}, Quat::Euler(55, 0, 0), Quat::Euler(52, -35, 0)).camera;
    camera.fieldOfView = 50;
    camera.isMain = true;
    const char* const kinds[5][2] = {{"EnemyMelee", "Sword"}, {"EnemyRange", "Bow"}, {"EnemyBig", "Axe"},
                                     {"EnemyBoss1", "Staff"}, {"EnemyBoss2", "Sword"}};
    std::vector<Quorvane::View::Characters::CharacterSkin*> skins;
    for (int i = 0; i < 100; ++i) {
        const auto& kind = kinds[i % 5];
        GameObject& holder = world.CreateObject(kind[0]);
        holder.GetTransform().SetPosition({static_cast<float>(i % 10) * 1.35f - 6.1f, 0, static_cast<float>(i / 10) * 1.7f - 3.5f});
        holder.GetTransform().SetRotation(Quat::Euler(0, static_cast<float>(i * 41 % 360), 0));
        auto& character = holder.AddComponent<Quorvane::View::Characters::EnemyCharacter>();
        character.SetSkin(*content->LoadTemplate(std::string("templates/figures/") + kind[0] + ".json")
                               ->GetComponent<Quorvane::View::Characters::CharacterSkin>());
        character.SetWeapon(*content->LoadTemplate(std::string("templates/weapons/") + kind[1] + ".json")
                                 ->GetComponent<Quorvane::View::Weapons::Weapon>());
        skins.push_back(character.Skin());
    }
    for (const char* vfx : {"Fire", "Dust"}) {
        world.Instantiate(*content->LoadTemplate(std::string("templates/vfx/") + vfx + ".json"), Vec3{1, 0.2f, 3}, Quat::Identity());
    }
    for (std::size_t i = 0; i < skins.size(); ++i) {
        if (i % 2 == 0) skins[i]->Animation()->SetVelocity({0, 0, 3.5f});
    }
    for (int i = 0; i < 30; ++i) world.Frame(1.0f / 60.0f);
    ExpectSamePicture(DrawBothWays(render), "figures");
}

} // namespace
