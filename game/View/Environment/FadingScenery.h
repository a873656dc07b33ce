// A piece of scenery (a tree, a gate, a bought decoration) that fades while it stands between the
// game's camera and the player, so that he is never lost behind it. What hides him is decided by
// the camera's SightLine; the piece only eases its mesh renderers between whole and faded, through
// the render module's screen-pattern coverage.
#pragma once

#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/math/Math.h"

namespace engine {
class MeshRenderer;
}

namespace Quorvane::View::Environment {

class FadingScenery final : public engine::Component {
public:
    // While enabled the piece is one of those the sight line looks at.
    void OnEnable() override;
    // Whole again, and out of the sight line's list.
    void OnDisable() override;

    // The world box of what the piece draws, its mesh renderers below it included. Scenery stands
    // still, so it is worked out again (with the parts' boxes) only when the piece's pose changed.
    const engine::Bounds& WorldBounds();
    // The world boxes of its drawn parts, one per mesh renderer, as WorldBounds keeps them.
    const std::vector<engine::Bounds>& PartBounds();

    // One frame of dt seconds: towards faded (coverage `faded`) while hiding, else towards whole,
    // the whole way in `duration` seconds (0 at once).
    void Step(bool hiding, float dt, float duration, float faded);
    // Whole at once.
    void Show();

    // The share of its pixels the piece draws now: 1 whole.
    float Coverage() const { return coverage; }
    bool IsFaded() const { return coverage < 1.0f; }

    static void Describe(engine::TypeBuilder<FadingScenery>& t) { t.Name("FadingScenery"); }

private:
    void Apply();
    void CollectRenderers();

    std::vector<engine::Ref<engine::MeshRenderer>> renderers;
    bool collected = false;
    float coverage = 1.0f;
    engine::Bounds bounds;
    std::vector<engine::Bounds> parts;
    engine::Vec3 boundsPosition;
    engine::Quat boundsRotation;
    engine::Vec3 boundsScale;
    bool boundsKnown = false;
};

} // namespace Quorvane::View::Environment
