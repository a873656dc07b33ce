// The player's walking and turning, through the real frame loop: a player character on a real
// character controller over a floor, fed by the joystick through its UserInputHandler.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "View/Characters/BotInputHandler.h"
#include "View/Characters/CharacterMovement.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Characters/UserInputHandler.h"
#include "View/Environment/GameplayCamera.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"

using namespace Quorvane::View;
using engine::Vec3;

namespace {

// Heading of a forward vector: degrees clockwise from +z seen from above.
float Yaw(const Vec3& forward) { return std::atan2(forward.x, forward.z) * engine::kRad2Deg; }

// A small world for one test: a floor, a camera when a yaw is given, and a player fed by a
// UserInputHandler. Members are initialised in declaration order, so the input reference must stay
// below the world it is taken from. The player pointer is filled by the constructor and belongs to
// the world.
struct Hub {
    explicit Hub(float turnSpeed, std::optional<float> cameraYaw) {
        engine::GameObject& floor = world.CreateObject("floor");
        // The box is 1 high and centred at -0.5, so its top lies at y = 0, where the controller's
        // capsule (centre 0.9, height 1.8) also has its bottom.
        floor.GetTransform().SetLocalPosition({0, -0.5f, 0});
        floor.AddComponent<engine::BoxCollider>().size = {200, 1, 200};
        if (cameraYaw) {
            engine::GameObject& camera = world.CreateObject("camera");
            // The pitch of 55 must not leak into the walk: the cases below expect full horizontal
            // speed and a vertical velocity of exactly 0 under this tilted camera.
            camera.GetTransform().SetLocalRotation(engine::Quat::Euler(55, *cameraYaw, 0));
            camera.AddComponent<Environment::GameplayCamera>();
        }
        engine::GameObject& body = world.CreateObject("player");
        auto& cc = body.AddComponent<engine::CharacterController>();
        cc.radius = 0.4f;
        cc.height = 1.8f;
        cc.center = {0, 0.9f, 0};
        player = &body.AddComponent<Characters::PlayerCharacter>();
        // The speed of 6 is what the cases expect as the length of the velocity. The config and
        // the controller are both in place before Setup runs.
        player->movementConfig = {6.0f, turnSpeed};
        player->controller = &cc;
        player->Setup();
        player->SetInputHandler(std::make_unique<Characters::UserInputHandler>());
        // Settled on the floor before the case begins.
        for (int i = 0; i < 3; ++i) world.Frame(0.02f);
    }
    engine::Transform& Body() const { return player->GetTransform(); }

