// Coins dropped by killed enemies, on the shipped templates and through the real frame loop: an
// enemy is killed by a hit and, as the battle does on a death, throws its rolled reward and has its
// view disposed; the coins jump out to the enemy's drop areas and wait there for the player.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Model/Enums.h"
#include "View/Characters/EnemyCharacter.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Items/Coin.h"
#include "View/Items/RandomDropper.h"
#include "View/Weapons/DamageHit.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/navigation/Navigation.h"
#include "engine/physics/Physics.h"
#include "support/ContentWorld.h"

using Quorvane::Model::ItemType;
using Quorvane::View::Coin;
using Quorvane::View::RandomPointInCircle;
using Quorvane::View::Characters::EnemyCharacter;
using Quorvane::View::Characters::PlayerCharacter;
using engine::Quat;
using engine::Vec3;

namespace {

constexpr float kDt = 1.0f / 64.0f;

float Horizontal(const Vec3& v) { return std::hypot(v.x, v.z); }

class DropTest : public QuorvaneTest::ContentWorldTest<> {
protected:
    void SetUp() override {
        BindModel();
        VfxPool();
        ASSERT_TRUE(NavigableFloor(60.0f));
        soft = Template("templates/items/CoinSoft.json").GetComponent<Coin>();
        hard = Template("templates/items/CoinHard.json").GetComponent<Coin>();
    }

    // Set up as the enemies manager does it, standing (no chase), and, on its death, handled as
    // the battle handles one: the reward is thrown, then the view disposed.
    EnemyCharacter& Spawn(const std::string& kind, const Vec3& at, const EnemyCharacter::CoinReward& reward) {
        engine::GameObject& object =
            world->Instantiate(*store->LoadTemplate("templates/enemies/" + kind + ".json"), at, Quat::Euler(0, 30, 0));
        EnemyCharacter& enemy = *object.GetComponent<EnemyCharacter>();
        enemy.Setup("SP_1");
        rewards.push_back(reward);
        const EnemyCharacter::CoinReward* mine = &rewards.back();
        enemy.OnDead().Subscribe([&enemy, mine](Quorvane::View::Weapons::IDamagable&) {
            enemy.DropCoins(mine);
            enemy.DisposeView();
        });
        return enemy;
    }
    static void Kill(EnemyCharacter& enemy) {
        Quorvane::View::Weapons::DamageHit hit;
        hit.Damage = 10000.0f;
        enemy.Damage(hit);
    }
    std::vector<Coin*> Coins() const { return world->FindObjectsOfType<Coin>(); }
    // The drop areas of an enemy and where they are (they move and turn with it).
    struct Area {
        const RandomPointInCircle* area;
        Vec3 centre;
    };
    static std::vector<Area> Areas(EnemyCharacter& enemy) {
        std::vector<Area> out;
        for (const auto& area : enemy.randomDropper->RandomPoints()) out.push_back({area.Get(), area->GetTransform().Position()});
        return out;
    }
    // Which area a landed coin lies in (null when none).
    static const RandomPointInCircle* LandedIn(const Coin& coin, const std::vector<Area>& areas) {
        const Vec3 p = coin.GetTransform().Position();
        for (const Area& a : areas)
            if (Horizontal(p - a.centre) <= a.area->Radius() + 1e-4f && std::fabs(p.y - a.centre.y) < 1e-4f) return a.area;
        return nullptr;
    }

