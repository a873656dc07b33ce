// The player walks the hub of the shipped content by scripted input: a held pointer drags the
// joystick, axis lines push it, and the walk goes where the stick points as the camera sees it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "View/Characters/PlayerCharacter.h"
#include "View/Characters/UserInputHandler.h"
#include "View/Environment/EnvironmentView.h"
#include "View/Environment/GameplayCamera.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Render.h"
#include "engine/ui/Ui.h"
#include "HubFixture.h"

using namespace Quorvane;
using engine::Vec3;

namespace {

class PlayerWalkTest : public QuorvaneTest::HubFixture {
protected:
    View::Characters::PlayerCharacter& Player() const { return *Environment()->Player(); }
};

TEST_F(PlayerWalkTest, ThePlayerWalksWhereTheStickPointsAsTheCameraSeesIt) {
    struct Case {
        const char* what;
        const char* script; // from frame 10 on; the hub is built by then
        float right, away;  // the expected walking direction: camera right, away from the camera
    };
    const Case cases[] = {
        // (Right and down: right and up walks into the weapons merchant's counter.)
        {"a held drag right and down", "10 pointer down 360 400\n11 pointer move 420 340\n", 1, -1},
        {"a held drag left", "10 pointer down 360 400\n11 pointer move 300 400\n", -1, 0},
        {"an axis line down", "10 axis 0 -0.3\n", 0, -1},
        {"a drag released before it is measured", "10 pointer down 360 400\n11 pointer move 420 460\n12 pointer up 420 460\n", 0, 0},
    };
    for (const Case& c : cases) {
        LaunchGame(c.script);
        Frames(15);
        ASSERT_NE(dynamic_cast<View::Characters::UserInputHandler*>(Player().GetInputHandler()), nullptr)
            << "the prepare state gives the player the joystick";
        const Vec3 start = Player().GetTransform().Position();
        Frames(30);
        const Vec3 moved = Player().GetTransform().Position() - start;
        // The camera's own right and its forward flattened onto the ground.
        const engine::Transform& camera = View::Environment::GameplayCamera::Instance()->GetTransform();
        const Vec3 right = Vec3{camera.Right().x, 0, camera.Right().z}.Normalized();
        const Vec3 away = Vec3{camera.Forward().x, 0, camera.Forward().z}.Normalized();
        const Vec3 expected = (right * c.right + away * c.away).Normalized();
        const float speed = Player().Movement()->MoveSpeed();
        const float seconds = 30.0f / 60.0f;
        EXPECT_NEAR(moved.x, expected.x * speed * seconds, 0.05f) << c.what;
        EXPECT_NEAR(moved.z, expected.z * speed * seconds, 0.05f) << c.what;
        // On the screen: a drag right and up walks right and up in the picture.
        const auto* lens = camera.GetGameObject().GetComponent<engine::Camera>();
        ASSERT_NE(lens, nullptr);
        const Vec3 from = lens->WorldToScreenPoint(start);
        const Vec3 to = lens->WorldToScreenPoint(start + moved);
        if (c.right != 0) {
            EXPECT_GT((to.x - from.x) * c.right, 20.0f) << c.what;
        } else {
            EXPECT_NEAR(to.x, from.x, 1.0f) << c.what;
        }
        if (c.away != 0) {
            EXPECT_GT((to.y - from.y) * c.away, 20.0f) << c.what;
        }
        game.reset();
    }
}

TEST_F(PlayerWalkTest, TheJoystickShowsWhereTheHeldPointerPressed) {
    LaunchGame("10 pointer down 360 400\n11 pointer move 420 460\n");
    Frames(20);
    const auto* stick = game->World().FindObjectOfType<engine::FloatingJoystick>();
    ASSERT_NE(stick, nullptr);
    ASSERT_TRUE(stick->Shown());
    const engine::UiRect base = stick->base->ScreenRect();
    EXPECT_NEAR(base.Center().x, 360, 0.5f);
    EXPECT_NEAR(base.Center().y, 400, 0.5f);
    // The knob sits off the base by the drag, clamped to full deflection up and right.
    const engine::Vec2 knob = stick->knob->ScreenRect().Center();
    EXPECT_GT(knob.x, base.Center().x + 1);
    EXPECT_GT(knob.y, base.Center().y + 1);
    EXPECT_NEAR(knob.x - base.Center().x, knob.y - base.Center().y, 0.5f);
}

} // namespace
