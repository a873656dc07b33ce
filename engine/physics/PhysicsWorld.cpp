// The physics world on Bullet.
//
// Every enabled collider has exactly one backend collision object, whatever it is attached to; those
// objects answer queries and make trigger pairs. A dynamic body has, besides, one simulated rigid body
// whose compound shape is made of its solid colliders; its colliders' own objects then only stand in
// for it (no contact response) and follow its transform. The pair filter keeps the simulation to
// body-versus-body and body-versus-solid pairs, and the trigger pairs to collider objects.
// Joints are Bullet constraints between the simulated bodies; a kinematic side has no simulated body,
// so the constraint holds the dynamic side to Bullet's fixed body at the kinematic side's pose.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "engine/mesh/Mesh.h"
#include "engine/physics/detail/ColliderGeometry.h"
#include "engine/physics/Physics.h"

namespace engine {

namespace physics_detail {

enum class Role {
    Scenery, // solid, no body
    Moving,  // solid, on a kinematic body, or a character controller
    Trigger,
    Shadow,  // solid collider of a dynamic body: seen by queries and triggers, not simulated
    Body,    // the simulated rigid body of a dynamic Rigidbody
};

struct ProxyBase {
    Role role = Role::Scenery;
    int layer = 0;
    const void* figure = nullptr; // the top object of its figure; one figure never collides with itself
};

struct ColliderProxy : ProxyBase {
    Collider* collider = nullptr;
    std::uint64_t serial = 0;
    BodyProxy* body = nullptr;      // the Rigidbody it moves with
    const void* owner = nullptr;    // colliders of one owner never pair with each other
    bool character = false;
    // Declared so that what a shape reads from is destroyed after it.
    std::vector<btScalar> meshVertices;
    std::vector<int> meshIndices;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionShape> hull; // a mesh on a dynamic body takes part as its hull
    btCollisionObject object;
    ShapeKey key;
    bool built = false;
    Pose pose;
    GameObject* parent = nullptr;
    bool inWorld = false;
    bool dirty = true;  // to be rebuilt
    bool queued = false; // in the list of what the next sync looks at
    ColliderProxy* nextOnObject = nullptr; // the other colliders of the same object in the world
};

struct BodyProxy : ProxyBase {
    // What a step reads of every body comes first, so that a kinematic body costs it one or two
    // cache lines: the component, the simulated body, the fields as last seen and `dirty`.
    Rigidbody* rb = nullptr;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> placeholder;
    std::unique_ptr<btRigidBody> body; // only while dynamic; declared after the shapes it holds
    bool seenKinematic = false;
    bool seenGravity = false;
    bool dirty = true;
    bool solidless = false;
    float seenMass = 0.0f;
    float seenDrag = -1.0f;
    float seenAngularDrag = -1.0f;
    std::vector<ColliderProxy*> colliders; // attached ones, by serial
    unsigned seenFreeze = ~0u;
    Pose written; // the transform's pose as last written or read
    Vec3 centre;  // of the simulated body, in the transform's (unscaled) space
};

// What a joint's constraint was built from; a change rebuilds it.
struct JointKey {
    btRigidBody* a = nullptr; // the connected side's simulated body, null when kinematic
    btRigidBody* b = nullptr; // the own side's
    Vec3 anchor;              // in the own body's space
    Vec3 axis;
    Vec3 swingAxis;
    float limits[3] = {0, 0, 0};
    Vec3 restPosition;
    Quat restRotation;
    bool operator==(const JointKey&) const = default;
};

struct JointProxy {
    Joint* joint = nullptr;
    Ref<Rigidbody> own; // the body on the joint's object, looked up again once it is gone
    std::unique_ptr<btTypedConstraint> constraint;
    JointKey key;
    btTransform frameA; // in the connected body's space
    btTransform frameB; // in the own body's space
    Pose kinematicPose; // of the kinematic side, where the constraint holds it
};

namespace {

btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
btTransform ToBt(const Pose& p) { return btTransform(ToBt(p.rotation), ToBt(p.position)); }

ProxyBase* Tag(const btCollisionObject* o) { return o ? static_cast<ProxyBase*>(o->getUserPointer()) : nullptr; }

ColliderProxy* AsCollider(const btCollisionObject* o) {
    ProxyBase* tag = Tag(o);
    return tag && tag->role != Role::Body ? static_cast<ColliderProxy*>(tag) : nullptr;
}

bool IsSolidForBodies(Role r) { return r == Role::Scenery || r == Role::Moving; }

Pose TransformPose(const Transform& t) { return {t.Position(), t.Rotation()}; }

constexpr float kSkin = 0.01f;
constexpr float kMinRadius = 1e-4f;

} // namespace

} // namespace physics_detail

using namespace physics_detail;

struct PhysicsWorld::Impl final : ITransformWatcher {
    // Trigger pairs cross into the narrow phase even between objects that never move.
    class Dispatcher final : public btCollisionDispatcher {
    public:
        using btCollisionDispatcher::btCollisionDispatcher;
        bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
            const ProxyBase* ta = Tag(a);
            const ProxyBase* tb = Tag(b);
            if (ta && tb && (ta->role == Role::Trigger || tb->role == Role::Trigger)) return true;
            return btCollisionDispatcher::needsCollision(a, b);
        }
    };

    // Bullet's pair cache asks this instead of its group and mask test, not after it; so the test is
    // made here first, on what the broadphase proxies hold (see FilterOf), and only pairs it lets
    // through are decided in full. In a battle nearly every pair of overlapping bounds (enemy and
    // enemy, enemy and ground, hit zone and anything) ends at the first test.
    class PairFilter final : public btOverlapFilterCallback {
    public:
        explicit PairFilter(const Impl& i) : impl(i) {}
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            if (!Meets(p0->m_collisionFilterGroup, p1->m_collisionFilterMask) ||
                !Meets(p1->m_collisionFilterGroup, p0->m_collisionFilterMask)) {
                return false;
            }
            return impl.ShouldPair(static_cast<const btCollisionObject*>(p0->m_clientObject),
                                   static_cast<const btCollisionObject*>(p1->m_clientObject));
        }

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

