// Joints: Bullet constraints between the simulated bodies of two limbs, their limits centred on the
// pose the limbs had when the joint first found both; rebuilt whenever what they were built from
// changes, and passed by while both sides are kinematic.
#include <algorithm>
#include <cmath>

#include "engine/physics/detail/WorldImpl.h"

namespace engine {

using namespace physics_detail;

namespace {

// The joint's axes as columns: a character joint twists about x and swings about y and z, a
// hinge turns about z (Bullet's conventions).
btMatrix3x3 JointBasis(const Joint& joint) {
    const Vec3 main = joint.axis.SqrLength() > 1e-12f ? joint.axis.Normalized() : Vec3::Right();
    Vec3 hint = Vec3::Up();
    if (joint.Kind() == JointKind::Character) hint = static_cast<const CharacterJoint&>(joint).swingAxis;
    if (Cross(main, hint.Normalized()).SqrLength() < 1e-6f) hint = std::fabs(main.x) < 0.9f ? Vec3::Right() : Vec3::Up();
    const Vec3 side = (hint - main * Dot(hint, main)).Normalized();
    const Vec3 third = Cross(main, side);
    Vec3 x = main, y = side, z = third;
    if (joint.Kind() == JointKind::Hinge) x = side, y = third, z = main;
    return btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

btTransform PoseOf(const Rigidbody& rb) { return ToBt(TransformPose(rb.GetTransform())); }

} // namespace

void PhysicsWorld::Impl::AddJoint(Joint& joint) {
    auto proxy = std::make_unique<JointProxy>();
    proxy->joint = &joint;
    joint.proxy = proxy.get();
    jointRests.push_back({&joint, false, 0, nullptr});
    joints.push_back(std::move(proxy));
    // Content sets the connected body before the enable call, while the figure still has the
    // pose it was authored in: that pose is the rest.
    Rigidbody* own = joint.GetGameObject().GetComponent<Rigidbody>();
    Rigidbody* other = joint.connectedBody.Get();
    if (own && other && own != other && joint.restFor.Get() != other) CaptureRest(joint, *other);
}

void PhysicsWorld::Impl::RemoveJoint(Joint& joint) {
    JointProxy* proxy = joint.proxy;
    if (!proxy) return;
    DropConstraint(*proxy);
    joint.proxy = nullptr;
    const auto at = std::find_if(joints.begin(), joints.end(), [proxy](const auto& p) { return p.get() == proxy; });
    jointRests.erase(jointRests.begin() + (at - joints.begin()));
    joints.erase(at);
}

void PhysicsWorld::Impl::DropConstraint(JointProxy& j) {
    if (!j.constraint) return;
    dynamics.removeConstraint(j.constraint.get());
    j.constraint.reset();
    j.key = {};
}

void PhysicsWorld::Impl::CaptureRest(Joint& joint, Rigidbody& other) {
    const Transform& own = joint.GetTransform();
    const Transform& connected = other.GetTransform();
    const Quat toConnected = connected.Rotation().Inverse();
    joint.restFor = Ref<Rigidbody>(&other);
    joint.restRotation = (toConnected * own.Rotation()).Normalized();
    joint.restPosition = toConnected * (own.TransformPoint(joint.anchor) - connected.Position());
}

// Answers whether the joint rests: both bodies kinematic, nothing to hold.
bool PhysicsWorld::Impl::SyncJoint(JointProxy& j) {
    Joint& joint = *j.joint;
    // Every figure's limbs pass here each step: the body is not searched for among the
    // object's components each time.
    Rigidbody* own = j.own.Get();
    if (!own) {
        own = joint.GetGameObject().GetComponent<Rigidbody>();
        j.own = Ref<Rigidbody>(own);
    }
    Rigidbody* other = joint.connectedBody.Get();
    if (!own || !own->proxy || !other || !other->proxy || own == other) {
        DropConstraint(j);
        return false;
    }
    if (joint.restFor.Get() != other) CaptureRest(joint, *other);
    JointKey key;
    key.a = other->proxy->body.get();
    key.b = own->proxy->body.get();
    // An animated figure's joints (both sides kinematic) rest until something changes.
    if (!key.a && !key.b) {
        DropConstraint(j);
        return true;
    }
    const Transform& t = joint.GetTransform();
    key.anchor = t.Rotation().Inverse() * (t.TransformPoint(joint.anchor) - t.Position());
    key.axis = joint.axis;
    if (joint.Kind() == JointKind::Character) {
        const auto& cj = static_cast<const CharacterJoint&>(joint);
        key.swingAxis = cj.swingAxis;
        key.limits[0] = cj.swing1Limit;
        key.limits[1] = cj.swing2Limit;
        key.limits[2] = cj.twistLimit;
    } else {
        const auto& hj = static_cast<const HingeJoint&>(joint);
        key.limits[0] = hj.lowerLimit;
        key.limits[1] = hj.upperLimit;
    }
    key.restPosition = joint.restPosition;
    key.restRotation = joint.restRotation;
    if (!j.constraint || !(key == j.key)) BuildConstraint(j, key, *own, *other);
    else if (!key.a || !key.b) FollowKinematicSide(j, key.a ? *own : *other);
    return false;
}

void PhysicsWorld::Impl::BuildConstraint(JointProxy& j, const JointKey& key, const Rigidbody& own, const Rigidbody& other) {
    DropConstraint(j);
    const Joint& joint = *j.joint;
    const btMatrix3x3 basis = JointBasis(joint);
    // Frames in the transforms' space; a simulated side's is moved to its body's centre.
    j.frameB = btTransform(basis, ToBt(key.anchor));
    j.frameA = btTransform(btMatrix3x3(ToBt(key.restRotation)) * basis, ToBt(key.restPosition));
    if (key.a) j.frameA = btTransform(btQuaternion::getIdentity(), -ToBt(other.proxy->centre)) * j.frameA;
    if (key.b) j.frameB = btTransform(btQuaternion::getIdentity(), -ToBt(own.proxy->centre)) * j.frameB;
    // A kinematic side is the fixed body, its frame in world space.
    btTransform frameA = j.frameA, frameB = j.frameB;
    if (!key.a) {
        j.kinematicPose = TransformPose(other.GetTransform());
        frameA = PoseOf(other) * j.frameA;
    }
    if (!key.b) {
        j.kinematicPose = TransformPose(own.GetTransform());
        frameB = PoseOf(own) * j.frameB;
    }
    btRigidBody& a = key.a ? *key.a : btTypedConstraint::getFixedBody();
    btRigidBody& b = key.b ? *key.b : btTypedConstraint::getFixedBody();
    if (joint.Kind() == JointKind::Character) {
        auto cone = std::make_unique<btConeTwistConstraint>(a, b, frameA, frameB);
        // Bullet's first swing span is about the frame's z, its second about y (the swing axis).
        cone->setLimit(key.limits[1] * kDeg2Rad, key.limits[0] * kDeg2Rad, key.limits[2] * kDeg2Rad);
        j.constraint = std::move(cone);
    } else {
        // Measured from A's frame, Bullet's angle is B's turn relative to A: the own body's.
        auto hinge = std::make_unique<btHingeConstraint>(a, b, frameA, frameB, true);
        hinge->setLimit(key.limits[0] * kDeg2Rad, key.limits[1] * kDeg2Rad);
        j.constraint = std::move(hinge);
    }
    dynamics.addConstraint(j.constraint.get(), true);
    if (key.a) key.a->activate(true);
    if (key.b) key.b->activate(true);
    j.key = key;
}

// The kinematic side moves with its transform; the frame it holds the other side by follows.
void PhysicsWorld::Impl::FollowKinematicSide(JointProxy& j, const Rigidbody& kinematic) {
    const Pose pose = TransformPose(kinematic.GetTransform());
    if (pose.position == j.kinematicPose.position && pose.rotation == j.kinematicPose.rotation) return;
    j.kinematicPose = pose;
    btTransform frameA = j.frameA, frameB = j.frameB;
    if (!j.key.a) frameA = ToBt(pose) * j.frameA;
    else frameB = ToBt(pose) * j.frameB;
    if (auto* cone = dynamic_cast<btConeTwistConstraint*>(j.constraint.get())) cone->setFrames(frameA, frameB);
    else static_cast<btHingeConstraint*>(j.constraint.get())->setFrames(frameA, frameB);
    if (j.key.a) j.key.a->activate(true);
    if (j.key.b) j.key.b->activate(true);
}

} // namespace engine
