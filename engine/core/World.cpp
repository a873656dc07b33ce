#include "engine/core/World.h"

#include <algorithm>
#include <atomic>

#include "engine/core/Log.h"
#include "engine/core/Reflect.h"

namespace engine {

namespace {
World* currentWorld = nullptr;

template <typename F>
void ForEachDepthFirst(GameObject& object, F&& f) {
    f(object);
    // Index loop: callbacks may add children.
    for (std::size_t i = 0; i < object.Children().size(); ++i) {
        ForEachDepthFirst(*object.Children()[i], f);
    }
}
} // namespace

World::World() : previousCurrent(currentWorld) { currentWorld = this; }

World::~World() {
    Clear();
    systems.clear();
    if (currentWorld == this) currentWorld = previousCurrent;
}

World& World::Current() {
    if (!currentWorld) throw std::logic_error("no world is running");
    return *currentWorld;
}

bool World::HasCurrent() { return currentWorld != nullptr; }

// --- the frame ---

void World::Frame(float dt) {
    // (1) the clock
    const float capped = std::clamp(dt, 0.0f, kMaxFrameTime);
    time.unscaledDeltaTime = capped;
    time.deltaTime = capped * time.timeScale;
    time.time += time.deltaTime;
    time.realtime += capped;
    ++time.frameCount;

    const auto eachSystem = [this](void (WorldSystem::*phase)()) {
        EachSystem([phase](WorldSystem& s) { (s.*phase)(); });
    };

    // (2) first-frame calls
    RunStarts();

    // (3) physics steps
    fixedAccumulator += time.deltaTime;
    const float fixedDt = time.fixedDeltaTime;
    while (fixedAccumulator + 1e-6f >= fixedDt) {
        fixedAccumulator -= fixedDt;
        RunPhase(&Component::FixedUpdate, Component::kIdleFixedUpdate);
        EachSystem([fixedDt](WorldSystem& s) { s.PhysicsStep(fixedDt); });
    }
    if (fixedAccumulator < 0.0f) fixedAccumulator = 0.0f;

    // (4) input
    eachSystem(&WorldSystem::SampleInput);
    // (5) per-frame calls
    RunPhase(&Component::Update, Component::kIdleUpdate);
    // (6) waits and routines
    eachSystem(&WorldSystem::FrameWaits);
    // (7) tweens
    eachSystem(&WorldSystem::Tweens);
    // (8) after-frame calls
    RunPhase(&Component::LateUpdate, Component::kIdleLateUpdate);
    // (9) rendering
    eachSystem(&WorldSystem::Render);
    // (10) removal, end-of-frame waits, scene load
    RemoveDestroyed();
    eachSystem(&WorldSystem::FrameEnd);
    RemoveDestroyed();
    if (pendingLoad) {
        auto load = std::move(pendingLoad);
        pendingLoad.reset();
        try {
            DoLoadScene(load->name);
        } catch (const std::exception& e) {
            load->error = e.what();
        }
        load->isDone = true;
    }
}

// --- systems ---

std::size_t World::NextSystemTypeId() {
    static std::atomic<std::size_t> next{0};
    return next.fetch_add(1);
}

void World::AddSystem(std::size_t typeId, SystemOrder order, std::unique_ptr<WorldSystem> system) {
    if (systemById.size() <= typeId) systemById.resize(typeId + 1, nullptr);
    systemById[typeId] = system.get();
    const auto place = std::upper_bound(systems.begin(), systems.end(), order,
                                        [](SystemOrder o, const SystemSlot& slot) { return o < slot.order; });
    systems.insert(place, SystemSlot{order, std::move(system)});
}

template <typename F>
void World::EachSystem(F&& call) {
    for (std::size_t i = 0; i < systems.size(); ++i) {
        WorldSystem* const current = systems[i].system.get();
        call(*current);
        // A phase may make the first use of a system, which goes to its place in the list: find this
        // one again. One placed before it waits for the next phase; none runs twice.
        if (i >= systems.size() || systems[i].system.get() != current) {
            for (std::size_t j = 0; j < systems.size(); ++j) {
                if (systems[j].system.get() == current) i = j;
            }
        }
    }
}

std::vector<const WorldSystem*> World::Systems() const {
    std::vector<const WorldSystem*> out;
    out.reserve(systems.size());
    for (const auto& slot : systems) out.push_back(slot.system.get());
    return out;
}

// --- components ---

void World::RunStarts() {
    auto due = std::move(startQueue);
    startQueue.clear();
    for (auto& ref : due) {
        Component* c = ref.Get();
        if (!c) continue;
        c->startQueued = false;
        if (c->started || !c->enabledActive) continue;
        c->started = true;
        c->Start();
    }
}

void World::RunPhase(void (Component::*method)(), std::uint8_t idleBit) {
    // The phase calls the components enabled when it began. One enabled during the phase waits
    // for the next (a new one for its Start too), but one that was disabled and enabled again
    // before its turn still gets its call, at its new place at the end.
    // It walks the phase's list, not the whole order: the places left out are entries idle in the
    // phase, which the walk of the whole order would pass over too. Entries enabled during the
    // phase are appended to the list as to the order, so the list stays ascending.
    std::vector<std::size_t>& list = phaseLists[PhaseSlot(idleBit)];
    const std::uint64_t epoch = orderEpoch;
    inComponentPhase = true;
    phaseEnd = enabledOrder.size();
    std::size_t kept = 0; // the list is packed in place as it is walked
    std::size_t next = 0;
    for (; next < list.size(); ++next) {
        const std::size_t index = list[next];
        if (index >= phaseEnd && phaseOwed.empty()) break;
        phaseCursor = index;
        const EnabledEntry entry = enabledOrder[index];
        Component* c = entry.component;
        // A null entry never holds a component again (enabling makes a new one); an idle one
        // never leaves the phase's idleness: neither is kept.
        if (!c || (entry.idle & idleBit)) continue;
        if (index >= phaseEnd) {
            const auto owed = std::find_if(phaseOwed.begin(), phaseOwed.end(),
                                           [c](const Ref<Component>& r) { return r.Get() == c; });
            if (owed == phaseOwed.end()) {
                list[kept++] = index;
                continue;
            }
            phaseOwed.erase(owed);
        }
        if (!c->started || !c->enabledActive) {
            list[kept++] = index;
            continue;
        }
        (c->*method)();
        // The call may have cleared the world: the list is then gone with the order.
        if (orderEpoch != epoch) break;
        // It may have disabled it (its entry is null then) or enabled others (appended): the
        // component is read only while its entry holds it.
        if (enabledOrder[index].component != c) continue;
        if (c->idlePhases & idleBit) {
            enabledOrder[index].idle |= idleBit;
            continue;
        }
        list[kept++] = index;
    }
    if (orderEpoch == epoch) list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.begin() + static_cast<std::ptrdiff_t>(next));
    inComponentPhase = false;
    phaseOwed.clear();
    CompactEnabledOrder();
}

