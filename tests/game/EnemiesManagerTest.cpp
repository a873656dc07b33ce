// The enemies of one battle, on the shipped hub of the first chapter and the shipped enemy
// templates, through the real frame loop: where they appear, the order of the list and the events,
// deaths, and the clean-up after the battle.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Client/Battle/EnemiesManager.h"
#include "View/Battle/ChapterView.h"
#include "View/Battle/SpawnPoint.h"
#include "View/Characters/BotInputHandler.h"
#include "View/Characters/EnemyCharacter.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Environment/EnvironmentView.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "support/ContentWorld.h"

using Quorvane::Client::Battle::EnemiesManager;
using Quorvane::View::Battle::ChapterView;
using Quorvane::View::Battle::SpawnPoint;
using Quorvane::View::Characters::BotInputHandler;
using Quorvane::View::Characters::EnemyCharacter;
using Quorvane::View::Environment::EnvironmentView;
using engine::Vec3;

namespace {

// Fixture in which SetUp builds the hub and keeps its view in environment, Manager() puts the
// object under test on it, and Template(), Point() and At() fetch what the tests spawn, where, and
// the result. environment is a plain pointer to a component of a world object, so a test that
// destroys the hub must not use it afterwards.
class EnemiesManagerTest : public QuorvaneTest::ContentWorldTest<> {
protected:
    void SetUp() override {
        // A fixed seed makes the random offsets the same in each run, so checks such as three
        // different draws or a minimum spread do not depend on luck.
        world->Rng().Seed(7);
        BindModel();
        VfxPool("Vfx");

        const std::string chapterPath = "templates/chapters/Chapter0.json";
        environment = world->Instantiate(*store->LoadTemplate("templates/Environment.json")).GetComponent<EnvironmentView>();
        ASSERT_NE(environment, nullptr);
        environment->Setup({store->LoadTemplate(chapterPath), chapterPath});
        environment->GenerateSurface();
        ASSERT_NE(environment->ChapterView(), nullptr);
        // The tests use Point(0) and Point(1), so a hub with fewer than two points is reported
        // here instead of by an exception from at().
        ASSERT_GE(environment->SpawnPoints().size(), 2u);
    }
    // The manager goes first, while the hub it was built on still stands.
    void TearDown() override { manager.reset(); }

    // Gives the component of the stored template itself, not of an instance. There is no null
    // check, so the name must be that of an existing enemy template.
    const EnemyCharacter& Template(const std::string& name) const {
        return *store->LoadTemplate("templates/enemies/" + name + ".json")->GetComponent<EnemyCharacter>();
    }
    // A second call replaces the manager, so a reference from an earlier call is no longer valid
    // after it.
    EnemiesManager& Manager(int enemiesCount = 10) {
        manager = std::make_unique<EnemiesManager>(*environment, enemiesCount);
        return *manager;
    }
    SpawnPoint& Point(std::size_t i) const { return *environment->SpawnPoints().at(i); }
    // The reference is to the enemy, not to its place in the list, so it can still be used after
    // the enemy has left the list, as the death tests do.
    static EnemyCharacter& At(const EnemiesManager& m, std::size_t i) {
        return *static_cast<EnemyCharacter*>(m.Enemies().at(i).Get());
    }

    EnvironmentView* environment = nullptr;
    std::unique_ptr<EnemiesManager> manager;
};

TEST_F(EnemiesManagerTest, EachSpawnIsAnnouncedAfterItJoinedTheListNearItsPointChasingThePlayer) {
    EnemiesManager& m = Manager();
    const SpawnPoint& point = Point(1);
    struct Seen {
        EnemyCharacter* enemy;
        std::size_t listed;
        bool last;
        Vec3 position;
    };
    std::vector<Seen> seen;
    // The values are copied inside the handler because the next spawn changes them: for three
    // enemies the list size must read 1, 2 and 3, which is the i + 1 checked below.
    m.EnemySpawned.Subscribe([&](EnemyCharacter& e) {
        seen.push_back({&e, m.Enemies().size(), m.Enemies().back().Get() == &e, e.GetTransform().Position()});
    });

    // An enemy stood by hand on the point itself: the navigation agent puts it onto the surface,
    // which is the height every spawned one must have too (the spread is horizontal only).
    engine::GameObject& byHand = world->Instantiate(Template("Melee").GetGameObject(), point.Position(), engine::Quat::Identity());
    byHand.GetComponent<EnemyCharacter>()->Setup(point.Id());
    const float groundY = byHand.GetTransform().Position().y;
    // This enemy was made without the manager, so it is neither in the list nor announced, and the
    // counts of three below hold only the manager's own.
    world->Destroy(byHand);
    // The surface may lie a little off the point's own height, so the spawned enemies are compared
    // with groundY and not with the point.
    ASSERT_NEAR(groundY, point.Position().y, 0.2f);

    m.SpawnEnemy(Template("Melee"), point.Id(), 3);

    ASSERT_EQ(seen.size(), 3u);
    ASSERT_EQ(m.Enemies().size(), 3u);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].listed, i + 1);
        EXPECT_TRUE(seen[i].last);
        EXPECT_EQ(&At(m, i), seen[i].enemy) << "spawn order";
        // Each axis has its own limit, so the allowed area is a square: an offset of (1.9, 1.9)
        // passes although it is about 2.7 units long.
        EXPECT_LE(std::abs(seen[i].position.x - point.Position().x), 2.0f);
        EXPECT_LE(std::abs(seen[i].position.z - point.Position().z), 2.0f);
        EXPECT_FLOAT_EQ(seen[i].position.y, groundY);
        EXPECT_EQ(seen[i].enemy->SpawnPointId(), point.Id());
        EXPECT_EQ(seen[i].enemy->GetTransform().Parent(), environment->ChapterView()->EnemiesRoot());
        // The cast gives null for any other kind of handler, and the assertion then ends the test
        // before the target is read.
        auto* chase = dynamic_cast<BotInputHandler*>(seen[i].enemy->GetInputHandler());
        ASSERT_NE(chase, nullptr);
        EXPECT_EQ(chase->Target(), &environment->Player()->GetTransform());
    }
    // Three different draws, not one offset reused.
    EXPECT_NE(seen[0].position.x, seen[1].position.x);
    EXPECT_NE(seen[1].position.z, seen[2].position.z);
    EXPECT_EQ(m.DeadCount(), 0);
    // This is the number given to the constructor, not the number spawned: it stays 10 with three
    // enemies in the list.
    EXPECT_EQ(m.EnemiesCount(), 10);

    // Nothing for no count, and they still stand after a few frames of the loop.
    m.SpawnEnemy(Template("Melee"), point.Id(), 0);
    // A negative count must act like zero, with no exception and no event.
    m.SpawnEnemy(Template("Melee"), point.Id(), -2);
    Frames(5);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(m.Enemies().size(), 3u);
}