    explicit Impl(World& w) : world(w) {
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

    ~Impl() {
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

    // --- filtering ---

    bool LayersCollide(int a, int b) const {
        if (a < 0 || a >= Layers::kCount || b < 0 || b >= Layers::kCount) return true;
        return (layerCollides[static_cast<std::size_t>(a)] >> b) & 1u;
    }

    bool ShouldPair(const btCollisionObject* a, const btCollisionObject* b) const {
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

    // What a proxy's group and mask say of it, for the first test of the pair filter. The group has
    // one bit for the proxy's role and one for its layer; the mask, the roles and the layers it may
    // pair with. Layers are folded into the bits left over (layers sharing a bit pass and are told
    // apart by ShouldPair); the top bit stands for a layer out of range, which pairs with every
    // layer. The test never rejects a pair that ShouldPair would keep.
    static constexpr int kRoleBits = 5;
    static constexpr std::uint32_t kRoleMask = (1u << kRoleBits) - 1u;
    static constexpr int kFoldedLayerBits = 31 - kRoleBits;
    static constexpr std::uint32_t kOutOfRangeLayer = 1u << 31;

    struct Filter {
        int group = 0;
        int mask = 0;
    };

    static bool Meets(int group, int mask) {
        const auto both = static_cast<std::uint32_t>(group) & static_cast<std::uint32_t>(mask);
        return (both & kRoleMask) && (both & ~kRoleMask);
    }

    static std::uint32_t RoleBit(Role r) { return 1u << static_cast<int>(r); }

    static std::uint32_t LayerBit(int layer) {
        if (layer < 0 || layer >= Layers::kCount) return kOutOfRangeLayer;
        return 1u << (kRoleBits + layer % kFoldedLayerBits);
    }

    Filter FilterOf(Role role, int layer, bool solidless) const {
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

    // --- registration ---

    void AddCollider(Collider& c) {
        auto proxy = std::make_unique<ColliderProxy>();
        proxy->collider = &c;
        proxy->serial = nextSerial++;
        proxy->character = dynamic_cast<CharacterController*>(&c) != nullptr;
        proxy->object.setUserPointer(static_cast<ProxyBase*>(proxy.get()));
        c.proxy = proxy.get();
        // The transform keeps the head of its object's list of colliders for us.
        Transform& t = c.GetTransform();
        proxy->nextOnObject = t.Watcher() == this ? static_cast<ColliderProxy*>(t.WatcherTag()) : nullptr;
        t.SetWatcher(this, proxy.get());
        Queue(*proxy);
        const bool character = proxy->character;
        colliders.push_back(std::move(proxy));
        // What a controller carries must not pair with it.
        if (character) MarkCollidersBelow(c.GetGameObject());
    }

    void RemoveCollider(Collider& c) {
        ColliderProxy* proxy = c.proxy;
        if (!proxy) return;
        Detach(*proxy);
        RemoveObject(*proxy);
        std::erase_if(overlaps, [proxy](const TriggerPair& p) { return p.pa == proxy || p.pb == proxy; });
        std::erase_if(current, [proxy](const TriggerPair& p) { return p.pa == proxy || p.pb == proxy; });
        c.proxy = nullptr;
        if (proxy->queued) std::erase(queue, proxy);
        Transform& t = c.GetTransform();
        if (t.Watcher() == this) {
            auto* head = static_cast<ColliderProxy*>(t.WatcherTag());
            if (head == proxy) {
                head = proxy->nextOnObject;
            } else {
                for (ColliderProxy* p = head; p; p = p->nextOnObject) {
                    if (p->nextOnObject == proxy) {
                        p->nextOnObject = proxy->nextOnObject;
                        break;
                    }
                }
            }
            t.SetWatcher(head ? this : nullptr, head);
        }
        const bool character = proxy->character;
        std::erase_if(colliders, [proxy](const auto& p) { return p.get() == proxy; });
        if (character) MarkCollidersBelow(c.GetGameObject());
    }

    void AddBody(Rigidbody& rb) {
        auto proxy = std::make_unique<BodyProxy>();
        proxy->rb = &rb;
        proxy->role = Role::Body;
        rb.proxy = proxy.get();
        bodies.push_back(std::move(proxy));
        writeOrderStale = true;
        ++bodyEpoch;
        MarkCollidersBelow(rb.GetGameObject());
    }

    void RemoveBody(Rigidbody& rb) {
        BodyProxy* proxy = rb.proxy;
        if (!proxy) return;
        for (ColliderProxy* c : proxy->colliders) {
            c->body = nullptr;
            MarkDirty(*c);
        }
        proxy->colliders.clear();
        RemoveBody(*proxy);
        rb.proxy = nullptr;
        std::erase_if(bodies, [proxy](const auto& p) { return p.get() == proxy; });
        writeOrderStale = true;
        ++bodyEpoch;
        MarkCollidersBelow(rb.GetGameObject());
    }

    void MarkCollidersBelow(const GameObject& object) {
        for (const auto& c : object.Components()) {
            if (auto* collider = dynamic_cast<Collider*>(c.get()); collider && collider->proxy) {
                MarkDirty(*collider->proxy);
            }
        }
        for (const auto& child : object.Children()) MarkCollidersBelow(*child);
    }

    void Queue(ColliderProxy& c) {
        if (c.queued) return;
        c.queued = true;
        queue.push_back(&c);
    }

    void MarkDirty(ColliderProxy& c) {
        c.dirty = true;
        Queue(c);
    }

    // A transform that carries colliders moved, or so did something above it, or its layer changed.
    void OnWorldPoseChanged(Transform& transform) override {
        for (auto* c = static_cast<ColliderProxy*>(transform.WatcherTag()); c; c = c->nextOnObject) Queue(*c);
    }

    // The simulated body leaves the world at once, so that it never holds a shape that is gone;
    // the next sync rebuilds it from its component (which keeps its velocity).
    void Invalidate(BodyProxy& b) {
        b.dirty = true;
        RemoveBody(b);
    }

    void Detach(ColliderProxy& c) {
        if (!c.body) return;
        std::erase(c.body->colliders, &c);
        Invalidate(*c.body);
        c.body = nullptr;
    }

    void Attach(ColliderProxy& c, BodyProxy* body) {
        if (c.body == body) return;
        Detach(c);
        if (!body) return;
        c.body = body;
        auto at = std::lower_bound(body->colliders.begin(), body->colliders.end(), &c,
                                   [](const ColliderProxy* x, const ColliderProxy* y) { return x->serial < y->serial; });
        body->colliders.insert(at, &c);
        Invalidate(*body);
    }

    void RemoveObject(ColliderProxy& c) {
        if (!c.inWorld) return;
        dynamics.removeCollisionObject(&c.object);
        c.inWorld = false;
    }

    void RemoveBody(BodyProxy& b) {
        if (b.body) {
            // A constraint must never outlive a body it holds.
            for (auto& j : joints) {
                if (j->constraint && (j->key.a == b.body.get() || j->key.b == b.body.get())) DropConstraint(*j);
            }
            dynamics.removeRigidBody(b.body.get());
            ++bodyEpoch;
        }
        b.body.reset();
        b.compound.reset();
        b.placeholder.reset();
    }

    // --- shapes ---

    void BuildShape(ColliderProxy& c, bool onDynamicBody) {
        c.hull.reset();
        c.shape.reset();
        c.meshArray.reset();
        c.meshVertices.clear();
        c.meshIndices.clear();
        const ShapeKey& k = c.key;
        switch (k.shape) {
        case ColliderShape::Box: {
            const Vec3 half = Scale(k.dims, k.scale) * 0.5f;
            auto box = std::make_unique<btBoxShape>(ToBt(half));
            const float smallest = std::min({half.x, half.y, half.z});
            box->setMargin(std::clamp(smallest * 0.2f, 0.0005f, 0.04f));
            c.shape = std::move(box);
            break;
        }
        case ColliderShape::Sphere:
            c.shape = std::make_unique<btSphereShape>(
                std::max(kMinRadius, k.dims.x * std::max({k.scale.x, k.scale.y, k.scale.z})));
            break;
        case ColliderShape::Capsule: {
            const float radius = std::max(kMinRadius, ScaledCapsuleRadius(k));
            const float cylinder = std::max(0.0f, ScaledCapsuleHeight(k) - 2.0f * radius);
            if (k.axis == 0) c.shape = std::make_unique<btCapsuleShapeX>(radius, cylinder);
            else if (k.axis == 2) c.shape = std::make_unique<btCapsuleShapeZ>(radius, cylinder);
            else c.shape = std::make_unique<btCapsuleShape>(radius, cylinder);
            break;
        }
        case ColliderShape::Mesh: BuildMeshShape(c, onDynamicBody); break;
        }
    }

    void BuildMeshShape(ColliderProxy& c, bool onDynamicBody) {
        TriangleSoup soup;
        AppendShapeTriangles(c.key, soup);
        if (soup.indices.empty()) return; // nothing to collide with: the collider stays out of the world
        c.meshVertices.reserve(soup.vertices.size() * 3);
        for (const Vec3& v : soup.vertices) c.meshVertices.insert(c.meshVertices.end(), {v.x, v.y, v.z});
        c.meshIndices.assign(soup.indices.begin(), soup.indices.end());
        c.meshArray = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(c.meshIndices.size() / 3), c.meshIndices.data(), static_cast<int>(3 * sizeof(int)),
            static_cast<int>(soup.vertices.size()), c.meshVertices.data(), static_cast<int>(3 * sizeof(btScalar)));
        c.shape = std::make_unique<btBvhTriangleMeshShape>(c.meshArray.get(), true);
        if (onDynamicBody) {
            c.hull = std::make_unique<btConvexHullShape>(c.meshVertices.data(), static_cast<int>(soup.vertices.size()),
                                                         static_cast<int>(3 * sizeof(btScalar)));
        }
    }

    // --- bringing the backend up to date ---

    void ResolveOwner(ColliderProxy& c, BodyProxy*& body, const void*& owner) const {
        body = nullptr;
        owner = &c.collider->GetGameObject();
        if (c.character) {
            owner = c.collider;
            return;
        }
        for (const GameObject* o = &c.collider->GetGameObject(); o; o = o->Parent()) {
            for (const auto& comp : o->Components()) {
                if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->proxy) {
                    body = rb->proxy;
                    owner = rb->proxy;
                    return;
                }
                if (auto* cc = dynamic_cast<const Collider*>(comp.get()); cc && cc->proxy && cc->proxy->character) {
                    owner = cc; // the same key the controller itself carries
                    return;
                }
            }
        }
    }

    // The topmost object above (or at) this one that carries a body or a controller in the world.
    static const void* FigureOf(const GameObject& object) {
        const void* figure = nullptr;
        for (const GameObject* o = &object; o; o = o->Parent()) {
            for (const auto& comp : o->Components()) {
                const auto* rb = dynamic_cast<const Rigidbody*>(comp.get());
                const auto* cc = rb ? nullptr : dynamic_cast<const CharacterController*>(comp.get());
                if ((rb && rb->proxy) || (cc && cc->proxy)) {
                    figure = o;
                    break;
                }
            }
        }
        return figure;
    }

    void RebuildCollider(ColliderProxy& c) {
        Collider& collider = *c.collider;
        GameObject& object = collider.GetGameObject();
        c.parent = object.Parent();
        c.figure = FigureOf(object);
        BodyProxy* body = nullptr;
        ResolveOwner(c, body, c.owner);
        Attach(c, body);
        const bool dynamicBody = body && !body->rb->isKinematic;
        if (dynamicBody) Invalidate(*body);
        const ShapeKey key = MakeShapeKey(collider, c.character);
        const bool hullWanted = dynamicBody && key.shape == ColliderShape::Mesh;
        if (!c.built || !(key == c.key) || hullWanted != static_cast<bool>(c.hull)) {
            c.key = key;
            BuildShape(c, hullWanted);
            c.built = true;
        }

        const bool trigger = c.key.trigger && !c.character;
        c.role = trigger ? Role::Trigger : dynamicBody ? Role::Shadow : (body || c.character) ? Role::Moving : Role::Scenery;
        c.layer = object.Layer();

        RemoveObject(c);
        if (!c.shape) {
            c.dirty = false;
            return;
        }
        const bool moves = body || c.character || c.owner != &object;
        int flags = moves ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
        if (c.role == Role::Trigger || c.role == Role::Shadow) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        c.object.setCollisionFlags(flags);
        c.object.setCollisionShape(c.shape.get());
        c.pose = ColliderPose(collider, c.character);
        c.object.setWorldTransform(ToBt(c.pose));
        c.object.setInterpolationWorldTransform(c.object.getWorldTransform());
        c.object.forceActivationState(moves ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
        const Filter filter = FilterOf(c.role, c.layer, false);
        dynamics.addCollisionObject(&c.object, filter.group, filter.mask);
        c.inWorld = true;
        c.dirty = false;
    }

    void SyncPose(ColliderProxy& c) { SyncPose(c, ColliderPose(*c.collider, c.character)); }

    void SyncPose(ColliderProxy& c, const Pose& pose) {
        if (!c.inWorld) return;
        if (pose.position == c.pose.position && pose.rotation == c.pose.rotation) return;
        c.pose = pose;
        c.object.setWorldTransform(ToBt(pose));
        c.object.setInterpolationWorldTransform(c.object.getWorldTransform());
        // Before a step, the step itself bounds what is active (moving colliders never sleep);
        // only queries and moves between steps need the bounds at once.
        if (inStep && c.object.isActive()) return;
        dynamics.updateSingleAabb(&c.object);
    }

    void RebuildBody(BodyProxy& b) {
        Rigidbody& rb = *b.rb;
        RemoveBody(b);
        b.seenKinematic = rb.isKinematic;
        b.seenGravity = rb.useGravity;
        b.seenMass = rb.mass;
        b.layer = rb.GetGameObject().Layer();
        b.figure = FigureOf(rb.GetGameObject());
        b.written = TransformPose(rb.GetTransform());
        b.dirty = false;
        writeOrderStale = true; // it may have moved in the hierarchy
        if (rb.isKinematic) return;

        const btTransform toBody = ToBt(b.written).inverse();
        // Bullet turns a body about its origin: that is put at the centre of its shapes (each
        // weighted by its bounding volume), so that a body whose transform sits at its feet or at a
        // joint tips and swings as its shape says.
        struct Child {
            btTransform pose;
            btCollisionShape* shape;
        };
        std::vector<Child> children;
        btVector3 centre(0, 0, 0);
        btScalar weights = 0;
        for (ColliderProxy* c : b.colliders) {
            if (c->role != Role::Shadow || !c->shape) continue;
            btCollisionShape* shape = c->hull ? c->hull.get() : c->shape.get();
            const btTransform pose = toBody * ToBt(ColliderPose(*c->collider));
            btVector3 low, high;
            shape->getAabb(pose, low, high);
            const btVector3 size = high - low;
            const btScalar weight = std::max(size.x() * size.y() * size.z(), btScalar(1e-9));
            centre += (low + high) * 0.5f * weight;
            weights += weight;
            children.push_back({pose, shape});
        }
        b.centre = weights > 0 ? FromBt(centre / weights) : Vec3{};
        b.compound = std::make_unique<btCompoundShape>(false);
        for (const Child& child : children) {
            btTransform shifted = child.pose;
            shifted.setOrigin(shifted.getOrigin() - ToBt(b.centre));
            b.compound->addChildShape(shifted, child.shape);
        }
        const btTransform bodyPose = BodyPoseOf(b, b.written);
        b.solidless = b.compound->getNumChildShapes() == 0;
        btCollisionShape* shape = b.compound.get();
        if (b.solidless) {
            b.placeholder = std::make_unique<btSphereShape>(0.05f);
            shape = b.placeholder.get();
        }
        const float mass = std::max(rb.mass, 1e-4f);
        btVector3 inertia(0, 0, 0);
        shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        b.body = std::make_unique<btRigidBody>(info);
        ++bodyEpoch;
        b.body->setUserPointer(static_cast<ProxyBase*>(&b));
        b.body->setWorldTransform(bodyPose);
        b.body->setInterpolationWorldTransform(bodyPose);
        b.seenFreeze = ~0u;
        b.seenDrag = b.seenAngularDrag = -1.0f;
        ApplyDragAndFreeze(b);
        b.body->setLinearVelocity(ToBt(rb.velocity));
        b.body->setAngularVelocity(ToBt(rb.angularVelocity) * b.body->getAngularFactor());
        b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        const Filter filter = FilterOf(Role::Body, b.layer, b.solidless);
        dynamics.addRigidBody(b.body.get(), filter.group, filter.mask);
        b.body->setGravity(btVector3(0, rb.useGravity ? kGravity : 0.0f, 0));
        rb.velocityChanged = false;
    }

    // The simulated body's pose for a transform pose, and back.
    static btTransform BodyPoseOf(const BodyProxy& b, const Pose& transform) {
        return ToBt(transform) * btTransform(btQuaternion::getIdentity(), ToBt(b.centre));
    }
    static btTransform TransformPoseOf(const BodyProxy& b, const btTransform& body) {
        return body * btTransform(btQuaternion::getIdentity(), -ToBt(b.centre));
    }

    static unsigned FreezeBits(const Rigidbody& rb) {
        return (rb.freezeRotationX ? 1u : 0u) | (rb.freezeRotationY ? 2u : 0u) | (rb.freezeRotationZ ? 4u : 0u);
    }

    // Bullet scales velocities by (1 - damping)^dt per step; this damping makes that 1 / (1 + drag * dt).
    static float DampingFor(float drag, float dt) {
        if (!(drag > 0.0f) || !(dt > 0.0f)) return 0.0f;
        return std::clamp(1.0f - std::pow(1.0f + drag * dt, -1.0f / dt), 0.0f, 1.0f);
    }

    void ApplyDragAndFreeze(BodyProxy& b) {
        const Rigidbody& rb = *b.rb;
        if (rb.drag != b.seenDrag || rb.angularDrag != b.seenAngularDrag) {
            b.seenDrag = rb.drag;
            b.seenAngularDrag = rb.angularDrag;
            b.body->setDamping(DampingFor(rb.drag, stepDt), DampingFor(rb.angularDrag, stepDt));
        }
        const unsigned freeze = FreezeBits(rb);
        if (freeze != b.seenFreeze) {
            b.seenFreeze = freeze;
            const btVector3 factor((freeze & 1u) ? 0.0f : 1.0f, (freeze & 2u) ? 0.0f : 1.0f, (freeze & 4u) ? 0.0f : 1.0f);
            b.body->setAngularFactor(factor);
            b.body->setAngularVelocity(b.body->getAngularVelocity() * factor);
        }
    }

    void SyncBody(BodyProxy& b) {
        if (!b.body) return;
        Rigidbody& rb = *b.rb;
        ApplyDragAndFreeze(b);
        const Pose pose = TransformPose(rb.GetTransform());
        if (!(pose.position == b.written.position) || !(pose.rotation == b.written.rotation)) {
            // Moved by code since the last step: the body jumps there.
            b.written = pose;
            b.body->setWorldTransform(BodyPoseOf(b, pose));
            b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
            b.body->activate(true);
        }
        if (rb.velocityChanged) {
            b.body->setLinearVelocity(ToBt(rb.velocity));
            b.body->setAngularVelocity(ToBt(rb.angularVelocity) * b.body->getAngularFactor());
            b.body->activate(true);
            rb.velocityChanged = false;
        }
    }

    // Before a step: what changed in the components' fields (a body turned dynamic, a collider
    // resized, made a trigger or put on another layer) is looked for here, once per step; then
    // everything queued is brought up to date.
    void SyncForStep(float fixedDt) {
        if (fixedDt != stepDt) {
            stepDt = fixedDt;
            for (auto& b : bodies) b->seenDrag = -1.0f; // the damping depends on the step
        }
        // Every body, collider and joint of the crowd is looked at each step, and they lie all over
        // memory while each look is short: each is asked for well ahead of its turn (the proxy first,
        // then what it points at).
        constexpr std::size_t kAhead = 8;
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            if (i + 2 * kAhead < bodies.size()) __builtin_prefetch(bodies[i + 2 * kAhead].get());
            if (i + kAhead < bodies.size()) __builtin_prefetch(&bodies[i + kAhead]->rb->isKinematic);
            BodyProxy* b = bodies[i].get();
            Rigidbody& rb = *b->rb;
            if (rb.isKinematic && !b->seenKinematic) {
                rb.velocity = {};
                rb.angularVelocity = {};
            }
            // Only a simulated body is filtered by its own layer (a kinematic one has nothing in the
            // backend, and its colliders follow their own objects' layers); so a kinematic body's
            // object is not visited each step, and the layer is read again when it turns dynamic.
            if (rb.isKinematic != b->seenKinematic || rb.useGravity != b->seenGravity || rb.mass != b->seenMass ||
                (b->body && rb.GetGameObject().Layer() != b->layer)) {
                Invalidate(*b);
                for (ColliderProxy* c : b->colliders) MarkDirty(*c);
            }
        }
        for (std::size_t i = 0; i < colliders.size(); ++i) {
            if (i + kAhead < colliders.size()) __builtin_prefetch(&colliders[i + kAhead]->queued);
            ColliderProxy* c = colliders[i].get();
            if (!c->queued && !(MakeShapeKey(*c->collider, c->character) == c->key)) MarkDirty(*c);
        }
        inStep = true;
        Sync();
        inStep = false;
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            if (i + kAhead < bodies.size()) __builtin_prefetch(&bodies[i + kAhead]->dirty);
            BodyProxy& b = *bodies[i];
            if (b.dirty) RebuildBody(b);
            else SyncBody(b);
        }
        for (std::size_t i = 0; i < joints.size(); ++i) {
            if (i + 2 * kAhead < joints.size()) __builtin_prefetch(&jointRests[i + 2 * kAhead].joint->connectedBody);
            JointRest& rest = jointRests[i];
            if (rest.resting && rest.epoch == bodyEpoch && rest.joint->connectedBody.RawLife() == rest.target) continue;
            rest.resting = SyncJoint(*joints[i]);
            if (rest.resting) {
                rest.epoch = bodyEpoch;
                rest.target = rest.joint->connectedBody.RawLife();
            }
        }
    }

    // Brings into the backend only what was queued: colliders whose transforms moved (or something
    // above them), that changed layer or that wait for a rebuild.
    void Sync() {
        // A crowd queues hundreds of colliders a frame, each read through its component and its
        // object: those are asked for a few turns ahead, one link of the chain per turn.
        constexpr std::size_t kAhead = 3;
        for (std::size_t i = 0; i < queue.size(); ++i) {
            if (i + 4 * kAhead < queue.size()) __builtin_prefetch(&queue[i + 4 * kAhead]->collider);
            if (i + 3 * kAhead < queue.size()) __builtin_prefetch(queue[i + 3 * kAhead]->collider);
            if (i + 2 * kAhead < queue.size()) __builtin_prefetch(&queue[i + 2 * kAhead]->collider->GetGameObject());
            if (i + kAhead < queue.size()) __builtin_prefetch(&queue[i + kAhead]->collider->GetTransform());
            ColliderProxy& c = *queue[i];
            c.queued = false;
            if (c.dirty || c.collider->GetGameObject().Parent() != c.parent ||
                !(MakeShapeKey(*c.collider, c.character) == c.key)) {
                RebuildCollider(c);
            } else {
                SyncPose(c);
            }
        }
        queue.clear();
    }

    void WriteBack() {
        if (writeOrderStale) {
            writeOrder.clear();
            for (auto& b : bodies) writeOrder.push_back(b.get());
            auto depth = [](const BodyProxy* b) {
                int d = 0;
                for (const GameObject* o = b->rb->GetGameObject().Parent(); o; o = o->Parent()) ++d;
                return d;
            };
            std::stable_sort(writeOrder.begin(), writeOrder.end(),
                             [&depth](const BodyProxy* x, const BodyProxy* y) { return depth(x) < depth(y); });
            writeOrderStale = false;
        }
        for (BodyProxy* b : writeOrder) {
            if (!b->body) continue;
            Rigidbody& rb = *b->rb;
            Transform& t = rb.GetTransform();
            const btTransform pose = TransformPoseOf(*b, b->body->getWorldTransform());
            t.SetPosition(FromBt(pose.getOrigin()));
            t.SetRotation(FromBt(pose.getRotation()).Normalized());
            b->written = TransformPose(t);
            rb.velocity = FromBt(b->body->getLinearVelocity());
            rb.angularVelocity = FromBt(b->body->getAngularVelocity());
            rb.velocityChanged = false;
        }
    }

    // --- joints ---

    void AddJoint(Joint& joint) {
        auto proxy = std::make_unique<JointProxy>();
        proxy->joint = &joint;
        joint.proxy = proxy.get();
        jointRests.push_back({&joint, false, 0, nullptr});
        joints.push_back(std::move(proxy));
        // Content sets the connected body before the enable call, while the figure still has the
        // pose it was authored in: that pose is the rest.
        Rigidbody* own = joint.GetGameObject().GetComponent<Rigidbody>();
        Rigidbody* other = joint.connectedBody.Get();
        if (own && other && own != other && joint.restFor.Get() != other) CaptureRest(joint, *other);
    }

    void RemoveJoint(Joint& joint) {
        JointProxy* proxy = joint.proxy;
        if (!proxy) return;
        DropConstraint(*proxy);
        joint.proxy = nullptr;
        const auto at = std::find_if(joints.begin(), joints.end(), [proxy](const auto& p) { return p.get() == proxy; });
        jointRests.erase(jointRests.begin() + (at - joints.begin()));
        joints.erase(at);
    }

    void DropConstraint(JointProxy& j) {
        if (!j.constraint) return;
        dynamics.removeConstraint(j.constraint.get());
        j.constraint.reset();
        j.key = {};
    }

    static void CaptureRest(Joint& joint, Rigidbody& other) {
        const Transform& own = joint.GetTransform();
        const Transform& connected = other.GetTransform();
        const Quat toConnected = connected.Rotation().Inverse();
        joint.restFor = Ref<Rigidbody>(&other);
        joint.restRotation = (toConnected * own.Rotation()).Normalized();
        joint.restPosition = toConnected * (own.TransformPoint(joint.anchor) - connected.Position());
    }

    // The joint's axes as columns: a character joint twists about x and swings about y and z, a
    // hinge turns about z (Bullet's conventions).
    static btMatrix3x3 JointBasis(const Joint& joint) {
        const Vec3 main = joint.axis.SqrLength() > 1e-12f ? joint.axis.Normalized() : Vec3::Right();
        Vec3 hint = Vec3::Up();
        if (joint.Kind() == JointKind::Character) hint = static_cast<const CharacterJoint&>(joint).swingAxis;
        if (Cross(main, hint.Normalized()).SqrLength() < 1e-6f) hint = std::fabs(main.x) < 0.9f ? Vec3::Right() : Vec3::Up();
        const Vec3 side = (hint - main * Dot(hint, main)).Normalized();
        const Vec3 third = Cross(main, side);
        Vec3 x = main, y = side, z = third;
        if (joint.Kind() == JointKind::Hinge) x = side, y = third, z = main;
        return btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
    }

    static btTransform PoseOf(const Rigidbody& rb) { return ToBt(TransformPose(rb.GetTransform())); }

    // Answers whether the joint rests: both bodies kinematic, nothing to hold.
    bool SyncJoint(JointProxy& j) {
        Joint& joint = *j.joint;
        // Every figure's limbs pass here each step: the body is not searched for among the
        // object's components each time.
        Rigidbody* own = j.own.Get();
        if (!own) {
            own = joint.GetGameObject().GetComponent<Rigidbody>();
            j.own = Ref<Rigidbody>(own);
        }
        Rigidbody* other = joint.connectedBody.Get();
        if (!own || !own->proxy || !other || !other->proxy || own == other) {
            DropConstraint(j);
            return false;
        }
        if (joint.restFor.Get() != other) CaptureRest(joint, *other);
        JointKey key;
        key.a = other->proxy->body.get();
        key.b = own->proxy->body.get();
        // An animated figure's joints (both sides kinematic) rest until something changes.
        if (!key.a && !key.b) {
            DropConstraint(j);
            return true;
        }
        const Transform& t = joint.GetTransform();
        key.anchor = t.Rotation().Inverse() * (t.TransformPoint(joint.anchor) - t.Position());
        key.axis = joint.axis;
        if (joint.Kind() == JointKind::Character) {
            const auto& cj = static_cast<const CharacterJoint&>(joint);
            key.swingAxis = cj.swingAxis;
            key.limits[0] = cj.swing1Limit;
            key.limits[1] = cj.swing2Limit;
            key.limits[2] = cj.twistLimit;
        } else {
            const auto& hj = static_cast<const HingeJoint&>(joint);
            key.limits[0] = hj.lowerLimit;
            key.limits[1] = hj.upperLimit;
        }
        key.restPosition = joint.restPosition;
        key.restRotation = joint.restRotation;
        if (!j.constraint || !(key == j.key)) BuildConstraint(j, key, *own, *other);
        else if (!key.a || !key.b) FollowKinematicSide(j, key.a ? *own : *other);
        return false;
    }

    void BuildConstraint(JointProxy& j, const JointKey& key, const Rigidbody& own, const Rigidbody& other) {
        DropConstraint(j);
        const Joint& joint = *j.joint;
        const btMatrix3x3 basis = JointBasis(joint);
        // Frames in the transforms' space; a simulated side's is moved to its body's centre.
        j.frameB = btTransform(basis, ToBt(key.anchor));
        j.frameA = btTransform(btMatrix3x3(ToBt(key.restRotation)) * basis, ToBt(key.restPosition));
        if (key.a) j.frameA = btTransform(btQuaternion::getIdentity(), -ToBt(other.proxy->centre)) * j.frameA;
        if (key.b) j.frameB = btTransform(btQuaternion::getIdentity(), -ToBt(own.proxy->centre)) * j.frameB;
        // A kinematic side is the fixed body, its frame in world space.
        btTransform frameA = j.frameA, frameB = j.frameB;
        if (!key.a) {
            j.kinematicPose = TransformPose(other.GetTransform());
            frameA = PoseOf(other) * j.frameA;
        }
        if (!key.b) {
            j.kinematicPose = TransformPose(own.GetTransform());
            frameB = PoseOf(own) * j.frameB;
        }
        btRigidBody& a = key.a ? *key.a : btTypedConstraint::getFixedBody();
        btRigidBody& b = key.b ? *key.b : btTypedConstraint::getFixedBody();
        if (joint.Kind() == JointKind::Character) {
            auto cone = std::make_unique<btConeTwistConstraint>(a, b, frameA, frameB);
            // Bullet's first swing span is about the frame's z, its second about y (the swing axis).
            cone->setLimit(key.limits[1] * kDeg2Rad, key.limits[0] * kDeg2Rad, key.limits[2] * kDeg2Rad);
            j.constraint = std::move(cone);
        } else {
            // Measured from A's frame, Bullet's angle is B's turn relative to A: the own body's.
            auto hinge = std::make_unique<btHingeConstraint>(a, b, frameA, frameB, true);
            hinge->setLimit(key.limits[0] * kDeg2Rad, key.limits[1] * kDeg2Rad);
            j.constraint = std::move(hinge);
        }
        dynamics.addConstraint(j.constraint.get(), true);
        if (key.a) key.a->activate(true);
        if (key.b) key.b->activate(true);
        j.key = key;
    }

    // The kinematic side moves with its transform; the frame it holds the other side by follows.
    void FollowKinematicSide(JointProxy& j, const Rigidbody& kinematic) {
        const Pose pose = TransformPose(kinematic.GetTransform());
        if (pose.position == j.kinematicPose.position && pose.rotation == j.kinematicPose.rotation) return;
        j.kinematicPose = pose;
        btTransform frameA = j.frameA, frameB = j.frameB;
        if (!j.key.a) frameA = ToBt(pose) * j.frameA;
        else frameB = ToBt(pose) * j.frameB;
        if (auto* cone = dynamic_cast<btConeTwistConstraint*>(j.constraint.get())) cone->setFrames(frameA, frameB);
        else static_cast<btHingeConstraint*>(j.constraint.get())->setFrames(frameA, frameB);
        if (j.key.a) j.key.a->activate(true);
        if (j.key.b) j.key.b->activate(true);
    }

    // --- triggers ---

    void CollectOverlaps() {
        current.clear();
        const int count = dispatcher.getNumManifolds();
        for (int i = 0; i < count; ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            ColliderProxy* a = AsCollider(m->getBody0());
            ColliderProxy* b = AsCollider(m->getBody1());
            if (!a || !b || (a->role != Role::Trigger && b->role != Role::Trigger)) continue;
            bool touching = false;
            for (int p = 0; p < m->getNumContacts() && !touching; ++p) touching = m->getContactPoint(p).getDistance() < 0.0f;
            if (!touching) continue;
            if (b->serial < a->serial) std::swap(a, b);
            current.push_back({a->serial, b->serial, a, b});
        }
        std::sort(current.begin(), current.end());
        current.erase(std::unique(current.begin(), current.end()), current.end());
    }

    void DeliverTriggerEvents() {
        pending.clear();
        // Leaves first: something that passes from one zone into the next leaves before it enters.
        auto queue = [this](const TriggerPair& p, bool enter) {
            pending.push_back({Ref<Collider>(p.pa->collider), Ref<Collider>(p.pb->collider), p.a, p.b, enter});
        };
        std::size_t i = 0, j = 0;
        while (i < overlaps.size() || j < current.size()) {
            if (j == current.size() || (i < overlaps.size() && overlaps[i] < current[j])) queue(overlaps[i++], false);
            else if (i == overlaps.size() || current[j] < overlaps[i]) ++j;
            else ++i, ++j;
        }
        for (const TriggerPair& p : current) {
            if (!std::binary_search(overlaps.begin(), overlaps.end(), p)) queue(p, true);
        }
        overlaps.swap(current);
        current.clear();
        if (pending.empty()) return;
        // Listeners may disable, deactivate or destroy anything; every event checks again that
        // both colliders are still in the world.
        delivering.swap(pending);
        pending.clear();
        for (const PendingEvent& e : delivering) {
            if (!StillPaired(e)) continue;
            Send(*e.a.Get(), *e.b.Get(), e);
            if (!StillPaired(e)) continue;
            Send(*e.b.Get(), *e.a.Get(), e);
        }
        delivering.clear();
    }

    static bool InWorld(const Ref<Collider>& c, std::uint64_t serial) {
        const Collider* collider = c.Get();
        return collider && collider->proxy && collider->proxy->serial == serial && !collider->IsMarkedForDestroy();
    }

    static bool StillPaired(const PendingEvent& e) { return InWorld(e.a, e.serialA) && InWorld(e.b, e.serialB); }

    void Send(Collider& self, Collider& other, const PendingEvent& e) {
        const std::size_t start = listeners.size();
        for (const auto& c : self.GetGameObject().Components()) {
            if (c->IsActiveAndEnabled() && dynamic_cast<ITriggerListener*>(c.get())) listeners.emplace_back(c.get());
        }
        const std::size_t end = listeners.size();
        for (std::size_t k = start; k < end; ++k) {
            Component* c = listeners[k].Get();
            if (!c || !c->IsActiveAndEnabled()) continue;
            if (!StillPaired(e)) break;
            auto* listener = dynamic_cast<ITriggerListener*>(c);
            if (e.enter) listener->OnTriggerEnter(other);
            else listener->OnTriggerExit(other);
        }
        listeners.resize(start);
    }

    // --- queries ---

    bool PassesMask(const btBroadphaseProxy* proxy, LayerMask mask) const {
        const ColliderProxy* c = AsCollider(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return c && Layers::Contains(mask, c->layer);
    }

    void OverlapProxies(const Vec3& center, float radius, LayerMask mask) {
        struct Callback final : btCollisionWorld::ContactResultCallback {
            Impl& impl;
            LayerMask mask;
            const btCollisionObject* probe;
            Callback(Impl& i, LayerMask m, const btCollisionObject* p) : impl(i), mask(m), probe(p) {}
            bool needsCollision(btBroadphaseProxy* proxy) const override { return impl.PassesMask(proxy, mask); }
            btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                                     const btCollisionObjectWrapper* w1, int, int) override {
                if (cp.getDistance() > 0.0f) return 0;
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
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
    }

    int SphereCastAll(const Vec3& origin, float radius, const Vec3& direction, float maxDistance,
                      std::span<RaycastHit> results, LayerMask mask) {
        castHits.clear();
        castSerials.clear();
        const Vec3 dir = direction.Normalized();
        OverlapProxies(origin, radius, mask);
        for (const auto& [serial, c] : found) {
            castHits.push_back({c->collider, origin, -dir, 0.0f});
            castSerials.push_back(serial);
        }
        if (dir.SqrLength() > 0.0f && maxDistance > 0.0f) Sweep(origin, std::max(radius, kMinRadius), dir, maxDistance, mask);
        // Nearest first; equal distances keep the order colliders were enabled in.
        std::vector<std::size_t>& order = sortScratch;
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
    std::vector<std::size_t> sortScratch;

    void Sweep(const Vec3& origin, float radius, const Vec3& dir, float maxDistance, LayerMask mask) {
        struct Callback final : btCollisionWorld::ConvexResultCallback {
            Impl& impl;
            LayerMask mask;
            Vec3 origin, dir;
            float maxDistance;
            std::size_t firstSwept;
            Callback(Impl& i, LayerMask m, Vec3 o, Vec3 d, float md)
                : impl(i), mask(m), origin(o), dir(d), maxDistance(md), firstSwept(i.castHits.size()) {}
            bool needsCollision(btBroadphaseProxy* proxy) const override { return impl.PassesMask(proxy, mask); }
            btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
                ColliderProxy* c = AsCollider(r.m_hitCollisionObject);
                if (!c) return 1;
                for (std::size_t i = 0; i < firstSwept; ++i) {
                    if (impl.castSerials[i] == c->serial) return 1; // already overlapping at the start
                }
                Vec3 normal = FromBt(normalInWorldSpace ? r.m_hitNormalLocal
                                                        : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal)
                                  .Normalized();
                if (Dot(normal, dir) > 0.0f) normal = -normal;
                const RaycastHit hit{c->collider, FromBt(r.m_hitPointLocal), normal, r.m_hitFraction * maxDistance};
                // A mesh reports every triangle it is hit on; keep the nearest.
                for (std::size_t i = firstSwept; i < impl.castHits.size(); ++i) {
                    if (impl.castSerials[i] != c->serial) continue;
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

    bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit, LayerMask mask) {
        struct Callback final : btCollisionWorld::ClosestRayResultCallback {
            const Impl& impl;
            LayerMask mask;
            Callback(const Impl& i, LayerMask m, const btVector3& f, const btVector3& t)
                : ClosestRayResultCallback(f, t), impl(i), mask(m) {}
            bool needsCollision(btBroadphaseProxy* proxy) const override { return impl.PassesMask(proxy, mask); }
        };
        const Vec3 dir = direction.Normalized();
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

    // --- the character controller ---

    struct Blocker {
        bool hit = false;
        float fraction = 1.0f;
        Vec3 normal;
    };

    // Whether a collider blocks the controller: solid, not a body of the simulation, not the
    // controller or anything it carries, on a layer that collides with the controller's.
    bool Blocks(const ColliderProxy& self, const btBroadphaseProxy* proxy) const {
        const ColliderProxy* c = AsCollider(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!c || c == &self || !IsSolidForBodies(c->role) || !LayersCollide(self.layer, c->layer)) return false;
        const GameObject* mine = &self.collider->GetGameObject();
        for (const GameObject* o = &c->collider->GetGameObject(); o; o = o->Parent()) {
            if (o == mine) return false;
        }
        return true;
    }

    Blocker SweepCapsule(const ColliderProxy& self, const btConvexShape& capsule, const Vec3& from, const Vec3& motion) {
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
    Vec3 Depenetrate(const ColliderProxy& self, btConvexShape& capsule, Vec3 position, bool& grounded, float cosSlope) {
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

    unsigned MoveCharacter(CharacterController& cc, const Vec3& delta) {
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
};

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
