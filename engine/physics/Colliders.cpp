// The physics components: their fields, their life in the physics world and their triangles.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/mesh/Mesh.h"
#include "engine/physics/detail/ColliderGeometry.h"
#include "engine/physics/Physics.h"

namespace engine {

namespace physics_detail {

namespace {

// Turns colliders into shape keys and poses, and those into world triangles. MakeShapeKey reads
// the fields and the size of the world scale, AppendShapeTriangles makes scaled triangles around
// the local origin, and AppendWorldTriangles then turns and shifts them by ColliderPose.
// Colliders, bodies and joints register with the world's PhysicsWorld when enabled and unregister
// when disabled; a character controller also carries its own fall speed from one SimpleMove to the
// next. The Describe functions name the fields for content and some check the values read; values
// set from code do not pass those checks, so several methods guard against bad ones themselves.
Vec3 AbsScale(const Vec3& s) { return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}; }

// Keeps a convex shape's triangles facing away from its middle, whatever order they were made in.
void AddOutward(TriangleSoup& out, const Vec3& middle, const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3 n = Cross(b - a, c - a);
    // The cross product's length is twice the triangle's area, so this drops slivers under about
    // 5e-8 square units, whose normal would be too unreliable to choose a side by.
    if (n.SqrLength() < 1e-14f) return;
    const Vec3 centroid = (a + b + c) / 3.0f;
    if (Dot(n, centroid - middle) < 0.0f) out.AddTriangle(a, c, b);
    else out.AddTriangle(a, b, c);
}

// half holds half the edge lengths, and the box is centred on the origin, which is why the origin
// serves as the middle below.
void AppendBox(const Vec3& half, TriangleSoup& out) {
    // The bits of i pick the sign on each axis: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5
    // (binary 101) is at +x, -y, +z.
    auto corner = [&half](int i) {
        return Vec3{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z};
    };
    // Each face as four corners in order around it.
    static constexpr int kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                         {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : kFaces) {
        // Both triangles share the diagonal from f[0] to f[2], so the four corners must go round
        // the face; listed crosswise they would overlap and leave part of the face open.
        AddOutward(out, Vec3{}, corner(f[0]), corner(f[1]), corner(f[2]));
        AddOutward(out, Vec3{}, corner(f[0]), corner(f[2]), corner(f[3]));
    }
}

// A coarse capsule (a sphere when halfCylinder is 0) along the given axis: rings from the bottom
// pole to the top one.
void AppendCapsule(float radius, float halfCylinder, int axis, TriangleSoup& out) {
    constexpr int kSegments = 8;
    struct Ring {
        float latitude; // degrees
        float offset;
    };
    // The equator appears twice, once at each end of the cylinder, and the strip between those two
    // rings is the straight side.
    const Ring rings[] = {{-90.0f, -halfCylinder}, {-45.0f, -halfCylinder}, {0.0f, -halfCylinder},
                          {0.0f, halfCylinder},    {45.0f, halfCylinder},   {90.0f, halfCylinder}};
    auto point = [radius, axis](const Ring& ring, int segment) {
        const float lat = ring.latitude * kDeg2Rad;
        const float lon = static_cast<float>(segment) * (2.0f * kPi / kSegments);
        // The ring narrows with the cosine of the latitude while the height follows the sine. With
        // radius 1 at 45 degrees, the ring has radius 0.707 and lies 0.707 above its offset.
        const float r = radius * std::cos(lat);
        const Vec3 p{r * std::cos(lon), radius * std::sin(lat) + ring.offset, r * std::sin(lon)};
        // Turning the y axis onto x or z by a cyclic swap keeps the shape right-handed.
        if (axis == 0) return Vec3{p.y, p.z, p.x};
        if (axis == 2) return Vec3{p.z, p.x, p.y};
        return p;
    };
    for (std::size_t i = 0; i + 1 < std::size(rings); ++i) {
        // For a sphere both equator rings have offset 0 and coincide, so the strip between them
        // would have no area.
        if (rings[i].latitude == rings[i + 1].latitude && rings[i].offset == rings[i + 1].offset) continue;
        for (int s = 0; s < kSegments; ++s) {
            const Vec3 a = point(rings[i], s), b = point(rings[i], s + 1);
            const Vec3 c = point(rings[i + 1], s + 1), d = point(rings[i + 1], s);
            // AddOutward drops the degenerate halves at the poles.
            AddOutward(out, Vec3{}, a, b, c);
            AddOutward(out, Vec3{}, a, c, d);
        }
    }
}

} // namespace

namespace {
bool IsCharacter(const Collider& collider) { return dynamic_cast<const CharacterController*>(&collider) != nullptr; }
} // namespace

// character must be true only for a CharacterController. Its pose leaves out the rotation and does
// not scale the centre, so the capsule stays upright and keeps its size however the object is
// scaled or tilted; the rotation still moves an off-centre capsule around the object.
Pose ColliderPose(const Collider& collider, bool character) {
    const Transform& t = collider.GetTransform();
    if (character) return {t.Position() + t.Rotation() * collider.center, Quat::Identity()};
    // The centre goes where the picture puts that local point; the shape turns with the world
    // rotation and is sized by the lossy scale (a shape of Bullet's cannot shear).
    return {t.TransformPoint(collider.center), t.Rotation()};
}

Pose ColliderPose(const Collider& collider) { return ColliderPose(collider, IsCharacter(collider)); }

// Collects what determines the shape, but not where it is: position and rotation come from
// ColliderPose. As there, character must match the real type, since the cast below is unchecked.
ShapeKey MakeShapeKey(const Collider& collider, bool character) {
    ShapeKey key;
    key.shape = collider.Shape();
    key.layer = collider.GetGameObject().Layer();
    if (character) {
        const auto& cc = static_cast<const CharacterController&>(collider);
        key.character = true;
        key.dims = {cc.radius, cc.height, 0.0f};
        // Unit scale matches ColliderPose, which ignores the object's scale for characters too.
        key.scale = Vec3::One();
        return key;
    }
    key.trigger = collider.isTrigger;
    // Dropping the signs keeps every size non-negative and the triangle winding unflipped: a scale
    // of (-2, 1, 1) is treated as (2, 1, 1).
    key.scale = AbsScale(collider.GetTransform().LossyScale());
    switch (key.shape) {
    case ColliderShape::Box: key.dims = static_cast<const BoxCollider&>(collider).size; break;
    case ColliderShape::Sphere: key.dims = {static_cast<const SphereCollider&>(collider).radius, 0.0f, 0.0f}; break;
    case ColliderShape::Capsule: {
        const auto& capsule = static_cast<const CapsuleCollider&>(collider);
        key.dims = {capsule.radius, capsule.height, 0.0f};
        // The check in Describe covers content only, so a direction set from code is brought into
        // range here: 5 becomes 2, the z axis.
        key.axis = std::clamp(capsule.direction, 0, 2);
        break;
    }
    case ColliderShape::Mesh: {
        key.mesh = static_cast<const MeshCollider&>(collider).GetMesh();
        // The version is kept beside the mesh so that two keys can differ even when they name the
        // same mesh object.
        key.meshVersion = key.mesh ? key.mesh->Version() : 0;
        break;
    }
    }
    return key;
}

ShapeKey MakeShapeKey(const Collider& collider) {
    return MakeShapeKey(collider, IsCharacter(collider));
}

// A capsule's cross-section has to stay round, so the larger of the two scales across its axis
// applies to both. Radius 0.5 along y with scale (2, 3, 1) gives 1.0.
float ScaledCapsuleRadius(const ShapeKey& key) {
    const Vec3& s = key.scale;
    const float across = key.axis == 0 ? std::max(s.y, s.z) : key.axis == 2 ? std::max(s.x, s.y) : std::max(s.x, s.z);
    return key.dims.x * across;
}

// Only the scale along the capsule's own axis counts. The result is the full height, with both
// round ends included.
float ScaledCapsuleHeight(const ShapeKey& key) {
    const Vec3& s = key.scale;
    return key.dims.y * (key.axis == 0 ? s.x : key.axis == 2 ? s.z : s.y);
}

// Appends triangles that are already scaled but still centred on the shape's local origin, without
// the collider's centre or rotation. A mesh shape without a mesh adds nothing.
void AppendShapeTriangles(const ShapeKey& key, TriangleSoup& out) {
    const Vec3& s = key.scale;
    switch (key.shape) {
    case ColliderShape::Box: AppendBox(Scale(key.dims, s) * 0.5f, out); break;
    // A sphere cannot become an ellipsoid, so the largest scale wins: radius 1 with scale (1, 2,
    // 1) becomes a sphere of radius 2.
    case ColliderShape::Sphere: AppendCapsule(key.dims.x * std::max({s.x, s.y, s.z}), 0.0f, 1, out); break;
    case ColliderShape::Capsule: {
        const float radius = ScaledCapsuleRadius(key);
        // The height includes both caps, so the radius comes off each half: height 6 and radius 1
        // leave 2 on either side of the middle. A capsule lower than twice its radius would go
        // negative and becomes a plain sphere instead.
        const float half = std::max(0.0f, ScaledCapsuleHeight(key) * 0.5f - radius);
        AppendCapsule(radius, half, key.axis, out);
        break;
    }
    case ColliderShape::Mesh: {
        if (!key.mesh) break;
        const Mesh& mesh = *key.mesh;
        const bool hasNormals = mesh.normals.size() == mesh.vertices.size();
        // Testing i + 2 rather than subtracting from the unsigned size handles an empty list, and
        // leaves out an incomplete triple at the end.
        for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            const std::uint32_t ia = mesh.indices[i], ib = mesh.indices[i + 1], ic = mesh.indices[i + 2];
            // A triangle that names a vertex the mesh does not have is skipped alone; the rest of
            // the mesh is still used.
            if (ia >= mesh.vertices.size() || ib >= mesh.vertices.size() || ic >= mesh.vertices.size()) continue;
            const Vec3 a = Scale(mesh.vertices[ia], s), b = Scale(mesh.vertices[ib], s), c = Scale(mesh.vertices[ic], s);
            // Whatever winding the mesh was authored in, the triangle faces where its normals say.
            if (hasNormals && Dot(Cross(b - a, c - a), mesh.normals[ia] + mesh.normals[ib] + mesh.normals[ic]) < 0.0f) {
                out.AddTriangle(a, c, b);
            } else {
                out.AddTriangle(a, b, c);
            }
        }
        break;
    }
    }
}

} // namespace physics_detail

