// Physics: colliders, triggers, rigid bodies, joints, a character controller and world queries.
//
// The world steps once per fixed step (1/50 s of game time), after the FixedUpdate calls. Each step:
//   1. kinematic bodies and colliders take their pose from their transforms (only what moved is
//      touched; a collider that changed shape, trigger flag or layer is rebuilt); joints follow
//      their bodies;
//   2. the simulation runs with gravity (0, -9.81, 0);
//   3. dynamic bodies write their pose and velocities back to their transforms and components;
//   4. trigger enter and leave events are delivered.
//
// Colliders live on their object's layer. A collider moves with the first enabled Rigidbody on its
// object or above it; without one it is scenery (static), but it still follows its transform when
// that moves. The solid colliders of a dynamic body form its shape; its trigger colliders ride along.
//
// Triggers: a pair of colliders is a trigger pair when at least one of them is a trigger and their
// layers collide (SetLayerCollision). OnTriggerEnter and OnTriggerExit go to every active and enabled
// component of BOTH objects that implements ITriggerListener, enter events in the step in which the
// overlap begins. Pairs are reported in a fixed order (by the order the colliders were enabled), so
// equal inputs give equal event sequences; in one step leave events come before enter events.
// Colliders of the same object, of the same body, or of a character controller and what it carries
// never form a pair. Disabling a collider, deactivating or destroying its object ends its overlaps
// silently (no leave events, also not for a listener that turns it off while being told of it).
//
// Poses: a collider reads its object's world pose from the transform's cached local-to-world map,
// the one the renderer draws with. Under a rotation below a non-uniform scale that map shears, and
// no shape here can shear; so the shape's centre (`center`, in the object's space) is placed by the
// full map, where the picture has that point; the shape is turned by the world rotation and sized by
// the lossy scale (the scales up the chain multiplied per axis, signs dropped): a sphere by its
// largest axis, a capsule's height by its own axis and its radius by the larger of the other two.
// Without shear (no rotation under a non-uniform scale) this is exact. A character controller
// ignores scale; its capsule stays upright, its centre turned with the object but not scaled.
//
// Triggers pair with scenery only on layers that collide: a trigger on a layer that collides with
// nothing (one that only answers queries) forms no pair at all.
//
// Bodies: a dynamic body turns about the centre of its solid shapes (each weighted by its bounding
// volume), not about its transform's origin, so a body whose transform sits at its feet or at a
// joint tips and swings as its shape says; its velocity is that centre's. In every step its
// velocity is scaled by 1 / (1 + drag * dt) and its angular velocity by 1 / (1 + angularDrag * dt)
// (dt the fixed step), so a drag of d takes about d per second off the speed at low drag. A frozen
// rotation axis (world x, y or z) is one the simulation never turns the body about, whatever hits
// it. A body that turns kinematic forgets its velocities, so that it starts from rest (plus what is
// added before the next step) when it turns dynamic again. Dynamic bodies below other dynamic
// bodies (the limbs of a ragdoll) write their poses back parent first, so each transform ends where
// the simulation put it.
//
// Figures: a figure is everything below the topmost object that carries a Rigidbody or a
// CharacterController in the world (an enemy's root body, the player's controller, or, without
// either, a ragdoll's hips). The bodies and solid colliders of one figure never collide with each
// other, so a ragdoll's overlapping limbs neither push each other apart nor its own body or
// controller away; they still collide with the ground and with other figures. (A controller is
// never blocked by what it carries.) Triggers keep their own rule (above).
//
// Joints: a CharacterJoint (ball and socket with a swing cone and a twist limit) or a HingeJoint
// (one axis, lower and upper limits) on an object with a Rigidbody holds that body to
// `connectedBody`. Its anchor and axes are in its own object's space. The rest pose, where the
// limits are centred (angles 0), is how the two bodies sit when the joint first finds both of
// them: at its enable call when `connectedBody` is already set (content), else at the next step.
// A joint is in the simulation while it and both bodies are enabled in the world and at least one
// of the bodies is dynamic; a kinematic side holds the other where its transform is. It leaves
// when either body or the joint is disabled or destroyed, and comes back by itself when a body
// switches between kinematic and dynamic. A joint between two kinematic bodies (the limbs of an
// animated figure) costs a step next to nothing until a body comes, goes or turns dynamic or
// `connectedBody` is set to another body (its rest is then taken at that next step, as ever).
//
// Queries see triggers too, filter by the layer of each collider's own object, fill the caller's
// buffer and return how many entries they wrote. They see the world as of the last step plus any
// transform and layer changes since; a query brings in only the colliders that moved, so it costs
// the backend's tree search, not the number of colliders. Changes to a collider's own fields (size,
// radius, centre, trigger flag) count from the next step.
//
// The backend (Bullet) stays inside engine/physics; nothing here needs its headers.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/core/Layers.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/core/StaticGeometry.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"

