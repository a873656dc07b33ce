// The shipped figures as ragdolls: each falls as one body of joined limbs within its joints'
// limits, is pushed the way its impulse points, never fights its own character's body, and comes
// back whole under its animation, as often as it dies. All through the real frame loop, on the
// player of the hub environment template (under its character controller) and on the enemy
// templates with their root bodies and scales. Set QUORVANE_RAGDOLL_PNG to a file name to keep the
// picture of a fallen figure beside a standing one.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "View/Characters/CharacterSkin.h"
#include "View/Characters/EnemyCharacter.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Characters/Ragdoll.h"
#include "engine/animation/Animation.h"
#include "engine/core/World.h"
#include "engine/content/Content.h"
#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "support/ContentWorld.h"
#include "support/OffscreenRender.h"

using namespace Quorvane::View::Characters;
using engine::Quat;
using engine::Vec3;

namespace {

constexpr float kDt = 1.0f / 60.0f;
// Bullet's solver (10 iterations a step) lets a loaded joint give a little: after settling, a limb
// resting against a limit, or an elbow loaded across its hinge, sits up to about 7.7 degrees past it
// in these falls (a shoulder at its swing and twist limits at once, on the tallest figure).
constexpr float kDegreesOver = 8.0f;

float DegreesBetween(const Vec3& a, const Vec3& b) {
    return std::acos(std::clamp(Dot(a.Normalized(), b.Normalized()), -1.0f, 1.0f)) * engine::kRad2Deg;
}

// The signed turn of q about a unit axis (the twist of a swing-twist split), in degrees.
float TwistDegrees(const Quat& q, const Vec3& axis) {
    const float along = q.x * axis.x + q.y * axis.y + q.z * axis.z;
    float angle = 2.0f * std::atan2(along, q.w) * engine::kRad2Deg;
    if (angle > 180.0f) angle -= 360.0f;
    if (angle < -180.0f) angle += 360.0f;
    return angle;
}

// One joint of a figure with what it was at rest, to measure how far the fall took it.
struct JointRest {
    const engine::Joint* joint = nullptr;
    const engine::Transform* own = nullptr;
    const engine::Transform* connected = nullptr;
    Vec3 anchorInConnected;   // where the anchor sat in the connected limb
    Quat restTurn;            // the own limb's rotation in the connected limb's frame
};

struct JointStrain {
    float gap = 0.0f;    // metres between the two halves of the anchor
    float excess = 0.0f; // degrees past the nearest limit (0 when within)
    std::string what;
};

// How far past its limits a joint is, in degrees: for a ball and socket the larger of the swing
// beyond its elliptical cone and the twist beyond its limit, for a hinge the turn off its axis and
// the angle outside its range.
JointStrain Strain(const JointRest& r) {
    JointStrain s;
    s.gap = (r.own->TransformPoint(r.joint->anchor) - r.connected->TransformPoint(r.anchorInConnected)).Length();
    const Quat turn = r.restTurn.Inverse() * (r.connected->Rotation().Inverse() * r.own->Rotation());
    const Vec3 axis = r.joint->axis.Normalized();
    if (const auto* ball = dynamic_cast<const engine::CharacterJoint*>(r.joint)) {
        const Vec3 swung = turn * axis;
        const float swing = DegreesBetween(swung, axis);
        float swingLimit = std::max(ball->swing1Limit, ball->swing2Limit);
        const Vec3 about = Cross(axis, swung);
        if (about.Length() > 1e-5f) {
            const Vec3 b = (ball->swingAxis - axis * Dot(ball->swingAxis, axis)).Normalized();
            const Vec3 c = Cross(axis, b);
            const float cb = Dot(about.Normalized(), b), cc = Dot(about.Normalized(), c);
            swingLimit = 1.0f / std::sqrt(cb * cb / (ball->swing1Limit * ball->swing1Limit) +
                                          cc * cc / (ball->swing2Limit * ball->swing2Limit));
        }
        const float twist = std::fabs(TwistDegrees(turn, axis));
        s.excess = std::max({0.0f, swing - swingLimit, twist - ball->twistLimit});
        s.what = "swing " + std::to_string(swing) + "/" + std::to_string(swingLimit) + " twist " +
                 std::to_string(twist) + "/" + std::to_string(ball->twistLimit);
    } else {
        const auto& hinge = static_cast<const engine::HingeJoint&>(*r.joint);
        const float off = DegreesBetween(turn * axis, axis);
        const float angle = TwistDegrees(turn, axis);
        s.excess = std::max({0.0f, off, hinge.lowerLimit - angle, angle - hinge.upperLimit});
        s.what = "hinge " + std::to_string(angle) + " in " + std::to_string(hinge.lowerLimit) + ".." +
                 std::to_string(hinge.upperLimit) + ", off its axis " + std::to_string(off);
    }
    return s;
}

struct Case {
    const char* name;
    // An enemy template (with its root body and scale), or the environment that holds the player.
    const char* enemy;
    const char* environment;
    float scale;
};

const Case kCases[] = {
    {"Player", nullptr, "templates/Environment.json", 1.0f},
    {"Melee", "templates/enemies/Melee.json", nullptr, 1.0f},
    {"Range", "templates/enemies/Range.json", nullptr, 1.0f},
    {"Big", "templates/enemies/Big.json", nullptr, 1.5f},
    {"Boss1", "templates/enemies/Boss1.json", nullptr, 2.2f},
    {"Boss2", "templates/enemies/Boss2.json", nullptr, 2.6f},
};

class RagdollTest : public ::testing::Test {
protected:
    // The world is made here, not in the constructor as ContentWorldTest makes its own: made there,
    // with nothing else changed, the second falls of EachFigureFalls... and the limbs of
    // ARagdollFallsThroughItsOwnCharactersBody come out differently and those tests fail. Why is
    // not known yet.
    void SetUp() override {
        store = QuorvaneTest::ShippedContent();
        world = std::make_unique<engine::World>();
        QuorvaneTest::UseGameLayers(*world);
        engine::GameObject& ground = world->CreateObject("Ground");
        ground.GetTransform().SetPosition({0, -0.5f, 0});
        ground.AddComponent<engine::BoxCollider>().size = {60, 1, 60};
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Frame(kDt);
    }

