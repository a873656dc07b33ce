// Scene objects, components, transforms and checked references.
//
// Ownership is plain: the world owns root objects, an object owns its children and its
// components. Everything else holds a Ref<T>, which can always tell whether its target still
// exists, so no reference ever dangles.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

class World;
class GameObject;
class Component;
class Transform;
struct TypeInfo;

namespace detail {
struct LifeBlock {
    bool alive = true;
};
} // namespace detail

// Raised when code dereferences a reference whose target is gone.
class MissingReferenceError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Base of everything a Ref<T> can point at.
class Object {
public:
    Object() : life(std::make_shared<detail::LifeBlock>()) {}
    virtual ~Object() { life->alive = false; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::shared_ptr<detail::LifeBlock>& LifeBlock() const { return life; }

private:
    std::shared_ptr<detail::LifeBlock> life;
};

// A checked reference. It reads as empty once its target has been removed.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : ptr(target) {
        if (target) life = target->LifeBlock();
    }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : life(other.RawLife()), ptr(other.Get()) {
        if (!ptr) life.reset();
    }

    T* Get() const { return (life && life->alive) ? ptr : nullptr; }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Checked(); }
    T& operator*() const { return *Checked(); }

    // True for a reference that once pointed at something that is now gone.
    bool IsMissing() const { return life && !life->alive; }
    void Reset() { life.reset(); ptr = nullptr; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }

    const std::shared_ptr<detail::LifeBlock>& RawLife() const { return life; }

private:
    T* Checked() const {
        T* p = Get();
        if (!p) throw MissingReferenceError("reference to a destroyed or missing object");
        return p;
    }
    std::shared_ptr<detail::LifeBlock> life;
    T* ptr = nullptr;
};

template <typename To, typename From>
Ref<To> RefCast(const Ref<From>& from) {
    return Ref<To>(dynamic_cast<To*>(from.Get()));
}

// Base of every scene component. The world calls the virtual methods; see World for their order.
class Component : public Object {
public:
    ~Component() override = default;

    GameObject& GetGameObject() const { return *owner; }
    Transform& GetTransform() const;
    World& GetWorld() const;
    bool HasWorld() const;

    bool Enabled() const { return enabled; }
    void SetEnabled(bool value);
    // Enabled, on an object that is active in the hierarchy, inside a world.
    bool IsActiveAndEnabled() const { return enabledActive; }
    bool IsMarkedForDestroy() const;
    // Grows on every disable; lets owners of per-component work (routines) notice a disable
    // even when the component was enabled again before they looked.
    unsigned DisableCount() const { return disableCount; }

    const TypeInfo* Type() const { return typeInfo; }

    // Called once, when the object first becomes active in a world.
    virtual void Awake() {}
    virtual void OnEnable() {}
    // Called in the frame after the component was enabled, before its first Update.
    virtual void Start() {}
    // The per-step and per-frame calls. Their own bodies only tell the world that this component
    // has nothing to do in that phase, so that it is passed over from then on: an override does its
    // work without calling these (an override's chain to another override is fine).
    virtual void FixedUpdate() { idlePhases |= kIdleFixedUpdate; }
    virtual void Update() { idlePhases |= kIdleUpdate; }
    virtual void LateUpdate() { idlePhases |= kIdleLateUpdate; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class World;
    GameObject* owner = nullptr;
    const TypeInfo* typeInfo = nullptr;
    bool enabled = true;
    bool awoken = false;
    bool enabledActive = false;
    bool started = false;
    bool startQueued = false;
    bool destroyMarked = false;
    unsigned disableCount = 0;
    // Phases whose base call was reached (see FixedUpdate); a class's overrides never change.
    static constexpr std::uint8_t kIdleFixedUpdate = 1, kIdleUpdate = 2, kIdleLateUpdate = 4;
    std::uint8_t idlePhases = 0;
    std::size_t orderIndex = 0; // its entry in the world's enabled order while enabled
};

// An affine map of points: a linear part (its columns are where the unit axes go) and a translation.
struct Affine3 {
    Vec3 x = Vec3::Right();
    Vec3 y = Vec3::Up();
    Vec3 z = Vec3::Forward();
    Vec3 t;

    Vec3 MultiplyVector(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }
    Vec3 MultiplyPoint(const Vec3& p) const { return MultiplyVector(p) + t; }
    // This map after `inner`: (A * B)(p) = A(B(p)).
    Affine3 operator*(const Affine3& inner) const {
        return {MultiplyVector(inner.x), MultiplyVector(inner.y), MultiplyVector(inner.z), MultiplyPoint(inner.t)};
    }
};

// Told when a watched transform's world pose changes, or its object's layer changes. A transform
// tells its watcher of a change above it or of its rotation or scale once per change after the pose
// was last read (reading the pose again re-arms it), and of a move of its own position each time
// while its pose is up to date; every object below a change is told as well, so a watcher that
// reads the pose of what it was told of sees every move.
class ITransformWatcher {
public:
    virtual void OnWorldPoseChanged(Transform& transform) = 0;

protected:
    ~ITransformWatcher() = default;
};

// Position, rotation and scale of an object relative to its parent. Every object has exactly one,
// as its first component.
//
// The world pose is worked out here and nowhere else: the local-to-world map (the full affine
// composition of the parent chain, shear included when a rotation sits under a non-uniform scale),
// its inverse, the world rotation and the lossy scale are cached together and worked out again only
// after this transform or one of its parents changed. Physics, navigation and drawing read them.
class Transform final : public Component {
public:
    const Vec3& LocalPosition() const { return localPosition; }
    void SetLocalPosition(const Vec3& value);
    const Quat& LocalRotation() const { return localRotation; }
    void SetLocalRotation(const Quat& value);
    const Vec3& LocalScale() const { return localScale; }
    void SetLocalScale(const Vec3& value);