    const Coin* soft = nullptr;
    const Coin* hard = nullptr;
    std::vector<EnemyCharacter::CoinReward> rewards = [] {
        std::vector<EnemyCharacter::CoinReward> v;
        v.reserve(16); // the death handlers point into it
        return v;
    }();
};

TEST_F(DropTest, AKilledEnemyOfEachKindThrowsItsRewardOfEachCurrencyOutToItsDropAreas) {
    struct Case {
        const char* kind;
        int softCoins;
        int hardCoins;
    };
    const Case cases[] = {{"Melee", 2, 1}, {"Range", 3, 0}, {"Big", 4, 2}, {"Boss1", 5, 3}, {"Boss2", 0, 2}};
    float x = -20.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        for (Coin* coin : Coins()) world->Destroy(coin->GetGameObject());
        RunFor(kDt);
        EnemyCharacter& enemy = Spawn(c.kind, {x, 0, 4}, {{soft, c.softCoins}, {hard, c.hardCoins}});
        x += 10.0f;
        RunFor(0.1f);
        const std::vector<Area> areas = Areas(enemy);
        ASSERT_GE(areas.size(), 3u) << "every enemy has its drop areas";
        const Vec3 from = enemy.Position();

        Kill(enemy);
        std::vector<Coin*> thrown = Coins();
        ASSERT_EQ(static_cast<int>(thrown.size()), c.softCoins + c.hardCoins);
        std::map<ItemType, int> byCurrency;
        for (Coin* coin : thrown) {
            ++byCurrency[coin->CoinType()];
            EXPECT_LT(Distance(coin->GetTransform().Position(), from), 1e-4f) << "thrown from the enemy";
            EXPECT_EQ(coin->GetTransform().Parent(), nullptr) << "not carried by the body that is hidden later";
        }
        EXPECT_EQ(byCurrency[ItemType::Soft], c.softCoins);
        EXPECT_EQ(byCurrency[ItemType::Hard], c.hardCoins);

        // Half-way through the jump the coins are in the air, then they have landed.
        RunFor(0.25f);
        for (Coin* coin : thrown) EXPECT_GT(coin->GetTransform().Position().y, from.y + 0.5f) << "jumps up";
        RunFor(0.3f);
        // Every area once before any twice: n coins over k areas put n / k or n / k + 1 in each.
        std::map<const RandomPointInCircle*, int> perArea;
        for (Coin* coin : thrown) {
            const RandomPointInCircle* in = LandedIn(*coin, areas);
            EXPECT_NE(in, nullptr) << "landed in a drop area";
            ++perArea[in];
        }
        const int n = c.softCoins + c.hardCoins;
        const int k = static_cast<int>(areas.size());
        for (const Area& a : areas) {
            EXPECT_GE(perArea[a.area], n / k);
            EXPECT_LE(perArea[a.area], n / k + (n % k ? 1 : 0));
        }
    }
}

TEST_F(DropTest, TheCoinsOutliveTheHiddenAndDestroyedBody) {
    EnemyCharacter& enemy = Spawn("Melee", {0, 0, 6}, {{soft, 3}});
    RunFor(0.1f);
    Kill(enemy);
    RunFor(5.2f);
    EXPECT_FALSE(enemy.GetGameObject().ActiveSelf()) << "its view is hidden five seconds after its death";
    ASSERT_EQ(Coins().size(), 3u);
    world->Destroy(enemy.GetGameObject());
    RunFor(0.1f);
    EXPECT_EQ(Coins().size(), 3u);
}

TEST_F(DropTest, ThePlayerWalkingOverTheDropPicksTheCoinsUp) {
    PlayerCharacter& player = SpawnPlayer({0, 0, 0});
    EnemyCharacter& enemy = Spawn("Melee", {6, 0, 0}, {{soft, 3}, {hard, 3}});
    RunFor(0.1f);
    const std::vector<Area> areas = Areas(enemy);
    Kill(enemy);
    RunFor(0.6f);
    ASSERT_EQ(Coins().size(), 6u);
    // The player stands on each area in turn.
    for (const Area& a : areas) {
        player.GetTransform().SetPosition({a.centre.x, 0, a.centre.z});
        RunFor(0.6f);
    }
    EXPECT_TRUE(Coins().empty());
}

TEST_F(DropTest, AtTheEndOfAWaveEveryCoinReachesThePlayerEvenOnesStillInTheAir) {
    PlayerCharacter& player = SpawnPlayer({0, 0, 0});
    EnemyCharacter& first = Spawn("Big", {-8, 0, 6}, {{soft, 4}});
    EnemyCharacter& last = Spawn("Melee", {8, 0, 6}, {{soft, 2}, {hard, 1}});
    RunFor(0.1f);
    Kill(first);
    RunFor(1.0f);
    Kill(last); // its coins are jumping when the wave is won
    RunFor(0.1f);
    ASSERT_EQ(Coins().size(), 7u);
    player.CollectAllCoins();
    RunFor(2.0f);
    EXPECT_TRUE(Coins().empty());
    EXPECT_TRUE(world->FindObjectsOfType<Coin>(true).empty());
}

} // namespace