    // The figure of a case standing at x, with its animation set up as its character does it.
    CharacterSkin& Place(const Case& c, float x = 0.0f) {
        CharacterSkin* skin = nullptr;
        if (c.enemy) {
            engine::GameObject& enemy = world->Instantiate(*store->LoadTemplate(c.enemy), Vec3{x, 0, 0}, Quat::Identity());
            EXPECT_EQ(enemy.GetTransform().LocalScale().x, c.scale);
            skin = enemy.GetComponent<EnemyCharacter>()->Skin();
        } else {
            // The player as the hub environment holds it: its controller, the figure below it.
            engine::GameObject& environment =
                world->Instantiate(*store->LoadTemplate(c.environment), Vec3{x, 0, 0}, Quat::Identity());
            engine::Transform* player = environment.GetTransform().Find("Player");
            EXPECT_NE(player, nullptr);
            // Without a chapter the merchants stay on the template's origin, where their solid
            // stalls would stand on the player; in the game they stand on the chapter's marks.
            for (const char* merchant : {"WeaponsMerchant", "PlayerMerchant"}) {
                environment.GetTransform().Find(merchant)->GetGameObject().SetActive(false);
            }
            skin = player->GetGameObject().GetComponent<PlayerCharacter>()->Skin();
        }
        skin->Setup();
        return *skin;
    }

