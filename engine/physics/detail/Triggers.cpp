// Trigger events: the touching pairs with a trigger among them, found in Bullet's manifolds after
// each step, against those of the step before; leaves, then enters, sent to the listeners on both
// colliders' objects.
#include <algorithm>

#include "engine/physics/detail/WorldImpl.h"

namespace engine {

using namespace physics_detail;

void PhysicsWorld::Impl::CollectOverlaps() {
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

void PhysicsWorld::Impl::DeliverTriggerEvents() {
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

bool PhysicsWorld::Impl::InWorld(const Ref<Collider>& c, std::uint64_t serial) {
    const Collider* collider = c.Get();
    return collider && collider->proxy && collider->proxy->serial == serial && !collider->IsMarkedForDestroy();
}

bool PhysicsWorld::Impl::StillPaired(const PendingEvent& e) { return InWorld(e.a, e.serialA) && InWorld(e.b, e.serialB); }

void PhysicsWorld::Impl::Send(Collider& self, Collider& other, const PendingEvent& e) {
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

} // namespace engine
