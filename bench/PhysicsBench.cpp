// Physics: a sphere cast among 100 colliders beside the same cast among 800 (target: the larger world
// within twice the cost of the smaller), and one physics step of the battle scene (the first chapter
// with 200 melee enemies packed around the player, as the battle frame bench has them) beside a bare
// Bullet world with the same shapes, the same moves and Bullet's default settings (target: at most
// 1.2 times the bare world).
#include <benchmark/benchmark.h>

#include "Bench.h"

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
QUORVANE_BENCHMARK(BM_SphereCastAmongColliders)->Arg(100)->Arg(800)->Unit(benchmark::kMicrosecond);

// The battle as the game has it and as the battle frame bench builds it: the first chapter with its
// navigation data, the player, and 200 melee enemies from their template. The crowd chases the
// player for a while, so that it is packed around it as in a real battle, and then the poses of a
// further stretch of the chase are recorded; the steps below replay them forwards and backwards, so
// that both worlds see the same packed, moving crowd with the agents out of the way.
struct Battle {
    static constexpr int kGather = 150;  // frames of chase before recording
    static constexpr int kRecorded = 100;

    engine::ContentStore content{quorvane_bench::ContentDir(), Quorvane::App::GameLayerNames()};
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
    std::vector<engine::Transform*> enemies;
    struct Frame {
        std::vector<Vec3> positions;
        std::vector<engine::Quat> rotations;
    };
    std::vector<Frame> frames;

    Battle() {
        Quorvane::App::RegisterGameTypes();
        engine::Layers::SetNames(Quorvane::App::GameLayerNames());
        engine::GameObject& chapter = world->Instantiate(*content.LoadTemplate("templates/chapters/Chapter0.json"));
        // The composed chapters keep their walkable ground on a child, as the game finds it.
        quorvane_bench::Need(chapter.GetComponentInChildren<engine::NavMeshSurface>(), "the first chapter has no navigation surface")
            .BuildNavMesh();
        Quorvane::App::ConfigurePhysicsLayers(*world);
        engine::Transform& player = world->CreateObject("Player").GetTransform();
        const engine::GameObject& melee = quorvane_bench::Need(content.LoadTemplate("templates/enemies/Melee.json"), "templates/enemies/Melee.json");
        std::vector<engine::NavMeshAgent*> agents;
        for (int i = 0; i < 200; ++i) {
            const float angle = static_cast<float>(i) * 0.37f;
            const Vec3 place{std::sin(angle) * 12.0f, 0.0f, 12.0f + std::cos(angle) * 9.0f};
            engine::GameObject& enemy = world->Instantiate(melee, place, engine::Quat::Identity());
            agents.push_back(&quorvane_bench::Need(enemy.GetComponent<engine::NavMeshAgent>(), "the melee enemy has no navigation agent"));
            enemies.push_back(&enemy.GetTransform());
        }
        world->Frame(kStep);
        float t = 0.0f;
        for (int f = 0; f < kGather + kRecorded; ++f) {
            t += kStep;
            player.SetPosition({std::sin(t) * 4.0f, 0.0f, std::cos(t) * 3.0f});
            for (auto* agent : agents) agent->SetDestination(player.Position());
            world->Frame(kStep);
            if (f < kGather) continue;
            Frame& frame = frames.emplace_back();
            for (const engine::Transform* e : enemies) {
                frame.positions.push_back(e->Position());
                frame.rotations.push_back(e->Rotation());
            }
        }
        // The physics step alone from here on, with the recorded moves.
        for (auto* agent : agents) agent->SetEnabled(false);
    }

    // The recorded frame shown in step `step`: forwards, then backwards, so the crowd never jumps.
    const Frame& At(int step) const {
        const int n = static_cast<int>(frames.size());
        const int k = step % (2 * n - 2);
        return frames[static_cast<std::size_t>(k < n ? k : 2 * n - 2 - k)];
    }
};

void BM_BattlePhysicsStep(benchmark::State& state) {
    Battle b;
    engine::PhysicsWorld& physics = b.world->System<engine::PhysicsWorld>();
    int step = 0;
    for (auto _ : state) {
        const Battle::Frame& f = b.At(++step);
        for (std::size_t i = 0; i < b.enemies.size(); ++i) {
            b.enemies[i]->SetPosition(f.positions[i]);
            b.enemies[i]->SetRotation(f.rotations[i]);
        }
        physics.PhysicsStep(kStep);
    }
}
QUORVANE_BENCHMARK(BM_BattlePhysicsStep)->Unit(benchmark::kMicrosecond);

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
        btTransform local; // of the shape in the enemy's frame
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
                const engine::Transform& e = *b.enemies[enemy];
                movers.push_back({object.get(), enemy, ToBt(e.Position(), e.Rotation()).inverse() * object->getWorldTransform()});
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
    int step = 0;
    for (auto _ : state) {
        const Battle::Frame& f = b.At(++step);
        for (const BareWorld::Mover& m : bare.movers) {
            m.object->setWorldTransform(ToBt(f.positions[m.enemy], f.rotations[m.enemy]) * m.local);
        }
        bare.dynamics.stepSimulation(kStep, 0);
    }
    state.counters["objects"] = static_cast<double>(bare.objects.size());
}
QUORVANE_BENCHMARK(BM_BattleBareBulletStep)->Unit(benchmark::kMicrosecond);

} // namespace
