/*
 * Joins the object tree, the activity switches and the cached world poses. Tree changes move the
 * owning pointer between lists and mark the pose stale when the parent is another one. Activity
 * changes compare the state before and after, and tell the world only when it flipped. Pose
 * changes mark what lies below as stale, and the next read works it out from the parents down. A
 * fresh transform therefore has fresh parents, which is what lets Invalidate stop at a stale one.
 */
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

// A component counts as marked as soon as its object is, even if it was not marked itself.
bool Component::IsMarkedForDestroy() const { return destroyMarked || (owner && owner->destroyMarked); }

void Component::SetEnabled(bool value) {
    if (enabled == value) return;
    enabled = value;
    // Outside a world, or on an inactive object, only the flag changes.
    if (!owner || !owner->world || !owner->ActiveInHierarchy()) return;
    if (value) {
        owner->world->AwakeAndEnable(*this);
    } else {
        owner->world->DisableComponent(*this);
    }
}

// --- GameObject ---

GameObject::GameObject(std::string name_) : name(std::move(name_)) {
    // The transform is wired up by hand and pushed first. The raw pointer stays good when the
    // vector grows, since only the owning pointers move.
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

void GameObject::SetLayer(int value) {
    if (layer == value) return;
    layer = value;
    if (transform->watcher) transform->watcher->OnWorldPoseChanged(*transform);
}

bool GameObject::ActiveInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent) {
        if (!o->activeSelf) return false;
    }
    return true;
}

void GameObject::SetActive(bool value) {
    if (activeSelf == value) return;
    // Activity is read before and after the flag changes. Under an inactive parent both reads are
    // false, so the switch is remembered but the world is not told.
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
    // The component is listed before the world is called, so code run from there can already find
    // it with GetComponent.
    components.push_back(std::move(component));
    if (world) ++world->hierarchyVersion;
    if (world && ActiveInHierarchy()) world->AwakeAndEnable(ref);
    return ref;
}

GameObject& GameObject::AdoptChild(std::unique_ptr<GameObject> child) {
    if (world || child->world) throw std::logic_error("AdoptChild builds trees outside a world only");
    child->parent = this;
    children.push_back(std::move(child));
    // The child may have cached its pose while it had no parent, so that pose must be worked out
    // again.
    children.back()->GetTransform().Invalidate();
    return *children.back();
}

// Walks down one name at a time. Empty parts and "." are skipped, so "A//B/" finds the same as
// "A/B", and an empty path gives this object. Of children with the same name the first is taken
// for good: if the first "A" has no "B", "A/B" gives null even when a second "A" has one.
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
    if (world) ++world->hierarchyVersion;
    // Holds the object between the two lists; without it, erasing the old entry would destroy the
    // object.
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
    // Reached for a root outside a world, or one its world does not list. Nothing has been moved
    // at this point.
    if (!self) throw std::logic_error("object '" + name + "' has no owner to move it from");
    const bool moved = parent != newParent;
    parent = newParent;
    auto& target = newParent ? newParent->children : world->roots;
    // The object is already out of its old list, so the index counts the others only. With A, B,
    // C, moving A to 2 leaves B, C and gives B, C, A. The default of -1 appends.
    if (index < 0 || index > static_cast<int>(target.size())) {
        target.push_back(std::move(self));
    } else {
        target.insert(target.begin() + index, std::move(self));
    }
    // Another parent is another world pose; another place among the same siblings is not.
    if (moved) transform->Invalidate();
}

// --- Transform ---

Transform* Transform::Parent() const {
    GameObject* p = GetGameObject().parent;
    return p ? &p->GetTransform() : nullptr;
}

void Transform::SetLocalPosition(const Vec3& value) {
    if (localPosition == value) return;
    localPosition = value;
    if (stale) return; // the watcher was told and everything below is stale already
    // A move alone leaves the linear part, the rotation and the scale as they are: the translation
    // is worked out at once, the same sum a refresh makes, so that the crowd, which moves an agent
    // and reads it back straight away, does not pay for a whole refresh in between.
    const Transform* p = Parent();
    // The parent's cache can be read directly: this transform is fresh here, so its parent is too.
    cache.localToWorld.t = p ? p->cache.localToWorld.MultiplyPoint(value) : value;
    inverseStale = true;
    if (watcher) watcher->OnWorldPoseChanged(*this);
    for (const auto& child : GetGameObject().children) child->GetTransform().Invalidate();
}

void Transform::SetLocalRotation(const Quat& value) {
    if (localRotation == value) return;
    localRotation = value;
    Invalidate();
}

void Transform::SetLocalScale(const Vec3& value) {
    if (localScale == value) return;
    localScale = value;
    Invalidate();
}

void Transform::SetPosition(const Vec3& world) {
    const Transform* p = Parent();
    SetLocalPosition(p ? p->InverseTransformPoint(world) : world);
}

