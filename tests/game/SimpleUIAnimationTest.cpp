/*
 * Plays position, scale and transparency animations on one object and steps the world by hand in
 * frames of a tenth of a second. Each test arms the parts it needs, sets their start and end
 * values, calls Play and then compares the object after a number of frames. Play writes the first
 * step immediately; the later steps come from routines that live on a runner component and need
 * world frames to advance. Parts that are not armed must stay out of both the playing and the
 * total duration.
 */
#include <gtest/gtest.h>

#include "Utils/Curve.h"
#include "Utils/SimpleUIAnimation.h"
#include "engine/core/World.h"
#include "engine/render/Render.h"

using Quorvane::Utils::Curve;
using Quorvane::Utils::SimpleUIAnimation;
using engine::Vec3;

namespace {

constexpr float kDt = 0.1f;

// An empty component whose only job is to own the routines, so a test can switch it off without
// touching the sprite or the transform.
class Runner : public engine::Component {};

class SimpleUIAnimationTest : public ::testing::Test {
protected:
    SimpleUIAnimationTest() {
        engine::GameObject& label = world.CreateObject("Label");
        label.GetTransform().SetPosition({1, 2, 3});
        sprite = &label.AddComponent<engine::SpriteRenderer>();
        // Four different channel values, so a change to the wrong one shows up.
        sprite->color = {0.3f, 0.6f, 0.9f, 1.0f};
        runner = &label.AddComponent<Runner>();
        animation.runner = engine::Ref<engine::Component>(runner);
        animation.position.transform = engine::Ref<engine::Transform>(&label.GetTransform());
        animation.scale.transform = engine::Ref<engine::Transform>(&label.GetTransform());
        animation.transparency.renderer = engine::Ref<engine::SpriteRenderer>(sprite);
        world.Frame(kDt); // routines are started inside frames, where the frame time is known
    }
    static void Arm(SimpleUIAnimation::BaseValueShift& shift, float duration, Curve curve = Curve::Linear(0, 1)) {
        shift.SetActive(true);
        shift.SetDuration(duration);
        shift.SetCurve(std::move(curve));
    }
    engine::Transform& Label() { return runner->GetTransform(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kDt);
    }

    engine::World world;
    engine::SpriteRenderer* sprite = nullptr;
    Runner* runner = nullptr;
    SimpleUIAnimation animation;
};

TEST_F(SimpleUIAnimationTest, ThePositionRisesByTheShiftAlongTheCurveAndEndsExactlyThere) {
    Arm(animation.position, 0.4f);
    animation.SetPositionShift(2.0f);
    animation.Play();
    EXPECT_EQ(Label().Position(), Vec3(1, 2, 3)) << "the first step writes t = 0";
    Frames(2);
    // Two of four frames into a linear curve is the half: 2 + 0.5 * 2 = 3.
    EXPECT_NEAR(Label().Position().y, 3.0f, 1e-4);
    Frames(4);
    EXPECT_EQ(Label().Position(), Vec3(1, 4, 3));
}

TEST_F(SimpleUIAnimationTest, TransparencyChangesOnlyTheAlpha) {
    Arm(animation.transparency, 0.2f);
    animation.transparency.startValue = 1.0f;
    animation.transparency.desiredValue = 0.0f;
    animation.Play();
    EXPECT_FLOAT_EQ(sprite->color.a, 1.0f);
    Frames(4);
    EXPECT_EQ(sprite->color, engine::Rgba(0.3f, 0.6f, 0.9f, 0.0f));
}

TEST_F(SimpleUIAnimationTest, ScaleEndsOnTheCurvesLastValue) {
    struct Case {
        Curve curve;
        float expected;
    };
    // The end is the curve's last value applied between start and desired: 1 + 1 * (3 - 1) = 3,
    // and 1 + 0.5 * (3 - 1) = 2.
    for (const Case& c : {Case{Curve::Linear(0, 1), 3.0f}, Case{Curve::Linear(0, 0.5f), 2.0f}}) {
        Arm(animation.scale, 0.3f, c.curve);
        animation.scale.startValue = 1.0f;
        animation.scale.desiredValue = 3.0f;
        animation.Play();
        Frames(5);
        EXPECT_EQ(Label().LocalScale(), Vec3(c.expected, c.expected, c.expected));
    }
}

TEST_F(SimpleUIAnimationTest, AZeroDurationWritesTheFinalValueAtOnce) {
    Arm(animation.scale, 0.0f);
    animation.scale.startValue = 1.0f;
    animation.scale.desiredValue = 2.0f;
    // No frame runs after this, so the final value has to be written inside Play itself.
    animation.Play();
    EXPECT_EQ(Label().LocalScale(), Vec3(2, 2, 2));
}

TEST_F(SimpleUIAnimationTest, InactiveAnimationsNeitherPlayNorCountTowardsTheDuration) {
    Arm(animation.position, 0.5f);
    animation.SetPositionShift(1.0f);
    animation.scale.SetDuration(9.0f); // not active
    animation.scale.desiredValue = 5.0f;
    EXPECT_FLOAT_EQ(animation.Duration(), 0.5f);
    animation.Play();
    Frames(8);
    EXPECT_EQ(Label().LocalScale(), Vec3(1, 1, 1));
    EXPECT_EQ(Label().Position(), Vec3(1, 3, 3));
}

TEST_F(SimpleUIAnimationTest, DurationIsWorkedOutOnceAndThenKept) {
    Arm(animation.position, 0.5f);
    Arm(animation.transparency, 0.25f);
    // The longest active part decides, and this first call fixes the answer; the later change to 2
    // seconds is not picked up.
    EXPECT_FLOAT_EQ(animation.Duration(), 0.5f);
    animation.position.SetDuration(2.0f);
    EXPECT_FLOAT_EQ(animation.Duration(), 0.5f);
}

TEST_F(SimpleUIAnimationTest, TheRoutinesStopWithTheirRunner) {
    Arm(animation.position, 1.0f);
    animation.SetPositionShift(10.0f);
    animation.Play();
    Frames(1);
    runner->SetEnabled(false);
    const Vec3 frozen = Label().Position();
    // Longer than the whole second the animation would need, so a routine still running would have
    // moved the label.
    Frames(12);
    EXPECT_EQ(Label().Position(), frozen);
}

} // namespace