TEST_F(EnemiesManagerTest, SpreadStaysWithinTwoUnitsAlongEachAxisOverManyDraws) {
    EnemiesManager& m = Manager(40);
    const SpawnPoint& point = Point(0);
    m.SpawnEnemy(Template("Melee"), point.Id(), 40);
    // The upper limits alone would also pass if every enemy stood exactly on the point, so the
    // largest offset on each axis is kept and must exceed 1.
    float maxX = 0, maxZ = 0;
    // No frame runs between the spawn and this loop, so the enemies have not yet walked away from
    // where they were put.
    for (const auto& ref : m.Enemies()) {
        const Vec3 d = ref->GetTransform().Position() - point.Position();
        maxX = std::max(maxX, std::abs(d.x));
        maxZ = std::max(maxZ, std::abs(d.z));
        EXPECT_LE(std::abs(d.x), 2.0f);
        EXPECT_LE(std::abs(d.z), 2.0f);
    }
    // The spread is used along both axes, independently.
    EXPECT_GT(maxX, 1.0f);
    EXPECT_GT(maxZ, 1.0f);
}

TEST_F(EnemiesManagerTest, DeathsLeaveTheListBeforeTheyAreToldAndCountOnce) {
    EnemiesManager& m = Manager(3);
    m.SpawnEnemy(Template("Melee"), Point(0).Id(), 1);
    m.SpawnEnemy(Template("Range"), Point(1).Id(), 1);
    ASSERT_EQ(m.Enemies().size(), 2u);
    // Both are fetched before anyone dies, since a death shifts the indices.
    EnemyCharacter& first = At(m, 0);
    EnemyCharacter& second = At(m, 1);

    struct Seen {
        EnemyCharacter* enemy;
        std::size_t listed;
        int deadCount;
    };
    std::vector<Seen> seen;
    // The handler records the state in the middle of a death. The expected order is: out of the
    // list, listeners told, then counted, so the first death shows a dead count of 0 here and 1
    // once Die() has returned.
    m.EnemyDead.Subscribe([&](EnemyCharacter& e) { seen.push_back({&e, m.Enemies().size(), m.DeadCount()}); });

    Frames(2);
    // The later entry dies first, so the check that index 0 is still the first enemy shows that
    // the right one was removed.
    second.Die();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].enemy, &second);
    EXPECT_EQ(seen[0].listed, 1u);
    EXPECT_EQ(seen[0].deadCount, 0) << "counted after the listeners";
    EXPECT_EQ(m.DeadCount(), 1);
    EXPECT_EQ(&At(m, 0), &first);

    // A hit on the dead body raises nothing more.
    Quorvane::View::Weapons::DamageHit hit;
    hit.Damage = 1000.0f;
    second.Damage(hit);
    EXPECT_EQ(seen.size(), 1u);

    first.Die();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].listed, 0u) << "the last death sees an empty list";
    EXPECT_TRUE(m.Enemies().empty());
    EXPECT_EQ(m.DeadCount(), 2);
    Frames(3);
    EXPECT_EQ(m.DeadCount(), 2);
}