    Vec3 Position() const { return CachedPose().localToWorld.t; }
    void SetPosition(const Vec3& world);
    Quat Rotation() const { return CachedPose().rotation; }
    void SetRotation(const Quat& world);
    // The parents' and the own scales multiplied per axis (exact without rotations under non-uniform scales).
    Vec3 LossyScale() const { return CachedPose().lossyScale; }
    const Affine3& LocalToWorld() const { return CachedPose().localToWorld; }
    // Axes scaled by zero map back to zero.
    const Affine3& WorldToLocal() const { return CachedInverse(); }

    Vec3 TransformPoint(const Vec3& local) const { return CachedPose().localToWorld.MultiplyPoint(local); }
    Vec3 InverseTransformPoint(const Vec3& world) const { return CachedInverse().MultiplyPoint(world); }
    Vec3 TransformDirection(const Vec3& local) const { return Rotation() * local; }
    Vec3 Forward() const { return Rotation() * Vec3::Forward(); }
    Vec3 Right() const { return Rotation() * Vec3::Right(); }
    Vec3 Up() const { return Rotation() * Vec3::Up(); }
    void LookAt(const Vec3& worldTarget);

    Transform* Parent() const;
    // Keeps the world pose when worldPositionStays, else keeps the local values.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int ChildCount() const;
    Transform& GetChild(int index) const;
    int SiblingIndex() const;
    // Moves this object to `index` among its siblings (clamped to the list), keeping the others' order.
    void SetSiblingIndex(int index);
    Transform* Find(std::string_view path) const;

    // One watcher at a time (the physics world of the object's colliders); null to stop. The tag is
    // the watcher's own, kept for it so that it finds what it keeps for this transform at once.
    void SetWatcher(ITransformWatcher* value, void* tag = nullptr) {
        watcher = value;
        watcherTag = value ? tag : nullptr;
    }
    ITransformWatcher* Watcher() const { return watcher; }
    void* WatcherTag() const { return watcherTag; }
    // Whether the cached world pose waits to be worked out again.
    bool WorldPoseStale() const { return stale; }

private:
    friend class GameObject;
    friend class World;

    struct WorldPose {
        Affine3 localToWorld;
        Affine3 worldToLocal;
        Quat rotation;
        Vec3 lossyScale = Vec3::One();
    };

    const WorldPose& CachedPose() const {
        if (stale) Refresh();
        return cache;
    }
    // The inverse is worked out only when asked for: most poses are only ever read forwards.
    const Affine3& CachedInverse() const {
        if (stale) Refresh();
        if (inverseStale) RefreshInverse();
        return cache.worldToLocal;
    }
    void Refresh() const;
    void RefreshInverse() const;
    // Marks this transform and everything below it stale. A stale transform's children are stale
    // already, so the walk stops there.
    void Invalidate();

    Vec3 localPosition;
    Quat localRotation;
    Vec3 localScale = Vec3::One();
    mutable WorldPose cache;
    mutable bool stale = true;
    mutable bool inverseStale = true;
    ITransformWatcher* watcher = nullptr;
    void* watcherTag = nullptr;
};

class GameObject final : public Object {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    const std::string& Name() const { return name; }
    void SetName(std::string value) { name = std::move(value); }
    int Layer() const { return layer; }
    // The transform's watcher hears of a change, as of a move: what sits in the physics world
    // filters by layer.
    void SetLayer(int value);

    bool ActiveSelf() const { return activeSelf; }
    bool ActiveInHierarchy() const;
    void SetActive(bool value);

    Transform& GetTransform() const { return *transform; }
    GameObject* Parent() const { return parent; }
    const std::vector<std::unique_ptr<GameObject>>& Children() const { return children; }

    World* GetWorld() const { return world; }
    bool IsMarkedForDestroy() const { return destroyMarked; }

    template <typename T, typename... A>
    T& AddComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *c;
        AttachComponent(std::move(c), std::type_index(typeid(T)));
        return ref;
    }
    // Adds a component made elsewhere (by the content loader or a clone).
    Component& AttachComponent(std::unique_ptr<Component> component, std::type_index type);

    template <typename T>
    T* GetComponent() const {
        for (const auto& c : components) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyMarked) return t;
        }
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyMarked) out.push_back(t);
        }
        return out;
    }
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (const auto& child : children) {
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) return;
        for (T* t : GetComponents<T>()) out.push_back(t);
        for (const auto& child : children) child->GetComponentsInChildren<T>(out, includeInactive);
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }

    // Appends a child while building a tree outside any world (templates, clones).
    GameObject& AdoptChild(std::unique_ptr<GameObject> child);

    // Path of child names below this object, "A/B/C"; null when there is none.
    GameObject* FindChild(std::string_view path) const;

private:
    friend class World;
    friend class Transform;
    friend class Component;

    void SetParentInternal(GameObject* newParent, int index = -1);

    std::string name;
    int layer = 0;
    bool activeSelf = true;
    bool destroyMarked = false;
    bool persistent = false;
    World* world = nullptr;
    GameObject* parent = nullptr;
    Transform* transform = nullptr;
    std::vector<std::unique_ptr<GameObject>> children;
    std::vector<std::unique_ptr<Component>> components;
};

} // namespace engine
