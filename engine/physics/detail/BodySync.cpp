// Bringing the backend up to date with the components: colliders rebuilt or moved, simulated bodies
// made from their colliders, a step's look at every body and joint, and the poses written back.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/physics/detail/WorldImpl.h"

namespace engine {

using namespace physics_detail;

namespace {

// The simulated body's pose for a transform pose, and back.
btTransform BodyPoseOf(const BodyProxy& b, const Pose& transform) {
    return ToBt(transform) * btTransform(btQuaternion::getIdentity(), ToBt(b.centre));
}
btTransform TransformPoseOf(const BodyProxy& b, const btTransform& body) {
    return body * btTransform(btQuaternion::getIdentity(), -ToBt(b.centre));
}

unsigned FreezeBits(const Rigidbody& rb) {
    return (rb.freezeRotationX ? 1u : 0u) | (rb.freezeRotationY ? 2u : 0u) | (rb.freezeRotationZ ? 4u : 0u);
}

// Bullet scales velocities by (1 - damping)^dt per step; this damping makes that 1 / (1 + drag * dt).
float DampingFor(float drag, float dt) {
    if (!(drag > 0.0f) || !(dt > 0.0f)) return 0.0f;
    return std::clamp(1.0f - std::pow(1.0f + drag * dt, -1.0f / dt), 0.0f, 1.0f);
}

} // namespace

void PhysicsWorld::Impl::ResolveOwner(ColliderProxy& c, BodyProxy*& body, const void*& owner) const {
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
const void* PhysicsWorld::Impl::FigureOf(const GameObject& object) {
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

void PhysicsWorld::Impl::RebuildCollider(ColliderProxy& c) {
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

void PhysicsWorld::Impl::SyncPose(ColliderProxy& c) { SyncPose(c, ColliderPose(*c.collider, c.character)); }

void PhysicsWorld::Impl::SyncPose(ColliderProxy& c, const Pose& pose) {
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

void PhysicsWorld::Impl::RebuildBody(BodyProxy& b) {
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

void PhysicsWorld::Impl::ApplyDragAndFreeze(BodyProxy& b) {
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

void PhysicsWorld::Impl::SyncBody(BodyProxy& b) {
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
void PhysicsWorld::Impl::SyncForStep(float fixedDt) {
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
void PhysicsWorld::Impl::Sync() {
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

void PhysicsWorld::Impl::WriteBack() {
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

} // namespace engine