    static std::vector<JointRest> Joints(const Ragdoll& ragdoll) {
        std::vector<JointRest> joints;
        for (const auto& body : ragdoll.Rigidbodies()) {
            const auto* joint = body->GetGameObject().GetComponent<engine::Joint>();
            if (!joint) continue;
            JointRest r;
            r.joint = joint;
            r.own = &body->GetTransform();
            r.connected = &joint->connectedBody->GetTransform();
            r.anchorInConnected = r.connected->InverseTransformPoint(r.own->TransformPoint(joint->anchor));
            r.restTurn = r.connected->Rotation().Inverse() * r.own->Rotation();
            joints.push_back(r);
        }
        return joints;
    }

    std::unique_ptr<engine::ContentStore> store;
    std::unique_ptr<engine::World> world;
};

// Every limb but the hips hangs on its parent limb by one joint; elbows and knees are hinges.
TEST_F(RagdollTest, EveryFigureJoinsEachLimbToItsParentLimb) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const engine::GameObject& figure =
            *store->LoadTemplate(std::string("templates/figures/") + (c.enemy ? "Enemy" : "") + c.name + ".json");
        const Ragdoll& ragdoll = *figure.GetComponent<Ragdoll>();
        ASSERT_EQ(ragdoll.Rigidbodies().size(), 11u);
        int hinges = 0;
        for (const auto& body : ragdoll.Rigidbodies()) {
            const engine::GameObject& limb = body->GetGameObject();
            SCOPED_TRACE(limb.Name());
            const auto* joint = limb.GetComponent<engine::Joint>();
            if (limb.Name() == "Hips") {
                EXPECT_EQ(joint, nullptr);
                continue;
            }
            ASSERT_NE(joint, nullptr);
            ASSERT_TRUE(joint->connectedBody);
            EXPECT_EQ(&joint->connectedBody->GetTransform(), limb.GetTransform().Parent());
            const bool bends = limb.Name().starts_with("Lower");
            EXPECT_EQ(joint->Kind() == engine::JointKind::Hinge, bends);
            hinges += bends;
            EXPECT_LE(body->mass, ragdoll.Rigidbodies()[1]->mass) << "no limb outweighs the chest";
            EXPECT_GT(body->angularDrag, 0.5f) << "the limbs settle";
        }
        EXPECT_EQ(hinges, 4);
    }
}

