// Ragdoll physics: joints and their limits, the collision rule inside one figure, frozen rotation
// axes, drag and capsules along any axis; all in a real world stepped through the frame loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "support/ScratchDir.h"

using namespace engine;

namespace {

constexpr float kStep = 1.0f / 50.0f;

float DegreesBetween(const Vec3& a, const Vec3& b) {
    return std::acos(std::clamp(Dot(a.Normalized(), b.Normalized()), -1.0f, 1.0f)) * kRad2Deg;
}

// The signed turn of q about a unit axis (its twist part), in degrees.
float TwistDegrees(const Quat& q, const Vec3& axis) {
    const float along = q.x * axis.x + q.y * axis.y + q.z * axis.z;
    float angle = 2.0f * std::atan2(along, q.w) * kRad2Deg;
    if (angle > 180.0f) angle -= 360.0f;
    if (angle < -180.0f) angle += 360.0f;
    return angle;
}

class PhysicsJointTest : public ::testing::Test {
protected:
    PhysicsJointTest() { RegisterPhysicsTypes(); }

    World world;
    PhysicsWorld& physics = world.System<PhysicsWorld>();

    void Ground(float size = 40.0f) {
        GameObject& o = world.CreateObject("ground");
        o.GetTransform().SetLocalPosition({0, -0.5f, 0});
        o.AddComponent<BoxCollider>().size = {size, 1, size};
    }
    GameObject& Object(const std::string& name, const Vec3& local, GameObject* parent = nullptr) {
        GameObject& o = world.CreateObject(name);
        if (parent) o.GetTransform().SetParent(&parent->GetTransform(), false);
        o.GetTransform().SetLocalPosition(local);
        return o;
    }
    CapsuleCollider& Capsule(GameObject& o, float radius, float height, int direction) {
        auto& c = o.AddComponent<CapsuleCollider>();
        c.radius = radius;
        c.height = height;
        c.direction = direction;
        return c;
    }
    Rigidbody& Body(GameObject& o, bool kinematic, float mass = 1.0f) {
        auto& rb = o.AddComponent<Rigidbody>();
        rb.isKinematic = kinematic;
        rb.mass = mass;
        return rb;
    }
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / kStep)); ++i) world.Frame(kStep);
    }
};

// --- joints ---

// A torso with an arm on a ball and socket and a forearm on a hinge, all three lying along x and
// overlapping where they join, under a kinematic root whose own capsule overlaps the torso (an
// enemy's body). The limbs' bodies are added before the torso's, so that a write-back in
// registration order would move each child after it was placed.
struct Chain {
    GameObject* root = nullptr;
    GameObject* torso = nullptr;
    GameObject* arm = nullptr;
    GameObject* forearm = nullptr;
    CharacterJoint* shoulder = nullptr;
    HingeJoint* elbow = nullptr;
    std::array<GameObject*, 3> limbs{};
};