void World::CompactEnabledOrder() {
    // Empty entries cost a phase next to nothing, packing touches every enabled component: the
    // order is packed once they make up a quarter of it.
    if (emptyEntries == 0 || emptyEntries * 4 < enabledOrder.size()) return;
    std::size_t kept = 0;
    for (const EnabledEntry& entry : enabledOrder) {
        if (!entry.component) continue;
        entry.component->orderIndex = kept;
        enabledOrder[kept++] = entry;
    }
    enabledOrder.resize(kept);
    emptyEntries = 0;
    RebuildPhaseLists();
}

void World::RebuildPhaseLists() {
    ++orderEpoch;
    for (auto& list : phaseLists) list.clear();
    for (std::size_t i = 0; i < enabledOrder.size(); ++i) {
        const EnabledEntry& entry = enabledOrder[i];
        if (!entry.component) continue;
        for (const std::uint8_t bit : {Component::kIdleFixedUpdate, Component::kIdleUpdate, Component::kIdleLateUpdate}) {
            if (!(entry.idle & bit)) phaseLists[PhaseSlot(bit)].push_back(i);
        }
    }
}

// --- activation ---

void World::AwakeAndEnable(Component& c) {
    if (!c.awoken) {
        c.awoken = true;
        c.Awake();
        // Awake may have deactivated the object or disabled the component.
        if (!c.owner->ActiveInHierarchy()) return;
    }
    if (c.enabled && !c.enabledActive) EnableComponent(c);
}