// --- Collider ---

Rigidbody* Collider::AttachedRigidbody() const {
    if (dynamic_cast<const CharacterController*>(this)) return nullptr;
    for (const GameObject* o = &GetGameObject(); o; o = o->Parent()) {
        if (auto* rb = o->GetComponent<Rigidbody>(); rb && rb->Enabled()) return rb;
    }
    return nullptr;
}

// Any enabled body rules the collider out, kinematic ones included, because a body may move it
// after the scenery was collected.
bool Collider::IsStaticGeometry() const {
    return IsActiveAndEnabled() && !isTrigger && AttachedRigidbody() == nullptr;
}

void Collider::AppendWorldTriangles(TriangleSoup& out) const {
    const physics_detail::ShapeKey key = physics_detail::MakeShapeKey(*this);
    TriangleSoup local;
    physics_detail::AppendShapeTriangles(key, local);
    const physics_detail::Pose pose = physics_detail::ColliderPose(*this);
    // Taken before anything is appended, because the local indices start at 0: with 24 vertices
    // already in out, local index 5 becomes 29. This lets many colliders share one soup.
    const auto base = static_cast<std::uint32_t>(out.vertices.size());
    out.vertices.reserve(out.vertices.size() + local.vertices.size());
    // The scale is already in the local vertices, so using the transform's full matrix here would
    // apply it twice. A rotation and a shift also keep the triangles facing outward.
    for (const Vec3& v : local.vertices) out.vertices.push_back(pose.rotation * v + pose.position);
    for (const std::uint32_t i : local.indices) out.indices.push_back(base + i);
}