void Transform::SetRotation(const Quat& world) {
    const Transform* p = Parent();
    // World rotation is parent times local, so the parent's inverse goes on the left.
    SetLocalRotation(p ? (p->Rotation().Inverse() * world).Normalized() : world);
}

void Transform::Invalidate() {
    if (stale) return;
    // Set before the watcher is told, so that a watcher reading the pose gets the new one.
    stale = true;
    if (watcher) watcher->OnWorldPoseChanged(*this);
    for (const auto& child : GetGameObject().children) child->GetTransform().Invalidate();
}

void Transform::Refresh() const {
    // The rotation's matrix (the same map as Quat * Vec3), its columns scaled.
    const Quat& q = localRotation;
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Affine3 local;
    // A quarter turn about y has y = w = 0.7071, so yy = wy = 0.5 and this column is (0, 0, -1)
    // before scaling.
    local.x = Vec3{1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy)} * localScale.x;
    local.y = Vec3{2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx)} * localScale.y;
    local.z = Vec3{2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy)} * localScale.z;
    local.t = localPosition;
    if (const Transform* p = Parent()) {
        // Refreshes a stale parent first, so a deep read climbs to the nearest fresh ancestor.
        const WorldPose& up = p->CachedPose();
        cache.localToWorld = up.localToWorld * local;
        cache.rotation = (up.rotation * localRotation).Normalized();
        cache.lossyScale = Scale(up.lossyScale, localScale);
    } else {
        cache.localToWorld = local;
        cache.rotation = localRotation;
        cache.lossyScale = localScale;
    }
    stale = false;
    inverseStale = true;
}

void Transform::RefreshInverse() const {
    // The inverse of scale-after-rotation-after-translation, one step at a time; an axis scaled by
    // zero maps back to zero instead of to infinity.
    auto inverse = [](float s) { return s == 0.0f ? 0.0f : 1.0f / s; };
    const Quat unrotate = localRotation.Inverse();
    const Vec3 inverseScale{inverse(localScale.x), inverse(localScale.y), inverse(localScale.z)};
    Affine3 localInverse;
    localInverse.x = Scale(inverseScale, unrotate * Vec3::Right());
    localInverse.y = Scale(inverseScale, unrotate * Vec3::Up());
    localInverse.z = Scale(inverseScale, unrotate * Vec3::Forward());
    // Uses only the three columns, which must be set by now. With position (3, 0, 0), scale 2 and
    // no rotation, t.x is -1.5, and x = 5 maps back to 2.5 - 1.5 = 1.
    localInverse.t = localInverse.MultiplyVector(-localPosition);
    const Transform* p = Parent();
    // The way back undoes the parents first and this transform last, the reverse of Refresh.
    cache.worldToLocal = p ? localInverse * p->CachedInverse() : localInverse;
    inverseStale = false;
}

void Transform::LookAt(const Vec3& worldTarget) {
    const Vec3 dir = worldTarget - Position();
    // Within about a millionth of a unit there is no usable direction, so the rotation is kept.
    if (dir.SqrLength() < 1e-12f) return;
    SetRotation(Quat::LookRotation(dir));
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    GameObject& self = GetGameObject();
    GameObject* target = newParent ? &newParent->GetGameObject() : nullptr;
    if (self.parent == target) return;
    // The walk starts at the new parent itself, so an object cannot become its own parent either.
    for (GameObject* a = target; a; a = a->parent) {
        if (a == &self) throw std::logic_error("cannot parent an object to its own descendant");
    }
    if (target && target->world != self.world) throw std::logic_error("cannot parent across worlds or templates");
    // Read before the move, since afterwards both would be worked out from the new parent.
    const Vec3 pos = Position();
    const Quat rot = Rotation();
    const bool wasActive = self.ActiveInHierarchy();
    self.SetParentInternal(target);
    if (worldPositionStays) {
        // Only position and rotation are restored. The local scale is kept, so the world size can
        // change under a scaled parent.
        SetPosition(pos);
        SetRotation(rot);
    }
    // The world is told last, when the tree and the pose are settled.
    if (self.world) {
        const bool isActive = self.ActiveInHierarchy();
        if (!wasActive && isActive) self.world->OnActivated(self);
        if (wasActive && !isActive) self.world->OnDeactivated(self);
    }
}

int Transform::ChildCount() const { return static_cast<int>(GetGameObject().children.size()); }

Transform& Transform::GetChild(int index) const {
    // A negative index becomes a huge unsigned one, so at() throws std::out_of_range for it too.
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
    // Clamped here because SetParentInternal takes a negative index as append. With three
    // siblings, -2 becomes 0 and 7 becomes 2. The parent stays the same, so the cached pose is
    // kept.
    self.SetParentInternal(self.parent, index < 0 ? 0 : (index > last ? last : index));
}

Transform* Transform::Find(std::string_view path) const {
    GameObject* o = GetGameObject().FindChild(path);
    return o ? &o->GetTransform() : nullptr;
}

} // namespace engine