void World::EnableComponent(Component& c) {
    c.enabledActive = true;
    c.orderIndex = enabledOrder.size();
    enabledOrder.push_back({&c, c.idlePhases});
    for (const std::uint8_t bit : {Component::kIdleFixedUpdate, Component::kIdleUpdate, Component::kIdleLateUpdate}) {
        if (!(c.idlePhases & bit)) phaseLists[PhaseSlot(bit)].push_back(c.orderIndex);
    }
    if (!c.started && !c.startQueued) {
        c.startQueued = true;
        startQueue.emplace_back(&c);
    }
    c.OnEnable();
}

void World::DisableComponent(Component& c) {
    if (!c.enabledActive) return;
    c.enabledActive = false;
    ++c.disableCount;
    const std::size_t index = c.orderIndex;
    if (index < enabledOrder.size() && enabledOrder[index].component == &c) {
        if (inComponentPhase && index > phaseCursor && index < phaseEnd) phaseOwed.emplace_back(&c);
        enabledOrder[index].component = nullptr;
        ++emptyEntries;
    }
    c.OnDisable();
}

void World::OnActivated(GameObject& object) {
    ForEachDepthFirst(object, [this](GameObject& o) {
        if (!o.ActiveInHierarchy()) return;
        for (std::size_t i = 0; i < o.components.size(); ++i) {
            Component& c = *o.components[i];
            if (!c.destroyMarked) AwakeAndEnable(c);
        }
    });
}

void World::OnDeactivated(GameObject& object) {
    ForEachDepthFirst(object, [this](GameObject& o) {
        for (auto& c : o.components) DisableComponent(*c);
    });
}

// --- objects ---

void World::SetWorldRecursive(GameObject& object) {
    ForEachDepthFirst(object, [this](GameObject& o) { o.world = this; });
}

void World::Attach(std::unique_ptr<GameObject> object, Transform* parent) {
    GameObject& ref = *object;
    ++hierarchyVersion;
    if (parent) {
        GameObject& p = parent->GetGameObject();
        if (p.world != this) throw std::logic_error("parent is not in this world");
        ref.parent = &p;
        p.children.push_back(std::move(object));
    } else {
        ref.parent = nullptr;
        roots.push_back(std::move(object));
    }
    // A tree read before it was attached holds a pose worked out without this parent.
    ref.GetTransform().Invalidate();
    SetWorldRecursive(ref);
    if (ref.ActiveInHierarchy()) OnActivated(ref);
}

GameObject& World::CreateObject(std::string name, Transform* parent) {
    auto object = std::make_unique<GameObject>(std::move(name));
    GameObject& ref = *object;
    Attach(std::move(object), parent);
    return ref;
}