namespace engine {

class Mesh;
class Collider;
class Rigidbody;
class PhysicsWorld;

namespace physics_detail {
struct ColliderProxy;
struct BodyProxy;
struct JointProxy;
} // namespace physics_detail

// Implemented (as a second base, after Component) by components that want trigger events of the
// colliders on their own object.
class ITriggerListener {
public:
    virtual ~ITriggerListener() = default;
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
};

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point;    // on the surface that was hit, in world space
    Vec3 normal;   // of that surface, facing the caster
    float distance = 0.0f;
};

enum class ColliderShape { Box, Sphere, Capsule, Mesh };

// Base of every collider; `enabled` is the component's own enabled flag.
class Collider : public Component, public IStaticGeometry {
public:
    bool isTrigger = false;
    Vec3 center; // offset of the shape in the object's local space

    virtual ColliderShape Shape() const = 0;
    // The body this collider moves with; null for scenery (and for a character controller).
    Rigidbody* AttachedRigidbody() const;

    // Solid colliders without a dynamic body are scenery for navigation.
    bool IsStaticGeometry() const override;
    void AppendWorldTriangles(TriangleSoup& out) const override;

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<Collider>& t);

protected:
    // Enabled in an active object, hence in the physics world.
    bool InPhysicsWorld() const { return proxy != nullptr; }

private:
    friend class PhysicsWorld;
    physics_detail::ColliderProxy* proxy = nullptr;
};

class BoxCollider final : public Collider {
public:
    Vec3 size = Vec3::One();
    ColliderShape Shape() const override { return ColliderShape::Box; }
    static void Describe(TypeBuilder<BoxCollider>& t);
};

class SphereCollider final : public Collider {
public:
    float radius = 0.5f;
    ColliderShape Shape() const override { return ColliderShape::Sphere; }
    static void Describe(TypeBuilder<SphereCollider>& t);
};

// A capsule along the object's x, y or z axis (`direction` 0, 1 or 2); height is the total length,
// caps included. Its length scales with the lossy scale along that axis, its radius with the larger
// of the other two.
class CapsuleCollider final : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;
    ColliderShape Shape() const override { return ColliderShape::Capsule; }
    static void Describe(TypeBuilder<CapsuleCollider>& t);
};

// A mesh set from code travels with instancing by sharing; the wrapper keeps that out of content.
struct ColliderMesh {
    std::shared_ptr<const Mesh> mesh;
};
template <>
struct Codec<ColliderMesh> {
    static void Read(const Json&, ColliderMesh&, ReadContext& ctx) {
        ctx.Error("a collider mesh is set from code; content names a primitive");
    }
    static Json Write(const ColliderMesh&, WriteContext&) { return nullptr; }
    static void Copy(const ColliderMesh& s, ColliderMesh& d, CloneContext&) { d = s; }
};

// Triangles of a mesh set from code, or of a primitive named in content: "Box", "Plane" (xz, facing
// +y, size.x by size.z), "Sphere" (diameter size.x), "Capsule" and "Cylinder" (diameter size.x,
// height size.y). A mesh set from code wins over the primitive. On a dynamic body the mesh acts as
// its convex hull.
class MeshCollider final : public Collider {
public:
    std::string primitive;
    Vec3 size = Vec3::One();

    void SetMesh(std::shared_ptr<const Mesh> mesh);
    // The mesh in use; null when there is none.
    const Mesh* GetMesh() const;
    ColliderShape Shape() const override { return ColliderShape::Mesh; }
    static void Describe(TypeBuilder<MeshCollider>& t);

    static bool IsKnownPrimitive(const std::string& name);

private:
    ColliderMesh codeMesh;
    mutable std::shared_ptr<const Mesh> primitiveMesh;
    mutable std::string builtPrimitive;
    mutable Vec3 builtSize;
};

// A body. Kinematic: it follows its transform. Dynamic: its transform follows the simulation.
class Rigidbody final : public Component {
public:
    float mass = 1.0f;
    bool useGravity = true;
    bool isKinematic = false;
    float drag = 0.0f;         // per second, see the top of this file
    float angularDrag = 0.05f; // per second
    bool freezeRotationX = false;
    bool freezeRotationY = false;
    bool freezeRotationZ = false;

    Vec3 Velocity() const { return velocity; }
    void SetVelocity(const Vec3& value);
    Vec3 AngularVelocity() const { return angularVelocity; } // radians per second
    void SetAngularVelocity(const Vec3& value);
    // An instantaneous change of momentum: the velocity changes by impulse / mass at once.
    // Kinematic bodies ignore it.
    void AddImpulse(const Vec3& impulse);

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<Rigidbody>& t);

private:
    friend class PhysicsWorld;
    physics_detail::BodyProxy* proxy = nullptr;
    Vec3 velocity;
    Vec3 angularVelocity;
    bool velocityChanged = false;
};

enum class JointKind { Character, Hinge };

