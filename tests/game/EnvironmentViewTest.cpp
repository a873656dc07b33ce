/*
 * Builds a small environment and chapter from templates written to a scratch directory and checks
 * how EnvironmentView puts them together. The fixture registers the types, writes the template
 * files and opens a store on them; MakeEnvironment then instances the environment and hands it a
 * chapter prefab through Setup. From there the tests read the placed chapter, its marks, spawn
 * points and upgrade views, build its navigation data and clear the effect pools. Frames are run
 * only where a destroyed object has to disappear.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/ScratchDir.h"
#include "View/Battle/ChapterView.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Environment/EnvironmentView.h"
#include "View/Environment/GameplayCamera.h"
#include "View/Environment/Merchant.h"
#include "View/Pool/Vfx.h"
#include "View/Pool/VfxManager.h"
#include "engine/content/Content.h"
#include "engine/core/StaticGeometry.h"
#include "engine/core/World.h"
#include "engine/navigation/Navigation.h"

using namespace Quorvane::View;
using engine::Quat;
using engine::Vec3;

namespace {

// A flat square of scenery for the navigation build.
class Ground : public engine::Component, public engine::IStaticGeometry {
public:
    // Distance from the centre to each side: 10 gives a square of 20 by 20.
    float half = 10.0f;
    bool IsStaticGeometry() const override { return IsActiveAndEnabled(); }
    // Two triangles that share the diagonal from a to c, in world coordinates. Both are wound so
    // that (d - a) x (c - a) points up; the reverse order would give a floor that faces down.
    void AppendWorldTriangles(engine::TriangleSoup& out) const override {
        const auto& t = GetTransform();
        const Vec3 a = t.TransformPoint({-half, 0, -half}), b = t.TransformPoint({half, 0, -half});
        const Vec3 c = t.TransformPoint({half, 0, half}), d = t.TransformPoint({-half, 0, half});
        out.AddTriangle(a, d, c);
        out.AddTriangle(a, c, b);
    }
    static void Describe(engine::TypeBuilder<Ground>& t) {
        // The chapter template refers to the component by this exact name.
        t.Name("EnvironmentViewTest.Ground").Field("half", &Ground::half);
    }
};

// The root stands at x = 100 and the chapter's root at z = 50, so a local position mistaken for a
// world one shows up at once. The player is turned by 90 degrees, unlike its mark in the chapter.
constexpr const char* kEnvironment = R"({"kind": "template", "root": {
  "name": "Environment", "position": [100, 0, 0],
  "components": [{"type": "EnvironmentView", "fields": {"player": "Player", "chapterRoot": "ChapterRoot",
                  "weaponsMerchant": "WeaponsMerchant", "playerMerchant": "PlayerMerchant"}}],
  "children": [
    {"name": "ChapterRoot", "position": [0, 0, 50]},
    {"name": "Player", "rotation": {"euler": [0, 90, 0]}, "components": [{"type": "PlayerCharacter"}]},
    {"name": "WeaponsMerchant", "components": [{"type": "Merchant"}]},
    {"name": "PlayerMerchant", "components": [{"type": "Merchant"}]}]}})";

// Without the surface only the reference to it is left out; the Ground child keeps its component.
// The bare chapter thus shows that the view goes by the field and does not search the children.
// Spawn point B is listed before A, against the order of the children, and the second upgrade view
// starts inactive.
std::string Chapter(bool withSurface) {
    const std::string surface = withSurface ? R"(, "navigationSurface": "Ground")" : "";
    return R"({"kind": "template", "root": {
  "name": "Chapter",
  "components": [{"type": "ChapterView", "fields": {
      "spawnPoints": ["Spawns/B", "Spawns/A"], "enemiesRoot": "Enemies",
      "playerTransformPos": "Marks/Player", "playerMerchantTransformPos": "Marks/PlayerMerchant",
      "weaponMerchantTransformPos": "Marks/WeaponMerchant",
      "upgradeViews": ["Decor/One", "Decor/Two"])" + surface + R"(}}],
  "children": [
    {"name": "Spawns", "children": [
      {"name": "A", "components": [{"type": "SpawnPoint", "fields": {"id": "A"}}]},
      {"name": "B", "components": [{"type": "SpawnPoint", "fields": {"id": "B"}}]}]},
    {"name": "Enemies"},
    {"name": "Marks", "children": [
      {"name": "Player", "position": [1, 0, 2], "rotation": {"euler": [0, 180, 0]}},
      {"name": "PlayerMerchant", "position": [-5, 0, -3], "rotation": {"euler": [0, 45, 0]}},
      {"name": "WeaponMerchant", "position": [5, 0, -3], "rotation": {"euler": [0, -45, 0]}}]},
    {"name": "Decor", "children": [{"name": "One"}, {"name": "Two", "active": false}]},
    {"name": "Ground", "components": [{"type": "NavMeshSurface"}, {"type": "EnvironmentViewTest.Ground"}]}]}})";
}

void ExpectNear(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
}

// Compared by the angle between them, since q and -q are the same rotation although their
// components differ.
void ExpectSameRotation(const Quat& a, const Quat& b) { EXPECT_LT(engine::Angle(a, b), 0.01f); }

class EnvironmentViewTest : public ::testing::Test {
protected:
    // The types are registered before a template that names them is loaded, and the files are
    // written before the store is opened on their directory.
    void SetUp() override {
        engine::RegisterNavigationTypes();
        engine::RegisterType<Environment::EnvironmentView>();
        engine::RegisterType<Environment::Merchant>();
        engine::RegisterType<Environment::GameplayCamera>();
        engine::RegisterType<Battle::ChapterView>();
        engine::RegisterType<Battle::SpawnPoint>();
        engine::RegisterType<Battle::EnvironmentSeller>();
        engine::RegisterType<Characters::PlayerCharacter>();
        engine::RegisterType<Pool::Vfx>();
        engine::RegisterType<Pool::VfxManager>();
        engine::RegisterType<Ground>();
        QuorvaneTest::WriteText(dir.path / "templates/Environment.json", kEnvironment);
        QuorvaneTest::WriteText(dir.path / "templates/Chapter.json", Chapter(true));
        QuorvaneTest::WriteText(dir.path / "templates/Bare.json", Chapter(false));
        store = std::make_unique<engine::ContentStore>(dir.path);
    }

    engine::Prefab<Battle::ChapterView> ChapterPrefab(const std::string& path) {
        return {store->LoadTemplate(path), path};
    }
    // No frame is run after Setup, so the tests see what Setup itself has done.
    Environment::EnvironmentView& MakeEnvironment(const std::string& chapter = "templates/Chapter.json") {
        auto& view = *world.Instantiate(*store->LoadTemplate("templates/Environment.json"))
                          .GetComponent<Environment::EnvironmentView>();
        view.Setup(ChapterPrefab(chapter));
        return view;
    }

    // Declared first and so destroyed last: the directory outlives the store, and the world,
    // declared last, goes before both.
    QuorvaneTest::ScratchDir dir{"views"};
    std::unique_ptr<engine::ContentStore> store;
    engine::World world;
};

TEST_F(EnvironmentViewTest, SetupPlacesTheChapterUnderItsRootAndTheCharactersOnTheirMarks) {
    Environment::EnvironmentView& view = MakeEnvironment();
    ASSERT_NE(view.ChapterView(), nullptr);
    EXPECT_EQ(view.ChapterView()->GetTransform().Parent()->GetGameObject().Name(), "ChapterRoot");
    EXPECT_TRUE(view.Player()->IsSetUp());

    const Battle::ChapterView& chapter = *view.ChapterView();
    // The offsets add up: x = 100 + 0 + 1 and z = 0 + 50 + 2.
    ExpectNear(chapter.PlayerPos(), {101, 0, 52});
    ExpectNear(view.Player()->GetTransform().Position(), chapter.PlayerPos());
    // The player takes only the position of its mark. The mark is turned by 180 degrees, but the
    // player keeps the 90 of its own template; the merchants below take both position and
    // rotation.
    ExpectSameRotation(view.Player()->GetTransform().Rotation(), Quat::Euler(0, 90, 0));

    struct Case {
        Environment::Merchant* merchant;
        engine::Transform* mark;
    };
    for (const Case& c : {Case{view.WeaponsMerchant(), chapter.WeaponMerchantPos().Get()},
                          Case{view.PlayerMerchant(), chapter.PlayerMerchantPos().Get()}}) {
        ASSERT_NE(c.merchant, nullptr);
        ExpectNear(c.merchant->GetTransform().Position(), c.mark->Position());
        ExpectSameRotation(c.merchant->GetTransform().Rotation(), c.mark->Rotation());
    }
    ASSERT_EQ(view.SpawnPoints().size(), 2u);
    EXPECT_EQ(view.SpawnPoints()[0]->Id(), "B") << "authoring order";
    EXPECT_EQ(chapter.EnemiesRoot()->GetGameObject().Name(), "Enemies");
}

TEST_F(EnvironmentViewTest, CharactersGoBackToTheirMarksWhenPlacedAgain) {
    Environment::EnvironmentView& view = MakeEnvironment();
    // Moves the player and turns a merchant, so that placing them again has both a position and a
    // rotation to restore.
    view.Player()->GetTransform().SetPosition({0, 0, 0});
    view.WeaponsMerchant()->GetTransform().SetRotation(Quat::Identity());
    view.SetCharactersPoses();
    ExpectNear(view.Player()->GetTransform().Position(), view.ChapterView()->PlayerPos());
    ExpectSameRotation(view.WeaponsMerchant()->GetTransform().Rotation(),
                       view.ChapterView()->WeaponMerchantPos()->Rotation());
}

TEST_F(EnvironmentViewTest, GenerateSurfaceBuildsTheChaptersNavigationData) {
    Environment::EnvironmentView& view = MakeEnvironment();
    engine::NavMeshSurface* surface = view.ChapterView()->NavigationSurface();
    ASSERT_NE(surface, nullptr);
    // Setup only places the surface; it holds no polygons until GenerateSurface builds it.
    EXPECT_EQ(surface->PolygonCount(), 0);
    view.GenerateSurface();
    EXPECT_GT(surface->PolygonCount(), 0);
    EXPECT_TRUE(surface->IsActive());
}

TEST_F(EnvironmentViewTest, AChapterWithoutASurfaceHasNothingToBuild) {
    Environment::EnvironmentView& view = MakeEnvironment("templates/Bare.json");
    EXPECT_EQ(view.ChapterView()->NavigationSurface(), nullptr);
    EXPECT_NO_THROW(view.GenerateSurface());
}

TEST_F(EnvironmentViewTest, UpgradeViewsAreHiddenForBattlesAndShownAfter) {
    Environment::EnvironmentView& view = MakeEnvironment();
    const auto& views = view.ChapterView()->UpgradeViews();
    ASSERT_EQ(views.size(), 2u);
    // One view starts active and the other inactive. Both end up hidden and later both shown, so
    // the call sets the state and does not bring back an earlier one.
    view.ChapterView()->EnableUpgradeViews(false);
    EXPECT_FALSE(views[0]->ActiveSelf());
    EXPECT_FALSE(views[1]->ActiveSelf());
    view.ChapterView()->EnableUpgradeViews(true);
    EXPECT_TRUE(views[0]->ActiveSelf());
    EXPECT_TRUE(views[1]->ActiveSelf());
}

TEST_F(EnvironmentViewTest, ClearEmptiesThePoolsAndIsHarmlessWithoutThem) {
    Environment::EnvironmentView& view = MakeEnvironment();
    EXPECT_NO_THROW(view.Clear()) << "no managers in the scene";

    Pool::VfxManager& effects = world.CreateObject("Effects").AddComponent<Pool::VfxManager>();
    EXPECT_NO_THROW(view.Clear()) << "a manager with empty pools";
    // The prefab stands outside the world and is owned by the test, so clearing the pools cannot
    // remove it.
    auto fx = std::make_unique<engine::GameObject>("Fx");
    Pool::Vfx& prefab = fx->AddComponent<Pool::Vfx>();
    // A Ref can tell later that its object is gone. The active list is checked right after Clear,
    // the object itself only after a frame has carried out the destruction.
    engine::Ref<Pool::Vfx> shown(&effects.Create(prefab, {1, 0, 0}));
    view.Clear();
    EXPECT_TRUE(effects.GetPool().Active().empty());
    world.Frame(1.0f / 60.0f);
    EXPECT_TRUE(shown.IsMissing());
}

TEST_F(EnvironmentViewTest, TheGameplayCameraIsTheOneMarkedLastWhileItLives) {
    auto& first = world.CreateObject("Camera").AddComponent<Environment::GameplayCamera>();
    EXPECT_EQ(Environment::GameplayCamera::Instance(), &first);
    world.Destroy(first.GetGameObject());
    // The frame completes the destruction; after it the instance has to read as null and not point
    // at the dead camera.
    world.Frame(1.0f / 60.0f);
    EXPECT_EQ(Environment::GameplayCamera::Instance(), nullptr);
}

} // namespace