void Collider::OnEnable() { GetWorld().System<PhysicsWorld>().Register(*this); }

void Collider::OnDisable() {
    // Returns early when there is no proxy or no world to leave. The system is then looked up with
    // FindSystem and tested, since there may be none to unregister from.
    if (!proxy || !HasWorld()) return;
    if (auto* physics = GetWorld().FindSystem<PhysicsWorld>()) physics->Unregister(*this);
}

void Collider::Describe(TypeBuilder<Collider>& t) {
    t.Name("Collider").Field("isTrigger", &Collider::isTrigger).Field("center", &Collider::center);
}

void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) {
    t.Name("BoxCollider").Base<Collider>().Field("size", &BoxCollider::size);
}

void SphereCollider::Describe(TypeBuilder<SphereCollider>& t) {
    t.Name("SphereCollider").Base<Collider>().Field("radius", &SphereCollider::radius);
}

void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& t) {
    t.Name("CapsuleCollider")
        .Base<Collider>()
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height)
        .Field("direction", &CapsuleCollider::direction)
        .Validate([](const CapsuleCollider& c, ReadContext& ctx) {
            if (c.direction < 0 || c.direction > 2) {
                ctx.PushPath("direction");
                ctx.Error("direction must be 0, 1 or 2 (the x, y or z axis)");
                ctx.PopPath();
            }
        });
}