// Base of the joints; see the top of this file. The own body is the Rigidbody on the joint's object.
class Joint : public Component {
public:
    Ref<Rigidbody> connectedBody;
    Vec3 anchor;               // in the own object's space
    Vec3 axis = Vec3::Right(); // in the own object's space: the twist axis, or the hinge axis

    virtual JointKind Kind() const = 0;
    // In the simulation as of the last step.
    bool IsConnected() const;

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<Joint>& t);

private:
    friend class PhysicsWorld;
    physics_detail::JointProxy* proxy = nullptr;
    // The joint's frame at rest in the connected body's space, and the body it was taken for.
    Ref<Rigidbody> restFor;
    Vec3 restPosition;
    Quat restRotation;
};

// Ball and socket: the own body's `axis` stays within a cone about where it is at rest, swing1Limit
// degrees each way about `swingAxis` and swing2Limit about the axis at right angles to both, and
// twists about it at most twistLimit degrees each way.
class CharacterJoint final : public Joint {
public:
    Vec3 swingAxis = Vec3::Up();
    float swing1Limit = 45.0f;
    float swing2Limit = 45.0f;
    float twistLimit = 20.0f;
    JointKind Kind() const override { return JointKind::Character; }
    static void Describe(TypeBuilder<CharacterJoint>& t);
};

// The own body turns about `axis` only; its angle, the turn relative to the connected body
// (right-handed about the axis, 0 at rest), stays within lowerLimit..upperLimit degrees.
class HingeJoint final : public Joint {
public:
    float lowerLimit = -90.0f;
    float upperLimit = 90.0f;
    JointKind Kind() const override { return JointKind::Hinge; }
    static void Describe(TypeBuilder<HingeJoint>& t);
};

enum CollisionFlags : unsigned {
    CollisionNone = 0,
    CollisionSides = 1u << 0,
    CollisionAbove = 1u << 1,
    CollisionBelow = 1u << 2,
};

// A kinematic upright capsule that walks: it slides along what blocks it, climbs steps up to
// stepOffset, stands on slopes up to slopeLimit degrees and falls under gravity. It is blocked by
// solid scenery and kinematic colliders of layers that collide with its own; triggers see it. A
// disabled controller neither moves nor blocks. It is a collider itself (its `center`, `radius`
// and `height` give the capsule; `isTrigger` does not apply), so trigger events name it.
class CharacterController final : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    float stepOffset = 0.3f;
    float slopeLimit = 45.0f;

    // Called from Update with a velocity in units per second: moves by its horizontal part times
    // the frame time, adds its own fall speed when not on the ground. Answers IsGrounded().
    bool SimpleMove(const Vec3& velocity);
    // Moves by delta at once (no gravity of its own); answers what the move touched.
    unsigned Move(const Vec3& delta);
    bool IsGrounded() const { return grounded; }
    // The movement of the last move, per second of that frame.
    Vec3 Velocity() const { return lastVelocity; }

    ColliderShape Shape() const override { return ColliderShape::Capsule; }
    bool IsStaticGeometry() const override { return false; }
    void OnDisable() override;

    static void Describe(TypeBuilder<CharacterController>& t);

private:
    friend class PhysicsWorld;
    bool grounded = false;
    float fallSpeed = 0.0f;
    Vec3 lastVelocity;
};

class PhysicsWorld final : public WorldSystem {
public:
    static constexpr float kGravity = -9.81f;

    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;

    void PhysicsStep(float fixedDt) override;

    // All layers collide by default. Triggers and bodies follow the table; queries use masks.
    void SetLayerCollision(int layerA, int layerB, bool collide);
    bool GetLayerCollision(int layerA, int layerB) const;

    // Colliders whose shape intersects the sphere, in the order they were enabled.
    int OverlapSphere(const Vec3& center, float radius, std::span<Collider*> results,
                      LayerMask mask = Layers::kEverything);
    // Colliders that a sphere moving from origin along direction meets within maxDistance, nearest
    // first. Colliders that already overlap the sphere at origin come first with distance 0, the
    // point origin and the normal facing back along the direction.
    int SphereCastAll(const Vec3& origin, float radius, const Vec3& direction, float maxDistance,
                      std::span<RaycastHit> results, LayerMask mask = Layers::kEverything);
    // The nearest collider on the ray within maxDistance.
    bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                 LayerMask mask = Layers::kEverything);

    // Brings into the backend the colliders that moved since the last sync (done before queries and
    // moves; a step also takes in changed fields).
    void Sync();

private:
    struct Impl;

    friend class Collider;
    friend class Rigidbody;
    friend class CharacterController;
    friend class Joint;

    void Register(Collider& collider);
    void Unregister(Collider& collider);
    void Register(Rigidbody& body);
    void Unregister(Rigidbody& body);
    void Register(Joint& joint);
    void Unregister(Joint& joint);
    unsigned MoveCharacter(CharacterController& controller, const Vec3& delta);

    std::unique_ptr<Impl> impl;
};

// Registers the physics components for content.
void RegisterPhysicsTypes();

} // namespace engine