TEST_F(PhysicsJointTest, RagdollChainFallsWithinItsLimitsAndGoesBackExactlyWhenAnimatedAgain) {
    Ground();
    Chain c;
    c.root = &Object("figure", {0, 3, 0});
    Body(*c.root, true);
    Capsule(*c.root, 0.4f, 1.8f, 1);
    c.torso = &Object("torso", {0, 0, 0}, c.root);
    c.arm = &Object("arm", {0.45f, 0.3f, 0}, c.torso);
    c.forearm = &Object("forearm", {0.55f, 0, 0}, c.arm);
    c.limbs = {c.torso, c.arm, c.forearm};
    Capsule(*c.torso, 0.25f, 1.0f, 1);
    Capsule(*c.arm, 0.12f, 0.6f, 0);
    Capsule(*c.forearm, 0.1f, 0.6f, 0);
    Rigidbody& forearmBody = Body(*c.forearm, false, 0.5f);
    Rigidbody& armBody = Body(*c.arm, false, 1.0f);
    Rigidbody& torsoBody = Body(*c.torso, false, 3.0f);
    c.shoulder = &c.arm->AddComponent<CharacterJoint>();
    c.shoulder->connectedBody = Ref<Rigidbody>(&torsoBody);
    c.shoulder->anchor = {-0.25f, 0, 0};
    c.shoulder->axis = {1, 0, 0};
    c.shoulder->swingAxis = {0, 1, 0};
    c.shoulder->swing1Limit = 30.0f;
    c.shoulder->swing2Limit = 40.0f;
    c.shoulder->twistLimit = 15.0f;
    c.elbow = &c.forearm->AddComponent<HingeJoint>();
    c.elbow->connectedBody = Ref<Rigidbody>(&armBody);
    c.elbow->anchor = {-0.25f, 0, 0};
    c.elbow->axis = {0, 0, 1};
    c.elbow->lowerLimit = 0.0f; // bends upwards only: gravity presses it against this limit
    c.elbow->upperLimit = 120.0f;

    std::array<Vec3, 3> startPosition{}, startLocal{};
    std::array<Quat, 3> startRotation{}, startLocalRotation{};
    for (std::size_t i = 0; i < 3; ++i) {
        startPosition[i] = c.limbs[i]->GetTransform().Position();
        startRotation[i] = c.limbs[i]->GetTransform().Rotation();
        startLocal[i] = c.limbs[i]->GetTransform().LocalPosition();
        startLocalRotation[i] = c.limbs[i]->GetTransform().LocalRotation();
    }
    // Where each joint's anchor sits in its connected body at rest.
    const Vec3 shoulderInTorso = c.torso->GetTransform().InverseTransformPoint(c.arm->GetTransform().TransformPoint(c.shoulder->anchor));
    const Vec3 elbowInArm = c.arm->GetTransform().InverseTransformPoint(c.forearm->GetTransform().TransformPoint(c.elbow->anchor));

    // Measured after the fall (an impact may strain a joint for a moment); the hinge's range holds
    // throughout, which also pins down which way its angle counts.
    float gap = 0.0f, swing = 0.0f, twist = 0.0f, hingeOff = 0.0f, hinge = 0.0f;
    float lowestHinge = 1e9f, highestHinge = -1e9f;
    auto measure = [&] {
        const Transform& torso = c.torso->GetTransform();
        const Transform& arm = c.arm->GetTransform();
        const Transform& forearm = c.forearm->GetTransform();
        gap = std::max((arm.TransformPoint(c.shoulder->anchor) - torso.TransformPoint(shoulderInTorso)).Length(),
                       (forearm.TransformPoint(c.elbow->anchor) - arm.TransformPoint(elbowInArm)).Length());
        // At rest every limb is unturned, so each limb's turn relative to its parent is the joint's.
        const Quat shoulderTurn = torso.Rotation().Inverse() * arm.Rotation();
        swing = DegreesBetween(shoulderTurn * Vec3::Right(), Vec3::Right());
        twist = std::fabs(TwistDegrees(shoulderTurn, Vec3::Right()));
        const Quat elbowTurn = arm.Rotation().Inverse() * forearm.Rotation();
        hingeOff = DegreesBetween(elbowTurn * Vec3::Forward(), Vec3::Forward());
        hinge = TwistDegrees(elbowTurn, Vec3::Forward());
        lowestHinge = std::min(lowestHinge, hinge);
        highestHinge = std::max(highestHinge, hinge);
    };
    for (int i = 0; i < 100; ++i) {
        world.Frame(kStep);
        measure();
    }
    EXPECT_TRUE(c.shoulder->IsConnected());
    EXPECT_TRUE(c.elbow->IsConnected());
    EXPECT_LT(c.torso->GetTransform().Position().y, 1.0f);  // fell through its own root's capsule
    EXPECT_GT(c.forearm->GetTransform().Position().y, 0.0f); // and lies on the ground
    EXPECT_EQ(c.root->GetTransform().Position(), (Vec3{0, 3, 0}));
    constexpr float kDegreesOver = 2.0f;
    EXPECT_LT(gap, 0.02f);
    EXPECT_LT(swing, 40.0f + kDegreesOver);
    EXPECT_LT(twist, 15.0f + kDegreesOver);
    EXPECT_LT(hingeOff, kDegreesOver);
    EXPECT_GT(hinge, 0.0f - kDegreesOver);
    EXPECT_LT(hinge, 120.0f + kDegreesOver);
    EXPECT_GT(lowestHinge, 0.0f - kDegreesOver);
    EXPECT_LT(highestHinge, 120.0f + kDegreesOver);
    EXPECT_GT(highestHinge, 30.0f); // the fall did bend the elbow

    // Back under animation: kinematic, at the recorded local poses, exactly where they started.
    for (std::size_t i = 0; i < 3; ++i) {
        c.limbs[i]->GetComponent<Rigidbody>()->isKinematic = true;
        c.limbs[i]->GetTransform().SetLocalPosition(startLocal[i]);
        c.limbs[i]->GetTransform().SetLocalRotation(startLocalRotation[i]);
    }
    Run(0.5f);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(c.limbs[i]->GetTransform().Position(), startPosition[i]) << c.limbs[i]->Name();
        EXPECT_EQ(c.limbs[i]->GetTransform().Rotation(), startRotation[i]) << c.limbs[i]->Name();
        EXPECT_EQ(c.limbs[i]->GetComponent<Rigidbody>()->Velocity(), Vec3{}) << c.limbs[i]->Name();
    }
    EXPECT_FALSE(c.shoulder->IsConnected()); // nothing to hold while both sides are animated

    // Simulated again, the joints hold as before.
    forearmBody.isKinematic = armBody.isKinematic = torsoBody.isKinematic = false;
    Run(2.0f);
    measure();
    EXPECT_TRUE(c.shoulder->IsConnected());
    EXPECT_LT(gap, 0.02f);
    EXPECT_LT(swing, 40.0f + kDegreesOver);
    EXPECT_LT(c.torso->GetTransform().Position().y, 1.0f);
}