namespace {
std::unique_ptr<GameObject> CloneTree(const GameObject& original, CloneContext& ctx,
                                      std::vector<std::pair<const Component*, Component*>>& pairs) {
    auto copy = std::make_unique<GameObject>(original.Name());
    copy->SetLayer(original.Layer());
    if (!original.ActiveSelf()) copy->SetActive(false);
    ctx.Add(&original, copy.get());
    // The transform is the first component of both.
    const Transform& ot = original.GetTransform();
    Transform& ct = copy->GetTransform();
    ct.SetLocalPosition(ot.LocalPosition());
    ct.SetLocalRotation(ot.LocalRotation());
    ct.SetLocalScale(ot.LocalScale());
    ctx.Add(&ot, &ct);
    for (std::size_t i = 1; i < original.Components().size(); ++i) {
        const Component& oc = *original.Components()[i];
        if (oc.IsMarkedForDestroy()) continue;
        const TypeInfo* info = oc.Type() ? oc.Type() : TypeRegistry::Global().Find(std::type_index(typeid(oc)));
        if (!info || !info->createComponent) {
            throw std::logic_error("cannot instance component of unregistered type " + std::string(typeid(oc).name()) +
                                   " on '" + original.Name() + "'");
        }
        auto cc = info->createComponent();
        if (!oc.Enabled()) cc->SetEnabled(false);
        Component* raw = cc.get();
        ctx.Add(&oc, raw);
        pairs.emplace_back(&oc, raw);
        copy->AttachComponent(std::move(cc), std::type_index(typeid(*raw)));
    }
    for (const auto& child : original.Children()) {
        if (child->IsMarkedForDestroy()) continue;
        auto cc = CloneTree(*child, ctx, pairs);
        copy->AdoptChild(std::move(cc));
    }
    return copy;
}
} // namespace

std::unique_ptr<GameObject> World::CloneDetached(const GameObject& original) {
    CloneContext ctx;
    std::vector<std::pair<const Component*, Component*>> pairs;
    auto copy = CloneTree(original, ctx, pairs);
    // Fields are copied once the whole tree exists, so references inside it can be remapped.
    for (auto& [from, to] : pairs) {
        const TypeInfo* info = from->Type() ? from->Type() : TypeRegistry::Global().Find(std::type_index(typeid(*from)));
        info->CopyFields(from, to, ctx);
        to->typeInfo = info;
    }
    return copy;
}

GameObject& World::Instantiate(const GameObject& original, Transform* parent) {
    auto copy = CloneDetached(original);
    GameObject& ref = *copy;
    Attach(std::move(copy), parent);
    return ref;
}

GameObject& World::Instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                               Transform* parent) {
    // Placed before activation so that creation calls see the final pose.
    auto copy = CloneDetached(original);
    GameObject& ref = *copy;
    const bool active = ref.activeSelf;
    ref.activeSelf = false;
    Attach(std::move(copy), parent);
    ref.GetTransform().SetPosition(position);
    ref.GetTransform().SetRotation(rotation);
    ref.activeSelf = active;
    if (ref.ActiveInHierarchy()) OnActivated(ref);
    return ref;
}

Component* World::FindCounterpart(const Component& original, GameObject& copyRoot) const {
    // The component sits on the root of the original; the copy keeps component order.
    const GameObject& o = original.GetGameObject();
    for (std::size_t i = 0; i < o.Components().size() && i < copyRoot.components.size(); ++i) {
        if (o.Components()[i].get() == &original) return copyRoot.components[i].get();
    }
    return nullptr;
}

void World::Destroy(GameObject& object) {
    if (object.destroyMarked) return;
    ForEachDepthFirst(object, [](GameObject& o) { o.destroyMarked = true; });
    destroyQueue.emplace_back(&object);
}

void World::Destroy(Component& component) {
    if (dynamic_cast<Transform*>(&component)) throw std::logic_error("a transform cannot be destroyed on its own");
    if (component.destroyMarked) return;
    component.destroyMarked = true;
    componentDestroyQueue.emplace_back(&component);
}

void World::DontDestroyOnLoad(GameObject& object) {
    GameObject* root = &object;
    while (root->parent) root = root->parent;
    root->persistent = true;
}

GameObject* World::FindRoot(std::string_view name) const {
    for (const auto& r : roots) {
        if (r->Name() == name && !r->destroyMarked) return r.get();
    }
    return nullptr;
}

void World::RemoveComponentNow(Component& c) {
    ++hierarchyVersion;
    DisableComponent(c);
    if (c.awoken) c.OnDestroy();
    GameObject& owner = *c.owner;
    auto it = std::find_if(owner.components.begin(), owner.components.end(), [&c](const auto& p) { return p.get() == &c; });
    if (it != owner.components.end()) owner.components.erase(it);
    // Again once it is gone: what the disable and destroy calls looked at held it still.
    ++hierarchyVersion;
}

