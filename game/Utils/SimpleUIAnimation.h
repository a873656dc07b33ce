// Up to three simple animations that start together: a vertical shift of an object, an alpha
// change of a sprite and a uniform scale change, each with its own duration and curve (evaluated
// at the normalised time 0..1, not clamped, so overshooting curves overshoot). Nothing in the game
// holds one yet.
//
// The animations run as frame-stepped routines of `runner`, and stop when it is disabled or
// destroyed. Each step is written, then the routine waits for the end of the frame and adds the
// frame time; the first step already writes the value at time 0.
#pragma once

#include <optional>

#include "Utils/Curve.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/render/Render.h"
#include "engine/tasks/Task.h"

namespace Quorvane::Utils {

class SimpleUIAnimation {
public:
    class BaseValueShift {
    public:
        virtual ~BaseValueShift() = default;

        bool Active() const { return active; }
        void SetActive(bool value) { active = value; }
        float Duration() const { return duration; }
        void SetDuration(float value) { duration = value; }
        const Curve& GetCurve() const { return curve; }
        void SetCurve(Curve value) { curve = std::move(value); }

        // The routine of this animation; it works on copies of the settings taken now.
        virtual engine::Task Play() const = 0;

        static void Describe(engine::TypeBuilder<BaseValueShift>& t) {
            t.Name("SimpleUIAnimation.BaseValueShift")
                .Field("active", &BaseValueShift::active)
                .Field("duration", &BaseValueShift::duration)
                .Field("curve", &BaseValueShift::curve);
        }

    protected:
        BaseValueShift() = default;
        BaseValueShift(const BaseValueShift&) = default;
        BaseValueShift& operator=(const BaseValueShift&) = default;

    private:
        bool active = false;
        float duration = 0.0f;
        Curve curve;
    };

    // The world position from where it is at the start to `shift` higher.
    class ShiftPosition final : public BaseValueShift {
    public:
        engine::Ref<engine::Transform> transform;
        float Shift() const { return shift; }
        void SetShift(float value) { shift = value; }

        engine::Task Play() const override;

        static void Describe(engine::TypeBuilder<ShiftPosition>& t) {
            t.Name("SimpleUIAnimation.ShiftPosition")
                .Base<BaseValueShift>()
                .Field("transform", &ShiftPosition::transform)
                .Field("shift", &ShiftPosition::shift);
        }

    private:
        float shift = 0.0f;
    };

    // The sprite's alpha from startValue to desiredValue; red, green and blue stay as at the start.
    class ShiftTransparency final : public BaseValueShift {
    public:
        engine::Ref<engine::SpriteRenderer> renderer;
        float startValue = 0.0f;
        float desiredValue = 1.0f;

        engine::Task Play() const override;

        static void Describe(engine::TypeBuilder<ShiftTransparency>& t) {
            t.Name("SimpleUIAnimation.ShiftTransparency")
                .Base<BaseValueShift>()
                .Field("renderer", &ShiftTransparency::renderer)
                .Field("startValue", &ShiftTransparency::startValue)
                .Field("desiredValue", &ShiftTransparency::desiredValue);
        }
    };

    // The local scale, the same on all axes, from startValue to desiredValue. It ends on the
    // curve's value at 1, which is desiredValue only for curves that end at 1.
    class ShiftScale final : public BaseValueShift {
    public:
        engine::Ref<engine::Transform> transform;
        float startValue = 1.0f;
        float desiredValue = 1.0f;

        engine::Task Play() const override;

        static void Describe(engine::TypeBuilder<ShiftScale>& t) {
            t.Name("SimpleUIAnimation.ShiftScale")
                .Base<BaseValueShift>()
                .Field("transform", &ShiftScale::transform)
                .Field("startValue", &ShiftScale::startValue)
                .Field("desiredValue", &ShiftScale::desiredValue);
        }
    };

    engine::Ref<engine::Component> runner;
    ShiftPosition position;
    ShiftTransparency transparency;
    ShiftScale scale;

    // Starts the active animations on `runner`: position, transparency, scale.
    void Play() const;
    void SetPositionShift(float value) { position.SetShift(value); }
    // The longest duration among the active animations, worked out on the first read and then kept,
    // even if the animations change later.
    float Duration() const;

    static void Describe(engine::TypeBuilder<SimpleUIAnimation>& t) {
        t.Name("SimpleUIAnimation")
            .Field("runner", &SimpleUIAnimation::runner)
            .Field("position", &SimpleUIAnimation::position)
            .Field("transparency", &SimpleUIAnimation::transparency)
            .Field("scale", &SimpleUIAnimation::scale);
    }

private:
    mutable std::optional<float> duration;
};

} // namespace Quorvane::Utils