// A hinge between a dynamic limb and a separate body, through every way either can leave and come
// back; a kinematic side holds the other where its transform is.
TEST_F(PhysicsJointTest, JointIsInTheWorldWhileBothBodiesAreAndOneOfThemIsSimulated) {
    GameObject& anchorObject = Object("anchor", {0, 3, 0});
    Rigidbody& anchorBody = Body(anchorObject, true);
    GameObject& limb = Object("limb", {0, 2.5f, 0});
    limb.AddComponent<SphereCollider>().radius = 0.1f;
    Rigidbody& limbBody = Body(limb, false);
    auto& hinge = limb.AddComponent<HingeJoint>();
    hinge.connectedBody = Ref<Rigidbody>(&anchorBody);
    hinge.anchor = {0, 0.5f, 0};
    hinge.axis = {0, 0, 1};

    struct Case {
        const char* what;
        void (*act)(Rigidbody& anchor, Rigidbody& limb, HingeJoint& joint);
        bool connected;
    };
    const Case cases[] = {
        {"both in the world, the limb simulated", [](Rigidbody&, Rigidbody&, HingeJoint&) {}, true},
        {"joint disabled", [](Rigidbody&, Rigidbody&, HingeJoint& j) { j.SetEnabled(false); }, false},
        {"joint enabled again", [](Rigidbody&, Rigidbody&, HingeJoint& j) { j.SetEnabled(true); }, true},
        {"connected body disabled", [](Rigidbody& a, Rigidbody&, HingeJoint&) { a.SetEnabled(false); }, false},
        {"connected body enabled again", [](Rigidbody& a, Rigidbody&, HingeJoint&) { a.SetEnabled(true); }, true},
        {"own body disabled", [](Rigidbody&, Rigidbody& l, HingeJoint&) { l.SetEnabled(false); }, false},
        {"own body enabled again", [](Rigidbody&, Rigidbody& l, HingeJoint&) { l.SetEnabled(true); }, true},
        {"limb kinematic, anchor dynamic", [](Rigidbody& a, Rigidbody& l, HingeJoint&) {
             l.isKinematic = true;
             a.isKinematic = false;
             a.useGravity = false;
         }, true},
        {"both kinematic", [](Rigidbody& a, Rigidbody&, HingeJoint&) { a.isKinematic = true; }, false},
        {"limb dynamic again", [](Rigidbody&, Rigidbody& l, HingeJoint&) { l.isKinematic = false; }, true},
    };
    for (const Case& k : cases) {
        k.act(anchorBody, limbBody, hinge);
        world.Frame(kStep);
        EXPECT_EQ(hinge.IsConnected(), k.connected) << k.what;
    }

    // The kinematic anchor moves: the limb, a separate object, is pulled along by the joint.
    anchorObject.GetTransform().SetLocalPosition({2, 3, 0});
    Run(2.0f);
    EXPECT_LT((limb.GetTransform().TransformPoint(hinge.anchor) - Vec3{2, 3, 0}).Length(), 0.03f);

    world.Destroy(anchorObject);
    Run(0.1f);
    EXPECT_FALSE(hinge.IsConnected());
    EXPECT_LT(limb.GetTransform().Position().y, 2.4f); // free, and falling
}

