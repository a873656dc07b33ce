/*
 * Builds small scenes in a real World, advances them frame by frame and checks what physics does
 * to transforms, velocities, trigger events and query results. The fixture's helpers make the
 * shapes, bodies and walkers; world.Frame runs the fixed steps that are due, and TriggerLog
 * gathers the events in one list in the order they are delivered. Walkers are moved by SimpleMove,
 * so Walk pairs one call with each frame. Overlap queries and casts are asked directly and must
 * already reflect transform changes made since the last step. The tests that compare several
 * setups build a fresh World for each, and the content tests at the end go through the type
 * registry and JSON without stepping anything.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/mesh/Mesh.h"
#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "support/Text.h"

using namespace engine;

namespace {

// Equals the length of one fixed step, 0.02 s, so a frame of this length runs one step and frames
// can be counted as steps.
constexpr float kStep = 1.0f / 50.0f;

// Records the trigger events its object receives, as "Enter:other" / "Exit:other".
class TriggerLog : public Component, public ITriggerListener {
public:
    // Belongs to the test, not to the component. While it is null, events are dropped.
    std::vector<std::string>* log = nullptr;
    void OnTriggerEnter(Collider& other) override { Add("Enter", other); }
    void OnTriggerExit(Collider& other) override { Add("Exit", other); }

private:
    // The entry begins with the receiver's name, so one shared list tells the two sides of a pair
    // apart: a visitor entering a zone gives "zone.Enter:visitor" and "visitor.Enter:zone".
    void Add(const char* what, Collider& other) {
        if (log) log->push_back(GetGameObject().Name() + "." + what + ":" + other.GetGameObject().Name());
    }
};

// googletest makes a new fixture for each test, so world, layer matrix and event list start fresh
// every time. The members are built before the constructor body runs, so the world and its physics
// system already exist when the component types are registered.
class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() { RegisterPhysicsTypes(); }

    World world;
    // Initialised from world, so it has to stay declared below it.
    PhysicsWorld& physics = world.System<PhysicsWorld>();
    std::vector<std::string> events;

    // Makes a root object with no body, so the position is also the world position and the shape
    // counts as scenery until Body is called on it. The size is the full edge length: a floor at y
    // = -0.5 with height 1 has its top at y = 0, which the expected heights rely on.
    GameObject& Box(const std::string& name, const Vec3& position, const Vec3& size, bool trigger = false) {
        GameObject& o = world.CreateObject(name);
        o.GetTransform().SetLocalPosition(position);
        auto& box = o.AddComponent<BoxCollider>();
        box.size = size;
        box.isTrigger = trigger;
        return o;
    }
    GameObject& Ball(const std::string& name, const Vec3& position, float radius, bool trigger = false) {
        GameObject& o = world.CreateObject(name);
        o.GetTransform().SetLocalPosition(position);
        auto& sphere = o.AddComponent<SphereCollider>();
        sphere.radius = radius;
        sphere.isTrigger = trigger;
        return o;
    }
    // Without this call a collider has no Rigidbody of its own. Mass matters where impulses are
    // checked, since the velocity gained is impulse over mass.
    Rigidbody& Body(GameObject& o, bool kinematic, float mass = 1.0f) {
        auto& rb = o.AddComponent<Rigidbody>();
        rb.isKinematic = kinematic;
        rb.mass = mass;
        return rb;
    }
    void Listen(GameObject& o) { o.AddComponent<TriggerLog>().log = &events; }
    // The slack of 1e-4 keeps rounding in the summed t from adding a frame. For 0.1 s at 0.02 s a
    // frame, t is about 0.1 after five frames, past the bound of 0.0999, so the loop ends at five.
    void Run(float seconds, float dt = kStep) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) world.Frame(dt);
    }
    // The capsule's centre sits at 0.9, half its height of 1.8, so its bottom is at the object's
    // origin and the transform's y reads as the height of the feet. The radius of 0.4 returns in
    // the expected stopping distances at walls.
    CharacterController& Walker(const Vec3& feet) {
        GameObject& o = world.CreateObject("walker");
        o.GetTransform().SetLocalPosition(feet);
        auto& cc = o.AddComponent<CharacterController>();
        cc.radius = 0.4f;
        cc.height = 1.8f;
        cc.center = {0.0f, 0.9f, 0.0f};
        return cc;
    }
    // Frames of 1/50 s with a simple move in each, as a component's Update would.
    void Walk(CharacterController& cc, const Vec3& velocity, int frames) {
        // The distance asked for is velocity times frames times 0.02 s: 2 m/s over 50 frames is 2
        // m. The frame comes first, so the last move is not followed by a step.
        for (int i = 0; i < frames; ++i) {
            world.Frame(kStep);
            cc.SimpleMove(velocity);
        }
    }
};

// --- stepping and bodies ---

class StepCounter : public Component {
public:
    // Tests compare differences of this count, because steps may already have run before the part
    // they measure.
    int fixed = 0;
    void FixedUpdate() override { ++fixed; }
};

// Frames of 0.01, 0.01 and 0.06 s must give 0, 1 and 3 steps: time too short for a step is carried
// over to the next frame, and a long frame runs several steps.
TEST_F(PhysicsTest, StepsOncePerFiftiethOfGameTimeInsideTheFrame) {
    GameObject& ball = Ball("ball", {0, 10, 0}, 0.5f);
    Rigidbody& rb = Body(ball, false);
    auto& counter = world.CreateObject("counter").AddComponent<StepCounter>();
    world.Frame(0.0f); // Start calls
    const int before = counter.fixed;
    world.Frame(1.0f / 100.0f); // half a step: nothing moves yet
    // Between steps the transform stays exactly where the last step left it; the leftover 0.01 s
    // does not move the ball.
    EXPECT_FLOAT_EQ(ball.GetTransform().Position().y, 10.0f);
    world.Frame(1.0f / 100.0f);
    EXPECT_EQ(counter.fixed - before, 1);
    EXPECT_LT(ball.GetTransform().Position().y, 10.0f);
    EXPECT_NEAR(rb.Velocity().y, PhysicsWorld::kGravity * kStep, 1e-4f);
    world.Frame(3.0f / 50.0f);
    EXPECT_EQ(counter.fixed - before, 4);
    // Four steps in all, each adding gravity times 0.02 s, so the speed depends on the number of
    // steps and not on how the time was cut into frames.
    EXPECT_NEAR(rb.Velocity().y, PhysicsWorld::kGravity * 4 * kStep, 1e-4f);
}

TEST_F(PhysicsTest, DynamicBodyFallsOntoAStaticBoxAndRests) {
    Box("floor", {0, -0.5f, 0}, {10, 1, 10});
    GameObject& crate = Box("crate", {0, 3, 0}, {1, 1, 1});
    Rigidbody& rb = Body(crate, false);
    Run(3.0f);
    // The floor's top is at y = 0 and the crate's half height is 0.5, so its centre rests at 0.5.
    EXPECT_NEAR(crate.GetTransform().Position().y, 0.5f, 0.05f);
    EXPECT_NEAR(rb.Velocity().Length(), 0.0f, 0.05f);
    // The collider travels with the body: a query at its new place finds it.
    std::array<Collider*, 4> found{};
    // The query sphere reaches down to y = 0.4 only, so the floor cannot be counted and the single
    // hit must be the crate.
    EXPECT_EQ(physics.OverlapSphere({0, 0.5f, 0}, 0.1f, found, Layers::kEverything), 1);
    EXPECT_EQ(&found[0]->GetGameObject(), &crate);
}

// The foot has a collider but no Rigidbody, so its shape counts as part of the root's body and it
// is the foot that lands.
TEST_F(PhysicsTest, ChildCollidersWithoutABodyOfTheirOwnShapeTheParentsBody) {
    Box("floor", {0, -0.5f, 0}, {10, 1, 10});
    GameObject& root = world.CreateObject("root");
    root.GetTransform().SetLocalPosition({0, 4, 0});
    Body(root, false);
    GameObject& foot = Box("foot", {}, {1, 1, 1});
    foot.GetTransform().SetParent(&root.GetTransform(), false);
    foot.GetTransform().SetLocalPosition({0, -1, 0});
    // The collider was added while the foot was still a root object. The owning body must
    // therefore follow the present hierarchy, and it is asked for here before any frame has run.
    EXPECT_EQ(foot.GetComponent<BoxCollider>()->AttachedRigidbody(), root.GetComponent<Rigidbody>());
    Run(3.0f);
    // The foot's centre is 1 below the root and its half height is 0.5, so with the bottom on the
    // floor the root stands at 1.5 and the foot at 0.5.
    EXPECT_NEAR(root.GetTransform().Position().y, 1.5f, 0.05f); // the foot's bottom on the floor
    EXPECT_NEAR(foot.GetTransform().Position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, ImpulseChangesVelocityByImpulseOverMass) {
    GameObject& ball = Ball("ball", {0, 0, 0}, 0.5f);
    Rigidbody& rb = Body(ball, false, 2.0f);
    rb.useGravity = false;
    world.Frame(kStep);
    rb.AddImpulse({4, 0, -2});
    // The change shows at once, before the next step: 4 / 2 = 2 along x and -2 / 2 = -1 along z.
    EXPECT_NEAR(rb.Velocity().x, 2.0f, 1e-5f);
    EXPECT_NEAR(rb.Velocity().z, -1.0f, 1e-5f);
    world.Frame(kStep);
    EXPECT_NEAR(rb.Velocity().x, 2.0f, 1e-3f);
    // One step at 2 m/s moves the ball 2 * 0.02 = 0.04.
    EXPECT_NEAR(ball.GetTransform().Position().x, 2.0f * kStep, 1e-3f);
    EXPECT_NEAR(ball.GetTransform().Position().y, 0.0f, 1e-5f); // no gravity
}

TEST_F(PhysicsTest, KinematicBodyIgnoresImpulseAndFollowsItsTransform) {
    GameObject& mover = Box("mover", {0, 0, 0}, {1, 1, 1});
    Rigidbody& rb = Body(mover, true);
    rb.AddImpulse({10, 0, 0});
    // Compared exactly: the impulse must be dropped, not stored for a time when the body may turn
    // dynamic.
    EXPECT_EQ(rb.Velocity(), Vec3{});
    Run(0.5f);
    EXPECT_EQ(mover.GetTransform().Position(), Vec3{}); // no gravity on a kinematic body
    mover.GetTransform().SetLocalPosition({5, 0, 0});
    std::array<Collider*, 4> found{};
    // No frame runs between the move and the query, so the query itself has to take up the new
    // transform. The second query makes sure that no shape is left behind at the old place.
    EXPECT_EQ(physics.OverlapSphere({5, 0, 0}, 0.1f, found, Layers::kEverything), 1);
    EXPECT_EQ(physics.OverlapSphere({0, 0, 0}, 0.1f, found, Layers::kEverything), 0);
}

TEST_F(PhysicsTest, KinematicBodyTurnedDynamicIsPushedAndFalls) {
    Box("floor", {0, -0.5f, 0}, {20, 1, 20});
    GameObject& enemy = world.CreateObject("enemy");
    enemy.GetTransform().SetLocalPosition({0, 1.0f, 0});
    auto& capsule = enemy.AddComponent<CapsuleCollider>();
    capsule.height = 2.0f;
    Rigidbody& rb = Body(enemy, true);
    Run(0.2f);
    rb.isKinematic = false;
    // There is no frame between clearing isKinematic and the push, so the switch must already
    // count here. Otherwise the impulse would be ignored, as it is for a kinematic body, and the
    // enemy would not get past x = 0.3.
    rb.AddImpulse({3, 0, 0});
    Run(0.3f);
    EXPECT_GT(enemy.GetTransform().Position().x, 0.3f);
    rb.SetVelocity({});
    rb.isKinematic = true;
    const Vec3 stopped = enemy.GetTransform().Position();
    Run(0.3f);
    // An exact comparison: once kinematic again, the body must not drift or fall at all.
    EXPECT_EQ(enemy.GetTransform().Position(), stopped);
}

// Neither switch may look like the collider leaving and coming back. If the body were taken out
// and put in again with its overlaps forgotten, the zone would report a second Enter.
TEST_F(PhysicsTest, SwitchingABodyBetweenKinematicAndDynamicKeepsItsOverlaps) {
    GameObject& zone = Box("zone", {0, 0, 0}, {4, 4, 4}, true);
    Listen(zone);
    GameObject& enemy = Ball("enemy", {0, 0, 0}, 0.5f);
    Rigidbody& rb = Body(enemy, true);
    // Without gravity the enemy stays in the middle of the zone during its dynamic spell, so a
    // real exit cannot blur the result.
    rb.useGravity = false;
    world.Frame(kStep);
    ASSERT_EQ(events, (std::vector<std::string>{"zone.Enter:enemy"}));
    events.clear();
    rb.isKinematic = false;
    Run(0.1f);
    rb.isKinematic = true;
    Run(0.1f);
    EXPECT_TRUE(events.empty());
}

// --- character controller ---

TEST_F(PhysicsTest, ControllerStaysGroundedOnAFloor) {
    Box("floor", {0, -0.5f, 0}, {20, 1, 20});
    CharacterController& cc = Walker({0, 0, 0});
    Walk(cc, {2, 0, 0}, 50);
    EXPECT_TRUE(cc.IsGrounded());
    const Vec3 p = cc.GetTransform().Position();
    EXPECT_NEAR(p.y, 0.0f, 0.03f);
    // 2 m/s for 50 frames of 0.02 s is 2 m: contact with the floor must not slow the walk.
    EXPECT_NEAR(p.x, 2.0f, 0.05f);
}

// The wall is 0.05 thick, while a diagonal walk at 5 m/s covers 0.1 in x with each move. The place
// is checked after every frame so that a brief dip into the wall shows too.
TEST_F(PhysicsTest, ControllerSlidesAlongAThinWallItRunsInto) {
    Box("floor", {0, -0.5f, 0}, {40, 1, 40});
    Box("wall", {2, 1, 0}, {0.05f, 2, 40});
    CharacterController& cc = Walker({0, 0, 0});
    float lastZ = 0.0f;
    for (int i = 0; i < 100; ++i) {
        Walk(cc, {5, 0, 5}, 1);
        const Vec3 p = cc.GetTransform().Position();
        // The wall's near face is at 2 - 0.025 = 1.975, and the radius of 0.4 keeps the
        // controller's centre at 1.575 or less.
        ASSERT_LE(p.x, 2.0f - 0.025f - 0.4f + 1e-3f) << "inside or through the wall at frame " << i;
        ASSERT_GE(p.z, lastZ);
        lastZ = p.z;
    }
    const Vec3 p = cc.GetTransform().Position();
    EXPECT_NEAR(p.x, 2.0f - 0.025f - 0.4f, 0.05f);
    // Pressed into the wall, it still moves along it at the speed's along-wall part.
    const float z0 = p.z;
    Walk(cc, {5, 0, 5}, 10);
    // 5 m/s over 10 frames of 0.02 s is 1 m along z: the part of the velocity pressed into the
    // wall is lost without slowing the rest.
    EXPECT_NEAR(cc.GetTransform().Position().z - z0, 5.0f * 10 * kStep, 0.1f);
    EXPECT_TRUE(cc.IsGrounded());
}

// Walks with zero velocity go on falling, so gravity is added to the velocity that SimpleMove is
// given.
TEST_F(PhysicsTest, ControllerFallsWithGravityOffALedge) {
    Box("ledge", {0, -0.5f, 0}, {2, 1, 2});
    CharacterController& cc = Walker({0, 0, 0});
    Walk(cc, {0, 0, 0}, 5);
    ASSERT_TRUE(cc.IsGrounded());
    // 25 frames at 4 m/s ask for 2 m, which takes the centre 1 m past the edge, well beyond the
    // radius of 0.4 that could still rest on it.
    Walk(cc, {4, 0, 0}, 25); // off the edge at x = 1
    EXPECT_FALSE(cc.IsGrounded());
    const float y0 = cc.GetTransform().Position().y;
    Walk(cc, {0, 0, 0}, 10);
    const float y1 = cc.GetTransform().Position().y;
    Walk(cc, {0, 0, 0}, 10);
    const float y2 = cc.GetTransform().Position().y;
    EXPECT_LT(y1, y0);
    // Both drops last 10 frames, so a longer second one means the downward speed builds up from
    // move to move.
    EXPECT_GT(y1 - y2, y0 - y1); // falling faster and faster
    EXPECT_LT(cc.Velocity().y, -3.0f);
}

// The step spans z from -2 to 2 and the block z from 4 to 8, so the two walkers have separate
// lanes and do not meet.
TEST_F(PhysicsTest, ControllerClimbsALowStepButNotAHighOne) {
    Box("floor", {0, -0.5f, 0}, {40, 1, 40});
    Box("step", {3, 0.1f, 0}, {2, 0.2f, 4});   // top at 0.2, below stepOffset 0.3
    Box("block", {3, 0.5f, 6}, {2, 1.0f, 4});  // top at 1.0
    CharacterController& low = Walker({0, 0, 0});
    Walk(low, {3, 0, 0}, 50);
    EXPECT_NEAR(low.GetTransform().Position().y, 0.2f, 0.03f);
    // The step begins at x = 2, so being past 2.5 at height 0.2 means standing on it, not leaning
    // against it.
    EXPECT_GT(low.GetTransform().Position().x, 2.5f);
    CharacterController& high = Walker({0, 0, 6});
    Walk(high, {3, 0, 0}, 50);
    EXPECT_NEAR(high.GetTransform().Position().y, 0.0f, 0.03f);
    // The block's face is at x = 2, which stops the centre at 1.6, with 1e-3 allowed for rounding.
    EXPECT_LT(high.GetTransform().Position().x, 2.0f - 0.4f + 1e-3f);
}

TEST_F(PhysicsTest, ControllerIsBlockedByKinematicBodiesAndPassesThroughTriggers) {
    Box("floor", {0, -0.5f, 0}, {40, 1, 40});
    GameObject& enemy = Box("enemy", {3, 1, 0}, {1, 2, 1});
    Body(enemy, true);
    Box("zone", {3, 1, 4}, {1, 2, 1}, true);
    CharacterController& blocked = Walker({0, 0, 0});
    Walk(blocked, {3, 0, 0}, 50);
    // The enemy's near face is at 3 - 0.5 = 2.5, less the controller's radius of 0.4, which gives
    // 2.1.
    EXPECT_NEAR(blocked.GetTransform().Position().x, 3.0f - 0.5f - 0.4f, 0.05f);
    CharacterController& free = Walker({0, 0, 4});
    Listen(free.GetGameObject());
    // What the controller carries (a hit trigger) never pairs with it.
    GameObject& carried = world.CreateObject("carried", &free.GetTransform());
    carried.GetTransform().SetLocalPosition({0, 1, 0});
    carried.AddComponent<SphereCollider>().isTrigger = true;
    Walk(free, {6, 0, 0}, 50);
    EXPECT_GT(free.GetTransform().Position().x, 5.5f);
    // The whole list is compared, so an event for the carried trigger or a repeated Enter would
    // fail it as much as a missing Exit.
    EXPECT_EQ(events, (std::vector<std::string>{"walker.Enter:zone", "walker.Exit:zone"}));
}

TEST_F(PhysicsTest, DisabledControllerNeitherMovesNorBlocks) {
    Box("floor", {0, -0.5f, 0}, {20, 1, 20});
    CharacterController& cc = Walker({0, 0, 0});
    Walk(cc, {0, 0, 0}, 2);
    cc.SetEnabled(false);
    Walk(cc, {5, 0, 0}, 10);
    // Exact zero in all three axes: on a disabled controller SimpleMove applies neither the
    // velocity asked for nor gravity.
    EXPECT_EQ(cc.GetTransform().Position(), Vec3{});
    std::array<Collider*, 4> found{};
    EXPECT_EQ(physics.OverlapSphere({0, 0.9f, 0}, 0.1f, found, Layers::kEverything), 0);
    CharacterController& other = Walker({-3, 0, 0});
    Walk(other, {5, 0, 0}, 50);
    // The second walker asks for 5 m from x = -3 and so crosses x = 0. Had the first one still
    // blocked it, it would have stopped short of that point.
    EXPECT_GT(other.GetTransform().Position().x, 1.0f); // walked through where the first one stands
}

// --- triggers ---

TEST_F(PhysicsTest, TriggerEnterAndExitReachBothSides) {
    GameObject& zone = Box("zone", {0, 0, 0}, {2, 2, 2}, true);
    GameObject& visitor = Ball("visitor", {5, 0, 0}, 0.5f);
    Body(visitor, true);
    Listen(zone);
    Listen(visitor);
    Run(0.1f);
    EXPECT_TRUE(events.empty());
    visitor.GetTransform().SetLocalPosition({0.5f, 0, 0});
    world.Frame(kStep);
    // Each side hears of the pair once, in the first step after the move. The zone comes first
    // because it was enabled first.
    EXPECT_EQ(events, (std::vector<std::string>{"zone.Enter:visitor", "visitor.Enter:zone"}));
    events.clear();
    Run(0.1f);
    EXPECT_TRUE(events.empty()); // no repeats while inside
    visitor.GetTransform().SetLocalPosition({5, 0, 0});
    world.Frame(kStep);
    EXPECT_EQ(events, (std::vector<std::string>{"zone.Exit:visitor", "visitor.Exit:zone"}));
}

// Exit means that a collider moved out. Switching one off ends the pair silently, and the pair is
// also forgotten, so switching it on again in the same place counts as a new Enter. None of these
// objects has a Rigidbody, and the overlaps are reported all the same.
TEST_F(PhysicsTest, NoLeaveEventWhenAColliderIsDisabledOrItsObjectDeactivated) {
    GameObject& zone = Box("zone", {0, 0, 0}, {2, 2, 2}, true);
    GameObject& a = Ball("a", {0, 0, 0}, 0.5f);
    GameObject& b = Ball("b", {0.2f, 0, 0}, 0.5f);
    Listen(zone);
    world.Frame(kStep);
    ASSERT_EQ(events, (std::vector<std::string>{"zone.Enter:a", "zone.Enter:b"}));
    events.clear();
    a.GetComponent<SphereCollider>()->SetEnabled(false);
    b.SetActive(false);
    Run(0.1f);
    EXPECT_TRUE(events.empty());
    // Back again, they enter anew.
    a.GetComponent<SphereCollider>()->SetEnabled(true);
    world.Frame(kStep);
    // Only a comes back; b's object is still inactive and must stay silent.
    EXPECT_EQ(events, (std::vector<std::string>{"zone.Enter:a"}));
}

// An Exit here would hand listeners a reference to the collider of a destroyed object, so the pair
// has to vanish without one.
TEST_F(PhysicsTest, DestroyingAnObjectEndsItsOverlapsWithoutLeaveEvents) {
    GameObject& zone = Box("zone", {0, 0, 0}, {2, 2, 2}, true);
    GameObject& coin = Ball("coin", {0, 0, 0}, 0.2f);
    Listen(zone);
    world.Frame(kStep);
    ASSERT_EQ(events, (std::vector<std::string>{"zone.Enter:coin"}));
    events.clear();
    world.Destroy(coin);
    Run(0.1f);
    EXPECT_TRUE(events.empty());
}

// Turns the other collider off when something enters.
class Snatcher : public Component, public ITriggerListener {
public:
    // Changes the pair while its events are still being handed out, which forces the delivery to
    // look at the colliders again before each further listener.
    void OnTriggerEnter(Collider& other) override { other.SetEnabled(false); }
};

TEST_F(PhysicsTest, AColliderDisabledDuringDeliveryGetsNoFurtherEvents) {
    GameObject& zone = Box("zone", {0, 0, 0}, {2, 2, 2}, true);
    // Added before the log on the same object so that it hears the event first. The other way
    // round, the log would already hold "zone.Enter:coin" when the coin is switched off.
    zone.AddComponent<Snatcher>();
    Listen(zone);
    GameObject& coin = Ball("coin", {0, 0, 0}, 0.2f);
    Listen(coin);
    world.Frame(kStep);
    // Once the coin is switched off the pair is over: the zone's later listeners and the coin hear nothing.
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(coin.GetComponent<SphereCollider>()->Enabled());
}

TEST_F(PhysicsTest, TriggersOfAMovingBodyAndScenerySeeEachOther) {
    // An enemy-like body: a kinematic root with a solid capsule and a child trigger.
    GameObject& enemy = world.CreateObject("enemy");
    enemy.AddComponent<CapsuleCollider>();
    Body(enemy, true);
    GameObject& hit = world.CreateObject("hit", &enemy.GetTransform());
    hit.AddComponent<SphereCollider>().isTrigger = true;
    Listen(hit);
    Listen(enemy);
    GameObject& wall = Box("wall", {10, 0, 0}, {1, 4, 4});
    world.Frame(kStep);
    EXPECT_TRUE(events.empty()); // the trigger and its own body never pair
    // The wall's near face is at 9.5, so at x = 9.6 both the capsule and the child trigger are
    // inside it. Only the child reports: capsule and wall are both solid, and an overlap of two
    // solid shapes is no trigger event.
    enemy.GetTransform().SetLocalPosition({9.6f, 0, 0});
    world.Frame(kStep);
    EXPECT_EQ(events, (std::vector<std::string>{"hit.Enter:wall"}));
    // Scenery that moves is found where it went.
    events.clear();
    // The wall has no body, yet the next step must notice its move and end the pair.
    wall.GetTransform().SetLocalPosition({20, 0, 0});
    world.Frame(kStep);
    EXPECT_EQ(events, (std::vector<std::string>{"hit.Exit:wall"}));
    std::array<Collider*, 4> found{};
    ASSERT_EQ(physics.OverlapSphere({20, 0, 0}, 0.1f, found, Layers::kEverything), 1);
    EXPECT_EQ(&found[0]->GetGameObject(), &wall);
}

// Runs the same scene twice and wants the same list both times, so the order may not depend on
// anything that differs between runs. Pairs follow the order in which the zones were enabled, and
// within a pair the zone hears before the mover.
TEST_F(PhysicsTest, EventsOfOneStepComeInEnableOrder) {
    std::vector<std::string> runs[2];
    for (auto& run : runs) {
        World w;
        std::vector<std::string> log;
        for (int i = 0; i < 4; ++i) {
            // Side by side, apart from each other, all within reach of the mover.
            GameObject& o = w.CreateObject(QuorvaneTest::Numbered("z", i));
            o.GetTransform().SetLocalPosition({static_cast<float>(i) - 1.5f, 0, 0});
            auto& zone = o.AddComponent<BoxCollider>();
            zone.size = {0.8f, 0.8f, 0.8f};
            zone.isTrigger = true;
            o.AddComponent<TriggerLog>().log = &log;
        }
        GameObject& mover = w.CreateObject("m");
        mover.GetTransform().SetLocalPosition({10, 0, 0});
        // The mover waits at x = 10 for the first frame, then lands on all four zones in one step.
        // The outer zones begin 1.1 from the origin, well within its radius of 2.
        mover.AddComponent<SphereCollider>().radius = 2.0f;
        mover.AddComponent<TriggerLog>().log = &log;
        w.Frame(kStep);
        mover.GetTransform().SetLocalPosition({0, 0, 0});
        w.Frame(kStep);
        run = log;
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], (std::vector<std::string>{"z0.Enter:m", "m.Enter:z0", "z1.Enter:m", "m.Enter:z1", "z2.Enter:m",
                                                 "m.Enter:z2", "z3.Enter:m", "m.Enter:z3"}));
}

TEST_F(PhysicsTest, OverlapSphereFindsATriggerThatReachesInAndHonoursMaskAndBuffer) {
    Box("reaching", {2.0f, 0, 0}, {2, 2, 2}, true).SetLayer(3);   // centre outside r = 1.5, box reaches in
    Box("far", {5.0f, 0, 0}, {1, 1, 1}, true).SetLayer(3);
    Ball("other", {0.5f, 0, 0}, 0.2f).SetLayer(4);
    Ball("third", {-0.5f, 0, 0}, 0.2f).SetLayer(4);
    std::array<Collider*, 8> found{};
    // The box spans x from 1 to 3, so a sphere of 1.5 touches it although its centre at 2 lies
    // outside. With 0.9 in the last check it falls short.
    ASSERT_EQ(physics.OverlapSphere({0, 0, 0}, 1.5f, found, Layers::MaskOf(3)), 1);
    EXPECT_EQ(found[0]->GetGameObject().Name(), "reaching");
    EXPECT_EQ(physics.OverlapSphere({0, 0, 0}, 1.5f, found, Layers::kEverything), 3);
    // Three colliders match but the buffer holds two: the result is the number written, not the
    // number found.
    EXPECT_EQ(physics.OverlapSphere({0, 0, 0}, 1.5f, std::span<Collider*>(found.data(), 2), Layers::kEverything), 2);
    EXPECT_EQ(physics.OverlapSphere({0, 0, 0}, 0.9f, found, Layers::kEverything), 2); // not the box at 1.0
}

TEST_F(PhysicsTest, ColliderUnderARotationInANonUniformScaleSitsWhereThePictureDrawsIt) {
    // Grandparent stretched along x, parent turned a quarter about y: the child's local x ends up
    // along world -z, where the stretch no longer applies.
    GameObject& grand = world.CreateObject("grand");
    grand.GetTransform().SetLocalScale({2, 1, 1});
    GameObject& parent = world.CreateObject("parent", &grand.GetTransform());
    parent.GetTransform().SetLocalRotation(Quat::Euler(0, 90, 0));
    GameObject& child = world.CreateObject("child", &parent.GetTransform());
    child.GetTransform().SetLocalPosition({1, 0, 0});
    child.AddComponent<SphereCollider>().radius = 0.1f;
    auto& box = child.AddComponent<BoxCollider>();
    box.size = {0.2f, 0.2f, 0.2f};

    // The local (1, 0, 0) turned a quarter about y becomes (0, 0, -1), and doubling x then changes
    // nothing. Multiplying the scales down the chain before turning would give (0, 0, -2), which
    // the query further down makes sure is empty.
    const Vec3 expected{0, 0, -1};
    const Vec3 drawn = LocalToWorldMatrix(child.GetTransform()).MultiplyPoint({0, 0, 0});
    for (const Vec3& p : {child.GetTransform().Position(), drawn}) {
        EXPECT_NEAR(p.x, expected.x, 1e-5f);
        EXPECT_NEAR(p.z, expected.z, 1e-5f);
    }
    std::array<Collider*, 4> found{};
    // The sphere and the box sit on one object and are counted separately, as queries return
    // colliders and not objects.
    EXPECT_EQ(physics.OverlapSphere(expected, 0.05f, found), 2) << "both shapes sit at the drawn point";
    EXPECT_EQ(physics.OverlapSphere({0, 0, -2}, 0.05f, found), 0);
    // Navigation reads the same pose: the box's triangles sit around the drawn point.
    TriangleSoup soup;
    box.AppendWorldTriangles(soup);
    ASSERT_FALSE(soup.vertices.empty());
    Vec3 middle;
    for (const Vec3& v : soup.vertices) middle += v;
    // A box is symmetric, so the mean of its corners is its centre, whatever its rotation.
    middle = middle / static_cast<float>(soup.vertices.size());
    EXPECT_NEAR(Distance(middle, expected), 0.0f, 1e-4f);
}

// Each change is followed by a query with no frame in between. The collider's own object does not
// move: first its parent does, then it is hung under another one, so changes higher up the
// hierarchy must reach the collider too.
TEST_F(PhysicsTest, QueriesBetweenStepsSeeMovesAboveAColliderAndLayerChanges) {
    GameObject& parent = world.CreateObject("parent");
    GameObject& child = world.CreateObject("child", &parent.GetTransform());
    child.AddComponent<SphereCollider>().radius = 0.2f;
    Ball("still", {-5, 0, 0}, 0.2f);
    world.Frame(kStep);
    std::array<Collider*, 4> found{};
    ASSERT_EQ(physics.OverlapSphere({0, 0, 0}, 0.1f, found), 1);

    parent.GetTransform().SetLocalPosition({3, 0, 0}); // no step in between
    EXPECT_EQ(physics.OverlapSphere({0, 0, 0}, 0.1f, found), 0);
    ASSERT_EQ(physics.OverlapSphere({3, 0, 0}, 0.1f, found), 1);
    EXPECT_EQ(found[0], child.GetComponent<SphereCollider>());

    GameObject& other = world.CreateObject("other");
    child.GetTransform().SetParent(&other.GetTransform(), false); // the local (0, 0, 0) now under "other"
    other.GetTransform().SetLocalPosition({0, 4, 0});
    EXPECT_EQ(physics.OverlapSphere({0, 4, 0}, 0.1f, found), 1);

    child.SetLayer(6);
    // A new layer counts for the very next query: the shape is gone from the old mask and found
    // with the new one.
    EXPECT_EQ(physics.OverlapSphere({0, 4, 0}, 0.1f, found, Layers::MaskOf(0)), 0);
    EXPECT_EQ(physics.OverlapSphere({0, 4, 0}, 0.1f, found, Layers::MaskOf(6)), 1);
    EXPECT_EQ(physics.OverlapSphere({-5, 0, 0}, 0.1f, found), 1) << "what did not move stays found";
}

// --- casts ---

TEST_F(PhysicsTest, SphereCastAllReportsTheNormalOfTheFaceItHits) {
    struct Case {
        Vec3 origin;
        Vec3 direction;
        Vec3 normal;
        // How far the sphere's centre travels, not how far away the face is: from x = 0 to the
        // face at 4, less the radius of 0.1, is 3.9.
        float distance;
    };
    Box("box", {5, 0, 0}, {2, 2, 2});
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {-1, 0, 0}, 3.9f},
        {{5, 5, 0}, {0, -1, 0}, {0, 1, 0}, 3.9f},
        {{5, 0, -4}, {0, 0, 1}, {0, 0, -1}, 2.9f},
    };
    for (const Case& c : cases) {
        std::array<RaycastHit, 4> hits{};
        ASSERT_EQ(physics.SphereCastAll(c.origin, 0.1f, c.direction, 10.0f, hits, Layers::kEverything), 1);
        EXPECT_NEAR(hits[0].normal.x, c.normal.x, 1e-3f);
        EXPECT_NEAR(hits[0].normal.y, c.normal.y, 1e-3f);
        EXPECT_NEAR(hits[0].normal.z, c.normal.z, 1e-3f);
        EXPECT_NEAR(hits[0].distance, c.distance, 0.02f);
    }
}

// The boxes are created out of order, so creation order cannot pass for sorting. The nearest one
// is a trigger, and casts report it like a solid shape.
TEST_F(PhysicsTest, SphereCastAllSortsByDistanceAndFillsOnlyTheBuffer) {
    Box("third", {9, 0, 0}, {1, 1, 1});
    Box("first", {3, 0, 0}, {1, 1, 1}, true);
    Box("second", {6, 0, 0}, {1, 1, 1});
    std::array<RaycastHit, 4> hits{};
    ASSERT_EQ(physics.SphereCastAll({0, 0, 0}, 0.1f, {1, 0, 0}, 20.0f, hits, Layers::kEverything), 3);
    EXPECT_EQ(hits[0].collider->GetGameObject().Name(), "first");
    EXPECT_EQ(hits[1].collider->GetGameObject().Name(), "second");
    EXPECT_EQ(hits[2].collider->GetGameObject().Name(), "third");
    EXPECT_EQ(physics.SphereCastAll({0, 0, 0}, 0.1f, {1, 0, 0}, 20.0f, std::span<RaycastHit>(hits.data(), 1),
                                    Layers::kEverything),
              1);
    // The first box is touched after 2.4 and the second only after 5.4, beyond the cast's length
    // of 4.
    EXPECT_EQ(physics.SphereCastAll({0, 0, 0}, 0.1f, {1, 0, 0}, 4.0f, hits, Layers::kEverything), 1);
}

// A shape that already overlaps the sphere at the start has no face that was hit. It is reported
// at distance 0 with the reverse of the cast direction as its normal, which also sorts it first.
TEST_F(PhysicsTest, SphereCastAllPutsWhatItStartsInFirst) {
    Box("around", {0, 0, 0}, {1, 1, 1}, true);
    Box("ahead", {5, 0, 0}, {1, 1, 1});
    std::array<RaycastHit, 4> hits{};
    ASSERT_EQ(physics.SphereCastAll({0, 0, 0}, 0.1f, {1, 0, 0}, 10.0f, hits, Layers::kEverything), 2);
    EXPECT_EQ(hits[0].collider->GetGameObject().Name(), "around");
    EXPECT_EQ(hits[0].distance, 0.0f);
    EXPECT_EQ(hits[0].normal, (Vec3{-1, 0, 0}));
    EXPECT_EQ(hits[1].collider->GetGameObject().Name(), "ahead");
}

TEST_F(PhysicsTest, RaycastFindsTheNearestSurface) {
    Box("box", {0, 0, 4}, {2, 2, 2});
    RaycastHit hit;
    ASSERT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}, 10.0f, hit, Layers::kEverything));
    // The box spans z from 3 to 5, so the ray meets its near face at 3 and gets the normal that
    // points back at the origin.
    EXPECT_NEAR(hit.distance, 3.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    EXPECT_FALSE(physics.Raycast({0, 0, 0}, {0, 0, -1}, 10.0f, hit, Layers::kEverything));
}

// --- layers ---

TEST_F(PhysicsTest, LayerCollisionMatrixDecidesTriggersAndContacts) {
    GameObject& zone = Box("zone", {0, 0, 0}, {2, 2, 2}, true);
    zone.SetLayer(8);
    GameObject& ghost = Ball("ghost", {0, 0, 0}, 0.5f);
    ghost.SetLayer(9);
    Listen(zone);
    physics.SetLayerCollision(8, 9, false);
    // Set as (8, 9) and read as (9, 8): the rule holds for the pair in either order.
    EXPECT_FALSE(physics.GetLayerCollision(9, 8));
    Run(0.1f);
    EXPECT_TRUE(events.empty());
    physics.SetLayerCollision(8, 9, true);
    world.Frame(kStep);
    // The two overlapped all along, so allowing the layers to collide must itself bring the Enter
    // at the next step, without any movement.
    EXPECT_EQ(events, (std::vector<std::string>{"zone.Enter:ghost"}));

    // Bodies pass through scenery of a layer they do not collide with.
    Box("floor", {0, -5.5f, 0}, {10, 1, 10}).SetLayer(10);
    GameObject& faller = Ball("faller", {3, -3, 0}, 0.5f);
    faller.SetLayer(11);
    Body(faller, false);
    physics.SetLayerCollision(10, 11, false);
    Run(1.5f);
    // The floor spans y from -6 to -5, and a ball resting on it would stay at -4.5. Below -6 it
    // has passed through.
    EXPECT_LT(faller.GetTransform().Position().y, -6.0f);
}

// The broadphase rules pairs out by role and layer bits before the full test; layers far apart
// share a bit there (4 and 30 do), and a layer out of range pairs with every layer.
TEST_F(PhysicsTest, LayersThatShareAFilterBitAreStillToldApart) {
    struct Case {
        int zoneLayer;
        int otherLayer;
        bool collide;
    };
    const Case cases[] = {
        {12, 4, false}, {12, 30, true}, {12, 4, true}, {12, 30, false}, {31, 5, true}, {7, 40, true}, {7, -1, true},
    };
    for (const Case& c : cases) {
        World w;
        PhysicsWorld& p = w.System<PhysicsWorld>();
        // Every layer apart from this pair leaves the zone alone, so that only the shared bit could let a pair through.
        for (int layer = 0; layer < Layers::kCount; ++layer) p.SetLayerCollision(c.zoneLayer, layer, false);
        // Layers 40 and -1 lie outside the matrix, so nothing is switched on for them. The pair
        // must still report, although the zone was just set to ignore each layer in range.
        if (c.otherLayer >= 0 && c.otherLayer < Layers::kCount) {
            p.SetLayerCollision(c.zoneLayer, c.otherLayer, c.collide);
            // The layer that shares the other's bit collides with the zone, whatever this case says.
            for (int twin = 0; twin < Layers::kCount; ++twin) {
                // 30 % 26 = 4, so layers 4 and 30 are twins. In the case 12 against 4 with collide
                // false, this switches on 12 against 30: the shared bit lets the pair through and
                // the full test has to reject it.
                if (twin != c.otherLayer && twin % 26 == c.otherLayer % 26) p.SetLayerCollision(c.zoneLayer, twin, true);
            }
        }
        std::vector<std::string> seen;
        GameObject& zone = w.CreateObject("zone");
        zone.SetLayer(c.zoneLayer);
        auto& box = zone.AddComponent<BoxCollider>();
        box.size = {2, 2, 2};
        box.isTrigger = true;
        zone.AddComponent<TriggerLog>().log = &seen;
        GameObject& other = w.CreateObject("other");
        other.SetLayer(c.otherLayer);
        other.AddComponent<SphereCollider>().radius = 0.5f;
        // Three frames and not one, so that an Enter repeated in a later step would show in the
        // list.
        for (int i = 0; i < 3; ++i) w.Frame(kStep);
        EXPECT_EQ(seen, c.collide ? std::vector<std::string>{"zone.Enter:other"} : std::vector<std::string>{})
            << "zone on layer " << c.zoneLayer << ", other on layer " << c.otherLayer;
    }
}

// --- navigation triangles and content ---

TEST_F(PhysicsTest, MeshColliderFromCodeHoldsUpABody) {
    GameObject& ground = world.CreateObject("ground");
    auto& mc = ground.AddComponent<MeshCollider>();
    mc.SetMesh(Mesh::Plane({10, 10}));
    GameObject& ball = Ball("ball", {0, 2, 0}, 0.5f);
    Body(ball, false);
    Run(2.0f);
    EXPECT_NEAR(ball.GetTransform().Position().y, 0.5f, 0.05f);
    // Copies share the mesh.
    GameObject& copy = world.Instantiate(ground);
    EXPECT_EQ(copy.GetComponent<MeshCollider>()->GetMesh(), mc.GetMesh());
    TriangleSoup soup;
    mc.AppendWorldTriangles(soup);
    ASSERT_FALSE(soup.indices.empty());
    // The cross product of two edges gives the side that the order of the corners makes the front.
    // Here it must point up, the same side the ball lands on.
    const Vec3 n = Cross(soup.vertices[soup.indices[1]] - soup.vertices[soup.indices[0]],
                         soup.vertices[soup.indices[2]] - soup.vertices[soup.indices[0]]);
    EXPECT_GT(n.y, 0.0f); // faces up, as its normals say
}

TEST_F(PhysicsTest, StaticBoxGivesTwelveOutwardTrianglesAndMovingOnesNone) {
    GameObject& box = Box("box", {1, 2, 3}, {2, 2, 2});
    TriangleSoup soup;
    auto* collider = box.GetComponent<BoxCollider>();
    ASSERT_TRUE(collider->IsStaticGeometry());
    collider->AppendWorldTriangles(soup);
    // Six faces of two triangles with three indices each.
    ASSERT_EQ(soup.indices.size(), 36u);
    for (std::size_t i = 0; i < soup.indices.size(); i += 3) {
        const Vec3 a = soup.vertices[soup.indices[i]], b = soup.vertices[soup.indices[i + 1]],
                   c = soup.vertices[soup.indices[i + 2]];
        // The second vector runs from the box's centre to the triangle's middle, so a positive
        // product means that the triangle's front faces away from the centre.
        EXPECT_GT(Dot(Cross(b - a, c - a), (a + b + c) / 3.0f - Vec3{1, 2, 3}), 0.0f);
        // On the surface of a box of half size 1, the largest of a corner's three offsets from the
        // centre is 1.
        EXPECT_NEAR(std::max({std::fabs(a.x - 1), std::fabs(a.y - 2), std::fabs(a.z - 3)}), 1.0f, 1e-5f);
    }
    Box("trigger", {}, {1, 1, 1}, true);
    EXPECT_FALSE(world.FindRoot("trigger")->GetComponent<BoxCollider>()->IsStaticGeometry());
    Body(box, true);
    // The same collider was static above. The answer follows the body added since, and a kinematic
    // body is enough to change it.
    EXPECT_FALSE(collider->IsStaticGeometry());
}

// Each line is read into a new component and written back, then compared as a whole. A field that
// is lost, changed or added on the way fails the test, so the lines must name every field the
// component writes.
TEST_F(PhysicsTest, ContentReadsAndWritesTheEditorFieldsOfEveryComponent) {
    const std::pair<const char*, const char*> cases[] = {
        {"BoxCollider", R"({"isTrigger":true,"center":[0.0,1.0,0.0],"size":[2.0,3.0,4.0]})"},
        {"SphereCollider", R"({"isTrigger":false,"center":[0.0,0.0,0.5],"radius":0.25})"},
        {"CapsuleCollider", R"({"isTrigger":true,"center":[0.0,0.0,0.0],"radius":0.3,"height":1.5,"direction":0})"},
        {"MeshCollider", R"({"isTrigger":false,"center":[0.0,0.0,0.0],"primitive":"Plane","size":[4.0,1.0,4.0]})"},
        {"Rigidbody", R"({"mass":2.5,"useGravity":false,"isKinematic":true,"drag":0.5,"angularDrag":2.0,
                          "freezeRotationX":true,"freezeRotationY":false,"freezeRotationZ":true})"},
        {"CharacterJoint", R"({"connectedBody":null,"anchor":[0.0,0.5,0.0],"axis":[0.0,1.0,0.0],
                               "swingAxis":[1.0,0.0,0.0],"swing1Limit":30.0,"swing2Limit":20.0,"twistLimit":10.0})"},
        {"HingeJoint", R"({"connectedBody":null,"anchor":[0.0,0.0,0.25],"axis":[1.0,0.0,0.0],
                           "lowerLimit":-10.0,"upperLimit":120.0})"},
        {"CharacterController",
         R"({"isTrigger":false,"center":[0.0,0.75,0.0],"radius":0.4,"height":1.8,"stepOffset":0.2,"slopeLimit":50.0})"},
    };
    for (const auto& [type, fields] : cases) {
        const TypeInfo* info = TypeRegistry::Global().Find(type);
        ASSERT_NE(info, nullptr) << type;
        auto component = info->createComponent();
        ReadContext read;
        info->ReadFields(Json::parse(fields), component.get(), read);
        WriteContext write;
        EXPECT_EQ(info->WriteFields(component.get(), write), Json::parse(fields)) << type;
    }
}

TEST_F(PhysicsTest, ContentDescribesColliderFieldsAndRejectsUnknownPrimitives) {
    const TypeInfo* info = TypeRegistry::Global().Find("MeshCollider");
    ASSERT_NE(info, nullptr);
    MeshCollider mc;
    ReadContext ctx;
    info->ReadFields(Json::parse(R"({"primitive": "Box", "size": [2, 1, 4], "isTrigger": true})"), &mc, ctx);
    EXPECT_TRUE(mc.isTrigger);
    // Reading the fields is enough to build the mesh from primitive and size; Validate has not run
    // at this point.
    ASSERT_NE(mc.GetMesh(), nullptr);
    EXPECT_EQ(mc.GetMesh()->GetBounds().Size(), (Vec3{2, 1, 4}));
    MeshCollider bad;
    // Reading an unknown primitive must not throw, as that would end the test here. The rejection
    // is left to Validate.
    info->ReadFields(Json::parse(R"({"primitive": "Teapot"})"), &bad, ctx);
    EXPECT_THROW(info->Validate(&bad, ctx), ContentError);
}

} // namespace