void World::DestroyNow(GameObject& object) {
    // Disable and destroy calls, children before parents' removal, then the tree goes at once.
    ++hierarchyVersion;
    std::vector<GameObject*> all;
    ForEachDepthFirst(object, [&all](GameObject& o) { all.push_back(&o); });
    for (GameObject* o : all) {
        for (auto& c : o->components) DisableComponent(*c);
    }
    for (GameObject* o : all) {
        for (auto& c : o->components) {
            if (c->awoken) {
                c->awoken = false;
                c->OnDestroy();
            }
        }
    }
    auto& owner = object.parent ? object.parent->children : roots;
    auto it = std::find_if(owner.begin(), owner.end(), [&object](const auto& p) { return p.get() == &object; });
    if (it != owner.end()) {
        std::unique_ptr<GameObject> doomed = std::move(*it);
        owner.erase(it);
        doomed.reset();
    }
    // Again once it is gone: what the disable and destroy calls looked at held it still.
    ++hierarchyVersion;
}

void World::RemoveDestroyed() {
    // Destroy calls may destroy more; loop until the queues are empty.
    while (!componentDestroyQueue.empty() || !destroyQueue.empty()) {
        auto components = std::move(componentDestroyQueue);
        componentDestroyQueue.clear();
        for (auto& ref : components) {
            if (Component* c = ref.Get(); c && !c->owner->destroyMarked) RemoveComponentNow(*c);
        }
        auto objects = std::move(destroyQueue);
        destroyQueue.clear();
        for (auto& ref : objects) {
            if (GameObject* o = ref.Get()) DestroyNow(*o);
        }
    }
    CompactEnabledOrder();
}

// --- scenes ---

void World::RegisterScene(const std::string& name, SceneBuilder builder) { scenes[name] = std::move(builder); }

bool World::HasScene(const std::string& name) const { return scenes.count(name) > 0; }

void World::LoadScene(const std::string& name) { DoLoadScene(name); }

std::shared_ptr<SceneLoad> World::LoadSceneAsync(const std::string& name) {
    if (pendingLoad && pendingLoad->name == name) return pendingLoad;
    if (pendingLoad) {
        // Its waiters must not hang, nor take the other scene for theirs.
        pendingLoad->error = "the load of scene '" + pendingLoad->name + "' was replaced by a load of '" + name + "'";
        pendingLoad->isDone = true;
    }
    auto load = std::make_shared<SceneLoad>();
    load->name = name;
    pendingLoad = load;
    return load;
}

void World::DoLoadScene(const std::string& name) {
    auto it = scenes.find(name);
    if (it == scenes.end()) throw SceneError("no scene named '" + name + "'");
    // The old scene goes first, but for the objects marked to survive.
    std::vector<GameObject*> doomed;
    for (auto& r : roots) {
        if (!r->persistent) doomed.push_back(r.get());
    }
    for (GameObject* o : doomed) {
        ForEachDepthFirst(*o, [](GameObject& g) { g.destroyMarked = true; });
        DestroyNow(*o);
    }
    // Start calls come in the next frame, so every creation call of the scene runs before them.
    sceneName = name;
    it->second(*this);
    SceneLoaded.Raise(name);
}

void World::SetApplicationPaused(bool paused) {
    std::vector<Component*> enabled;
    enabled.reserve(enabledOrder.size());
    for (const EnabledEntry& entry : enabledOrder) enabled.push_back(entry.component);
    for (Component* c : enabled) {
        if (c && c->enabledActive) c->OnApplicationPause(paused);
    }
}

void World::Clear() {
    while (!roots.empty()) {
        GameObject& last = *roots.back();
        ForEachDepthFirst(last, [](GameObject& g) { g.destroyMarked = true; });
        DestroyNow(last);
    }
    enabledOrder.clear();
    RebuildPhaseLists();
    startQueue.clear();
    destroyQueue.clear();
    componentDestroyQueue.clear();
    phaseOwed.clear();
    emptyEntries = 0;
}

} // namespace engine
