// Inside the physics module: the state of the world on Bullet. PhysicsWorld.cpp says how the parts
// fit together; each group of members below is written in the file its banner names.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "engine/physics/Physics.h"
#include "engine/physics/detail/Proxies.h"

namespace engine {

struct PhysicsWorld::Impl final : ITransformWatcher {
    using Role = physics_detail::Role;
    using ProxyBase = physics_detail::ProxyBase;
    using ColliderProxy = physics_detail::ColliderProxy;
    using BodyProxy = physics_detail::BodyProxy;
    using JointProxy = physics_detail::JointProxy;
    using JointKey = physics_detail::JointKey;
    using Pose = physics_detail::Pose;

    // Trigger pairs cross into the narrow phase even between objects that never move.
    class Dispatcher final : public btCollisionDispatcher {
    public:
        using btCollisionDispatcher::btCollisionDispatcher;
        bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;
    };

    // Bullet's pair cache asks this instead of its group and mask test, not after it; so the test is
    // made here first, on what the broadphase proxies hold (see FilterOf), and only pairs it lets
    // through are decided in full. In a battle nearly every pair of overlapping bounds (enemy and
    // enemy, enemy and ground, hit zone and anything) ends at the first test.
    class PairFilter final : public btOverlapFilterCallback {
    public:
        explicit PairFilter(const Impl& i) : impl(i) {}
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;

    private:
        const Impl& impl;
    };

    struct TriggerPair {
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        ColliderProxy* pa = nullptr;
        ColliderProxy* pb = nullptr;
        bool operator<(const TriggerPair& o) const { return a != o.a ? a < o.a : b < o.b; }
        bool operator==(const TriggerPair& o) const { return a == o.a && b == o.b; }
    };

    struct PendingEvent {
        Ref<Collider> a;
        Ref<Collider> b;
        std::uint64_t serialA = 0;
        std::uint64_t serialB = 0;
        bool enter = false;
    };

    explicit Impl(World& w);
    ~Impl();

    bool inStep = false; // a step's own sync: Bullet bounds what is active itself
    World& world;
    btDefaultCollisionConfiguration configuration;
    Dispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &configuration};
    PairFilter filter{*this};
    std::array<std::uint32_t, Layers::kCount> layerCollides{};
    std::vector<std::unique_ptr<ColliderProxy>> colliders; // by serial
    // What moved or changed since the last sync; a sync looks at nothing else.
    std::vector<ColliderProxy*> queue;
    std::vector<std::unique_ptr<BodyProxy>> bodies;         // by registration
    std::vector<BodyProxy*> writeOrder; // parents before children, else by registration
    bool writeOrderStale = true;
    std::vector<std::unique_ptr<JointProxy>> joints; // by registration
    // Beside each joint (same index): whether it rests. Both its bodies were kinematic at the last
    // step, so there was nothing to hold; that stands until a body comes, goes or turns simulated
    // (the body epoch below moves) or connectedBody is pointed at another body. Until then a step
    // passes the joint by without looking at its bodies, which keeps the limbs of an animated crowd
    // cheap; kept side by side so that it reads nothing of the joint but its connectedBody.
    struct JointRest {
        Joint* joint = nullptr;
        bool resting = false;
        std::uint64_t epoch = 0;
        std::shared_ptr<detail::LifeBlock> target; // connectedBody's, held so that it is never reused
    };
    std::vector<JointRest> jointRests;
    // Moves whenever a body is registered or unregistered or its simulated body is made or dropped:
    // whatever a resting joint was decided on may have changed.
    std::uint64_t bodyEpoch = 0;
    float stepDt = 1.0f / 50.0f;
    std::uint64_t nextSerial = 1;

    std::vector<TriggerPair> overlaps; // as of the last step, sorted
    std::vector<TriggerPair> current;
    std::vector<PendingEvent> pending;
    std::vector<PendingEvent> delivering;
    std::vector<Ref<Component>> listeners;
    std::vector<std::pair<std::uint64_t, ColliderProxy*>> found;
    std::vector<RaycastHit> castHits;
    std::vector<std::uint64_t> castSerials;
    std::vector<std::size_t> sortScratch;