// Falls twice: each time it lies below its standing height in one piece within its limits, and
// each revive puts it back exactly in its authored pose under its animation.
TEST_F(RagdollTest, EachFigureFallsJoinedWithinItsLimitsAndComesBackWhole) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SetUp();
        CharacterSkin& skin = Place(c);
        Ragdoll& ragdoll = *skin.GetRagdoll();
        const auto& bodies = ragdoll.Rigidbodies();
        ASSERT_EQ(bodies.size(), 11u);
        std::vector<Vec3> authoredPosition;
        std::vector<Quat> authoredRotation;
        for (const auto& b : bodies) {
            authoredPosition.push_back(b->GetTransform().LocalPosition());
            authoredRotation.push_back(b->GetTransform().LocalRotation());
        }
        const std::vector<JointRest> joints = Joints(ragdoll);
        ASSERT_EQ(joints.size(), 10u);
        const engine::Transform& hips = bodies[0]->GetTransform();
        const engine::Transform& head = bodies[2]->GetTransform();
        ASSERT_EQ(head.GetGameObject().Name(), "Head");

        Frames(30);
        const float standingHips = hips.Position().y, standingHead = head.Position().y;
        EXPECT_GT(standingHead, 1.4f * c.scale);

        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "first fall" : "second fall");
            // Every limb gets the whole impulse (as a death does it): about 1.8 m/s for the body;
            // the second fall is pushed the other way, so the way it goes is the impulse's doing.
            const Vec3 push = Vec3{3, 0, 4}.Normalized() * (round == 0 ? 1.0f : -1.0f);
            const Vec3 hipsBefore = hips.Position();
            skin.ActivateRagdoll(push * 10.0f);
            Frames(20);
            const Vec3 early = hips.Position() - hipsBefore;
            EXPECT_GT(Dot(early, push), 0.1f) << "pushed the way the impulse points";
            Frames(280); // the tall ones take a while longer to come to rest

            for (const JointRest& j : joints) {
                SCOPED_TRACE(j.own->GetGameObject().Name());
                EXPECT_TRUE(j.joint->IsConnected());
                const JointStrain s = Strain(j);
                EXPECT_LT(s.gap, 0.03f * c.scale) << "the limb stays on its joint";
                EXPECT_LE(s.excess, kDegreesOver) << s.what;
            }
            for (const auto& b : bodies) {
                SCOPED_TRACE(b->GetGameObject().Name());
                const Vec3 p = b->GetTransform().Position();
                EXPECT_LT(p.y, standingHips) << "lies below the standing hips";
                EXPECT_GT(p.y, -0.05f) << "rests on the ground";
                EXPECT_LT((p - hips.Position()).Length(), 1.5f * c.scale) << "no limb flies off";
                EXPECT_LT(b->Velocity().Length(), 0.3f) << "settled";
            }
            EXPECT_LT(head.Position().y, 0.4f * standingHead);

            skin.ReviveAnimation();
            EXPECT_TRUE(skin.GetAnimator()->Enabled());
            for (std::size_t i = 0; i < bodies.size(); ++i) {
                const engine::Transform& limb = bodies[i]->GetTransform();
                SCOPED_TRACE(limb.GetGameObject().Name());
                EXPECT_TRUE(bodies[i]->isKinematic);
                EXPECT_EQ(limb.LocalPosition(), authoredPosition[i]);
                EXPECT_EQ(limb.LocalRotation(), authoredRotation[i]);
                EXPECT_EQ(bodies[i]->Velocity(), Vec3{});
                EXPECT_EQ(bodies[i]->AngularVelocity(), Vec3{});
            }
            for (const auto& col : ragdoll.Colliders()) EXPECT_FALSE(col->Enabled());
            Frames(30);
            for (const JointRest& j : joints) EXPECT_FALSE(j.joint->IsConnected()) << "both sides animated";
            EXPECT_NEAR(hips.Position().y, standingHips, 0.02f * c.scale) << "stands where it fell from";
            EXPECT_NEAR(head.Position().y, standingHead, 0.05f * c.scale);
            // The idle pose holds the upper arms 6 to 9 degrees out from the authored stance.
            const engine::Transform& upperArm = bodies[3]->GetTransform();
            ASSERT_EQ(upperArm.GetGameObject().Name(), "UpperArmL");
            EXPECT_GT(engine::Angle(upperArm.LocalRotation(), authoredRotation[3]), 4.0f) << "animated again";
            for (const auto& b : bodies) EXPECT_EQ(b->Velocity(), Vec3{});
        }
    }
}

