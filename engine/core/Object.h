// Scene objects, components, transforms and checked references.
//
// Ownership is plain: the world owns root objects, an object owns its children and its
// components. Everything else holds a Ref<T>, which can always tell whether its target still
// exists, so no reference ever dangles.
#pragma once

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
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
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
};

// Position, rotation and scale of an object relative to its parent. Every object has exactly one,
// as its first component.
class Transform final : public Component {
public:
    Vec3 localPosition;
    Quat localRotation;
    Vec3 localScale = Vec3::One();

    Vec3 Position() const;
    void SetPosition(const Vec3& world);
    Quat Rotation() const;
    void SetRotation(const Quat& world);
    Vec3 LossyScale() const;

    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;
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
};

class GameObject final : public Object {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    const std::string& Name() const { return name; }
    void SetName(std::string value) { name = std::move(value); }
    int Layer() const { return layer; }
    void SetLayer(int value) { layer = value; }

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