    engine::World world;
    engine::Input& input = world.System<engine::Input>();
    Characters::PlayerCharacter* player = nullptr;
};

// Runs each row in a world of its own and checks velocity, real displacement and heading after
// every frame, so a wrong step in the middle of a turn fails as well as a wrong end.
TEST(CharacterMovement, WalksAndTurnsByTheJoystickRelativeToTheCamera) {
    struct Case {
        const char* what;
        std::optional<float> cameraYaw;
        float startYaw;
        float h, v;                      // joystick axes
        // Left empty, SetLookDirection is not called and the heading follows the walk. A zero
        // vector is a different case: it counts as set and holds the heading even while walking.
        std::optional<Vec3> look;        // the look direction, when set
        float turnSpeed;
        Vec3 velocity;                   // commanded in every frame
        // Its length also decides how many frames the case runs.
        std::vector<float> yaws;         // heading after each frame of 0.1 s
    };
    // A frame of 0.1 s turns at most turnSpeed / 10 degrees: 36 at 360, 72 at 720. From 0 toward
    // 90 at 720 that is 72, then the remaining 18. The deflection of 0.02 gives a speed of 6
    // because just the direction of the stick counts, not its length.
    const Case cases[] = {
        {"at rest the heading holds", 0.0f, 30, 0, 0, std::nullopt, 360, {0, 0, 0}, {30, 30, 30}},
        {"at rest it still turns toward a set look direction", 0.0f, 0, 0, 0, Vec3{1, 0, 0}, 360, {0, 0, 0}, {36, 72, 90, 90}},
        {"a small deflection walks at full speed", 0.0f, 90, 0.02f, 0, std::nullopt, 360, {6, 0, 0}, {90, 90}},
        {"camera yawed 90: the stick up walks along +x", 90.0f, 0, 0, 1, std::nullopt, 720, {6, 0, 0}, {72, 90, 90}},
        {"no camera: the stick up walks along +z", std::nullopt, 0, 0, 1, std::nullopt, 720, {0, 0, 6}, {0, 0}},
        {"360 deg/s reaches 90 deg in 36 + 36 + 18 and never overshoots", 0.0f, 0, 1, 0, std::nullopt, 360, {6, 0, 0},
         {36, 72, 90, 90, 90}},
        {"a turn to the left is counter-clockwise", 0.0f, 0, -1, 0, std::nullopt, 360, {-6, 0, 0}, {-36, -72, -90, -90}},
        {"straight behind turns clockwise", 0.0f, 0, 0, -1, std::nullopt, 360, {0, 0, -6}, {36, 72, 108}},
        {"strafing: walks with the stick, faces the look direction", 0.0f, 90, 0, 1, Vec3{1, 0, 0}, 360, {0, 0, 6}, {90, 90, 90}},
        {"a zero look direction holds the heading while walking", 0.0f, 45, 1, 0, Vec3{0, 0, 0}, 360, {6, 0, 0}, {45, 45}},
    };
    for (const Case& c : cases) {
        Hub hub(c.turnSpeed, c.cameraYaw);
        // Set after the constructor's settling frames, so the first measured frame starts from
        // exactly this heading.
        hub.Body().SetRotation(engine::Quat::AngleAxis(c.startYaw, Vec3::Up()));
        hub.input.SetAxes(c.h, c.v);
        if (c.look) hub.player->Movement()->SetLookDirection(*c.look);
        for (std::size_t i = 0; i < c.yaws.size(); ++i) {
            // Taken anew in each frame, so the displacement is that of one step: 6 * 0.1 = 0.6 at
            // full speed. It passes through the character controller and gets a wider tolerance
            // than the commanded velocity.
            const Vec3 before = hub.Body().Position();
            hub.world.Frame(0.1f);
            const std::string where = std::string(c.what) + ", frame " + std::to_string(i + 1);
            const Vec3 velocity = hub.player->Movement()->Velocity();
            EXPECT_NEAR(velocity.x, c.velocity.x, 1e-4f) << where;
            EXPECT_EQ(velocity.y, 0.0f) << where;
            EXPECT_NEAR(velocity.z, c.velocity.z, 1e-4f) << where;
            const Vec3 moved = hub.Body().Position() - before;
            EXPECT_NEAR(moved.x, c.velocity.x * 0.1f, 1e-3f) << where;
            EXPECT_NEAR(moved.z, c.velocity.z * 0.1f, 1e-3f) << where;
            // Yaw comes from atan2 and lies between -180 and 180, which is why left turns are
            // listed as negative. No row ends at 180, where rounding could flip the sign.
            EXPECT_NEAR(Yaw(hub.Body().Forward()), c.yaws[i], 1e-3f) << where;
            // Upright: the turn is about up only.
            EXPECT_NEAR(hub.Body().Up().y, 1.0f, 1e-5f) << where;
        }
    }
}

TEST(CharacterMovement, AnOverriddenSpeedReplacesTheConfiguredOneAndStays) {
    Hub hub(360, 0.0f);
    hub.input.SetAxes(0, 1);
    hub.world.Frame(0.1f);
    EXPECT_NEAR(hub.player->Movement()->Velocity().z, 6.0f, 1e-4f);
    hub.player->Movement()->OverrideMoveSpeed(2.5f);
    hub.world.Frame(0.1f);
    // Another frame has to run first, since Velocity reports what the last frame commanded. The
    // stick is still up, so the new speed shows on z alone.
    EXPECT_NEAR(hub.player->Movement()->Velocity().z, 2.5f, 1e-4f);
    EXPECT_FLOAT_EQ(hub.player->Movement()->MoveSpeed(), 2.5f);
    EXPECT_EQ(hub.player->Movement()->Position(), hub.Body().Position());
}

TEST(CharacterMovement, WithoutAHandlerThePlayerStandsStill) {
    Hub hub(360, 0.0f);
    // Null is a valid handler and drops the one the constructor installed. The axes are deflected
    // afterwards, so standing still can't come from an idle stick.
    hub.player->SetInputHandler(nullptr);
    hub.input.SetAxes(1, 1);
    const Vec3 before = hub.Body().Position();
    for (int i = 0; i < 5; ++i) hub.world.Frame(0.1f);
    EXPECT_NEAR(hub.Body().Position().x, before.x, 1e-5f);
    EXPECT_NEAR(hub.Body().Position().z, before.z, 1e-5f);
    EXPECT_EQ(hub.player->Movement()->Velocity(), Vec3{});
}

TEST(CharacterMovement, SignedAngleAboutUpIsClockwisePositiveOnTheGroundPlane) {
    struct Case {
        Vec3 from, to;
        float angle;
    };
    // Exactly opposite vectors give +180, not -180, which agrees with the clockwise turn in the
    // straight-behind case above. A zero or purely vertical vector has no heading and gives 0. For
    // {1, 5, 1} the height is dropped, and {1, 0, 1} lies 45 degrees from +z.
    const Case cases[] = {
        {{0, 0, 1}, {1, 0, 0}, 90},    {{0, 0, 1}, {-1, 0, 0}, -90}, {{0, 0, 1}, {0, 0, -1}, 180},
        {{0, 0, 1}, {0, 0, 1}, 0},     {{0, 0, 1}, {0, 0, 0}, 0},    {{0, 1, 0}, {1, 0, 0}, 0},
        {{1, 0, 0}, {0, 0, -1}, 90},   {{0, 0, 1}, {1, 5, 1}, 45}, // the vertical part does not count
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Characters::CharacterMovement::SignedAngleAboutUp(c.from, c.to), c.angle, 1e-4f)
            << c.to.x << " " << c.to.y << " " << c.to.z;
    }
}