    // --- filtering (PairFilter.cpp) ---

    // Inline: the pair filter and the character's sweeps ask it of every candidate they meet.
    bool LayersCollide(int a, int b) const {
        if (a < 0 || a >= Layers::kCount || b < 0 || b >= Layers::kCount) return true;
        return (layerCollides[static_cast<std::size_t>(a)] >> b) & 1u;
    }

    bool ShouldPair(const btCollisionObject* a, const btCollisionObject* b) const;

    struct Filter {
        int group = 0;
        int mask = 0;
    };

    Filter FilterOf(Role role, int layer, bool solidless) const;

    // --- registration (Registration.cpp) ---

    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void AddBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb);
    void MarkCollidersBelow(const GameObject& object);

    // Inline, since every transform that carries colliders comes here whenever it moves.
    void Queue(ColliderProxy& c) {
        if (c.queued) return;
        c.queued = true;
        queue.push_back(&c);
    }

    void MarkDirty(ColliderProxy& c) {
        c.dirty = true;
        Queue(c);
    }

    void OnWorldPoseChanged(Transform& transform) override;
    void Invalidate(BodyProxy& b);
    void Detach(ColliderProxy& c);
    void Attach(ColliderProxy& c, BodyProxy* body);
    void RemoveObject(ColliderProxy& c);
    void RemoveBody(BodyProxy& b);

    // --- shapes (BulletShapes.cpp) ---

    void BuildShape(ColliderProxy& c, bool onDynamicBody);
    void BuildMeshShape(ColliderProxy& c, bool onDynamicBody);

    // --- bringing the backend up to date (BodySync.cpp) ---

    void ResolveOwner(ColliderProxy& c, BodyProxy*& body, const void*& owner) const;
    static const void* FigureOf(const GameObject& object);
    void RebuildCollider(ColliderProxy& c);
    void SyncPose(ColliderProxy& c);
    void SyncPose(ColliderProxy& c, const Pose& pose);
    void RebuildBody(BodyProxy& b);
    void ApplyDragAndFreeze(BodyProxy& b);
    void SyncBody(BodyProxy& b);
    void SyncForStep(float fixedDt);
    void Sync();
    void WriteBack();

    // --- joints (Joints.cpp) ---

    void AddJoint(Joint& joint);
    void RemoveJoint(Joint& joint);
    void DropConstraint(JointProxy& j);
    static void CaptureRest(Joint& joint, Rigidbody& other);
    bool SyncJoint(JointProxy& j);
    void BuildConstraint(JointProxy& j, const JointKey& key, const Rigidbody& own, const Rigidbody& other);
    void FollowKinematicSide(JointProxy& j, const Rigidbody& kinematic);

    // --- triggers (Triggers.cpp) ---

    void CollectOverlaps();
    void DeliverTriggerEvents();
    static bool InWorld(const Ref<Collider>& c, std::uint64_t serial);
    static bool StillPaired(const PendingEvent& e);
    void Send(Collider& self, Collider& other, const PendingEvent& e);

    // --- queries (Queries.cpp) ---

    bool PassesMask(const btBroadphaseProxy* proxy, LayerMask mask) const;
    void OverlapProxies(const Vec3& center, float radius, LayerMask mask);
    int SphereCastAll(const Vec3& origin, float radius, const Vec3& direction, float maxDistance,
                      std::span<RaycastHit> results, LayerMask mask);
    void Sweep(const Vec3& origin, float radius, const Vec3& dir, float maxDistance, LayerMask mask);
    bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit, LayerMask mask);

    // --- the character controller (CharacterMover.cpp) ---

    struct Blocker {
        bool hit = false;
        float fraction = 1.0f;
        Vec3 normal;
    };

    bool Blocks(const ColliderProxy& self, const btBroadphaseProxy* proxy) const;
    Blocker SweepCapsule(const ColliderProxy& self, const btConvexShape& capsule, const Vec3& from, const Vec3& motion);
    Vec3 Depenetrate(const ColliderProxy& self, btConvexShape& capsule, Vec3 position, bool& grounded, float cosSlope);
    unsigned MoveCharacter(CharacterController& cc, const Vec3& delta);
};

} // namespace engine
