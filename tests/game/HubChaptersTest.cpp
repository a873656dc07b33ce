// The shipped chapter views as the hub and the battle use them: the navigation data built from each
// chapter's scenery lets a walker get from every spawn point to where the player starts, and from
// the start to every seller and merchant; nothing of the hub's own stands in the way.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "View/Battle/ChapterView.h"
#include "engine/core/World.h"
#include "engine/navigation/Navigation.h"
#include "support/ContentWorld.h"

using Quorvane::View::Battle::ChapterView;
using engine::Vec3;

namespace {

constexpr float kDt = 1.0f / 32.0f;

float Horizontal(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

class HubChaptersTest : public QuorvaneTest::ContentWorldTest<::testing::TestWithParam<const char*>> {
protected:
    void SetUp() override {
        engine::GameObject& made = world->Instantiate(Template(std::string("templates/chapters/") + GetParam() + ".json"));
        chapter = made.GetComponent<ChapterView>();
        ASSERT_NE(chapter, nullptr);
        ASSERT_NE(chapter->NavigationSurface(), nullptr);
        ASSERT_TRUE(chapter->NavigationSurface()->BuildNavMesh());
    }
    // A walker of the enemies' size, from `from` toward `to`; true when it got within `reach`.
    bool Walks(const Vec3& from, const Vec3& to, float reach, float seconds = 20.0f) {
        engine::GameObject& object = world->CreateObject("Walker");
        object.GetTransform().SetPosition(from);
        auto& agent = object.AddComponent<engine::NavMeshAgent>();
        agent.speed = 8.0f;
        agent.acceleration = 40.0f;
        agent.radius = 0.5f;
        world->Frame(kDt);
        if (!agent.SetDestination(to)) return false;
        const float end = world->GameTime() + seconds;
        while (world->GameTime() < end && Horizontal(object.GetTransform().Position(), to) > reach) world->Frame(kDt);
        const bool arrived = Horizontal(object.GetTransform().Position(), to) <= reach;
        world->Destroy(object);
        world->Frame(kDt);
        return arrived;
    }

    ChapterView* chapter = nullptr;
};

TEST_P(HubChaptersTest, EnemiesReachThePlayersStartFromEverySpawnPoint) {
    ASSERT_FALSE(chapter->SpawnPoints().empty());
    for (const auto& spawn : chapter->SpawnPoints()) {
        ASSERT_TRUE(spawn);
        EXPECT_TRUE(Walks(spawn->GetTransform().Position(), chapter->PlayerPos(), 0.6f)) << GetParam() << " " << spawn->Id();
    }
}

TEST_P(HubChaptersTest, EverySellerAndMerchantCanBeWalkedToFromTheStart) {
    struct Target {
        std::string what;
        Vec3 at;
    };
    std::vector<Target> targets;
    for (const auto& seller : chapter->Sellers()) targets.push_back({seller->Id(), seller->GetTransform().Position()});
    targets.push_back({"player merchant", chapter->PlayerMerchantPos()->Position()});
    targets.push_back({"weapons merchant", chapter->WeaponMerchantPos()->Position()});
    ASSERT_EQ(chapter->Sellers().size(), 3u);
    for (const Target& t : targets) {
        // A merchant stands where the walker cannot: reaching the edge of its zone is enough.
        EXPECT_TRUE(Walks(chapter->PlayerPos(), t.at, 1.2f)) << GetParam() << " " << t.what;
    }
    // The borders close the arena: the scenery beyond them is out of reach.
    for (const Vec3& outside : {Vec3{14, 0, 0}, Vec3{-14, 0, 5}, Vec3{0, 0, 28}, Vec3{0, 0, -17}})
        EXPECT_FALSE(Walks(chapter->PlayerPos(), outside, 1.2f, 8.0f)) << GetParam() << " " << outside.x << ", " << outside.z;
}

INSTANTIATE_TEST_SUITE_P(Shipped, HubChaptersTest, ::testing::Values("Chapter0", "Chapter1", "Chapter2"),
                         [](const ::testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

} // namespace
