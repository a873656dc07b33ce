#include "engine/core/Object.h"

#include <algorithm>

#include "engine/core/World.h"

namespace engine {

// --- Component ---

Transform& Component::GetTransform() const { return owner->GetTransform(); }

World& Component::GetWorld() const {
    if (!owner || !owner->world) throw std::logic_error("component is not in a world");
    return *owner->world;
}

bool Component::HasWorld() const { return owner && owner->world; }

bool Component::IsMarkedForDestroy() const { return destroyMarked || (owner && owner->destroyMarked); }

void Component::SetEnabled(bool value) {
    if (enabled == value) return;
    enabled = value;
    if (!owner || !owner->world || !owner->ActiveInHierarchy()) return;
    if (value) {
        owner->world->AwakeAndEnable(*this);
    } else {
        owner->world->DisableComponent(*this);
    }
}

// --- GameObject ---

GameObject::GameObject(std::string name_) : name(std::move(name_)) {
    auto t = std::make_unique<Transform>();
    t->owner = this;
    transform = t.get();
    components.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Children and components go first; their life blocks read as gone from here on.
    children.clear();
    components.clear();
}

bool GameObject::ActiveInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent) {
        if (!o->activeSelf) return false;
    }
    return true;
}

void GameObject::SetActive(bool value) {
    if (activeSelf == value) return;
    const bool wasActive = ActiveInHierarchy();
    activeSelf = value;
    if (!world) return;
    const bool isActive = ActiveInHierarchy();
    if (!wasActive && isActive) world->OnActivated(*this);
    if (wasActive && !isActive) world->OnDeactivated(*this);
}

Component& GameObject::AttachComponent(std::unique_ptr<Component> component, std::type_index /*type*/) {
    Component& ref = *component;
    ref.owner = this;
    components.push_back(std::move(component));
    if (world && ActiveInHierarchy()) world->AwakeAndEnable(ref);
    return ref;
}

GameObject& GameObject::AdoptChild(std::unique_ptr<GameObject> child) {
    if (world || child->world) throw std::logic_error("AdoptChild builds trees outside a world only");
    child->parent = this;
    children.push_back(std::move(child));
    return *children.back();
}

GameObject* GameObject::FindChild(std::string_view path) const {
    const GameObject* current = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        const GameObject* next = nullptr;
        for (const auto& child : current->children) {
            if (child->name == part) {
                next = child.get();
                break;
            }
        }
        if (!next) return nullptr;
        current = next;
    }
    return const_cast<GameObject*>(current);
}

void GameObject::SetParentInternal(GameObject* newParent, int index) {
    std::unique_ptr<GameObject> self;
    if (parent) {
        auto& siblings = parent->children;
        auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; });
        self = std::move(*it);
        siblings.erase(it);
    } else if (world) {
        auto& roots = world->roots;
        auto it = std::find_if(roots.begin(), roots.end(), [this](const auto& c) { return c.get() == this; });
        if (it != roots.end()) {
            self = std::move(*it);
            roots.erase(it);
        }
    }
    if (!self) throw std::logic_error("object '" + name + "' has no owner to move it from");
    parent = newParent;
    auto& target = newParent ? newParent->children : world->roots;
    if (index < 0 || index > static_cast<int>(target.size())) {
        target.push_back(std::move(self));
    } else {
        target.insert(target.begin() + index, std::move(self));
    }
}

// --- Transform ---

Transform* Transform::Parent() const {
    GameObject* p = GetGameObject().parent;
    return p ? &p->GetTransform() : nullptr;
}

Vec3 Transform::Position() const {
    const Transform* p = Parent();
    return p ? p->TransformPoint(localPosition) : localPosition;
}

void Transform::SetPosition(const Vec3& world) {
    const Transform* p = Parent();
    localPosition = p ? p->InverseTransformPoint(world) : world;
}

Quat Transform::Rotation() const {
    const Transform* p = Parent();
    return p ? (p->Rotation() * localRotation).Normalized() : localRotation;
}

void Transform::SetRotation(const Quat& world) {
    const Transform* p = Parent();
    localRotation = p ? (p->Rotation().Inverse() * world).Normalized() : world;
}

Vec3 Transform::LossyScale() const {
    const Transform* p = Parent();
    return p ? Scale(p->LossyScale(), localScale) : localScale;
}

Vec3 Transform::TransformPoint(const Vec3& local) const {
    const Vec3 own = localRotation * Scale(localScale, local) + localPosition;
    const Transform* p = Parent();
    return p ? p->TransformPoint(own) : own;
}

Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
    const Transform* p = Parent();
    const Vec3 inParent = p ? p->InverseTransformPoint(world) : world;
    const Vec3 unrotated = localRotation.Inverse() * (inParent - localPosition);
    auto safeDiv = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
    return {safeDiv(unrotated.x, localScale.x), safeDiv(unrotated.y, localScale.y), safeDiv(unrotated.z, localScale.z)};
}

void Transform::LookAt(const Vec3& worldTarget) {
    const Vec3 dir = worldTarget - Position();
    if (dir.SqrLength() < 1e-12f) return;
    SetRotation(Quat::LookRotation(dir));
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    GameObject& self = GetGameObject();
    GameObject* target = newParent ? &newParent->GetGameObject() : nullptr;
    if (self.parent == target) return;
    for (GameObject* a = target; a; a = a->parent) {
        if (a == &self) throw std::logic_error("cannot parent an object to its own descendant");
    }
    if (target && target->world != self.world) throw std::logic_error("cannot parent across worlds or templates");
    const Vec3 pos = Position();
    const Quat rot = Rotation();
    const bool wasActive = self.ActiveInHierarchy();
    self.SetParentInternal(target);
    if (worldPositionStays) {
        SetPosition(pos);
        SetRotation(rot);
    }
    if (self.world) {
        const bool isActive = self.ActiveInHierarchy();
        if (!wasActive && isActive) self.world->OnActivated(self);
        if (wasActive && !isActive) self.world->OnDeactivated(self);
    }
}

int Transform::ChildCount() const { return static_cast<int>(GetGameObject().children.size()); }

Transform& Transform::GetChild(int index) const {
    return GetGameObject().children.at(static_cast<std::size_t>(index))->GetTransform();
}

int Transform::SiblingIndex() const {
    const GameObject& self = GetGameObject();
    const auto& siblings = self.parent ? self.parent->children : self.world->Roots();
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == &self) return static_cast<int>(i);
    }
    return -1;
}

void Transform::SetSiblingIndex(int index) {
    GameObject& self = GetGameObject();
    if (!self.parent && !self.world) return; // a detached root has no siblings
    const auto& siblings = self.parent ? self.parent->children : self.world->Roots();
    const int last = static_cast<int>(siblings.size()) - 1;
    self.SetParentInternal(self.parent, index < 0 ? 0 : (index > last ? last : index));
}

Transform* Transform::Find(std::string_view path) const {
    GameObject* o = GetGameObject().FindChild(path);
    return o ? &o->GetTransform() : nullptr;
}

} // namespace engine