// A joint between two kinematic bodies (an animated figure's) holds nothing and is passed by while
// it rests; each change that gives it something to hold brings it back into the simulation at the
// next step.
TEST_F(PhysicsJointTest, RestingJointBetweenKinematicBodiesWakesAtTheNextStepForEveryChange) {
    struct Setup {
        Rigidbody* anchor;
        Rigidbody* limb;
        Rigidbody* spare; // a dynamic body beside them, not jointed
        HingeJoint* joint;
    };
    struct Case {
        const char* what;
        void (*act)(Setup& s);
        bool connected;
    };
    const Case cases[] = {
        {"nothing changes", [](Setup&) {}, false},
        {"the limb turns dynamic", [](Setup& s) { s.limb->isKinematic = false; }, true},
        {"the anchor turns dynamic", [](Setup& s) { s.anchor->isKinematic = false; }, true},
        {"connectedBody is pointed at a dynamic body", [](Setup& s) { s.joint->connectedBody = Ref<Rigidbody>(s.spare); }, true},
        {"connectedBody is cleared", [](Setup& s) { s.joint->connectedBody = nullptr; }, false},
        {"the anchor's body goes and a dynamic one comes on its object", [](Setup& s) {
             GameObject& object = s.anchor->GetGameObject();
             s.anchor->SetEnabled(false);
             Rigidbody& fresh = object.AddComponent<Rigidbody>();
             fresh.useGravity = false;
             s.joint->connectedBody = Ref<Rigidbody>(&fresh);
         }, true},
    };
    float x = 0.0f;
    for (const Case& k : cases) {
        x += 4.0f;
        GameObject& anchorObject = Object("anchor", {x, 3, 0});
        GameObject& limbObject = Object("limb", {x, 2.5f, 0});
        limbObject.AddComponent<SphereCollider>().radius = 0.1f;
        GameObject& spareObject = Object("spare", {x + 1.0f, 3, 0});
        spareObject.AddComponent<SphereCollider>().radius = 0.1f;
        Setup s{&Body(anchorObject, true), &Body(limbObject, true), &Body(spareObject, false), nullptr};
        s.spare->useGravity = false;
        s.joint = &limbObject.AddComponent<HingeJoint>();
        s.joint->connectedBody = Ref<Rigidbody>(s.anchor);
        s.joint->anchor = {0, 0.5f, 0};
        s.joint->axis = {0, 0, 1};
        Run(0.1f);
        ASSERT_FALSE(s.joint->IsConnected()) << k.what;
        k.act(s);
        world.Frame(kStep);
        EXPECT_EQ(s.joint->IsConnected(), k.connected) << k.what;
        world.Destroy(anchorObject);
        world.Destroy(limbObject);
        world.Destroy(spareObject);
        world.Frame(kStep);
    }
}