TEST_F(EnemiesManagerTest, TryFindEnemiesListsTheLivingOfOnePointInOrder) {
    EnemiesManager& m = Manager();
    const std::string a = Point(0).Id(), b = Point(1).Id();
    // The spawns give the list a, b, a, a. Point a must therefore yield indices 0, 2 and 3, in
    // list order and without the b between them.
    m.SpawnEnemy(Template("Melee"), a, 1);
    m.SpawnEnemy(Template("Melee"), b, 1);
    m.SpawnEnemy(Template("Big"), a, 2);

    struct Case {
        std::string id;
        std::vector<std::size_t> expected; // indices in the list
    };
    std::vector<engine::Ref<EnemyCharacter>> found{engine::Ref<EnemyCharacter>(&At(m, 1))}; // refilled, not appended
    for (const Case& c : {Case{a, {0, 2, 3}}, Case{b, {1}}, Case{"NoSuchPoint", {}}}) {
        SCOPED_TRACE(c.id);
        // The result tells whether anything was found. The vector must be emptied on a miss too:
        // before the unknown id it still holds the one enemy of b.
        EXPECT_EQ(m.TryFindEnemies(c.id, found), !c.expected.empty());
        ASSERT_EQ(found.size(), c.expected.size());
        for (std::size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i].Get(), &At(m, c.expected[i]));
    }

    // The dead are not found.
    At(m, 1).Die();
    EXPECT_FALSE(m.TryFindEnemies(b, found));
    EXPECT_TRUE(found.empty());
}

TEST_F(EnemiesManagerTest, DestroyEnemiesRemovesTheLivingSilentlyAndLeavesTheCountAlone) {
    EnemiesManager& m = Manager();
    m.SpawnEnemy(Template("Melee"), Point(0).Id(), 3);
    // One of three dies beforehand, which leaves two living and a count of 1 that the clean-up
    // must not change.
    At(m, 0).Die();
    ASSERT_EQ(m.DeadCount(), 1);
    // A Ref turns false once its object is gone, where a plain pointer would dangle. They are
    // taken now because the clean-up empties the list.
    std::vector<engine::Ref<EnemyCharacter>> living{engine::Ref<EnemyCharacter>(&At(m, 0)),
                                                    engine::Ref<EnemyCharacter>(&At(m, 1))};
    int deaths = 0;
    // Subscribed after the first death, so any count above 0 would come from the clean-up.
    m.EnemyDead.Subscribe([&](EnemyCharacter&) { ++deaths; });

    m.DestroyEnemies();
    EXPECT_TRUE(m.Enemies().empty());
    EXPECT_EQ(m.DeadCount(), 1);
    Frames(1);
    EXPECT_FALSE(living[0]);
    EXPECT_FALSE(living[1]);
    EXPECT_EQ(deaths, 0);

    // Once more with nobody alive: nothing happens.
    m.DestroyEnemies();
    Frames(1);
    EXPECT_EQ(m.DeadCount(), 1);
    EXPECT_EQ(deaths, 0);
}

TEST_F(EnemiesManagerTest, AManagerDroppedBeforeItsEnemiesIsNeverCalledByThem) {
    EnemiesManager& m = Manager();
    m.SpawnEnemy(Template("Melee"), Point(0).Id(), 1);
    engine::Ref<EnemyCharacter> enemy(&At(m, 0));
    manager.reset();
    ASSERT_TRUE(enemy);
    // Shows that the manager took its handler off the enemy when it was destroyed. The enemy
    // belongs to the world and lives on.
    EXPECT_FALSE(enemy->OnDead().HasSubscribers());
    enemy->Die(); // would reach into the freed manager
    Frames(1);
}

TEST_F(EnemiesManagerTest, AnUnknownSpawnPointIsRefusedBeforeAnyEnemyIsMade) {
    EnemiesManager& m = Manager();
    int spawned = 0;
    m.EnemySpawned.Subscribe([&](EnemyCharacter&) { ++spawned; });
    EXPECT_THROW(m.SpawnEnemy(Template("Melee"), "NoSuchPoint", 2), std::invalid_argument);
    EXPECT_EQ(spawned, 0);
    EXPECT_TRUE(m.Enemies().empty());
    EXPECT_EQ(m.GetSpawnPoint("NoSuchPoint"), nullptr);
    EXPECT_EQ(m.GetSpawnPoint(Point(1).Id()), &Point(1));
    // Comparing addresses shows that the manager hands on the hub's own list and keeps no copy.
    EXPECT_EQ(&m.SpawnPoints(), &environment->SpawnPoints());
}

TEST_F(EnemiesManagerTest, AManagerWhoseHubWasRebuiltHasNoSpawnPointsLeft) {
    EnemiesManager& m = Manager();
    // The id is copied first, because the point that holds it goes away with the hub.
    const std::string id = Point(0).Id();
    world->Destroy(environment->GetGameObject());
    Frames(1);
    EXPECT_TRUE(m.SpawnPoints().empty());
    EXPECT_EQ(m.GetSpawnPoint(id), nullptr);
    // With the hub gone, an id that was valid before is refused in the same way as an unknown one.
    EXPECT_THROW(m.SpawnEnemy(Template("Melee"), id, 1), std::invalid_argument);
    // Nothing is asserted here, but an exception from the clean-up without a hub would fail the
    // test.
    m.DestroyEnemies();
}

} // namespace
