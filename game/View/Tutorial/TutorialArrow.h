// A bouncing arrow at the next thing the tutorial asks for; the navigator over the player leads
// to the arrows of the highest priority. Arrows are switched by their object's active flag: from
// its first frame on, an arrow whose object is active in the hierarchy is registered with the
// navigator, and it is drawn (grown to full size, else shrunk to nothing) while it has the top
// priority among the registered arrows and the navigator's holder is at least the navigator's
// minimum distance from it, across the ground.
#pragma once

#include <cstdint>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/render/Render.h"
#include "engine/tween/Tween.h"

namespace Quorvane::View::Tutorial {

class TutorialArrow : public engine::Component {
public:
    // Registers with the navigator (true) or leaves it (false), without touching the object. An
    // arrow whose object is not active in the hierarchy does not register.
    void SetActive(bool active);
    std::int32_t Priority() const { return priority; }
    bool IsActive() const { return isActive; }
    bool IsVisible() const { return isVisible; }
    bool IsStarted() const { return isStarted; }
    engine::Transform* View() const { return view.Get(); }

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

    static void Describe(engine::TypeBuilder<TutorialArrow>& t) {
        t.Name("TutorialArrow")
            .Field("priority", &TutorialArrow::priority)
            .Field("appearDuration", &TutorialArrow::appearDuration)
            .Field("bounceAmplitude", &TutorialArrow::bounceAmplitude)
            .Field("bounceDuration", &TutorialArrow::bounceDuration)
            .Field("view", &TutorialArrow::view)
            .Field("renderer", &TutorialArrow::renderer);
    }

private:
    void Activate();
    void Deactivate();
    void UpdateVisibility();
    void Appear(bool visible);
    void StartBounce();

    std::int32_t priority = 0;
    float appearDuration = 0.25f;
    float bounceAmplitude = 0.4f;
    float bounceDuration = 0.4f;
    engine::Ref<engine::Transform> view;
    engine::Ref<engine::Renderer> renderer;
    bool isStarted = false;
    bool isVisible = false;
    bool isActive = false;
    engine::Tween appearance;
    engine::Sequence bouncing;
};

} // namespace Quorvane::View::Tutorial