// The limbs start inside their character's own body (the enemy's root capsule, the player's
// controller): the figure rule lets them fall through it untouched, while a stranger's capsule in
// the same place throws them out.
TEST_F(RagdollTest, ARagdollFallsThroughItsOwnCharactersBody) {
    struct Host {
        const char* name;
        const Case& figure;
        bool stranger; // a copy of the character's body on an object of its own, as a control
    };
    const Host hosts[] = {{"enemy's root body", kCases[1], false},
                          {"player's controller", kCases[0], false},
                          {"a stranger's body", kCases[1], true},
                          {"a stranger's controller", kCases[0], true}};
    for (const Host& h : hosts) {
        SCOPED_TRACE(h.name);
        SetUp();
        CharacterSkin& skin = Place(h.figure);
        const engine::GameObject& root = skin.GetTransform().Parent()->GetGameObject();
        const auto* capsule = root.GetComponent<engine::CapsuleCollider>();
        const auto* controller = root.GetComponent<engine::CharacterController>();
        if (h.figure.enemy) {
            ASSERT_NE(root.GetComponent<engine::Rigidbody>(), nullptr);
            ASSERT_NE(capsule, nullptr);
        } else {
            ASSERT_NE(controller, nullptr);
        }
        if (h.stranger) {
            engine::GameObject& stranger = world->CreateObject("Stranger");
            stranger.SetLayer(root.Layer());
            stranger.GetTransform().SetPosition(root.GetTransform().Position());
            if (capsule) {
                stranger.AddComponent<engine::Rigidbody>().isKinematic = true;
                auto& copy = stranger.AddComponent<engine::CapsuleCollider>();
                copy.radius = capsule->radius;
                copy.height = capsule->height;
                copy.center = capsule->center;
            } else {
                auto& copy = stranger.AddComponent<engine::CharacterController>();
                copy.radius = controller->radius;
                copy.height = controller->height;
                copy.center = controller->center;
            }
        }
        Frames(30);
        const Ragdoll& ragdoll = *skin.GetRagdoll();
        skin.ActivateRagdoll({});
        float fastest = 0.0f; // sideways, where gravity alone gives nothing at first
        for (int i = 0; i < 6; ++i) {
            world->Frame(kDt);
            for (const auto& b : ragdoll.Rigidbodies()) {
                const Vec3 v = b->Velocity();
                fastest = std::max(fastest, std::hypot(v.x, v.z));
            }
        }
        if (h.stranger) {
            EXPECT_GT(fastest, 1.0f) << "the check sees a collision when there is one";
        } else {
            EXPECT_LT(fastest, 0.5f) << "nothing but gravity moves the limbs";
        }
    }
}

// A fallen figure beside a standing one, drawn offscreen: the fallen one's top is drawn far lower.
TEST_F(RagdollTest, AFallenFigureLiesLowBesideAStandingOne) {
    const QuorvaneTest::LitOffscreen view = QuorvaneTest::StartLitOffscreen(*world, 640, 400, {0, 2.2f, 5.5f}, Quat::LookRotation({0, -0.25f, -1}),
                                                                            Quat::LookRotation({0.3f, -0.6f, -1}));
    if (!view.unavailable.empty()) GTEST_SKIP() << view.unavailable;
    engine::RenderSystem& render = view.render;
    engine::Camera& camera = *view.camera;
    camera.clearColor = {0.85f, 0.9f, 0.95f, 1};
    QuorvaneTest::DrawnGround(*world, 12.0f, {0.55f, 0.6f, 0.5f}); // the floor's top, drawn

    CharacterSkin& standing = Place(kCases[1], -1.0f);
    CharacterSkin& fallen = Place(kCases[1], 1.0f);
    Frames(20);
    fallen.ActivateRagdoll({0, 0, 4});
    Frames(150);
    const engine::FrameImage image = render.ReadFrame();
    if (const char* keep = std::getenv("QUORVANE_RAGDOLL_PNG")) render.Screenshot(keep);

    // The highest drawn row (from the bottom) of a figure's body: its torso's and head's meshes.
    auto top = [&](const CharacterSkin& skin) {
        float highest = 0.0f;
        for (const char* part : {"Hips/Spine/SpineMesh", "Hips/Spine/Head/HeadMesh", "Hips/HipsMesh"})
            highest = std::max(highest, camera.WorldToScreenPoint(skin.GetTransform().Find(part)->Position()).y);
        return highest;
    };
    auto pixel = [&](const Vec3& point) {
        const Vec3 s = camera.WorldToScreenPoint(point);
        const std::uint8_t* p = image.Pixel(static_cast<int>(s.x), image.height - 1 - static_cast<int>(s.y));
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const std::array<int, 3> background = pixel({0, 9, -20});
    for (const CharacterSkin* skin : {&standing, &fallen})
        EXPECT_NE(pixel(skin->GetTransform().Find("Hips/Spine/SpineMesh")->Position()), background) << "drawn";
    EXPECT_LT(top(fallen), top(standing) - 60.0f);
}

} // namespace