// A resting joint pointed at another body takes its rest against that body at the next step, as
// any joint does, not later when one side turns dynamic.
TEST_F(PhysicsJointTest, RestingJointTakesItsRestAgainstANewConnectedBodyAtTheNextStep) {
    GameObject& first = Object("first", {0, 3, 0});
    Body(first, true);
    GameObject& second = Object("second", {3, 3, 0});
    Rigidbody& secondBody = Body(second, true);
    GameObject& limb = Object("limb", {0, 2.5f, 0});
    limb.AddComponent<SphereCollider>().radius = 0.1f;
    Rigidbody& limbBody = Body(limb, true);
    auto& hinge = limb.AddComponent<HingeJoint>();
    hinge.connectedBody = Ref<Rigidbody>(first.GetComponent<Rigidbody>());
    hinge.anchor = {0, 0.5f, 0};
    hinge.axis = {0, 0, 1};
    Run(0.1f);

    // At rest the anchor sits 3 to the left of the second body, level with it.
    hinge.connectedBody = Ref<Rigidbody>(&secondBody);
    world.Frame(kStep);
    second.GetTransform().SetLocalPosition({3, 5, 0});
    world.Frame(kStep);
    EXPECT_FALSE(hinge.IsConnected());

    limbBody.isKinematic = false;
    Run(2.0f);
    EXPECT_TRUE(hinge.IsConnected());
    EXPECT_LT((limb.GetTransform().TransformPoint(hinge.anchor) - Vec3{0, 5, 0}).Length(), 0.03f);
}

// --- one figure never collides with itself ---

TEST_F(PhysicsJointTest, LimbsOfOneFigureOverlapInPeaceButHitTheGroundAndOtherFigures) {
    struct Case {
        const char* what;
        bool sameFigure;
    };
    for (const Case& k : {Case{"one figure", true}, Case{"two figures", false}}) {
        World w;
        PhysicsWorld& p = w.System<PhysicsWorld>();
        (void)p;
        GameObject& ground = w.CreateObject("ground");
        ground.GetTransform().SetLocalPosition({0, -0.5f, 0});
        ground.AddComponent<BoxCollider>().size = {20, 1, 20};
        // The figure's root carries a controller whose capsule overlaps both limbs.
        GameObject& first = w.CreateObject("first");
        auto& controller = first.AddComponent<CharacterController>();
        controller.radius = 0.3f;
        controller.height = 1.8f;
        controller.center = {0, 0.9f, 0};
        GameObject& second = k.sameFigure ? first : w.CreateObject("second");
        GameObject* limbs[2] = {&w.CreateObject("limbA"), &w.CreateObject("limbB")};
        limbs[0]->GetTransform().SetParent(&first.GetTransform(), false);
        limbs[1]->GetTransform().SetParent(&second.GetTransform(), false);
        for (int i = 0; i < 2; ++i) {
            limbs[i]->GetTransform().SetLocalPosition({0, 0.2f, 0.2f * static_cast<float>(i)});
            auto& capsule = limbs[i]->AddComponent<CapsuleCollider>();
            capsule.radius = 0.2f;
            capsule.height = 1.0f;
            capsule.direction = 0;
            limbs[i]->AddComponent<Rigidbody>();
        }
        for (int i = 0; i < 100; ++i) w.Frame(kStep);
        const Vec3 a = limbs[0]->GetTransform().Position(), b = limbs[1]->GetTransform().Position();
        if (k.sameFigure) {
            EXPECT_LT((b - a - Vec3{0, 0, 0.2f}).Length(), 0.02f) << k.what;
        } else {
            EXPECT_GT((b - a).Length(), 0.35f) << k.what;
        }
        for (GameObject* limb : limbs) EXPECT_NEAR(limb->GetTransform().Position().y, 0.2f, 0.03f) << k.what;
    }
}

// --- bodies: frozen rotation and drag ---

