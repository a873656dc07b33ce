// A small scene for combat tests: the game's layer table, a fixed frame step that time adds up
// exactly in, and test figures that take hits and carry effects.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "App/Game.h"
#include "View/Effects/EffectConfig.h"
#include "View/Effects/EffectsController.h"
#include "View/Effects/IEffectTarget.h"
#include "View/Pool/DamageAreasManager.h"
#include "View/Pool/Vfx.h"
#include "View/Pool/VfxManager.h"
#include "View/Weapons/DamageArea.h"
#include "View/Weapons/HitTrigger.h"
#include "View/Weapons/IDamagable.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "support/ContentWorld.h"

namespace QuorvaneTest {

using Quorvane::App::GameLayers;
using Quorvane::View::Weapons::DamageHit;

// 1/64 s: a power of two, so game time is an exact multiple of it and "at 1 s" means one frame.
constexpr float kCombatDt = 1.0f / 64.0f;

// A figure that takes damage and effects the way the characters do: a dead one ignores hits and
// its effects are disposed at death.
class TestFigure : public engine::Component, public Quorvane::View::Weapons::IDamagable, public Quorvane::View::Effects::IEffectTarget {
public:
    struct Taken {
        float time;
        DamageHit hit;
    };

    float hp = 100.0f;
    std::vector<Taken> taken;

    engine::Event<IDamagable&>& OnDead() override { return onDead; }
    void Damage(const DamageHit& hit) override {
        if (dead) return;
        taken.push_back({GetWorld().GameTime(), hit});
        hp -= std::max(0.0f, hit.Damage);
        if (hit.Effect) AddEffect(hit.Effect);
        if (hp <= 0.0f) {
            dead = true;
            effects.Dispose();
            onDead.Raise(*this);
        }
    }
    void DisposeView() override {}
    int MaxHp() const override { return 100; }
    int Hp() const override { return static_cast<int>(hp); }
    bool IsDead() const override { return dead; }
    engine::Transform& Transform() const override { return GetTransform(); }
    void AddEffect(const std::shared_ptr<const Quorvane::View::Effects::EffectConfig>& config) override {
        if (!dead && config) effects.Add(config->Create(*this));
    }
    void Update() override {
        if (!dead) effects.Update();
    }

    Quorvane::View::Effects::EffectsController effects;

    static void Describe(engine::TypeBuilder<TestFigure>& t) { t.Name("CombatTest.Figure"); }

private:
    engine::Event<IDamagable&> onDead;
    bool dead = false;
};

// Resolves the object references of fields read by hand: by the path text, to the given objects.
class RefsByName : public engine::ReadContext {
public:
    explicit RefsByName(std::map<std::string, engine::Object*> targets_) : targets(std::move(targets_)) {}
    void DeferCheckedObjectRef(const std::string& refPath, std::type_index, std::function<bool(const engine::Object*)>,
                               std::function<void(engine::Object*)> assign) override {
        assign(targets.at(refPath));
    }

private:
    std::map<std::string, engine::Object*> targets;
};

class CombatTest : public ::testing::Test {
protected:
    CombatTest() {
        engine::RegisterPhysicsTypes();
        engine::RegisterType<TestFigure>();
        engine::RegisterType<Quorvane::View::Weapons::HitTrigger>();
        engine::RegisterType<Quorvane::View::Weapons::DamageArea>();
        engine::RegisterType<Quorvane::View::Pool::Vfx>();
        engine::RegisterType<Quorvane::View::Pool::VfxManager>();
        engine::RegisterType<Quorvane::View::Pool::DamageAreasManager>();
        UseGameLayers(world);
        world.CreateObject("Vfx").AddComponent<Quorvane::View::Pool::VfxManager>();
        world.CreateObject("Areas").AddComponent<Quorvane::View::Pool::DamageAreasManager>();
    }

    // A figure on `layer` with one hit trigger (a sphere of radius 0.4 at its root); more with
    // AddHitTrigger.
    TestFigure& Figure(const std::string& name, const engine::Vec3& position, int layer = GameLayers::Enemy) {
        engine::GameObject& root = world.CreateObject(name);
        root.SetLayer(layer);
        root.GetTransform().SetPosition(position);
        TestFigure& figure = root.AddComponent<TestFigure>();
        AddHitTrigger(figure, {});
        return figure;
    }
    engine::GameObject& AddHitTrigger(TestFigure& figure, const engine::Vec3& localPosition) {
        engine::GameObject& object = world.CreateObject("HitTrigger", &figure.GetTransform());
        object.SetLayer(GameLayers::HitTrigger);
        object.GetTransform().SetLocalPosition(localPosition);
        auto& sphere = object.AddComponent<engine::SphereCollider>();
        sphere.isTrigger = true;
        sphere.radius = 0.4f;
        auto& trigger = object.AddComponent<Quorvane::View::Weapons::HitTrigger>();
        RefsByName refs({{"owner", &figure.GetGameObject()}, {"collider", &sphere}});
        engine::TypeOf<Quorvane::View::Weapons::HitTrigger>().ReadFields(engine::Json{{"owner", "owner"}, {"collider", "collider"}},
                                                                          &trigger, refs);
        return object;
    }

    // A damage area template (outside the world, as the content store keeps templates): a 2 x 1 x 2
    // trigger box on the zone layer with the given fields.
    Quorvane::View::Weapons::DamageArea& AreaTemplate(const engine::Json& fields) {
        auto& root = templates.emplace_back(std::make_unique<engine::GameObject>("Area"));
        root->SetLayer(GameLayers::Zone);
        auto& area = root->AddComponent<Quorvane::View::Weapons::DamageArea>();
        engine::ReadContext ctx;
        engine::Json all = {{"id", "6f1c2b3a-4d5e-4f60-8a7b-9c0d1e2f3a4b"}};
        all.update(fields);
        engine::TypeOf<Quorvane::View::Weapons::DamageArea>().ReadFields(all, &area, ctx);
        auto& box = root->AddComponent<engine::BoxCollider>();
        box.isTrigger = true;
        box.size = {2.0f, 1.0f, 2.0f};
        return area;
    }

    Quorvane::View::Weapons::DamageArea& SpawnArea(const Quorvane::View::Weapons::DamageArea& prefab, const engine::Vec3& at,
                                                   engine::LayerMask mask) {
        return Quorvane::View::Pool::DamageAreasManager::Instance()->Create(prefab, at).Setup(mask);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kCombatDt);
    }
    // Runs frames until game time reaches `time` (an exact multiple of the step).
    void RunUntil(float time) {
        while (world.GameTime() < time) world.Frame(kCombatDt);
    }

    static engine::LayerMask Mask(const char* layer) { return engine::Layers::GetMask({layer}); }

    engine::World world;
    std::vector<std::unique_ptr<engine::GameObject>> templates;
};

// The game times of the hits a figure took.
inline std::vector<float> HitTimes(const TestFigure& figure) {
    std::vector<float> times;
    for (const auto& t : figure.taken) times.push_back(t.time);
    return times;
}

} // namespace QuorvaneTest
