// The shipped coins of both currencies: what they are made of, how they look from the gameplay
// camera, and how the player's body picks them up through the physics of the real frame loop.
// Set QUORVANE_COINS_PNG to a file name to keep the picture of the look test.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Model/Enums.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Items/Coin.h"
#include "View/Pool/VfxManager.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "support/ContentWorld.h"
#include "support/OffscreenRender.h"

using Quorvane::Model::ItemType;
using Quorvane::View::Coin;
using Quorvane::View::Characters::PlayerCharacter;
using engine::Quat;
using engine::Vec3;

namespace {

// What a shipped coin template must contain. The two look paths are relative to the coin's root
// and swap places between the currencies.
struct Shipped {
    const char* path;
    ItemType currency;
    const char* shown;  // the look of its own currency
    const char* hidden; // the other one
};
const Shipped kCoins[] = {{"templates/items/CoinSoft.json", ItemType::Soft, "Views/Soft", "Views/Hard"},
                          {"templates/items/CoinHard.json", ItemType::Hard, "Views/Hard", "Views/Soft"}};

class CoinContentTest : public QuorvaneTest::ContentWorldTest<> {
protected:
    void SetUp() override {
        BindModel();
        VfxPool();
        Floor(40.0f);
    }

    Coin& Drop(const char* path, const Vec3& at) {
        Coin& coin = world->Instantiate(*Template(path).GetComponent<Coin>());
        coin.GetTransform().SetPosition(at);
        return coin;
    }
    int CoinsLeft() const { return static_cast<int>(world->FindObjectsOfType<Coin>(true).size()); }
    int EffectsPlaying() const {
        return static_cast<int>(Quorvane::View::Pool::VfxManager::Instance()->GetPool().Active().size());
    }
};

TEST_F(CoinContentTest, EachCoinShowsOnlyTheLookOfItsCurrencyAndStartsAtItsDefaultValue) {
    for (const Shipped& c : kCoins) {
        SCOPED_TRACE(c.path);
        const Coin& prefab = *store->LoadTemplate(c.path)->GetComponent<Coin>();
        EXPECT_EQ(prefab.CoinType(), c.currency);
        EXPECT_EQ(prefab.Views().Count(), 2) << "one look per currency";
        Coin& coin = Drop(c.path, {});
        EXPECT_EQ(coin.CoinCost(), prefab.DefaultCost());
        EXPECT_GE(coin.CoinCost(), 1);
        const engine::Transform& root = coin.GetTransform();
        ASSERT_NE(root.Find(c.shown), nullptr);
        ASSERT_NE(root.Find(c.hidden), nullptr);
        // ActiveInHierarchy also covers the parents, so a look that is on below a switched-off
        // Views node would fail.
        EXPECT_TRUE(root.Find(c.shown)->GetGameObject().ActiveInHierarchy());
        EXPECT_FALSE(root.Find(c.hidden)->GetGameObject().ActiveInHierarchy());
        // The looks are the instance's own, not the template's.
        for (const auto& [currency, view] : coin.Views().Entries()) {
            ASSERT_TRUE(view);
            // Two steps up, from the look over Views to the coin. A reference still pointing into
            // the template would end at the template's root instead.
            EXPECT_EQ(view->GetTransform().Parent()->Parent(), &root);
        }
    }
}

TEST_F(CoinContentTest, SetupGivesAnotherValueAndCurrencyAndSwitchesTheLook) {
    Coin& coin = Drop("templates/items/CoinSoft.json", {});
    // Setup returns the coin itself, so calls can be chained; the address check shows that it is
    // no copy.
    Coin& same = coin.Setup(5, ItemType::Hard);
    EXPECT_EQ(&same, &coin);
    EXPECT_EQ(coin.CoinCost(), 5);
    EXPECT_EQ(coin.CoinType(), ItemType::Hard);
    EXPECT_TRUE(coin.GetTransform().Find("Views/Hard")->GetGameObject().ActiveSelf());
    EXPECT_FALSE(coin.GetTransform().Find("Views/Soft")->GetGameObject().ActiveSelf());
    // A currency without a look hides them all.
    coin.Setup(2, ItemType::None);
    EXPECT_FALSE(coin.GetTransform().Find("Views/Hard")->GetGameObject().ActiveSelf());
    EXPECT_FALSE(coin.GetTransform().Find("Views/Soft")->GetGameObject().ActiveSelf());
}

TEST_F(CoinContentTest, TheCoinsTriggerIsHeardByThePlayersBodyOnly) {
    for (const Shipped& c : kCoins) {
        SCOPED_TRACE(c.path);
        const engine::GameObject& root = *store->LoadTemplate(c.path);
        const engine::Collider* trigger = root.GetComponent<engine::Collider>();
        ASSERT_NE(trigger, nullptr);
        EXPECT_TRUE(trigger->isTrigger);
        const int layer = root.Layer();
        // The pairs are read from the layer matrix that SetUp configured, so no coin has to be
        // dropped. A trigger on a layer paired with Default would report contact with the floor it
        // lies on.
        auto& physics = world->System<engine::PhysicsWorld>();
        EXPECT_TRUE(physics.GetLayerCollision(layer, Quorvane::App::GameLayers::Player));
        // Not the ground, not an enemy's body: a coin that lies there or that an enemy walks over
        // makes no pair.
        EXPECT_FALSE(physics.GetLayerCollision(layer, Quorvane::App::GameLayers::Default));
        EXPECT_FALSE(physics.GetLayerCollision(layer, Quorvane::App::GameLayers::Enemy));
    }
}

TEST_F(CoinContentTest, ThePlayerWalkingIntoACoinOfEitherCurrencyPullsItInAndPlaysTheEffect) {
    PlayerCharacter& player = SpawnPlayer({0, 0, 0});
    RunFor(0.1f);
    // On the ground beside the player, one just out of reach of its body, one far.
    engine::Ref<Coin> soft(&Drop("templates/items/CoinSoft.json", {1.3f, 0, 0}));
    // Held by Ref, because a collected coin is destroyed and the test has to see that happen.
    engine::Ref<Coin> hard(&Drop("templates/items/CoinHard.json", {-1.3f, 0, 0}));
    engine::Ref<Coin> far(&Drop("templates/items/CoinSoft.json", {12.0f, 0, 0}));
    RunFor(0.5f);
    ASSERT_TRUE(soft && hard) << "out of reach, nothing happens";
    EXPECT_NEAR(soft->GetTransform().Position().x, 1.3f, 1e-4f);
    EXPECT_EQ(EffectsPlaying(), 0);

    // The player steps toward each in turn: its body touches the coin's trigger, the coin flies in
    // and the pickup effect plays at the player (it lasts less than the next step).
    for (const auto& [x, coin] : {std::pair{0.5f, soft}, std::pair{-0.5f, hard}}) {
        // Moving to 0.5 brings the coin at 1.3 from 1.3 down to 0.8 away, and -0.5 does the same
        // on the other side. The first distance was shown above to be out of reach, so the step
        // alone causes the pickup.
        player.GetTransform().SetPosition({x, 0, 0});
        RunFor(0.5f);
        EXPECT_FALSE(coin);
        ASSERT_EQ(EffectsPlaying(), 1);
        // The effect is taken from the pool's active list while it still plays. It has to be at
        // the player's position and not where the coin lay.
        const Vec3 at = Quorvane::View::Pool::VfxManager::Instance()->GetPool().Active()[0]->GetTransform().Position();
        EXPECT_LT(Distance(at, player.GetTransform().Position()), 1e-3f);
        // Lets the effect end and leave the active list, so the next round again finds exactly
        // one.
        RunFor(1.0f);
    }
    ASSERT_TRUE(far);
    EXPECT_NEAR(far->GetTransform().Position().x, 12.0f, 1e-4f);
    EXPECT_EQ(CoinsLeft(), 1);
}

TEST_F(CoinContentTest, CollectingAllCoinsPullsInEveryActiveCoinOfEveryCurrencyWithoutAnEffect) {
    PlayerCharacter& player = SpawnPlayer({0, 0, 0});
    for (int i = 0; i < 6; ++i) {
        // 1.05 radians is about 60 degrees, so six coins surround the player at distances from 4
        // to 9. The index modulo 2 alternates the currencies. From there the body touches none of
        // them, and just the call can bring them in.
        const float a = static_cast<float>(i) * 1.05f;
        Drop(kCoins[i % 2].path, {std::cos(a) * (4.0f + static_cast<float>(i)), 0, std::sin(a) * (4.0f + static_cast<float>(i))});
    }
    // One set aside (inactive) is not sent.
    Coin& aside = Drop("templates/items/CoinHard.json", {3.0f, 0, 3.0f});
    // Set inactive before the call. It then stays at its place and remains the one coin still
    // counted at the end.
    aside.GetGameObject().SetActive(false);
    RunFor(0.1f);
    player.CollectAllCoins();
    RunFor(1.5f);
    EXPECT_EQ(CoinsLeft(), 1);
    EXPECT_NEAR(aside.GetTransform().Position().x, 3.0f, 1e-4f);
    EXPECT_EQ(EffectsPlaying(), 0);
}

// The gameplay camera's angle (55 degrees down), closer in; the scene's sun.
using CoinLook = QuorvaneTest::ContentWorldTest<>;

TEST_F(CoinLook, FromTheGameplayCameraTheSoftCoinIsAGoldDiscAndTheHardOneAVioletGem) {
    const QuorvaneTest::LitOffscreen view =
        QuorvaneTest::StartLitOffscreen(*world, 480, 320, {0, 3.2f, -2.1f}, Quat::Euler(55, 0, 0), Quat::Euler(52, -35, 0));
    if (!view.unavailable.empty()) GTEST_SKIP() << view.unavailable;
    engine::RenderSystem& render = view.render;
    engine::Camera& camera = *view.camera;
    camera.clearColor = {0.56f, 0.77f, 0.91f, 1};
    engine::GameObject& ground = world->CreateObject("Ground");
    ground.GetTransform().SetPosition({0, -0.05f, 0});
    ground.AddComponent<engine::MeshFilter>().mesh = engine::Mesh::Box({10, 0.1f, 10});
    ground.AddComponent<engine::MeshRenderer>().SetSharedMaterials(
        {std::make_shared<engine::Material>(engine::Rgba{0.45f, 0.62f, 0.32f, 1})});

    std::vector<Coin*> coins;
    for (int i = 0; i < 2; ++i) {
        Coin& coin = world->Instantiate(*Template(kCoins[i].path).GetComponent<Coin>());
        coin.GetTransform().SetPosition({i == 0 ? -0.7f : 0.7f, 0, 0});
        coins.push_back(&coin);
    }
    world->Frame(1.0f / 60.0f);
    const engine::FrameImage image = render.ReadFrame();
    if (const char* keep = std::getenv("QUORVANE_COINS_PNG")) render.Screenshot(keep);

    auto pixel = [&](const engine::Transform& at) {
        const Vec3 s = camera.WorldToScreenPoint(at.Position());
        const std::uint8_t* p = image.Pixel(static_cast<int>(s.x), image.height - 1 - static_cast<int>(s.y));
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // The disc's rim, beside its raised centre: gold is red over green over blue, with little blue.
    const engine::Transform& disc = *coins[0]->GetTransform().Find("Views/Soft/Disc");
    const auto rim = [&] {
        engine::GameObject& probe = world->CreateObject("Probe", const_cast<engine::Transform*>(&disc));
        probe.GetTransform().SetLocalPosition({0.245f, 0.05f, 0});
        return pixel(probe.GetTransform());
    }();
    EXPECT_GT(rim[0], 170) << "gold";
    EXPECT_GT(rim[0], rim[1]);
    EXPECT_GT(rim[1], rim[2] + 60);
    const auto gem = pixel(*coins[1]->GetTransform().Find("Views/Hard/Pavilion"));
    EXPECT_GT(gem[2], gem[1] + 50) << "violet";
    EXPECT_GT(gem[0], gem[1] + 20) << "violet";
}

} // namespace
