/*
 * Tests how pooled scene objects are handed out, taken back and reused, and how the ids that key
 * the pools are kept well formed and unique across content templates. The pool tests build
 * templates outside the world, ask a pool or one of its managers for instances, mark them finished
 * and run an update, since a finished instance stays shown until the pool's next update. The
 * content tests copy a fixture folder into a scratch folder, add one bad template and expect the
 * id check after loading to name the file, field and problem. The last test expects the same
 * refusal when the game itself starts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "App/Game.h"
#include "View/Pool/DamageAreasManager.h"
#include "View/Pool/IPoolTarget.h"
#include "View/Pool/Pool.h"
#include "View/Pool/PoolIdCheck.h"
#include "View/Pool/ProjectilesManager.h"
#include "View/Pool/Vfx.h"
#include "View/Pool/VfxManager.h"
#include "engine/core/Reflect.h"
#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "support/ScratchDir.h"
#include "tests/fixtures/config/ConfigFixture.h"
#include "HubFixture.h"

using namespace Quorvane::View::Pool;
using engine::Quat;
using engine::Vec3;

namespace {

// A fixed step lets the tests turn frame counts into game time: 30 frames are half a second.
constexpr float kDt = 1.0f / 60.0f;
// The pool keeps its free instances in a map under this text, so the two ids below stand for two
// separate stacks.
constexpr const char* kFireId = "5b0f8d1e-3a57-4c2e-9a61-2f4d7c8e9b10";
constexpr const char* kHitId = "c3a1e7d2-6b4f-4e8a-8d2c-7f1b9a0e3d54";

// A pooled object that finishes only when told, standing in for a projectile or a damage area.
class Shot : public engine::Component, public IPoolTarget {
public:
    std::string id;
    // Nothing in Shot puts this back to false, so a test must do it before asking for the instance
    // again, or the next pool update would free it once more.
    bool finished = false;
    const std::string& Id() const override { return id; }
    bool IsDestroyed() const override { return finished; }
    static void Describe(engine::TypeBuilder<Shot>& t) { t.Name("PoolTest.Shot").Field("id", &Shot::id); }
};

// A component that is not pooled at all.
class Plain : public engine::Component {
public:
    static void Describe(engine::TypeBuilder<Plain>& t) { t.Name("PoolTest.Plain"); }
};

class PoolTest : public ::testing::Test {
protected:
    // This runs before each test, possibly many times in one process, so registering the same type
    // again has to be harmless.
    void SetUp() override {
        engine::RegisterType<Vfx>();
        engine::RegisterType<VfxManager>();
        engine::RegisterType<ProjectilesManager>();
        engine::RegisterType<DamageAreasManager>();
        engine::RegisterType<Shot>();
        engine::RegisterType<Plain>();
    }

    // The fields go in through the type's reflected reader, as they would from content text. The
    // object's name takes the first four characters of the id, so kFireId gives "Fx5b0f".
    Vfx& MakeVfxTemplate(const std::string& id, float lifeTime, const Quat& rotation = {}) {
        auto& root = templates.emplace_back(std::make_unique<engine::GameObject>("Fx" + id.substr(0, 4)));
        root->GetTransform().SetLocalRotation(rotation);
        Vfx& vfx = root->AddComponent<Vfx>();
        engine::ReadContext ctx;
        engine::TypeOf<Vfx>().ReadFields(engine::Json{{"id", id}, {"lifeTime", lifeTime}}, &vfx, ctx);
        return vfx;
    }
    // The local position is the authored one, which an instance keeps when Create is given no
    // position.
    Shot& MakeShotTemplate(const std::string& id, const Vec3& localPosition = {}) {
        auto& root = templates.emplace_back(std::make_unique<engine::GameObject>("Shot"));
        root->GetTransform().SetLocalPosition(localPosition);
        Shot& shot = root->AddComponent<Shot>();
        shot.id = id;
        return shot;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kDt);
    }

    engine::World world;
    // Owns the templates, which are not part of the world and so are not stepped by Frames.
    // Holding pointers keeps the references returned by the Make functions valid when the vector
    // grows.
    std::vector<std::unique_ptr<engine::GameObject>> templates;
};

TEST_F(PoolTest, NewInstancesGoUnderTheRootAtThePositionWithIdentityRotation) {
    engine::GameObject& root = world.CreateObject("Root");
    // The root is moved off the origin so that world and local positions differ: an instance at
    // world x 4 has local x -6 here, and mixing the two up would fail the test.
    root.GetTransform().SetLocalPosition({10, 0, 0});
    Pool<Shot> pool(root.GetTransform());
    Shot& prefab = MakeShotTemplate(kFireId, {1, 2, 3});
    prefab.GetTransform().SetLocalRotation(Quat::Euler(0, 90, 0));

    Shot& placed = pool.Create(prefab, {4, 5, 6});
    EXPECT_EQ(placed.GetTransform().Parent(), &root.GetTransform());
    EXPECT_EQ(placed.GetTransform().Position(), Vec3(4, 5, 6));
    EXPECT_EQ(placed.GetTransform().Rotation(), Quat::Identity());
    EXPECT_EQ(placed.Id(), kFireId);

    // Without a position the template's own local placement is kept relative to the root, so this
    // one stands at world x 11.
    Shot& asAuthored = pool.Create(prefab);
    EXPECT_EQ(asAuthored.GetTransform().LocalPosition(), Vec3(1, 2, 3));
    EXPECT_EQ(asAuthored.GetTransform().LocalRotation(), prefab.GetTransform().LocalRotation());
    ASSERT_EQ(pool.Active().size(), 2u);
    EXPECT_EQ(pool.Active()[0].Get(), &placed);
    EXPECT_EQ(pool.Active()[1].Get(), &asAuthored);
}

TEST_F(PoolTest, FinishedInstancesAreFreedAtTheNextUpdateAndReusedLastReturnedFirst) {
    Pool<Shot> pool(world.CreateObject("Root").GetTransform());
    Shot& prefab = MakeShotTemplate(kFireId);
    Shot& a = pool.Create(prefab, {1, 0, 0});
    Shot& b = pool.Create(prefab, {2, 0, 0});
    Shot& keep = pool.Create(prefab, {3, 0, 0});
    // Both finish before the same update, which returns them in the order they were created: a
    // first, then b on top of the stack.
    a.finished = b.finished = true;

    EXPECT_TRUE(a.GetGameObject().ActiveSelf()) << "finished but not yet seen by the pool: still shown";
    pool.Update();
    EXPECT_FALSE(a.GetGameObject().ActiveSelf());
    EXPECT_FALSE(b.GetGameObject().ActiveSelf());
    ASSERT_EQ(pool.Active().size(), 1u);
    EXPECT_EQ(pool.Active()[0].Get(), &keep);
    ASSERT_EQ(pool.Pools().at(kFireId).size(), 2u);

    a.finished = b.finished = false;
    // b was pushed last and so comes out first; a follows, and the third instance was never free.
    EXPECT_EQ(&pool.Create(prefab, {7, 0, 0}), &b);
    EXPECT_EQ(&pool.Create(prefab, {8, 0, 0}), &a);
    EXPECT_TRUE(a.GetGameObject().ActiveSelf());
    EXPECT_EQ(a.GetTransform().Position(), Vec3(8, 0, 0));
    EXPECT_TRUE(pool.Pools().at(kFireId).empty()) << "the stack stays in the map once made";
    EXPECT_EQ(pool.Active().size(), 3u);
}

TEST_F(PoolTest, TemplatesWithDifferentIdsNeverShareInstances) {
    Pool<Shot> pool(world.CreateObject("Root").GetTransform());
    Shot& fire = MakeShotTemplate(kFireId);
    Shot& hit = MakeShotTemplate(kHitId);
    // Leaves one free instance under the fire id, which a request for the hit template must not
    // pick up.
    Shot& used = pool.Create(fire);
    used.finished = true;
    pool.Update();

    Shot& fresh = pool.Create(hit);
    EXPECT_NE(&fresh, &used);
    EXPECT_EQ(fresh.Id(), kHitId);
    EXPECT_EQ(pool.Pools().at(kFireId).size(), 1u);
}

TEST_F(PoolTest, ClearDestroysUsedAndFreeInstancesAndTheNextCreateMakesAFreshOne) {
    Pool<Shot> pool(world.CreateObject("Root").GetTransform());
    Shot& prefab = MakeShotTemplate(kFireId);
    // Refs are used because the objects are about to be destroyed: a Ref can still be asked
    // whether its target is gone, where a plain reference would dangle.
    engine::Ref<Shot> used(&pool.Create(prefab));
    engine::Ref<Shot> freed(&pool.Create(prefab));
    freed->finished = true;
    pool.Update();

    // The pool forgets its instances at once, while the objects themselves live until the frame
    // ends. The id's stack stays in the map, empty, or at() would throw.
    pool.Clear();
    EXPECT_TRUE(pool.Active().empty());
    EXPECT_TRUE(pool.Pools().at(kFireId).empty());
    Frames(1); // destruction happens at the end of the frame
    EXPECT_TRUE(used.IsMissing());
    EXPECT_TRUE(freed.IsMissing());

    Shot& fresh = pool.Create(prefab);
    EXPECT_FALSE(fresh.finished);
    EXPECT_EQ(pool.Active().size(), 1u);
}

TEST_F(PoolTest, InstancesDestroyedBehindThePoolsBackAreDroppedNotHandedOut) {
    Pool<Shot> pool(world.CreateObject("Root").GetTransform());
    Shot& prefab = MakeShotTemplate(kFireId);
    Shot& inUse = pool.Create(prefab);
    Shot& free = pool.Create(prefab);
    free.finished = true;
    pool.Update();
    // One instance is destroyed while in use and one while free, so both the active list and the
    // free stack now hold a dead entry.
    world.Destroy(inUse.GetGameObject());
    world.Destroy(free.GetGameObject());
    Frames(1);

    pool.Update();
    EXPECT_TRUE(pool.Active().empty());
    // The free stack held only the dead entry, so Create has to discard it and build a new
    // instance; the size of 0 below shows the entry is gone.
    Shot& fresh = pool.Create(prefab);
    EXPECT_TRUE(fresh.GetGameObject().ActiveSelf());
    EXPECT_EQ(pool.Pools().at(kFireId).size(), 0u);
}

TEST_F(PoolTest, ComponentsThatAreNotPoolTargetsAreRefused) {
    // A pool of the base class accepts any component at compile time, so the refusal has to come
    // at run time, before anything is added to the active list.
    Pool<engine::Component> pool(world.CreateObject("Root").GetTransform());
    auto& root = templates.emplace_back(std::make_unique<engine::GameObject>("Plain"));
    Plain& plain = root->AddComponent<Plain>();
    EXPECT_THROW(pool.Create(plain), std::invalid_argument);
    EXPECT_TRUE(pool.Active().empty());
    EXPECT_EQ(world.Roots().size(), 1u) << "nothing was instantiated";
}

TEST_F(PoolTest, VfxFinishesAfterItsLifetimeAndIsFreedAtTheFollowingManagerUpdate) {
    VfxManager& manager = world.CreateObject("Vfx").AddComponent<VfxManager>();
    Vfx& prefab = MakeVfxTemplate(kFireId, 0.0f);
    Vfx& vfx = manager.Create(prefab, {1, 0, 0});

    Frames(1); // its first update: a lifetime of 0 is over at once
    EXPECT_TRUE(vfx.IsDestroyed());
    // The manager's update in this frame did not yet see the effect finished, so it is shown for
    // one frame more and freed in the next.
    EXPECT_TRUE(vfx.GetGameObject().ActiveSelf());
    Frames(1);
    EXPECT_FALSE(vfx.GetGameObject().ActiveSelf());
    EXPECT_EQ(manager.GetPool().Pools().at(kFireId).size(), 1u);
}

TEST_F(PoolTest, VfxCountsItsLifeInGameTime) {
    VfxManager& manager = world.CreateObject("Vfx").AddComponent<VfxManager>();
    // A life of 0.5 s is 30 frames. After 20 frames the timer is near 0.333 s; after 32 it is
    // about 0.533 s, with two frames to spare for rounding.
    Vfx& vfx = manager.Create(MakeVfxTemplate(kFireId, 0.5f), {});
    Frames(20); // made between frames: its first update comes in the next frame
    EXPECT_FALSE(vfx.IsDestroyed());
    EXPECT_NEAR(vfx.LifeTimer(), 20 * kDt, 1e-4);
    Frames(12);
    EXPECT_TRUE(vfx.IsDestroyed());
}

TEST_F(PoolTest, TwoEffectsFinishingTogetherAreBothReusedTheLastReturnedFirst) {
    VfxManager& manager = world.CreateObject("Vfx").AddComponent<VfxManager>();
    Vfx& prefab = MakeVfxTemplate(kHitId, 0.0f);
    Vfx& first = manager.Create(prefab, {});
    Vfx& second = manager.Create(prefab, {});
    // The effects finish in the first frame and are returned in the second, in creation order,
    // which leaves the second one on top.
    Frames(2);
    ASSERT_EQ(manager.GetPool().Pools().at(kHitId).size(), 2u);

    Vfx& again1 = manager.Create(prefab, {});
    Vfx& again2 = manager.Create(prefab, {});
    EXPECT_EQ(&again1, &second);
    EXPECT_EQ(&again2, &first);
    // Unlike Shot, an effect is made ready again by being handed out: its timer is back at 0
    // without help from the test.
    EXPECT_FALSE(again1.IsDestroyed());
    EXPECT_EQ(again1.LifeTimer(), 0.0f);
}

TEST_F(PoolTest, AFreeEffectIsReusedAtItsNewPositionWithItsOldRotation) {
    VfxManager& manager = world.CreateObject("Vfx").AddComponent<VfxManager>();
    Vfx& prefab = MakeVfxTemplate(kFireId, 0.0f);
    const Quat turned = Quat::Euler(0, 30, 0);
    Vfx& vfx = manager.Create(prefab, {5, 0, 5}, turned);
    EXPECT_EQ(vfx.GetTransform().Rotation(), turned);
    Frames(2);
    ASSERT_FALSE(vfx.GetGameObject().ActiveSelf());

    // No rotation is passed here, and the 30 degrees from the first use remain. A caller that
    // needs a certain rotation on a reused effect cannot count on the default.
    Vfx& reused = manager.Create(prefab, {-3, 1, 2});
    EXPECT_EQ(&reused, &vfx);
    EXPECT_TRUE(reused.GetGameObject().ActiveSelf());
    EXPECT_EQ(reused.GetTransform().Position(), Vec3(-3, 1, 2));
    EXPECT_EQ(reused.GetTransform().Rotation(), turned);
}

TEST_F(PoolTest, AFinishedProjectileStaysWhereItWasUntilTheManagersNextUpdate) {
    ProjectilesManager& manager = world.CreateObject("Projectiles").AddComponent<ProjectilesManager>();
    Shot& prefab = MakeShotTemplate(kFireId);
    Shot& shot = manager.CreateProjectile(prefab, {2, 1, 0});
    Frames(1);
    // Moved by hand after creation, to show that finishing does not send the shot back to where it
    // was created.
    shot.GetTransform().SetPosition({9, 1, 0});
    shot.finished = true;
    EXPECT_TRUE(shot.GetGameObject().ActiveSelf());
    EXPECT_EQ(shot.GetTransform().Position(), Vec3(9, 1, 0));
    Frames(1);
    EXPECT_FALSE(shot.GetGameObject().ActiveSelf());

    shot.finished = false;
    EXPECT_EQ(&manager.CreateProjectile(prefab, {0, 1, 0}), &shot) << "answered as its own class, reused";
    EXPECT_EQ(shot.GetTransform().Position(), Vec3(0, 1, 0));
}

TEST_F(PoolTest, DamageAreasAreMovedToThePositionAfterCreation) {
    DamageAreasManager& manager = world.CreateObject("Areas").AddComponent<DamageAreasManager>();
    // The template's own position is not zero, so the check tells replacing from adding, which
    // would give (5, 1, 5).
    Shot& area = manager.Create(MakeShotTemplate(kHitId, {1, 1, 1}), {4, 0, 4});
    EXPECT_EQ(area.GetTransform().Position(), Vec3(4, 0, 4));
}

TEST_F(PoolTest, TheManagerCreatedLastIsTheSharedInstanceUntilItIsGone) {
    VfxManager& first = world.CreateObject("A").AddComponent<VfxManager>();
    EXPECT_EQ(VfxManager::Instance(), &first);
    VfxManager& second = world.CreateObject("B").AddComponent<VfxManager>();
    EXPECT_EQ(VfxManager::Instance(), &second);
    world.Destroy(second.GetGameObject());
    Frames(1);
    // The first manager is still alive, but the shared instance does not fall back to it, so code
    // that reads Instance must expect null here.
    EXPECT_EQ(VfxManager::Instance(), nullptr);
}

TEST(PoolIdTest, NewIdsAreDistinctGuidTexts) {
    // The fixed seed makes the same 50 ids on each run, so a failure can be repeated.
    engine::Random random(7);
    std::set<std::string> ids;
    for (int i = 0; i < 50; ++i) {
        const std::string id = NewPoolId(random);
        EXPECT_TRUE(IsPoolId(id)) << id;
        // Index 14 is the first digit of the third group: eight digits, a dash, four digits and
        // another dash come before it.
        EXPECT_EQ(id[14], '4') << "a random (version 4) GUID";
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 50u);
    // In order: empty, not a GUID at all, one digit short, an underscore in place of the first
    // dash, and a letter that is no hex digit.
    for (const char* bad : {"", "fire", "5b0f8d1e-3a57-4c2e-9a61-2f4d7c8e9b1", "5b0f8d1e_3a57-4c2e-9a61-2f4d7c8e9b10",
                            "zb0f8d1e-3a57-4c2e-9a61-2f4d7c8e9b10"}) {
        EXPECT_FALSE(IsPoolId(bad)) << bad;
    }
}

// --- pool ids in content ---

constexpr const char* kSparkId = "8f3b2a10-5c4d-4e6f-9a7b-1c2d3e4f5a6b";
// This id and the one above must match those in the fixture's Flash.json and Spark.json, because
// the cases below repeat them to cause a clash.
constexpr const char* kFlashId = "2e7c9d41-0b6a-4f38-8d15-a9c3e2f7b064";

// The argument is the inside of the component array, joined by commas, so a component's place in
// it is the index expected in the error's field path.
std::string VfxTemplate(const std::string& components) {
    return R"({"kind": "template", "root": {"name": "Fx", "components": [)" + components + "]}}";
}

struct PoolIdCase {
    std::string name;
    std::string file; // added to the fixture
    std::string text;
    std::string fieldPath;
    // Only a part of the error's message; the test looks for it as a substring.
    std::string problem;
};
// GoogleTest finds this by its name and prints the case's name instead of the raw bytes of the
// struct.
void PrintTo(const PoolIdCase& c, std::ostream* os) { *os << c.name; }

// In the cases of a repeated id the blame falls on the added file, and the message names the
// fixture's template as the owner.
std::vector<PoolIdCase> PoolIdCases() {
    const std::string spark = kSparkId, flash = kFlashId;
    return {
        {"EmptyId", "templates/Blank.json", VfxTemplate(R"({"type": "Vfx", "fields": {"id": ""}})"),
         "root.components[0].fields.id", "needs an id"},
        {"MissingId", "templates/Bare.json", VfxTemplate(R"({"type": "Vfx"})"), "root.components[0].fields.id",
         "needs an id"},
        {"IdOfAnotherTemplate", "templates/Spark2.json",
         VfxTemplate(R"({"type": "Vfx", "fields": {"id": ")" + spark + R"("}})"), "root.components[0].fields.id",
         "\"" + spark + "\" is already the id of templates/Spark.json"},
        {"IdOfAnotherTemplateOnASecondComponent", "templates/Twin.json",
         VfxTemplate(R"({"type": "MeshRenderer"}, {"type": "Vfx", "fields": {"id": ")" + flash + R"("}})"),
         "root.components[1].fields.id", "already the id of templates/Flash.json"},
        // A variant that embeds a pooled template at its root cannot set an id of its own.
        {"VariantEmbeddingAPooledTemplate", "templates/SparkBig.json",
         R"({"kind": "template", "root": {"template": "templates/Spark.json", "scale": [2, 2, 2]}})", "root.template",
         "already the id of templates/Spark.json"},
    };
}

class PoolIdContentTest : public ::testing::TestWithParam<PoolIdCase> {
protected:
    void SetUp() override {
        QuorvaneTest::RegisterConfigTypes();
        // Each test works on its own copy, so a bad template written by one case cannot reach
        // another or the fixture itself.
        std::filesystem::copy(std::filesystem::path(QUORVANE_FIXTURES_DIR) / "pool", dir,
                              std::filesystem::copy_options::recursive);
    }
    // Loads everything, as the game does, then checks the ids across the templates.
    void Load() {
        // Each call builds a new store, so templates obtained from an earlier one must not be used
        // afterwards. The check comes after LoadAll because a repeat shows only once the templates
        // can be compared.
        store = std::make_unique<engine::ContentStore>(dir, QuorvaneTest::GameLayerNames());
        store->LoadAll();
        CheckPoolIds(*store);
    }

    QuorvaneTest::ScratchDir scratch{"quorvane-poolids"};
    // Must stay declared after scratch, as members are initialised in that order and this one
    // reads its path.
    const std::filesystem::path dir = scratch.path;
    std::unique_ptr<engine::ContentStore> store;
};

// A plain test on a parameterised fixture has no case to read, so it must not call GetParam.
TEST_F(PoolIdContentTest, DistinctIdsPassAndAPooledTemplateCopiedIntoAnotherIsNoRepeat) {
    ASSERT_NO_THROW(Load());
    const engine::GameObject* torch = store->LoadTemplate("templates/Torch.json");
    // The torch carries the spark as a child, so the same id occurs in two templates and is still
    // accepted. The variant case above embeds it at the root instead, and that is refused.
    const auto* flame = torch->GetTransform().GetChild(0).GetGameObject().GetComponent<Vfx>();
    ASSERT_NE(flame, nullptr);
    EXPECT_EQ(flame->Id(), kSparkId);
}

TEST_P(PoolIdContentTest, RejectsTheTemplateNamingFileFieldAndProblem) {
    const PoolIdCase& c = GetParam();
    // Written after SetUp has copied the fixture and before Load, so the one added file is the
    // only difference from the content that passes.
    QuorvaneTest::WriteText(dir / c.file, c.text);
    try {
        Load();
        // Reached only if nothing was thrown. An exception of another type is not caught below and
        // fails the test as well.
        FAIL() << "loaded";
    } catch (const engine::ContentError& e) {
        EXPECT_EQ(e.file, c.file) << e.what();
        EXPECT_EQ(e.fieldPath, c.fieldPath) << e.what();
        EXPECT_NE(e.problem.find(c.problem), std::string::npos) << e.what();
    }
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(PoolIds, PoolIdContentTest, ::testing::ValuesIn(PoolIdCases()),
                         [](const auto& p) { return p.param.name; });

using PoolIdGameTest = QuorvaneTest::HubFixture;

TEST_F(PoolIdGameTest, TheGameRefusesShippedContentWithACopiedEffectTemplate) {
    const std::filesystem::path content = CopyContent();
    // An exact copy keeps the id of the original, which is what happens when an effect is made by
    // duplicating a file; the copy is the one to be named in the error.
    std::filesystem::copy_file(content / "templates/vfx/Hit.json", content / "templates/vfx/HitCopy.json");
    options.seed.reset();
    try {
        MakeGame();
        FAIL() << "started";
    } catch (const engine::ContentError& e) {
        EXPECT_EQ(e.file, "templates/vfx/HitCopy.json") << e.what();
        EXPECT_EQ(e.fieldPath, "root.components[0].fields.id") << e.what();
        EXPECT_NE(e.problem.find("already the id of templates/vfx/Hit.json"), std::string::npos) << e.what();
    }
}

} // namespace
