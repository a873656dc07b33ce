// The shipped content and a world set up the way the game sets up its own: every type the content
// can name, the game's layer names and its collision table. What a test puts into the world (the
// pools, a floor, the hub's player, the model in the container) it asks for; the fixture owns it
// and takes it down again. Each test sets the layer names itself and leaves no world or binding
// behind, so none depends on what ran before it in the same process.
//
//     class CoinTest : public QuorvaneTest::ContentWorldTest<> {};
//     class FightTest : public QuorvaneTest::ContentWorldTest<::testing::TestWithParam<const char*>> {};
//
// The world is made before the test's own constructor runs; the container is cleared after its
// destructor, once the world is gone.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "App/Game.h"
#include "Model/RootModel.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Pool/DamageAreasManager.h"
#include "View/Pool/ProjectilesManager.h"
#include "View/Pool/VfxManager.h"
#include "engine/content/Content.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/di/Container.h"
#include "engine/navigation/Navigation.h"
#include "engine/physics/Physics.h"

namespace QuorvaneTest {

// The shipped content, read with every type the game registers and the game's layer names.
inline std::unique_ptr<engine::ContentStore> ShippedContent() {
    Quorvane::App::RegisterGameTypes();
    return std::make_unique<engine::ContentStore>(QUORVANE_CONTENT_DIR, Quorvane::App::GameLayerNames());
}

// The game's layer names, and its collision table in the world's physics.
inline void UseGameLayers(engine::World& world) {
    engine::Layers::SetNames(Quorvane::App::GameLayerNames());
    Quorvane::App::ConfigurePhysicsLayers(world);
}

template <typename Base = ::testing::Test>
class ContentWorldTest : public Base {
protected:
    ContentWorldTest() {
        store = ShippedContent();
        world = std::make_unique<engine::World>();
        UseGameLayers(*world);
    }
    ~ContentWorldTest() override {
        world.reset();
        engine::Container::Global().Clear();
    }

    const engine::GameObject& Template(const std::string& path) const { return *store->LoadTemplate(path); }

    // A fresh model, bound in the container where the characters and the battle look it up.
    std::shared_ptr<Quorvane::Model::RootModel> BindModel() {
        auto model = std::make_shared<Quorvane::Model::RootModel>();
        engine::Container::Global().BindInstance(model);
        return model;
    }

    // The effects pool alone (named as the test names it), or with the projectiles and the damage
    // areas that the weapons' attacks take from.
    engine::GameObject& VfxPool(const std::string& name = "Pools") {
        engine::GameObject& pools = world->CreateObject(name);
        pools.AddComponent<Quorvane::View::Pool::VfxManager>();
        return pools;
    }
    engine::GameObject& WeaponPools() {
        engine::GameObject& pools = VfxPool();
        pools.AddComponent<Quorvane::View::Pool::ProjectilesManager>();
        pools.AddComponent<Quorvane::View::Pool::DamageAreasManager>();
        return pools;
    }

    // A square solid floor of the given side whose top is at y = 0.
    engine::GameObject& Floor(float side, float thickness = 1.0f, engine::Transform* parent = nullptr) {
        engine::GameObject& floor = world->CreateObject("Floor", parent);
        floor.GetTransform().SetPosition({0.0f, -thickness / 2.0f, 0.0f});
        floor.AddComponent<engine::BoxCollider>().size = {side, thickness, side};
        return floor;
    }
    // The same floor below a level whose navigation surface is built on it, for walkers and
    // chasers; false when the surface could not be built.
    [[nodiscard]] bool NavigableFloor(float side, float thickness = 1.0f) {
        engine::GameObject& level = world->CreateObject("Level");
        Floor(side, thickness, &level.GetTransform());
        return level.AddComponent<engine::NavMeshSurface>().BuildNavMesh();
    }

    // The player of the shipped hub template at `at`, set up as the environment sets it up.
    Quorvane::View::Characters::PlayerCharacter& SpawnPlayer(const engine::Vec3& at = {}) {
        const engine::GameObject* player = Template("templates/Environment.json").FindChild("Player");
        EXPECT_NE(player, nullptr) << "the hub template has no player";
        engine::GameObject& object = world->Instantiate(*player, at, engine::Quat::Identity());
        auto& character = *object.GetComponent<Quorvane::View::Characters::PlayerCharacter>();
        character.Setup();
        return character;
    }

    // Frames of the real frame loop on the fixed step.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Frame(step);
    }
    void RunFor(float seconds) {
        const float end = world->GameTime() + seconds;
        while (world->GameTime() < end) world->Frame(step);
    }

    std::unique_ptr<engine::ContentStore> store;
    std::unique_ptr<engine::World> world;
    // 1/64 s: a power of two, so game time adds up exactly.
    float step = 1.0f / 64.0f;
};

} // namespace QuorvaneTest