// An enemy's body on the ground, kinematic until a knock-back makes it dynamic and pushes it.
TEST_F(PhysicsJointTest, KnockedBackBodyWithFrozenTiltSlidesUprightAndStopsWithoutItItTips) {
    struct Case {
        bool freeze;
    };
    for (const Case k : {Case{true}, Case{false}}) {
        World w;
        GameObject& ground = w.CreateObject("ground");
        ground.GetTransform().SetLocalPosition({0, -0.5f, 0});
        ground.AddComponent<BoxCollider>().size = {80, 1, 80};
        GameObject& enemy = w.CreateObject("enemy");
        auto& capsule = enemy.AddComponent<CapsuleCollider>();
        capsule.radius = 0.4f;
        capsule.height = 1.8f;
        capsule.center = {0, 0.9f, 0};
        auto& rb = enemy.AddComponent<Rigidbody>();
        rb.isKinematic = true;
        rb.useGravity = false;
        rb.drag = 1.0f;
        rb.freezeRotationX = rb.freezeRotationZ = k.freeze;
        w.Frame(kStep);
        rb.isKinematic = false;
        rb.useGravity = true;
        rb.AddImpulse({6, 0, 12});
        float tilt = 0.0f;
        for (int i = 0; i < 200; ++i) {
            w.Frame(kStep);
            tilt = std::max(tilt, DegreesBetween(enemy.GetTransform().Up(), Vec3::Up()));
        }
        const Vec3 at = enemy.GetTransform().Position();
        if (k.freeze) {
            EXPECT_LT(tilt, 1.0f);
            EXPECT_GT((Vec3{at.x, 0, at.z}).Length(), 2.0f);
            EXPECT_NEAR(at.z, 2.0f * at.x, 0.05f * at.z); // along the push
            EXPECT_NEAR(at.y, 0.0f, 0.02f);
            EXPECT_LT(rb.Velocity().Length(), 0.05f);
        } else {
            EXPECT_GT(tilt, 30.0f);
        }
    }
}

TEST_F(PhysicsJointTest, DragScalesVelocityByOneOverOnePlusDragTimesStepEachStep) {
    GameObject& ball = Object("ball", {});
    ball.AddComponent<SphereCollider>().radius = 0.5f;
    Rigidbody& rb = Body(ball, false);
    rb.useGravity = false;
    rb.drag = 2.0f;
    rb.angularDrag = 3.0f;
    rb.SetVelocity({10, 0, 0});
    rb.SetAngularVelocity({0, 4, 0});
    Run(1.0f);
    EXPECT_NEAR(rb.Velocity().x, 10.0f / std::pow(1.0f + 2.0f * kStep, 50.0f), 1e-3f);
    EXPECT_NEAR(rb.AngularVelocity().y, 4.0f / std::pow(1.0f + 3.0f * kStep, 50.0f), 1e-3f);
}

// --- capsules along any axis ---

TEST_F(PhysicsJointTest, CapsuleIsAsLongAsAuthoredAlongItsAxis) {
    for (int direction = 0; direction < 3; ++direction) {
        World w;
        PhysicsWorld& p = w.System<PhysicsWorld>();
        GameObject& limb = w.CreateObject("limb");
        auto& capsule = limb.AddComponent<CapsuleCollider>();
        capsule.radius = 0.2f;
        capsule.height = 2.0f;
        capsule.direction = direction;
        const Vec3 along = direction == 0 ? Vec3::Right() : direction == 1 ? Vec3::Up() : Vec3::Forward();
        const Vec3 across = direction == 1 ? Vec3::Right() : Vec3::Up();
        std::array<Collider*, 2> found{};
        EXPECT_EQ(p.OverlapSphere(along * 0.95f, 0.02f, found), 1) << direction;
        EXPECT_EQ(p.OverlapSphere(across * 0.95f, 0.02f, found), 0) << direction;
        RaycastHit hit;
        ASSERT_TRUE(p.Raycast(along * 5.0f, -along, 10.0f, hit)) << direction;
        EXPECT_NEAR(hit.distance, 4.0f, 1e-3f) << direction;
        // Navigation sees the same shape.
        TriangleSoup soup;
        capsule.AppendWorldTriangles(soup);
        float reach = 0.0f, side = 0.0f;
        for (const Vec3& v : soup.vertices) {
            reach = std::max(reach, std::fabs(Dot(v, along)));
            side = std::max(side, std::fabs(Dot(v, across)));
        }
        EXPECT_NEAR(reach, 1.0f, 1e-4f) << direction;
        EXPECT_NEAR(side, 0.2f, 1e-4f) << direction;
    }
}