TEST(BotInputHandler, PointsAtItsTargetAndIsZeroWhereTheyMeet) {
    engine::World world;
    engine::Transform& self = world.CreateObject("enemy").GetTransform();
    engine::Transform& target = world.CreateObject("player").GetTransform();
    struct Case {
        Vec3 self, target, motion;
    };
    // {3, 0, 4} has length 5 and gives {0.6, 0, 0.8}. A distance of 0.000001 counts as meeting:
    // normalising it would return a full unit vector from mere rounding noise.
    const Case cases[] = {
        {{1, 0, 1}, {1, 0, 1}, {0, 0, 0}},
        {{0, 0, 0}, {3, 0, 4}, {0.6f, 0, 0.8f}},
        {{0, 0, 0}, {0, 2, 0}, {0, 1, 0}}, // normalised in three dimensions
        {{0, 0, 0}, {0.000001f, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        self.SetPosition(c.self);
        target.SetPosition(c.target);
        const Characters::BotInputHandler bot(self, target);
        const Vec3 m = bot.GetMotionVector();
        EXPECT_NEAR(m.x, c.motion.x, 1e-6f);
        EXPECT_NEAR(m.y, c.motion.y, 1e-6f);
        EXPECT_NEAR(m.z, c.motion.z, 1e-6f);
        EXPECT_EQ(bot.GetTargetPosition(), c.target);
    }
    const Characters::BotInputHandler bot(self, target);
    // Destruction takes effect in the course of a frame, so one has to run before the handler is
    // asked. With its target gone it must answer zero for both the motion and the position.
    world.Destroy(target.GetGameObject());
    world.Frame(0.02f);
    EXPECT_EQ(bot.GetMotionVector(), Vec3{});
    EXPECT_EQ(bot.GetTargetPosition(), Vec3{});
}

} // namespace