// --- MeshCollider ---

bool MeshCollider::IsKnownPrimitive(const std::string& name) {
    return name == "Box" || name == "Plane" || name == "Sphere" || name == "Capsule" || name == "Cylinder";
}

// A mesh set here takes precedence over the named primitive; passing null brings the primitive
// back.
void MeshCollider::SetMesh(std::shared_ptr<const Mesh> mesh) { codeMesh.mesh = std::move(mesh); }

// Builds the primitive on first use and again when its name or size has changed, so this const
// method still updates a cache. The collider keeps ownership: do not hold the pointer across a
// SetMesh or a change of size. Null means no mesh was set and no known primitive is named.
const Mesh* MeshCollider::GetMesh() const {
    if (codeMesh.mesh) return codeMesh.mesh.get();
    if (primitive.empty() || !IsKnownPrimitive(primitive)) return nullptr;
    if (!primitiveMesh || builtPrimitive != primitive || !(builtSize == size)) {
        // The x size is the diameter of the round shapes and y their height where they have one:
        // size (2, 3, 4) gives a cylinder of radius 1 and height 3, with z unused.
        const float radius = size.x * 0.5f;
        if (primitive == "Box") primitiveMesh = Mesh::Box(size);
        else if (primitive == "Plane") primitiveMesh = Mesh::Plane({size.x, size.z});
        else if (primitive == "Sphere") primitiveMesh = Mesh::Sphere(radius);
        else if (primitive == "Capsule") primitiveMesh = Mesh::Capsule(radius, size.y);
        else primitiveMesh = Mesh::Cylinder(radius, size.y);
        builtPrimitive = primitive;
        builtSize = size;
    }
    return primitiveMesh.get();
}

void MeshCollider::Describe(TypeBuilder<MeshCollider>& t) {
    t.Name("MeshCollider")
        .Base<Collider>()
        .Field("primitive", &MeshCollider::primitive)
        .Field("size", &MeshCollider::size)
        .Field("mesh", &MeshCollider::codeMesh, false)
        .Validate([](const MeshCollider& c, ReadContext& ctx) {
            if (!c.primitive.empty() && !IsKnownPrimitive(c.primitive)) {
                ctx.PushPath("primitive");
                ctx.Error("unknown primitive '" + c.primitive + "' (Box, Plane, Sphere, Capsule or Cylinder)");
                ctx.PopPath();
            }
        });
}

// --- Rigidbody ---

void Rigidbody::SetVelocity(const Vec3& value) {
    velocity = value;
    velocityChanged = true;
}

void Rigidbody::SetAngularVelocity(const Vec3& value) {
    angularVelocity = value;
    velocityChanged = true;
}

