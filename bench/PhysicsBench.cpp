// Physics: a sphere cast among 100 colliders beside the same cast among 800 (target: the larger world
// within twice the cost of the smaller), and one physics step of the battle scene (the first chapter
// with 200 melee enemies, as the battle frame bench builds it) beside a bare Bullet world with the
// same shapes, the same moves and Bullet's default settings (target: at most 1.2 times the bare world).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "App/Game.h"
#include "engine/content/Content.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/navigation/Navigation.h"
#include "engine/physics/Physics.h"

namespace {

using engine::Vec3;

constexpr float kStep = 1.0f / 50.0f;

// A grid of boxes on the ground, ten columns wide, rows going away along +z; the cast runs along
// the first row, so it meets the same ten boxes whatever the world's size.
void BM_SphereCastAmongColliders(benchmark::State& state) {
    engine::World world;
    engine::PhysicsWorld& physics = world.System<engine::PhysicsWorld>();
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        engine::GameObject& o = world.CreateObject("box");
        o.GetTransform().SetLocalPosition({static_cast<float>(i % 10) * 3.0f, 0.0f, static_cast<float>(i / 10) * 3.0f});
        o.AddComponent<engine::BoxCollider>().size = {1, 1, 1};
    }
    world.Frame(kStep);
    std::array<engine::RaycastHit, 16> hits{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(physics.SphereCastAll({-3, 0, 0}, 0.3f, {1, 0, 0}, 40.0f, hits));
    }
}
BENCHMARK(BM_SphereCastAmongColliders)->Arg(100)->Arg(800)->Unit(benchmark::kMicrosecond);

struct Battle {
    engine::ContentStore content{QUORVANE_CONTENT_DIR, Quorvane::App::GameLayerNames()};
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
    std::vector<engine::Transform*> enemies;
    std::vector<Vec3> homes;

    Battle() {
        Quorvane::App::RegisterGameTypes();
        engine::Layers::SetNames(Quorvane::App::GameLayerNames());
        world->Instantiate(*content.LoadTemplate("templates/chapters/Chapter0.json"));
        Quorvane::App::ConfigurePhysicsLayers(*world);
        const engine::GameObject& melee = *content.LoadTemplate("templates/enemies/Melee.json");
        for (int i = 0; i < 200; ++i) {
            const float angle = static_cast<float>(i) * 0.37f;
            const Vec3 place{std::sin(angle) * 12.0f, 0.0f, 12.0f + std::cos(angle) * 9.0f};
            engine::GameObject& enemy = world->Instantiate(melee, place, engine::Quat::Identity());
            // The agents stay out of it: this is the physics step alone, with moves of our own.
            for (auto* agent : enemy.GetComponents<engine::NavMeshAgent>()) agent->SetEnabled(false);
            enemies.push_back(&enemy.GetTransform());
            homes.push_back(place);
        }
        world->Frame(kStep);
    }

    // Where enemy i stands in frame `frame`: every enemy walks a small circle.
    Vec3 Place(std::size_t i, int frame) const {
        const float t = static_cast<float>(frame) * kStep + static_cast<float>(i);
        return homes[i] + Vec3{std::sin(t) * 0.5f, 0.0f, std::cos(t) * 0.5f};
    }
};

void BM_BattlePhysicsStep(benchmark::State& state) {
    Battle b;
    engine::PhysicsWorld& physics = b.world->System<engine::PhysicsWorld>();
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (std::size_t i = 0; i < b.enemies.size(); ++i) b.enemies[i]->SetPosition(b.Place(i, frame));
        physics.PhysicsStep(kStep);
    }
}
BENCHMARK(BM_BattlePhysicsStep)->Unit(benchmark::kMicrosecond);

btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
btTransform ToBt(const Vec3& p, const engine::Quat& q) { return btTransform(btQuaternion(q.x, q.y, q.z, q.w), ToBt(p)); }

// The same shapes in a bare Bullet world with its default broadphase and settings: the scenery
// static, each enemy's capsule kinematic (Bullet keeps kinematic and static apart, as our layer
// table does), its hit trigger a contact-free object that pairs with nothing (its layer collides
// with no layer).
struct BareWorld {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    struct Mover {
        btCollisionObject* object;
        std::size_t enemy;
        Vec3 offset; // of the shape from the enemy's position
    };
    std::vector<Mover> movers;

    explicit BareWorld(const Battle& b) {
        dynamics.setGravity(btVector3(0, engine::PhysicsWorld::kGravity, 0));
        for (const auto& root : b.world->Roots()) Add(*root, b);
    }
    ~BareWorld() {
        for (auto& o : objects) dynamics.removeCollisionObject(o.get());
    }

    void Add(const engine::GameObject& o, const Battle& b) {
        for (const auto& c : o.Components()) {
            const auto* collider = dynamic_cast<const engine::Collider*>(c.get());
            if (!collider || !collider->IsActiveAndEnabled()) continue;
            const engine::Transform& t = o.GetTransform();
            const Vec3 s = t.LossyScale();
            std::unique_ptr<btCollisionShape> shape;
            if (const auto* box = dynamic_cast<const engine::BoxCollider*>(collider)) {
                shape = std::make_unique<btBoxShape>(ToBt(engine::Scale(box->size, s) * 0.5f));
            } else if (const auto* capsule = dynamic_cast<const engine::CapsuleCollider*>(collider)) {
                const float radius = capsule->radius * std::max(s.x, s.z);
                shape = std::make_unique<btCapsuleShape>(radius, std::max(0.0f, capsule->height * s.y - 2.0f * radius));
            } else {
                continue;
            }
            auto object = std::make_unique<btCollisionObject>();
            object->setCollisionShape(shape.get());
            const Vec3 centre = t.TransformPoint(collider->center);
            object->setWorldTransform(ToBt(centre, t.Rotation()));
            const bool moving = collider->AttachedRigidbody() != nullptr;
            std::size_t enemy = b.enemies.size();
            for (std::size_t i = 0; i < b.enemies.size(); ++i) {
                for (const engine::GameObject* up = &o; up; up = up->Parent()) {
                    if (up == &b.enemies[i]->GetGameObject()) enemy = i;
                }
            }
            if (collider->isTrigger) {
                object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
                dynamics.addCollisionObject(object.get(), btBroadphaseProxy::SensorTrigger, 0);
            } else if (moving) {
                object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
                object->setActivationState(DISABLE_DEACTIVATION);
                dynamics.addCollisionObject(object.get());
            } else {
                object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
                dynamics.addCollisionObject(object.get());
            }
            if (enemy < b.enemies.size()) {
                if (collider->isTrigger) object->setActivationState(DISABLE_DEACTIVATION);
                movers.push_back({object.get(), enemy, centre - b.enemies[enemy]->Position()});
            }
            shapes.push_back(std::move(shape));
            objects.push_back(std::move(object));
        }
        for (const auto& child : o.Children()) Add(*child, b);
    }
};

void BM_BattleBareBulletStep(benchmark::State& state) {
    Battle b;
    BareWorld bare(b);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (const BareWorld::Mover& m : bare.movers) {
            btTransform pose = m.object->getWorldTransform();
            pose.setOrigin(ToBt(b.Place(m.enemy, frame) + m.offset));
            m.object->setWorldTransform(pose);
        }
        bare.dynamics.stepSimulation(kStep, 0);
    }
    state.counters["objects"] = static_cast<double>(bare.objects.size());
}
BENCHMARK(BM_BattleBareBulletStep)->Unit(benchmark::kMicrosecond);

} // namespace