// --- content ---

// An arm hinged to a kinematic shoulder, as content authors it: each copy's joint holds that copy's
// bodies, about the pose the template was authored in (the arm level, so it hangs at its lower limit).
TEST_F(PhysicsJointTest, JointFromATemplateHoldsTheBodiesOfItsOwnCopy) {
    QuorvaneTest::ScratchDir dir("physics-joint");
    QuorvaneTest::WriteText(dir.path / "templates/Arm.json", R"({
      "kind": "template",
      "root": {
        "name": "Shoulder",
        "components": [{"type": "Rigidbody", "fields": {"isKinematic": true}}],
        "children": [{
          "name": "Arm",
          "position": [0.5, 0, 0],
          "components": [
            {"type": "Rigidbody", "fields": {}},
            {"type": "CapsuleCollider", "fields": {"radius": 0.1, "height": 1.0, "direction": 0}},
            {"type": "HingeJoint", "fields": {"connectedBody": ".", "anchor": [-0.5, 0, 0],
                                              "axis": [0, 0, 1], "lowerLimit": -30, "upperLimit": 30}}
          ]
        }]
      }
    })");
    ContentStore store(dir.path);
    GameObject* shoulder = store.LoadTemplate("templates/Arm.json");
    ASSERT_NE(shoulder, nullptr);
    std::vector<GameObject*> copies;
    for (const float x : {0.0f, 5.0f}) {
        GameObject& copy = world.Instantiate(*shoulder, {x, 3, 0}, Quat::Identity());
        auto* hinge = copy.FindChild("Arm")->GetComponent<HingeJoint>();
        ASSERT_NE(hinge, nullptr);
        EXPECT_EQ(hinge->connectedBody.Get(), copy.GetComponent<Rigidbody>());
        copies.push_back(&copy);
    }
    Run(2.0f);
    for (GameObject* copy : copies) {
        const Transform& arm = copy->FindChild("Arm")->GetTransform();
        EXPECT_TRUE(arm.GetGameObject().GetComponent<HingeJoint>()->IsConnected());
        EXPECT_LT((arm.TransformPoint({-0.5f, 0, 0}) - copy->GetTransform().Position()).Length(), 0.02f);
        EXPECT_NEAR(TwistDegrees(arm.Rotation(), Vec3::Forward()), -30.0f, 2.0f);
    }
}

TEST_F(PhysicsJointTest, ContentRejectsFieldsOutOfRange) {
    const std::pair<const char*, const char*> cases[] = {
        {"CapsuleCollider", R"({"direction":3})"},
        {"Rigidbody", R"({"drag":-1})"},
        {"Rigidbody", R"({"angularDrag":-0.5})"},
        {"HingeJoint", R"({"lowerLimit":30,"upperLimit":10})"},
        {"HingeJoint", R"({"axis":[0,0,0]})"},
        {"CharacterJoint", R"({"axis":[0,1,0],"swingAxis":[0,2,0]})"},
        {"CharacterJoint", R"({"twistLimit":200})"},
    };
    for (const auto& [type, fields] : cases) {
        const TypeInfo* info = TypeRegistry::Global().Find(type);
        ASSERT_NE(info, nullptr) << type;
        auto component = info->createComponent();
        ReadContext ctx;
        info->ReadFields(Json::parse(fields), component.get(), ctx);
        EXPECT_THROW(info->Validate(component.get(), ctx), ContentError) << type << " " << fields;
        // The defaults themselves are valid.
        auto fresh = info->createComponent();
        EXPECT_NO_THROW(info->Validate(fresh.get(), ctx)) << type;
    }
}

} // namespace