// Changes the velocity by impulse over mass, on top of what it already is: an impulse of 10 on a
// mass of 2 adds 5. Kinematic bodies ignore it. The lower bound on the mass prevents a division by
// zero when code has set the mass to 0.
void Rigidbody::AddImpulse(const Vec3& impulse) {
    if (isKinematic) return;
    velocity += impulse / std::max(mass, 1e-4f);
    velocityChanged = true;
}

void Rigidbody::OnEnable() { GetWorld().System<PhysicsWorld>().Register(*this); }

void Rigidbody::OnDisable() {
    if (!proxy || !HasWorld()) return;
    if (auto* physics = GetWorld().FindSystem<PhysicsWorld>()) physics->Unregister(*this);
}

void Rigidbody::Describe(TypeBuilder<Rigidbody>& t) {
    t.Name("Rigidbody")
        .Field("mass", &Rigidbody::mass)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag)
        .Field("freezeRotationX", &Rigidbody::freezeRotationX)
        .Field("freezeRotationY", &Rigidbody::freezeRotationY)
        .Field("freezeRotationZ", &Rigidbody::freezeRotationZ)
        .Validate([](const Rigidbody& rb, ReadContext& ctx) {
            auto fail = [&ctx](const char* field, const char* problem) {
                ctx.PushPath(field);
                ctx.Error(problem);
                ctx.PopPath();
            };
            // Written as a negated comparison so that NaN, which fails every comparison, is
            // reported as well.
            if (!(rb.mass > 0.0f)) fail("mass", "mass must be above 0");
            if (!(rb.drag >= 0.0f)) fail("drag", "drag must be 0 or more");
            if (!(rb.angularDrag >= 0.0f)) fail("angularDrag", "angularDrag must be 0 or more");
        });
}

// --- joints ---

void Joint::OnEnable() { GetWorld().System<PhysicsWorld>().Register(*this); }

void Joint::OnDisable() {
    if (!proxy || !HasWorld()) return;
    if (auto* physics = GetWorld().FindSystem<PhysicsWorld>()) physics->Unregister(*this);
}

namespace {
// Both bounds are allowed values, and NaN is reported because it passes neither comparison. The
// message prints the bounds as whole numbers, so pass whole degrees.
void CheckLimit(float value, float low, float high, const char* field, ReadContext& ctx) {
    if (value >= low && value <= high) return;
    ctx.PushPath(field);
    ctx.Error(std::string(field) + " must be within " + std::to_string(static_cast<int>(low)) + ".." +
              std::to_string(static_cast<int>(high)) + " degrees");
    ctx.PopPath();
}
// Rejects vectors of length 1e-4 or less, which give no dependable direction. Longer ones need not
// have unit length.
void CheckDirection(const Vec3& v, const char* field, ReadContext& ctx) {
    if (v.SqrLength() > 1e-8f) return;
    ctx.PushPath(field);
    ctx.Error(std::string(field) + " must not be zero");
    ctx.PopPath();
}
} // namespace

void Joint::Describe(TypeBuilder<Joint>& t) {
    t.Name("Joint")
        .Field("connectedBody", &Joint::connectedBody)
        .Field("anchor", &Joint::anchor)
        .Field("axis", &Joint::axis);
}

void CharacterJoint::Describe(TypeBuilder<CharacterJoint>& t) {
    t.Name("CharacterJoint")
        .Base<Joint>()
        .Field("swingAxis", &CharacterJoint::swingAxis)
        .Field("swing1Limit", &CharacterJoint::swing1Limit)
        .Field("swing2Limit", &CharacterJoint::swing2Limit)
        .Field("twistLimit", &CharacterJoint::twistLimit)
        .Validate([](const CharacterJoint& j, ReadContext& ctx) {
            CheckDirection(j.axis, "axis", ctx);
            CheckDirection(j.swingAxis, "swingAxis", ctx);
            // For unit vectors the squared cross product is the squared sine of the angle between
            // them, so this rejects axes within about 0.06 degrees of parallel or of opposite.
            // Such a pair does not define a frame for the joint.
            if (Cross(j.axis.Normalized(), j.swingAxis.Normalized()).SqrLength() < 1e-6f) {
                ctx.PushPath("swingAxis");
                ctx.Error("swingAxis must not lie along axis");
                ctx.PopPath();
            }
            CheckLimit(j.swing1Limit, 0.0f, 180.0f, "swing1Limit", ctx);
            CheckLimit(j.swing2Limit, 0.0f, 180.0f, "swing2Limit", ctx);
            CheckLimit(j.twistLimit, 0.0f, 180.0f, "twistLimit", ctx);
        });
}

