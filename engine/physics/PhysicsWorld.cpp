// The physics world on Bullet.
//
// Every enabled collider has exactly one backend collision object, whatever it is attached to; those
// objects answer queries and make trigger pairs. A dynamic body has, besides, one simulated rigid body
// whose compound shape is made of its solid colliders; its colliders' own objects then only stand in
// for it (no contact response) and follow its transform. The pair filter keeps the simulation to
// body-versus-body and body-versus-solid pairs, and the trigger pairs to collider objects.
// Joints are Bullet constraints between the simulated bodies; a kinematic side has no simulated body,
// so the constraint holds the dynamic side to Bullet's fixed body at the kinematic side's pose.
//
// The world's state is PhysicsWorld::Impl (detail/WorldImpl.h); its parts live in detail/, one file
// each: the pair filter, registration, Bullet shapes, bringing the backend up to date (BodySync),
// joints, triggers, queries and the character mover. This file builds and tears down the world and
// is the public face: a step runs the parts in order.
#include <stdexcept>

#include "engine/physics/Physics.h"
#include "engine/physics/detail/WorldImpl.h"

namespace engine {

PhysicsWorld::Impl::Impl(World& w) : world(w) {
    layerCollides.fill(~0u);
    dynamics.setGravity(btVector3(0, kGravity, 0));
    dynamics.getPairCache()->setOverlapFilterCallback(&filter);
    // Poses are pushed to the broadphase when they change; scenery is not revisited every step.
    dynamics.setForceUpdateAllAabbs(false);
    // New overlaps are looked for once per step, tree against tree. Looking for them each time a
    // collider moves was measured too (bench/WorldBench.cpp, bench/PhysicsBench.cpp, both with
    // the crowd packed around the player as a battle has it): it loses in both, since every
    // mover's query meets the crowd again.
    broadphase.m_deferedcollide = true;
}

PhysicsWorld::Impl::~Impl() {
    for (auto& j : joints) {
        DropConstraint(*j);
        j->joint->proxy = nullptr;
    }
    for (auto& b : bodies) {
        RemoveBody(*b);
        b->rb->proxy = nullptr;
    }
    for (auto& c : colliders) {
        RemoveObject(*c);
        c->collider->proxy = nullptr;
        c->collider->GetTransform().SetWatcher(nullptr);
    }
}

// --- PhysicsWorld ---

PhysicsWorld::PhysicsWorld(World& w) : WorldSystem(w), impl(std::make_unique<Impl>(w)) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::PhysicsStep(float fixedDt) {
    impl->SyncForStep(fixedDt);
    // One step of exactly the fixed time; the world's clock already did the accumulating.
    impl->dynamics.stepSimulation(fixedDt, 0);
    impl->WriteBack();
    impl->CollectOverlaps();
    impl->DeliverTriggerEvents();
}

void PhysicsWorld::Sync() { impl->Sync(); }

void PhysicsWorld::SetLayerCollision(int layerA, int layerB, bool collide) {
    if (layerA < 0 || layerA >= Layers::kCount || layerB < 0 || layerB >= Layers::kCount) {
        throw std::out_of_range("layers are 0..31");
    }
    auto set = [this, collide](int a, int b) {
        auto& row = impl->layerCollides[static_cast<std::size_t>(a)];
        row = collide ? (row | (1u << b)) : (row & ~(1u << b));
    };
    set(layerA, layerB);
    set(layerB, layerA);
    // Pairs are decided when objects enter the broadphase: put everything back in.
    for (auto& c : impl->colliders) impl->MarkDirty(*c);
    for (auto& b : impl->bodies) b->dirty = true;
}

bool PhysicsWorld::GetLayerCollision(int layerA, int layerB) const { return impl->LayersCollide(layerA, layerB); }

int PhysicsWorld::OverlapSphere(const Vec3& center, float radius, std::span<Collider*> results, LayerMask mask) {
    impl->Sync();
    impl->OverlapProxies(center, radius, mask);
    const std::size_t n = std::min(impl->found.size(), results.size());
    for (std::size_t i = 0; i < n; ++i) results[i] = impl->found[i].second->collider;
    return static_cast<int>(n);
}

int PhysicsWorld::SphereCastAll(const Vec3& origin, float radius, const Vec3& direction, float maxDistance,
                                std::span<RaycastHit> results, LayerMask mask) {
    impl->Sync();
    return impl->SphereCastAll(origin, radius, direction, maxDistance, results, mask);
}

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit, LayerMask mask) {
    impl->Sync();
    return impl->Raycast(origin, direction, maxDistance, hit, mask);
}

void PhysicsWorld::Register(Collider& collider) {
    if (!collider.proxy) impl->AddCollider(collider);
}
void PhysicsWorld::Unregister(Collider& collider) { impl->RemoveCollider(collider); }
void PhysicsWorld::Register(Rigidbody& body) {
    if (!body.proxy) impl->AddBody(body);
}
void PhysicsWorld::Unregister(Rigidbody& body) { impl->RemoveBody(body); }
void PhysicsWorld::Register(Joint& joint) {
    if (!joint.proxy) impl->AddJoint(joint);
}
void PhysicsWorld::Unregister(Joint& joint) { impl->RemoveJoint(joint); }

bool Joint::IsConnected() const { return proxy && proxy->constraint; }

unsigned PhysicsWorld::MoveCharacter(CharacterController& controller, const Vec3& delta) {
    return impl->MoveCharacter(controller, delta);
}

} // namespace engine
