// Queries: an overlapping sphere, a sphere cast and a ray, each at the cost of Bullet's tree search;
// what they find is told apart by the serials colliders got when they were enabled.
#include <algorithm>
#include <vector>

#include "engine/physics/detail/WorldImpl.h"

namespace engine {

using namespace physics_detail;

// The broadphase test shared by the queries below, used in place of Bullet's group and mask test.
// A simulated body's tag has the Body role, so AsCollider gives null and it is passed over; a
// dynamic body is found through its own colliders instead. Triggers are not turned away here, only
// layers are.
bool PhysicsWorld::Impl::PassesMask(const btBroadphaseProxy* proxy, LayerMask mask) const {
    const ColliderProxy* c = AsCollider(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return c && Layers::Contains(mask, c->layer);
}

// Leaves its answer in the shared list `found`, in serial order with one entry per collider; the
// next call overwrites it.
void PhysicsWorld::Impl::OverlapProxies(const Vec3& center, float radius, LayerMask mask) {
    struct Callback final : btCollisionWorld::ContactResultCallback {
        Impl& impl;
        LayerMask mask;
        const btCollisionObject* probe;
        Callback(Impl& i, LayerMask m, const btCollisionObject* p) : impl(i), mask(m), probe(p) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override { return impl.PassesMask(proxy, mask); }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                                 const btCollisionObjectWrapper* w1, int, int) override {
            // Bullet also reports pairs that are close but still apart, with a positive distance;
            // exact touching at 0 counts as overlap.
            if (cp.getDistance() > 0.0f) return 0;
            // Bullet may hand the pair over in either order, so the probe can be on either side.
            const btCollisionObject* other =
                w0->getCollisionObject() == probe ? w1->getCollisionObject() : w0->getCollisionObject();
            if (ColliderProxy* c = AsCollider(other)) impl.found.emplace_back(c->serial, c);
            return 0;
        }
    };
    found.clear();
    btSphereShape sphere(std::max(radius, kMinRadius));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    Callback callback(*this, mask, &probe);
    dynamics.contactTest(&probe, callback);
    // One collider can give several contact points. Sorting puts its equal entries side by side,
    // which unique needs to fold them into one.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
}

// Returns how many hits were written, at most results.size(); when there are more, the farthest
// are dropped. Colliders already overlapping the start come back at distance 0, with the origin as
// point and the reversed direction as normal. Without a usable direction or a positive distance,
// those are the only hits.
int PhysicsWorld::Impl::SphereCastAll(const Vec3& origin, float radius, const Vec3& direction, float maxDistance,
                                      std::span<RaycastHit> results, LayerMask mask) {
    castHits.clear();
    castSerials.clear();
    const Vec3 dir = direction.Normalized();
    OverlapProxies(origin, radius, mask);
    // castHits and castSerials run in parallel and must grow together. The overlaps go in before
    // Sweep, which takes the entries present at its start as already found.
    for (const auto& [serial, c] : found) {
        castHits.push_back({c->collider, origin, -dir, 0.0f});
        castSerials.push_back(serial);
    }
    if (dir.SqrLength() > 0.0f && maxDistance > 0.0f) Sweep(origin, std::max(radius, kMinRadius), dir, maxDistance, mask);
    // Nearest first; equal distances keep the order colliders were enabled in.
    std::vector<std::size_t>& order = sortScratch;
    // Indices are sorted instead of hits, so both arrays stay in step: distances 0, 3, 3 with
    // serials 7, 9, 4 give the order 0, 2, 1.
    order.resize(castHits.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [this](std::size_t x, std::size_t y) {
        if (castHits[x].distance != castHits[y].distance) return castHits[x].distance < castHits[y].distance;
        return castSerials[x] < castSerials[y];
    });
    const std::size_t n = std::min(order.size(), results.size());
    for (std::size_t i = 0; i < n; ++i) results[i] = castHits[order[i]];
    return static_cast<int>(n);
}
void PhysicsWorld::Impl::Sweep(const Vec3& origin, float radius, const Vec3& dir, float maxDistance, LayerMask mask) {
    struct Callback final : btCollisionWorld::ConvexResultCallback {
        Impl& impl;
        LayerMask mask;
        Vec3 origin, dir;
        float maxDistance;
        std::size_t firstSwept;
        Callback(Impl& i, LayerMask m, Vec3 o, Vec3 d, float md)
            : impl(i), mask(m), origin(o), dir(d), maxDistance(md), firstSwept(i.castHits.size()) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override { return impl.PassesMask(proxy, mask); }
        // Returning 1 and leaving Bullet's closest fraction alone keeps a near hit from shortening
        // the sweep, so colliders behind it are still reported.
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
            ColliderProxy* c = AsCollider(r.m_hitCollisionObject);
            if (!c) return 1;
            for (std::size_t i = 0; i < firstSwept; ++i) {
                if (impl.castSerials[i] == c->serial) return 1; // already overlapping at the start
            }
            Vec3 normal = FromBt(normalInWorldSpace ? r.m_hitNormalLocal
                                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal)
                              .Normalized();
            // The normal is turned to face against the sweep, whichever side of a surface was met.
            if (Dot(normal, dir) > 0.0f) normal = -normal;
            // The fraction runs over the whole sweep: 0.25 with a maxDistance of 8 is a distance
            // of 2.
            const RaycastHit hit{c->collider, FromBt(r.m_hitPointLocal), normal, r.m_hitFraction * maxDistance};
            // A mesh reports every triangle it is hit on; keep the nearest.
            for (std::size_t i = firstSwept; i < impl.castHits.size(); ++i) {
                if (impl.castSerials[i] != c->serial) continue;
                // Replaced in place, so its serial at the same index still fits.
                if (hit.distance < impl.castHits[i].distance) impl.castHits[i] = hit;
                return 1;
            }
            impl.castHits.push_back(hit);
            impl.castSerials.push_back(c->serial);
            return 1;
        }
    };
    btSphereShape sphere(radius);
    const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
    const btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * maxDistance));
    Callback callback(*this, mask, origin, dir, maxDistance);
    dynamics.convexSweepTest(&sphere, from, to, callback, 0.0f);
}

// Finds the nearest collider only; `hit` is left untouched when the answer is false.
bool PhysicsWorld::Impl::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit, LayerMask mask) {
    struct Callback final : btCollisionWorld::ClosestRayResultCallback {
        const Impl& impl;
        LayerMask mask;
        Callback(const Impl& i, LayerMask m, const btVector3& f, const btVector3& t)
            : ClosestRayResultCallback(f, t), impl(i), mask(m) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override { return impl.PassesMask(proxy, mask); }
    };
    const Vec3 dir = direction.Normalized();
    // Written as a negation so that a NaN distance is turned away too.
    if (dir.SqrLength() == 0.0f || !(maxDistance > 0.0f)) return false;
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + dir * maxDistance);
    Callback callback(*this, mask, from, to);
    dynamics.rayTest(from, to, callback);
    ColliderProxy* c = callback.hasHit() ? AsCollider(callback.m_collisionObject) : nullptr;
    if (!c) return false;
    hit = {c->collider, FromBt(callback.m_hitPointWorld), FromBt(callback.m_hitNormalWorld).Normalized(),
           callback.m_closestHitFraction * maxDistance};
    return true;
}

} // namespace engine