void HingeJoint::Describe(TypeBuilder<HingeJoint>& t) {
    t.Name("HingeJoint")
        .Base<Joint>()
        .Field("lowerLimit", &HingeJoint::lowerLimit)
        .Field("upperLimit", &HingeJoint::upperLimit)
        .Validate([](const HingeJoint& j, ReadContext& ctx) {
            CheckDirection(j.axis, "axis", ctx);
            CheckLimit(j.lowerLimit, -180.0f, 180.0f, "lowerLimit", ctx);
            CheckLimit(j.upperLimit, -180.0f, 180.0f, "upperLimit", ctx);
            // Equal limits are accepted and leave the hinge a single angle.
            if (j.lowerLimit > j.upperLimit) {
                ctx.PushPath("upperLimit");
                ctx.Error("upperLimit must not be below lowerLimit");
                ctx.PopPath();
            }
        });
}

// --- CharacterController ---

bool CharacterController::SimpleMove(const Vec3& velocity) {
    if (!InPhysicsWorld()) return false;
    const float dt = GetWorld().DeltaTime();
    // Cleared before gravity is added, so a standing character is pressed down by one frame's
    // worth only. At a frame time of 0.02 that is 0.0004 times gravity, instead of a speed that
    // grows while it stands.
    if (grounded) fallSpeed = 0.0f;
    // Pressing down a little every frame keeps the ground under the feet reported.
    fallSpeed += PhysicsWorld::kGravity * dt;
    Move({velocity.x * dt, fallSpeed * dt, velocity.z * dt});
    // Tests grounded again because Move has run since, so a landing in this call ends the fall at
    // once.
    if (grounded) fallSpeed = 0.0f;
    return grounded;
}

// delta is a displacement for this call, not a velocity, and no gravity is added to it.
unsigned CharacterController::Move(const Vec3& delta) {
    if (!InPhysicsWorld()) return CollisionNone;
    PhysicsWorld& physics = GetWorld().System<PhysicsWorld>();
    const Vec3 before = GetTransform().Position();
    const unsigned flags = physics.MoveCharacter(*this, delta);
    const float dt = GetWorld().DeltaTime();
    // Measured from where the transform really went, not from delta: a character asked to go 0.1
    // but held at 0.05 in a 0.02 second frame reports 2.5. A zero frame time gives zero velocity
    // instead of a division by zero.
    lastVelocity = dt > 0.0f ? (GetTransform().Position() - before) / dt : Vec3{};
    return flags;
}

// The movement state is cleared even when the base method returns early, so a controller enabled
// again starts without its old fall speed.
void CharacterController::OnDisable() {
    Collider::OnDisable();
    grounded = false;
    fallSpeed = 0.0f;
    lastVelocity = {};
}

void CharacterController::Describe(TypeBuilder<CharacterController>& t) {
    t.Name("CharacterController")
        .Base<Collider>()
        .Field("radius", &CharacterController::radius)
        .Field("height", &CharacterController::height)
        .Field("stepOffset", &CharacterController::stepOffset)
        .Field("slopeLimit", &CharacterController::slopeLimit);
}

// Collider and Joint are not registered themselves; their fields reach content through the Base
// call of each derived type. A new component type needs its own line here.
void RegisterPhysicsTypes() {
    RegisterType<BoxCollider>();
    RegisterType<SphereCollider>();
    RegisterType<CapsuleCollider>();
    RegisterType<MeshCollider>();
    RegisterType<Rigidbody>();
    RegisterType<CharacterController>();
    RegisterType<CharacterJoint>();
    RegisterType<HingeJoint>();
}

} // namespace engine
