// Inside the physics module: what the world keeps beside each collider, body and joint, and the
// conversions to and from Bullet's types. Every backend object's user pointer is its ProxyBase.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "engine/physics/Physics.h"
#include "engine/physics/detail/ColliderGeometry.h"

namespace engine::physics_detail {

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

inline btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform ToBt(const Pose& p) { return btTransform(ToBt(p.rotation), ToBt(p.position)); }

inline ProxyBase* Tag(const btCollisionObject* o) { return o ? static_cast<ProxyBase*>(o->getUserPointer()) : nullptr; }

inline ColliderProxy* AsCollider(const btCollisionObject* o) {
    ProxyBase* tag = Tag(o);
    return tag && tag->role != Role::Body ? static_cast<ColliderProxy*>(tag) : nullptr;
}

inline bool IsSolidForBodies(Role r) { return r == Role::Scenery || r == Role::Moving; }

inline Pose TransformPose(const Transform& t) { return {t.Position(), t.Rotation()}; }

// The smallest radius a sphere or capsule is given, so that Bullet never meets a zero one.
constexpr float kMinRadius = 1e-4f;

} // namespace engine::physics_detail
