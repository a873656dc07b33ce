// Colliders and bodies coming into the world and leaving it, and what their coming and going makes
// stale: the colliders below a new body or controller, a body's compound shape, its joints.
#include <algorithm>

#include "engine/physics/detail/WorldImpl.h"

namespace engine {

using namespace physics_detail;

void PhysicsWorld::Impl::AddCollider(Collider& c) {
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

void PhysicsWorld::Impl::RemoveCollider(Collider& c) {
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

void PhysicsWorld::Impl::AddBody(Rigidbody& rb) {
    auto proxy = std::make_unique<BodyProxy>();
    proxy->rb = &rb;
    proxy->role = Role::Body;
    rb.proxy = proxy.get();
    bodies.push_back(std::move(proxy));
    writeOrderStale = true;
    ++bodyEpoch;
    MarkCollidersBelow(rb.GetGameObject());
}

void PhysicsWorld::Impl::RemoveBody(Rigidbody& rb) {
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

void PhysicsWorld::Impl::MarkCollidersBelow(const GameObject& object) {
    for (const auto& c : object.Components()) {
        if (auto* collider = dynamic_cast<Collider*>(c.get()); collider && collider->proxy) {
            MarkDirty(*collider->proxy);
        }
    }
    for (const auto& child : object.Children()) MarkCollidersBelow(*child);
}

// A transform that carries colliders moved, or so did something above it, or its layer changed.
void PhysicsWorld::Impl::OnWorldPoseChanged(Transform& transform) {
    for (auto* c = static_cast<ColliderProxy*>(transform.WatcherTag()); c; c = c->nextOnObject) Queue(*c);
}

// The simulated body leaves the world at once, so that it never holds a shape that is gone;
// the next sync rebuilds it from its component (which keeps its velocity).
void PhysicsWorld::Impl::Invalidate(BodyProxy& b) {
    b.dirty = true;
    RemoveBody(b);
}

void PhysicsWorld::Impl::Detach(ColliderProxy& c) {
    if (!c.body) return;
    std::erase(c.body->colliders, &c);
    Invalidate(*c.body);
    c.body = nullptr;
}

void PhysicsWorld::Impl::Attach(ColliderProxy& c, BodyProxy* body) {
    if (c.body == body) return;
    Detach(c);
    if (!body) return;
    c.body = body;
    auto at = std::lower_bound(body->colliders.begin(), body->colliders.end(), &c,
                               [](const ColliderProxy* x, const ColliderProxy* y) { return x->serial < y->serial; });
    body->colliders.insert(at, &c);
    Invalidate(*body);
}

void PhysicsWorld::Impl::RemoveObject(ColliderProxy& c) {
    if (!c.inWorld) return;
    dynamics.removeCollisionObject(&c.object);
    c.inWorld = false;
}

void PhysicsWorld::Impl::RemoveBody(BodyProxy& b) {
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

} // namespace engine
