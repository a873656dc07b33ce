// The character controller's move: a capsule swept up by a step's height, across with slides along
// what blocks it, and down again to the ground; pushed out first of whatever walked into it.
#include <algorithm>
#include <cmath>

#include "engine/physics/detail/WorldImpl.h"

namespace engine {

using namespace physics_detail;

namespace {

// How far the capsule stays from what it stops against, so that the next sweep starts clear of it.
constexpr float kSkin = 0.01f;

} // namespace

// Whether a collider blocks the controller: solid, not a body of the simulation, not the
// controller or anything it carries, on a layer that collides with the controller's.
bool PhysicsWorld::Impl::Blocks(const ColliderProxy& self, const btBroadphaseProxy* proxy) const {
    const ColliderProxy* c = AsCollider(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (!c || c == &self || !IsSolidForBodies(c->role) || !LayersCollide(self.layer, c->layer)) return false;
    const GameObject* mine = &self.collider->GetGameObject();
    for (const GameObject* o = &c->collider->GetGameObject(); o; o = o->Parent()) {
        if (o == mine) return false;
    }
    return true;
}

PhysicsWorld::Impl::Blocker PhysicsWorld::Impl::SweepCapsule(const ColliderProxy& self, const btConvexShape& capsule,
                                                            const Vec3& from, const Vec3& motion) {
    struct Callback final : btCollisionWorld::ConvexResultCallback {
        const Impl& impl;
        const ColliderProxy& self;
        Vec3 motion;
        Blocker result;
        Callback(const Impl& i, const ColliderProxy& s, const Vec3& m) : impl(i), self(s), motion(m) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override { return impl.Blocks(self, proxy); }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
            Vec3 normal = FromBt(normalInWorldSpace ? r.m_hitNormalLocal
                                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal)
                              .Normalized();
            // Surfaces the move leaves or slides along do not stop it.
            if (Dot(normal, motion) >= -1e-5f) return m_closestHitFraction;
            if (r.m_hitFraction < result.fraction || !result.hit) {
                result = {true, r.m_hitFraction, normal};
                m_closestHitFraction = r.m_hitFraction;
            }
            return r.m_hitFraction;
        }
    };
    Callback callback(*this, self, motion);
    if (motion.SqrLength() < 1e-12f) return {};
    const btTransform a(btQuaternion::getIdentity(), ToBt(from));
    const btTransform b(btQuaternion::getIdentity(), ToBt(from + motion));
    dynamics.convexSweepTest(&capsule, a, b, callback, 0.0f);
    return callback.result;
}

// Pushes the capsule out of whatever it was left inside (a kinematic body walked into it).
Vec3 PhysicsWorld::Impl::Depenetrate(const ColliderProxy& self, btConvexShape& capsule, Vec3 position, bool& grounded, float cosSlope) {
    struct Callback final : btCollisionWorld::ContactResultCallback {
        const Impl& impl;
        const ColliderProxy& self;
        const btCollisionObject* probe;
        float depth = 0.0f;
        Vec3 push;
        Callback(const Impl& i, const ColliderProxy& s, const btCollisionObject* p) : impl(i), self(s), probe(p) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override { return impl.Blocks(self, proxy); }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            const float d = -cp.getDistance();
            if (d <= depth) return 0;
            const Vec3 normalOnB = FromBt(cp.m_normalWorldOnB);
            depth = d;
            push = w0->getCollisionObject() == probe ? normalOnB : -normalOnB;
            return 0;
        }
    };
    btCollisionObject probe;
    probe.setCollisionShape(&capsule);
    for (int iteration = 0; iteration < 4; ++iteration) {
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(position)));
        Callback callback(*this, self, &probe);
        dynamics.contactTest(&probe, callback);
        if (callback.depth <= 1e-4f) break;
        position += callback.push * (callback.depth + kSkin * 0.5f);
        if (callback.push.y >= cosSlope) grounded = true;
    }
    return position;
}

unsigned PhysicsWorld::Impl::MoveCharacter(CharacterController& cc, const Vec3& delta) {
    Sync();
    ColliderProxy& self = *cc.proxy;
    const float radius = std::max(cc.radius, kMinRadius);
    btCapsuleShape capsule(radius, std::max(0.0f, cc.height - 2.0f * radius));
    const float cosSlope = std::cos(Clamp(cc.slopeLimit, 0.0f, 90.0f) * kDeg2Rad);
    const float step = std::max(0.0f, cc.stepOffset);
    const bool wasGrounded = cc.grounded;
    bool grounded = false;
    unsigned flags = CollisionNone;

    Transform& t = cc.GetTransform();
    const Vec3 offset = t.Rotation() * cc.center;
    Vec3 pos = Depenetrate(self, capsule, t.Position() + offset, grounded, cosSlope);

    const Vec3 horizontal{delta.x, 0.0f, delta.z};
    const bool walking = horizontal.SqrLength() > 1e-12f;

    // Up: a step's height, so that low ledges are walked over.
    float lifted = 0.0f;
    if (walking && step > 0.0f) {
        const Blocker up = SweepCapsule(self, capsule, pos, {0.0f, step, 0.0f});
        lifted = up.hit ? std::max(0.0f, up.fraction * step - kSkin) : step;
        pos.y += lifted;
    }
    if (delta.y > 0.0f) {
        const Blocker up = SweepCapsule(self, capsule, pos, {0.0f, delta.y, 0.0f});
        if (up.hit) flags |= CollisionAbove;
        pos.y += up.hit ? std::max(0.0f, up.fraction * delta.y - kSkin) : delta.y;
    }

    // Across: slide along what blocks the way, never back against the wanted direction.
    Vec3 remaining = horizontal;
    for (int iteration = 0; iteration < 4 && remaining.SqrLength() > 1e-12f; ++iteration) {
        const Blocker hit = SweepCapsule(self, capsule, pos, remaining);
        if (!hit.hit) {
            pos += remaining;
            break;
        }
        flags |= CollisionSides;
        const float length = remaining.Length();
        const float travel = std::max(0.0f, hit.fraction * length - kSkin);
        const Vec3 along = remaining / length;
        pos += along * travel;
        Vec3 normal = hit.normal;
        if (normal.y < cosSlope) normal = Vec3{normal.x, 0.0f, normal.z}.Normalized();
        const Vec3 rest = along * (length - travel);
        remaining = rest - normal * Dot(rest, normal);
        if (Dot(remaining, horizontal) <= 0.0f) break;
    }

    // Down: back by the step, by the fall, and (when on the ground before) far enough to follow
    // the ground down a slope or a low step.
    const float fall = delta.y < 0.0f ? -delta.y : 0.0f;
    const float snap = (wasGrounded || grounded) && delta.y <= 0.0f ? step : 0.0f;
    const float reach = lifted + fall + snap + 2.0f * kSkin;
    const Blocker down = SweepCapsule(self, capsule, pos, {0.0f, -reach, 0.0f});
    if (down.hit) {
        pos.y -= std::max(0.0f, down.fraction * reach - kSkin);
        if (down.normal.y >= cosSlope) grounded = true;
        flags |= CollisionBelow;
    } else {
        pos.y -= lifted + fall;
    }

    cc.grounded = grounded;
    t.SetPosition(pos - offset);
    SyncPose(self);
    return flags;
}

} // namespace engine
