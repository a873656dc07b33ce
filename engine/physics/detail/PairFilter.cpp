// Which backend objects may pair: the layer table, figures that never collide with themselves,
// bodies against solids, triggers against everything but their own owner.
#include <cstdint>

#include "engine/physics/detail/WorldImpl.h"

namespace engine {

using namespace physics_detail;

namespace {

// What a proxy's group and mask say of it, for the first test of the pair filter. The group has
// one bit for the proxy's role and one for its layer; the mask, the roles and the layers it may
// pair with. Layers are folded into the bits left over (layers sharing a bit pass and are told
// apart by ShouldPair); the top bit stands for a layer out of range, which pairs with every
// layer. The test never rejects a pair that ShouldPair would keep.
constexpr int kRoleBits = 5;
constexpr std::uint32_t kRoleMask = (1u << kRoleBits) - 1u;
constexpr int kFoldedLayerBits = 31 - kRoleBits;
constexpr std::uint32_t kOutOfRangeLayer = 1u << 31;

bool Meets(int group, int mask) {
    const auto both = static_cast<std::uint32_t>(group) & static_cast<std::uint32_t>(mask);
    return (both & kRoleMask) && (both & ~kRoleMask);
}

std::uint32_t RoleBit(Role r) { return 1u << static_cast<int>(r); }

std::uint32_t LayerBit(int layer) {
    if (layer < 0 || layer >= Layers::kCount) return kOutOfRangeLayer;
    return 1u << (kRoleBits + layer % kFoldedLayerBits);
}

} // namespace

bool PhysicsWorld::Impl::Dispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
    const ProxyBase* ta = Tag(a);
    const ProxyBase* tb = Tag(b);
    if (ta && tb && (ta->role == Role::Trigger || tb->role == Role::Trigger)) return true;
    return btCollisionDispatcher::needsCollision(a, b);
}

bool PhysicsWorld::Impl::PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    if (!Meets(p0->m_collisionFilterGroup, p1->m_collisionFilterMask) ||
        !Meets(p1->m_collisionFilterGroup, p0->m_collisionFilterMask)) {
        return false;
    }
    return impl.ShouldPair(static_cast<const btCollisionObject*>(p0->m_clientObject),
                           static_cast<const btCollisionObject*>(p1->m_clientObject));
}

bool PhysicsWorld::Impl::ShouldPair(const btCollisionObject* a, const btCollisionObject* b) const {
    const ProxyBase* ta = Tag(a);
    const ProxyBase* tb = Tag(b);
    if (!ta || !tb || !LayersCollide(ta->layer, tb->layer)) return false;
    if (ta->role == Role::Body || tb->role == Role::Body) {
        if (ta->figure && ta->figure == tb->figure) return false;
        if (ta->role == Role::Body && tb->role == Role::Body) {
            return !static_cast<const BodyProxy*>(ta)->solidless && !static_cast<const BodyProxy*>(tb)->solidless;
        }
        const ProxyBase* body = ta->role == Role::Body ? ta : tb;
        const ProxyBase* other = ta->role == Role::Body ? tb : ta;
        return !static_cast<const BodyProxy*>(body)->solidless && IsSolidForBodies(other->role);
    }
    if (ta->role != Role::Trigger && tb->role != Role::Trigger) return false;
    return static_cast<const ColliderProxy*>(ta)->owner != static_cast<const ColliderProxy*>(tb)->owner;
}

PhysicsWorld::Impl::Filter PhysicsWorld::Impl::FilterOf(Role role, int layer, bool solidless) const {
    std::uint32_t roles = 0;
    switch (role) {
    case Role::Scenery:
    case Role::Moving: roles = RoleBit(Role::Body) | RoleBit(Role::Trigger); break;
    case Role::Trigger:
        roles = RoleBit(Role::Scenery) | RoleBit(Role::Moving) | RoleBit(Role::Trigger) | RoleBit(Role::Shadow);
        break;
    case Role::Shadow: roles = RoleBit(Role::Trigger); break;
    case Role::Body:
        roles = solidless ? 0u : RoleBit(Role::Body) | RoleBit(Role::Scenery) | RoleBit(Role::Moving);
        break;
    }
    std::uint32_t layers = kOutOfRangeLayer;
    if (layer < 0 || layer >= Layers::kCount) {
        layers = ~kRoleMask;
    } else {
        const std::uint32_t row = layerCollides[static_cast<std::size_t>(layer)];
        for (int other = 0; other < Layers::kCount; ++other) {
            if ((row >> other) & 1u) layers |= LayerBit(other);
        }
    }
    return {static_cast<int>(RoleBit(role) | LayerBit(layer)), static_cast<int>(roles | layers)};
}

} // namespace engine
